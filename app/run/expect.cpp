// The expectations of a session.
#include "app/run/runner_shared.h"

namespace vantorix::app {

namespace effect = host::emu::effect;

// ---------------------------------------------------------------- the expectations

void Session::expectStatus(const Line& line) {
  // A toolbar without a StatusBar object reads as an empty status, the same as one whose bar holds
  // no text.
  Node* bar = host_->findObject(toolbar(), "StatusBar");
  std::string got = bar ? bar->text : std::string();
  if (got != arg(line, 2)) fail("status " + quoteHostAlways(arg(line, 2)), quoteHostAlways(got));
}

// The tab comes back as a number and is compared as one, so the word in the script has to be
// numeric.
void Session::expectTab(const Line& line) {
  int got = selectedTab();
  std::int32_t want = number(line.words[2]);
  if (got != want) fail("tab " + std::to_string(want), "tab " + std::to_string(got));
}

void Session::expectShown(const Line& line) {
  // Shown as a person sees it: the object and every container it lies in.
  const std::string& what = line.words[1].text;
  // The look key "visible" reads the object's own flag alone; here the containers count too. An
  // object switched on inside a hidden container gives shown false, so "visible" fails for it and
  // "hidden" passes.
  Target t = findObject(arg(line, 2));
  bool shown = host::emu::shownWithContainers(*t.node);
  if (shown != (what == "visible")) fail(quoteHost(arg(line, 2)) + " " + what, shown ? "visible" : "hidden");
}

// Compares only the left and top of the object's rectangle; expectSize covers width and height,
// and expectPosition takes all four for an object of a design window.
void Session::expectAt(const Line& line) {
  const auto& w = line.words;
  Target t = findObject(arg(line, 2));
  std::vector<std::int32_t> want{number(w[3]), number(w[4])};
  std::vector<std::int32_t> got{t.node->r.x, t.node->r.y};
  if (want != got) fail(quoteHost(arg(line, 2)) + " at " + figures(want), figures(got));
}

void Session::expectDock(const Line& line) {
  const auto& w = line.words;
  // The dock is the toolbar window's own place and size, taken from pos, not the rectangle of an
  // object in it.
  Window& t = toolbar();
  std::vector<std::int32_t> want{number(w[2]), number(w[3]), number(w[4]), number(w[5])};
  std::vector<std::int32_t> got{t.pos.x, t.pos.y, t.pos.w, t.pos.h};
  if (want != got) fail("dock " + figures(want), "dock " + figures(got));
}

void Session::expectCaption(const Line& line) {
  Target t = findObject(arg(line, 2));
  std::string got = t.node->text;
  // A button may carry its caption in a Text object that is its first child, and that text then
  // wins over the button's own. The emptiness test has to come before front(), which is undefined
  // on an empty list.
  if (t.node->kind == host::ObjectKind::Button && !t.node->children.empty() &&
      t.node->children.front()->kind == host::ObjectKind::Text)
    got = t.node->children.front()->text;
  if (got != arg(line, 3)) fail("caption " + quoteHostAlways(arg(line, 3)), quoteHostAlways(got));
}

void Session::expectColor(const Line& line) {
  Target t = findObject(arg(line, 2));
  // For a button with children the colour is read from the first child, otherwise from the object
  // itself. The result is compared by name, as host::colorName writes it.
  Node* label =
      t.node->kind == host::ObjectKind::Button && !t.node->children.empty() ? t.node->children.front().get() : t.node;
  std::string got = host::colorName(label->look.color);
  if (got != arg(line, 3)) fail("color " + arg(line, 3), got);
}

void Session::expectTimer(const Line& line) {
  const std::string& name = arg(line, 2);
  const std::string& state = arg(line, 3);
  bool want = state == "running";
  // The state and the name are checked before the toolbar is looked at, so a misspelt word stops
  // the session instead of counting as a failed expectation.
  if (state != "running" && state != "stopped") stop("a timer is \"running\" or \"stopped\"");
  if (std::none_of(std::begin(kToolbarTimers), std::end(kToolbarTimers),
                   [&](std::string_view t) { return host::emu::equalsNoCase(t, name); }))
    stop("the toolbar has no timer " + quoteHost(name) + ": its timers are VANTORIX (docking) and ZoomButton (zoom)");
  // Stays false when the toolbar is closed and nothing was recorded for the timer, so "stopped"
  // holds then and "running" fails.
  bool got = false;
  if (Window* t = toolbarOrNull()) {
    // The toolbar's title names the timer of the form itself; another name is looked up as an
    // object on the toolbar. The loop knows a timer by the pair of window id and node id, so n
    // must be found before its id is read, and stop must not return.
    Node* n = host::emu::equalsNoCase(name, toolbarTitle_) ? t->form.get() : host_->findObject(*t, name);
    if (!n) stop("no object " + quoteHost(name) + " on the toolbar");
    got = host_->loop().running(t->id, n->id);
  } else if (auto it = timersRecorded_.find(host::emu::upper(name)); it != timersRecorded_.end()) {
    got = it->second;  // as the toolbar left it when it closed
  }
  if (got != want) fail("timer " + name + " " + state, got ? "running" : "stopped");
}

void Session::expectToolbar(const Line& line) {
  const std::string& state = arg(line, 2);
  if (state != "open" && state != "closed") stop("the toolbar is \"open\" or \"closed\"");
  // A null window is an answer here, not an error: a closed toolbar gives got false, which equals
  // the test for "open" when the script says "closed".
  bool got = toolbarOrNull() != nullptr;
  if (got != (state == "open")) fail("toolbar " + state, got ? "open" : "closed");
}

void Session::expectWindow(const Line& line) {
  const std::string& state = arg(line, 3);
  if (state != "open" && state != "closed") stop("a window is \"open\" or \"closed\"");
  // The window is looked up by its title on the desktop, and not finding it is what "closed"
  // means, so a title that never existed also passes as closed.
  bool got = host_->desktop().find(arg(line, 2)) != nullptr;
  if (got != (state == "open")) fail("window " + quoteHostAlways(arg(line, 2)) + " " + state, got ? "open" : "closed");
}

void Session::expectPosition(const Line& line) {
  const auto& w = line.words;
  Window& dw = designWindow(arg(line, 2));
  Node* n = host_->findObject(dw, arg(line, 3));
  // The node is dereferenced just below, so this relies on stop leaving the method.
  if (!n) stop("no object " + quoteHost(arg(line, 3)) + " in " + quoteHostAlways(arg(line, 2)));
  std::vector<std::int32_t> want{number(w[4]), number(w[5]), number(w[6]), number(w[7])};
  std::vector<std::int32_t> got{n->r.x, n->r.y, n->r.w, n->r.h};
  if (want != got) fail("position " + figures(want), figures(got));
}

void Session::expectNoProfile(const Line&) {
  auto real = host_->world().resolve(host_->profilePath("VANTORIX.INI"));
  std::error_code ec;
  // Passes when the path does not resolve as well as when the file is missing. With ec given,
  // exists reports an error as false instead of throwing.
  if (real && fs::exists(*real, ec)) fail("no VANTORIX.INI", "one in " + host_->windowsDirectory());
}

void Session::expectProfile(const Line& line) {
  const std::string& key = arg(line, 2);
  auto real = host_->world().resolve(host_->profilePath("VANTORIX.INI"));
  std::error_code ec;
  std::string contents;
  // Without a file the contents stay empty, so the key counts as absent. The file is read in
  // binary so that its line ends reach the profile reader unchanged.
  if (real && fs::exists(*real, ec)) {
    std::ifstream in(*real, std::ios::binary);
    contents.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Presence is kept apart from the value, because a missing key and a key with an empty value
  // both leave got empty. Without the test of present below, expecting an empty value would pass
  // for a missing key.
  bool present = host::profile::hasProfileKey(contents, "Tools", key);
  std::string got = present ? host::profile::readProfileStringFrom(contents, "Tools", key) : std::string();
  if (keyword(line.words[3], "absent")) {
    if (present) fail(key + " absent", key + "=" + quoteHostAlways(got));
  } else if (!present || got != arg(line, 3)) {
    fail(key + "=" + quoteHostAlways(arg(line, 3)), present ? key + "=" + quoteHostAlways(got) : key + " absent");
  }
}

void Session::expectActive(const Line& line) {
  Window* a = host_->desktop().active();
  // With no active window the script can expect none. The failure message prints that word without
  // quotes, which tells it from a window's title.
  std::string got = a ? a->name() : std::string("none");
  if (got != arg(line, 2)) fail("active " + quoteHostAlways(arg(line, 2)), a ? quoteHostAlways(got) : got);
}

void Session::expectMenu(const Line& line) {
  const std::string& state = arg(line, 3);
  if (state != "checked" && state != "unchecked") stop("a menu choice is \"checked\" or \"unchecked\"");
  // Word 2 is the menu choice and word 4 selects the bar it is looked up in.
  bool got = barNamed(line, 4).checked(arg(line, 2));
  if (got != (state == "checked"))
    fail("menu " + quoteHostAlways(arg(line, 2)) + " " + state, got ? "checked" : "unchecked");
}

void Session::expectPointer(const Line& line) {
  std::string got(host::emu::mouseShapeName(host_->pointer().shape()));
  if (got != arg(line, 2)) fail("pointer " + arg(line, 2), got);
}

void Session::expectNone(const Line& line) {
  const std::string& name = arg(line, 2);
  EffectKind kind{};
  // The order matters: kindNamed fills kind, and queued reads it only when the name was known. A
  // kind that is never queued would pass every time, so it stops the session.
  if (!host::emu::kindNamed(name, kind) || !queued(kind))
    stop("effects of the kind " + quoteHost(name) + " are not queued");
  auto& queue = host_->recorder().queue(kind);
  // The queue is only looked at, not emptied, so a later expectation can still take the effect.
  if (!queue.empty()) fail("no " + name + " effect", effectSummary(queue.front()));
}

// Takes the oldest effect of one kind and tests it with MATCHES; the other effect expectations go
// through here. Order counts within a kind only: with a Dialog queued before a Sent, the Sent can
// be expected first.
void Session::expectEffect(EffectKind kind, const std::string& want,
                           const std::function<bool(const Effect&)>& matches) {
  auto& queue = host_->recorder().queue(kind);
  if (queue.empty()) {
    fail(want, "no " + host::emu::kindName(kind) + " effect");
    // Needed should fail come back: front() on an empty queue is undefined.
    return;
  }
  Effect got = std::move(queue.front());
  // The effect leaves the queue before it is tested, so a mismatch uses it up too and the next
  // expectation meets the next effect.
  queue.pop_front();
  if (!matches(got)) fail(want, effectSummary(got));
}

void Session::expectSent(const Line& line) {
  const std::string& target = arg(line, 5);
  // The same kind of effect carries either a menu number or keys, and word 2 decides which is
  // compared; the target must match in both cases.
  if (line.words[2].text == "menu") {
    std::int32_t menu = number(line.words[3]);
    expectEffect(EffectKind::Sent, "sent menu " + std::to_string(menu) + " to " + quoteHost(target),
                 [&](const Effect& e) {
                   auto s = e.as<effect::Sent>();
                   return s && s->menu == menu && s->target == target;
                 });
  } else {
    const std::string& keys = arg(line, 3);
    expectEffect(EffectKind::Sent, "sent keys " + quoteHostAlways(keys) + " to " + quoteHost(target),
                 [&](const Effect& e) {
                   auto s = e.as<effect::Sent>();
                   return s && s->keys == keys && s->target == target;
                 });
  }
}

void Session::expectDialog(const Line& line) {
  const auto& w = line.words;
  const std::string& kind = arg(line, 2);
  // A * for the title or the text accepts whatever the dialog had there. The dialog's kind has no
  // such wildcard.
  auto any = [](const Word& word) { return keyword(word, "*"); };
  expectEffect(EffectKind::Dialog,
               "dialog " + kind + " " + quoteHostAlways(arg(line, 3)) + " " + quoteHostAlways(arg(line, 4)),
               [&](const Effect& e) {
                 auto d = e.as<effect::Dialog>();
                 return d && host::emu::kindName(d->dialog) == kind && (any(w[3]) || d->title == arg(line, 3)) &&
                        (any(w[4]) || d->text == arg(line, 4));
               });
}

void Session::expectWrote(const Line& line) {
  const std::string& what = line.words[1].text;
  const std::string& key = arg(line, 2);
  const std::string& value = arg(line, 3);
  expectEffect(what == "wrote" ? EffectKind::Wrote : EffectKind::WriteFailed,
               what + " " + key + "=" + quoteHostAlways(value), [&](const Effect& e) {
                 // Successful and failed writes carry the same data and differ only in the queue
                 // they wait in. The key is compared without regard to case, the value exactly,
                 // and the section must be Tools.
                 auto wrote = e.as<effect::Wrote>();
                 return wrote && wrote->section == "Tools" && host::emu::equalsNoCase(wrote->key, key) &&
                        wrote->value == value;
               });
}

void Session::expectOpened(const Line& line) {
  const std::string& what = line.words[1].text;
  // The word chooses the queue, opened or failed to open; the data inside has one type for both.
  expectEffect(what == "opened" ? EffectKind::Opened : EffectKind::OpenFailed,
               what + " " + arg(line, 2) + " " + quoteHostAlways(arg(line, 3)), [&](const Effect& e) {
                 auto o = e.as<effect::Opened>();
                 return o && o->what == arg(line, 2) && o->path == arg(line, 3);
               });
}

void Session::expectLaunched(const Line& line) {
  const std::string& program = arg(line, 2);
  const std::string& argument = arg(line, 3);
  expectEffect(EffectKind::Launched, "launched " + program + " " + quoteHostAlways(argument), [&](const Effect& e) {
    auto l = e.as<effect::Launched>();
    // The count is tested before args[0] is read, so a launch with no argument or with two is a
    // mismatch.
    return l && l->program == program && l->args.size() == 1 && l->args[0] == argument;
  });
}

}  // namespace vantorix::app
