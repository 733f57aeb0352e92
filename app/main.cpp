// vantorix: plays sessions against the emulated desktop, and draws the toolbar.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/demo.h"
#include "app/desktop/server.h"
#include "app/names.h"
#include "app/run/addon.h"
#include "app/run/commands.h"
#include "app/run/printable.h"
#include "app/run/session.h"
#include "app/run/session_file.h"
#include "host/emu/check_cache.h"

namespace {

using namespace vantorix::app;

// Goes to standard output when help is asked for, and to standard error below the problem when the
// arguments are wrong. The text is not built from kVerbs or kOptions, so a change to either table
// has to be made here by hand as well.
constexpr const char* kUsage =
    R"(usage: vantorix run FILE [--json] [--root DIR] [--keep] [--write-viewer PROGRAM] [--update-drawings]
       vantorix demo [--json] [--root DIR] [--keep] [--print]
       vantorix draw [--tab N] [--scale K] [--form toolbar|about] -o FILE.png
       vantorix names [markdown]
       vantorix desktop [--port N] [--root DIR | --fresh] [--from FILE] [--open] [--print-world]
       vantorix help session
       vantorix --help | --version

run    plays the session FILE against a fresh emulated desktop and prints what the
       toolbar did; exit 0 when every expectation held, 1 when one failed, 2 when
       the session could not be played.
demo   plays the built-in demonstration session; --print shows its text.
names  prints every object a session can point at: its window, the tab that shows
       it, its name (or an unnamed button's status text), its kind, and what a press
       sends; "markdown" prints the table as the README holds it.
desktop  serves the emulated desktop, with the toolbar open on it, to a browser on
       127.0.0.1; it prints the address to open (with its token). Drive C: lasts in
       $XDG_DATA_HOME/vantorix/desktop unless --root DIR names another or --fresh
       asks for a temporary one; --from FILE starts on the world that the session
       FILE builds before its first action. "Save as session" on the page writes
       what was done as a session that run replays. Ctrl-C stops it.
       --print-world prints the built-in desktop as session lines.
draw   opens the toolbar on the built-in defaults, selects tab N (1 to 4) and draws
       it to a PNG file at K pixels per 15 twips (default 2); --form about draws
       the about box instead.
help session  prints the session language: its commands and expectations.

--json          one JSON object a line instead of the text transcript
--root DIR      use DIR as drive C: and keep it afterwards
--keep          keep the temporary drive C: and print where it is
--write-viewer  a real program that the host starts for "write" (the readme viewer),
                given the document's real path as its one argument
--no-check-cache  check every form module afresh, and keep no verdict of the check
                (passes are kept in $XDG_CACHE_HOME/vantorix, by default ~/.cache/vantorix)
--update-drawings  "expect drawing" writes its golden PNG (a missing one too) instead
                of comparing with it

Where to go on: the session language is printed by "vantorix help session" and described
in the README (section "The program"); examples/ holds sessions to start from; "vantorix
names" lists what a session can point at; "vantorix draw" pictures a tab; "vantorix
desktop --open" puts the toolbar in a browser to try by hand.
)";

// Returns the exit code, so that a caller can end with "return usage(...)". The problem may quote
// an argument as typed, which is why it passes through printable.
int usage(const std::string& problem) {
  std::cerr << "vantorix: " << printable(problem) << "\n" << kUsage;
  return kNotPlayed;
}

// Takes the string only if the whole of it is a number: "2x" stops after one character of two and
// is refused, while "x" and a value beyond int make stoi throw. V may have been changed even when
// the answer is false.
bool parseInt(const std::string& s, int& v) {
  try {
    std::size_t used = 0;
    v = std::stoi(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

// The common end of run, demo and draw: each supplies a session text and a name for it. The
// options come by value, so filling in the add-on's directory leaves the caller's copy alone.
int playText(const std::string& name, const std::string& text, SessionOptions options) {
  auto addon = findAddonDir();
  if (!addon) {
    std::cerr << "vantorix: the add-on's files (VANTORIX.FDL and the rest) are not installed beside the program\n";
    return kNotPlayed;
  }
  options.addonDir = *addon;
  Session session(name, options);
  int code = session.run(text);
  // Asked while the session still exists, since the path of a temporary drive is known only to it.
  if (options.keep || options.root)
    std::cerr << "vantorix: the run's drive C: is " << printable(session.root().string()) << "\n";
  return code;
}

// What the command line fills in for whichever verb was named. The initial values are the defaults
// a verb sees when its option is absent, such as tab 1 at scale 2.
struct Args {
  std::vector<std::string> positional;
  SessionOptions options;
  DesktopOptions desktop;
  bool printWorld = false;
  bool print = false;
  int tab = 1;
  int scale = 2;
  std::string form = "toolbar";
  std::string out;
};

// An option: its name, the word its value is shown by ("" when it takes none), and what it does
// to the arguments with that value; it returns why the value is refused, "" when taken.
struct Option {
  // The function is a plain pointer, so the table's lambdas can capture nothing and work only
  // through the Args they are given. For an option without a value, v is null.
  const char* name;
  const char* value;
  std::string (*take)(Args& a, const char* v);
};

// An entry here is not enough for an option to be accepted: a verb in kVerbs has to list the same
// name, or runVerb refuses it as unknown.
const Option kOptions[] = {
    {"--json", "",
     [](Args& a, const char*) {
       a.options.format = TranscriptFormat::Json;
       return std::string();
     }},
    {"--keep", "",
     [](Args& a, const char*) {
       a.options.keep = true;
       return std::string();
     }},
    {"--root", "DIR",
     [](Args& a, const char* v) {
       a.options.root = v;
       return std::string();
     }},
    {"--write-viewer", "PROGRAM",
     [](Args& a, const char* v) {
       a.options.writeViewer = {v};
       return std::string();
     }},
    {"--update-drawings", "",
     [](Args& a, const char*) {
       a.options.updateDrawings = true;
       return std::string();
     }},
    {"--print", "",
     [](Args& a, const char*) {
       a.print = true;
       return std::string();
     }},
    {"--tab", "N",
     [](Args& a, const char* v) {
       // The number is stored before its range is checked. That does no harm, because a refusal
       // ends the program before a verb reads it.
       return parseInt(v, a.tab) && a.tab >= 1 && a.tab <= 4 ? std::string() : "--tab takes 1, 2, 3 or 4";
     }},
    {"--scale", "K",
     [](Args& a, const char* v) {
       return parseInt(v, a.scale) && a.scale >= 1 && a.scale <= 16 ? std::string() : "--scale takes 1 to 16";
     }},
    {"--form", "NAME",
     [](Args& a, const char* v) {
       if (std::strcmp(v, "toolbar") && std::strcmp(v, "about")) return std::string("--form is toolbar or about");
       a.form = v;
       return std::string();
     }},
    {"-o", "FILE",
     [](Args& a, const char* v) {
       a.out = v;
       return std::string();
     }},
    {"--port", "N",
     [](Args& a, const char* v) {
       return parseInt(v, a.desktop.port) && a.desktop.port >= 1 && a.desktop.port <= 65535 ? std::string()
                                                                                            : "--port takes 1 to 65535";
     }},
    {"--fresh", "",
     [](Args& a, const char*) {
       a.desktop.fresh = true;
       return std::string();
     }},
    {"--from", "FILE",
     [](Args& a, const char* v) {
       a.desktop.from = v;
       return std::string();
     }},
    {"--open", "",
     [](Args& a, const char*) {
       a.desktop.open = true;
       return std::string();
     }},
    {"--print-world", "",
     [](Args& a, const char*) {
       a.printWorld = true;
       return std::string();
     }},
    {"--no-check-cache", "",
     [](Args&, const char*) {
       // Takes effect at once for the process instead of being noted in Args. Options are parsed
       // before the verb plays, so it precedes the session.
       host::emu::keepNoVerdicts();
       return std::string();
     }},
};

int verbRun(Args& a) {
  if (a.positional.size() != 1) return usage("run takes one session file");
  std::string text, why;
  if (!readSessionFile(a.positional[0], text, why)) {
    std::cerr << printable(a.positional[0]) << ": cannot read the session file: " << why << "\n";
    return kNotPlayed;
  }
  return playText(a.positional[0], text, a.options);
}

int verbDemo(Args& a) {
  if (!a.positional.empty()) return usage("demo takes no file");
  if (a.print) {
    std::cout << demoSession();
    return 0;
  }
  return playText("demo", std::string(demoSession()), a.options);
}

int verbNames(Args& a) {
  if (a.positional.size() > 1 || (a.positional.size() == 1 && a.positional[0] != "markdown"))
    return usage("names takes only \"markdown\"");
  auto addon = findAddonDir();
  if (!addon) {
    std::cerr << "vantorix: the add-on's files (VANTORIX.FDL and the rest) are not installed beside the program\n";
    return kNotPlayed;
  }
  std::cout << namesTable(objectNames(*addon), !a.positional.empty());
  return 0;
}

// With --print-world nothing is started, and the answer comes before the check on --root and
// --fresh, so that pair is not refused there.
int verbDesktop(Args& a) {
  if (!a.positional.empty()) return usage("desktop takes no file");
  if (a.printWorld) {
    std::cout << desktopDefaultFiles() << desktopDefaultWindows();
    return 0;
  }
  if (a.options.root && a.desktop.fresh) return usage("--root and --fresh exclude each other");
  auto addon = findAddonDir();
  if (!addon) {
    std::cerr << "vantorix: the add-on's files (VANTORIX.FDL and the rest) are not installed beside the program\n";
    return kNotPlayed;
  }
  a.desktop.addonDir = *addon;
  // --root is one option shared with run and demo and is stored in the session options, so the
  // desktop's own copy is filled from there.
  a.desktop.root = a.options.root;
  return runDesktop(a.desktop);
}

// Draws by playing a small session. For "--tab 3 -o a.png" the script is open-toolbar, tab 3, then
// a snapshot of VANTORIX to "a.png" at scale 2; for tab 1 the tab line is left out. The about form
// is reached through the Info button on tab 3, so --tab has no effect on it, and OK is pressed
// only after the snapshot is taken.
int verbDraw(Args& a) {
  if (!a.positional.empty()) return usage("draw takes no file");
  if (a.out.empty()) return usage("draw needs -o FILE.png");
  std::string script = "open-toolbar\n";
  // Quoted so that a path with a space remains one word of the session line.
  std::string out = quoteAlways(a.out);
  std::string scale = std::to_string(a.scale);
  if (a.form == "about")
    script += "tab 3\npress Info\nsnapshot " + out + " About " + scale + "\npress OK\n";
  else
    script +=
        (a.tab != 1 ? "tab " + std::to_string(a.tab) + "\n" : "") + "snapshot " + out + " VANTORIX " + scale + "\n";
  // Catches the transcript, which a user who asked for a picture does not need. It has to outlive
  // playText, as the options hold only its address.
  std::ostringstream quiet;
  a.options.out = &quiet;
  return playText("draw", script, a.options);
}

// A verb and the options it takes; any other option is refused, naming the verbs that take it.
struct Verb {
  const char* name;
  std::vector<std::string_view> options;
  int (*play)(Args& a);
};

// The order here is also the order in which refused lists the verbs that take an option.
const Verb kVerbs[] = {
    {"run", {"--json", "--root", "--keep", "--write-viewer", "--update-drawings", "--no-check-cache"}, verbRun},
    {"demo", {"--json", "--root", "--keep", "--print", "--no-check-cache"}, verbDemo},
    {"draw", {"--tab", "--scale", "--form", "-o", "--no-check-cache"}, verbDraw},
    {"names", {}, verbNames},
    {"desktop", {"--port", "--root", "--fresh", "--from", "--open", "--print-world", "--no-check-cache"}, verbDesktop},
};

bool takes(const Verb& v, std::string_view option) {
  return std::find(v.options.begin(), v.options.end(), option) != v.options.end();
}

// Why VERB refuses OPTION: which verbs take it, if any does.
std::string refused(const Verb& verb, std::string_view option) {
  // Collects the verbs first, since the joining words depend on how many there are. "draw --root"
  // gives "draw does not take --root; run, demo and desktop take it", and an option with a single
  // taker ends in "takes it".
  std::vector<std::string> by;
  for (const Verb& v : kVerbs)
    if (takes(v, option)) by.push_back(v.name);
  if (by.empty()) return "unknown option " + std::string(option);
  std::string who;
  for (std::size_t i = 0; i < by.size(); ++i) who += (i == 0 ? "" : i + 1 == by.size() ? " and " : ", ") + by[i];
  return std::string(verb.name) + " does not take " + std::string(option) + "; " + who +
         (by.size() == 1 ? " takes it" : " take it");
}

}  // namespace

namespace {
// Settles help and version first, then finds the verb, then reads every argument before playing
// it. A mistake in the last argument therefore stops the run before any session starts.
int runVerb(int argc, char** argv) {
  if (argc < 2) return usage("say what to do");
  std::string verb = argv[1];
  // Has to precede the general help below, which would otherwise answer "help session" with the
  // usage text.
  if (verb == "help" && argc > 2) {
    if (std::string_view(argv[2]) != "session" || argc > 3) return usage("help takes only \"session\"");
    std::cout << sessionHelp();
    return 0;
  }
  // Recognised only as the first word: "run --help" reaches the option loop and is refused as an
  // unknown option.
  if (verb == "--help" || verb == "-h" || verb == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (verb == "--version") {
    std::cout << "vantorix " << VANTORIX_VERSION << "\n";
    return 0;
  }
  const Verb* v = nullptr;
  for (const Verb& each : kVerbs)
    if (verb == each.name) v = &each;
  if (!v) return usage("unknown command " + verb);
  Args a;
  for (int i = 2; i < argc; ++i) {
    const std::string s = argv[i];
    // Files and options may come in any order. A lone "-" counts as an option, and an empty word
    // as a positional argument, which the verb then accepts or refuses.
    if (s.empty() || s[0] != '-') {
      a.positional.push_back(s);
      continue;
    }
    const Option* o = nullptr;
    for (const Option& each : kOptions)
      if (s == each.name) o = &each;
    if (!o || !takes(*v, s)) return usage(refused(*v, s));
    const char* value = nullptr;
    if (*o->value) {
      if (i + 1 >= argc) return usage(s + " needs " + o->value);
      // The next word is the value whatever it looks like, so "--tab -1" hands "-1" to the range
      // check instead of reading it as an option. The increment keeps the loop from visiting it
      // again.
      value = argv[++i];
    }
    // Applied in the order given, so when an option with a value is repeated the last one holds.
    if (std::string why = o->take(a, value); !why.empty()) return usage(why);
  }
  return v->play(a);
}
}  // namespace

// What was printed reached standard output, or the run fails: a full disk, a closed descriptor or
// a closed pipe must not pass as a run that printed its transcript.
int main(int argc, char** argv) {
  int code = runVerb(argc, argv);
  std::cout.flush();
  // Cleared so that an error number left by earlier work is not reported as the cause. If the
  // failure happened before this flush, errno may remain 0 and the general wording is used.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
    // Saved before the message is written, because writing to standard error can change errno.
    int e = errno;
    std::cerr << "vantorix: cannot write standard output: " << (e ? std::strerror(e) : "the write failed") << "\n";
    // Replaces the verb's own code: a run whose expectations all held still exits 2 if its
    // transcript was lost.
    return 2;
  }
  return code;
}
