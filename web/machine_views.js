// The inspector in the page: a button beside the page's others opens a panel beside
// the picture (under it on a narrow screen) with the machine's palette, its video
// memory as the display's mode reads it (the window on display outlined in green, the
// page shown before it in magenta) and its state. The module looks at each frame
// shown while the panel is open, and at once at a paused one; the panel fetches the
// views at the next animation frame. The pointer over a swatch selects its entry and
// tells its 6-bit levels. window.zek.inspector tells what the panel shows (for tests).
"use strict";

(function () {
  const style = document.createElement("style");
  style.textContent = `
#inspector { flex: none; display: flex; gap: 8px; max-height: 100%; overflow: auto; padding: 0 8px;
  color: #ccc; font: 12px/1.3 monospace; box-sizing: border-box; }
#inspector[hidden] { display: none; }
#inspector canvas { image-rendering: pixelated; image-rendering: crisp-edges; display: block; }
#inspector pre { margin: 6px 0; white-space: pre-wrap; }
#inspector-entry { min-height: 1.3em; margin: 4px 0; }
@media (max-width: 900px) {
  #screen.inspecting { flex-direction: column; }
  #screen.inspecting #inspector { max-height: 45%; width: 100%; }
}`;
  document.head.appendChild(style);

  const screen = document.getElementById("screen");
  const aside = document.createElement("aside");
  aside.id = "inspector";
  aside.hidden = true;
  aside.innerHTML = `<div><canvas id="inspector-palette" width="256" height="256" aria-label="The palette"></canvas>
<p id="inspector-entry"></p><pre id="inspector-state"></pre></div>
<div><canvas id="inspector-memory" aria-label="Video memory"></canvas></div>`;
  screen.appendChild(aside);
  const paletteCanvas = aside.querySelector("#inspector-palette");
  const memoryCanvas = aside.querySelector("#inspector-memory");
  const entryLine = aside.querySelector("#inspector-entry");
  const stateText = aside.querySelector("#inspector-state");

  const button = document.createElement("button");
  button.id = "inspector-button";
  button.type = "button";
  button.textContent = "Inspector";
  const buttons = document.getElementById("fullscreen");
  buttons.parentNode.insertBefore(button, buttons.nextSibling);

  // What the panel shows, for the viewer's curiosity and for tests.
  const inspector = {
    open: false,
    frame: -1,     // of the views on the panel
    selected: -1,
    // The 6-bit levels of entry `index` as last seen, and whether it changed then.
    entry(index) {
      const value = Module._zek_inspector_entry(index);
      return { red: (value >> 16) & 63, green: (value >> 8) & 63, blue: value & 63, changed: (value >> 24) !== 0 };
    },
    select(index) {
      inspector.selected = index;
      Module._zek_inspector_select(index);
      if (inspector.frame >= 0) draw();
    },
    toggle() { setOpen(!inspector.open); },
  };

  function setOpen(open) {
    if (!window.zek || !zek.ready) return;
    inspector.open = open;
    aside.hidden = !open;
    screen.classList.toggle("inspecting", open);
    button.setAttribute("aria-pressed", open ? "true" : "false");
    Module._zek_inspector_open(open ? 1 : 0);
    window.dispatchEvent(new Event("resize")); // the picture makes room
  }
  button.addEventListener("click", () => inspector.toggle());

  // The room the panel takes from the picture: beside it, or under it.
  window.zekInspectorRoom = function () {
    if (aside.hidden) return { width: 0, height: 0 };
    const rect = aside.getBoundingClientRect();
    const under = getComputedStyle(screen).flexDirection === "column";
    return under ? { width: 0, height: rect.height } : { width: rect.width, height: 0 };
  };

  function view(canvas, which) {
    const width = Module._zek_inspector_width(which);
    const height = Module._zek_inspector_height(which);
    if (width === 0 || height === 0) return;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const address = Module._zek_inspector_view(which);
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, address, width * height * 4);
    canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
  }

  function describe() {
    if (inspector.selected < 0) {
      entryLine.textContent = "Point at a swatch for its levels.";
      return;
    }
    const e = inspector.entry(inspector.selected);
    entryLine.textContent = `entry ${inspector.selected}: red ${e.red} green ${e.green} blue ${e.blue}` +
      (e.changed ? " (changed)" : "");
  }

  let room = "";
  function draw() {
    view(paletteCanvas, 0);
    view(memoryCanvas, 1);
    stateText.textContent = Module.UTF8ToString(Module._zek_inspector_state());
    describe();
    // When the panel's size changed (another mode, longer lines), the picture makes room.
    const rect = aside.getBoundingClientRect();
    const size = `${rect.width}x${rect.height}`;
    if (size !== room) {
      room = size;
      window.dispatchEvent(new Event("resize"));
    }
  }

  let pendingFrame = null;
  function paint() {
    const frame = pendingFrame;
    pendingFrame = null;
    if (!inspector.open) return;
    draw();
    inspector.frame = frame;
  }

  paletteCanvas.addEventListener("mousemove", (event) => {
    const rect = paletteCanvas.getBoundingClientRect();
    const column = Math.floor(((event.clientX - rect.left) / rect.width) * 16);
    const row = Math.floor(((event.clientY - rect.top) / rect.height) * 16);
    if (column < 0 || column > 15 || row < 0 || row > 15) return;
    const index = row * 16 + column;
    if (index !== inspector.selected) inspector.select(index);
  });

  window.Module.zek.inspected = function (frame) {
    if (pendingFrame === null) requestAnimationFrame(paint);
    pendingFrame = frame;
  };
  window.zek.inspector = inspector;
})();
