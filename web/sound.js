// The show's sound through Web Audio: the converter's bytes, a frame at a time, go to
// an AudioWorklet (audio_feed.js) that plays them at the device's clock, or, without
// AudioWorklet (a page not served from a secure origin), to the same feed on the main
// thread. It tells the machine how long until a byte sent now is heard, and keeps a
// record of how long after its picture each frame's sound was heard (`sync`). The mute
// button and the volume slider are its; both are kept for the next visit. It tells
// "change" when the sound starts, stops or changes its volume.
//
// A phone mutes a page's Web Audio with its silent switch unless the page plays as a
// media player does: the page asks for a playback audio session where the browser has
// one, and elsewhere on an iPhone or an iPad plays a silent media element beside its
// sound, started in the same tap.
import { ByteFeed } from "./audio_feed.js";
import { stored, store } from "./settings.js";

// How long the sound may take to answer a request to start before it counts as refused.
const RESUME_ANSWER_MS = 1500;

// Firefox answers the first question about its output's latency (`outputLatency`, and
// `getOutputTimestamp`, which asks it) from the sound device while it holds its audio
// graph: when the device is in the middle of asking the graph for sound at that moment,
// each waits for the other and the page stops for good (seen in the page's journey: the
// page's scripts, the graph's thread and the sound's callback all waiting). There the
// page never asks; it tells the sound's timing from the context's clock alone, which
// leaves out the output's latency (35 ms on the machine where it was seen).
const outputLatencyKnown = !/\brv:[\d.]+\) Gecko\//.test(navigator.userAgent);

// Which context time the output plays at which page time (ms): the context's own
// timestamp where it has one, else its clock less the latency it tells of.
function outputStamp(context) {
  if (outputLatencyKnown && context.getOutputTimestamp) {
    const stamp = context.getOutputTimestamp();
    if (stamp.contextTime > 0 && stamp.performanceTime > 0) return stamp;
  }
  const output = (outputLatencyKnown ? context.outputLatency || 0 : 0) + (context.baseLatency || 0);
  return { contextTime: context.currentTime - output, performanceTime: performance.now() };
}

export class Sound extends EventTarget {
  // The feed's figures: the worklet's last report, or the main thread's feed's own.
  figures = null;
  // For frames painted while the sound plays, when each was shown and when its sound
  // was heard (page time, ms).
  sync = [];

  #bridge;
  #audio = null; // { context, gain, send(bytes), ... } once started
  #volume = Number(stored("zek.volume") ?? 100);
  #muted = stored("zek.muted") === "1";
  #muteButton = document.getElementById("mute");
  #volumeSlider = document.getElementById("volume");
  // frame: page time (ms), until both are known for a frame
  #heardAt = new Map();
  #shownAt = new Map();
  #changed = () => this.dispatchEvent(new Event("change"));
  #asked = false; // resume() was called from a key, a click or a tap, and has answered
  #keepAlive = null; // the silent media element, where one is played

  constructor({ bridge }) {
    super();
    this.#bridge = bridge;
    this.#muteButton.addEventListener("click", () => {
      this.start();
      this.#muted = !this.#muted;
      store("zek.muted", this.#muted ? "1" : "0");
      this.#setVolume();
    });
    this.#volumeSlider.addEventListener("input", () => {
      this.#volume = Number(this.#volumeSlider.value);
      this.#muted = this.#volume === 0;
      store("zek.volume", String(this.#volume));
      store("zek.muted", this.#muted ? "1" : "0");
      this.#setVolume();
    });
  }

  get muted() {
    return this.#muted;
  }

  // The sound was asked to start from a key, a click or a tap and still does not run:
  // the browser has no sound to give (no sound device), and another click will not help.
  get refused() {
    const audio = this.#audio;
    return Boolean(audio && !audio.resting && this.#asked && audio.context.state !== "running");
  }

  // The context's state for the status line: "none" before the sound started and
  // while it rests between shows.
  get state() {
    const audio = this.#audio;
    return audio && !audio.resting ? audio.context.state : "none";
  }

  // The context's own state, resting or not.
  get contextState() {
    return this.#audio ? this.#audio.context.state : "none";
  }

  // Browsers let a page start sound only from a key, a click or a tap, and only inside
  // its handler: the context is made and resumed there, and resumed again at every
  // later one until it runs.
  start() {
    if (this.#audio) {
      const audio = this.#audio;
      if (!audio.resting && !audio.held && audio.context.state !== "running") this.#resume(audio.context);
      this.#playKeepAlive();
      return;
    }
    if (!this.#bridge.ready) return;
    this.#askForPlayback();
    const byteRate = this.#bridge.audioRate();
    let audioContext;
    try {
      audioContext = new AudioContext({ sampleRate: byteRate });
    } catch (error) {
      audioContext = new AudioContext(); // the browser resamples no rate of ours
    }
    this.#resume(audioContext);
    audioContext.addEventListener("statechange", this.#changed);
    const gain = audioContext.createGain();
    gain.connect(audioContext.destination);
    const options = { target: Math.round(byteRate * 0.08), band: Math.round(byteRate * 0.03), byteRate };
    // Until the worklet is there, the bytes are let go: the feed starts from fresh ones.
    // `sent` counts what went to it, `report` is its last word on what it took.
    const audio = { context: audioContext, gain, send: () => {}, byteRate, sent: 0, report: null, frames: [], lastFrame: -1 };
    this.#audio = audio;
    this.#setVolume();
    if (audioContext.audioWorklet) {
      audioContext.audioWorklet.addModule(new URL("audio_feed.js", import.meta.url).href).then(() => {
        const node = new AudioWorkletNode(audioContext, "zek-byte-feed",
          { numberOfInputs: 0, outputChannelCount: [1], processorOptions: options });
        node.port.onmessage = (event) => {
          this.#noteHeard(event.data, audio.report);
          this.figures = event.data;
          audio.report = event.data;
        };
        node.connect(gain);
        audio.counted = true;
        audio.cut = () => node.port.postMessage("cut");
        audio.send = (bytes) => {
          audio.sent += bytes.length;
          node.port.postMessage(bytes, [bytes.buffer]); // a copy of its own: handed over, not copied again
        };
      });
    } else {
      const feed = new ByteFeed(options.target, options.band);
      const processor = audioContext.createScriptProcessor(1024, 0, 1);
      const step = byteRate / audioContext.sampleRate;
      processor.onaudioprocess = (event) => {
        feed.pull(event.outputBuffer.getChannelData(0), step);
        this.figures = feed.stats;
      };
      processor.connect(gain);
      audio.cut = () => feed.cut();
      audio.send = (bytes) => feed.push(bytes);
    }
  }

  // The next bytes of frame `frame`'s sound.
  play(bytes, frame) {
    const audio = this.#audio;
    if (!audio) return;
    // Put to rest at the end of the last show (below), the sound goes on with the next.
    if (audio.resting) {
      audio.resting = false;
      if (!audio.held) {
        audio.context.resume();
        this.#playKeepAlive();
      }
    }
    if (audio.context.state !== "running") return;
    if (audio.counted && frame !== audio.lastFrame && audio.frames.length < 1000) {
      audio.frames.push({ frame, byte: audio.sent });
    }
    audio.lastFrame = frame;
    audio.send(bytes.slice());
  }

  // The show jumped: what is on its way is let go, and so is the record of it.
  cut() {
    const audio = this.#audio;
    if (!audio || !audio.cut) return;
    audio.cut();
    audio.frames = [];
    audio.lastFrame = -1;
    this.#heardAt.clear();
    this.#shownAt.clear();
  }

  #resume(context) {
    const answered = () => {
      if (this.#asked) return;
      this.#asked = navigator.userActivation ? navigator.userActivation.hasBeenActive : true;
      this.#changed();
    };
    context.resume().then(answered, answered);
    // A browser without a sound device may leave the request unanswered: after a while
    // without an answer it counts as one, and the status tells what it can.
    setTimeout(answered, RESUME_ANSWER_MS);
  }

  // A playback audio session where the browser has one (the silent switch then leaves
  // the show's sound alone); elsewhere, where there is such a switch, a silent media
  // element looping beside it, started within the tap.
  #askForPlayback() {
    if (navigator.audioSession) {
      try {
        navigator.audioSession.type = "playback";
      } catch (error) {
        // an audio session that takes no type: as without one
      }
      return;
    }
    if (this.#keepAlive || !silentSwitch()) return;
    const element = document.createElement("audio");
    element.src = silentWave();
    element.loop = true;
    element.setAttribute("playsinline", "");
    element.setAttribute("aria-hidden", "true");
    this.#keepAlive = element;
    this.#playKeepAlive();
  }

  #playKeepAlive() {
    const element = this.#keepAlive;
    if (element && element.paused && !(this.#audio && (this.#audio.resting || this.#audio.held))) {
      element.play().catch(() => {});
    }
  }

  // Between shows the sound device is let go: a running context costs the processor
  // even in silence.
  rest() {
    const audio = this.#audio;
    if (!audio || audio.resting) return;
    audio.resting = true;
    audio.context.suspend();
    if (this.#keepAlive) this.#keepAlive.pause();
  }

  // The page out of sight: the sound holds still with the show; back in sight, it goes
  // on, where it played before.
  hold(held) {
    const audio = this.#audio;
    if (!audio || audio.held === held) return;
    audio.held = held;
    if (audio.resting) return;
    if (held) {
      audio.context.suspend();
      if (this.#keepAlive) this.#keepAlive.pause();
    } else {
      this.#resume(audio.context);
      this.#playKeepAlive();
    }
  }

  // The page came back from the browser's back-forward cache, whose sound device may
  // be gone: a new context in place of the old, as at the first start.
  renew() {
    const audio = this.#audio;
    if (!audio) return;
    this.#audio = null;
    this.#asked = false;
    audio.context.close().catch(() => {});
    this.start();
    if (audio.resting && this.#audio) this.rest();
  }

  // How long until the byte sent last is heard, in seconds, or -1 when the page cannot
  // tell: from the worklet's last report, the bytes sent since, and the context's
  // timestamp of what its output is playing now.
  latency() {
    const audio = this.#audio;
    if (!audio || !audio.report || audio.resting || audio.context.state !== "running") return -1;
    const report = audio.report;
    const takenAt = report.time + (audio.sent - report.lost - report.consumed) / audio.byteRate;
    const now = performance.now();
    const stamp = outputStamp(audio.context);
    const heardAt = stamp.performanceTime + (takenAt - stamp.contextTime) * 1000;
    return Math.max(0, (heardAt - now) / 1000);
  }

  // ---- how far the sound is heard from its picture ------------------------------------
  // A frame's sound is heard when the worklet takes its first byte, and the context's
  // output gets there: each report of the worklet says by which context time it had
  // taken how many bytes, and the output's timestamp turns context time into page time.
  // Its picture is shown at the animation frame that paints it (picture.js tells).
  // Frames whose bytes went into a full feed, or whose report saw bytes thrown away,
  // are left out.
  #noteHeard(report, previous) {
    const audio = this.#audio;
    if (!previous) return;
    const stamp = outputStamp(audio.context);
    const steady = report.lost === previous.lost && report.flushed === previous.flushed;
    while (audio.frames.length > 0) {
      const { frame, byte } = audio.frames[0];
      const position = byte - report.lost; // where it went into the feed's ring
      if (position >= report.consumed) break;
      audio.frames.shift();
      if (!steady || position < previous.consumed || !(stamp.contextTime > 0)) continue;
      const taken = report.time - (report.consumed - position) / audio.byteRate;
      remember(this.#heardAt, frame, stamp.performanceTime + (taken - stamp.contextTime) * 1000);
      this.#matchSync(frame);
    }
  }

  // Frame `frame`'s picture was painted at page time `time`.
  noteShown(frame, time) {
    const audio = this.#audio;
    if (!audio || !audio.counted || audio.resting) return;
    remember(this.#shownAt, frame, time);
    this.#matchSync(frame);
  }

  #matchSync(frame) {
    const heardAt = this.#heardAt;
    const shownAt = this.#shownAt;
    if (!heardAt.has(frame) || !shownAt.has(frame)) return;
    if (this.sync.length < 100000) this.sync.push({ frame, shown: shownAt.get(frame), heard: heardAt.get(frame) });
    for (const [known] of shownAt) {
      if (known > frame) break;
      shownAt.delete(known);
    }
    for (const [known] of heardAt) {
      if (known > frame) break;
      heardAt.delete(known);
    }
  }

  // ---- the volume ---------------------------------------------------------------------
  #setVolume() {
    if (this.#audio) this.#audio.gain.gain.value = this.#muted ? 0 : (this.#volume / 100) ** 2;
    this.#volumeSlider.value = String(this.#volume);
    this.#changed();
  }

  // The mute button as the sound stands: the bar shows it with the rest of itself.
  // The button's name stays "Mute"; whether it is pressed says whether the sound is muted.
  showControls() {
    const muted = this.#muted;
    const button = this.#muteButton;
    const pressed = muted ? "true" : "false";
    if (button.getAttribute("aria-pressed") !== pressed) button.setAttribute("aria-pressed", pressed);
    const title = muted ? "Muted: press to hear the sound" : "Press to mute the sound";
    if (button.title !== title) button.title = title;
  }
}

// Whether the page runs on a phone or tablet with a ring/silent switch (an iPhone's or
// an iPad's browser, each of them WebKit; an iPad tells a Mac's platform, with a touch
// screen): where a media element beside the sound keeps the switch from muting it.
function silentSwitch() {
  return /iPhone|iPad|iPod/.test(navigator.userAgent) || (navigator.platform === "MacIntel" && navigator.maxTouchPoints > 1);
}

// A second of silence as a WAV file, 8 kHz, 8 bits (128 is silence).
function silentWave() {
  const rate = 8000;
  const bytes = new Uint8Array(44 + rate);
  const view = new DataView(bytes.buffer);
  const ascii = (at, text) => [...text].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
  ascii(0, "RIFF");
  view.setUint32(4, 36 + rate, true);
  ascii(8, "WAVEfmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, 1, true); // mono
  view.setUint32(24, rate, true);
  view.setUint32(28, rate, true);
  view.setUint16(32, 1, true);
  view.setUint16(34, 8, true);
  ascii(36, "data");
  view.setUint32(40, rate, true);
  bytes.fill(128, 44);
  let text = "";
  for (const byte of bytes) text += String.fromCharCode(byte);
  return "data:audio/wav;base64," + btoa(text);
}

// Frames painted but never heard (the sound stopped) or heard but never painted (an
// unchanged picture) are forgotten as others follow.
function remember(map, frame, time) {
  map.set(frame, time);
  if (map.size > 1000) map.delete(map.keys().next().value);
}
