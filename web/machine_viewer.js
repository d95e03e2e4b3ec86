// The inspector in the page: a button beside the page's others opens a panel beside
// the picture (under it on a narrow screen) with the machine's palette, its video
// memory as the display's mode reads it (the window on display outlined in green, the
// page shown before it in magenta) and its state. The module looks at each frame
// shown while the panel is open, and at once at a paused one; the panel fetches the
// views at the next animation frame. The pointer over a swatch selects its entry and
// tells its 6-bit levels. The inspector tells what the panel shows (window.zek.inspector,
// for tests); opened or shut, or grown, it sends the window a resize for the picture
// to make room (picture.js asks it how much).
const STYLE = `
#inspector { flex: none; display: flex; gap: 8px; max-height: 100%; overflow: auto; align-self: stretch;
  /* Room on the right for a scroll bar that lies over the content (GTK's, a phone's). */
  padding: 0 16px 0 8px;
  color: #ccc; font: 12px/1.3 monospace; box-sizing: border-box; }
#inspector[hidden] { display: none; }
#inspector > div { min-width: 0; }
#inspector canvas { image-rendering: pixelated; image-rendering: crisp-edges; display: block; max-width: 100%; height: auto; }
#inspector pre { margin: 6px 0; white-space: pre-wrap; }
#inspector-entry { min-height: 1.3em; margin: 4px 0; }
/* A narrow screen upright: under the picture, as tall as leaves the bar on the screen,
   scrolled within. Sideways: beside it, at most half the width. */
@media (max-width: 900px) and (orientation: portrait) {
  #screen.inspecting { flex-direction: column; }
  #screen.inspecting #inspector { max-height: 45%; width: 100%; }
}
@media (orientation: portrait) {
  #screen.inspecting #inspector { max-height: 34vh; max-height: 34dvh; }
}
@media (orientation: landscape) and (max-width: 900px) {
  #screen.inspecting #inspector { max-width: 50%; flex-wrap: wrap; align-content: flex-start; }
}`;

export class Inspector {
  open = false;
  frame = -1; // of the views on the panel
  selected = -1;

  #bridge;
  #screen = document.getElementById("screen");
  #aside = document.createElement("aside");
  #button = document.createElement("button");
  #paletteCanvas;
  #memoryCanvas;
  #entryLine;
  #stateText;
  #room = ""; // the panel's size when last drawn
  #pendingFrame = null;

  constructor({ bridge }) {
    this.#bridge = bridge;
    const style = document.createElement("style");
    style.textContent = STYLE;
    document.head.appendChild(style);

    const aside = this.#aside;
    aside.id = "inspector";
    aside.hidden = true;
    // The panel scrolls where the screen is small: the keyboard reaches it to scroll it.
    aside.tabIndex = 0;
    aside.setAttribute("aria-label", "Inspector");
    aside.innerHTML = `<div><canvas id="inspector-palette" width="256" height="256" aria-label="The palette"></canvas>
<p id="inspector-entry"></p><pre id="inspector-state"></pre></div>
<div><canvas id="inspector-memory" aria-label="Video memory"></canvas></div>`;
    this.#screen.appendChild(aside);
    this.#paletteCanvas = aside.querySelector("#inspector-palette");
    this.#memoryCanvas = aside.querySelector("#inspector-memory");
    this.#entryLine = aside.querySelector("#inspector-entry");
    this.#stateText = aside.querySelector("#inspector-state");

    const button = this.#button;
    button.id = "inspector-button";
    button.type = "button";
    button.textContent = "Inspector";
    const buttons = document.getElementById("fullscreen");
    buttons.parentNode.insertBefore(button, buttons.nextSibling);
    button.addEventListener("click", () => this.toggle());

    const palette = this.#paletteCanvas;
    palette.addEventListener("mousemove", (event) => {
      const rect = palette.getBoundingClientRect();
      const column = Math.floor(((event.clientX - rect.left) / rect.width) * 16);
      const row = Math.floor(((event.clientY - rect.top) / rect.height) * 16);
      if (column < 0 || column > 15 || row < 0 || row > 15) return;
      const index = row * 16 + column;
      if (index !== this.selected) this.select(index);
    });
  }

  // The 6-bit levels of entry `index` as last seen, and whether it changed then.
  entry(index) {
    const value = this.#bridge.inspectorEntry(index);
    return { red: (value >> 16) & 63, green: (value >> 8) & 63, blue: value & 63, changed: (value >> 24) !== 0 };
  }

  select(index) {
    this.selected = index;
    this.#bridge.inspectorSelect(index);
    if (this.frame >= 0) this.#draw();
  }

  toggle() {
    this.#setOpen(!this.open);
  }

  // The room the panel takes from the picture: beside it, or under it.
  room() {
    const aside = this.#aside;
    if (aside.hidden) return { width: 0, height: 0 };
    const rect = aside.getBoundingClientRect();
    const under = getComputedStyle(this.#screen).flexDirection === "column";
    return under ? { width: 0, height: rect.height } : { width: rect.width, height: 0 };
  }

  // The module looked at frame `frame`: the views, at the next animation frame.
  inspected(frame) {
    if (this.#pendingFrame === null) requestAnimationFrame(() => this.#paint());
    this.#pendingFrame = frame;
  }

  #setOpen(open) {
    if (!this.#bridge.ready) return;
    this.open = open;
    this.#aside.hidden = !open;
    this.#screen.classList.toggle("inspecting", open);
    this.#button.setAttribute("aria-pressed", open ? "true" : "false");
    this.#bridge.inspectorOpen(open);
    window.dispatchEvent(new Event("resize")); // the picture makes room
  }

  #view(canvas, which) {
    const view = this.#bridge.inspectorView(which);
    if (!view) return;
    if (canvas.width !== view.width || canvas.height !== view.height) {
      canvas.width = view.width;
      canvas.height = view.height;
    }
    canvas.getContext("2d").putImageData(new ImageData(view.pixels, view.width, view.height), 0, 0);
  }

  #describe() {
    if (this.selected < 0) {
      this.#entryLine.textContent = "Point at a swatch for its levels.";
      return;
    }
    const e = this.entry(this.selected);
    this.#entryLine.textContent = `entry ${this.selected}: red ${e.red} green ${e.green} blue ${e.blue}` +
      (e.changed ? " (changed)" : "");
  }

  #draw() {
    this.#view(this.#paletteCanvas, 0);
    this.#view(this.#memoryCanvas, 1);
    this.#stateText.textContent = this.#bridge.inspectorState();
    this.#describe();
    // When the panel's size changed (another mode, longer lines), the picture makes room.
    const rect = this.#aside.getBoundingClientRect();
    const size = `${rect.width}x${rect.height}`;
    if (size !== this.#room) {
      this.#room = size;
      window.dispatchEvent(new Event("resize"));
    }
  }

  #paint() {
    const frame = this.#pendingFrame;
    this.#pendingFrame = null;
    if (!this.open) return;
    this.#draw();
    this.frame = frame;
  }
}
