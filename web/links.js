// Links to a moment: #t=83.4 (seconds from program start), #scene=G or #frame=5000, with
// &input= the input script to run with (a headless run's, c at frame 140, when there is
// none): the page opens paused there, on the frame a headless run shows. The Link
// button makes one to the frame on screen.
import { FRAMES_PER_SECOND, frameAt } from "./clock.js";

// The moment the page's address names, and the input to run with, or null.
export function linkFromHash() {
  const fields = new URLSearchParams(location.hash.replace(/^#/, ""));
  let moment = null;
  if (fields.has("t") && /^\d+(\.\d+)?$|^\d+:\d+(\.\d+)?$/.test(fields.get("t"))) moment = fields.get("t");
  else if (fields.has("scene") && /^[A-Ia-i]$/.test(fields.get("scene"))) moment = fields.get("scene").toUpperCase();
  else if (fields.has("frame") && /^\d+$/.test(fields.get("frame"))) moment = "frame:" + fields.get("frame");
  if (!moment) return null;
  const input = fields.get("input");
  return { moment, input: input && /^[\w:=,+-]+$/.test(input) ? input : null };
}

export class Links {
  made = null; // the last link the button made

  #bridge;
  #show;
  #picture;
  #link;

  // `link`: the page's own, from linkFromHash().
  constructor({ bridge, show, picture, link }) {
    this.#bridge = bridge;
    this.#show = show;
    this.#picture = picture;
    this.#link = link;
    document.getElementById("link").addEventListener("click", async () => {
      const here = this.#linkToHere();
      history.replaceState(null, "", here);
      this.made = here;
      try {
        await navigator.clipboard.writeText(here);
        show.note(`Link copied: ${here}`);
      } catch (error) {
        show.note(`Link to this moment (the address bar holds it too): ${here}`);
      }
    });
  }

  // Once the module's runtime is up, before the show starts: the show is to open at the
  // page's link's moment.
  open() {
    const link = this.#link;
    if (!link) return;
    if (!this.#bridge.openAt(link.moment + (link.input ? " " + link.input : ""))) {
      this.#show.note(`The link names no moment the show has: ${location.hash}`);
    }
  }

  // A link to the frame on screen: its time, to as few decimals as name it, and the
  // input that reached the machine before it when that is not a headless run's.
  #linkToHere() {
    const frame = Math.max(0, this.#picture.shownFrame);
    const seconds = frame / FRAMES_PER_SECOND;
    let time = "";
    for (const decimals of [1, 2, 3, 4]) {
      const scale = 10 ** decimals;
      time = (Math.ceil(seconds * scale) / scale).toFixed(decimals);
      if (frameAt(Number(time)) === frame) break;
    }
    const run = this.#show.run;
    const input = (run ? run.inputLog : []).filter((event) => Number(event.split(":")[0]) < frame);
    const script = input.join(",");
    const hash = "#t=" + time + (script && script !== "140:c" ? "&input=" + script : "");
    return location.href.replace(/#.*$/, "") + hash;
  }
}
