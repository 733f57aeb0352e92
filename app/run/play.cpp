// The commands of a session, as the table in commands.cpp names them.
#include "app/run/runner_shared.h"

namespace vantorix::app {

// ---------------------------------------------------------------- the commands

void Session::playAlias(const Line& line) {
  // A folder already there is only read through (it may be a real forms folder linked in).
  hostFile(arg(line, 2), false);
  if (std::string why = makeFolders(host_->world(), arg(line, 2)); !why.empty())
    stop("cannot make the folder " + quoteHost(arg(line, 2)) + ": " + why);
  host_->world().setAlias(arg(line, 1), arg(line, 2));
}

void Session::playUnalias(const Line& line) {
  if (!host_->world().removeAlias(arg(line, 1))) stop("there is no alias " + quoteHost(arg(line, 1)) + " to remove");
}

void Session::playFile(const Line& line) {
  hostFile(arg(line, 1), true);
  if (std::string why = writeInDrive(host_->world(), arg(line, 1), line.words.size() > 2 ? arg(line, 2) : "");
      !why.empty())
    stop("cannot write " + quoteHost(arg(line, 1)) + ": " + why);
}

void Session::playDelete(const Line& line) {
  auto real = hostFile(arg(line, 1), false);
  // Removing takes the entry out of its folder: a link there goes, not what it names.
  bool root = host_->world().canonical(arg(line, 1))->size() <= 3;
  if (std::string out = host_->world().outsideDrive(root ? real : real.parent_path()); !out.empty())
    stop("cannot delete " + quoteHost(arg(line, 1)) + ": " + out);
  bool gone = false;
  if (std::string why = removeInDrive(host_->world(), arg(line, 1), gone); !why.empty())
    stop("cannot delete " + quoteHost(arg(line, 1)) + ": " + why);
  if (!gone) stop("there is no file " + quoteHost(arg(line, 1)) + " to delete");
}

void Session::playAppWindow(const Line& line) {
  const auto& w = line.words;
  host_->setAppWindow({twips(w[1]), twips(w[2]), twips(w[3]), twips(w[4])});
}

void Session::playOpenWindow(const Line& line) {
  const std::string& cmd = line.words[0].text;
  if (cmd == "window") {
    host_->openWindow(arg(line, 1), WindowKind::Other, Mode::Run);
    return;
  }
  // Dialogs lie above every other window, so only the top of the stack can hold one of that
  // name; no walk over every window for each form.
  for (Window* top : host_->desktop().stack()) {
    if (top->kind != WindowKind::Dialog) break;
    if (top->name() == arg(line, 1)) stop("a dialog is called that");
  }
  host_->openWindow(arg(line, 1), cmd == "form" ? WindowKind::Form : WindowKind::Report,
                    line.words[2].text == "design" ? Mode::Design : Mode::Run);
}

void Session::playObject(const Line& line) {
  const auto& w = line.words;
  Window& dw = designWindow(arg(line, 1));
  // object WINDOW NAME [as KIND] [in CONTAINER] at X Y W H
  std::size_t i = 3;
  host::ObjectKind kind = host::ObjectKind::Box;
  std::string container;
  if (w[i].text == "as") {
    auto k = std::find_if(std::begin(kDesignKinds), std::end(kDesignKinds),
                          [&](const NamedKind& d) { return d.name == w[i + 1].text; });
    if (k == std::end(kDesignKinds))
      stop("a design object is a box, field, text, button, line or graphic, not " + quoteHost(arg(line, i + 1)));
    kind = k->kind;
    i += 2;
  }
  if (w[i].text == "in") {
    container = arg(line, i + 1);
    i += 2;
  }
  std::size_t at = i + 1;
  try {
    host_->addDesignObject(dw, arg(line, 2), container,
                           {twips(w[at]), twips(w[at + 1]), twips(w[at + 2]), twips(w[at + 3])}, kind);
  } catch (const host::HostError& e) {
    stop(e.what());
  }
}

void Session::playSelect(const Line& line) {
  Window& dw = designWindow(arg(line, 1));
  std::vector<std::string> names;
  for (std::size_t i = 2; i < line.words.size(); ++i) names.push_back(arg(line, i));
  try {
    host::emu::selectObjects(dw, names);
  } catch (const host::HostError& e) {
    stop(e.what());
  }
}

void Session::playMenu(const Line& line) { barNamed(line, 3).set(arg(line, 1), line.words[2].text == "checked"); }

void Session::playCompileInfo(const Line& line) {
  const auto& w = line.words;
  host::DynArray ci;
  ci.set("CodeSize", static_cast<long long>(number(w[1])));
  ci.set("SymbolTableSize", static_cast<long long>(number(w[2])));
  ci.set("DataSize", static_cast<long long>(number(w[3])));
  host_->queueCompileInfo(ci);
}

void Session::playFailWrite(const Line& line) { host_->failNextWrite(arg(line, 1)); }

void Session::playRaise(const Line& line) {
  Window& target = windowNamed(arg(line, 1));
  // Raising is a click on the window: refused while it takes no input.
  if (host_->desktop().blocked(target))
    host_->recorder().record(host::emu::effect::Refused{.window = target.name()});
  else
    host_->clickWindow(target);
}

void Session::playCloseWindow(const Line& line) {
  Window& target = windowNamed(arg(line, 1));
  closing(target);
  host_->closeWindow(target);
}

void Session::playAnswer(const Line& line) {
  give(line, DialogKind::MsgQuestion, DialogAnswer{false, arg(line, 1), {}, {}});
}

void Session::playType(const Line& line) { give(line, DialogKind::View, DialogAnswer{false, arg(line, 1), {}, {}}); }

void Session::playBrowse(const Line& line) {
  DialogAnswer a;
  if (line.words.size() == 2) {
    a.cancelled = true;
  } else {
    a.browser.alias = arg(line, 1);
    a.browser.path = arg(line, 2);
    a.file = arg(line, 3);
    a.browser.fileFilters = arg(line, 4);
  }
  give(line, DialogKind::FileBrowser, a);
}

void Session::playPopup(const Line& line) {
  DialogAnswer a;
  a.cancelled = keyword(line.words[1], "dismiss");
  if (!a.cancelled) a.text = arg(line, 1);
  give(line, DialogKind::Popup, a);
}

void Session::playOpenToolbar(const Line&) {
  if (toolbarOrNull()) stop("the toolbar is open already");
  Window* t = host_->forms().openForm(":VTB:VANTORIX");
  if (!t) {
    host_->dialog({DialogKind::ErrorShow, "Error", host_->lastError(), {}});
    return;
  }
  toolbarId_ = t->id;
}

void Session::playCloseToolbar(const Line&) {
  closing(toolbar());
  host_->closeWindow(toolbar());
}

std::pair<Session::Target, std::optional<Point>> Session::tabAim(const Line& line) {
  int n = static_cast<int>(number(line.words[1]));
  Node& pic = tabPicture(n);
  Window& tw = toolbar();
  if (line.words[0].text == "tab-label") {
    Node* label = pic.child("TabLabel1");
    if (!label) stop("tab " + std::to_string(n) + " has no label");
    return {{&tw, label}, std::nullopt};
  }
  // On the picture, left of where the label text stands.
  auto vis = host::emu::visibleRect(pic, {0, 0, tw.pos.w, tw.pos.h});
  if (vis.empty()) stop("cannot point at tab " + std::to_string(n) + ": it is not shown");
  Node* label = pic.child("TabLabel1");
  host::Twips labelX = label ? host::emu::absoluteRect(*label).x : vis.x + vis.w;
  host::Twips x = vis.x + std::max<host::Twips>(1, (labelX - vis.x) / 2);
  return {{&tw, &pic}, Point{x, vis.y + vis.h / 2}};
}

void Session::playTab(const Line& line) {
  auto [target, local] = tabAim(line);
  pointAt(target, local);
  host_->pointer().press();
}

void Session::playHover(const Line& line) { pointAt(findObject(arg(line, 1))); }

void Session::playLeave(const Line&) { host_->pointer().leave(); }

void Session::playPress(const Line& line) {
  if (host_->pointer().leftHeld()) stop("the left button is held: \"release\" it first");
  pointAt(findObject(arg(line, 1)));
  host_->pointer().press();
}

void Session::playHold(const Line& line) {
  if (host_->pointer().leftHeld()) stop("the left button is held already: \"release\" it first");
  pointAt(findObject(arg(line, 1)));
  host_->pointer().leftDown();
}

void Session::playRelease(const Line&) {
  if (!host_->pointer().leftHeld()) stop("nothing is held: \"hold NAME\" first");
  host_->pointer().leftUp();
}

void Session::playRightClick(const Line& line) {
  pointAt(findObject(arg(line, 1)));
  host_->pointer().rightDown();
}

void Session::playClickObject(const Line& line) {
  Window* dw = designWindowForHand(arg(line, 1));
  if (!dw) return;
  try {
    host::emu::clickObject(*dw, arg(line, 2), line.words.size() == 4);
  } catch (const host::HostError& e) {
    stop(e.what());
  }
  host_->activate(*dw);
}

void Session::playDragSelect(const Line& line) {
  const auto& w = line.words;
  Window* dw = designWindowForHand(arg(line, 1));
  if (!dw) return;
  try {
    host::emu::dragSelect(*dw, {twips(w[2]), twips(w[3]), twips(w[4]), twips(w[5])});
  } catch (const host::HostError& e) {
    stop(e.what());
  }
  host_->activate(*dw);
}

void Session::playDragObject(const Line& line) {
  const auto& w = line.words;
  Window* dw = designWindowForHand(arg(line, 1));
  if (!dw) return;
  try {
    host::emu::dragObject(host_->recorder(), *dw, arg(line, 2), twips(w[3]), twips(w[4]));
  } catch (const host::HostError& e) {
    stop(e.what());
  }
  host_->activate(*dw);
}

void Session::playHostMenu(const Line& line) {
  auto named = std::find_if(std::begin(kMenuConstants), std::end(kMenuConstants),
                            [&](const host::MenuConstant& c) { return host::emu::equalsNoCase(c.name, arg(line, 1)); });
  int action = named != std::end(kMenuConstants) ? named->value : static_cast<int>(number(line.words[1]));
  host_->announce(toolbar(), action);
}

void Session::playWait(const Line& line) {
  std::int64_t ms = wholeNumber(line.words[1]);
  if (ms < 0) stop("time does not run backwards");
  if (ms > kLongestWait) stop("a wait is at most " + std::to_string(kLongestWait) + " ms");
  host_->loop().advance(ms);
}

void Session::playSnapshot(const Line& line) {
  const auto& w = line.words;
  // snapshot FILE [WINDOW [SCALE]]: the toolbar unless another window is named.
  const Window& target =
      w.size() > 2 && !host::emu::equalsNoCase(arg(line, 2), toolbarTitle_) ? windowNamed(arg(line, 2)) : toolbar();
  DrawOptions options;
  if (w.size() > 3) options.scale = static_cast<int>(number(w[3]));
  if (options.scale < 1 || options.scale > 16) stop("a snapshot's scale is 1 to 16");
  // A host path ("C:\\SHOTS\\TAB2.PNG") lands in the run's world; any other path is the
  // person's own, relative to where vantorix runs, and is taken as written.
  const std::string& file = w[1].text;
  fs::path out = file;
  // The host's forms ("X:\...", ":ALIAS:...") name a place in the world, or nothing: never a
  // folder of that literal name where vantorix runs.
  bool hostForm = (file.size() >= 3 && std::isalpha(static_cast<unsigned char>(file[0])) && file[1] == ':' &&
                   (file[2] == '\\' || file[2] == '/')) ||
                  (file.size() >= 2 && file[0] == ':' && file.find(':', 1) != std::string::npos);
  if (file.find('\0') != std::string::npos) stop("cannot write " + quote(file) + ": a path holds no NUL");
  auto inWorld = file.find(':') != std::string::npos ? host_->world().canonical(file) : std::nullopt;
  if (hostForm && !inWorld) stop("cannot write " + quote(file) + ": " + host_->world().whyNot(file));
  if (inWorld) {
    out = hostFile(file, true);
  } else if (options_.confine) {
    // Taken from the run's folder, and never out of it.
    fs::path rel = out.lexically_normal();
    if (rel.is_absolute() || rel.empty() || *rel.begin() == "..")
      throw SessionStop{"cannot write " + quote(file) + ": real paths stay inside the run's folder"};
    out = root_ / rel;
    if (std::string why = host_->world().outsideDrive(out); !why.empty())
      throw SessionStop{"cannot write " + quote(file) + ": " + why};
  }
  // Into the world, the picture is drawn aside and written from a descriptor on the drive's
  // folder, as every write of the world is, so no link swapped in meanwhile leads it out.
  fs::path drawTo = out, aside;
  if (inWorld) {
    std::string tmpl = (fs::temp_directory_path() / "vantorix-shot-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) stop("cannot write " + quote(file) + ": " + std::strerror(errno));
    aside = tmpl;
    drawTo = aside / "shot.png";
  }
  std::string error;
  bool drawn = drawWindow(target, drawTo, options, error);
  if (drawn && inWorld) {
    std::ifstream in(drawTo, std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), {});
    error = in.bad() ? "cannot read the drawing back" : writeInDrive(host_->world(), file, png);
    drawn = error.empty();
  }
  if (!aside.empty()) {
    std::error_code ec;
    fs::remove_all(aside, ec);
  }
  if (!drawn) {
    // The host speaks of its own paths, not of the folder behind drive C:.
    if (auto at = error.find(drawTo.string()); inWorld && at != std::string::npos)
      error.replace(at, drawTo.string().size(), *inWorld);
    throw SessionStop{host::emu::fromHostText("cannot draw " + quoteHost(target.name()) + ": ") + error};
  }
  // Where the picture is: a host path lies in the run's drive, which goes at the end unless kept.
  if (inWorld)
    snapshots_.push_back(host::emu::fromHostText(*inWorld) +
                         (removeRoot_ ? std::string(" (in the run's drive C:, removed at the end: --keep keeps it)")
                                      : " (drive C: is " + root_.string() + ")"));
  else
    snapshots_.push_back(out.string());
}

void Session::playExpect(const Line& line) {
  (this->*findCommand(sessionExpectations(), line.words[1].text)->play)(line);
}

}  // namespace vantorix::app
