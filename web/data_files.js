// The show's data files. The built-in set is fetched from data/ into the module's file
// system as the show asks for it. A folder of the viewer's own: the files of the
// show's names in it go into a directory of their own there, checked as zekdata
// --check checks them, the findings listed, and the show plays them all the same.
// Play again, and back to the built-in data.
const $ = (id) => document.getElementById(id);

export class DataFiles {
  // The last folder's check: how many of the show's files it held, the verdict, and
  // the lines of the files that are not as the show expects.
  findings = null;

  #bridge;
  #show;
  #directory = "/data"; // where the show's data files are, for the next show
  #folders = 0;
  #folderInput = $("folder");
  #againButton = $("again");
  #builtinButton = $("builtin");
  #findingsBox = $("findings");

  constructor({ bridge, show }) {
    this.#bridge = bridge;
    this.#show = show;
    this.#folderInput.addEventListener("change", () => this.#pickFolder());
    this.#againButton.addEventListener("click", () => this.playAgain());
    this.#builtinButton.addEventListener("click", () => {
      this.#findingsBox.hidden = true;
      this.#playFrom("/data");
    });
    show.addEventListener("ended", () => {
      this.#againButton.hidden = false;
    });
  }

  // The module asks for the files `names` in `directory`; how many there are, once
  // they have come.
  fetchInto(directory, names) {
    this.#bridge.makeDirectory(directory);
    return Promise.all(names.map(async (name) => {
      try {
        const response = await fetch("data/" + name);
        if (!response.ok) return 0;
        this.#bridge.writeFile(directory + "/" + name, new Uint8Array(await response.arrayBuffer()));
        return 1;
      } catch (error) {
        return 0; // the show says which file it lacks
      }
    })).then((loaded) => loaded.reduce((a, b) => a + b, 0));
  }

  playAgain() {
    this.#playFrom(this.#directory);
  }

  #playFrom(directory) {
    this.#directory = directory;
    this.#show.restarting();
    this.#againButton.hidden = true;
    this.#builtinButton.hidden = directory === "/data";
    this.#bridge.play(directory);
  }

  async #pickFolder() {
    const bridge = this.#bridge;
    const input = this.#folderInput;
    const names = new Set(bridge.dataFileNames());
    const directory = "/folder" + ++this.#folders;
    bridge.makeDirectory(directory);
    let found = 0;
    for (const file of input.files) {
      const name = file.name.toUpperCase();
      // The folder's own files, not those of folders inside it.
      if (file.webkitRelativePath.split("/").length > 2 || !names.has(name)) continue;
      bridge.writeFile(directory + "/" + name, new Uint8Array(await file.arrayBuffer()));
      found += 1;
    }
    const report = bridge.checkData(directory).trimEnd().split("\n");
    const verdict = report.pop();
    const problems = report.filter((line) => !/, ok$/.test(line));
    this.findings = { found, verdict, problems };
    $("findings-title").textContent = `Your folder: ${found} of the show's ${names.size} data files found. ${verdict}`;
    $("findings-list").textContent = problems.join("\n");
    $("findings-list").hidden = problems.length === 0;
    this.#findingsBox.hidden = false;
    input.value = "";
    this.#playFrom(directory);
  }
}
