// What the toolbar's own code costs on top of the bare host calls each step makes.
// Every step is measured beside its floor in the same run; the table at the end gives the
// toolbar's share (step - floor) as a part of the floor.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/draw.h"
#include "app/session.h"
#include "host/dialogs.h"
#include "host/emu/host.h"
#include "host/forms.h"

namespace {

using host::emu::Host;
using host::emu::Node;
using host::emu::Window;
namespace fs = std::filesystem;
namespace app = vantorix::app;

// A desktop with N design forms and the toolbar open on tab 2.
class Desktop {
 public:
  explicit Desktop(int windows, std::string_view extra = "tab 2\n") {
    app::SessionOptions o;
    o.addonDir = VTB_ADDON_DIR;
    o.out = &out_;
    o.err = &err_;
    o.closeAtEnd = false;
    session_ = std::make_unique<app::Session>("bench", o);
    std::string text = "open-toolbar\n" + std::string(extra);
    if (session_->run(text) != 0) throw std::runtime_error("set-up failed: " + err_.str());
    Host& h = host();
    h.recorder().setQueuedKinds({});  // nothing waits for an expectation here
    for (int i = 0; i < windows; ++i)
      h.openWindow("Form : F" + std::to_string(i) + ".FSL", host::emu::WindowKind::Form, host::emu::Mode::Design);
    for (Window* w : h.windows())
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

// One press of "Align Left" as the host delivers it: runMenuActionXcm(MenuAlignLeft).
void BM_Dispatch(benchmark::State& state) {
  Desktop d(static_cast<int>(state.range(0)));
  Node& button = d.object("Align Left");
  for (auto _ : state) d.host().send(d.toolbar(), button, host::EventKind::PushButton);
}

// The host calls that press makes: three lists, one attach, isDesign twice, isAssigned, moveto,
// menuAction.
void BM_DispatchFloor(benchmark::State& state) {
  Desktop d(static_cast<int>(state.range(0)));
  host::Form f;
  for (auto _ : state) {
    // Fresh lists, as the lookup fills them afresh.
    std::vector<std::string> desktop, forms, reports;
    host::enumDesktopWindowNames(desktop);
    host::enumFormNames(forms);
    host::enumReportNames(reports);
    f.attach(desktop.front());
    benchmark::DoNotOptimize(f.isDesign());
    benchmark::DoNotOptimize(f.isAssigned());
    benchmark::DoNotOptimize(f.isDesign());
    f.moveto();
    f.menuAction(7205);
  }
}

// One docking tick: the form's timer event.
void BM_DockTick(benchmark::State& state) {
  Desktop d(0);
  Node& form = *d.toolbar().form;
  for (auto _ : state) d.host().send(d.toolbar(), form, host::EventKind::Timer);
}

void BM_DockTickFloor(benchmark::State& state) {
  Desktop d(0);
  host::Form f;
  f.bindWindow(d.toolbar().id);
  for (auto _ : state) {
    host::Twips x, y, w, h;
    host::Application::getPosition(x, y, w, h);
    f.setPosition(x + 60, y + 600, w - 120, 615);
  }
}

// One zoom tick on tab 3: the caption read back from the menu's check marks.
void BM_ZoomTick(benchmark::State& state) {
  Desktop d(1, "tab 3\nmenu \"400 %\" checked\n");
  Node& zoom = d.object("ZoomButton");
  for (auto _ : state) d.host().send(d.toolbar(), zoom, host::EventKind::Timer);
}

void BM_ZoomTickFloor(benchmark::State& state) {
  Desktop d(1, "tab 3\nmenu \"400 %\" checked\n");
  host::UIObject button(d.toolbar().id, d.object("ZoomButton").id);
  const char* zooms[] = {"25 %", "50 %", "100 %", "200 %", "400 %"};
  for (auto _ : state) {
    for (const char* z : zooms) benchmark::DoNotOptimize(host::getMenuChoiceAttribute(z));
    button.setLabelText("400 %");
  }
}

// Opening the toolbar: the module's form built, the tab table and a profile of six tools read,
// every open handler run, tab 1 selected; then closed again.
constexpr const char* kSixTools =
    "file C:\\WINDOWS\\VANTORIX.INI \"[Tools]\\r\\nToolcount=6\\r\\n"
    "Toolfile1=:WORK:A.FSL\\r\\nToollabel1=A\\r\\nTooltype1=FORM\\r\\n"
    "Toolfile2=:WORK:B.FSL\\r\\nToollabel2=B\\r\\nTooltype2=FORM\\r\\n"
    "Toolfile3=:WORK:C.RSL\\r\\nToollabel3=C\\r\\nTooltype3=REPORT\\r\\n"
    "Toolfile4=:WORK:D.SSL\\r\\nToollabel4=D\\r\\nTooltype4=SCRIPT\\r\\n"
    "Toolfile5=:WORK:E.FSL\\r\\nToollabel5=E\\r\\nTooltype5=FORM\\r\\n"
    "Toolfile6=:WORK:F.FSL\\r\\nToollabel6=F\\r\\nTooltype6=FORM\\r\\n\"\n";

void BM_OpenToolbar(benchmark::State& state) {
  Desktop d(1, kSixTools);
  for (auto _ : state) {
    Window* w = d.host().openForm(":VTB:VANTORIX");
    d.host().closeWindow(*w);
  }
}

// The host's part of that: the same form built from the same tables with no code behind it,
// and the host calls the toolbar's handlers make while it opens (the profile read, the six
// buttons painted, tab 1 selected and docked, the timers started and stopped).
void BM_OpenToolbarFloor(benchmark::State& state) {
  Desktop d(1, kSixTools);
  host::FormDefinition bare = *d.toolbar().def;
  bare.create = [](host::Form) -> std::unique_ptr<host::FormCode> { return std::make_unique<host::FormCode>(); };
  for (auto _ : state) {
    Window* w = d.host().openDefinition(bare, ":VTB:VANTORIX");
    host::Form f;
    f.bindWindow(w->id);
    host::UIObject self = f.self();
    benchmark::DoNotOptimize(host::isFile(host::windowsDir() + "\\VANTORIX.INI"));
    benchmark::DoNotOptimize(host::readProfileString("VANTORIX.INI", "Tools", "Toolcount"));
    for (int n = 1; n <= 6; ++n)
      for (const char* key : {"Toolfile", "Toollabel", "Tooltype"})
        benchmark::DoNotOptimize(host::readProfileString("VANTORIX.INI", "Tools", key + std::to_string(n)));
    for (int n = 1; n <= 6; ++n) {
      host::UIObject b = self.object("tabBox4.ToolButton" + std::to_string(n));
      b.setLabelText("A");
      b.first().setFontColor(host::DarkBlue);
    }
    host::UIObject zoom = self.object("tabBox3.ZoomButton"), record = self.object("tab1").first();
    zoom.setTimer(1000);
    zoom.killTimer();
    record.object("tab1_Inactive").hide();
    record.object("tab1_Active").show();
    record.object("tab1_Active").bringToFront();
    host::UIObject bar = self.object("StatusBar"), strip = self.object("tab1");
    bar.setPosition(3689, 40, 11700, 180);
    strip.setPosition(0, 0, 3675, 306);
    for (int i = 0; i < 2; ++i) {
      host::Twips x, y, wd, ht;
      host::Application::getPosition(x, y, wd, ht);
      f.setPosition(x + 60, y + 995, wd - 120, 230);
    }
    self.setTimer(300);
    f.setSeeMouseMove(true);
    d.host().closeWindow(*w);
  }
}

// Drawing the toolbar on tab 2 to a PNG file.
void BM_DrawToolbar(benchmark::State& state) {
  Desktop d(0);
  fs::path png = fs::temp_directory_path() / "vantorix-bench.png";
  std::string error;
  for (auto _ : state) app::drawWindow(d.toolbar(), png, {}, error);
  fs::remove(png);
}

// The part of it that is not the toolbar's objects: an image of the same size written as PNG.
void BM_DrawToolbarFloor(benchmark::State& state) {
  Desktop d(0);
  Window& w = d.toolbar();
  fs::path png = fs::temp_directory_path() / "vantorix-bench-floor.png";
  for (auto _ : state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (w.pos.w + 14) / 15, (w.pos.h + 14) / 15);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, png.c_str());
    cairo_surface_destroy(s);
  }
  fs::remove(png);
}

BENCHMARK(BM_OpenToolbar);
BENCHMARK(BM_OpenToolbarFloor);
BENCHMARK(BM_DrawToolbar);
BENCHMARK(BM_DrawToolbarFloor);
BENCHMARK(BM_Dispatch)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_DispatchFloor)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_DockTick);
BENCHMARK(BM_DockTickFloor);
BENCHMARK(BM_ZoomTick);
BENCHMARK(BM_ZoomTickFloor);

// Collects each run's time per iteration so the table can pair steps with floors.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::cout << "\nstep                     step (ns)   floor (ns)   toolbar's share of the floor\n";
  for (const auto& [name, t] : collector.times) {
    auto slash = name.find('/');
    std::string base = name.substr(0, slash), arg = slash == std::string::npos ? "" : name.substr(slash);
    if (base.ends_with("Floor")) continue;
    auto floor = collector.times.find(base + "Floor" + arg);
    if (floor == collector.times.end()) continue;
    double share = (t - floor->second) / floor->second * 100.0;
    std::printf("%-24s %10.0f %12.0f %10.1f %%\n", name.c_str(), t, floor->second, share);
  }
  benchmark::Shutdown();
  return 0;
}
