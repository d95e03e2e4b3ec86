// The picture: the module's frames on the canvas at 4:3 (display.js), scaled as the
// viewer chose, in the largest box the bar and the inspector leave, laid out again
// whenever that room changes size (the window, fullscreen, a line of messages or a
// prompt that comes or goes). The module's
// newest picture is painted at the next animation frame: of two pictures between two
// of the display's frames, only the later is ever seen, and only the band of rows that
// changed since the last paint is uploaded again. It tells "frame" when the canvas
// shows another of the machine's frames, and "layout" when the canvas was laid out.
import { ZekDisplay } from "./display.js";
import { stored, store } from "./settings.js";

export class Picture extends EventTarget {
  shownFrame = -1; // the frame on the canvas
  frameTimes = []; // when each of the first show's early frames was shown (page time, ms)

  #bridge;
  #show;
  #sound;
  #inspector;
  #stage = document.getElementById("stage");
  #screen = document.getElementById("screen");
  #scalingSelect = document.getElementById("scaling");
  #display = new ZekDisplay(document.getElementById("picture"), "sharp");
  #pending = null; // the newest picture, until the animation frame paints it
  #shown = null; // where the picture on the canvas lies in the module's memory
  #animationFrame = 1000 / 60; // the time between two animation frames, as the last paints saw it (ms)
  #lastPaint = -Infinity;
  #layoutQueued = false;
  #prompt = document.getElementById("prompt");

  constructor({ bridge, show, sound, inspector }) {
    super();
    this.#bridge = bridge;
    this.#show = show;
    this.#sound = sound;
    this.#inspector = inspector;
    const query = new URLSearchParams(location.search);
    this.#choose(query.get("look") === "crt" ? "crt" : query.get("scaling") || stored("zek.scaling") || "sharp");
    this.#scalingSelect.addEventListener("change", () => {
      this.#choose(this.#scalingSelect.value);
      store("zek.scaling", this.#scalingSelect.value);
    });
    window.addEventListener("resize", () => this.layout());
    document.addEventListener("fullscreenchange", () => this.layout());
    // The room changes size with anything around it; laid out at the next animation
    // frame, since the canvas's own size can change the room's (upright, it sets it).
    if (window.ResizeObserver) new ResizeObserver(() => this.#queueLayout()).observe(this.#screen);
  }

  #queueLayout() {
    if (this.#layoutQueued) return;
    this.#layoutQueued = true;
    requestAnimationFrame(() => {
      this.#layoutQueued = false;
      this.layout();
    });
  }

  // The picture's scaling, or the CRT look (over sharp scaling).
  #choose(choice) {
    const display = this.#display;
    display.setLook(choice === "crt" ? "crt" : "sharp");
    display.setScaling(choice === "crt" ? "sharp" : choice);
    this.#scalingSelect.value = choice === "crt" ? "crt" : display.scaling;
  }

  // How the picture is drawn, and where on the canvas.
  get state() {
    const display = this.#display;
    return { kind: display.kind, renderer: display.renderer, scaling: display.scaling, look: display.look,
      crtLines: display.crtLines(), rect: display.rect() };
  }

  // The largest 4:3 box of whole device pixels that fits the room the bar leaves; the
  // picture is scaled into it (or, integer scaling, into the middle of it).
  layout() {
    const ratio = window.devicePixelRatio || 1;
    // Fullscreen (or filling the viewport) and sideways on a phone, the bar lies over the
    // running show's picture; while there is something to press under the picture, or
    // the inspector is open, it keeps its own room, and covers nothing.
    const stage = this.#stage;
    const whole = document.fullscreenElement === stage || stage.classList.contains("filled")
      || matchMedia("(orientation: landscape) and (max-height: 540px)").matches;
    stage.classList.toggle("overlay", whole && this.#prompt.hidden && !this.#inspector.open);
    const room = this.#screen.getBoundingClientRect();
    // The inspector's panel, when open, takes its room beside or under it.
    const taken = this.#inspector.room();
    const roomWidth = room.width - taken.width;
    // Upright on a phone, the picture spans the width and the room grows to fit it.
    const height = matchMedia("(orientation: portrait)").matches ? (roomWidth * 3) / 4 : room.height - taken.height;
    let width = Math.floor(Math.min(roomWidth * ratio, (height * ratio * 4) / 3));
    width -= width % 4;
    this.#display.resize(width / ratio, ((width / 4) * 3) / ratio);
    this.dispatchEvent(new Event("layout"));
  }

  // ---- what the module calls ----------------------------------------------------------
  // Frame `frame`'s picture, RGBA at `address` in the module's memory, rows `first` to
  // `last` - 1 changed since the one before.
  showFrame(frame, address, width, height, first, last) {
    const pending = this.#pending;
    if (!pending) {
      requestAnimationFrame((time) => this.#paint(time));
      this.#pending = { frame, address, width, height, first, last };
    } else {
      this.#pending = { frame, address, width, height, first: Math.min(first, pending.first), last: Math.max(last, pending.last) };
    }
    this.sameFrame(frame);
  }

  // The canvas shows frame `frame`: drawn now, or unchanged from an earlier one.
  sameFrame(frame) {
    this.shownFrame = frame;
    if (frame < 1000 && this.#show.runs.length === 1) this.frameTimes[frame] = performance.now(); // the first show's
    this.dispatchEvent(new Event("frame"));
  }

  // How long until a picture handed over now is painted, in seconds: the machine runs
  // at an animation frame, and its picture is painted at the next.
  latency() {
    return this.#animationFrame / 1000;
  }

  #paint(time) {
    const { frame, address, width, height, first, last } = this.#pending;
    this.#pending = null;
    if (time - this.#lastPaint < 50) this.#animationFrame += (time - this.#lastPaint - this.#animationFrame) / 16;
    this.#lastPaint = time;
    this.#sound.noteShown(frame, time);
    // The picture lies in the module's memory until the machine next runs, after this.
    this.#shown = { address, width, height };
    this.#display.show(this.#bridge.memory(address, width * height * 4), width, height, first, last);
  }

  // The picture on the canvas, as the machine composed it: its size, and its RGB
  // pixels, rows top first, in base64.
  pixels() {
    const shown = this.#shown;
    if (!shown) return null;
    const pixels = this.#bridge.memory(shown.address, shown.width * shown.height * 4);
    const chunks = [];
    for (let row = 0; row < shown.height; ++row) {
      const rgb = new Array(shown.width * 3);
      for (let x = 0, at = row * shown.width * 4; x < shown.width; ++x, at += 4) {
        rgb[x * 3] = pixels[at];
        rgb[x * 3 + 1] = pixels[at + 1];
        rgb[x * 3 + 2] = pixels[at + 2];
      }
      chunks.push(String.fromCharCode(...rgb));
    }
    return { width: shown.width, height: shown.height, rgb: btoa(chunks.join("")) };
  }
}
