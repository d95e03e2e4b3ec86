#!/usr/bin/env node
// The page's journey, the same in each browser engine and at each size: it loads, the
// setup screen, Link there, "Start with sound", mid-show with the bar, Link, a drag on
// the timeline, the next scene, pause, a step, End while paused, after the end, "Play
// again", "Start in silence", the inspector, End while running, after the end; and a
// page where the engine has no element fullscreen, and one whose sound cannot start.
// At each step, a layout check of what a person sees (lib: look.js), the contrast of
// the text in the engine's own colours and of the menus as the engine draws them, and
// axe-core's rules; at some, a Tab walk. The paused pictures and the trace of each
// show are compared with the headless program's for the same input.
//
//   tests/web/journey/journey.mjs SITE_DIR ZEKDEMO [--engines chromium,firefox,webkit]
//       [--sizes 1280x800,...] [--shots DIR]
//
// Prints "ok:" and "FAILED:" lines, and per engine its frame rate and a line
// "ENGINE: N passed, N failed".
import { spawnSync } from "node:child_process";
import { createReadStream, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { PNG } from "pngjs";
import { ENGINES, InputStall, engineMissing, startEngine, startSurroundings } from "./drivers.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const require = (await import("node:module")).createRequire(import.meta.url);
const AXE = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const LOOK = readFileSync(join(here, "look.js"), "utf8");

export const SIZES = [
  { name: "desktop", width: 1280, height: 800, touch: false },
  { name: "window", width: 1000, height: 860, touch: false },
  { name: "upright", width: 390, height: 844, touch: true },
  { name: "sideways", width: 844, height: 390, touch: true },
];
const FRAMES_PER_SECOND = 25_175_000 / (800 * 449);

// ---- the page's server: the site, a frame of a given size around it, and the page with a
// few of the platform's features taken away before its scripts run --------------------------
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".wasm": "application/wasm",
  ".css": "text/css", ".json": "application/json", ".png": "image/png", ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json" };

// Scripts put at the top of the page's head: errors gathered for the check of the
// console, and the platforms the page must cope with.
const BEFORE_PAGE = {
  errors: `window.zekErrors = [];
    addEventListener("error", (e) => zekErrors.push(String(e.message)));
    addEventListener("unhandledrejection", (e) => zekErrors.push(String(e.reason)));
    { const error = console.error; console.error = (...a) => { zekErrors.push(a.map(String).join(" ")); error.apply(console, a); }; }`,
  // A phone's browser without element fullscreen.
  nofullscreen: `for (const n of ["requestFullscreen", "webkitRequestFullscreen", "mozRequestFullScreen"]) delete Element.prototype[n];
    for (const n of ["fullscreenEnabled", "webkitFullscreenEnabled"]) Object.defineProperty(Document.prototype, n, { get: () => false, configurable: true });`,
  // A machine without a sound device: the audio context never runs.
  nosound: `{ const base = window.BaseAudioContext || window.AudioContext;
    Object.defineProperty(base.prototype, "state", { get: () => "suspended", configurable: true });
    AudioContext.prototype.resume = function () { return new Promise(() => {}); }; }`,
};

function startServer(site) {
  const server = createServer((request, response) => {
    const url = new URL(request.url, "http://page");
    if (url.pathname === "/__frame") {
      const [w, h] = [Number(url.searchParams.get("w")), Number(url.searchParams.get("h"))];
      response.writeHead(200, { "Content-Type": "text/html", "Cache-Control": "no-store" });
      response.end(`<!DOCTYPE html><html><body style="margin:0;background:#555">
        <iframe src="${encodeURI(url.searchParams.get("src")).replace(/"/g, "&quot;")}" allow="fullscreen; autoplay"
          style="border:0;display:block;width:${w}px;height:${h}px"></iframe></body></html>`);
      return;
    }
    let path = join(site, decodeURIComponent(url.pathname));
    if (!resolve(path).startsWith(resolve(site))) {
      response.writeHead(403).end();
      return;
    }
    if (existsSync(path) && statSync(path).isDirectory()) path = join(path, "index.html");
    if (!existsSync(path)) {
      response.writeHead(404).end();
      return;
    }
    const headers = { "Content-Type": TYPES[extname(path)] ?? "application/octet-stream", "Cache-Control": "no-store" };
    if (path.endsWith("index.html")) {
      const wanted = ["errors", ...(url.searchParams.get("without") ?? "").split(",").filter(Boolean)];
      const scripts = wanted.map((w) => `<script>${BEFORE_PAGE[w]}</script>`).join("");
      response.writeHead(200, headers);
      response.end(readFileSync(path, "utf8").replace("<head>", `<head>${scripts}`));
      return;
    }
    response.writeHead(200, headers);
    createReadStream(path).pipe(response);
  });
  return new Promise((ready) => server.listen(0, "127.0.0.1", () => ready(server)));
}

// ---- checks -------------------------------------------------------------------------------
class Checks {
  passed = 0;
  failed = 0;
  failures = [];
  constructor(prefix) {
    this.prefix = prefix;
  }

  check(ok, what, detail = "") {
    const line = `${this.prefix} ${what}`;
    if (ok) {
      this.passed++;
      console.log(`ok: ${line}`);
    } else {
      this.failed++;
      this.failures.push(line);
      console.log(`FAILED: ${line}${detail ? `\n  ${String(detail).slice(0, 1500).replace(/\n/g, "\n  ")}` : ""}`);
    }
    return ok;
  }

  // A list of findings: none is the pass.
  none(findings, what) {
    return this.check(findings.length === 0, what, findings.join("\n"));
  }
}

// ---- the headless program, for the pictures and the traces -------------------------------
function headless(zekdemo, data, input, frames, workdir) {
  const dir = mkdtempSync(join(workdir, "run-"));
  const trace = join(dir, "trace.jsonl");
  const result = spawnSync(zekdemo, ["--headless", "--data", data, "--input", input, "--frames", join(dir, "frames"),
    "--frame-list", frames.join(",") || "0", "--trace", trace], { stdio: "ignore" });
  const lines = existsSync(trace) ? readFileSync(trace, "utf8").split("\n").filter(Boolean) : [];
  const frame = (n) => PNG.sync.read(readFileSync(join(dir, "frames", `frame_${String(n).padStart(6, "0")}.png`)));
  return { status: result.status, trace: lines, frame };
}

// The page's picture (its RGB, as the machine composed it) against a headless frame.
function samePicture(picture, png) {
  if (!picture || picture.width !== png.width || picture.height !== png.height) return false;
  const rgb = Buffer.from(picture.rgb, "base64");
  for (let i = 0, j = 0; i < png.width * png.height; i++, j += 4) {
    if (rgb[i * 3] !== png.data[j] || rgb[i * 3 + 1] !== png.data[j + 1] || rgb[i * 3 + 2] !== png.data[j + 2]) return false;
  }
  return true;
}

function differing(picture, png) {
  if (!picture) return "no picture on the page";
  if (picture.width !== png.width || picture.height !== png.height) return `${picture.width}x${picture.height} against ${png.width}x${png.height}`;
  const rgb = Buffer.from(picture.rgb, "base64");
  let count = 0;
  for (let i = 0; i < png.width * png.height; i++) {
    if (rgb[i * 3] !== png.data[i * 4] || rgb[i * 3 + 1] !== png.data[i * 4 + 1] || rgb[i * 3 + 2] !== png.data[i * 4 + 2]) count++;
  }
  return `${count} of ${png.width * png.height} pixels differ`;
}

// ---- the journey over one page ------------------------------------------------------------
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class Journey {
  constructor(session, checks, context) {
    this.page = session;
    this.checks = checks;
    Object.assign(this, context);
  }

  async centre(id) {
    const box = await this.page.eval(`(() => { const e = document.getElementById(${JSON.stringify(id)});
      if (!e) return null; const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    if (!box) throw new Error(`no #${id} on the page`);
    return box;
  }

  // Presses a control where a person would: at its centre, by touch on a touch screen.
  async press(id) {
    // Out of sight, a person scrolls to it first (the layout check tells where that
    // should not be needed).
    await this.page.eval(`(() => { const e = document.getElementById(${JSON.stringify(id)}); const r = e.getBoundingClientRect();
      if (r.top < 0 || r.bottom > innerHeight || r.left < 0 || r.right > document.documentElement.clientWidth) e.scrollIntoView({ block: "nearest" }); return true; })()`);
    const [x, y] = await this.centre(id);
    await this.page.press(x, y);
  }

  // The bar back in sight, as a person brings it: the pointer moved over the picture, or
  // on a touch screen a touch on the stage that is no tap on a control.
  async wakeBar() {
    const [x, y, height] = await this.page.eval(`(() => { const r = document.getElementById("picture").getBoundingClientRect();
      return [r.left + r.width / 2, Math.min(Math.max(r.top + r.height / 2, 8), innerHeight - 8), innerHeight]; })()`);
    if (y > 6 && y < height - 6) {
      await this.page.hover(x, y - 5);
      await this.page.hover(x, y);
    }
    await this.page.eval(`document.getElementById("stage").dispatchEvent(new Event("touchstart")), true`);
  }

  async loadLook() {
    const present = await this.page.eval("Boolean(window.zekLook && window.axe)");
    if (!present) await this.page.eval(`(() => { (0, eval)(${JSON.stringify(LOOK + "\n" + AXE)}); return true; })()`);
  }

  // The checks of what a person sees, at one step.
  async look(step, { next = [], tab = false } = {}) {
    await this.loadLook();
    await sleep(350); // the bar's fade and the layout's next frame
    // A finger's sizes where the page sees a touch screen (an engine without touch
    // emulation shows the page a mouse at every size).
    const touch = this.size.touch && this.page.touch;
    const at = `${step}:`;
    this.checks.none(await this.page.eval(`zekLook.layout(${JSON.stringify({ next, touch })})`),
      `${at} no control covers another or the picture, each in the screen${touch ? ", each at least 44x44" : ""}`);
    this.checks.none(await this.page.eval("zekLook.textContrast()"), `${at} text contrast at least 4.5:1`);
    this.checks.none(await this.drawnContrast(), `${at} the menus and buttons as the engine draws them: contrast at least 4.5:1`);
    const axe = await this.page.eval(`axe.run(document, { resultTypes: ["violations"] }).then((r) => r.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => v.id + " (" + v.impact + "): " + v.nodes.map((n) => n.target.join(" ")).slice(0, 6).join(", ")))`);
    this.checks.none(axe, `${at} axe-core: no serious or critical violation`);
    if (tab) await this.tabWalk(step);
  }

  // Each drawn menu and button: the colour the engine painted most inside it (its
  // background), against its text colour.
  async drawnContrast() {
    // Read at the top of the page: not every engine's screenshot follows a scrolled page.
    const scrolled = await this.page.eval("[scrollX, scrollY]");
    if (scrolled[0] || scrolled[1]) await this.page.eval("(scrollTo(0, 0), true)");
    const controls = await this.page.eval("zekLook.drawnControls()");
    const shot = PNG.sync.read(await this.page.screenshot());
    if (scrolled[0] || scrolled[1]) await this.page.eval(`(scrollTo(${scrolled[0]}, ${scrolled[1]}), true)`);
    const scale = shot.width / this.size.width;
    const findings = [];
    // Only what is in sight: the layout check tells of the rest.
    const inSight = (c) => c.left >= 0 && c.top >= 0 && c.left + c.width <= this.size.width && c.top + c.height <= this.size.height;
    for (const control of controls.filter(inSight)) {
      const counts = new Map();
      const x0 = Math.max(0, Math.ceil((control.left + 3) * scale));
      const x1 = Math.min(shot.width, Math.floor((control.left + control.width - 3) * scale));
      const y0 = Math.max(0, Math.ceil((control.top + 3) * scale));
      const y1 = Math.min(shot.height, Math.floor((control.top + control.height - 3) * scale));
      for (let y = y0; y < y1; y++) {
        for (let x = x0; x < x1; x++) {
          const i = (y * shot.width + x) * 4;
          const key = (shot.data[i] << 16) | (shot.data[i + 1] << 8) | shot.data[i + 2];
          counts.set(key, (counts.get(key) ?? 0) + 1);
        }
      }
      if (counts.size === 0) continue;
      const [drawn] = [...counts.entries()].sort((a, b) => b[1] - a[1])[0];
      const behind = [drawn >> 16, (drawn >> 8) & 255, drawn & 255];
      const ratio = await this.page.eval(`zekLook.contrast(${JSON.stringify(control.colour)}, ${JSON.stringify(behind)})`);
      if (ratio < 4.5) findings.push(`${control.name}: text ${control.colour} drawn on ${behind}, contrast ${ratio.toFixed(2)}:1`);
    }
    return findings;
  }

  // A walk with Tab from the top of the page: each control in sight is reached, in the
  // page's order, each with a ring that shows the focus. The walk begins at a mark at the
  // top of the page (a browser goes on from wherever the focus last was) and ends at the
  // last control: a Tab past it leaves the page for the browser's own controls, as in
  // any browser, and headless Firefox hands the keys back to the page only in part.
  async tabWalk(step) {
    const expected = await this.page.eval(`(() => {
      document.activeElement && document.activeElement.blur();
      const mark = document.createElement("span");
      mark.id = "zek-walk-start";
      mark.tabIndex = -1;
      document.body.prepend(mark);
      mark.focus({ preventScroll: true });
      return zekLook.tabOrder(); })()`);
    const reached = [];
    const findings = [];
    for (let i = 0; i < expected.length + 3 && reached.length < expected.length; i++) {
      await this.page.key("Tab");
      const focus = await this.page.eval("zekLook.focused()");
      if (!focus || focus.id === "zek-walk-start") continue;
      if (reached.includes(focus.id)) break;
      reached.push(focus.id);
      if (!focus.ring) findings.push(`${focus.id} has the focus with no ring to show it`);
      if (focus.id === expected[expected.length - 1]) break;
    }
    const missing = expected.filter((id) => !reached.includes(id));
    if (missing.length) findings.push(`not reached by Tab: ${missing.join(", ")} (reached: ${reached.join(", ") || "nothing"})`);
    const inOrder = reached.filter((id) => expected.includes(id));
    if (inOrder.join() !== expected.filter((id) => reached.includes(id)).join()) {
      findings.push(`Tab's order ${inOrder.join(", ")} is not the page's ${expected.join(", ")}`);
    }
    // The walk scrolled the page to the controls below the stage; a person scrolls
    // back before going on.
    await this.page.eval(`(document.activeElement && document.activeElement.blur(),
      document.getElementById("zek-walk-start").remove(), window.scrollTo(0, 0), true)`);
    this.checks.none(findings, `${step}: Tab reaches every control in the page's order, the focus shown`);
  }

  async words() {
    return this.page.eval("document.body.innerText");
  }

  async muteWords() {
    return this.page.eval(`(() => { const b = document.getElementById("mute"); return b && !b.closest("[hidden]") && !b.disabled ? b.textContent.trim() : ""; })()`);
  }

  async pausedPicture(what) {
    const still = "zek.player.paused && !zek.player.seeking && zek.shownFrame === zek.player.frame && zek.player.frame";
    let frame = await this.page.waitFor(still, `${what}: paused`);
    // Settled: the same frame shown a little later.
    await sleep(300);
    frame = await this.page.waitFor(still, `${what}: paused`);
    const seen = await this.page.eval("({ frame: zek.player.frame, shown: zek.shownFrame, picture: zek.picture(), input: zek.inputLog.join(',') })");
    const run = headless(this.zekdemo, this.data, seen.input, [seen.frame], this.workdir);
    this.checks.check(seen.shown === seen.frame && samePicture(seen.picture, run.frame(seen.frame)),
      `${what}: the picture at frame ${seen.frame} equals the headless frame`,
      `input ${seen.input}; shown ${seen.shown}; ${differing(seen.picture, run.frame(seen.frame))}`);
    return seen.frame;
  }

  async endedAsHeadless(what) {
    const ended = await this.page.waitFor("zek.ended", `${what}: the end`);
    const run = await this.page.eval("zek.run");
    const headlessRun = headless(this.zekdemo, this.data, run.inputLog.join(","), [], this.workdir);
    this.checks.check(ended.status === 0 && JSON.stringify(run.traceLines) === JSON.stringify(headlessRun.trace)
      && headlessRun.status === 0 && run.traceLines.at(-1).includes('"exit"'),
      `${what}: the show ended through its exit path, its trace the headless run's for the same input`,
      `${JSON.stringify(ended)} ${run.inputLog.join(",")}: ${run.traceLines.length} lines / ${headlessRun.trace.length}`);
  }

  // Presses a control as a person does and waits for what it should do; where the
  // press does not do it (another control took it), that fails, and the control is
  // clicked from the page's side so that the journey goes on.
  async act(id, effect, what, seconds = 10) {
    await this.press(id);
    let done = await this.page.waitFor(effect, what, seconds).catch(() => null);
    this.checks.check(done !== null, `a press on #${id} ${what}`,
      `${await this.page.eval(`(() => { const e = document.getElementById(${JSON.stringify(id)}); const r = e.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return "at its centre lies " + (hit ? (hit.id ? "#" + hit.id : hit.tagName) : "nothing"); })()`)}; the status: ${await this.page.eval("zek.status")}`);
    if (done === null) {
      await this.page.eval(`(document.getElementById(${JSON.stringify(id)}).click(), true)`);
      done = await this.page.waitFor(effect, what, 60);
    }
    return done;
  }

  async run() {
    const { page, checks, url } = this;
    const desktop = this.size.name === "desktop";
    const sceneA = "zek.traceLines.some((l) => l.includes('\"scene\":\"A\"'))";
    await page.goto(url);
    await page.waitFor("window.zek && zek.phase === 'setup' && zek.shownFrame >= 20 && !document.getElementById('start').hidden",
      "the setup screen", 60);
    if (page.size.touch && !page.touch && page.engine === "webkit") {
      console.log(`note: [webkit ${page.size.width}x${page.size.height}] WebKitGTK has no touch emulation: the page sees a mouse, no 44x44 check`);
    } else {
      checks.check(page.size.touch === page.touch, `the page sees ${page.size.touch ? "a touch screen" : "a mouse"}`,
        page.touch ? "(pointer: coarse)" : "(pointer: fine)");
    }
    // Firefox's first answer about its output's latency can stop the page for good (the
    // page's scripts, the audio graph and the sound's callback waiting on one another):
    // the page must never ask there. Each question is counted from here on.
    if (page.engine === "firefox") {
      await page.eval(`(() => {
        window.zekLatencyAsked = 0;
        const proto = AudioContext.prototype;
        const ask = proto.getOutputTimestamp;
        proto.getOutputTimestamp = function () { window.zekLatencyAsked++; return ask.call(this); };
        const output = Object.getOwnPropertyDescriptor(proto, "outputLatency");
        Object.defineProperty(proto, "outputLatency", { configurable: true,
          get() { window.zekLatencyAsked++; return output.get.call(this); } });
        return true; })()`);
    }
    await this.look("the setup screen", { next: ["start-sound", "start-silent"] });
    await this.shot("setup");
    checks.check((await this.muteWords()) !== "Sound off", "the setup screen: the mute button does not say the sound is off before any choice",
      await this.muteWords());

    // Link at the setup screen: no link to a moment of the setup.
    await this.press("link");
    await sleep(300);
    const setupWords = await this.words();
    checks.check(!/#t=|#frame=/.test(setupWords) && (await page.eval("zek.phase")) === "setup",
      "Link at the setup screen makes no link to a moment of the setup", setupWords.match(/.*#t=.*/)?.[0] ?? "");

    // Start with sound, pressed where a person presses it.
    await this.act("start-sound", "zek.inputLog.length > 0 && zek.inputLog[0].endsWith(':c')", "starts the show with sound");
    await page.waitFor(`${sceneA} && zek.lastFrame`, "scene A and the survey", 60);
    // Where the bar lies over the picture, it goes out of sight a while after the
    // pointer rests: looked at once it has gone, not while it goes.
    await page.waitFor("!document.getElementById('stage').classList.contains('overlay') || document.getElementById('stage').classList.contains('idle')",
      "the bar out of sight", 10);
    await this.look("mid-show, the bar out of sight");

    // The frame rate, a few seconds of scene A.
    await sleep(1000);
    const from = await page.eval("[zek.shownFrame, performance.now()]");
    await sleep(5000);
    const to = await page.eval("[zek.shownFrame, performance.now()]");
    if (desktop) this.rate = (to[0] - from[0]) / ((to[1] - from[1]) / 1000);

    await this.wakeBar();
    await this.look("mid-show, the bar shown", { next: ["play", "link"] });
    await this.shot("show");
    checks.check((await page.eval("zek.audio && zek.audio.played > 0")) || (await page.eval("zek.soundState")) !== "running",
      "the sound plays once it runs", JSON.stringify(await page.eval("zek.audio")));
    if (page.engine === "firefox") {
      const asked = await page.eval("window.zekLatencyAsked");
      checks.check(asked === 0, "the page never asks Firefox for its output's latency, whose first answer can stop the page",
        `asked ${asked} times`);
    }

    // Link while the show runs; the message line appears.
    await this.wakeBar();
    const before = JSON.stringify(await page.eval("zek.link"));
    await this.act("link", `zek.link && zek.link !== ${before}`, "makes a link to the moment");
    await this.wakeBar();
    await this.look("after Link, the show running");
    if (desktop) {
      // The message line takes room from the picture: the picture must be whole still,
      // with no resize of the window to bring it back.
      const cut = await page.eval("zekLook.layout({}).filter((f) => f.startsWith('the picture'))");
      checks.none(cut, "after Link at 1280x800, the picture is whole (not cropped by the message line)");
    }

    // A drag on the timeline, away from the moment of the link.
    await this.wakeBar();
    const track = await page.eval(`(() => { const r = document.getElementById("timeline").getBoundingClientRect();
      return [r.left, r.top + r.height / 2, r.width]; })()`);
    await page.drag(track[0] + track[2] * 0.2, track[1], track[0] + track[2] * 0.45, track[1]);
    const target = await page.eval(`Math.round(0.45 * (zek.lastFrame - 1))`);
    const sought = await page.waitFor(`!zek.player.seeking && Math.abs(zek.player.frame - ${target}) < 140 && zek.player.frame`,
      "the timeline's seek", 60).catch(() => null);
    checks.check(sought !== null, `a drag on the timeline seeks near frame ${target}`, String(await page.eval("zek.player.frame")));
    checks.check(!(await this.words()).includes("Link copied"), "after a seek away, no stale \"Link copied\" words",
      (await this.words()).match(/.*Link copied.*/)?.[0]);

    // The next scene.
    await this.wakeBar();
    const scene = JSON.stringify((await page.eval("zek.player.scene")) ?? "");
    await this.act("scene-next", `!zek.player.seeking && zek.player.scene && zek.player.scene > ${scene} && zek.player.scene`,
      `goes on from scene ${scene} to the next`, 60);

    // Pause, a step, Link while paused.
    await this.wakeBar();
    await this.act("play", "zek.player.paused", "pauses the show");
    const paused = await this.pausedPicture("paused");
    await this.wakeBar();
    await this.act("step", `zek.player.frame === ${paused + 1}`, "steps a frame on", 30);
    await this.pausedPicture("a step on");
    await this.wakeBar();
    const earlier = JSON.stringify(await page.eval("zek.link"));
    await this.act("link", `zek.link && zek.link !== ${earlier}`, "makes a link to the paused moment");
    await sleep(300);
    await this.wakeBar();
    await this.look("paused, after Link", { tab: true });
    // From the keyboard: Enter on the focused step button steps as a press does.
    const stepFrom = await page.eval("document.getElementById('step').focus(), zek.player.frame");
    await page.key("Enter");
    const stepped = await page.waitFor(`zek.player.frame === ${stepFrom + 1}`, "a step from the keyboard", 5).catch(() => null);
    checks.check(stepped !== null, "paused: Enter on the focused step button steps a frame on",
      `frame ${await page.eval("zek.player.frame")} after ${stepFrom}`);
    await page.eval("(document.activeElement && document.activeElement.blur(), true)");

    // End while paused.
    await this.wakeBar();
    await this.act("end", "zek.ended", "ends the paused show", 30);
    await this.endedAsHeadless("End while paused");
    await this.afterTheEnd("after the end");
    await this.shot("ended");

    // Play again, Start in silence.
    await this.act("again", "zek.phase === 'setup' && !document.getElementById('start').hidden", "brings the setup screen again", 60);
    await this.look("the setup screen again", { next: ["start-sound", "start-silent"] });
    await this.act("start-silent", "zek.inputLog.length > 0 && !zek.inputLog[0].endsWith(':c')", "starts the show in silence");
    await page.waitFor(sceneA, "scene A in silence", 60);
    await sleep(500);
    const silentMute = await this.muteWords();
    checks.check(silentMute !== "Sound", "in a silent show, the mute button does not say the sound is on", silentMute);

    // The inspector.
    await this.wakeBar();
    await this.act("inspector-button", "zek.inspector.open && zek.inspector.frame >= 0", "opens the inspector with its views", 30);
    await this.wakeBar();
    await this.look("the inspector open", { next: ["inspector-button", "end"] });
    await this.wakeBar();
    await this.act("inspector-button", "!zek.inspector.open", "shuts the inspector");

    // End while running.
    await this.wakeBar();
    await this.act("end", "zek.ended", "ends the running show", 30);
    await this.endedAsHeadless("End while running");
    await this.afterTheEnd("after the end of the silent show");
  }

  async afterTheEnd(step) {
    const { page, checks } = this;
    await sleep(300);
    await this.look(step, { next: ["again"], tab: step === "after the end" });
    const words = await this.words();
    checks.check(/The show has ended/.test(words), `${step}: the status tells that the show has ended`, words.slice(0, 300));
    checks.check(!words.includes("Link copied"), `${step}: no stale "Link copied" words`, words.match(/.*Link copied.*/)?.[0]);
    const mute = await this.muteWords();
    checks.check(mute !== "Sound off", `${step}: the mute button does not say the sound is off`, mute);
    const marks = await page.eval("zekLook.layout({}).filter((f) => f.startsWith(\"the timeline's letter\"))");
    checks.none(marks, `${step}: the timeline's letters keep off the picture`);
  }

  async shot(step) {
    if (!this.shots || !this.size.touch) return;
    mkdirSync(this.shots, { recursive: true });
    writeFileSync(join(this.shots, `${this.page.engine}-${this.size.name}-${step}.png`), await this.page.screenshot());
  }
}

// A page where the engine has no element fullscreen: Fullscreen makes the stage fill
// the screen and the picture as wide or as tall as the screen (but for a margin), or
// is not offered.
async function checkNoFullscreen(session, checks, url) {
  await session.goto(`${url}?without=nofullscreen`);
  await session.waitFor("window.zek && zek.phase === 'setup' && zek.shownFrame >= 20", "the setup screen", 60);
  const journey = new Journey(session, checks, {});
  const offered = await session.eval(`(() => { const b = document.getElementById("fullscreen");
    return Boolean(b && !b.closest("[hidden]") && getComputedStyle(b).display !== "none" && getComputedStyle(b).visibility === "visible"); })()`);
  if (!offered) {
    checks.check(true, "without element fullscreen, the Fullscreen button is not offered");
    return;
  }
  await journey.press("fullscreen");
  await sleep(500);
  const stage = await session.eval(`(() => { const r = document.getElementById("stage").getBoundingClientRect();
    const p = document.getElementById("picture").getBoundingClientRect();
    return { stage: [r.left, r.top, r.width, r.height], picture: [p.width, p.height], w: document.documentElement.clientWidth, h: innerHeight }; })()`);
  const [left, top, width, height] = stage.stage;
  const fills = Math.abs(left) < 1 && Math.abs(top) < 1 && Math.abs(width - stage.w) < 2 && Math.abs(height - stage.h) < 2
    && (stage.picture[0] >= 0.98 * stage.w || stage.picture[1] >= 0.98 * stage.h);
  checks.check(fills, "without element fullscreen, Fullscreen makes the stage and the picture fill the screen",
    JSON.stringify(stage));
}

// A machine whose sound cannot start: the status does not ask for a click that cannot help.
async function checkNoSoundDevice(session, checks, url) {
  await session.goto(`${url}?without=nosound`);
  await session.waitFor("window.zek && zek.phase === 'setup' && zek.shownFrame >= 20 && !document.getElementById('start').hidden",
    "the setup screen", 60);
  const journey = new Journey(session, checks, {});
  await session.eval("document.getElementById('start-sound').click(), true");
  await session.waitFor("zek.phase === 'running' && zek.traceLines.some((l) => l.includes('\"scene\":\"A\"'))", "the show without sound", 60);
  await journey.press("picture");
  // A request to start the sound that is never answered counts as refused after a
  // while: the words are read after that.
  await sleep(2500);
  const words = await session.eval("document.body.innerText");
  checks.check(!/until you click or tap/.test(words) && !/click or tap anywhere/.test(words),
    "with no sound device, the page does not ask for a click that cannot start the sound", words.match(/.*click or tap.*/)?.[0]);
}

async function runEngine(name, options) {
  const checks = new Checks(`[${name}]`);
  const missing = engineMissing(name);
  if (missing) {
    console.log(`SKIP ${name}: ${missing}; the other engines run`);
    return { name, skipped: missing };
  }
  let engine;
  let rate = null;
  try {
    for (const size of options.journey ? options.sizes : []) {
      const label = `[${name} ${size.width}x${size.height}]`;
      let sizeChecks;
      // A driver that stalls on an action while the page's scripts go on is the driver's
      // or the browser's fault, not the page's: the size is run once more in a fresh
      // browser, said as a note with what the page showed, and that run's checks count.
      // A page that stopped, or a second stall, fails.
      for (let attempt = 1; attempt <= 2; attempt++) {
        sizeChecks = new Checks(label);
        // A browser of its own for each size: a touch screen is the browser's, not the page's.
        await engine?.close().catch(() => {});
        engine = await startEngine(name, { touch: size.touch });
        const session = await engine.open(size);
        const journey = new Journey(session, sizeChecks, { ...options, size, url: options.url });
        let stall = null;
        try {
          await journey.run();
          if (journey.rate) rate = journey.rate;
          const errors = await session.eval("window.zekErrors || []");
          sizeChecks.none(errors, "the console holds no error");
        } catch (error) {
          if (error instanceof InputStall && error.pageWentOn && attempt === 1) stall = error;
          else sizeChecks.check(false, "the journey went on to its end", error.stack ?? String(error));
        }
        await session.close();
        if (!stall) break;
        console.log(`note: ${label} ${stall.message.replace(/\n/g, "\n  ")}\n  the size is run again in a fresh browser`);
      }
      checks.passed += sizeChecks.passed;
      checks.failed += sizeChecks.failed;
      checks.failures.push(...sizeChecks.failures);
    }
    const phone = new Checks(`[${name} 390x844]`);
    await engine?.close().catch(() => {});
    engine = await startEngine(name, { touch: true });
    for (const check of [checkNoFullscreen, checkNoSoundDevice]) {
      const session = await engine.open(SIZES[2]);
      try {
        await check(session, phone, options.url);
      } catch (error) {
        phone.check(false, `${check.name} went on to its end`, error.stack ?? String(error));
      }
      await session.close();
    }
    checks.passed += phone.passed;
    checks.failed += phone.failed;
    checks.failures.push(...phone.failures);
  } catch (error) {
    checks.check(false, `${name} started and ran`, error.stack ?? String(error));
  } finally {
    if (engine) await engine.close().catch(() => {});
  }
  return { name, rate, passed: checks.passed, failed: checks.failed, failures: checks.failures };
}

async function main() {
  const args = process.argv.slice(2);
  const option = (flag, fallback) => {
    const at = args.indexOf(flag);
    return at >= 0 ? args.splice(at, 2)[1] : fallback;
  };
  const engines = option("--engines", Object.keys(ENGINES).join(",")).split(",");
  const sizeNames = option("--sizes", SIZES.map((s) => `${s.width}x${s.height}`).join(",")).split(",");
  const shots = option("--shots", null);
  // --platform-only: only the pages without fullscreen and without a sound device.
  const journey = !args.includes("--platform-only");
  if (!journey) args.splice(args.indexOf("--platform-only"), 1);
  if (args.length !== 2) {
    console.log("usage: journey.mjs SITE_DIR ZEKDEMO [--engines chromium,firefox,webkit] [--sizes 1280x800,...] [--shots DIR]");
    return 2;
  }
  const [site, zekdemo] = args.map((a) => resolve(a));
  const sizes = sizeNames.map((n) => SIZES.find((s) => `${s.width}x${s.height}` === n) ?? (() => { throw new Error(`no size ${n}`); })());
  const stop = await startSurroundings();
  const server = await startServer(site);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const workdir = mkdtempSync(join(tmpdir(), "zek-journey-runs-"));
  const results = [];
  try {
    for (const name of engines) {
      results.push(await runEngine(name, { sizes, url, site, zekdemo, data: join(site, "data"), workdir, shots, journey }));
    }
  } finally {
    server.close();
    stop();
    rmSync(workdir, { recursive: true, force: true });
  }
  let failed = 0;
  let passed = 0;
  console.log("== the journey, per engine");
  for (const result of results) {
    if (result.skipped) {
      console.log(`${result.name}: not run: ${result.skipped}`);
      continue;
    }
    const rate = result.rate ? `${result.rate.toFixed(2)} frames a second (the machine's: ${FRAMES_PER_SECOND.toFixed(3)})` : "no frame rate measured";
    console.log(`figure: ${result.name} ran the show at ${rate}`);
    console.log(`${result.name}: ${result.passed} passed, ${result.failed} failed`);
    passed += result.passed;
    failed += result.failed;
  }
  console.log(`journey: ${passed} passed, ${failed} failed`);
  return failed ? 1 : 0;
}

process.exitCode = await main();
