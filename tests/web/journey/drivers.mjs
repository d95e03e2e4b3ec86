// One small interface over three browser engines, for the page's journey:
// Chromium (over the DevTools protocol) and Firefox ESR (over WebDriver BiDi), both
// through puppeteer-core, and WebKitGTK through WebKitWebDriver (selenium-webdriver).
//
// A session shows one page at one size; every script it runs in the page is an
// expression whose value (or promise's value) comes back through JSON. Points are in
// the page's CSS pixels from its viewport's top left.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { createServer } from "node:net";
import { join } from "node:path";

export const ENGINES = {
  chromium: { executable: "/usr/bin/chromium", package: "chromium" },
  firefox: { executable: "/usr/bin/firefox-esr", package: "firefox-esr" },
  webkit: { executable: "/usr/bin/WebKitWebDriver", package: "webkit2gtk-driver",
    browser: "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser" },
};

export function engineMissing(name) {
  const engine = ENGINES[name];
  if (!existsSync(engine.executable)) return `${engine.executable} (Debian's ${engine.package}) is not installed`;
  if (engine.browser && !existsSync(engine.browser)) return `${engine.browser} is not installed`;
  return null;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The driver's input that did not come back: Firefox's driver answers an action only
// once the page has drawn its next animation frame after it. What the page and the
// browser showed then goes with it, so that a reader can tell a page that stopped (its
// scripts or its frames) from a driver that did.
export class InputStall extends Error {
  constructor(what, seconds, state, browserLines) {
    super(`${what}: the driver did not answer in ${seconds} s; the page then: ${JSON.stringify(state)}` +
      (browserLines.length ? `\nthe browser's last words:\n${browserLines.join("\n")}` : ""));
    this.name = "InputStall";
    this.state = state;
  }

  // The page's scripts went on (it answered one): the stall was the driver's or the
  // browser's, whose drawing of frames and sight of the page the state tells. A page
  // whose scripts stopped does not answer.
  get pageWentOn() {
    return this.state.answered === true;
  }
}

// A promise's value, or `fallback` once `ms` have passed.
const within = (promise, ms, fallback) => Promise.race([promise, sleep(ms).then(() => fallback)]);

// What this process started, ended with it however it ends.
const children = new Set();
function started(child) {
  children.add(child);
  child.on("exit", () => children.delete(child));
  return child;
}
process.on("exit", () => {
  for (const child of children) child.kill("SIGKILL");
});
for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => process.exit(signal === "SIGINT" ? 130 : 143));

// Evaluated in the page: the expression's value, awaited, as JSON.
const wrapped = (expression) =>
  `Promise.resolve().then(() => (${expression})).then((value) => JSON.stringify(value === undefined ? null : value))`;

class Session {
  constructor(engine, size) {
    this.engine = engine;
    this.size = size;
    this.touch = false; // whether the page sees a touch screen (pointer: coarse)
  }

  async waitFor(expression, what, seconds = 30) {
    const deadline = Date.now() + seconds * 1000;
    let last = null;
    for (;;) {
      try {
        last = await this.eval(expression);
        if (last) return last;
      } catch (error) {
        last = String(error);
      }
      if (Date.now() > deadline) throw new Error(`waited ${seconds} s for ${what} (${JSON.stringify(last)?.slice(0, 300)})`);
      await sleep(50);
    }
  }
}

// ---- Chromium and Firefox: puppeteer-core --------------------------------------------------
class PuppeteerSession extends Session {
  static async start(engine, { touch }) {
    const { default: puppeteer } = await import("puppeteer-core");
    const chromiumFlags = ["--no-first-run", "--disable-gpu", "--disable-quic", "--disable-background-networking",
      "--disable-component-update",
      // Chromium's sandbox cannot start as root (CI runs as root), nor as a user where a
      // container gives no user namespaces: the page is our own.
      "--no-sandbox"];
    const options = engine === "firefox"
      ? { browser: "firefox", executablePath: ENGINES.firefox.executable, headless: true,
          // Headless, it needs no display, and is kept off the X server that WebKit's
          // sessions use.
          env: Object.fromEntries(Object.entries(process.env).filter(([name]) => name !== "DISPLAY")),
          extraPrefsFirefox: {
            // A phone's screen: a finger for a pointer, touch events, scroll bars over the page.
            ...(touch ? { "ui.primaryPointerCapabilities": 1, "ui.allPointerCapabilities": 1, "dom.w3c_touch_events.enabled": 1,
              "ui.useOverlayScrollbars": 1 } : {}) } }
      : { browser: "chrome", executablePath: ENGINES.chromium.executable, headless: true, args: chromiumFlags };
    // Puppeteer's own signal handlers would close the browser and leave this process
    // running: the handlers above end it, and puppeteer ends the browser on exit.
    const browser = await puppeteer.launch({ ...options, protocolTimeout: 45_000, handleSIGINT: false, handleSIGTERM: false });
    // The browser's last lines on its error stream, told when its driver stalls.
    const browserLines = [];
    browser.process()?.stderr?.on("data", (chunk) => {
      browserLines.push(...String(chunk).split("\n").filter((line) => line.trim()).map((line) => line.slice(0, 300)));
      browserLines.splice(0, Math.max(0, browserLines.length - 20));
    });
    return { close: () => browser.close(), open: (size) => PuppeteerSession.open(engine, browser, size, browserLines) };
  }

  static async open(engine, browser, size, browserLines) {
    const session = new PuppeteerSession(engine, size);
    session.browserLines = browserLines;
    session.page = await browser.newPage();
    await session.page.setViewport({ width: size.width, height: size.height, hasTouch: size.touch,
      isMobile: size.touch, isLandscape: size.width > size.height });
    return session;
  }

  async goto(url) {
    await this.page.goto(url, { waitUntil: "load" });
    this.touch = await this.eval("matchMedia('(pointer: coarse)').matches");
  }

  async eval(expression) {
    return JSON.parse(await this.page.evaluate(wrapped(expression)));
  }

  async press(x, y) {
    if (this.touch) {
      try {
        await this.#input("a tap", this.page.touchscreen.tap(x, y));
        return;
      } catch (error) {
        if (error instanceof InputStall) throw error;
        // an engine without touch input: the mouse, at the same point
      }
    }
    await this.#input("a click", this.page.mouse.click(x, y));
  }

  async hover(x, y) {
    await this.#input("a pointer's move", this.page.mouse.move(x, y));
  }

  async drag(x0, y0, x1, y1) {
    const mouse = this.page.mouse;
    await this.#input("a drag", (async () => {
      await mouse.move(x0, y0);
      await mouse.down();
      for (let i = 1; i <= 5; i++) await mouse.move(x0 + (x1 - x0) * i / 5, y0 + (y1 - y0) * i / 5);
      await mouse.up();
    })());
  }

  async key(name) {
    await this.#input(`the key ${name}`, this.page.keyboard.press(name));
  }

  // An action given to the driver, which has 20 s to answer.
  async #input(what, action) {
    const seconds = 20;
    const stalled = Symbol("stalled");
    const result = await within(action, seconds * 1000, stalled);
    if (result !== stalled) return;
    action.catch(() => {}); // its late failure is told here, not as an unhandled one
    throw new InputStall(what, seconds, await this.#pageState(), this.browserLines ?? []);
  }

  // Whether the page answers a script, draws frames, is in sight and has the focus.
  async #pageState() {
    const probe = this.page.evaluate(`Promise.race([
        new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(() => drawn(true)))),
        new Promise((none) => setTimeout(() => none(false), 2000)),
      ]).then((frames) => JSON.stringify({ answered: true, frames, visibility: document.visibilityState,
        focus: document.hasFocus(), phase: window.zek?.phase, shownFrame: window.zek?.shownFrame }))`);
    probe.catch(() => {});
    const text = await within(probe, 5000, null);
    return text ? JSON.parse(text) : { answered: false };
  }

  async screenshot() {
    return Buffer.from(await this.page.screenshot({ type: "png" }));
  }

  async close() {
    await this.page.close().catch(() => {});
  }
}

// ---- WebKitGTK: WebKitWebDriver's MiniBrowser under Xvfb -----------------------------------
// MiniBrowser's window has a least width, wider than a phone: the page is shown in a
// frame of the size asked for at the top left of a larger window, which the frame's page
// sees as its viewport (its media queries, its vw and vh). WebKitGTK has no touch
// emulation: on the touch sizes it is driven by the mouse.
class WebKitSession extends Session {
  static async start() {
    const { Builder } = await import("selenium-webdriver");
    const port = await freePort();
    const driverProcess = started(spawn(ENGINES.webkit.executable, [`--port=${port}`], { stdio: "ignore" }));
    const capabilities = { browserName: "MiniBrowser",
      "webkitgtk:browserOptions": { binary: ENGINES.webkit.browser, args: ["--automation"] } };
    // The driver takes a moment to listen; a browser that does not come is given up.
    let driver = null;
    for (let tries = 0; driver === null; tries++) {
      try {
        driver = await Promise.race([
          new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build(),
          sleep(60_000).then(() => { throw new Error("WebKitWebDriver started no browser in 60 s"); }),
        ]);
      } catch (error) {
        if (tries >= 50 || driverProcess.exitCode !== null || /no browser/.test(error.message)) {
          driverProcess.kill();
          throw error;
        }
        await sleep(200);
      }
    }
    await driver.manage().window().setRect({ x: 0, y: 0, width: 1400, height: 1000 });
    await driver.manage().setTimeouts({ script: 120_000 });
    return {
      close: async () => {
        await driver.quit().catch(() => {});
        driverProcess.kill();
      },
      open: async (size) => {
        const session = new WebKitSession("webkit", size);
        session.driver = driver;
        return session;
      },
    };
  }

  async goto(url) {
    const driver = this.driver;
    await driver.switchTo().defaultContent();
    const frame = new URL("/__frame", url);
    frame.searchParams.set("src", url);
    frame.searchParams.set("w", this.size.width);
    frame.searchParams.set("h", this.size.height);
    await driver.get(frame.href);
    await driver.wait(async () => (await driver.findElements({ css: "iframe" })).length > 0, 10_000);
    await driver.switchTo().frame(0);
    await this.waitFor("document.readyState === 'complete'", "the page loaded");
    this.touch = await this.eval("matchMedia('(pointer: coarse)').matches");
  }

  async eval(expression) {
    const script = `const done = arguments[arguments.length - 1];
      ${wrapped(expression)}.then(done, (error) => done(JSON.stringify({ evalError: String(error) })));`;
    const text = await this.driver.executeAsyncScript(script);
    const value = JSON.parse(text);
    if (value && typeof value === "object" && "evalError" in value) throw new Error(value.evalError);
    return value;
  }

  async #actions() {
    return this.driver.actions({ async: true });
  }

  async press(x, y) {
    const actions = await this.#actions();
    await actions.move({ x: Math.round(x), y: Math.round(y), origin: "viewport" }).press().release().perform();
  }

  async hover(x, y) {
    const actions = await this.#actions();
    await actions.move({ x: Math.round(x), y: Math.round(y), origin: "viewport" }).perform();
  }

  async drag(x0, y0, x1, y1) {
    let actions = (await this.#actions()).move({ x: Math.round(x0), y: Math.round(y0), origin: "viewport" }).press();
    for (let i = 1; i <= 5; i++) {
      actions = actions.move({ x: Math.round(x0 + (x1 - x0) * i / 5), y: Math.round(y0 + (y1 - y0) * i / 5), origin: "viewport" });
    }
    await actions.release().perform();
  }

  async key(name) {
    const { Key } = await import("selenium-webdriver");
    const key = { Tab: Key.TAB, Enter: Key.ENTER, Space: " ", End: Key.END }[name] ?? name;
    await (await this.#actions()).sendKeys(key).perform();
  }

  async screenshot() {
    // The window's viewport, the frame at its top left: cut to the frame's size.
    const { PNG } = await import("pngjs");
    const whole = PNG.sync.read(Buffer.from(await this.driver.takeScreenshot(), "base64"));
    const { width, height } = this.size;
    const cut = new PNG({ width, height });
    PNG.bitblt(whole, cut, 0, 0, Math.min(width, whole.width), Math.min(height, whole.height), 0, 0);
    return PNG.sync.write(cut);
  }

  async close() {
    await this.driver.switchTo().defaultContent().catch(() => {});
    await this.driver.get("about:blank").catch(() => {});
  }
}

function freePort() {
  return new Promise((found) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => found(port));
    });
  });
}

export async function startEngine(name, options = {}) {
  return name === "webkit" ? WebKitSession.start(options) : PuppeteerSession.start(name, options);
}

// ---- what the browsers need around them: a display for WebKit, a sound device ------------
export async function startSurroundings() {
  const stops = [];
  const env = {};
  const runtime = mkdtempSync(join(tmpdir(), "zek-journey-"));
  // A PulseAudio server of our own with a null sink: a sound device for Firefox and WebKit.
  if (existsSync("/usr/bin/pulseaudio")) {
    const pulseDir = join(runtime, "pulse");
    // No real-time threads: a test's sound device needs none, and on a loaded machine a
    // real-time thread of the server's could hold back the browsers' own.
    const pulse = started(spawn("/usr/bin/pulseaudio", ["--daemonize=no", "--exit-idle-time=-1", "-n",
      "--realtime=no", "--high-priority=no",
      "--load=module-null-sink sink_name=zek_null", `--load=module-native-protocol-unix socket=${pulseDir}.socket`,
      "--load=module-always-sink"], { stdio: "ignore", env: { ...process.env, PULSE_RUNTIME_PATH: pulseDir, HOME: runtime } }));
    stops.push(() => pulse.kill());
    // Ready once its socket is there: a browser started before would find no device.
    for (let waited = 0; waited < 5000 && !existsSync(`${pulseDir}.socket`) && pulse.exitCode === null; waited += 50) await sleep(50);
    env.PULSE_SERVER = `unix:${pulseDir}.socket`;
  }
  if (existsSync("/usr/bin/Xvfb")) {
    // The server picks a free display and tells its number.
    const xvfb = started(spawn("/usr/bin/Xvfb", ["-displayfd", "1", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
      { stdio: ["ignore", "pipe", "ignore"] }));
    stops.push(() => xvfb.kill());
    const display = await new Promise((told) => {
      let text = "";
      xvfb.stdout.on("data", (chunk) => {
        text += chunk;
        if (text.includes("\n")) told(text.trim());
      });
      xvfb.on("exit", () => told(null));
    });
    if (display !== null) env.DISPLAY = `:${display}`;
  }
  Object.assign(process.env, env);
  return () => {
    for (const stop of stops) stop();
    spawnSync("rm", ["-rf", runtime]);
  };
}
