// The vantorix desktop in a real browser: Debian's chromium driven by playwright-core. A person's
// first hour on it, with the pointer and with the keyboard, each step checked against what the
// page shows and what the desktop holds; then the recording of it replayed by `vantorix run`,
// whose drawing of the toolbar equals the page's pixels.
import { chromium } from "playwright-core";
import { spawn, spawnSync, execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync, appendFileSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import assert from "node:assert/strict";

const here = dirname(fileURLToPath(import.meta.url));
const program = process.env.VANTORIX || resolve(here, "../../build/bin/vantorix");
const shots = process.env.VTB_SHOTS || "";  // a folder for the README's pictures, when set
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const r = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  throw new Error("no chromium on PATH (set CHROMIUM)");
}

const root = mkdtempSync(join(tmpdir(), "vtb-browser-"));
const saves = mkdtempSync(join(tmpdir(), "vtb-saves-"));
// The built-in desktop, with the debug choice checked in the design form's menu bar, and more
// files than the file browser's list shows at once.
const world = join(root, "..", `vtb-world-${process.pid}.session`);
const defaults = execFileSync(program, ["desktop", "--print-world"], { encoding: "utf8" });
const more = Array.from({ length: 10 }, (_, i) => `file C:\\WORK\\P${String(i + 1).padStart(2, "0")}.FSL\n`).join("");
writeFileSync(world, more + defaults + 'menu "&Compile with Debug" checked "Form : ORDERS.FSL"\n');

const server = spawn(program, ["desktop", "--root", join(root, "C"), "--from", world], {
  cwd: saves, stdio: ["ignore", "pipe", "inherit"] });
const address = await new Promise((ok, fail) => {
  server.stdout.once("data", d => ok(String(d).trim().split("\n")[0]));
  server.once("exit", code => fail(new Error("the desktop stopped with " + code)));
});
const origin = new URL(address);
const token = origin.searchParams.get("token");
async function scene() {
  const r = await fetch(`${origin.origin}/scene?token=${token}`);
  return r.json();
}
async function input(gesture) {
  const r = await fetch(`${origin.origin}/input`, {
    method: "POST", headers: { "X-Token": token, "Content-Type": "application/json" }, body: JSON.stringify(gesture) });
  return { status: r.status, text: await r.text() };
}
function findNode(n, pred) {
  if (pred(n)) return n;
  for (const c of n.children || []) { const f = findNode(c, pred); if (f) return f; }
  return null;
}
async function windowNamed(name) { return (await scene()).windows.find(w => w.name === name); }
async function object(windowName, name) {
  const w = await windowNamed(windowName);
  return w && findNode(w.form, n => n.name === name);
}
async function until(what, test, ms = 3000) {
  const end = Date.now() + ms;
  for (;;) {
    const got = await test();
    if (got) return got;
    if (Date.now() > end) throw new Error("waited in vain for " + what);
    await new Promise(r => setTimeout(r, 40));
  }
}
const transcript = async () => (await scene()).transcript.join("\n");
// The lines played since MARK (a transcript as it was). The scene holds the last lines only:
// what came after MARK's last lines.
async function playedSince(mark) {
  const now = await transcript();
  const tail = mark.slice(-400);
  const at = now.lastIndexOf(tail);
  return at < 0 ? now : now.slice(at + tail.length);
}
const ini = () => { try { return readFileSync(join(root, "C", "WINDOWS", "VANTORIX.INI"), "latin1"); } catch { return null; } };

const headless = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--force-color-profile=srgb"];
const browser = await chromium.launch({ executablePath: findChromium(), args: headless,
                                        chromiumSandbox: process.getuid?.() !== 0 });
let failed = false;
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 760 }, deviceScaleFactor: 1 });
  const started = Date.now();
  await page.goto(address);
  const button = name => page.getByRole("button", { name, exact: true });
  const tab = name => page.getByRole("tab", { name, exact: true });
  const dialog = page.getByRole("dialog");
  const drawn = name => page.locator(`.win[data-window="${name}"] > img`);
  await tab("Layout").waitFor();
  await until("the toolbar drawn", async () => (await drawn("VANTORIX").count()) === 1);
  console.log(`first paint ${Date.now() - started} ms`);

  // One renderer: the tab strip is a tab list of four, named by their labels, with no twins.
  assert.deepEqual(await page.getByRole("tab").evaluateAll(t => t.map(e => e.getAttribute("aria-label"))),
                   ["Hide", "Layout", "Design", "Tools"]);
  assert.equal(await page.locator('.ctl[role="status"]').count(), 1, "the status line is a live region");

  // The page's copy of the scene takes a whole scene or a delta: a window given replaces its
  // copy, null removes one, the order and any other field given replace theirs.
  const applied = await page.evaluate(whole => {
    const delta = { delta: true, windows: { [whole.windows[0].id]: null,
                                            [whole.windows[1].id]: { ...whole.windows[1], title: "Renamed" } },
                    order: whole.windows.slice(1).map(w => w.id), notice: "told" };
    const copy = applyScene(applyScene(null, whole), delta);
    return { ids: copy.order, title: copy.windows.get(String(whole.windows[1].id)).title, notice: copy.notice,
             gone: copy.windows.has(String(whole.windows[0].id)), app: copy.app };
  }, await scene());
  const whole = await scene();
  assert.deepEqual(applied.ids, whole.windows.slice(1).map(w => String(w.id)));
  assert.equal(applied.title, "Renamed");
  assert.equal(applied.notice, "told");
  assert.equal(applied.gone, false);
  assert.deepEqual(applied.app, whole.app, "a field the delta does not give stays");

  // Where a point of a window lies on the page: from its drawing's own box.
  async function pointIn(windowName, x, y) {
    const w = await windowNamed(windowName);
    const box = await page.locator(`.win[data-id="${w.id}"]`).boundingBox();
    const zoom = (w.zoom || 100) / 100;
    return [box.x + (w.x - w.outer.x + x * zoom) / 15, box.y + (w.y - w.outer.y + y * zoom) / 15];
  }

  // Tab 2: two objects lined up, clicked on their drawing.
  await tab("Layout").click();
  await until("tab 2 shown", async () => (await button("Align Left").count()) === 1);
  await page.mouse.click(...await pointIn("Form : ORDERS.FSL", 4900, 300));
  await page.keyboard.down("Shift");
  await page.mouse.click(...await pointIn("Form : ORDERS.FSL", 400, 2300));
  await page.keyboard.up("Shift");
  await button("Align Left").click();
  await until("OrderNo aligned left", async () => (await object("Form : ORDERS.FSL", "OrderNo")).x === 240);
  assert.equal((await object("Form : ORDERS.FSL", "Note")).x, 240);
  await page.mouse.click(...await pointIn("Form : ORDERS.FSL", 400, 2300));
  await button("Center Horizontally").click();
  await until("Note centred", async () => (await object("Form : ORDERS.FSL", "Note")).x === 9360 / 2 - 3000 / 2);
  // A rectangle dragged on the page selects what lies wholly inside it; the page shows it meanwhile.
  await page.mouse.move(...await pointIn("Form : ORDERS.FSL", 4700, 850));
  await page.mouse.down();
  await page.mouse.move(...await pointIn("Form : ORDERS.FSL", 6100, 1250), { steps: 5 });
  assert.equal(await page.locator(".band:not([hidden])").count(), 1, "a selection rectangle follows the pointer");
  await page.mouse.up();
  await until("Amount selected by the rectangle", async () => (await object("Form : ORDERS.FSL", "Amount")).selected);
  assert.equal(await page.locator(".band").count(), 0);
  assert.equal(await page.evaluate(() => String(getSelection())), "", "no text of the page selected");
  await page.mouse.move(900, 700);
  if (shots) await page.screenshot({ path: join(shots, "desktop-layout.png") });

  // A press released outside its button sends nothing; held, the button is drawn pushed in.
  let mark = await transcript();
  const align = await button("Align Top").boundingBox();
  await page.mouse.move(align.x + align.width / 2, align.y + align.height / 2);
  await page.mouse.down();
  await until("the button held", async () => findNode((await windowNamed("VANTORIX")).form,
                                                        n => n.label === "Align Top")?.pushed);
  await page.mouse.move(align.x + align.width / 2, align.y + 200, { steps: 3 });
  await page.mouse.up();
  await until("the release played", async () => /> release/.test(await playedSince(mark)));
  assert.match(await playedSince(mark), /> hold "Align Top"/);
  assert.doesNotMatch(await playedSince(mark), /sent menu/, "released off the button: nothing sent");

  // Keyboard: Tab walks the controls, the palette's too, activating nothing; a click after
  // Tab focused a control past the desktop's edge lands where it was made.
  await page.setViewportSize({ width: 900, height: 760 });
  mark = await transcript();
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press("Tab");
    if (await page.evaluate(() => document.activeElement?.getAttribute("aria-label")) === "Align Right") break;
  }
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Align Right");
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press("Tab");
    if (await page.evaluate(() => document.activeElement?.getAttribute("aria-label")) === "Duplicate object") break;
  }
  const focusedBox = await page.evaluate(() => document.activeElement.getBoundingClientRect().right);
  const deskBox = await page.locator("#screen").boundingBox();
  assert.ok(focusedBox > deskBox.x + deskBox.width, "the focused control lies past the desktop's edge");
  assert.equal(await page.evaluate(() => document.getElementById("screen").scrollLeft), 0, "the desktop did not scroll");
  assert.doesNotMatch(await playedSince(mark), /^> /m, "focusing played nothing");
  await page.mouse.click(...await pointIn("Form : ORDERS.FSL", 300, 3000));
  await until("the click where it was made",
              async () => /> click-page "Form : ORDERS.FSL" 300 3000/.test(await playedSince(mark)));
  await page.setViewportSize({ width: 1280, height: 760 });

  // Keys typed with nothing of the page focused go to the active window, in the host's notation.
  mark = await transcript();
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press("Alt+KeyF");
  await page.keyboard.type("%");
  await until("the keys typed", async () => /> keys "%f"\n[\s\S]*> keys "\{%\}"/.test(await playedSince(mark)));

  // Tab 3 from the keyboard: Enter on the focused tab, then the question box by its keys.
  await tab("Design").focus();
  await page.keyboard.press("Enter");
  await button("Deliver Form/Report").waitFor();
  await button("Deliver Form/Report").focus();
  await page.keyboard.press("Enter");
  await dialog.waitFor();
  assert.equal(await page.evaluate(() => document.activeElement.dataset.call), "Yes", "Yes has the focus");
  for (let i = 0; i < 3; i++) await page.keyboard.press("Tab");
  assert.ok(await dialog.evaluate(d => d.contains(document.activeElement)), "Tab stays in the dialog");
  mark = await transcript();
  await page.keyboard.press("Escape");
  await until("answered No", async () => /> answer No/.test(await playedSince(mark)));
  await dialog.waitFor({ state: "detached" });
  await button("Deliver Form/Report").focus();
  await page.keyboard.press("Enter");
  await dialog.waitFor();
  await page.keyboard.press("Enter");
  await until("the deliver keys", async () => /> answer Yes[\s\S]*sent keys "%pc" to "Form : ORDERS.FSL"/.test(await playedSince(mark)));
  // An information box: Escape presses its OK.
  await button("Compile Form").click();
  await dialog.waitFor();
  mark = await transcript();
  await page.keyboard.press("Escape");
  await until("the information box closed", async () => /> press OK/.test(await playedSince(mark)));
  await dialog.waitFor({ state: "detached" });

  // The zoom popup, clicked: the caption reads "200 %" whole, and the design window shows it.
  await button("100 %").click();
  await dialog.getByRole("button", { name: "200 %" }).click();
  await button("200 %").waitFor();
  await until("the form at 200 %", async () => (await windowNamed("Form : ORDERS.FSL")).zoom === 200);
  assert.equal(findNode((await windowNamed("VANTORIX")).form, n => n.name === "ZoomText").text, "200 %");

  // The toolbar as the page shows it, nothing focused or hovered: saved for the replay below.
  await page.mouse.move(1200, 700);
  await page.evaluate(() => document.activeElement?.blur());
  await until("the status line empty", async () => !findNode((await windowNamed("VANTORIX")).form,
                                                            n => n.name === "StatusBar").text);
  await new Promise(r => setTimeout(r, 300));
  const toolbarBox = await drawn("VANTORIX").boundingBox();
  const toolbarShot = await page.screenshot({ clip: toolbarBox });

  // The about box and its readme, shown on the page.
  await button("Info").click();
  await button("View Readme").click();
  await until("write started", async () => /launched write/.test(await transcript()));
  await page.locator("#document-text").filter({ hasText: "Layout and command toolbar" }).waitFor();
  await page.locator("#document-close").click();
  assert.ok(await page.locator("#document").isHidden());
  await button("OK").click();
  await until("the about box closed", async () => !(await windowNamed("About")));

  // Tab 4: the file browser, by keys and by the pointer; Cancel at the label prompt.
  await tab("Tools").click();
  await button("Tool 1: Undefined").waitFor();
  assert.equal(await page.getByRole("button", { name: /^Tool \d: Undefined$/ }).count(), 6);
  const before = ini();
  await button("Tool 1: Undefined").click({ button: "right" });
  const files = dialog.getByRole("listbox");
  await files.waitFor();
  assert.ok(await files.evaluate(l => l === document.activeElement), "the list has the focus");
  assert.ok(await files.getByRole("option").count() > 14);
  await page.keyboard.press("Tab");
  assert.ok(await dialog.evaluate(d => d.contains(document.activeElement)), "Tab stays in the file browser");
  mark = await transcript();
  await page.keyboard.press("Escape");
  await until("the browser cancelled", async () => /> browse cancel/.test(await playedSince(mark)));
  await dialog.waitFor({ state: "detached" });
  // A file beyond the fourteenth, chosen by scrolling the list; then Cancel at the prompt.
  await button("Tool 1: Undefined").click({ button: "right" });
  await files.waitFor();
  await files.evaluate(l => { l.scrollTop = l.scrollHeight; });
  const last = files.getByRole("option", { name: ":WORK:STOCK.RSL" });
  assert.ok(await last.evaluate(r => [...r.parentNode.children].indexOf(r)) >= 14);
  await last.click();
  const field = dialog.locator("input.prompt");
  await field.waitFor();
  assert.ok(await field.evaluate(f => f === document.activeElement), "the prompt's field has the focus");
  mark = await transcript();
  await page.keyboard.press("Escape");
  await until("the prompt cancelled", async () => /> press Cancel/.test(await playedSince(mark)));
  await dialog.waitFor({ state: "detached" });
  assert.equal(ini(), before, "Cancel at the label prompt leaves the profile file as it was");
  await button("Tool 1: Undefined").waitFor();
  // By typing its name: the list jumps to it, Enter chooses it, the label is typed and entered.
  await button("Tool 1: Undefined").click({ button: "right" });
  await files.waitFor();
  await page.keyboard.type("sa");
  assert.equal(await files.locator('[aria-selected="true"]').textContent(), ":WORK:SALES.RSL");
  await page.keyboard.press("Enter");
  await field.waitFor();
  await page.keyboard.type("Sales");
  await page.keyboard.press("Enter");
  await button("Tool 1: Sales").waitFor();
  assert.match(ini(), /Toollabel1=Sales/);
  assert.match(ini(), /Toolfile1=:WORK:SALES.RSL/i);
  await page.mouse.move(900, 700);
  if (shots) await page.screenshot({ path: join(shots, "desktop-tools.png") });

  // The toolbar closed, then reopened from the side panel, folded and unfolded first.
  await tab("Design").click();
  await button("Close").click();
  await until("the toolbar closed", async () => !(await windowNamed("VANTORIX")));
  await page.locator(".win[data-window='VANTORIX']").waitFor({ state: "detached" });
  await page.getByRole("button", { name: "Fold the side panel" }).click();
  assert.ok(await page.locator("#panel").isHidden());
  await page.getByRole("button", { name: "Unfold the side panel" }).click();
  await page.getByRole("button", { name: "Open the toolbar" }).click();
  await tab("Hide").waitFor();
  assert.equal((await input({ kind: "open-toolbar" })).status, 400, "the toolbar is open already");

  // Requests the page could not have made are refused, and nothing is played.
  mark = await transcript();
  for (const [g, why] of [[{ kind: "keys", text: "{F13}" }, /no key \{F13\}/],
                          [{ kind: "press", name: "No Such Button" }, /no button/],
                          [{ kind: "tab", n: 9 }, /tab's number/]]) {
    const r = await input(g);
    assert.equal(r.status, 400, JSON.stringify(g));
    assert.match(r.text, why);
  }
  assert.equal(await playedSince(mark), "", "nothing played");

  // Two pages on one desktop see the same state.
  const second = await browser.newPage({ viewport: { width: 1280, height: 760 } });
  await second.goto(address);
  await second.getByRole("tab", { name: "Hide", exact: true }).waitFor();
  await tab("Tools").click();
  await second.getByRole("button", { name: "Tool 1: Sales", exact: true }).waitFor();
  await second.close();

  // No reload waits behind the streams the reloads before it left open.
  const times = [];
  for (let i = 0; i < 20; i++) {
    const t0 = Date.now();
    await page.reload();
    await until("the toolbar drawn again", async () => (await drawn("VANTORIX").count()) === 1, 4000);
    times.push(Date.now() - t0);
  }
  times.sort((a, b) => a - b);
  const p95 = times[Math.ceil(0.95 * times.length) - 1];
  console.log(`reloads: median ${times[10]} ms, p95 ${p95} ms, slowest ${times[19]} ms`);
  assert.ok(p95 < 2000, "a reload waits behind open streams: p95 " + p95 + " ms");

  // The application window moved by its bar with the left button: a preview shows meanwhile,
  // and the toolbar docks to it again.
  await tab("Hide").click();
  const bar = page.getByLabel("Application window", { exact: true });
  const box = await bar.boundingBox();
  await page.mouse.move(box.x + 200, box.y + 8);
  await page.mouse.down({ button: "right" });
  await page.mouse.move(box.x + 260, box.y + 48, { steps: 2 });
  await page.mouse.up({ button: "right" });
  assert.equal(await page.locator(".preview").count(), 0, "the right button drags nothing");
  await page.mouse.move(box.x + 200, box.y + 8);
  await page.mouse.down();
  await page.mouse.move(box.x + 240, box.y + 28, { steps: 4 });
  assert.equal(await page.locator(".preview").count(), 1);
  await page.mouse.up();
  await until("the toolbar docked", async () => (await windowNamed("VANTORIX")).x === 40 * 15 + 60, 1000);

  // Save the session and replay it; the toolbar at 200 % drawn by the replay equals the page's
  // pixels of it, in the state they were taken in.
  await page.getByRole("button", { name: "Save as session" }).click();
  const saved = await page.locator("#saved").filter({ hasText: "Saved" }).textContent();
  const path = saved.replace(/^Saved /, "");
  assert.ok(existsSync(path), "the session file " + path);
  const replay = spawnSync(program, ["run", path], { encoding: "utf8" });
  if (replay.status !== 0) console.log(readFileSync(path, "utf8"), replay.stderr);
  assert.equal(replay.status, 0, "the recorded session replays");
  const written = readFileSync(path.replace(/\.session$/, ".transcript"), "utf8");
  assert.ok(replay.stdout.startsWith(written), "the replay prints the transcript saved beside the session");
  assert.ok(!/^> /m.test(replay.stdout.slice(written.length)), "and after it only its end lines");
  // The same session cut where the page's picture was taken, with the picture as its golden.
  const text = readFileSync(path, "utf8");
  const upTo = text.split("\n");
  const at = upTo.findIndex(l => /^(press|hold) Info$/.test(l));
  assert.ok(at > 0, "the recording presses Info");
  const pixels = join(dirname(path), "toolbar-200.png");
  writeFileSync(pixels, toolbarShot);
  const shotSession = join(dirname(path), "toolbar-200.session");
  writeFileSync(shotSession, upTo.slice(0, at).join("\n") + "\nleave\nexpect drawing toolbar-200.png\n");
  const compared = spawnSync(program, ["run", shotSession], { encoding: "utf8" });
  if (compared.status !== 0) console.log(compared.stderr);
  assert.equal(compared.status, 0, "the page's toolbar equals the replay's drawing of it, pixel for pixel");
  console.log("ok: the desktop in a browser, and its recording replays");
} catch (e) {
  failed = true;
  console.error(e);
  try { console.error("the transcript ends:\n" + (await transcript()).slice(-1500)); } catch {}
  try { await browser.contexts()[0].pages()[0].screenshot({ path: "/tmp/vtb-failed.png" }); } catch {}
  try { console.error("windows: " + (await scene()).windows.map(w => w.name).join(", ")); } catch {}
  try { console.error("the page says: " + await browser.contexts()[0].pages()[0].locator("#problem").textContent()); } catch {}
} finally {
  await browser.close();
  server.kill("SIGINT");
  await new Promise(r => server.once("exit", r));
  rmSync(root, { recursive: true, force: true });
  rmSync(saves, { recursive: true, force: true });
  rmSync(world, { force: true });
}
process.exit(failed ? 1 : 0);
