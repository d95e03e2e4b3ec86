// The player's bar under the picture: pause, step, go by scenes, the speed, the time,
// the timeline with the scenes marked, fullscreen, and End; between the picture and
// the bar, what to press next (the setup screen's buttons, or after the end, how it
// ended and Play again); the status line in plain words. Fullscreen, and on a phone
// held sideways while the show runs, the bar lies over the picture and goes out of
// sight when the pointer rests. Where the browser has no fullscreen for an element
// (a phone's), Fullscreen makes the stage fill the page's viewport instead.
const $ = (id) => document.getElementById(id);

// Each is written only when it changes: a write of the same words still costs the
// browser a layout and a paint at every frame.
function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

function setAttribute(element, name, value) {
  if (element.getAttribute(name) !== value) element.setAttribute(name, value);
}

function setHidden(element, hidden) {
  if (element.hidden !== hidden) element.hidden = hidden;
}

// "0:05.68" as "0:05".
function wholeSeconds(clock) {
  return clock.replace(/\.\d+$/, "");
}

function setDisabled(element, disabled) {
  if (element.disabled !== disabled) element.disabled = disabled;
}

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
  #prompt = $("prompt");
  #startButtons = $("start");
  #afterEnd = $("after");
  #endedText = $("ended-text");
  #linkButton = $("link");
  #fullscreenButton = $("fullscreen");
  #played = $("played");
  #thumb = $("thumb");
  #statusLine = $("status");
  #dragging = null; // while dragging on the timeline: { share, frame } under the pointer
  #idleTimer = 0;
  #updateQueued = false;
  #setupSecond = ""; // the setup screen's time as the bar shows it
  #trackPixels = 0; // the timeline's track in device pixels, once known
  #shownShare = ""; // where the timeline shows the player, as its style says it

  constructor({ bridge, show, sound, picture, dataFiles }) {
    this.#bridge = bridge;
    this.#show = show;
    this.#sound = sound;
    this.#picture = picture;
    this.#dataFiles = dataFiles;

    this.#playButton.addEventListener("click", () => this.togglePause());
    $("step").addEventListener("click", () => bridge.act("step"));
    $("step-back").addEventListener("click", () => bridge.act("step-back"));
    $("scene-back").addEventListener("click", () => bridge.act("scene-back"));
    $("scene-next").addEventListener("click", () => bridge.act("scene-next"));
    this.#speedSelect.addEventListener("change", () => bridge.act("speed", Number(this.#speedSelect.value)));
    $("fullscreen").addEventListener("click", () => this.toggleFullscreen());
    $("start-sound").addEventListener("click", () => {
      sound.start();
      bridge.press("c");
    });
    // Any key but c: the setup screen's choice of silence.
    $("start-silent").addEventListener("click", () => bridge.press("enter"));
    this.#endButton.addEventListener("click", () => {
      sound.start();
      bridge.act("end");
    });
    this.#listenToTimeline();
    if (window.ResizeObserver) {
      new ResizeObserver(([entry]) => {
        const box = entry.devicePixelContentBoxSize?.[0];
        this.#trackPixels = box ? box.inlineSize : entry.contentRect.width * (window.devicePixelRatio || 1);
      }).observe($("track"));
    }
    this.#stage.addEventListener("touchstart", () => this.wake(), { passive: true });
    document.addEventListener("fullscreenchange", () => this.#showFullscreen());
    // Escape leaves the filled stage, as it leaves fullscreen, and is not the show's key then.
    document.addEventListener("keydown", (event) => {
      if (event.key !== "Escape" || !this.#stage.classList.contains("filled")) return;
      event.preventDefault();
      event.stopPropagation();
      this.#fill(false);
    });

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
    this.#bridge.act("pause-or-go-on");
  }

  // The stage fullscreen, or where the browser has no fullscreen for an element, filling
  // the page's viewport (the page's own fullscreen, Escape or the button leaves it).
  toggleFullscreen() {
    const stage = this.#stage;
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.classList.contains("filled")) {
      this.#fill(false);
    } else if (stage.requestFullscreen && document.fullscreenEnabled !== false) {
      stage.requestFullscreen().catch(() => this.#fill(true));
    } else {
      this.#fill(true);
    }
  }

  get fullscreen() {
    return document.fullscreenElement === this.#stage || this.#stage.classList.contains("filled");
  }

  #fill(filled) {
    this.#stage.classList.toggle("filled", filled);
    this.#showFullscreen();
    this.wake();
  }

  #showFullscreen() {
    setAttribute(this.#fullscreenButton, "aria-pressed", this.fullscreen ? "true" : "false");
  }

  // ---- the timeline ---------------------------------------------------------------------
  // The show from program start to its last frame, the scenes marked. A click, a drag or
  // a touch seeks where it is let go; while dragging, the time shows where it would go.
  #timelinePoint(event) {
    const box = this.#timeline.getBoundingClientRect();
    const share = Math.max(0, Math.min(1, (event.clientX - box.left) / box.width));
    return { share, frame: this.#bridge.frameAtShare(share) };
  }

  #listenToTimeline() {
    const timeline = this.#timeline;
    timeline.addEventListener("pointerdown", (event) => {
      if (!this.#show.lastFrame) return;
      event.preventDefault();
      timeline.setPointerCapture(event.pointerId);
      this.#dragging = this.#timelinePoint(event);
      this.update();
    });
    timeline.addEventListener("pointermove", (event) => {
      if (this.#dragging === null) return;
      this.#dragging = this.#timelinePoint(event);
      this.update();
    });
    timeline.addEventListener("pointerup", (event) => {
      if (this.#dragging === null) return;
      const { frame } = this.#timelinePoint(event);
      this.#dragging = null;
      this.#bridge.act("to-frame", frame);
    });
    timeline.addEventListener("pointercancel", () => {
      this.#dragging = null;
      this.update();
    });
    // The slider's keys: seconds back and on, as Ctrl with the arrows.
    timeline.addEventListener("keydown", (event) => {
      const action = { ArrowLeft: "seconds-back", ArrowDown: "seconds-back", ArrowRight: "seconds-on", ArrowUp: "seconds-on" }[event.key];
      if (action === undefined) return;
      event.preventDefault();
      event.stopPropagation();
      this.#bridge.act(action);
    });
  }

  drawMarks() {
    const { chapters } = this.#show;
    const marks = $("marks");
    marks.textContent = "";
    if (!chapters) return;
    // A scene's letter only where there is room for it after the last one shown.
    const width = this.#timeline.getBoundingClientRect().width;
    let lettered = -Infinity;
    for (const { scene, clock, share } of chapters) {
      const mark = document.createElement("span");
      if (width * share - lettered >= 14) {
        const letter = document.createElement("span");
        letter.className = "letter";
        letter.textContent = scene;
        letter.setAttribute("aria-hidden", "true");
        mark.appendChild(letter);
        lettered = width * share;
      }
      mark.title = `Scene ${scene}, ${clock}`;
      mark.style.left = 100 * share + "%";
      marks.appendChild(mark);
    }
  }

  // The bar back in sight, and out of it again after the pointer has rested a while
  // where it lies over the picture.
  wake() {
    const stage = this.#stage;
    stage.classList.remove("idle");
    clearTimeout(this.#idleTimer);
    if (stage.classList.contains("overlay")) {
      this.#idleTimer = setTimeout(() => {
        if (this.#dragging === null && !stage.contains(document.activeElement === document.body ? null : document.activeElement)) {
          stage.classList.add("idle");
        }
      }, 2500);
    }
  }

  // ---- the bar, the time and the status line, as the show stands now ----------------------
  // Shown when the player's state changes, and at most once an animation frame while
  // the show runs. The setup screen, which stands still but for its cursor, shows its
  // time in whole seconds, and the bar is touched only when they change.
  //
  // While the show plays, the bar changes only where a person sees it change: the time
  // and the timeline's value in whole seconds, the timeline's track by whole device
  // pixels, the status line from scene to scene. A bar rewritten at every frame is laid
  // out and painted again 60 times a second (on a machine that draws the page without a
  // graphics processor, that costs about what the picture costs), and a screen reader
  // hears the status line and the timeline chatter. Paused, stepped or dragged, the
  // time shows its hundredths and the status line the frame.
  #queueUpdate() {
    if (this.#updateQueued) return;
    if (this.#show.phase === "setup") {
      const second = wholeSeconds(this.#bridge.clockText(this.#picture.shownFrame));
      if (second === this.#setupSecond) return;
      this.#setupSecond = second;
    }
    this.#updateQueued = true;
    requestAnimationFrame(() => {
      this.#updateQueued = false;
      this.update();
    });
  }

  update() {
    const show = this.#show;
    const { phase, lastFrame } = show;
    // The player as the module tells it now, the frame on screen with it.
    const player = this.#bridge.player() ?? show.player;
    const running = phase === "running" || phase === "setup";
    const known = lastFrame !== null;
    const dragging = this.#dragging;
    const playing = phase === "running" && !player.paused && !player.seeking && dragging === null;
    const frame = dragging !== null ? dragging.frame : player.frame;
    let clock = player.clock;
    if (dragging !== null) clock = this.#bridge.clockText(dragging.frame);
    else if (phase === "setup" && !player.seeking) clock = wholeSeconds(this.#bridge.clockText(this.#picture.shownFrame));
    else if (playing) clock = wholeSeconds(clock);
    const playButton = this.#playButton;
    setText(playButton, player.paused || phase === "ended" ? "\u25B6" : "\u275A\u275A");
    setAttribute(playButton, "aria-label", phase === "ended" ? "Play again" : player.paused ? "Play" : "Pause");
    for (const id of ["step", "step-back", "scene-back", "scene-next"]) setDisabled($(id), !running);
    setDisabled(this.#speedSelect, !running);
    if (this.#speedSelect.value !== String(player.slowdown)) this.#speedSelect.value = String(player.slowdown);
    setHidden(this.#endButton, phase !== "running");
    // A link names a moment of the show: none at its setup screen, none between shows.
    setDisabled(this.#linkButton, phase !== "running" || Boolean(player.atSetup));
    const starting = phase === "setup" && !player.seeking;
    setHidden(this.#startButtons, !starting);
    setHidden(this.#afterEnd, phase !== "ended");
    setText(this.#endedText, phase === "ended" ? this.#show.endedText : "");
    setHidden(this.#prompt, !starting && phase !== "ended");
    const lastClock = playing ? wholeSeconds(player.lastClock ?? "") : player.lastClock;
    const time = clock + (known ? " / " + lastClock : "");
    const timeline = this.#timeline;
    // The slider's value goes with the time shown.
    if (time !== this.#timeText.textContent || !playing) {
      setText(this.#timeText, time);
      setAttribute(timeline, "aria-valuenow", String(frame));
      setAttribute(timeline, "aria-valuetext", clock);
    }
    setAttribute(timeline, "aria-disabled", known && running ? "false" : "true");
    setAttribute(timeline, "aria-valuemax", String(lastFrame ?? 0));
    this.#showShare(known ? (dragging !== null ? dragging.share : player.share) : 0);
    this.#sound.showControls();
    this.#showFullscreen();
    setText(this.#statusLine, this.#statusText(player));
  }

  // The timeline's played part and thumb at `share` of the track, moved only when that
  // reaches another device pixel.
  #showShare(share) {
    const pixels = this.#trackPixels;
    const shown = 100 * (pixels > 0 ? Math.round(share * pixels) / pixels : share) + "%";
    if (shown === this.#shownShare) return;
    this.#shownShare = shown;
    this.#played.style.width = shown;
    this.#thumb.style.left = shown;
  }

  // The status line in plain words.
  #statusText(player) {
    const { phase } = this.#show;
    switch (phase) {
      case "loading": return "Loading the show\u2026";
      case "ended": return this.#show.endedText;
      case "setup":
        if (player.seeking) return "Finding the moment\u2026";
        return "Press c or tap Start with sound";
      default: break;
    }
    if (player.seeking) return `Seeking to ${player.clock}\u2026`;
    const scene = player.scene ? `, scene ${player.scene}` : "";
    const speed = player.slowdown > 1 ? ` at 1/${player.slowdown} speed` : "";
    if (player.paused) return `Paused at ${player.clock}, frame ${player.frame}${scene}${speed}.`;
    const sound = this.#sound;
    const soundChosen = this.#show.soundChosen;
    let heard = "";
    if (soundChosen === false) heard = ", in silence";
    else if (soundChosen && sound.state !== "running") {
      // A click helps only where the browser waits for one; where the sound was asked
      // for from a click and still does not run, the browser has none to give.
      heard = sound.refused ? "; the browser plays no sound (it may have no sound device)"
        : "; the browser holds its sound back until you click or tap the page";
    }
    else if (soundChosen && sound.muted) heard = ", muted";
    return `The show is running${scene ? ":" + scene.slice(1) : ""}${speed}${heard}.`;
  }
}
