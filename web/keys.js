// The page's keys, mouse buttons and touches. The show's keys and the mouse buttons on
// the picture go to the machine; the player's keys, as the window's, go to the bar. A
// key, a click or a tap anywhere is also the moment the browser lets the sound start.

// The emulated key for a browser key: a name of the machine's key table, or none.
function keyName(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  switch (event.code) {
    case "Space": return "space";
    case "End": return "end";
    case "Numpad1": return event.getModifierState("NumLock") ? "kp-end" : "end";
    case "Escape": return "esc";
    case "Enter": case "NumpadEnter": return "enter";
    case "ArrowUp": return "up";
    case "ArrowDown": return "down";
    case "ArrowLeft": return "left";
    case "ArrowRight": return "right";
    case "Backspace": return "backspace";
    default: break;
  }
  if (/^F([1-9]|10)$/.test(event.code)) return event.code.toLowerCase();
  if (/^[a-zA-Z0-9]$/.test(event.key)) return event.key;
  return null;
}

// Whether a key belongs to the page's own controls rather than to the show: Tab and
// Shift+Tab move the focus from control to control, as on any page, and Enter and the
// space bar press the button that has the focus. Buttons let go of the focus after a
// press by a pointer (see below), so a button has it only when the keyboard gave it.
function controlKey(event) {
  if (event.code === "Tab") return !event.ctrlKey && !event.altKey && !event.metaKey;
  const target = event.target;
  if (target instanceof HTMLInputElement || target instanceof HTMLSelectElement) return true;
  const pressing = event.code === "Enter" || event.code === "NumpadEnter" || event.code === "Space";
  return pressing && target instanceof HTMLButtonElement && !event.altKey;
}

// The player's action for a browser key, as the window's keys: none of them is a key
// of the show.
function playerKey(event, bridge, bar) {
  if (event.altKey && (event.code === "Enter" || event.code === "NumpadEnter")) return () => bar.toggleFullscreen();
  if (event.altKey || event.metaKey) return null;
  if (event.ctrlKey) {
    if (event.code === "ArrowLeft") return () => bridge.act("seconds-back");
    if (event.code === "ArrowRight") return () => bridge.act("seconds-on");
    return null;
  }
  switch (event.code) {
    case "Pause": return () => bar.togglePause();
    case "PageUp": return () => bridge.act("scene-back");
    case "PageDown": return () => bridge.act("scene-next");
    case "Home": return () => bridge.act("home");
    default: break;
  }
  switch (event.key) {
    case ".": return () => bridge.act("step");
    case ",": return () => bridge.act("step-back");
    case "[": return () => bridge.act("slower");
    case "]": return () => bridge.act("faster");
    default: return null;
  }
}

// A finger or a pen held this long on the picture is the left mouse button.
const HOLD_MS = 500;

export function listenToInput({ bridge, sound, bar }) {
  const canvas = document.getElementById("picture");

  window.addEventListener("keydown", (event) => {
    if (!bridge.ready) return;
    if (controlKey(event)) return;
    const action = playerKey(event, bridge, bar);
    if (action) {
      event.preventDefault();
      sound.start();
      action();
      return;
    }
    const name = keyName(event);
    if (!name) return;
    event.preventDefault();
    sound.start();
    bridge.press(name);
  });

  // The show's mouse buttons, bit 0 left, 1 right, 2 middle, as the mouse driver's. A
  // mouse's buttons count at once; a finger or a pen on the picture counts as the left
  // button once it has been held there for half a second (a tap is not a press).
  let mouseDown = false;
  let touch = null; // { id, timer, held }
  canvas.addEventListener("pointerdown", (event) => {
    sound.start();
    if (event.pointerType === "mouse") {
      event.preventDefault();
      mouseDown = true;
      bridge.mouse(event.buttons);
      return;
    }
    if (touch) return;
    touch = { id: event.pointerId, held: false, timer: setTimeout(() => {
      touch.held = true;
      bridge.mouse(1);
    }, HOLD_MS) };
  });
  const liftTouch = (event) => {
    if (!touch || event.pointerId !== touch.id) return;
    clearTimeout(touch.timer);
    if (touch.held) bridge.mouse(0);
    touch = null;
  };
  window.addEventListener("pointerup", (event) => {
    if (event.pointerType === "mouse") {
      if (mouseDown) bridge.mouse(event.buttons);
      mouseDown = event.buttons !== 0;
    } else {
      liftTouch(event);
    }
  });
  window.addEventListener("pointercancel", liftTouch);
  // A second button pressed or let go while one is held comes as a move.
  window.addEventListener("pointermove", (event) => {
    if (event.pointerType === "mouse" && mouseDown) bridge.mouse(event.buttons);
    bar.wake();
  });
  // No menu, no magnifier, no emulated mouse after a touch on the picture.
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());
  canvas.addEventListener("touchstart", (event) => event.preventDefault(), { passive: false });
  window.addEventListener("pointerdown", () => sound.start(), true);
  // A button pressed by a mouse, a finger or a pen does not keep the focus: the keys
  // that follow are the show's (the space bar ends it), not that button's again. A
  // press from the keyboard (detail 0) leaves the focus where the keyboard put it.
  document.addEventListener("click", (event) => {
    const button = event.target instanceof Element ? event.target.closest("button") : null;
    if (button && event.detail > 0) button.blur();
  });
}
