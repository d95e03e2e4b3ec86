// The page around the show: it loads the module (zekdemo.js), shows its frames on the
// canvas at 4:3, plays its sound through Web Audio, and passes the page's keys and
// mouse buttons to the machine. The module calls the methods of Module.zek; the page
// calls the module's zek_* functions. window.zek tells what has happened (for the
// viewer's curiosity and for tests) and can hold the machine at a frame.
"use strict";

(function () {
  const canvas = document.getElementById("picture");
  const context = canvas.getContext("2d", { alpha: false });
  const screen = document.getElementById("screen");
  const statusLine = document.getElementById("status");
  const soundButton = document.getElementById("sound");
  const againButton = document.getElementById("again");
  const folderInput = document.getElementById("folder");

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
    hold(frame) { Module._zek_hold(frame); },
    release() { zek.heldFrame = -1; Module._zek_hold(-1); },
    // The player, for the page's controls: each request is carried out at the
    // machine's next frame start; `player` says where the show then stands, and
    // `chapters` and `lastFrame` come with the survey (zek.survey()).
    player: { frame: 0, paused: false, slowdown: 1, seeking: false },
    chapters: null,
    lastFrame: null,
    pause(paused) { Module._zek_pause(paused ? 1 : 0); },
    step(direction) { Module._zek_step(direction); },
    seek(frame) { Module._zek_seek(frame); },
    seekScene(direction) { Module._zek_seek_scene(direction); },
    slowdown(factor) { Module._zek_slowdown(factor); },
    survey() { Module._zek_survey(); },
  };
  window.zek = zek;

  let dataDirectory = "/data";

  // ---- the picture ------------------------------------------------------------------
  // The largest 4:3 rectangle of whole device pixels that fits; the browser scales the
  // frame into it pixel by pixel (image-rendering: pixelated).
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const room = screen.getBoundingClientRect();
    // The inspector's panel (inspector.js), when open, takes its room beside or under it.
    const taken = window.zekInspectorRoom ? window.zekInspectorRoom() : { width: 0, height: 0 };
    let width = Math.floor(Math.min((room.width - taken.width) * ratio, ((room.height - taken.height) * ratio * 4) / 3));
    width -= width % 4;
    const height = (width / 4) * 3;
    canvas.style.width = width / ratio + "px";
    canvas.style.height = height / ratio + "px";
  }
  window.addEventListener("resize", layout);
  document.addEventListener("fullscreenchange", layout);
  layout();

  // The module's newest picture, painted at the next animation frame: of two pictures
  // between two of the display's frames, only the later is ever seen. Only the band
  // of rows that changed since the last paint is painted again.
  let pending = null;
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
    const { frame, address, width, height } = pending;
    let { first, last } = pending;
    pending = null;
    if (time - lastPaint < 50) animationFrame += (time - lastPaint - animationFrame) / 16;
    lastPaint = time;
    noteShown(frame, time);
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      first = 0;
      last = height;
    }
    if (first >= last) return;
    // The picture lies in the module's memory until the machine next runs, after this.
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, address, width * height * 4);
    context.putImageData(new ImageData(pixels, width, height), 0, 0, 0, first, width, last - first);
  }

  // The canvas shows frame `frame`: drawn now, or unchanged from an earlier one.
  function sameFrame(frame) {
    zek.shownFrame = frame;
    if (frame < 1000 && zek.runs.length === 1) zek.frameTimes[frame] = performance.now(); // the first show's
  }

  // ---- the sound --------------------------------------------------------------------
  let audio = null; // { context, send(bytes) } once started

  // Browsers let a page start sound only from a key or a click.
  function startSound() {
    if (audio || !zek.ready) return;
    const byteRate = Module._zek_audio_rate();
    let audioContext;
    try {
      audioContext = new AudioContext({ sampleRate: byteRate });
    } catch (error) {
      audioContext = new AudioContext(); // the browser resamples no rate of ours
    }
    audioContext.resume();
    const options = { target: Math.round(byteRate * 0.08), band: Math.round(byteRate * 0.03), byteRate };
    // Until the worklet is there, the bytes are let go: the feed starts from fresh ones.
    // `sent` counts what went to it, `report` is its last word on what it took.
    audio = { context: audioContext, send: () => {}, byteRate, sent: 0, report: null, frames: [], lastFrame: -1 };
    soundButton.textContent = "Sound on";
    soundButton.disabled = true;
    if (audioContext.audioWorklet) {
      audioContext.audioWorklet.addModule("audio_feed.js").then(() => {
        const node = new AudioWorkletNode(audioContext, "zek-byte-feed",
          { numberOfInputs: 0, outputChannelCount: [1], processorOptions: options });
        node.port.onmessage = (event) => {
          noteHeard(event.data, audio.report);
          zek.audio = event.data;
          audio.report = event.data;
        };
        node.connect(audioContext.destination);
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
      processor.connect(audioContext.destination);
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

  // Between shows the sound device is let go: a running context costs the processor
  // even in silence.
  function restSound() {
    if (!audio || audio.resting) return;
    audio.resting = true;
    audio.context.suspend();
  }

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

  function sendText(text) {
    Module.stringToUTF8(text, Module._zek_page_text(), 256);
  }

  window.addEventListener("keydown", (event) => {
    const name = keyName(event);
    if (!name || !zek.ready) return;
    event.preventDefault();
    startSound();
    sendText(name);
    Module._zek_press();
  });

  // Bit 0 left, 1 right, 2 middle: the same as the mouse driver's.
  function mouse(event) {
    if (zek.ready) Module._zek_mouse(event.buttons & 7);
  }
  canvas.addEventListener("mousedown", (event) => { event.preventDefault(); mouse(event); });
  window.addEventListener("mouseup", mouse);
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());
  window.addEventListener("pointerdown", startSound);

  soundButton.addEventListener("click", startSound);
  document.getElementById("fullscreen").addEventListener("click", () => screen.requestFullscreen());
  againButton.addEventListener("click", () => playFrom(dataDirectory));

  let restarting = false; // the page has asked for a show: the one that ends is not news

  function playFrom(directory) {
    dataDirectory = directory;
    restarting = true;
    againButton.hidden = true;
    sendText(directory);
    Module._zek_play();
  }

  // A folder of one's own: the files of the show's names in it, in a directory of
  // their own in the module's file system. The show says what is missing.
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
    statusLine.textContent = `Playing from your folder: ${found} of the show's ${names.size} data files found.`;
    playFrom(directory);
  });

  // ---- what the module calls ----------------------------------------------------------
  window.Module = {
    zek: {
      async loadData(directory, names) {
        Module.FS.mkdir(directory);
        const loaded = await Promise.all(names.map(async (name) => {
          const response = await fetch("data/" + name);
          if (!response.ok) return 0;
          Module.FS.writeFile(directory + "/" + name, new Uint8Array(await response.arrayBuffer()));
          return 1;
        }));
        statusLine.textContent = "The show is running.";
        return loaded.reduce((a, b) => a + b, 0);
      },
      showFrame,
      sameFrame,
      play,
      soundLatency,
      pictureLatency,
      cutSound,
      inputRestarted() { zek.run.inputLog = []; },
      surveyed(chapters, lastFrame) {
        zek.chapters = chapters.split(",").filter((c) => c).map((c) => {
          const [scene, frame] = c.split(":");
          return { scene, frame: Number(frame) };
        });
        zek.lastFrame = lastFrame;
      },
      playerState(frame, paused, slowdown, seeking) { zek.player = { frame, paused, slowdown, seeking }; },
      consoleLine(line) { console.log(line); },
      notice(message) {
        console.warn("zekdemo: " + message);
        statusLine.textContent = message;
      },
      showStarted(directory) {
        zek.runs.push({ directory, inputLog: [], traceLines: [], ended: null });
        restarting = false;
      },
      trace(line) { zek.run.traceLines.push(line); },
      inputDelivered(event) { zek.run.inputLog.push(event); },
      held(frame) { zek.heldFrame = frame; },
      showEnded(status, why) {
        zek.run.ended = { status, why };
        restSound();
        if (restarting) return;
        statusLine.textContent = `The show has ended (exit status ${status})` + (why ? `: ${why}` : ".");
        againButton.hidden = false;
      },
    },
    onRuntimeInitialized() {
      zek.ready = true;
      // page URL?hold=N holds the machine after frame N from the start (for tests).
      const hold = new URLSearchParams(location.search).get("hold");
      if (hold !== null) Module._zek_hold(Number(hold));
    },
    print(text) { console.log(text); },
    printErr(text) { console.warn(text); },
  };
})();
