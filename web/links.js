// Links to a moment: the address's fragment names one as the module reads it
// (host/core/play/link.hpp): #t=83.4 or any moment the command line's --from takes,
// #scene=G or #frame=5000, with &input= the input script to run with (a headless run's
// when there is none). The page opens paused there, on the frame a headless run shows.
// The Link button makes one to the frame on screen; what it says of the link goes once
// the show is elsewhere (a seek, a step, another show, the end).

// The fragment of the page's address, or null when it has none.
export function linkFromHash() {
  const fragment = location.hash.replace(/^#/, "");
  return fragment === "" ? null : fragment;
}

export class Links {
  made = null; // the last link the button made

  #bridge;
  #show;
  #link;
  #told = null; // { text, frame }: the words about the last link, while they stand

  // `link`: the page's own fragment, from linkFromHash().
  constructor({ bridge, show, link }) {
    this.#bridge = bridge;
    this.#show = show;
    this.#link = link;
    document.getElementById("link").addEventListener("click", async () => {
      const here = location.href.replace(/#.*$/, "") + "#" + bridge.linkHere();
      history.replaceState(null, "", here);
      this.made = here;
      const frame = show.player.frame;
      let text;
      try {
        await navigator.clipboard.writeText(here);
        text = `Link copied: ${here}`;
      } catch (error) {
        text = `Link to this moment (the address bar holds it too): ${here}`;
      }
      show.note(text);
      this.#told = { text, frame, seen: show.player.frame };
    });
    show.addEventListener("change", () => this.#forgetWhenElsewhere());
  }

  // The words about a link stand while the show stays at its moment, or plays on from
  // it; a seek, a step, a jump, the end or another show takes them away.
  #forgetWhenElsewhere() {
    const told = this.#told;
    if (!told) return;
    const { phase, player } = this.#show;
    const moved = player.paused ? player.frame !== told.frame : player.frame < told.seen || player.frame > told.seen + 70;
    told.seen = player.frame;
    if (phase === "running" && !player.seeking && !moved) return;
    this.#show.forget(told.text);
    this.#told = null;
  }

  // Once the module's runtime is up, before the show starts: the show is to open at the
  // page's link's moment. A link it cannot read is said so, in the command line's words.
  open() {
    if (this.#link === null) return;
    const wrong = this.#bridge.openLink(decodeURIComponent(this.#link));
    if (wrong) {
      this.#show.noteAtStart(`The link names no moment the show has (${wrong}): #${this.#link}`);
    } else {
      this.#show.opensAtLink();
    }
  }
}
