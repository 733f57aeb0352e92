// What the toolbar's own code costs on top of the bare host calls each step makes.
// Every step is measured beside its floor in the same run; the table at the end gives the
// toolbar's share, (step - floor) / floor. Neither side prints a transcript: that is the
// program's work, not the toolbar's nor the host's.
//
// vantorix_bench             Google Benchmark times, then the table
// vantorix_bench --layout    20 layout presses (restacks, their undo) on 10,000 and 100,000 objects
// vantorix_bench --count     each step and floor run inside its own callgrind section, 200 times
//                            (5 times on 100,000 windows); run under valgrind --tool=callgrind
//                            --instr-atstart=no (scripts/bench-count.sh does it and prints the table)
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <valgrind/callgrind.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/draw/draw.h"
#include "app/run/session.h"
#include "host/dialogs.h"
#include "host/emu/access.h"
#include "host/emu/designer.h"
#include "host/emu/host.h"
#include "host/emu/module_loader.h"
#include "host/forms.h"
#include "host/menus.h"

namespace {

using host::emu::Host;
using host::emu::Node;
using host::emu::Window;
namespace fs = std::filesystem;
namespace app = vantorix::app;

constexpr int kCountIterations = 200;
constexpr int kCountIterationsOnTheLargest = 5;  // 100,000 windows

// A title as long as a person's: "Form : :WORK:" and a file name, 20 to 40 characters in all.
std::string title(std::string_view kind, std::string_view extension, int i) {
  std::string stem = "ORDERS" + std::to_string(i);
  stem.resize(4 + static_cast<std::size_t>(i) % 16, 'X');
  std::string t(kind);
  t += " : :WORK:";
  t += stem;
  t += extension;
  return t;
}

// A desktop with N design forms, or N design forms under one design report, and the toolbar
// open on tab 2. The recorder keeps no sink: no transcript is printed.
class Desktop {
 public:
  explicit Desktop(int windows, std::string_view extra = "", bool reportOnTop = false) {
    app::SessionOptions o;
    o.addonDir = VTB_ADDON_DIR;
    o.out = &out_;
    o.err = &err_;
    o.closeAtEnd = false;
    session_ = std::make_unique<app::Session>("bench", o);
    std::string text(extra);
    text += "open-toolbar\ntab 2\n";
    if (session_->run(text) != 0) throw std::runtime_error("set-up failed: " + err_.str());
    Host& h = host();
    h.recorder().setQueuedKinds({});  // nothing waits for an expectation here
    h.recorder().clearSinks();
    for (int i = 0; i < windows; ++i)
      h.openWindow(title("Form", ".FSL", i), host::emu::WindowKind::Form, host::emu::Mode::Design);
    if (reportOnTop) h.openWindow(title("Report", ".RSL", 7), host::emu::WindowKind::Report, host::emu::Mode::Design);
    for (Window* w : h.desktop().desktopList())
      if (w->def && w->title == "VANTORIX") toolbar_ = w;
  }
  Host& host() { return session_->host(); }
  Window& toolbar() { return *toolbar_; }
  Node& object(std::string_view name) { return *host().findObject(*toolbar_, name); }

 private:
  std::ostringstream out_, err_;
  std::unique_ptr<app::Session> session_;
  Window* toolbar_ = nullptr;
};

// The toolbar's form from the same tables with no code behind it: what a floor's window is made
// of, so that the host's own work on the window (its tree, its events) is the step's.
std::shared_ptr<host::FormDefinition> bareToolbar(Desktop& d) {
  auto bare = std::make_shared<host::FormDefinition>(*d.toolbar().def);
  bare->create = [](host::Form) -> std::unique_ptr<host::FormCode> { return std::make_unique<host::FormCode>(); };
  return bare;
}

// A step: its set-up, kept alive by the body it returns.
struct Step {
  std::string name;
  std::function<std::function<void()>()> setUp;
};

constexpr const char* kSixTools =
    "file C:\\WINDOWS\\VANTORIX.INI \"[Tools]\\r\\nToolcount=6\\r\\n"
    "Toolfile1=:WORK:A.FSL\\r\\nToollabel1=A\\r\\nTooltype1=FORM\\r\\n"
    "Toolfile2=:WORK:B.FSL\\r\\nToollabel2=B\\r\\nTooltype2=FORM\\r\\n"
    "Toolfile3=:WORK:C.RSL\\r\\nToollabel3=C\\r\\nTooltype3=REPORT\\r\\n"
    "Toolfile4=:WORK:D.SSL\\r\\nToollabel4=D\\r\\nTooltype4=SCRIPT\\r\\n"
    "Toolfile5=:WORK:E.FSL\\r\\nToollabel5=E\\r\\nTooltype5=FORM\\r\\n"
    "Toolfile6=:WORK:F.FSL\\r\\nToollabel6=F\\r\\nTooltype6=FORM\\r\\n\"\n";

std::vector<Step> steps() {
  std::vector<Step> out;
  for (int windows : {10, 1000, 100000}) {
    // Appended: GCC 12 at -O3 takes "/" + std::string for an overlapping copy (-Wrestrict).
    std::string n = std::string("/").append(std::to_string(windows));
    // One press of "Align Left" as the host delivers it: runMenuActionXcm(MenuAlignLeft), with a
    // design form on top.
    out.push_back({"Dispatch" + n, [windows] {
                     auto d = std::make_shared<Desktop>(windows);
                     Node* button = &d->object("Align Left");
                     return std::function<void()>(
                         [d, button] { d->host().send(d->toolbar(), *button, host::EventKind::PushButton); });
                   }});
    // The host calls that press makes: three lists, one attach, isDesign twice, isAssigned,
    // moveto, menuAction.
    out.push_back({"DispatchFloor" + n, [windows] {
                     auto d = std::make_shared<Desktop>(windows);
                     return std::function<void()>([d] {
                       host::Form f;
                       std::vector<std::string> desktop, forms, reports;  // fresh, as the lookup's are
                       host::enumDesktopWindowNames(desktop);
                       host::enumFormNames(forms);
                       host::enumReportNames(reports);
                       f.attach(desktop.front());
                       benchmark::DoNotOptimize(f.isDesign());
                       benchmark::DoNotOptimize(f.isAssigned());
                       benchmark::DoNotOptimize(f.isDesign());
                       f.moveto();
                       f.menuAction(host::MenuAlignLeft);
                     });
                   }});
    // The same press with a design report on top of the forms: the toolbar looks for the title
    // among all the forms first, then among the reports.
    out.push_back({"DispatchReport" + n, [windows] {
                     auto d = std::make_shared<Desktop>(windows, "", true);
                     Node* button = &d->object("Align Left");
                     return std::function<void()>(
                         [d, button] { d->host().send(d->toolbar(), *button, host::EventKind::PushButton); });
                   }});
    out.push_back({"DispatchReportFloor" + n, [windows] {
                     auto d = std::make_shared<Desktop>(windows, "", true);
                     return std::function<void()>([d] {
                       host::Report r;
                       std::vector<std::string> desktop, forms, reports;
                       host::enumDesktopWindowNames(desktop);
                       host::enumFormNames(forms);
                       host::enumReportNames(reports);
                       r.attach(desktop.front());
                       benchmark::DoNotOptimize(r.isDesign());
                       benchmark::DoNotOptimize(r.isAssigned());
                       benchmark::DoNotOptimize(r.isDesign());
                       r.bringToTop();
                       r.menuAction(host::MenuAlignLeft);
                     });
                   }});
  }
  // One docking tick: the form's timer event.
  out.push_back({"DockTick", [] {
                   auto d = std::make_shared<Desktop>(0);
                   return std::function<void()>(
                       [d] { d->host().send(d->toolbar(), *d->toolbar().form, host::EventKind::Timer); });
                 }});
  // The tick as the host delivers it to a window of the same form without the toolbar's code: the
  // timer event, to a handler that makes the tick's host calls (the selected tab's record number,
  // the application window's place, the toolbar's new place).
  out.push_back({"DockTickFloor", [] {
                   auto d = std::make_shared<Desktop>(0);
                   auto bare = bareToolbar(*d);
                   Window* w = d->host().forms().openDefinition(*bare, ":VTB:BARE");
                   host::Form f = host::emu::Access::form(w->id);
                   host::UIObject record = f.self().object("tab1").first();
                   f.on("", host::EventKind::Timer, [record, f](host::UIObject, host::Event&) mutable {
                     host::Twips x, y, wd, ht;
                     benchmark::DoNotOptimize(record.recno());
                     host::Application::getPosition(x, y, wd, ht);
                     f.setPosition(x + 60, y + 600, wd - 120, 615);
                   });
                   return std::function<void()>([d, bare, w] { d->host().send(*w, *w->form, host::EventKind::Timer); });
                 }});
  // One zoom tick on tab 3: the caption read back from the menu's check marks.
  out.push_back({"ZoomTick", [] {
                   auto d = std::make_shared<Desktop>(1, "menu \"400 %\" checked\n");
                   Node* zoom = &d->object("ZoomButton");
                   return std::function<void()>(
                       [d, zoom] { d->host().send(d->toolbar(), *zoom, host::EventKind::Timer); });
                 }});
  // The zoom tick delivered to the same button of a window without the toolbar's code, whose
  // handler reads the menu's check marks and sets the caption.
  out.push_back({"ZoomTickFloor", [] {
                   auto d = std::make_shared<Desktop>(1, "menu \"400 %\" checked\n");
                   auto bare = bareToolbar(*d);
                   Window* w = d->host().forms().openDefinition(*bare, ":VTB:BARE");
                   host::Form f = host::emu::Access::form(w->id);
                   f.on("tabBox3.ZoomButton", host::EventKind::Timer, [](host::UIObject self, host::Event&) {
                     for (const char* z : {"25 %", "50 %", "100 %", "200 %", "400 %"})
                       benchmark::DoNotOptimize(host::getMenuChoiceAttribute(z));
                     self.setLabelText("400 %");
                   });
                   Node* zoom = d->host().findObject(*w, "ZoomButton");
                   return std::function<void()>(
                       [d, bare, w, zoom] { d->host().send(*w, *zoom, host::EventKind::Timer); });
                 }});
  // Opening the toolbar with a profile of six tools and the tab table, then closing it.
  out.push_back({"OpenToolbar", [] {
                   auto d = std::make_shared<Desktop>(1, kSixTools);
                   return std::function<void()>(
                       [d] { d->host().closeWindow(*d->host().forms().openForm(":VTB:VANTORIX")); });
                 }});
  // The host's part of that: the name resolved to its file, the file looked at and its module
  // loaded (already loaded: the file read and compared with it), the same form from the same
  // tables with no code behind it, and the host calls the toolbar's handlers make while it opens
  // (binding them, the profile read, the six buttons painted, tab 1 selected and docked, the
  // timers started and stopped).
  out.push_back({"OpenToolbarFloor", [] {
                   auto d = std::make_shared<Desktop>(1, kSixTools);
                   auto bare = bareToolbar(*d);
                   auto loader = std::make_shared<host::emu::ModuleLoader>();
                   std::string why;
                   if (!loader->load(*d->host().world().resolve(":VTB:VANTORIX.FDL"), why))
                     throw std::runtime_error("the module does not load: " + why);
                   return std::function<void()>([d, bare, loader] {
                     auto file = d->host().world().resolve(":VTB:VANTORIX.FDL");
                     std::error_code ec;
                     benchmark::DoNotOptimize(std::filesystem::is_regular_file(*file, ec));
                     std::string why;
                     auto module = loader->load(*file, why);
                     Window* w = d->host().forms().openDefinition(*bare, ":VTB:VANTORIX", module->module);
                     host::Form f = host::emu::Access::form(w->id);
                     host::UIObject self = f.self();
                     for (int i = 0; i < 100; ++i) f.on("tabBox2.Align Left", host::EventKind::MouseEnter, {});
                     benchmark::DoNotOptimize(host::isFile(host::windowsDir() + "\\VANTORIX.INI"));
                     benchmark::DoNotOptimize(host::readProfileString("VANTORIX.INI", "Tools", "Toolcount"));
                     for (int n = 1; n <= 6; ++n)
                       for (const char* key : {"Toolfile", "Toollabel", "Tooltype"})
                         benchmark::DoNotOptimize(
                             host::readProfileString("VANTORIX.INI", "Tools", key + std::to_string(n)));
                     for (int n = 1; n <= 6; ++n) {
                       host::UIObject b = self.object("tabBox4.ToolButton" + std::to_string(n));
                       b.setLabelText("A");
                       b.first().setFontColor(host::DarkBlue);
                     }
                     host::UIObject zoom = self.object("tabBox3.ZoomButton"), record = self.object("tab1").first();
                     zoom.setTimer(1000);
                     host::delayScreenUpdates(true);
                     zoom.killTimer();
                     record.object("tab1_Inactive").hide();
                     record.object("tab1_Active").show();
                     record.object("tab1_Active").bringToFront();
                     host::delayScreenUpdates(false);
                     self.object("StatusBar").setPosition(3689, 40, 11700, 180);
                     self.object("tab1").setPosition(0, 0, 3675, 306);
                     for (int i = 0; i < 2; ++i) {
                       host::Twips x, y, wd, ht;
                       host::Application::getPosition(x, y, wd, ht);
                       f.setPosition(x + 60, y + 995, wd - 120, 230);
                     }
                     self.setTimer(300);
                     f.setSeeMouseMove(true);
                     d->host().closeWindow(*w);
                   });
                 }});
  // Drawing the toolbar on tab 2 to a PNG file.
  out.push_back({"DrawToolbar", [] {
                   auto d = std::make_shared<Desktop>(0);
                   auto png = std::make_shared<fs::path>(fs::temp_directory_path() / "vantorix-bench.png");
                   return std::function<void()>([d, png] {
                     std::string error;
                     app::drawWindow(d->toolbar(), *png, {}, error);
                   });
                 }});
  // What is not painting the toolbar's objects: the same picture encoded and written as PNG.
  out.push_back({"DrawToolbarFloor", [] {
                   auto d = std::make_shared<Desktop>(0);
                   auto png = std::make_shared<fs::path>(fs::temp_directory_path() / "vantorix-bench-floor.png");
                   std::string error;
                   app::drawWindow(d->toolbar(), *png, {}, error);
                   std::shared_ptr<cairo_surface_t> picture(cairo_image_surface_create_from_png(png->c_str()),
                                                            cairo_surface_destroy);
                   return std::function<void()>(
                       [d, png, picture] { cairo_surface_write_to_png(picture.get(), png->c_str()); });
                 }});
  return out;
}

// Collects each run's time per iteration so the table can pair steps with floors.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions only the median stands for a step; a single run stands for itself.
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
      times[r.run_name.function_name + r.run_name.args] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void printTable(const std::map<std::string, double>& times, const char* unit) {
  std::printf("\n%-22s %14s %14s   toolbar's share of the floor\n", "step", unit,
              ("floor " + std::string(unit)).c_str());
  for (const auto& [name, t] : times) {
    if (name.find("Floor") != std::string::npos) continue;
    auto slash = name.find('/');
    std::string floorName =
        slash == std::string::npos ? name + "Floor" : name.substr(0, slash) + "Floor" + name.substr(slash);
    auto floor = times.find(floorName);
    if (floor == times.end()) continue;
    std::printf("%-22s %14.0f %14.0f   %6.1f %%\n", name.c_str(), t, floor->second,
                (t - floor->second) / floor->second * 100);
  }
}

}  // namespace

// Twenty presses of the layout tools on a design form of N objects, every other one selected:
// restacks and their undo among them. Seconds for all twenty.
double layoutPresses(int objects) {
  Host h;
  Window& w = h.openWindow("Form : BIG.FSL", host::emu::WindowKind::Form, host::emu::Mode::Design);
  std::vector<std::string> selected;
  for (int i = 0; i < objects; ++i) {
    std::string name = "F" + std::to_string(i);
    h.addDesignObject(w, name, "", {(i % 100) * 150, (i / 100) * 60, 120 + i % 7 * 10, 40});
    if (i % 2 == 0) selected.push_back(name);
  }
  host::emu::selectObjects(w, selected);
  // Restacks and layout commands, each undone at once.
  constexpr int kPresses[] = {
      host::MenuDesignBringFront, host::MenuEditUndo, host::MenuDesignSendBack,   host::MenuEditUndo,
      host::MenuAlignLeft,        host::MenuEditUndo, host::MenuDesignBringFront, host::MenuEditUndo,
      host::MenuSizeMinWidth,     host::MenuEditUndo, host::MenuDesignSendBack,   host::MenuEditUndo,
      host::MenuAlignTop,         host::MenuEditUndo, host::MenuDesignBringFront, host::MenuEditUndo,
      host::MenuSpaceHorz,        host::MenuEditUndo, host::MenuDesignSendBack,   host::MenuEditUndo};
  const auto start = std::chrono::steady_clock::now();
  for (int action : kPresses) h.menuActionIn(&w, action);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--layout") {
    // The slope of time against objects between 10,000 and 100,000: 1 is linear, 2 quadratic.
    const double small = layoutPresses(10000), large = layoutPresses(100000);
    std::printf("20 layout presses: %.3f s on 10,000 objects, %.3f s on 100,000; slope %.2f\n", small, large,
                std::log10(large / small));
    return 0;
  }
  if (argc > 1 && std::string_view(argv[1]) == "--count") {
    for (const Step& s : steps()) {
      int times = s.name.ends_with("/100000") ? kCountIterationsOnTheLargest : kCountIterations;
      auto body = s.setUp();
      body();  // the first call warms caches and lazy set-up
      CALLGRIND_START_INSTRUMENTATION;
      for (int i = 0; i < times; ++i) body();
      CALLGRIND_STOP_INSTRUMENTATION;
      // The section says how many times it ran, for the table's division.
      std::string section = s.name + " x " + std::to_string(times);
      CALLGRIND_DUMP_STATS_AT(section.c_str());
      std::printf("counted %s\n", section.c_str());
    }
    return 0;
  }
  static const std::vector<Step> all = steps();
  for (const Step& s : all)
    benchmark::RegisterBenchmark(s.name.c_str(), [&s](benchmark::State& state) {
      auto body = s.setUp();
      for (auto _ : state) body();
    });
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  printTable(collector.times, "step (ns)");
  benchmark::Shutdown();
  return 0;
}
