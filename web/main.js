// The page around the show: it loads the module (zekdemo.js), shows its frames on the
// canvas at 4:3, plays its sound through Web Audio, passes the page's keys, mouse
// buttons and touches to the machine, and is the show's player: a bar under the
// picture to pause, step, slow down, seek and go by scenes, links to a moment, and a
// status line that follows the show; it pauses out of sight, and once visited, plays
// offline (a service worker keeps the site, sw.js). Each of these is a module of its
// own; this one makes them, in the order in which they need each other, and then the
// module.
//
// window.zek, set here, tells what has happened (for the viewer's curiosity and for
// tests) and can hold the machine at a frame.
import { Bridge } from "./bridge.js";
import { DataFiles } from "./data_files.js";
import { Inspector } from "./machine_viewer.js";
import { listenToInput } from "./keys.js";
import { Links, linkFromHash } from "./links.js";
import { followPageLife } from "./page_life.js";
import { Picture } from "./picture.js";
import { PlayerBar } from "./player_bar.js";
import { Show } from "./show.js";
import { Sound } from "./sound.js";

const link = linkFromHash();
const bridge = new Bridge();
const show = new Show({ bridge });
const sound = new Sound({ bridge });
const inspector = new Inspector({ bridge });
const picture = new Picture({ bridge, show, sound, inspector });
const dataFiles = new DataFiles({ bridge, show });
const bar = new PlayerBar({ bridge, show, sound, picture, dataFiles });
const links = new Links({ bridge, show, link });
listenToInput({ bridge, sound, bar });
followPageLife({ bridge, show, sound });
// Between shows the sound rests.
show.addEventListener("stopped", () => sound.rest());
// The first layout, with the bar whole (the inspector's button in it) and listened to.
picture.layout();

// What the page has seen, a record for each show it has played: the input as the
// headless input script writes it, the trace's lines, how the show ended. Besides,
// when each early frame was shown, the sound's figures, and for frames painted while
// the sound plays, how long after its picture each one's sound was heard (`sync`).
// The player: each action is carried out at the machine's next frame start; `player`
// says where the show then stands, and `chapters` and `lastFrame` come with the survey
// that the module makes beside the show once the setup screen's key has come.
window.zek = {
  get ready() { return bridge.ready; },
  get runs() { return show.runs; },
  get run() { return show.run; },
  get inputLog() { return show.run.inputLog; },
  get traceLines() { return show.run.traceLines; },
  get ended() { return show.run ? show.run.ended : null; },
  get phase() { return show.phase; },
  get status() { return bar.status; },
  get frameTimes() { return picture.frameTimes; },
  get shownFrame() { return picture.shownFrame; },
  get heldFrame() { return show.heldFrame; },
  get display() { return picture.state; },
  get audio() { return sound.figures; },
  get sync() { return sound.sync; },
  get soundState() { return sound.contextState; },
  get fullscreen() { return bar.fullscreen; },
  get player() { return show.player; },
  get chapters() { return show.chapters; },
  get lastFrame() { return show.lastFrame; },
  get findings() { return dataFiles.findings; },
  get link() { return links.made; },
  get inspector() { return inspector; },
  hold(frame) { bridge.hold(frame); },
  release() {
    show.held(-1);
    bridge.hold(-1);
  },
  // The picture on the canvas, as the machine composed it: its size, and its RGB
  // pixels, rows top first, in base64.
  picture() { return picture.pixels(); },
  // A player's action by its name (bridge.js: act), with its number.
  act(name, value) { return bridge.act(name, value); },
  pause(paused) { bridge.act(paused ? "pause" : "go-on"); },
  seek(frame) { bridge.act("to-frame", frame); },
};

bridge.load({ show, picture, sound, dataFiles, inspector }, () => {
  // page URL?hold=N holds the machine after frame N from the start (for tests).
  const hold = new URLSearchParams(location.search).get("hold");
  if (hold !== null) bridge.hold(Number(hold));
  links.open();
  show.ready();
});

// Once the page has loaded, the service worker keeps the site for the next visit,
// which then plays without a network (sw.js, written when the site is built).
if ("serviceWorker" in navigator && window.isSecureContext) {
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("sw.js").catch((error) => console.warn("zekdemo: no offline copy: " + error.message));
  });
}
