// Everything that crosses between the page and the module. zekdemo.js is an ES module
// whose default export makes the module from an object of the page's: that object
// becomes the module itself, its runtime and exports added to it. The page calls the
// module's zek_* functions, any text they take going through the module's page text
// (zek_page_text); the module calls the methods of that object's `zek`
// (host/web/web_page.cpp), and each goes on from here to the part of the page that
// answers it.
import createZekModule from "./zekdemo.js";

export class Bridge {
  #module = null; // once its runtime is up

  get ready() {
    return this.#module !== null;
  }

  // Makes the module, whose calls the parts answer. `started` runs once its runtime is
  // up and before its main(), which the module then runs by itself: what is asked of
  // the machine there (a frame to hold at, a moment to open at) is there from its
  // start. The promise that making it returns comes only after main() has begun.
  load({ show, picture, sound, dataFiles, inspector }, started) {
    const module = {
      zek: {
        loadData: (directory, names) => dataFiles.fetchInto(directory, names),
        showFrame: (frame, address, width, height, first, last) =>
          picture.showFrame(frame, address, width, height, first, last),
        sameFrame: (frame) => picture.sameFrame(frame),
        pictureLatency: () => picture.latency(),
        play: (bytes, frame) => sound.play(bytes, frame),
        soundLatency: () => sound.latency(),
        cutSound: () => sound.cut(),
        showStarted: (directory) => show.started(directory),
        trace: (line) => show.trace(line),
        inputDelivered: (event) => show.inputDelivered(event),
        inputRestarted: () => show.inputRestarted(),
        held: (frame) => show.held(frame),
        playerChanged: () => show.playerChanged(),
        chaptersChanged: () => show.chaptersChanged(),
        consoleLine: (line) => show.consoleLine(line),
        notice: (message) => show.notice(message),
        showEnded: (status, why) => show.ended(status, why),
        inspected: (frame) => inspector.inspected(frame),
      },
      onRuntimeInitialized: () => {
        this.#module = module;
        started();
      },
      print(text) { console.log(text); },
      printErr(text) { console.warn(text); },
    };
    return createZekModule(module);
  }

  #text(text) {
    this.#module.stringToUTF8(text, this.#module._zek_page_text(), this.#module._zek_page_text_size());
  }

  #string(address) {
    return this.#module.UTF8ToString(address);
  }

  // ---- the show's input ---------------------------------------------------------------
  // A key of the machine's key table, pressed and let go.
  press(name) {
    if (!this.ready) return;
    this.#text(name);
    this.#module._zek_press();
  }

  // The mouse buttons held: bit 0 left, 1 right, 2 middle.
  mouse(buttons) {
    if (this.ready) this.#module._zek_mouse(buttons & 7);
  }

  // ---- the player ------------------------------------------------------------------
  // A player's action, by the name the module gives it ("pause", "go-on", "step",
  // "step-back", "seconds-back", "seconds-on", "scene-back", "scene-next", "slower",
  // "faster", "home", "end"; "to-frame" and "speed" with their number), carried out at
  // the machine's next frame start.
  act(name, value = 0) {
    if (!this.ready) return false;
    this.#text(name);
    return Boolean(this.#module._zek_act(value));
  }

  // To a moment, as the command line's --from names it ("G", "83.4", "frame:5000").
  actAt(moment) {
    return this.act("to-moment " + moment);
  }

  // The machine held after frame `frame` (a negative one: let go), for tests.
  hold(frame) { this.#module._zek_hold(frame); }

  // Where the player stands: { frame, clock, scene, paused, slowdown, seeking }, with
  // lastFrame, lastClock and share (how far into the show, 0 to 1) once the show's
  // length is known; null between shows.
  player() {
    return this.ready ? JSON.parse(this.#string(this.#module._zek_player())) : null;
  }

  // The survey's chapters, [{ scene, frame, clock, share }], or null before it is made.
  chapters() {
    return this.ready ? JSON.parse(this.#string(this.#module._zek_chapters())) : null;
  }

  // "1:23.45": when frame `frame` begins.
  clockText(frame) {
    return this.#string(this.#module._zek_clock_text(frame));
  }

  // The frame `share` (0 to 1) into the show, or -1 before its length is known.
  frameAtShare(share) {
    return this.#module._zek_frame_at_share(share);
  }

  // ---- links ----------------------------------------------------------------------------
  // Before the first show: it is to open paused at the link `fragment` (the address's
  // part after '#'). Returns what is wrong with the link, or "" when it opens.
  openLink(fragment) {
    this.#text(fragment);
    return this.#string(this.#module._zek_open_link());
  }

  // The fragment of a link to the frame on screen, or "" before a show plays.
  linkHere() {
    return this.#string(this.#module._zek_link_here());
  }

  // The show from the data files in `directory` of the module's file system, after the
  // one playing (asked to end) or the one that has ended.
  play(directory) {
    this.#text(directory);
    this.#module._zek_play();
  }

  // ---- the sound and the picture --------------------------------------------------------
  // The converter's bytes a second.
  audioRate() {
    return this.#module._zek_audio_rate();
  }

  // `length` bytes of the module's memory from `address`, where they lie until the
  // machine next runs.
  memory(address, length) {
    return new Uint8Array(this.#module.HEAPU8.buffer, address, length);
  }

  // ---- the data files ---------------------------------------------------------------
  // The names of the show's data files.
  dataFileNames() {
    return this.#module.UTF8ToString(this.#module._zek_data_file_names()).split(",");
  }

  // What zekdata --check says of the files in `directory`: a line a file, then its verdict.
  checkData(directory) {
    this.#text(directory);
    return this.#module.UTF8ToString(this.#module._zek_check_data());
  }

  makeDirectory(path) {
    this.#module.FS.mkdir(path);
  }

  writeFile(path, bytes) {
    this.#module.FS.writeFile(path, bytes);
  }

  // ---- the inspector ----------------------------------------------------------------
  inspectorOpen(open) { this.#module._zek_inspector_open(open ? 1 : 0); }
  inspectorSelect(index) { this.#module._zek_inspector_select(index); }
  // Entry `index` of the palette as last seen: its 6-bit levels, red in bits 16 up,
  // and whether it changed then in bit 24.
  inspectorEntry(index) { return this.#module._zek_inspector_entry(index); }
  inspectorState() { return this.#module.UTF8ToString(this.#module._zek_inspector_state()); }

  // View `which` (0 the palette, 1 video memory) as RGBA pixels, or null when there is none.
  inspectorView(which) {
    const width = this.#module._zek_inspector_width(which);
    const height = this.#module._zek_inspector_height(which);
    if (width === 0 || height === 0) return null;
    const address = this.#module._zek_inspector_view(which);
    return { width, height, pixels: new Uint8ClampedArray(this.#module.HEAPU8.buffer, address, width * height * 4) };
  }
}
