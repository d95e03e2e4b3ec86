// What a person sees on the page, read in the page itself: the controls in sight and
// what lies on top of them, their size, the contrast of the text, the focus ring.
// Loaded into the page as a script; defines window.zekLook.
(() => {
  const CONTROLS = "button, select, input, textarea, a[href], [role=slider], [tabindex]:not([tabindex='-1'])";
  const probe = document.createElement("canvas").getContext("2d", { willReadFrequently: true });

  // Any CSS colour as [r, g, b, a] (0-255, a 0-1), as the engine itself paints it.
  function rgba(colour) {
    probe.clearRect(0, 0, 1, 1);
    probe.fillStyle = "#000";
    probe.fillStyle = colour;
    probe.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = probe.getImageData(0, 0, 1, 1).data;
    if (a === 0) return [0, 0, 0, 0];
    return [Math.round(r * 255 / a), Math.round(g * 255 / a), Math.round(b * 255 / a), a / 255].map((v, i) => (i < 3 ? Math.min(255, v) : v));
  }

  function luminance([r, g, b]) {
    const linear = (c) => {
      const s = c / 255;
      return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  }

  function contrast(a, b) {
    const [la, lb] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (la + 0.05) / (lb + 0.05);
  }

  const over = (top, under) => {
    const a = top[3];
    return [0, 1, 2].map((i) => top[i] * a + under[i] * (1 - a)).concat([1]);
  };

  // The colour behind an element (at a point: of the boxes that hold it): its own
  // background and its ancestors', laid over one another down to the first opaque one
  // (the page's black at the bottom).
  function background(element, point = null) {
    const layers = [];
    for (let node = element; node && node.nodeType === 1; node = node.parentElement) {
      if (point) {
        const box = node.getBoundingClientRect();
        if (point[0] < box.left || point[0] > box.right || point[1] < box.top || point[1] > box.bottom) continue;
      }
      const colour = rgba(getComputedStyle(node).backgroundColor);
      if (colour[3] > 0) layers.push(colour);
      if (colour[3] >= 1) break;
    }
    let result = [0, 0, 0, 1];
    for (const layer of layers.reverse()) result = over(layer, result);
    return result;
  }

  function opacity(element) {
    let value = 1;
    for (let node = element; node && node.nodeType === 1; node = node.parentElement) {
      const style = getComputedStyle(node);
      value *= Number(style.opacity);
      if (style.pointerEvents === "none" && node.id === "bar") value = 0;
    }
    return value;
  }

  function visible(element) {
    if (element.closest("[hidden]")) return false;
    const style = getComputedStyle(element);
    if (style.visibility !== "visible" || style.display === "none") return false;
    const box = element.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && opacity(element) > 0.05;
  }

  const name = (element) => {
    if (!element) return "nothing";
    const text = (element.getAttribute("aria-label") || element.textContent || "").trim().replace(/\s+/g, " ").slice(0, 24);
    return (element.id ? `#${element.id}` : element.tagName.toLowerCase()) + (text ? ` "${text}"` : "");
  };

  // What a touch or a click lands on: the control itself, a part of it, or its label.
  function ownedBy(hit, control) {
    if (!hit) return false;
    if (hit === control || control.contains(hit)) return true;
    const label = control.labels && [...control.labels].find((l) => l === hit || l.contains(hit));
    return Boolean(label);
  }

  const controls = () => [...document.querySelectorAll(CONTROLS)].filter(visible);

  // The box a person aims at: a control with its label, where the label takes taps too.
  function target(control) {
    const box = control.getBoundingClientRect();
    let [left, top, right, bottom] = [box.left, box.top, box.right, box.bottom];
    for (const label of control.labels ?? []) {
      const l = label.getBoundingClientRect();
      [left, top, right, bottom] = [Math.min(left, l.left), Math.min(top, l.top), Math.max(right, l.right), Math.max(bottom, l.bottom)];
    }
    return { left, top, right, bottom, width: right - left, height: bottom - top };
  }

  function points(box) {
    const inset = Math.min(3, box.width / 4, box.height / 4);
    return [
      ["centre", (box.left + box.right) / 2, (box.top + box.bottom) / 2],
      ["top left", box.left + inset, box.top + inset], ["top right", box.right - inset, box.top + inset],
      ["bottom left", box.left + inset, box.bottom - inset], ["bottom right", box.right - inset, box.bottom - inset],
    ];
  }

  // The layout check. `next`: ids of the controls a person presses next at this step,
  // which must be in sight without a scroll. `touch`: whether controls must be 44x44.
  function layout({ next = [], touch = false } = {}) {
    const findings = [];
    const vw = document.documentElement.clientWidth;
    const vh = window.innerHeight;
    const shown = controls();
    for (const control of shown) {
      const box = control.getBoundingClientRect();
      const what = name(control);
      if (box.left < -0.5 || box.right > vw + 0.5) findings.push(`${what} lies outside the screen at x ${Math.round(box.left)}..${Math.round(box.right)} (width ${vw})`);
      const mustSee = next.includes(control.id);
      if (mustSee && (box.top < -0.5 || box.bottom > vh + 0.5)) findings.push(`${what}, the next thing to press, lies outside the screen at y ${Math.round(box.top)}..${Math.round(box.bottom)} (height ${vh})`);
      for (const [where, x, y] of points(box)) {
        if (x < 0 || y < 0 || x >= vw || y >= vh) continue; // out of sight: told above where it matters
        const hit = document.elementFromPoint(x, y);
        if (!ownedBy(hit, control)) findings.push(`${what}: at its ${where} (${Math.round(x)}, ${Math.round(y)}) lies ${name(hit)}`);
      }
      if (touch) {
        const aim = target(control);
        if (aim.width < 43.5 || aim.height < 43.5) findings.push(`${what} is ${Math.round(aim.width)}x${Math.round(aim.height)}, under 44x44 for a finger`);
      }
    }
    // Controls over one another by their boxes (a box may hold a part of another that
    // hit-testing at five points misses).
    for (let i = 0; i < shown.length; i++) {
      for (let j = i + 1; j < shown.length; j++) {
        const [a, b] = [shown[i], shown[j]];
        if (a.contains(b) || b.contains(a)) continue;
        const p = a.getBoundingClientRect();
        const q = b.getBoundingClientRect();
        const w = Math.min(p.right, q.right) - Math.max(p.left, q.left);
        const h = Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top);
        if (w > 1 && h > 1) findings.push(`${name(a)} and ${name(b)} overlap by ${Math.round(w)}x${Math.round(h)}`);
      }
    }
    findings.push(...pictureFindings(vw, vh));
    findings.push(...viewFindings(vw, vh));
    return findings;
  }

  // The widest a scroll bar over the content is drawn, hovered (GTK's is about 20 px).
  const OVERLAY_SCROLL_BAR = 24;

  // The other pictures on the page (the inspector's views): whole across the screen,
  // and nothing lying on them where they are in sight.
  function viewFindings(vw, vh) {
    const findings = [];
    for (const view of document.querySelectorAll("canvas:not(#picture), img")) {
      if (!visible(view)) continue;
      const box = view.getBoundingClientRect();
      const what = name(view);
      if (box.left < -0.5 || box.right > vw + 0.5) findings.push(`${what} (${Math.round(box.width)}x${Math.round(box.height)}) is cut at the screen's edge, x ${Math.round(box.left)}..${Math.round(box.right)} (width ${vw})`);
      // A part scrolled out of a box that scrolls is out of sight, not covered: a
      // person scrolls to it. A box that clips without scrolling hides it for good.
      const seen = { left: 0, top: 0, right: vw, bottom: vh };
      for (let node = view.parentElement; node && node !== document.body; node = node.parentElement) {
        const style = getComputedStyle(node);
        const scrolls = [style.overflowX, style.overflowY].some((o) => o === "auto" || o === "scroll");
        if (!scrolls) continue;
        const clip = node.getBoundingClientRect();
        // The scroll bars' strips: a bar beside the content takes its own room; one that
        // lies over the content (GTK's, a phone's) takes no room but covers a strip of it
        // while it is shown.
        const bar = (room, scrolls) => Math.max(room, scrolls ? OVERLAY_SCROLL_BAR : 0);
        Object.assign(seen, { left: Math.max(seen.left, clip.left), top: Math.max(seen.top, clip.top),
          right: Math.min(seen.right, clip.right - bar(node.offsetWidth - node.clientWidth, node.scrollHeight > node.clientHeight)),
          bottom: Math.min(seen.bottom, clip.bottom - bar(node.offsetHeight - node.clientHeight, node.scrollWidth > node.clientWidth)) });
      }
      for (const [where, x, y] of points(box)) {
        if (x < seen.left || y < seen.top || x >= seen.right || y >= seen.bottom) continue;
        const hit = document.elementFromPoint(x, y);
        if (hit !== view) findings.push(`${what}: at its ${where} (${Math.round(x)}, ${Math.round(y)}) lies ${name(hit)}`);
      }
    }
    return findings;
  }

  // The picture: whole in the screen and in the box that clips it, and not covered but
  // by the player's bar where the bar lies over the picture by design (it goes out of
  // sight when the pointer rests).
  function pictureFindings(vw, vh) {
    const picture = document.getElementById("picture");
    if (!picture || !visible(picture)) return [];
    const findings = [];
    const box = picture.getBoundingClientRect();
    const size = `${Math.round(box.width)}x${Math.round(box.height)} at (${Math.round(box.left)}, ${Math.round(box.top)})`;
    if (box.left < -0.5 || box.top < -0.5 || box.right > vw + 0.5 || box.bottom > vh + 0.5) findings.push(`the picture ${size} is cut by the screen ${vw}x${vh}`);
    for (let node = picture.parentElement; node && node !== document.body; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (style.overflow === "visible" && style.overflowX === "visible" && style.overflowY === "visible") continue;
      const clip = node.getBoundingClientRect();
      const cut = [box.top - clip.top, clip.bottom - box.bottom, box.left - clip.left, clip.right - box.right];
      if (cut.some((c) => c < -0.5)) findings.push(`the picture ${size} is cropped by ${name(node)} (${Math.round(clip.width)}x${Math.round(clip.height)} at (${Math.round(clip.left)}, ${Math.round(clip.top)}))`);
    }
    // The part of the picture in sight, for what lies over it.
    const seen = { left: Math.max(box.left, 0), top: Math.max(box.top, 0), right: Math.min(box.right, vw), bottom: Math.min(box.bottom, vh) };
    for (let node = picture.parentElement; node && node !== document.body; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (style.overflow === "visible" && style.overflowX === "visible" && style.overflowY === "visible") continue;
      const clip = node.getBoundingClientRect();
      Object.assign(seen, { left: Math.max(seen.left, clip.left), top: Math.max(seen.top, clip.top),
        right: Math.min(seen.right, clip.right), bottom: Math.min(seen.bottom, clip.bottom) });
    }
    const bar = document.getElementById("bar");
    const overlayBar = bar && ["absolute", "fixed"].includes(getComputedStyle(bar).position);
    for (const [where, x, y] of points(box)) {
      if (x < 0 || y < 0 || x >= vw || y >= vh) continue;
      const hit = document.elementFromPoint(x, y);
      if (hit === picture) continue;
      if (overlayBar && hit && bar.contains(hit)) continue;
      findings.push(`the picture: at its ${where} (${Math.round(x)}, ${Math.round(y)}) lies ${name(hit)}`);
    }
    findings.push(...markFindings(seen));
    return findings;
  }

  // The timeline's scene letters, drawn above their marks: not over the picture.
  function markFindings(picture) {
    const findings = [];
    for (const mark of document.querySelectorAll("#marks span")) {
      if (!visible(mark.closest("#bar") ?? mark)) continue;
      if (!mark.dataset.scene) continue;
      const letter = getComputedStyle(mark, "::after");
      const box = mark.getBoundingClientRect();
      const top = box.top + (parseFloat(letter.top) || 0);
      const height = parseFloat(letter.height) || parseFloat(letter.fontSize) * 1.4;
      const left = box.left + (parseFloat(letter.left) || 0);
      const overlapX = Math.min(left + 8, picture.right) - Math.max(left, picture.left);
      const overlapY = Math.min(top + height, picture.bottom) - Math.max(top, picture.top);
      if (overlapX > 0 && overlapY > 0.5) findings.push(`the timeline's letter ${mark.dataset.scene} lies over the picture's bottom ${overlapY.toFixed(1)} px`);
    }
    return findings;
  }

  // Text against what is behind it, in the engine's computed colours: at least 4.5:1.
  // Disabled controls are left out, as inactive controls are.
  function textContrast() {
    const findings = [];
    const seen = new Set();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let text = walker.nextNode(); text; text = walker.nextNode()) {
      const element = text.parentElement;
      if (!text.textContent.trim() || seen.has(element) || !visible(element)) continue;
      if (element.closest("[disabled], option, script, style")) continue;
      seen.add(element);
      const colour = rgba(getComputedStyle(element).color);
      // Behind the middle of the text itself, which may lie outside its element's box.
      const range = document.createRange();
      range.selectNodeContents(text);
      const box = range.getBoundingClientRect();
      const behind = background(element, [box.left + box.width / 2, box.top + box.height / 2]);
      const ratio = contrast(over(colour, behind), behind);
      if (ratio < 4.5) findings.push(`${name(element)}: text ${colour.slice(0, 3)} on ${behind.slice(0, 3).map(Math.round)}, contrast ${ratio.toFixed(2)}:1`);
    }
    for (const select of document.querySelectorAll("select")) {
      if (!visible(select) || select.disabled) continue;
      for (const option of select.options) {
        const colour = rgba(getComputedStyle(option).color);
        const behind = background(option);
        const ratio = contrast(over(colour, behind), behind);
        if (ratio < 4.5) findings.push(`${name(select)}'s option "${option.text}": text ${colour.slice(0, 3)} on ${behind.slice(0, 3).map(Math.round)}, contrast ${ratio.toFixed(2)}:1`);
      }
    }
    return findings;
  }

  // The boxes of the menus and other drawn controls with their text colour, for a
  // check against the screenshot of what the engine drew.
  function drawnControls() {
    return [...document.querySelectorAll("select, button")].filter((e) => visible(e) && !e.disabled).map((e) => {
      const box = e.getBoundingClientRect();
      return { name: name(e), colour: rgba(getComputedStyle(e).color).slice(0, 3), left: box.left, top: box.top, width: box.width, height: box.height };
    });
  }

  // The element that has the keyboard's focus, and whether a ring shows it.
  function focused() {
    const element = document.activeElement;
    if (!element || element === document.body || element === document.documentElement) return null;
    const style = getComputedStyle(element);
    const ring = (style.outlineStyle !== "none" && parseFloat(style.outlineWidth) > 0 && rgba(style.outlineColor)[3] > 0)
      || (style.boxShadow && style.boxShadow !== "none");
    return { id: element.id || name(element), ring: Boolean(ring), visible: visible(element) };
  }

  // The controls a Tab walk should reach, in the page's order.
  function tabOrder() {
    return controls().filter((e) => !e.disabled && e.tabIndex >= 0).map((e) => e.id || name(e));
  }

  // The words a person reads on the page (not the hidden ones).
  const words = () => document.body.innerText;

  window.zekLook = { layout, textContrast, drawnControls, focused, tabOrder, words, contrast };
})();
