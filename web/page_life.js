// The page's life in the browser, as a video player's: out of sight (another tab, the
// phone locked) the show pauses and its sound holds still; back in sight, a show that
// was playing goes on where it was, and one the viewer had paused stays paused. A page
// brought back from the browser's back-forward cache starts its sound afresh.
export function followPageLife({ bridge, show, sound }) {
  let pausedByHiding = false;
  document.addEventListener("visibilitychange", () => {
    const player = show.player;
    if (document.visibilityState === "hidden") {
      sound.hold(true);
      if (show.phase === "running" && !player.paused && !player.seeking) {
        pausedByHiding = bridge.act("pause");
      }
      return;
    }
    sound.hold(false);
    if (pausedByHiding && show.phase === "running") bridge.act("go-on");
    pausedByHiding = false;
  });
  window.addEventListener("pageshow", (event) => {
    if (event.persisted) sound.renew();
  });
}
