// The player's bar under the picture: pause, step, go by scenes, the speed, the time,
// the timeline with the scenes marked, fullscreen, and End; the setup screen's
// buttons over the picture; the status line in plain words. Fullscreen, and on a
// phone held sideways, the bar lies over the picture and goes out of sight when the
// pointer rests.
import { FRAMES_PER_SECOND, clockText } from "./clock.js";

const $ = (id) => document.getElementById(id);
const SPEEDS = [1, 2, 4, 8];

export class PlayerBar {
  #bridge;
  #show;
  #sound;
  #picture;
  #dataFiles;
  #stage = $("stage");
  #playButton = $("play");
  #speedSelect = $("speed");
  #timeText = $("time");
  #timeline = $("timeline");
  #endButton = $("end");
  #startOverlay = $("start");
  #statusLine = $("status");
  #dragging = null; // the frame under the pointer while dragging on the timeline
  #idleTimer = 0;
  #updateQueued = false;

  constructor({ bridge, show, sound, picture, dataFiles }) {
    this.#bridge = bridge;
    this.#show = show;
    this.#sound = sound;
    this.#picture = picture;
    this.#dataFiles = dataFiles;

    this.#playButton.addEventListener("click", () => this.togglePause());
    $("step").addEventListener("click", () => bridge.step(1));
    $("step-back").addEventListener("click", () => bridge.step(-1));
    $("scene-back").addEventListener("click", () => bridge.seekScene(-1));
    $("scene-next").addEventListener("click", () => bridge.seekScene(1));
    this.#speedSelect.addEventListener("change", () => bridge.slowdown(Number(this.#speedSelect.value)));
    $("fullscreen").addEventListener("click", () => this.toggleFullscreen());
    $("start-sound").addEventListener("click", () => {
      sound.start();
      bridge.press("c");
    });
    // Any key but c: the setup screen's choice of silence.
    $("start-silent").addEventListener("click", () => bridge.press("enter"));
    this.#endButton.addEventListener("click", () => {
      sound.start();
      bridge.press("end");
    });
    this.#listenToTimeline();
    this.#stage.addEventListener("touchstart", () => this.wake(), { passive: true });

    show.addEventListener("change", () => this.update());
    show.addEventListener("chapters", () => this.drawMarks());
    sound.addEventListener("change", () => this.update());
    picture.addEventListener("frame", () => this.#queueUpdate());
    picture.addEventListener("layout", () => {
      this.drawMarks();
      this.wake();
    });
  }

  get status() {
    return this.#statusLine.textContent;
  }

  // ---- the player's actions, for the buttons and the keys ----------------------------------
  togglePause() {
    if (this.#show.phase === "ended") {
      this.#dataFiles.playAgain();
      return;
    }
    this.#bridge.pause(!this.#show.player.paused);
  }

  changeSpeed(slower) {
    const at = SPEEDS.indexOf(this.#show.player.slowdown);
    this.#bridge.slowdown(SPEEDS[Math.max(0, Math.min(SPEEDS.length - 1, at + slower))]);
  }

  seekBy(seconds) {
    this.#bridge.seek(Math.max(0, this.#show.player.frame + Math.round(seconds * FRAMES_PER_SECOND)));
  }

  toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (this.#stage.requestFullscreen) {
      this.#stage.requestFullscreen().catch(() => {});
    }
  }

  // ---- the timeline ---------------------------------------------------------------------
  // The show from program start to its last frame, the scenes marked. A click, a drag or
  // a touch seeks where it is let go; while dragging, the time shows where it would go.
  #timelineFrame(event) {
    const box = this.#timeline.getBoundingClientRect();
    const share = Math.max(0, Math.min(1, (event.clientX - box.left) / box.width));
    return Math.round(share * Math.max(0, this.#show.lastFrame - 1));
  }

  #listenToTimeline() {
    const timeline = this.#timeline;
    timeline.addEventListener("pointerdown", (event) => {
      if (!this.#show.lastFrame) return;
      event.preventDefault();
      timeline.setPointerCapture(event.pointerId);
      this.#dragging = this.#timelineFrame(event);
      this.update();
    });
    timeline.addEventListener("pointermove", (event) => {
      if (this.#dragging === null) return;
      this.#dragging = this.#timelineFrame(event);
      this.update();
    });
    timeline.addEventListener("pointerup", (event) => {
      if (this.#dragging === null) return;
      const frame = this.#timelineFrame(event);
      this.#dragging = null;
      this.#bridge.seek(frame);
    });
    timeline.addEventListener("pointercancel", () => {
      this.#dragging = null;
      this.update();
    });
    timeline.addEventListener("keydown", (event) => {
      const by = { ArrowLeft: -1, ArrowRight: 1, ArrowDown: -5, ArrowUp: 5 }[event.key];
      if (by === undefined) return;
      event.preventDefault();
      event.stopPropagation();
      this.seekBy(by);
    });
  }

  drawMarks() {
    const { chapters, lastFrame } = this.#show;
    const marks = $("marks");
    marks.textContent = "";
    if (!chapters || !lastFrame) return;
    // A scene's letter only where there is room for it after the last one shown.
    const width = this.#timeline.getBoundingClientRect().width;
    let lettered = -Infinity;
    for (const { scene, frame } of chapters) {
      const mark = document.createElement("span");
      const at = (width * frame) / lastFrame;
      if (at - lettered >= 14) {
        mark.dataset.scene = scene;
        lettered = at;
      }
      mark.title = `Scene ${scene}, ${clockText(frame)}`;
      mark.style.left = (100 * frame) / lastFrame + "%";
      marks.appendChild(mark);
    }
  }

  // The bar back in sight, and out of it again after the pointer has rested a while
  // where it lies over the picture.
  wake() {
    const stage = this.#stage;
    stage.classList.remove("idle");
    clearTimeout(this.#idleTimer);
    if (document.fullscreenElement === stage || stage.classList.contains("overlay")) {
      this.#idleTimer = setTimeout(() => {
        if (this.#dragging === null && !stage.contains(document.activeElement === document.body ? null : document.activeElement)) {
          stage.classList.add("idle");
        }
      }, 2500);
    }
  }

  // ---- the bar, the time and the status line, as the show stands now ----------------------
  // Shown when the player's state changes, and at most once an animation frame while
  // the show runs.
  #queueUpdate() {
    if (this.#updateQueued) return;
    this.#updateQueued = true;
    requestAnimationFrame(() => {
      this.#updateQueued = false;
      this.update();
    });
  }

  update() {
    const show = this.#show;
    const { player, phase, lastFrame } = show;
    const shownFrame = this.#picture.shownFrame;
    const running = phase === "running" || phase === "setup";
    const known = Boolean(lastFrame);
    const frame = this.#dragging !== null ? this.#dragging : shownFrame >= 0 ? shownFrame : player.frame;
    const playButton = this.#playButton;
    playButton.innerHTML = player.paused || phase === "ended" ? "&#9654;" : "&#10074;&#10074;";
    playButton.setAttribute("aria-label", phase === "ended" ? "Play again" : player.paused ? "Play" : "Pause");
    for (const id of ["step", "step-back", "scene-back", "scene-next"]) $(id).disabled = !running;
    this.#speedSelect.disabled = !running;
    this.#speedSelect.value = String(player.slowdown);
    this.#endButton.hidden = phase !== "running";
    this.#startOverlay.hidden = phase !== "setup" || player.seeking;
    this.#timeText.textContent = clockText(Math.max(0, frame)) + (known ? " / " + clockText(lastFrame) : "");
    const timeline = this.#timeline;
    timeline.setAttribute("aria-disabled", known && running ? "false" : "true");
    timeline.setAttribute("aria-valuemax", String(lastFrame || 0));
    timeline.setAttribute("aria-valuenow", String(Math.max(0, frame)));
    timeline.setAttribute("aria-valuetext", clockText(Math.max(0, frame)));
    const share = known ? Math.min(100, (100 * Math.max(0, frame)) / lastFrame) : 0;
    $("played").style.width = share + "%";
    $("thumb").style.left = share + "%";
    this.#sound.showControls();
    this.#statusLine.textContent = this.#statusText();
  }

  // The status line in plain words.
  #statusText() {
    const { player, phase } = this.#show;
    switch (phase) {
      case "loading": return "Loading the show\u2026";
      case "ended": return this.#show.endedText;
      case "setup":
        if (player.seeking) return "Finding the moment\u2026";
        return "Press c or tap Start with sound";
      default: break;
    }
    if (player.seeking) return `Seeking to ${clockText(player.frame)}\u2026`;
    const scene = this.#sceneAt(player.frame);
    const where = `${clockText(player.frame)}, frame ${player.frame}` + (scene ? `, scene ${scene}` : "");
    const speed = player.slowdown > 1 ? ` at 1/${player.slowdown} speed` : "";
    if (player.paused) return `Paused at ${where}${speed}.`;
    const sound = this.#sound;
    const soundChosen = this.#show.soundChosen;
    let heard = "";
    if (soundChosen === false) heard = ", in silence";
    else if (soundChosen && sound.state !== "running") heard = "; the browser holds its sound back until you click or tap the page";
    else if (soundChosen && sound.muted) heard = ", muted";
    return `The show is running${speed}${heard}.`;
  }

  #sceneAt(frame) {
    let scene = "";
    for (const chapter of this.#show.chapters || []) if (chapter.frame <= frame) scene = chapter.scene;
    return scene;
  }
}
