// The page around the show: it loads the module (zekdemo.js), shows its frames on the
// canvas at 4:3 (display.js), plays its sound through Web Audio, passes the page's
// keys, mouse buttons and touches to the machine, and is the show's player: a bar
// under the picture to pause, step, slow down, seek and go by scenes, links to a
// moment, and a status line that follows the show. The module calls the methods of
// Module.zek; the page calls the module's zek_* functions. window.zek tells what has
// happened (for the viewer's curiosity and for tests) and can hold the machine at a
// frame.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $("picture");
  const stage = $("stage");
  const screen = $("screen");
  const statusLine = $("status");
  const messages = $("messages");
  const againButton = $("again");
  const builtinButton = $("builtin");
  const folderInput = $("folder");
  const startOverlay = $("start");
  const endButton = $("end");
  const playButton = $("play");
  const muteButton = $("mute");
  const volumeSlider = $("volume");
  const speedSelect = $("speed");
  const scalingSelect = $("scaling");
  const timeText = $("time");
  const timeline = $("timeline");

  // The machine's frame rate: 25.175 MHz / (800 x 449).
  const FRAMES_PER_SECOND = 25175000 / 359200;
  const query = new URLSearchParams(location.search);
  function stored(key) {
    try {
      return localStorage.getItem(key);
    } catch (error) {
      return null; // storage refused (a private window, a file:// page)
    }
  }
  function store(key, value) {
    try {
      localStorage.setItem(key, value);
    } catch (error) {
      // kept for this page only
    }
  }

  // What the page has seen, a record for each show it has played: the input as the
  // headless input script writes it, the trace's lines, how the show ended. Besides,
  // when each early frame was shown, the sound's figures, and for frames painted while
  // the sound plays, how long after its picture each one's sound was heard (`sync`).
  const zek = {
    ready: false,
    runs: [],
    frameTimes: [],
    shownFrame: -1,
    heldFrame: -1,
    audio: null,
    sync: [],
    get run() { return zek.runs[zek.runs.length - 1]; },
    get inputLog() { return zek.run.inputLog; },
    get traceLines() { return zek.run.traceLines; },
    get ended() { return zek.run ? zek.run.ended : null; },
    get phase() { return phase; },
    get status() { return statusLine.textContent; },
    get soundState() { return audio ? audio.context.state : "none"; },
    get display() {
      return { kind: display.kind, scaling: display.scaling, look: display.look, crtLines: display.crtLines(), rect: display.rect() };
    },
    hold(frame) { Module._zek_hold(frame); },
    release() { zek.heldFrame = -1; Module._zek_hold(-1); },
    // The picture on the canvas, as the machine composed it: its size, and its RGB
    // pixels, rows top first, in base64.
    picture() {
      if (!shown) return null;
      const pixels = new Uint8Array(Module.HEAPU8.buffer, shown.address, shown.width * shown.height * 4);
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
    },
    // The player: each request is carried out at the machine's next frame start;
    // `player` says where the show then stands, and `chapters` and `lastFrame` come
    // with the survey (zek.survey(), made by the page once the setup screen's key has
    // come).
    player: { frame: 0, paused: false, slowdown: 1, seeking: false },
    chapters: null,
    lastFrame: null,
    findings: null,
    link: null,
    pause(paused) { Module._zek_pause(paused ? 1 : 0); },
    step(direction) { Module._zek_step(direction); },
    seek(frame) { Module._zek_seek(frame); },
    seekScene(direction) { Module._zek_seek_scene(direction); },
    slowdown(factor) { Module._zek_slowdown(factor); },
    survey() { Module._zek_survey(); },
  };
  window.zek = zek;

  // ---- the sound --------------------------------------------------------------------
  let audio = null; // { context, send(bytes) } once started

  // Browsers let a page start sound only from a key, a click or a tap, and only inside
  // its handler: the context is made and resumed there, and resumed again at every
  // later one until it runs.
  function startSound() {
    if (audio) {
      if (!audio.resting && audio.context.state !== "running") audio.context.resume().then(showState, showState);
      return;
    }
    if (!zek.ready) return;
    const byteRate = Module._zek_audio_rate();
    let audioContext;
    try {
      audioContext = new AudioContext({ sampleRate: byteRate });
    } catch (error) {
      audioContext = new AudioContext(); // the browser resamples no rate of ours
    }
    audioContext.resume().then(showState, showState);
    audioContext.addEventListener("statechange", showState);
    const gain = audioContext.createGain();
    gain.connect(audioContext.destination);
    const options = { target: Math.round(byteRate * 0.08), band: Math.round(byteRate * 0.03), byteRate };
    // Until the worklet is there, the bytes are let go: the feed starts from fresh ones.
    // `sent` counts what went to it, `report` is its last word on what it took.
    audio = { context: audioContext, gain, send: () => {}, byteRate, sent: 0, report: null, frames: [], lastFrame: -1 };
    setVolume();
    if (audioContext.audioWorklet) {
      audioContext.audioWorklet.addModule("audio_feed.js").then(() => {
        const node = new AudioWorkletNode(audioContext, "zek-byte-feed",
          { numberOfInputs: 0, outputChannelCount: [1], processorOptions: options });
        node.port.onmessage = (event) => {
          noteHeard(event.data, audio.report);
          zek.audio = event.data;
          audio.report = event.data;
        };
        node.connect(gain);
        audio.counted = true;
        audio.cut = () => node.port.postMessage("cut");
        audio.send = (bytes) => {
          audio.sent += bytes.length;
          node.port.postMessage(bytes);
        };
      });
    } else {
      // Without AudioWorklet (a page not served from a secure origin): the same feed
      // on the main thread.
      const feed = new ByteFeed(options.target, options.band);
      const processor = audioContext.createScriptProcessor(1024, 0, 1);
      const step = byteRate / audioContext.sampleRate;
      processor.onaudioprocess = (event) => {
        feed.pull(event.outputBuffer.getChannelData(0), step);
        zek.audio = feed.stats;
      };
      processor.connect(gain);
      audio.cut = () => feed.cut();
      audio.send = (bytes) => feed.push(bytes);
    }
  }

  // The next bytes of frame `frame`'s sound.
  function play(bytes, frame) {
    if (!audio) return;
    // Put to rest at the end of the last show (below), the sound goes on with the next.
    if (audio.resting) {
      audio.resting = false;
      audio.context.resume();
    }
    if (audio.context.state !== "running") return;
    if (audio.counted && frame !== audio.lastFrame && audio.frames.length < 1000) {
      audio.frames.push({ frame, byte: audio.sent });
    }
    audio.lastFrame = frame;
    audio.send(bytes.slice());
  }

  // The show jumped: what is on its way is let go, and so is the record of it.
  function cutSound() {
    if (!audio || !audio.cut) return;
    audio.cut();
    audio.frames = [];
    audio.lastFrame = -1;
    heardAt.clear();
    shownAt.clear();
  }

  // ---- how far the sound is heard from its picture ------------------------------------
  // A frame's sound is heard when the worklet takes its first byte, and the context's
  // output gets there: each report of the worklet says by which context time it had
  // taken how many bytes, and the output's timestamp turns context time into page time.
  // Its picture is shown at the animation frame that paints it. Frames whose bytes
  // went into a full feed, or whose report saw bytes thrown away, are left out.
  const heardAt = new Map(); // frame: page time (ms)
  const shownAt = new Map();

  function noteHeard(report, previous) {
    if (!previous || !audio.context.getOutputTimestamp) return;
    const stamp = audio.context.getOutputTimestamp();
    const steady = report.lost === previous.lost && report.flushed === previous.flushed;
    while (audio.frames.length > 0) {
      const { frame, byte } = audio.frames[0];
      const position = byte - report.lost; // where it went into the feed's ring
      if (position >= report.consumed) break;
      audio.frames.shift();
      if (!steady || position < previous.consumed || !(stamp.contextTime > 0)) continue;
      const taken = report.time - (report.consumed - position) / audio.byteRate;
      remember(heardAt, frame, stamp.performanceTime + (taken - stamp.contextTime) * 1000);
      matchSync(frame);
    }
  }

  function noteShown(frame, time) {
    if (!audio || !audio.counted || audio.resting) return;
    remember(shownAt, frame, time);
    matchSync(frame);
  }

  // Frames painted but never heard (the sound stopped) or heard but never painted (an
  // unchanged picture) are forgotten as others follow.
  function remember(map, frame, time) {
    map.set(frame, time);
    if (map.size > 1000) map.delete(map.keys().next().value);
  }

  function matchSync(frame) {
    if (!heardAt.has(frame) || !shownAt.has(frame)) return;
    if (zek.sync.length < 100000) zek.sync.push({ frame, shown: shownAt.get(frame), heard: heardAt.get(frame) });
    for (const [known] of shownAt) {
      if (known > frame) break;
      shownAt.delete(known);
    }
    for (const [known] of heardAt) {
      if (known > frame) break;
      heardAt.delete(known);
    }
  }

  // How long until the byte sent last is heard, in seconds, or -1 when the page cannot
  // tell: from the worklet's last report, the bytes sent since, and the context's
  // timestamp of what its output is playing now.
  function soundLatency() {
    if (!audio || !audio.report || audio.resting || audio.context.state !== "running") return -1;
    const report = audio.report;
    const takenAt = report.time + (audio.sent - report.lost - report.consumed) / audio.byteRate;
    const now = performance.now();
    const stamp = audio.context.getOutputTimestamp ? audio.context.getOutputTimestamp() : null;
    let heardAt;
    if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0) {
      heardAt = stamp.performanceTime + (takenAt - stamp.contextTime) * 1000;
    } else {
      const output = (audio.context.outputLatency || 0) + (audio.context.baseLatency || 0);
      heardAt = now + (takenAt - audio.context.currentTime + output) * 1000;
    }
    return Math.max(0, (heardAt - now) / 1000);
  }

  // How long until a picture handed over now is painted, in seconds: the machine runs
  // at an animation frame, and its picture is painted at the next.
  function pictureLatency() {
    return animationFrame / 1000;
  }

  // The volume slider and the mute button, kept for the next visit.
  let volume = Number(stored("zek.volume") ?? 100);
  let muted = stored("zek.muted") === "1";
  function setVolume() {
    if (audio) audio.gain.gain.value = muted ? 0 : (volume / 100) ** 2;
    volumeSlider.value = String(volume);
    showState();
  }

  // Between shows the sound device is let go: a running context costs the processor
  // even in silence.
  function restSound() {
    if (!audio || audio.resting) return;
    audio.resting = true;
    audio.context.suspend();
  }

  // ---- input ------------------------------------------------------------------------

  // ---- input ------------------------------------------------------------------------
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
      case "Tab": return "tab";
      case "Backspace": return "backspace";
      default: break;
    }
    if (/^F([1-9]|10)$/.test(event.code)) return event.code.toLowerCase();
    if (/^[a-zA-Z0-9]$/.test(event.key)) return event.key;
    return null;
  }

  // The player's keys, as the window's: none of them is a key of the show.
  function playerKey(event) {
    if (event.altKey && (event.code === "Enter" || event.code === "NumpadEnter")) return toggleFullscreen;
    if (event.altKey || event.metaKey) return null;
    if (event.ctrlKey) {
      if (event.code === "ArrowLeft") return () => seekBy(-5);
      if (event.code === "ArrowRight") return () => seekBy(5);
      return null;
    }
    switch (event.code) {
      case "Pause": return togglePause;
      case "PageUp": return () => zek.seekScene(-1);
      case "PageDown": return () => zek.seekScene(1);
      case "Home": return () => zek.seek(0);
      default: break;
    }
    switch (event.key) {
      case ".": return () => zek.step(1);
      case ",": return () => zek.step(-1);
      case "[": return () => changeSpeed(1);
      case "]": return () => changeSpeed(-1);
      default: return null;
    }
  }

  function sendText(text) {
    Module.stringToUTF8(text, Module._zek_page_text(), 256);
  }

  function pressKey(name) {
    if (!zek.ready) return;
    sendText(name);
    Module._zek_press();
  }

  window.addEventListener("keydown", (event) => {
    if (!zek.ready) return;
    // A key typed into the page's own controls is theirs.
    if (event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement) return;
    const action = playerKey(event);
    if (action) {
      event.preventDefault();
      startSound();
      action();
      return;
    }
    const name = keyName(event);
    if (!name) return;
    event.preventDefault();
    startSound();
    pressKey(name);
  });

  // The show's mouse buttons, bit 0 left, 1 right, 2 middle, as the mouse driver's. A
  // mouse's buttons count at once; a finger or a pen on the picture counts as the left
  // button once it has been held there for half a second (a tap is not a press).
  const HOLD_MS = 500;
  let mouseDown = false;
  let touch = null; // { id, timer, held }
  function mouse(buttons) {
    if (zek.ready) Module._zek_mouse(buttons & 7);
  }
  canvas.addEventListener("pointerdown", (event) => {
    startSound();
    if (event.pointerType === "mouse") {
      event.preventDefault();
      mouseDown = true;
      mouse(event.buttons);
      return;
    }
    if (touch) return;
    touch = { id: event.pointerId, held: false, timer: setTimeout(() => {
      touch.held = true;
      mouse(1);
    }, HOLD_MS) };
  });
  function liftTouch(event) {
    if (!touch || event.pointerId !== touch.id) return;
    clearTimeout(touch.timer);
    if (touch.held) mouse(0);
    touch = null;
  }
  window.addEventListener("pointerup", (event) => {
    if (event.pointerType === "mouse") {
      if (mouseDown) mouse(event.buttons);
      mouseDown = event.buttons !== 0;
    } else {
      liftTouch(event);
    }
  });
  window.addEventListener("pointercancel", liftTouch);
  // A second button pressed or let go while one is held comes as a move.
  window.addEventListener("pointermove", (event) => {
    if (event.pointerType === "mouse" && mouseDown) mouse(event.buttons);
    wakeBar();
  });
  // No menu, no magnifier, no emulated mouse after a touch on the picture.
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());
  canvas.addEventListener("touchstart", (event) => event.preventDefault(), { passive: false });
  window.addEventListener("pointerdown", startSound, true);

  $("start-sound").addEventListener("click", () => {
    startSound();
    pressKey("c");
  });
  // Any key but c: the setup screen's choice of silence.
  $("start-silent").addEventListener("click", () => pressKey("enter"));
  endButton.addEventListener("click", () => {
    startSound();
    pressKey("end");
  });
  againButton.addEventListener("click", () => playFrom(dataDirectory));
  builtinButton.addEventListener("click", () => {
    findings.hidden = true;
    playFrom("/data");
  });

  // ---- the player -------------------------------------------------------------------
  const SPEEDS = [1, 2, 4, 8];
  let phase = "loading"; // loading, setup, running, ended: the show's, for the status

  function togglePause() {
    if (phase === "ended") {
      playFrom(dataDirectory);
      return;
    }
    zek.pause(!zek.player.paused);
  }

  function changeSpeed(slower) {
    const at = SPEEDS.indexOf(zek.player.slowdown);
    zek.slowdown(SPEEDS[Math.max(0, Math.min(SPEEDS.length - 1, at + slower))]);
  }

  function seekBy(seconds) {
    zek.seek(Math.max(0, zek.player.frame + Math.round(seconds * FRAMES_PER_SECOND)));
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  // "1:23.45": the time of a frame from program start, to the nearest hundredth.
  function clockText(frame) {
    const hundredths = Math.round((frame / FRAMES_PER_SECOND) * 100);
    const minutes = Math.floor(hundredths / 6000);
    const seconds = Math.floor(hundredths / 100) % 60;
    return `${minutes}:${String(seconds).padStart(2, "0")}.${String(hundredths % 100).padStart(2, "0")}`;
  }

  // The frame on screen at `seconds` from program start, as the program's --from
  // reads a time.
  function frameAt(seconds) {
    return Math.floor((Math.round(seconds * 1e6) * 25175) / 359200000);
  }

  playButton.addEventListener("click", togglePause);
  $("step").addEventListener("click", () => zek.step(1));
  $("step-back").addEventListener("click", () => zek.step(-1));
  $("scene-back").addEventListener("click", () => zek.seekScene(-1));
  $("scene-next").addEventListener("click", () => zek.seekScene(1));
  speedSelect.addEventListener("change", () => zek.slowdown(Number(speedSelect.value)));
  $("fullscreen").addEventListener("click", toggleFullscreen);
  muteButton.addEventListener("click", () => {
    startSound();
    muted = !muted;
    store("zek.muted", muted ? "1" : "0");
    setVolume();
  });
  volumeSlider.addEventListener("input", () => {
    volume = Number(volumeSlider.value);
    muted = volume === 0;
    store("zek.volume", String(volume));
    store("zek.muted", muted ? "1" : "0");
    setVolume();
  });
  // The picture's scaling, or the CRT look (over sharp scaling).
  function choosePicture(choice) {
    display.setLook(choice === "crt" ? "crt" : "sharp");
    display.setScaling(choice === "crt" ? "sharp" : choice);
    scalingSelect.value = choice === "crt" ? "crt" : display.scaling;
  }
  scalingSelect.addEventListener("change", () => {
    choosePicture(scalingSelect.value);
    store("zek.scaling", scalingSelect.value);
  });

  // The timeline: the show from program start to its last frame, the scenes marked. A
  // click, a drag or a touch seeks where it is let go; while dragging, the time shows
  // where it would go.
  let dragging = null; // the frame under the pointer while dragging
  function timelineFrame(event) {
    const box = timeline.getBoundingClientRect();
    const share = Math.max(0, Math.min(1, (event.clientX - box.left) / box.width));
    return Math.round(share * Math.max(0, zek.lastFrame - 1));
  }
  timeline.addEventListener("pointerdown", (event) => {
    if (!zek.lastFrame) return;
    event.preventDefault();
    timeline.setPointerCapture(event.pointerId);
    dragging = timelineFrame(event);
    showState();
  });
  timeline.addEventListener("pointermove", (event) => {
    if (dragging === null) return;
    dragging = timelineFrame(event);
    showState();
  });
  timeline.addEventListener("pointerup", (event) => {
    if (dragging === null) return;
    const frame = timelineFrame(event);
    dragging = null;
    zek.seek(frame);
  });
  timeline.addEventListener("pointercancel", () => {
    dragging = null;
    showState();
  });
  timeline.addEventListener("keydown", (event) => {
    const by = { ArrowLeft: -1, ArrowRight: 1, ArrowDown: -5, ArrowUp: 5 }[event.key];
    if (by === undefined) return;
    event.preventDefault();
    event.stopPropagation();
    seekBy(by);
  });

  function drawMarks() {
    const marks = $("marks");
    marks.textContent = "";
    if (!zek.chapters || !zek.lastFrame) return;
    // A scene's letter only where there is room for it after the last one shown.
    const width = timeline.getBoundingClientRect().width;
    let lettered = -Infinity;
    for (const { scene, frame } of zek.chapters) {
      const mark = document.createElement("span");
      const at = (width * frame) / zek.lastFrame;
      if (at - lettered >= 14) {
        mark.dataset.scene = scene;
        lettered = at;
      }
      mark.title = `Scene ${scene}, ${clockText(frame)}`;
      mark.style.left = (100 * frame) / zek.lastFrame + "%";
      marks.appendChild(mark);
    }
  }

  // Fullscreen, and on a phone held sideways, the bar lies over the picture and goes
  // out of sight when the pointer rests.
  let idleTimer = 0;
  function wakeBar() {
    stage.classList.remove("idle");
    clearTimeout(idleTimer);
    if (document.fullscreenElement === stage || stage.classList.contains("overlay")) {
      idleTimer = setTimeout(() => {
        if (dragging === null && !stage.contains(document.activeElement === document.body ? null : document.activeElement)) {
          stage.classList.add("idle");
        }
      }, 2500);
    }
  }
  stage.addEventListener("touchstart", wakeBar, { passive: true });

  // The bar, the time and the status line, as the show stands now. Called when the
  // player's state changes and at most once an animation frame while the show runs.
  let stateQueued = false;
  function queueState() {
    if (stateQueued) return;
    stateQueued = true;
    requestAnimationFrame(() => {
      stateQueued = false;
      showState();
    });
  }

  function showState() {
    const player = zek.player;
    const running = phase === "running" || phase === "setup";
    const known = Boolean(zek.lastFrame);
    const frame = dragging !== null ? dragging : zek.shownFrame >= 0 ? zek.shownFrame : player.frame;
    playButton.innerHTML = player.paused || phase === "ended" ? "&#9654;" : "&#10074;&#10074;";
    playButton.setAttribute("aria-label", phase === "ended" ? "Play again" : player.paused ? "Play" : "Pause");
    for (const id of ["step", "step-back", "scene-back", "scene-next"]) $(id).disabled = !running;
    speedSelect.disabled = !running;
    speedSelect.value = String(player.slowdown);
    endButton.hidden = phase !== "running";
    startOverlay.hidden = phase !== "setup" || player.seeking;
    timeText.textContent = clockText(Math.max(0, frame)) + (known ? " / " + clockText(zek.lastFrame) : "");
    timeline.setAttribute("aria-disabled", known && running ? "false" : "true");
    timeline.setAttribute("aria-valuemax", String(zek.lastFrame || 0));
    timeline.setAttribute("aria-valuenow", String(Math.max(0, frame)));
    timeline.setAttribute("aria-valuetext", clockText(Math.max(0, frame)));
    const share = known ? Math.min(100, (100 * Math.max(0, frame)) / zek.lastFrame) : 0;
    $("played").style.width = share + "%";
    $("thumb").style.left = share + "%";
    const sound = audio && !audio.resting ? audio.context.state : "none";
    muteButton.textContent = muted ? "Muted" : sound === "running" ? "Sound" : "Sound off";
    muteButton.setAttribute("aria-pressed", muted ? "true" : "false");
    muteButton.title = muted ? "Sound muted: click to hear it" : sound === "running" ? "Sound on: click to mute"
      : "The browser has not let the sound start yet: click or tap anywhere";
    statusLine.textContent = statusText(sound);
  }

  // The status line in plain words.
  let endedText = "";
  function statusText(sound) {
    const player = zek.player;
    switch (phase) {
      case "loading": return "Loading the show\u2026";
      case "ended": return endedText;
      case "setup":
        if (player.seeking) return "Finding the moment\u2026";
        return "Press c or tap Start with sound";
      default: break;
    }
    if (player.seeking) return `Seeking to ${clockText(player.frame)}\u2026`;
    const where = `${clockText(player.frame)}, frame ${player.frame}` + (sceneAt(player.frame) ? `, scene ${sceneAt(player.frame)}` : "");
    const speed = player.slowdown > 1 ? ` at 1/${player.slowdown} speed` : "";
    if (player.paused) return `Paused at ${where}${speed}.`;
    let heard = "";
    if (soundChosen === false) heard = ", in silence";
    else if (soundChosen && sound !== "running") heard = "; the browser holds its sound back until you click or tap the page";
    else if (soundChosen && muted) heard = ", muted";
    return `The show is running${speed}${heard}.`;
  }

  function sceneAt(frame) {
    let scene = "";
    for (const chapter of zek.chapters || []) if (chapter.frame <= frame) scene = chapter.scene;
    return scene;
  }

  // ---- links to a moment ---------------------------------------------------------------
  // #t=83.4 (seconds from program start), #scene=G or #frame=5000, with &input= the
  // input script to run with (a headless run's, c at frame 140, when there is none):
  // the page opens paused there, on the frame a headless run shows.
  function linkFromHash() {
    const fields = new URLSearchParams(location.hash.replace(/^#/, ""));
    let moment = null;
    if (fields.has("t") && /^\d+(\.\d+)?$|^\d+:\d+(\.\d+)?$/.test(fields.get("t"))) moment = fields.get("t");
    else if (fields.has("scene") && /^[A-Ia-i]$/.test(fields.get("scene"))) moment = fields.get("scene").toUpperCase();
    else if (fields.has("frame") && /^\d+$/.test(fields.get("frame"))) moment = "frame:" + fields.get("frame");
    if (!moment) return null;
    const input = fields.get("input");
    return { moment, input: input && /^[\w:=,+-]+$/.test(input) ? input : null };
  }

  // A link to the frame on screen: its time, to as few decimals as name it, and the
  // input that reached the machine before it when that is not a headless run's.
  function linkToHere() {
    const frame = Math.max(0, zek.shownFrame);
    const seconds = frame / FRAMES_PER_SECOND;
    let time = "";
    for (const decimals of [1, 2, 3, 4]) {
      const scale = 10 ** decimals;
      time = (Math.ceil(seconds * scale) / scale).toFixed(decimals);
      if (frameAt(Number(time)) === frame) break;
    }
    const input = (zek.run ? zek.run.inputLog : []).filter((event) => Number(event.split(":")[0]) < frame);
    const script = input.join(",");
    const hash = "#t=" + time + (script && script !== "140:c" ? "&input=" + script : "");
    return location.href.replace(/#.*$/, "") + hash;
  }

  $("link").addEventListener("click", async () => {
    const link = linkToHere();
    history.replaceState(null, "", link);
    zek.link = link;
    try {
      await navigator.clipboard.writeText(link);
      note(`Link copied: ${link}`);
    } catch (error) {
      note(`Link to this moment (the address bar holds it too): ${link}`);
    }
  });

  // A line for the viewer in the messages box.
  function note(text) {
    messages.hidden = false;
    messages.textContent = text;
  }

  // ---- data files -----------------------------------------------------------------------
  let dataDirectory = "/data";
  let restarting = false; // the page has asked for a show: the one that ends is not news
  const findings = $("findings");

  function playFrom(directory) {
    dataDirectory = directory;
    restarting = true;
    againButton.hidden = true;
    builtinButton.hidden = directory === "/data";
    sendText(directory);
    Module._zek_play();
  }

  // A folder of one's own: the files of the show's names in it, in a directory of
  // their own in the module's file system, checked as zekdata --check checks them; the
  // findings are listed, and the show plays them all the same.
  let folders = 0;
  folderInput.addEventListener("change", async () => {
    const names = new Set(Module.UTF8ToString(Module._zek_data_file_names()).split(","));
    const directory = "/folder" + ++folders;
    Module.FS.mkdir(directory);
    let found = 0;
    for (const file of folderInput.files) {
      const name = file.name.toUpperCase();
      // The folder's own files, not those of folders inside it.
      if (file.webkitRelativePath.split("/").length > 2 || !names.has(name)) continue;
      Module.FS.writeFile(directory + "/" + name, new Uint8Array(await file.arrayBuffer()));
      found += 1;
    }
    sendText(directory);
    const report = Module.UTF8ToString(Module._zek_check_data()).trimEnd().split("\n");
    const verdict = report.pop();
    const problems = report.filter((line) => !/, ok$/.test(line));
    zek.findings = { found, verdict, problems };
    $("findings-title").textContent = `Your folder: ${found} of the show's ${names.size} data files found. ${verdict}`;
    $("findings-list").textContent = problems.join("\n");
    $("findings-list").hidden = problems.length === 0;
    findings.hidden = false;
    folderInput.value = "";
    playFrom(directory);
  });

  // ---- the picture --------------------------------------------------------------------
  const display = new ZekDisplay(canvas, "sharp");
  choosePicture(query.get("look") === "crt" ? "crt" : query.get("scaling") || stored("zek.scaling") || "sharp");

  // The largest 4:3 box of whole device pixels that fits the room the bar leaves; the
  // picture is scaled into it (or, integer scaling, into the middle of it).
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const phoneSideways = matchMedia("(orientation: landscape) and (max-height: 540px)").matches;
    stage.classList.toggle("overlay", phoneSideways);
    const room = screen.getBoundingClientRect();
    // The inspector's panel (machine_views.js), when open, takes its room beside or under it.
    const taken = window.zekInspectorRoom ? window.zekInspectorRoom() : { width: 0, height: 0 };
    const roomWidth = room.width - taken.width;
    // Upright on a phone, the picture spans the width and the room grows to fit it.
    const height = matchMedia("(orientation: portrait)").matches ? (roomWidth * 3) / 4 : room.height - taken.height;
    let width = Math.floor(Math.min(roomWidth * ratio, (height * ratio * 4) / 3));
    width -= width % 4;
    display.resize(width / ratio, ((width / 4) * 3) / ratio);
    drawMarks();
    wakeBar();
  }
  window.addEventListener("resize", layout);
  document.addEventListener("fullscreenchange", layout);
  layout();

  // The module's newest picture, painted at the next animation frame: of two pictures
  // between two of the display's frames, only the later is ever seen. Only the band
  // of rows that changed since the last paint is uploaded again.
  let pending = null;
  let shown = null; // where the picture on the canvas lies in the module's memory
  // The time between two animation frames, as the last paints saw it (ms).
  let animationFrame = 1000 / 60;
  let lastPaint = -Infinity;

  function showFrame(frame, address, width, height, first, last) {
    if (!pending) {
      requestAnimationFrame(paint);
      pending = { frame, address, width, height, first, last };
    } else {
      pending = { frame, address, width, height, first: Math.min(first, pending.first), last: Math.max(last, pending.last) };
    }
    sameFrame(frame);
  }

  function paint(time) {
    const { frame, address, width, height, first, last } = pending;
    pending = null;
    if (time - lastPaint < 50) animationFrame += (time - lastPaint - animationFrame) / 16;
    lastPaint = time;
    noteShown(frame, time);
    // The picture lies in the module's memory until the machine next runs, after this.
    shown = { address, width, height };
    display.show(new Uint8Array(Module.HEAPU8.buffer, address, width * height * 4), width, height, first, last);
  }

  // The canvas shows frame `frame`: drawn now, or unchanged from an earlier one.
  function sameFrame(frame) {
    zek.shownFrame = frame;
    if (frame < 1000 && zek.runs.length === 1) zek.frameTimes[frame] = performance.now(); // the first show's
    queueState();
  }


  // ---- what the module calls ----------------------------------------------------------
  let soundChosen = null; // the setup screen's choice: true with sound, false silent
  let consoleLines = [];  // what the program printed since its setup screen's key
  let surveyAsked = false;
  const link = linkFromHash();

  function askSurvey() {
    if (surveyAsked) return;
    surveyAsked = true;
    zek.survey();
  }

  window.Module = {
    zek: {
      loadData(directory, names) {
        Module.FS.mkdir(directory);
        return Promise.all(names.map(async (name) => {
          try {
            const response = await fetch("data/" + name);
            if (!response.ok) return 0;
            Module.FS.writeFile(directory + "/" + name, new Uint8Array(await response.arrayBuffer()));
            return 1;
          } catch (error) {
            return 0; // the show says which file it lacks
          }
        })).then((loaded) => loaded.reduce((a, b) => a + b, 0));
      },
      showFrame,
      sameFrame,
      play,
      soundLatency,
      pictureLatency,
      cutSound,
      inputRestarted() {
        // The program started again for a seek: what reaches it, and what it does, is
        // told again from program start.
        zek.run.inputLog = [];
        zek.run.traceLines = [];
      },
      surveyed(chapters, lastFrame) {
        zek.chapters = chapters.split(",").filter((c) => c).map((c) => {
          const [scene, frame] = c.split(":");
          return { scene, frame: Number(frame) };
        });
        zek.lastFrame = lastFrame;
        drawMarks();
        showState();
      },
      playerState(frame, paused, slowdown, seeking) {
        zek.player = { frame, paused, slowdown, seeking };
        // Opened at a link's moment: once there, where the scenes are.
        const run = zek.run;
        if (run && run.link === "on its way" && !seeking) {
          run.link = "there";
          askSurvey();
        }
        if (run && run.link === "asked" && seeking) run.link = "on its way";
        showState();
      },
      consoleLine(line) {
        console.log(line);
        consoleLines.push(line);
        if (consoleLines.length > 200) consoleLines.shift();
      },
      notice(message) {
        console.warn("zekdemo: " + message);
        note(message);
      },
      showStarted(directory) {
        // A link's run goes from "asked" to "on its way" (unseen) to "there".
        zek.runs.push({ directory, inputLog: [], traceLines: [], ended: null,
          link: zek.runs.length === 0 && link !== null ? "asked" : null });
        zek.chapters = null;
        zek.lastFrame = null;
        drawMarks();
        surveyAsked = false;
        restarting = false;
        soundChosen = null;
        consoleLines = [];
        endedText = "";
        messages.hidden = true;
        phase = zek.run.link ? "running" : "setup";
        showState();
      },
      trace(line) {
        zek.run.traceLines.push(line);
        if (line.includes('"event":"key"')) {
          // The setup screen's key: the show begins, and the page finds where its
          // scenes are for the timeline.
          soundChosen = /"char":"[cC]"/.test(line);
          consoleLines = [];
          if (phase === "setup") {
            phase = "running";
            if (!zek.player.seeking && !restarting) askSurvey();
          }
          showState();
        }
      },
      inputDelivered(event) { zek.run.inputLog.push(event); },
      held(frame) { zek.heldFrame = frame; },
      showEnded(status, why) {
        zek.run.ended = { status, why };
        restSound();
        if (restarting) return;
        phase = "ended";
        const stopped = zek.run.traceLines.some((line) => line.includes('"event":"stop"'));
        if (why) endedText = `The show was stopped: ${why}.`;
        else if (status !== 0) endedText = `The show stopped with an error (exit status ${status}); it said:`;
        else if (stopped) endedText = "The show was asked to end, and has ended.";
        else endedText = "The show has ended.";
        endedText += status === 0 || why ? " Play it again with the button below." : "";
        if (status !== 0 && consoleLines.length > 0) {
          messages.hidden = false;
          messages.textContent = consoleLines.filter((l) => l.trim()).join("\n");
        }
        againButton.hidden = false;
        showState();
      },
    },
    onRuntimeInitialized() {
      zek.ready = true;
      // page URL?hold=N holds the machine after frame N from the start (for tests).
      const hold = query.get("hold");
      if (hold !== null) Module._zek_hold(Number(hold));
      if (link) {
        sendText(link.moment + (link.input ? " " + link.input : ""));
        if (!Module._zek_open_at()) note(`The link names no moment the show has: ${location.hash}`);
      }
      phase = "setup";
      showState();
    },
    print(text) { console.log(text); },
    printErr(text) { console.warn(text); },
  };
})();
