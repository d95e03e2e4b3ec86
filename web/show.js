// The show's course as the page follows it: its phase, a record of each show played
// (the input that reached the machine as the headless input script writes it, the
// trace's lines, how the show ended), where the player stands, where the scenes are,
// and the messages box under the picture. The module's calls about the show come here
// (bridge.js); the parts that show it listen for its events:
//
//   change    the phase, the player, the setup screen's choice or the end's words
//   chapters  the scenes found by the survey, or none
//   stopped   a show stopped, whatever comes after it
//   ended     a show ended and no other is on its way: the page offers to play it again
export class Show extends EventTarget {
  phase = "loading"; // loading, setup, running, ended
  runs = [];
  // Where the player stands, as the module says (bridge.js: player()).
  player = { frame: 0, clock: "0:00.00", scene: null, paused: false, slowdown: 1, seeking: false };
  // The survey's scenes ({ scene, frame, clock, share }), once it is made.
  chapters = null;
  heldFrame = -1; // the frame the machine is held at
  soundChosen = null; // the setup screen's choice: true with sound, false silent
  endedText = ""; // the status line's words for the show's end

  #bridge;
  #opensAtLink = false; // the first show opens at a link's moment
  #messages = document.getElementById("messages");
  #consoleLines = []; // what the program printed since its setup screen's key
  #restarting = false; // the page has asked for a show: the one that ends is not news
  #atStart = null; // a line for the messages box when the next show starts

  constructor({ bridge }) {
    super();
    this.#bridge = bridge;
  }

  // The first show is to open at a link's moment, paused.
  opensAtLink() {
    this.#opensAtLink = true;
  }

  get run() {
    return this.runs[this.runs.length - 1];
  }

  // The show's last frame, once a survey has told it.
  get lastFrame() {
    return this.player.lastFrame ?? null;
  }

  // The module's runtime is up: its setup screen comes.
  ready() {
    this.phase = "setup";
    this.#tell("change");
  }

  // The page asks for a show (again, or from other data files).
  restarting() {
    this.#restarting = true;
  }

  // A line for the viewer in the messages box once the next show has started (a link
  // that could not be read, before the first).
  noteAtStart(text) {
    this.#atStart = text;
  }

  // A line for the viewer in the messages box.
  note(text) {
    this.#messages.hidden = false;
    this.#messages.textContent = text;
  }

  // The line `text` taken from the messages box, if it still holds it.
  forget(text) {
    if (this.#messages.textContent !== text) return;
    this.#messages.hidden = true;
    this.#messages.textContent = "";
  }

  #tell(what) {
    this.dispatchEvent(new Event(what));
  }

  // ---- what the module calls ----------------------------------------------------------
  started(directory) {
    this.runs.push({ directory, inputLog: [], traceLines: [], ended: null,
      link: this.runs.length === 0 && this.#opensAtLink });
    this.chapters = null;
    this.#tell("chapters");
    this.#restarting = false;
    this.soundChosen = null;
    this.#consoleLines = [];
    this.endedText = "";
    this.#messages.hidden = true;
    if (this.#atStart !== null) this.note(this.#atStart);
    this.#atStart = null;
    this.phase = this.run.link ? "running" : "setup";
    this.#tell("change");
  }

  trace(line) {
    this.run.traceLines.push(line);
    if (line.includes('"event":"key"')) {
      // The setup screen's key: the show begins (and the module surveys it beside).
      this.soundChosen = /"char":"[cC]"/.test(line);
      this.#consoleLines = [];
      if (this.phase === "setup") this.phase = "running";
      this.#tell("change");
    }
  }

  inputDelivered(event) {
    this.run.inputLog.push(event);
  }

  // The program started again for a seek: what reaches it, and what it does, is told
  // again from program start.
  inputRestarted() {
    this.run.inputLog = [];
    this.run.traceLines = [];
  }

  held(frame) {
    this.heldFrame = frame;
  }

  playerChanged() {
    this.player = this.#bridge.player() ?? this.player;
    this.#tell("change");
  }

  // A new survey: where the scenes are, for the timeline.
  chaptersChanged() {
    this.chapters = this.#bridge.chapters();
    this.playerChanged();
    this.#tell("chapters");
  }

  consoleLine(line) {
    console.log(line);
    this.#consoleLines.push(line);
    if (this.#consoleLines.length > 200) this.#consoleLines.shift();
  }

  notice(message) {
    console.warn("zekdemo: " + message);
    this.note(message);
  }

  ended(status, why) {
    this.run.ended = { status, why };
    this.#tell("stopped");
    if (this.#restarting) return;
    this.phase = "ended";
    const stopped = this.run.traceLines.some((line) => line.includes('"event":"stop"'));
    if (why) this.endedText = `The show was stopped: ${why}.`;
    else if (status !== 0) this.endedText = `The show stopped with an error (exit status ${status}); it said:`;
    else if (stopped) this.endedText = "The show was asked to end, and has ended.";
    else this.endedText = "The show has ended.";
    this.endedText += status === 0 || why ? " Play it again with the button below." : "";
    if (status !== 0 && this.#consoleLines.length > 0) {
      this.#messages.hidden = false;
      this.#messages.textContent = this.#consoleLines.filter((l) => l.trim()).join("\n");
    }
    this.#tell("ended");
    this.#tell("change");
  }
}
