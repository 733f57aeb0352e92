/*
 * Builds the table of names a session can use by playing sessions and reading the host's object
 * tree, then lays it out as plain text or Markdown. objectNames opens the toolbar once and walks
 * its tree, while sendsOf plays two more sessions for each button on tabs 2 and 3 to learn what a
 * press does. The about form is read by a hook in the middle of a further session. Row order
 * matters: otherRows adds only names that have no row yet, so it runs after the passes that know
 * more about an object.
 */
#include "app/names.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/run/kept_run.h"
#include "app/run/lexer.h"
#include "app/run/session.h"

namespace vantorix::app {

namespace {

using host::emu::Node;
using host::emu::Window;

// A design form with a selection, the debug choice checked and answers for whatever asks, so a
// press shows what it sends.
constexpr const char* kStage = R"(form "Form : A" design
object "Form : A" X at 100 100 500 300
object "Form : A" Y at 900 700 400 200
select "Form : A" X Y
menu "&Compile with Debug" checked "Form : A"
open-toolbar
)";

// The JSON transcript of the stage with LAST as its last line; the host closes nothing at the end.
std::vector<nlohmann::json> playStage(const std::filesystem::path& addonDir, const std::string& last) {
  SessionOptions o;
  o.addonDir = addonDir;
  o.format = TranscriptFormat::Json;
  KeptRun run(std::string(kStage) + last, o, "names");
  std::vector<nlohmann::json> effects;
  std::istringstream lines(run.out());
  for (std::string line; std::getline(lines, line);) {
    auto e = nlohmann::json::parse(line, nullptr, false);
    // Effects only: the echo of the session's lines and the run's summary are the runner's own.
    if (!e.is_discarded() && e.contains("t") && e.value("kind", "") != "action") effects.push_back(std::move(e));
  }
  return effects;
}

// What a press of NAME on tab TAB sends and shows: the effects beyond those of the stage alone.
std::string sendsOf(const std::filesystem::path& addonDir, int tab, const std::string& name) {
  // The answers are queued ahead of the press, so that a dialog or popup it raises does not leave
  // the session waiting.
  std::string stage = "tab " + std::to_string(tab) + "\nanswer No\nanswer No\npopup dismiss\n";
  // The baseline hovers over the button where the second run presses it, and the lines before that
  // are identical. Its effects are counted and that many are skipped in the second run: with 12
  // here and 15 there, the last 3 belong to the press.
  std::size_t before = playStage(addonDir, stage + "hover " + quoteAlways(name) + "\n").size();
  auto effects = playStage(addonDir, stage + "press " + quoteAlways(name) + "\n");
  std::string sends;
  for (std::size_t i = before; i < effects.size(); ++i) {
    const auto& e = effects[i];
    std::string kind = e.value("kind", "");
    // Stays empty for an effect of no interest to the table, which then adds nothing to the
    // result.
    std::string part;
    if (kind == "sent" && e.contains("menu")) part = "menu " + std::to_string(e["menu"].get<long long>());
    if (kind == "sent" && e.contains("keys")) part = "keys " + e["keys"].get<std::string>();
    if (kind == "dialog")
      part = e.value("dialog", "") +
             (e.value("title", "").empty() ? "" : " " + quoteAlways(e["title"].get<std::string>()));
    if (kind == "window" && e.value("state", "") == "open") part = "opens " + e.value("title", "");
    if (kind == "toolbar" && e.value("state", "") == "closed") part = "closes the toolbar";
    if (kind == "moved") part = "moves the selected objects itself";
    if (kind == "group") part = e.value("value", false) ? "groups the selection" : "ungroups the selected group";
    if (!part.empty() && sends.find(part) != std::string::npos) continue;  // once each
    if (!part.empty()) sends += (sends.empty() ? "" : ", ") + part;
  }
  return sends;
}

std::string kindOf(const Node& n) {
  // Indexed by the kind's numeric value, so the words must keep the order of the enumeration, and
  // a kind added there needs its word at the same place here.
  static constexpr const char* kKinds[] = {"page",         "box",    "button", "text",    "bitmap", "line",
                                           "multi-record", "record", "field",  "graphic", "group"};
  return kKinds[static_cast<std::size_t>(n.kind)];
}

// A button's label and picture, as a session names them.
void childRows(std::vector<NameRow>& rows, const NameRow& button, const Node& b) {
  for (const auto& c : b.children) {
    // A field counts as a label as well as a text does. Children of other kinds, apart from
    // bitmaps, get no row.
    bool label = c->kind == host::ObjectKind::Text || c->kind == host::ObjectKind::Field;
    if (!label && c->kind != host::ObjectKind::Bitmap) continue;
    rows.push_back({button.window, button.tab, (label ? "label of " : "picture of ") + button.name,
                    label ? "label" : "picture", ""});
    // A child with a name of its own can be pointed at in two ways, so it gets a second row with
    // that name and its real kind.
    if (!c->name.empty()) rows.push_back({button.window, button.tab, c->name, kindOf(*c), ""});
  }
}

// The objects under N that no row names yet, in the order the tree holds them.
void otherRows(std::vector<NameRow>& rows, const std::string& window, const Node& n) {
  for (const auto& c : n.children) {
    const std::string& name = c->callName();
    // Compared within one window only, so the same name in another window does not hide this one.
    // A second object of the same name in this window gets no row.
    bool listed =
        std::any_of(rows.begin(), rows.end(), [&](const NameRow& r) { return r.window == window && r.name == name; });
    if (!name.empty() && !listed) rows.push_back({window, "", name, kindOf(*c), ""});
    // An object without a name is still searched for named ones inside it. Buttons are not
    // entered, since their labels and pictures are the business of childRows.
    if (c->kind != host::ObjectKind::Button) otherRows(rows, window, *c);
  }
}
}  // namespace

std::vector<NameRow> objectNames(const std::filesystem::path& addonDir) {
  std::vector<NameRow> rows;
  SessionOptions o;
  o.addonDir = addonDir;
  // A KeptRun leaves its host readable after the session has ended, and the tree pointers below
  // point into it, so it must live until the toolbar's rows are complete.
  KeptRun run("open-toolbar\n", o, "names");
  if (run.code() != kPassed) return rows;
  host::emu::Host& h = run.host();
  Window* toolbar = nullptr;
  for (Window* w : h.desktop().desktopList())
    if (w->def && w->palette) toolbar = w;
  if (!toolbar) return rows;
  // The tabs, by the label each shows.
  if (Node* strip = h.findObject(*toolbar, "tab1"))
    for (const auto& record : strip->children)
      if (Node* label = record->child("Tab1_Inactive") ? record->child("Tab1_Inactive")->child("TabLabel1") : nullptr)
        rows.push_back(
            {toolbar->name(), "", "tab " + std::to_string(record->recno), "tab", "label " + quoteAlways(label->text)});
  // Added by hand before otherRows runs, which would otherwise list it with a blank tab and no
  // description.
  rows.push_back({toolbar->name(), "every", "StatusBar", "text", "the status line"});
  for (int tab = 2; tab <= 4; ++tab) {
    Node* box = h.findObject(*toolbar, "tabBox" + std::to_string(tab));
    if (!box) continue;
    for (const auto& c : box->children) {
      // Other objects in the box are left to otherRows, which gives them a row without a tab.
      if (c->kind != host::ObjectKind::Button) continue;
      std::string name = c->callName();
      // Buttons on tab 4 are not pressed; they share one fixed description. For the others this
      // call plays two whole sessions.
      std::string sends =
          tab == 4 ? std::string("right-click defines it; a press runs its tool") : sendsOf(addonDir, tab, name);
      rows.push_back({toolbar->name(), std::to_string(tab), name, kindOf(*c), sends});
      childRows(rows, rows.back(), *c);
    }
  }
  otherRows(rows, toolbar->name(), *toolbar->page);
  // The about form's objects, read while the Info button waits on it.
  std::vector<NameRow> about;
  SessionOptions ao = o;
  // Reads the form from inside the run, because the OK press that follows closes it. The "expect"
  // line is the signal, and the check on about keeps a later call from adding the rows twice. Each
  // line of the script below holds a command, so words[0] exists.
  ao.afterLine = [&](const SessionLine& line, host::emu::Host& host) {
    Window* w = line.words[0].text == "expect" ? host.desktop().find("About") : nullptr;
    if (!w || !about.empty()) return;
    for (const auto& box : w->page->children) {
      about.push_back({"About", "", box->callName(), kindOf(*box), ""});
      for (const auto& c : box->children) {
        std::string sends;
        // These two descriptions are written out here, not found by pressing the buttons as
        // sendsOf does.
        if (c->callName() == "OK") sends = "closes the about box";
        if (c->callName() == "View Readme") sends = "launched write";
        about.push_back({"About", "", c->callName(), kindOf(*c), sends});
        if (c->kind == host::ObjectKind::Button) childRows(about, about.back(), *c);
      }
    }
  };
  std::ostringstream quiet;  // the table is what this prints, not the run's transcript
  ao.out = &quiet;
  ao.err = &quiet;
  Session a("names", ao);
  // The expect line is needed even though its result is not used here: without it the hook never
  // reads the form and the table lacks the About rows.
  a.run("open-toolbar\ntab 3\npress Info\nexpect window About open\npress OK\n");
  rows.insert(rows.end(), about.begin(), about.end());
  // Fixed rows, as no dialog is open in these runs to read the buttons from.
  for (const char* b : {"Yes", "No", "OK", "Cancel"})
    rows.push_back({"a dialog", "", b, "button", "answers the open dialog"});
  return rows;
}

std::string namesTable(const std::vector<NameRow>& rows, bool markdown) {
  std::ostringstream out;
  if (markdown) {
    out << "| window | tab | name | kind | a press sends or shows |\n|---|---|---|---|---|\n";
    for (const auto& r : rows)
      out << "| " << r.window << " | " << r.tab << " | `" << r.name << "` | " << r.kind << " | " << r.sends << " |\n";
    return out.str();
  }
  // Starts from the lengths of the four headings, so a column is never narrower than its title.
  // The last column ends the line and needs no width.
  std::size_t w[4] = {6, 3, 4, 4};
  for (const auto& r : rows) {
    w[0] = std::max(w[0], r.window.size());
    w[1] = std::max(w[1], r.tab.size());
    // Measured as printed: quote may add characters to a name, and the bare length would then push
    // the next column out of line.
    w[2] = std::max(w[2], quote(r.name).size());
    w[3] = std::max(w[3], r.kind.size());
  }
  // The comparison guards an unsigned subtraction, which would wrap to a huge count for a string
  // longer than n. pad("tab", 6) adds three spaces.
  auto pad = [](std::string s, std::size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); };
  out << pad("window", w[0]) << "  " << pad("tab", w[1]) << "  " << pad("name", w[2]) << "  " << pad("kind", w[3])
      << "  sends\n";
  for (const auto& r : rows)
    out << pad(r.window, w[0]) << "  " << pad(r.tab, w[1]) << "  " << pad(quote(r.name), w[2]) << "  "
        << pad(r.kind, w[3]) << "  " << r.sends << "\n";
  return out.str();
}

}  // namespace vantorix::app
