// The vantorix desktop in a real browser: Debian's chromium driven by playwright-core. A person's
// first hour on it, each step checked against what the page shows and what the desktop holds,
// then the recording of it replayed by `vantorix run`.
import { chromium } from "playwright-core";
import { spawn, spawnSync, execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync, rmSync, existsSync } from "node:fs";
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
// The built-in desktop, with the debug choice checked in the design form's menu bar.
const world = join(root, "..", `vtb-world-${process.pid}.session`);
const defaults = execFileSync(program, ["desktop", "--print-world"], { encoding: "utf8" });
writeFileSync(world, defaults + 'menu "&Compile with Debug" checked "Form : ORDERS.FSL"\n');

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
    await new Promise(r => setTimeout(r, 50));
  }
}
const transcript = async () => (await scene()).transcript.join("\n");

const headless = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync"];
const browser = await chromium.launch({ executablePath: findChromium(), args: headless,
                                        chromiumSandbox: process.getuid?.() !== 0 });
let failed = false;
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 760 } });
  const started = Date.now();
  await page.goto(address);
  const shown = text => page.getByText(text, { exact: true }).filter({ visible: true });
  await shown("Layout").waitFor();
  console.log(`first paint ${Date.now() - started} ms`);
  const button = name => page.getByRole("button", { name, exact: true }).filter({ visible: true });
  const orders = page.locator('[data-window="Form : ORDERS.FSL"]');

  // Tab 2: the status line names the button under the pointer; two objects lined up.
  await shown("Layout").click();
  await button("Align Left").hover();
  await shown("Align Left").waitFor();
  await orders.getByText("field OrderNo").click();
  await orders.getByText("text Note").click({ modifiers: ["Shift"] });
  await button("Align Left").click();
  await until("OrderNo aligned left", async () => (await object("Form : ORDERS.FSL", "OrderNo")).x === 240);
  assert.equal((await object("Form : ORDERS.FSL", "Note")).x, 240);
  await orders.getByText("text Note").click();
  await button("Center Horizontally").click();
  await until("Note centred", async () => (await object("Form : ORDERS.FSL", "Note")).x === 9360 / 2 - 3000 / 2);
  // A rectangle dragged on the page selects what lies wholly inside it.
  const form = await windowNamed("Form : ORDERS.FSL");
  const desk = await page.locator("#screen").boundingBox();
  const at = (x, y) => [desk.x + (form.x + x) / 15, desk.y + (form.y + y) / 15];
  await page.mouse.move(...at(4700, 850));
  await page.mouse.down();
  await page.mouse.move(...at(6100, 1250), { steps: 5 });
  await page.mouse.up();
  await until("Amount selected by the rectangle", async () => (await object("Form : ORDERS.FSL", "Amount")).selected);
  assert.ok(!(await object("Form : ORDERS.FSL", "Note")).selected);
  await orders.getByText("text Note").click();
  if (shots) await page.screenshot({ path: join(shots, "desktop-layout.png") });
  // A click on the empty part of the report's page makes it the active window: the layout
  // press that follows goes to it, in the replay too.
  const report = await windowNamed("Report : SALES.RSL");
  await page.mouse.click(desk.x + (report.x + 150) / 15, desk.y + (report.y + 1000) / 15);
  await until("the report active", async () => (await windowNamed("Report : SALES.RSL")).active);
  await button("Align Top").click();
  await until("the press sent to the report",
              async () => /sent menu 7208 to "Report : SALES.RSL"/.test(await transcript()));

  // Tab 3: an information box stays up until its OK is clicked, in the replay too.
  await shown("Design").click();
  // The design form back on top: a click on its page where the report does not cover it.
  await page.mouse.click(desk.x + (form.x + 9160) / 15, desk.y + (form.y + 4120) / 15);
  await until("the form active", async () => (await windowNamed("Form : ORDERS.FSL")).active);
  await button("Compile Form").click();
  await page.getByRole("dialog").getByRole("button", { name: "OK" }).click();
  await until("the information box closed", async () => /answer msgInfo -> "OK"/.test(await transcript()));
  // The zoom popup, then Deliver with the debug choice checked, answered Yes.
  await button("100 %").click();
  await page.getByRole("dialog").getByRole("button", { name: "200 %" }).click();
  await button("200 %").waitFor();
  await button("Deliver Form/Report").click();
  await page.getByRole("dialog").getByRole("button", { name: "Yes" }).click();
  await until("the deliver keys", async () => /sent keys "%pc" to "Form : ORDERS.FSL"[\s\S]*sent keys "%rd"/.test(await transcript()));

  // Tab 4: a tool defined through the file browser and the label prompt, then pressed.
  await shown("Tools").click();
  await button("Undefined").first().click({ button: "right" });
  await page.getByRole("dialog").getByRole("button", { name: ":WORK:CUSTOMER.FSL" }).click();
  await page.getByRole("dialog").locator("input").fill("Customers");
  await page.getByRole("dialog").getByRole("button", { name: "OK" }).click();
  await button("Customers").waitFor();
  const label = findNode((await windowNamed("VANTORIX")).form, n => n.text === "Customers");
  assert.equal(label.color, "#000080", "a defined tool's label is dark blue");
  const ini = readFileSync(join(root, "C", "WINDOWS", "VANTORIX.INI"), "latin1");
  assert.match(ini, /Toollabel1=Customers/);
  assert.match(ini, /Toolfile1=:WORK:CUSTOMER.FSL/i);
  if (shots) await page.screenshot({ path: join(shots, "desktop-tools.png") });
  await button("Customers").click();
  await until("the form opened", async () => await windowNamed("CUSTOMER.FSL"));

  // The about box and its readme, then OK.
  await shown("Design").click();
  await button("Info").click();
  await button("View Readme").click();
  await until("write started", async () => /launched write/.test(await transcript()));
  await button("OK").click();
  await until("the about box closed", async () => !(await windowNamed("About")));

  // The application window moved: the toolbar docks to it again within 300 ms.
  const bar = page.getByLabel("Application window", { exact: true });
  const box = await bar.boundingBox();
  await page.mouse.move(box.x + 200, box.y + 8);
  await page.mouse.down();
  await page.mouse.move(box.x + 240, box.y + 28, { steps: 4 });
  await page.mouse.up();
  const moved = Date.now();
  await until("the toolbar docked", async () => (await windowNamed("VANTORIX")).x === 40 * 15 + 60, 1000);
  console.log(`re-docked after ${Date.now() - moved} ms`);

  // Save the session and replay it.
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
  console.log("ok: the desktop in a browser, and its recording replays");
} catch (e) {
  failed = true;
  console.error(e);
  try { console.error("the transcript ends:\n" + (await transcript()).slice(-1500)); } catch {}
} finally {
  await browser.close();
  server.kill("SIGINT");
  await new Promise(r => server.once("exit", r));
  rmSync(root, { recursive: true, force: true });
  rmSync(saves, { recursive: true, force: true });
  rmSync(world, { force: true });
}
process.exit(failed ? 1 : 0);
