// The vantorix desktop page: draws the scene the program sends (places, looks and texts, all in
// twips) and sends the person's pointer back in twips. It computes no place of its own.
"use strict";
const TWIPS = 15;  // twips a pixel
const token = new URLSearchParams(location.search).get("token") || "";
const screen = document.getElementById("screen");
const transcript = document.getElementById("transcript");
const problem = document.getElementById("problem");
let scene = null;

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

function twips(ev) {
  const box = screen.getBoundingClientRect();
  return { x: Math.round((ev.clientX - box.left) * TWIPS), y: Math.round((ev.clientY - box.top) * TWIPS) };
}

function px(t) { return (t / TWIPS) + "px"; }

function fontOf(f) {
  const face = /times/i.test(f.face) ? '"Liberation Serif", "Times New Roman", serif'
                                     : '"Liberation Sans", Arial, sans-serif';
  return (f.weight >= 700 ? "bold " : "") + ((f.points || 8) * 20 / TWIPS) + "px " + face;
}

const USUAL = { visible: true, fill: "transparent", frame: "none", color: "#000000", align: "left", lineWidth: 15,
                font: { face: "MS Sans Serif", points: 8, weight: 400 } };

function drawNode(given, win, into) {
  const n = { ...USUAL, ...given };
  const el = document.createElement("div");
  el.className = "node kind-" + n.kind + " frame-" + n.frame + (win.design ? " design" : "") +
                 (n.selected ? " selected" : "") + (n.pushed ? " pushed" : "");
  Object.assign(el.style, { left: px(n.x), top: px(n.y), width: px(n.w), height: px(n.h) });
  if (!n.visible) el.style.display = "none";
  if (n.fill !== "transparent") el.style.background = n.fill;
  el.style.color = n.color;
  el.style.font = fontOf(n.font);
  el.style.textAlign = n.align;
  if (n.kind === "line") {
    el.style.background = n.color;
    if (n.h === 0) el.style.height = Math.max(1, n.lineWidth / TWIPS) + "px";
    if (n.w === 0) el.style.width = Math.max(1, n.lineWidth / TWIPS) + "px";
  }
  if (n.kind === "button") {
    el.setAttribute("role", "button");
    el.setAttribute("aria-label", n.access);
    if (n.description) el.setAttribute("aria-description", n.description);
  }
  if (n.picture) {
    const img = document.createElement("img");
    img.className = "picture";
    img.alt = "";
    img.src = url("/picture?name=" + encodeURIComponent(n.picture));
    el.appendChild(img);
  }
  if (n.text && n.kind !== "page") {
    const t = document.createElement("span");
    t.textContent = n.text;
    el.appendChild(t);
  }
  if (win.design && n.name && n.kind !== "page") {
    const name = document.createElement("span");
    name.className = "name";
    name.textContent = n.kind + " " + n.name;
    el.appendChild(name);
  }
  if (n.selected) {
    for (const [hx, hy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
      const h = document.createElement("div");
      h.className = "handle";
      Object.assign(h.style, { left: `calc(${hx * 100}% - ${hx * 5}px)`, top: `calc(${hy * 100}% - ${hy * 5}px)` });
      el.appendChild(h);
    }
  }
  if (n.kind === "page" && win.design) el.classList.add("page-edge");
  for (const c of n.children || []) drawNode(c, win, el);
  into.appendChild(el);
}

function drawWindow(win, z) {
  const el = document.createElement("div");
  el.className = "window" + (win.active ? " active" : "") + (win.dialog ? " dialog" : "");
  el.dataset.window = win.name;
  el.setAttribute("aria-label", win.name);
  el.setAttribute("role", win.dialog ? "dialog" : "group");
  Object.assign(el.style, { left: px(win.x), top: px(win.y), width: px(win.w), height: px(win.h), zIndex: 10 + z });
  if (!win.palette && !win.dialog) {
    const cap = document.createElement("div");
    cap.className = "caption";
    cap.textContent = win.name;
    if (!win.module) {
      const close = document.createElement("button");
      close.type = "button";
      close.textContent = "x";
      close.setAttribute("aria-label", "Close " + win.name);
      close.addEventListener("mousedown", ev => ev.stopPropagation());
      close.addEventListener("click", ev => { ev.stopPropagation(); send({ kind: "close", window: win.name }); });
      cap.appendChild(close);
      cap.addEventListener("mousedown", ev => { ev.stopPropagation(); send({ kind: "raise", window: win.name }); });
    }
    el.appendChild(cap);
  }
  drawNode(win.form, win, el);
  if (win.dialog && win.dialog.kind === "view") {
    // The prompt's text box: OK sends what the person left in it.
    const input = document.createElement("input");
    input.className = "prompt";
    input.value = win.dialog.text;
    input.setAttribute("aria-label", win.form.children?.[0]?.children?.find(c => c.label === "text")?.text || "text");
    Object.assign(input.style, { left: "16px", top: "36px", width: px(win.w - 480), height: "22px" });
    input.addEventListener("mousedown", ev => ev.stopPropagation());
    input.addEventListener("keydown", ev => { if (ev.key === "Enter") send({ kind: "type", text: input.value }); });
    el.appendChild(input);
    const ok = el.querySelector('[aria-label="OK"]');
    if (ok) ok.addEventListener("mousedown", ev => { ev.stopPropagation(); send({ kind: "type", text: input.value }); });
  }
  screen.appendChild(el);
}

let dragApp = null;
function drawApp(app) {
  const el = document.createElement("div");
  el.className = "app";
  Object.assign(el.style, { left: px(app.x), top: px(app.y), width: px(app.w), height: px(app.h), zIndex: 1 });
  const bar = document.createElement("div");
  bar.className = "bar";
  bar.textContent = "Database desktop";
  bar.setAttribute("aria-label", "Application window");
  bar.addEventListener("mousedown", ev => {
    ev.stopPropagation();
    dragApp = { from: twips(ev), app: { ...app }, resize: false };
  });
  const grip = document.createElement("div");
  grip.className = "grip";
  grip.setAttribute("aria-label", "Resize the application window");
  grip.addEventListener("mousedown", ev => {
    ev.stopPropagation();
    dragApp = { from: twips(ev), app: { ...app }, resize: true };
  });
  el.append(bar, grip);
  screen.appendChild(el);
}

function render(s) {
  scene = s;
  screen.replaceChildren();
  if (band) screen.appendChild(band.el);
  drawApp(s.app);
  s.windows.forEach((w, i) => drawWindow(w, i));
  const atEnd = transcript.scrollTop + transcript.clientHeight >= transcript.scrollHeight - 4;
  transcript.textContent = s.transcript.join("\n");
  if (atEnd) transcript.scrollTop = transcript.scrollHeight;
  // Why the last line stopped (a host error in a handler): the desktop goes on.
  if (s.notice) document.getElementById("saved").textContent = s.notice;
  screen.style.cursor = s.pointer === "ibeam" ? "text" : "default";
}

screen.addEventListener("mousemove", ev => {
  if (dragApp) return;
  send({ kind: "move", ...twips(ev) });
});
screen.addEventListener("mouseleave", () => send({ kind: "leave" }));
let pressed = false;  // a release goes out only after its press did
let band = null;      // the selection rectangle a drag on a design page shows while it lasts
screen.addEventListener("mousedown", ev => {
  if (ev.button !== 0) return;
  pressed = true;
  const at = twips(ev);
  send({ kind: "down", shift: ev.shiftKey, ...at });
  if (ev.target.classList.contains("kind-page") && ev.target.classList.contains("design")) {
    band = { from: at, el: document.createElement("div") };
    band.el.className = "band";
    screen.appendChild(band.el);
  }
});
screen.addEventListener("mousemove", ev => {
  if (!band) return;
  const to = twips(ev);
  Object.assign(band.el.style, { left: px(Math.min(band.from.x, to.x)), top: px(Math.min(band.from.y, to.y)),
                                 width: px(Math.abs(to.x - band.from.x)), height: px(Math.abs(to.y - band.from.y)) });
});
window.addEventListener("mouseup", ev => {
  if (ev.button !== 0) return;
  if (dragApp) {
    const to = twips(ev), d = dragApp;
    dragApp = null;
    const dx = to.x - d.from.x, dy = to.y - d.from.y;
    const r = d.resize ? { x: d.app.x, y: d.app.y, w: d.app.w + dx, h: d.app.h + dy }
                       : { x: d.app.x + dx, y: d.app.y + dy, w: d.app.w, h: d.app.h };
    send({ kind: "app-window", ...r });
    return;
  }
  if (!pressed) return;
  pressed = false;
  if (band) { band.el.remove(); band = null; }
  send({ kind: "up", ...twips(ev) });
});
screen.addEventListener("contextmenu", ev => {
  ev.preventDefault();
  send({ kind: "right", ...twips(ev) });
});
for (const b of document.querySelectorAll("[data-open]"))
  b.addEventListener("click", () => send({ kind: "open", what: b.dataset.open }));
document.getElementById("save").addEventListener("click", async () => {
  const r = await post("/save", {});
  const saved = document.getElementById("saved");
  // A refusal says itself why ("Not saved: the file browser is open; ...").
  const why = r.ok ? "" : (await r.text()).trim();
  saved.textContent = r.ok ? "Saved " + (await r.json()).path : why.startsWith("Not saved") ? why : "Not saved: " + why;
});

// A message is the whole scene, or a delta on the one drawn: each window given replaces the
// page's copy (null removes it), "order" stacks them topmost first, and each other value given
// replaces its own.
function apply(m) {
  if (!m.delta) return m;
  const byId = new Map(scene.windows.map(w => [String(w.id), w]));
  for (const [id, w] of Object.entries(m.windows)) w === null ? byId.delete(id) : byId.set(id, w);
  const next = { ...scene, ...m, windows: m.order.map(id => byId.get(String(id))).reverse() };
  delete next.delta;
  delete next.order;
  return next;
}
const events = new EventSource(url("/events"));
events.onmessage = ev => render(apply(JSON.parse(ev.data)));
fetch(url("/scene")).then(r => r.json()).then(s => { if (!scene) render(s); });
