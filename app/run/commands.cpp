/*
 * Two constant tables define the session language; a row joins the limits on a line's words, its
 * help, the Session method that plays it and an optional check. The functions ahead of the tables
 * are those checks: they return an empty string for a good line, else a message. They index words
 * directly, so a line's word count must have passed fits() before its check runs. The expect row
 * links the two tables: its check looks the second word up among the expectations, tests that
 * row's count and then runs that row's own check.
 */
#include "app/run/commands.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "app/run/session.h"
#include "app/run/suggest.h"

namespace vantorix::app {

namespace {
using Line = SessionLine;

// Word 0 is the command itself, so arguments start at 1. There is no bounds test; the row's least
// count, or a size test in the caller, has to cover the index.
const std::string& word(const Line& line, std::size_t i) { return line.words[i].text; }

// Shared by form and report, whose rows take exactly two words: the title is word 1 and the mode
// word 2.
std::string mode(const Line& line) {
  if (word(line, 2) != "design" && word(line, 2) != "run")
    return "the mode is \"design\" or \"run\", not \"" + word(line, 2) + "\"";
  return {};
}

// Steps over the optional pairs and then wants exactly five words, "at X Y W H". For "object W N
// as text at 1 2 3 4", ten words, i goes from 3 to 5, and 5 + 5 is 10. The pairs are accepted only
// in the order "as", then "in". Whether the last four words are numbers is not looked at here.
std::string object(const Line& line) {
  const auto& w = line.words;
  std::size_t i = 3;
  if (i < w.size() && w[i].text == "as") i += 2;
  if (i < w.size() && w[i].text == "in") i += 2;
  // The length is compared first, which keeps w[i] in range when a pair was cut short and i has
  // run past the end.
  if (i + 5 != w.size() || w[i].text != "at") return "write \"object WINDOW NAME [as KIND] [in CONTAINER] at X Y W H\"";
  return {};
}

// Only the state word is tested; an optional WINDOW after it may be any text.
std::string menu(const Line& line) {
  if (word(line, 2) != "checked" && word(line, 2) != "unchecked")
    return "a menu choice is \"checked\" or \"unchecked\", not \"" + word(line, 2) + "\"";
  return {};
}

// The row allows one to four arguments, since both forms share it; this narrows them to all four,
// or to the single word "cancel". Two or three arguments pass the count and are refused here.
std::string browse(const Line& line) {
  const auto& w = line.words;
  if (!(w.size() == 5 || (w.size() == 2 && w[1].text == "cancel")))
    return "write \"browse ALIAS PATH FILE FILTERS\" or \"browse cancel\"";
  return {};
}

}  // namespace

// What to do about a line with more words than its command takes: a last word that holds blanks
// goes in quotes ("put \"Align Left\" in quotes").
std::string tooManyWords(const SessionLine& line, std::size_t first, const Command& c) {
  const auto& w = line.words;
  // FIRST leaves out the leading words: 1 for a plain command, 2 for "expect NAME".
  int args = static_cast<int>(w.size() - first);
  // With no limit (-1) there cannot be too many words, and with a limit of 0 there is no last
  // argument that quotes could gather up.
  if (c.most < 1 || args <= c.most) return {};
  std::string joined;
  // Starts at the last word the command may take and joins everything from there on. "press Align
  // Left" has FIRST 1 and a limit of 1, so i starts at 1 and the advice quotes "Align Left"; a
  // command that takes two words would keep its first one out of the quotes.
  for (std::size_t i = first + static_cast<std::size_t>(c.most) - 1; i < w.size(); ++i)
    joined += (joined.empty() ? "" : " ") + w[i].text;
  return ": put " + quoteAlways(joined) + " in quotes";
}

namespace {

// A fourth word exists only when the optional "shift" was written, so the size is tested before
// word 3 is read.
std::string clickObject(const Line& line) {
  if (line.words.size() == 4 && word(line, 3) != "shift") return "write \"click-object WINDOW NAME [shift]\"";
  return {};
}

// Checks an expect line against the second table in three steps: the name, the number of words,
// then the row's own check. Reading word 1 is in range because the expect row asks for at least
// one argument.
std::string expectation(const Line& line) {
  const Command* e = findCommand(sessionExpectations(), word(line, 1));
  if (!e) {
    std::vector<std::string> names;
    // The known names are collected only on this failure path, as candidates for the suggestion.
    for (const auto& x : sessionExpectations()) names.emplace_back(x.name);
    return "unknown expectation " + quoteAlways(word(line, 1)) + didYouMean(word(line, 1), names);
  }
  // Two words are not arguments: "expect" and the expectation's name. "expect at NAME X Y" has
  // five words and so three arguments.
  int args = static_cast<int>(line.words.size()) - 2;
  // Must come before the row's check, which reads words by position on the strength of this count.
  if (!e->fits(args))
    return "\"expect " + word(line, 1) + "\" takes " + e->wordCount() + " " + (e->most == 1 ? "word" : "words") +
           ", got " + std::to_string(args) + tooManyWords(line, 2, *e);
  return e->check ? e->check(line) : std::string();
}

// The row allows one to three arguments, but two are never right: four words in all means "of"
// without a title, or a stray word. Five words need "of" in the middle.
std::string drawingOf(const Line& line) {
  if (line.words.size() == 4 || (line.words.size() == 5 && word(line, 3) != "of"))
    return "write \"expect drawing GOLDEN\" or \"expect drawing GOLDEN of TITLE\"";
  return {};
}

// The state words of the expectations whose words are fixed: checked when the session is read,
// so a misspelt one stops the run before anything is played.
std::string oneOf(const Line& line, std::size_t i, std::initializer_list<std::string_view> words,
                  std::string_view what) {
  const std::string& got = word(line, i);
  for (std::string_view w : words)
    if (got == w) return {};
  // Builds the list of choices for the message. n is raised by the first comparison, so the second
  // one sees the position counted from 1: the first word gets no separator, the last gets " or "
  // and those between get commas. Two words read "open" or "closed"; a single word stands alone.
  std::string listed;
  std::size_t n = 0;
  for (std::string_view w : words)
    listed += std::string(n++ == 0 ? "" : n == words.size() ? " or " : ", ") + "\"" + std::string(w) + "\"";
  return std::string(what) + " is " + listed + ", not " + quote(got);
}

// The state is word 2 here because the toolbar needs no name; a window, a menu choice and a timer
// are named first, which moves their state to word 3.
std::string expectToolbar(const Line& line) { return oneOf(line, 2, {"open", "closed"}, "the toolbar"); }
std::string expectWindow(const Line& line) { return oneOf(line, 3, {"open", "closed"}, "a window"); }
std::string expectMenu(const Line& line) { return oneOf(line, 3, {"checked", "unchecked"}, "a menu choice"); }
std::string expectTimer(const Line& line) {
  // Compares without regard to case. This form of std::equal takes both ends, so words of
  // different lengths are unequal and neither is read past its end. The casts are needed because
  // tolower is undefined for negative char values, which bytes above 127 can be.
  auto is = [&](std::string_view name) {
    return std::equal(name.begin(), name.end(), word(line, 2).begin(), word(line, 2).end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
  };
  // The name is tested before the state, so a line with both wrong reports the timer's name.
  if (!is("VANTORIX") && !is("ZoomButton"))
    return "the toolbar has no timer " + quote(word(line, 2)) +
           ": its timers are VANTORIX (docking) and ZoomButton (zoom)";
  return oneOf(line, 3, {"running", "stopped"}, "a timer");
}

// One allowed word, checked like the fixed state words, so another word gets the same kind of
// message.
std::string dialogs(const Line& line) { return oneOf(line, 1, {"stay"}, "the dialogs' word"); }

// AT is the position of the optional last word. A line that ends before it passes; one that
// reaches it must have "shift" there. FORM is the full usage shown in the message.
std::string shiftAt(const Line& line, std::size_t at, std::string_view form) {
  if (line.words.size() > at && word(line, at) != "shift") return "write \"" + std::string(form) + "\"";
  return {};
}
// The window and two coordinates fill words 1 to 3, so "shift" can only be word 4; click-at names
// no window and has it one place earlier.
std::string clickPage(const Line& line) { return shiftAt(line, 4, "click-page WINDOW X Y [shift]"); }
std::string clickAt(const Line& line) { return shiftAt(line, 3, "click-at X Y [shift]"); }

// The line has six words: expect, sent, menu or keys, the number or text, "to" and the target.
// Words 2 and 4 are fixed. Neither the number nor the target is tested here.
std::string sent(const Line& line) {
  if (word(line, 4) != "to" || (word(line, 2) != "menu" && word(line, 2) != "keys"))
    return "write \"expect sent menu NUMBER to TARGET\" or \"expect sent keys TEXT to TARGET\"";
  return {};
}
}  // namespace

// The text goes into messages about a wrong count. Equal limits give one number, so "form" yields
// "2"; "click-at" yields "2 to 3" and "select", whose most is -1, "1 or more".
std::string Command::wordCount() const {
  if (least == most) return std::to_string(least);
  return most < 0 ? std::to_string(least) + " or more" : std::to_string(least) + " to " + std::to_string(most);
}

// clang-format off
std::span<const Command> sessionCommands() {
  using S = Session;
  // Fields are given by position and a row may stop early, leaving the rest at their defaults;
  // that is why a row that sets the world flag without a check writes nullptr first. The rows
  // under "The world" all set that flag, and the others leave it false. Static storage keeps the
  // returned span valid after the call.
  static constexpr Command kCommands[] = {
      // The world.
      {"alias", 2, 2, "NAME DIR", "define or redefine an alias; DIR is a host path such as C:\\WORK (created if missing)",
       &S::playAlias, nullptr, true},
      {"unalias", 1, 1, "NAME", "the alias is no longer defined", &S::playUnalias, nullptr, true},
      {"file", 1, 2, "PATH [TEXT]", "create a file (and its folders) holding TEXT, empty by default; replaces one",
       &S::playFile, nullptr, true},
      {"delete", 1, 1, "PATH", "remove a file", &S::playDelete, nullptr, true},
      {"app-window", 4, 4, "X Y W H", "move and size the application window", &S::playAppWindow, nullptr, true},
      {"form", 2, 2, "TITLE design|run", "open a form window on top of the desktop, in design or run mode",
       &S::playOpenWindow, mode, true},
      {"report", 2, 2, "TITLE design|run", "the same for a report", &S::playOpenWindow, mode, true},
      {"window", 1, 1, "TITLE", "open a window that is neither form nor report (\"Project Viewer\")",
       &S::playOpenWindow, nullptr, true},
      {"object", 7, 11, "WINDOW NAME [as KIND] [in CONTAINER] at X Y W H",
       "put a design object into a design window; KIND is box (the default), field, text, button, line or graphic",
       &S::playObject, object, true},
      {"select", 1, -1, "WINDOW NAME...", "the design window's selection, in that order; no NAME clears it",
       &S::playSelect, nullptr, true},
      {"menu", 2, 3, "LABEL checked|unchecked [WINDOW]", "a choice of WINDOW's menu bar, or of the bar shown now",
       &S::playMenu, menu, true},
      {"compile-info", 3, 3, "CODE SYMBOLS DATA", "the statistics that the next compile of a design window yields",
       &S::playCompileInfo, nullptr, true},
      {"fail-write", 1, 1, "KEY", "the host's next write of that profile key fails", &S::playFailWrite, nullptr, true},
      {"dialogs", 1, 1, "stay", "from here on, information, stop and error boxes stay open until their OK is pressed",
       &S::playDialogs, dialogs, true},
      // Windows.
      {"raise", 1, 1, "TITLE", "bring an open window to the top (a click on it)", &S::playRaise},
      {"close-window", 1, 1, "TITLE", "close an open window", &S::playCloseWindow},
      // Answers to dialogs.
      {"answer", 1, 1, "TEXT", "the next question box: answer Yes, answer No", &S::playAnswer},
      {"type", 1, 1, "TEXT", "the next text prompt: the text the person leaves in it", &S::playType},
      {"browse", 1, 4, "ALIAS PATH FILE FILTERS | cancel", "the next file browser: what it returns, or cancelled",
       &S::playBrowse, browse},
      {"popup", 1, 1, "TEXT | dismiss", "the next popup menu: the item chosen, or dismissed", &S::playPopup},
      // What the person does.
      {"open-toolbar", 0, 0, "", "the host opens the toolbar form :VTB:VANTORIX", &S::playOpenToolbar},
      {"close-toolbar", 0, 0, "", "the host closes it", &S::playCloseToolbar},
      {"tab", 1, 1, "N", "click tab N of the tab strip, on its picture where the label text is not", &S::playTab},
      {"tab-label", 1, 1, "N", "click the label text of tab N", &S::playTab},
      {"hover", 1, 1, "NAME", "move the pointer onto an object of the toolbar or of the about form", &S::playHover},
      {"leave", 0, 0, "", "move the pointer off the toolbar", &S::playLeave},
      {"press", 1, 1, "NAME", "hover, then press and release the left button on it (a dialog's button too)",
       &S::playPress},
      {"hold", 1, 1, "NAME", "press the left button on NAME and keep it down", &S::playHold},
      {"release", 0, 0, "", "let the left button go where the pointer is (over the held button it fires)",
       &S::playRelease},
      {"right-click", 1, 1, "NAME", "hover, then press the right button on it", &S::playRightClick},
      {"click-object", 2, 3, "WINDOW NAME [shift]", "click a design object: it becomes the selection, or joins it",
       &S::playClickObject, clickObject},
      {"drag-select", 5, 5, "WINDOW X Y W H", "drag a selection rectangle on the page: what lies inside is selected",
       &S::playDragSelect},
      {"drag-object", 4, 4, "WINDOW NAME DX DY", "drag a selected object: the selection moves by DX, DY",
       &S::playDragObject},
      {"click-page", 3, 4, "WINDOW X Y [shift]",
       "click a design page where no object lies: the selection is cleared (kept with shift), the window activated",
       &S::playClickPage, clickPage},
      {"point-at", 2, 2, "X Y", "move the pointer to a point of the screen (twips), wherever it lands", &S::playPointAt},
      {"click-at", 2, 3, "X Y [shift]", "press and release the left button at a point of the screen",
       &S::playClickAt, clickAt},
      {"right-click-at", 2, 2, "X Y", "press the right button at a point of the screen", &S::playRightClickAt},
      {"keys", 1, 1, "TEXT", "type TEXT into the active window (\"%fs\": Alt+F, S); refused with a dialog open",
       &S::playKeys},
      {"host-menu", 1, 1, "ACTION", "the host announces a menu action to the toolbar (MenuChangingWork or a number)",
       &S::playHostMenu},
      {"wait", 1, 1, "MS", "time passes; timers fire in order", &S::playWait},
      {"snapshot", 1, 3, "FILE [WINDOW [SCALE]]",
       "draw the toolbar, or the window named, to a PNG file; FILE is a real path unless it names a host drive",
       &S::playSnapshot, nullptr, false, 1},
      {"expect", 1, -1, "WHAT ...", "an expectation, below", &S::playExpect, expectation},
  };
  return kCommands;
}

std::span<const Command> sessionExpectations() {
  using S = Session;
  // The limits count the words after "expect NAME", not after "expect". Some rows share a method,
  // such as visible and hidden, or wrote and write-failed; the line is the method's only argument,
  // and its word 1 tells which one was written. A row with a check has words whose positions or
  // spellings the count alone cannot settle.
  static constexpr Command kExpectations[] = {
      {"status", 1, 1, "TEXT", "the status line reads TEXT exactly (\"\" for empty)", &S::expectStatus},
      {"tab", 1, 1, "N", "tab N is the selected tab", &S::expectTab},
      {"visible", 1, 1, "NAME", "the toolbar object is shown", &S::expectShown},
      {"hidden", 1, 1, "NAME", "the toolbar object is hidden", &S::expectShown},
      {"at", 3, 3, "NAME X Y", "the object lies at X, Y in its container", &S::expectAt},
      {"dock", 4, 4, "X Y W H", "the toolbar window's position and size", &S::expectDock},
      {"caption", 2, 2, "NAME TEXT", "the button's caption", &S::expectCaption},
      {"color", 2, 2, "NAME COLOR", "the label of that button is drawn in COLOR (DarkBlue, DarkGray)", &S::expectColor},
      {"timer", 2, 2, "NAME running|stopped", "VANTORIX: the docking timer; ZoomButton: the zoom timer", &S::expectTimer, expectTimer},
      {"toolbar", 1, 1, "open|closed", "the toolbar form is open or closed", &S::expectToolbar, expectToolbar},
      {"window", 2, 2, "TITLE open|closed", "a desktop window is open or closed", &S::expectWindow, expectWindow},
      {"position", 6, 6, "WINDOW NAME X Y W H", "a design object's position and size", &S::expectPosition},
      {"profile", 2, 2, "KEY VALUE|absent", "section Tools of VANTORIX.INI holds KEY=VALUE, or no KEY",
       &S::expectProfile},
      {"no-profile", 0, 0, "", "there is no VANTORIX.INI", &S::expectNoProfile},
      {"active", 1, 1, "TITLE", "the active window", &S::expectActive},
      {"menu", 2, 3, "LABEL checked|unchecked [WINDOW]", "a choice of WINDOW's menu bar, or of the bar shown now",
       &S::expectMenu, expectMenu},
      {"pointer", 1, 1, "SHAPE", "the pointer's shape as the host last set it", &S::expectPointer},
      {"size", 3, 3, "NAME W H", "the object's width and height", &S::expectSize},
      {"look", 3, 3, "NAME KEY VALUE", "NAME's own fill, color, frame, font, picture, visible or pushed",
       &S::expectLook},
      {"above", 2, 2, "NAME1 NAME2", "NAME1 is drawn above NAME2: objects of one container, or windows",
       &S::expectAbove},
      {"drawing", 1, 3, "GOLDEN [of TITLE]", "the toolbar (or window TITLE) as drawn equals the PNG GOLDEN",
       &S::expectDrawing, drawingOf},
      {"none", 1, 1, "KIND", "no effect of KIND waits (sent, dialog, wrote, write-failed, opened, open-failed, launched)",
       &S::expectNone},
      // Each of these takes the oldest effect of its kind and compares it.
      {"sent", 4, 4, "menu NUMBER|keys TEXT to TARGET", "a menu action or keystrokes; TARGET a title, none or active",
       &S::expectSent, sent},
      {"dialog", 3, 3, "KIND TITLE TEXT", "a dialog of KIND (msgInfo, msgStop, msgQuestion, view, errorShow, "
       "fileBrowser, popup); * matches any TITLE or TEXT", &S::expectDialog},
      {"wrote", 2, 2, "KEY VALUE", "a profile write of section Tools that succeeded", &S::expectWrote},
      {"write-failed", 2, 2, "KEY VALUE", "such a write that failed", &S::expectWrote},
      {"opened", 2, 2, "form|report|script PATH", "a form or report opened, or a script run", &S::expectOpened},
      {"open-failed", 2, 2, "form|report|script PATH", "such an open that failed", &S::expectOpened},
      {"launched", 2, 2, "PROGRAM ARG", "a program started by the host, with its argument", &S::expectLaunched},
  };
  return kExpectations;
}
// clang-format on

const Command* findCommand(std::span<const Command> table, std::string_view name) {
  // An exact match that minds case. The pointer returned goes into the table's own storage, so it
  // lives as long as the table does; an unknown name gives nullptr, which callers must test.
  auto it = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
  return it == table.end() ? nullptr : &*it;
}

namespace {
// Writes one entry per row in two columns, the help starting at column 36. PREFIX stands before
// the name, so that an expectation reads as it is typed in a session.
void helpRows(std::string& out, std::span<const Command> table, std::string_view prefix) {
  constexpr std::size_t kColumn = 36;
  for (const Command& c : table) {
    std::string form = "  ";
    form += prefix;
    form += c.name;
    if (!c.words.empty()) {
      form += ' ';
      form += c.words;
    }
    out += form;
    // At least two blanks must separate the columns. "  tab N" has 7 characters and gets 29
    // blanks; a form of 34 still fits with two, while one of 35 sends the help to a line of its
    // own, indented by 36.
    if (form.size() + 2 > kColumn) {
      out += '\n';
      out.append(kColumn, ' ');
    } else {
      out.append(kColumn - form.size(), ' ');
    }
    out += c.help;
    out += '\n';
  }
}
}  // namespace

// Both lists come straight from the tables, so a row added there appears here without further
// work. Only the rules for words, quotes and host text are written out by hand.
std::string sessionHelp() {
  std::string out =
      "A session is UTF-8 text, one command a line: words separated by blanks, \"quoted\" when they hold\n"
      "blanks (inside quotes \\\" \\\\ \\n \\r \\t, and \\xNN: one byte of host text). # starts a comment.\n"
      "Host text is Windows-1252; a character it lacks stops the run (exit 2).\n"
      "\ncommands:\n";
  helpRows(out, sessionCommands(), "");
  out += "\nexpectations:\n";
  helpRows(out, sessionExpectations(), "expect ");
  return out;
}

}  // namespace vantorix::app
