// The vantorix desktop page: shows each window as the program draws it (/drawing), lays
// accessible controls over the drawing at each object's place, and sends the person's pointer and
// keys back as gestures, in twips. It computes no place and draws no look of its own.
"use strict";
const TWIPS = 15;  // twips a host pixel
const token = new URLSearchParams(location.search).get("token") || "";
const screen = document.getElementById("screen");
const transcript = document.getElementById("transcript");
const problem = document.getElementById("problem");
const panel = document.getElementById("panel");

// Reads carry the token in their address (an img or an EventSource cannot send a header);
// changes are POSTs of JSON with the token in a header, which no other page can forge.
function url(path) { return path + (path.includes("?") ? "&" : "?") + "token=" + encodeURIComponent(token); }
function post(path, body) {
  return fetch(path, { method: "POST", headers: { "X-Token": token, "Content-Type": "application/json" },
                       body: JSON.stringify(body) });
}

// Inputs go out one at a time, in order; a pointer move waiting behind another is replaced.
const queue = [];
let sending = false;
async function send(input) {
  if (input.kind === "move" && queue.length && queue[queue.length - 1].kind === "move") queue.pop();
  queue.push(input);
  if (sending) return;
  sending = true;
  while (queue.length) {
    const next = queue.shift();
    try {
      const r = await post("/input", next);
      problem.textContent = r.ok ? "" : await r.text();
    } catch (e) {
      problem.textContent = "the desktop does not answer";
    }
  }
  sending = false;
}

// ---------------------------------------------------------------- the scene

// The page's copy of the scene: windows by id, their order topmost first, and the rest as sent.
// A message is the whole scene, or a delta: the windows given replace the page's copy (null
// removes one), "order" the stacking, and any other field given replaces its own.
function applyScene(copy, msg) {
  if (!msg.delta) {
    copy = { windows: new Map(), order: [] };
    for (const w of msg.windows || []) copy.windows.set(String(w.id), w);
    copy.order = (msg.windows || []).map(w => String(w.id)).reverse();  // sent bottom first
  } else {
    for (const [id, w] of Object.entries(msg.windows || {}))
      if (w === null) copy.windows.delete(id); else copy.windows.set(id, w);
    if (msg.order) copy.order = msg.order.map(String);
  }
  for (const [k, v] of Object.entries(msg)) if (k !== "delta" && k !== "windows" && k !== "order") copy[k] = v;
  copy.order = copy.order.filter(id => copy.windows.has(id));
  for (const id of copy.windows.keys()) if (!copy.order.includes(id)) copy.order.push(id);
  return copy;
}

let scene = null;
// Device pixels a host pixel: a whole number, so each drawing pixel is one device pixel.
let dscale = 1;
const dpr = () => window.devicePixelRatio || 1;
const cssOf = t => t * dscale / dpr() / TWIPS;           // twips to CSS pixels
const snap = t => Math.round(t * dscale / TWIPS) / dpr();  // a screen place, on a whole device pixel

function chooseScale() {
  if (!scene) return false;
  const fit = Math.min(screen.clientWidth / (scene.app.w / TWIPS), screen.clientHeight / (scene.app.h / TWIPS));
  const d = Math.max(1, Math.floor(fit * dpr() + 1e-9));
  if (d === dscale) return false;
  dscale = d;
  return true;
}

// A point of the screen in twips, from the box of the drawing under it (or of the desktop), so
// nothing that scrolls or moves the page shifts it.
function twips(ev) {
  const view = ev.target.closest && ev.target.closest(".win");
  const v = view && views.get(view.dataset.id);
  if (v && v.img && v.w) {
    const box = v.img.getBoundingClientRect();
    return { x: Math.round(v.w.outer.x + (ev.clientX - box.left) * dpr() * TWIPS / dscale),
             y: Math.round(v.w.outer.y + (ev.clientY - box.top) * dpr() * TWIPS / dscale) };
  }
  const box = screen.getBoundingClientRect();
  return { x: Math.round((ev.clientX - box.left) * dpr() * TWIPS / dscale),
           y: Math.round((ev.clientY - box.top) * dpr() * TWIPS / dscale) };
}

// ---------------------------------------------------------------- windows

const views = new Map();  // id -> { el, img, w, key, drawn }

function fetchDrawing(v) {
  const want = v.key + "@" + dscale;
  if (v.drawn === want) return;
  v.drawn = want;
  const img = new Image();
  img.alt = "";
  img.src = url("/drawing?window=" + v.w.id + "&scale=" + dscale + "&n=" + (++fetched));
  img.decode().then(() => {
    if (v.drawn !== want) return;  // a newer one is on its way
    img.style.width = img.naturalWidth / dpr() + "px";
    img.style.height = img.naturalHeight / dpr() + "px";
    if (v.img) v.img.replaceWith(img); else v.el.prepend(img);
    v.img = img;
    Object.assign(v.el.style, { width: img.style.width, height: img.style.height });
  }, () => {});
}
let fetched = 0;

const DIALOG_KEYS = {  // what Enter and Escape press in each kind of dialog
  msgQuestion: ["Yes", "No"], msgInfo: ["OK", "OK"], msgStop: ["OK", "OK"], errorShow: ["OK", "OK"],
  view: ["OK", "Cancel"], fileBrowser: [null, "Cancel"], popup: [null, null] };

function place(el, x, y, w, h) {
  Object.assign(el.style, { left: cssOf(x) + "px", top: cssOf(y) + "px", width: cssOf(w) + "px", height: cssOf(h) + "px" });
}

// The text the visible part of N shows: its own, or its shown children's.
function shownText(n) {
  if (n.visible === false) return "";
  if (n.text) return n.text;
  for (const c of n.children || []) { const t = shownText(c); if (t) return t; }
  return "";
}

// The controls over a window's drawing: X, Y the node's place from the drawing's corner.
function controls(w, n, x, y, into) {
  if (n.visible === false) return;
  x += n.x; y += n.y;
  let el = null;
  if (n.kind === "button") {
    el = document.createElement("div");
    el.setAttribute("role", "button");
    const tool = /^ToolButton(\d)$/.exec(n.name || "");
    el.setAttribute("aria-label", tool ? `Tool ${tool[1]}: ${n.access}` : n.access);
    if (n.description && n.description !== n.access) el.setAttribute("aria-description", n.description);
    el.dataset.call = n.name || n.label || "";
    el.tabIndex = 0;
  } else if (n.kind === "multiRecord") {
    el = document.createElement("div");
    el.setAttribute("role", "tablist");
    el.setAttribute("aria-label", "Tabs");
  } else if (n.recno && into.getAttribute("role") === "tablist") {
    el = document.createElement("div");
    el.setAttribute("role", "tab");
    el.setAttribute("aria-label", shownText(n));
    el.dataset.tab = n.recno;
    el.tabIndex = 0;
  } else if (n.kind === "box" && n.label === "files" && w.dialog && w.dialog.kind === "fileBrowser") {
    into.appendChild(fileList(w, n, x, y));
    return;
  } else if (n.name === "StatusBar") {
    el = document.createElement("div");
    el.setAttribute("role", "status");
    el.textContent = n.text || "";
  } else if ((n.kind === "text" || n.kind === "field") && n.text && into.getAttribute("role") !== "tab") {
    el = document.createElement("div");
    el.textContent = n.text;
  }
  if (el) {
    el.classList.add("ctl");
    place(el, x, y, n.w, n.h);
    into.appendChild(el);
    if (el.getAttribute("role") === "button" || el.getAttribute("role") === "tab") return;
  }
  // Places inside a control are its own; a tab list's tabs lie in it.
  const inner = el && el.getAttribute("role") === "tablist" ? el : into;
  const [ox, oy] = inner === into ? [x, y] : [0, 0];
  for (const c of n.children || []) controls(w, c, ox, oy, inner);
}

// The file browser's list: every file the host offers, scrolled and typed into on the page;
// only the choice is sent.
function fileList(w, box, x, y) {
  const list = document.createElement("div");
  list.className = "files";
  list.setAttribute("role", "listbox");
  list.setAttribute("aria-label", "Files");
  list.tabIndex = 0;
  place(list, x, y, box.w, box.h);
  for (const b of box.children || []) {
    const row = document.createElement("div");
    row.setAttribute("role", "option");
    row.id = "file-" + b.id;
    row.textContent = b.label;
    row.dataset.call = b.label;
    row.setAttribute("aria-selected", "false");
    Object.assign(row.style, { height: cssOf(b.h) + "px", lineHeight: cssOf(b.h) - 2 + "px" });
    row.addEventListener("click", () => send({ kind: "press", name: b.label }));
    list.appendChild(row);
  }
  let typed = "", last = 0;
  const choose = row => {
    for (const r of list.children) r.setAttribute("aria-selected", r === row ? "true" : "false");
    if (row) { list.setAttribute("aria-activedescendant", row.id); row.scrollIntoView({ block: "nearest" }); }
  };
  list.addEventListener("keydown", ev => {
    const rows = [...list.children];
    const at = rows.findIndex(r => r.getAttribute("aria-selected") === "true");
    if (ev.key === "ArrowDown" || ev.key === "ArrowUp") {
      choose(rows[Math.max(0, Math.min(rows.length - 1, at + (ev.key === "ArrowDown" ? 1 : -1)))]);
    } else if (ev.key === "Home" || ev.key === "End") {
      choose(rows[ev.key === "Home" ? 0 : rows.length - 1]);
    } else if (ev.key === "Enter" && at >= 0) {
      send({ kind: "press", name: rows[at].dataset.call });
    } else if (ev.key.length === 1 && !ev.ctrlKey && !ev.metaKey && !ev.altKey) {
      // Typing jumps to the first file whose name starts with what was typed in the last second.
      const now = Date.now();
      typed = (now - last < 1000 ? typed : "") + ev.key.toUpperCase();
      last = now;
      const name = r => r.dataset.call.toUpperCase();
      const file = r => name(r).slice(name(r).indexOf(":", 1) + 1);
      choose(rows.find(r => file(r).startsWith(typed)) || rows.find(r => name(r).startsWith(typed)) || rows[at]);
    } else {
      return;
    }
    ev.preventDefault();
    ev.stopPropagation();
  });
  return list;
}

// A dialog's button pressed from the page: a prompt's OK takes the page's own text.
function pressIn(w, call, view) {
  if (w.dialog.kind === "view" && call === "OK") {
    const field = view.el.querySelector("input.prompt");
    return send({ kind: "type", text: field ? field.value : "" });
  }
  send({ kind: "press", name: call });
}

function build(v) {
  const w = v.w;
  v.el.replaceChildren(...(v.img ? [v.img] : []));
  v.el.setAttribute("aria-label", w.name);
  v.el.setAttribute("role", w.dialog ? "dialog" : "group");
  if (w.dialog) v.el.setAttribute("aria-modal", "true");
  controls(w, w.form, w.x - w.outer.x, w.y - w.outer.y, v.el);
  if (w.dialog && w.dialog.field) {
    // The prompt's field is the page's own until its OK sends what is in it.
    const f = w.dialog.field;
    const input = document.createElement("input");
    input.className = "prompt";
    input.value = v.typed ?? w.dialog.text;
    input.setAttribute("aria-label", shownText(w.form) || "text");
    place(input, w.x - w.outer.x + f.x + 15, w.y - w.outer.y + f.y + 15, f.w - 30, f.h - 30);
    input.addEventListener("input", () => { v.typed = input.value; });
    v.el.appendChild(input);
  }
  if (w.dialog) {
    for (const b of v.el.querySelectorAll('[role="button"]'))
      b.addEventListener("click", () => pressIn(w, b.dataset.call, v));
  } else if (!w.module && !w.palette) {
    // The caption's right end closes the window.
    const close = document.createElement("button");
    close.type = "button";
    close.className = "close";
    close.textContent = "\u00d7";
    close.setAttribute("aria-label", "Close " + w.name);
    place(close, w.outer.w - 300, 15, 270, 270);
    close.addEventListener("click", () => send({ kind: "close", window: w.name }));
    v.el.appendChild(close);
  }
}

function focusFirst(v) {
  const w = v.w;
  const first = v.el.querySelector("input.prompt") || v.el.querySelector(".files") ||
                (DIALOG_KEYS[w.dialog.kind]?.[0] && v.el.querySelector(`[data-call="${DIALOG_KEYS[w.dialog.kind][0]}"]`)) ||
                v.el.querySelector('[role="button"]');
  if (first) first.focus({ preventScroll: true });
}

let launched;  // the last "launched write" line seen
function render() {
  const s = scene;
  chooseScale();
  drawApp(s.app);
  for (const [id, v] of views) if (!s.windows.has(id)) { v.el.remove(); views.delete(id); }
  const bottomFirst = [...s.order].reverse();
  let modal = null;
  bottomFirst.forEach((id, z) => {
    const w = s.windows.get(id);
    let v = views.get(id);
    const fresh = !v;
    if (!v) {
      v = { el: document.createElement("div"), img: null, key: "", drawn: "" };
      v.el.className = "win";
      v.el.dataset.id = id;
      v.el.dataset.window = w.name;
      screen.appendChild(v.el);
      views.set(id, v);
    }
    const key = JSON.stringify(w);
    v.w = w;
    Object.assign(v.el.style, { left: snap(w.outer.x) + "px", top: snap(w.outer.y) + "px", zIndex: 10 + z });
    // Until its drawing comes, the window covers what the drawing will.
    if (!v.img) Object.assign(v.el.style, { width: cssOf(w.outer.w) + "px", height: cssOf(w.outer.h) + "px" });
    if (key !== v.key || v.scale !== dscale) {
      v.key = key;
      v.scale = dscale;
      const had = v.el.contains(document.activeElement) && document.activeElement.getAttribute("aria-label");
      build(v);
      if (had) v.el.querySelector(`[aria-label="${CSS.escape(had)}"]`)?.focus({ preventScroll: true });
    }
    fetchDrawing(v);
    if (w.modal) modal = v;
    if (fresh && w.dialog) v.opened = true;
  });
  // With a dialog open, the keyboard reaches its controls only.
  for (const v of views.values()) v.el.inert = !!modal && v !== modal;
  panel.inert = appEl.inert = !!modal;
  if (modal && modal.opened) { modal.opened = false; focusFirst(modal); }
  const atEnd = transcript.scrollTop + transcript.clientHeight >= transcript.scrollHeight - 4;
  transcript.textContent = s.transcript.join("\n");
  if (atEnd) transcript.scrollTop = transcript.scrollHeight;
  // Why the last line stopped (a host error in a handler): the desktop goes on.
  if (s.notice) document.getElementById("saved").textContent = s.notice;
  screen.style.cursor = s.pointer === "ibeam" ? "text" : "default";
  const toolbarOpen = [...s.windows.values()].some(w => w.module && w.name === "VANTORIX");
  document.getElementById("open-toolbar").disabled = toolbarOpen;
  const last = s.transcript.findLast(l => /\] launched write /.test(l)) || "";
  if (launched !== undefined && last !== launched && last) showDocument();
  launched = last;
}

// ---------------------------------------------------------------- the application window

const appEl = document.createElement("div");
appEl.className = "app";
appEl.innerHTML = '<div class="bar" aria-label="Application window">Database desktop</div>' +
                  '<div class="grip" aria-label="Resize the application window"></div>';
screen.appendChild(appEl);
function drawApp(app) {
  Object.assign(appEl.style, { left: snap(app.x) + "px", top: snap(app.y) + "px", width: cssOf(app.w) + "px",
                               height: cssOf(app.h) + "px", zIndex: 1 });
}
let dragApp = null;  // the left button on the bar or the grip: a preview follows until release
for (const [part, resize] of [[".bar", false], [".grip", true]])
  appEl.querySelector(part).addEventListener("mousedown", ev => {
    if (ev.button !== 0) return;
    ev.stopPropagation();
    ev.preventDefault();
    const el = document.createElement("div");
    el.className = "preview";
    screen.appendChild(el);
    dragApp = { from: twips(ev), app: { ...scene.app }, resize, el };
    showDrag(ev);
  });
function dragRect(ev) {
  const to = twips(ev), d = dragApp;
  const dx = to.x - d.from.x, dy = to.y - d.from.y;
  return d.resize ? { x: d.app.x, y: d.app.y, w: Math.max(600, d.app.w + dx), h: Math.max(600, d.app.h + dy) }
                  : { x: d.app.x + dx, y: d.app.y + dy, w: d.app.w, h: d.app.h };
}
function showDrag(ev) {
  const r = dragRect(ev);
  Object.assign(dragApp.el.style, { left: cssOf(r.x) + "px", top: cssOf(r.y) + "px", width: cssOf(r.w) + "px",
                                    height: cssOf(r.h) + "px" });
}

// ---------------------------------------------------------------- the pointer

let pressed = null;  // the left button's press, while it lasts: a release goes out only after it
screen.addEventListener("mousemove", ev => {
  if (dragApp) return showDrag(ev);
  const at = twips(ev);
  send({ kind: "move", ...at });
  if (pressed && pressed.band) {
    const a = pressed.from, b = pressed.band;
    b.hidden = Math.abs(at.x - a.x) < 45 && Math.abs(at.y - a.y) < 45;
    Object.assign(b.style, { left: cssOf(Math.min(a.x, at.x)) + "px", top: cssOf(Math.min(a.y, at.y)) + "px",
                             width: cssOf(Math.abs(at.x - a.x)) + "px", height: cssOf(Math.abs(at.y - a.y)) + "px" });
  }
});
screen.addEventListener("mouseleave", () => { if (!pressed && !dragApp) send({ kind: "leave" }); });
// What the page handles itself: a dialog's controls, the prompt's field, the file list.
const ownPointer = t => t.closest('[role="dialog"] [role="button"], input.prompt, .files, .close');
screen.addEventListener("mousedown", ev => {
  if (ev.button !== 0 || ownPointer(ev.target)) return;
  ev.preventDefault();  // no text selected, no focus moved
  const at = twips(ev);
  pressed = { from: at, band: null };
  send({ kind: "down", shift: ev.shiftKey, ...at });
  const v = views.get(ev.target.closest(".win")?.dataset.id);
  if (v && v.w.design) {
    pressed.band = document.createElement("div");
    pressed.band.className = "band";
    pressed.band.hidden = true;
    screen.appendChild(pressed.band);
  }
});
window.addEventListener("mouseup", ev => {
  if (ev.button !== 0) return;
  if (dragApp) {
    const r = dragRect(ev);
    dragApp.el.remove();
    dragApp = null;
    send({ kind: "app-window", ...r });
    return;
  }
  if (!pressed) return;
  if (pressed.band) pressed.band.remove();
  pressed = null;
  // The host hears where the pointer is before the button comes up there.
  const at = ev.target instanceof Node && screen.contains(ev.target) ? twips(ev) : null;
  send(at ? { kind: "move", ...at } : { kind: "leave" });
  send({ kind: "up", ...(at || { x: -1, y: -1 }) });
});
screen.addEventListener("contextmenu", ev => {
  ev.preventDefault();
  if (ownPointer(ev.target)) return;
  send({ kind: "right", ...twips(ev) });
});
screen.addEventListener("scroll", () => { screen.scrollLeft = 0; screen.scrollTop = 0; });

// ---------------------------------------------------------------- the keyboard

// A key as the host's keystroke notation writes it: "%" holds Alt with the next key.
function hostKey(ev) {
  if (ev.ctrlKey || ev.metaKey || ev.key.length !== 1) return null;
  const k = { "%": "{%}", "{": "{{}", "}": "{}}" }[ev.key] || ev.key;
  return ev.altKey ? (/^[a-z0-9]$/i.test(ev.code.replace(/^(Key|Digit)/, "")) ? "%" + ev.code.slice(-1).toLowerCase() : null) : k;
}

document.addEventListener("keydown", ev => {
  if (!scene) return;
  const modal = [...views.values()].find(v => v.w.modal);
  const focused = document.activeElement;
  const inScreen = screen.contains(focused);
  if (modal && modal.w.dialog) {
    const [enter, escape] = DIALOG_KEYS[modal.w.dialog.kind] || [];
    if (ev.key === "Tab") {
      // Round the dialog's own controls, never out of it.
      ev.preventDefault();
      const all = [...modal.el.querySelectorAll('[tabindex="0"], input, button')];
      const at = all.indexOf(focused);
      const next = all[(at + (ev.shiftKey ? -1 : 1) + all.length + (at < 0 && ev.shiftKey ? 1 : 0)) % all.length];
      return next?.focus({ preventScroll: true });
    }
    if (ev.key === "Escape" && escape) {
      ev.preventDefault();
      return pressIn(modal.w, escape, modal);
    }
    if (ev.key === "Enter" || (ev.key === " " && focused?.getAttribute("role") === "button")) {
      ev.preventDefault();
      if (focused?.getAttribute("role") === "button" && modal.el.contains(focused))
        return pressIn(modal.w, focused.dataset.call, modal);
      if (enter) return pressIn(modal.w, enter, modal);
    }
    return;
  }
  if ((ev.key === "Enter" || ev.key === " ") && inScreen) {
    const role = focused.getAttribute("role");
    if (role === "button" && focused.dataset.call) {
      ev.preventDefault();
      return send({ kind: "press", name: focused.dataset.call });
    }
    if (role === "tab") {
      ev.preventDefault();
      return send({ kind: "tab", n: Number(focused.dataset.tab) });
    }
  }
  // Keys typed elsewhere go to the active window.
  if (focused && focused !== document.body && !inScreen) return;
  if (focused?.matches?.("input")) return;
  const k = hostKey(ev);
  if (!k) return;
  ev.preventDefault();
  send({ kind: "keys", text: k });
});

// ---------------------------------------------------------------- the side panel, Write

for (const b of document.querySelectorAll("[data-open]"))
  b.addEventListener("click", () => send({ kind: "open", what: b.dataset.open }));
document.getElementById("open-toolbar").addEventListener("click", () => send({ kind: "open-toolbar" }));
document.getElementById("save").addEventListener("click", async () => {
  const r = await post("/save", {});
  const saved = document.getElementById("saved");
  // A refusal says itself why ("Not saved: the file browser is open; ...").
  const why = r.ok ? "" : (await r.text()).trim();
  saved.textContent = r.ok ? "Saved " + (await r.json()).path : why.startsWith("Not saved") ? why : "Not saved: " + why;
});
const fold = document.getElementById("fold");
fold.addEventListener("click", () => {
  panel.hidden = !panel.hidden;
  fold.setAttribute("aria-expanded", String(!panel.hidden));
  fold.textContent = panel.hidden ? "\u25C2" : "\u25B8";
  fold.title = panel.hidden ? "Unfold the side panel" : "Fold the side panel";
  fold.setAttribute("aria-label", fold.title);
  document.querySelector("main").classList.toggle("folded", panel.hidden);
  if (scene) render();
});
window.addEventListener("resize", () => { if (scene) render(); });

// What Write shows of the document it was started on: the page's own panel, not recorded.
const docPanel = document.getElementById("document");
async function showDocument() {
  const r = await fetch(url("/document"));
  document.getElementById("document-text").textContent = r.ok ? await r.text() : (await r.text()).trim();
  docPanel.hidden = false;
}
document.getElementById("document-close").addEventListener("click", () => { docPanel.hidden = true; });

// ---------------------------------------------------------------- the stream

function take(msg) {
  scene = applyScene(scene, msg);
  // A window a delta gives has changed: its drawing is fetched again. A whole scene gives every
  // window, and a drawing is fetched again where the window's copy differs.
  if (msg.delta)
    for (const [id, w] of Object.entries(msg.windows || {})) if (w && views.has(id)) views.get(id).drawn = "";
  render();
}
const events = new EventSource(url("/events"));
events.onmessage = ev => take(JSON.parse(ev.data));
// A page that goes (a reload) gives its stream back at once.
window.addEventListener("pagehide", () => events.close());
fetch(url("/scene")).then(r => r.json()).then(s => { if (!scene) take(s); });
