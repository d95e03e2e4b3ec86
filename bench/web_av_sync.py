#!/usr/bin/env python3
"""How far the page's sound is heard from its picture, in headless Chromium, from the
page's own record (zek.sync): for each frame painted while the sound plays, the
animation frame that painted it, and when its first byte was heard, by the worklet's
reports of what it had taken by which context time and the context's output
timestamp. The offset is the sound's moment less the picture's: positive when the
sound comes after the picture. Plays the show with sound from the setup screen to two
seconds past the end of scene E; halfway through scene E the page's main thread is
kept busy for 300 ms (the machine stalls, the sound runs dry), and the figures after
it tell how soon the two are back in step. Prints figures; judges nothing.

    bench/web_av_sync.py [SITE_DIR]      (after scripts/build_web.sh; about a minute and a half)
"""
import json
import statistics
import time

from web_session import show_page, site_argument

STALL_MS = 300


def scene_starts(page):
    events = [json.loads(line) for line in page.evaluate("zek.traceLines")]
    return [(e["frame"], e["scene"]) for e in events if e.get("event") == "scene_start"]


def first_cue(page):
    events = [json.loads(line) for line in page.evaluate("zek.traceLines")]
    return min(e["frame"] for e in events if e.get("event") == "cue")


def describe(name, offsets):
    if not offsets:
        print(f"  {name}: no frame measured")
        return
    ordered = sorted(offsets)
    within = sum(1 for o in offsets if abs(o) <= 30) / len(offsets)
    print(f"  {name}: {len(offsets)} frames, median {statistics.median(ordered):+.1f} ms, "
          f"5% {ordered[len(ordered) // 20]:+.1f}, 95% {ordered[len(ordered) * 19 // 20]:+.1f}, "
          f"worst {max(ordered, key=abs):+.1f}; {within:.0%} within 30 ms")


def main():
    with show_page(site_argument()) as page:
        page.press("c", "KeyC", 67, "c")
        page.wait_for("zek.traceLines.some((l) => l.includes('\"scene_start\",\"scene\":\"E\"'))", "scene E", 180)
        e_start = dict((s, f) for f, s in scene_starts(page))["E"]
        # Halfway through scene E (about ten seconds in), the main thread is busy.
        page.wait_for(f"zek.shownFrame >= {e_start + 700}", "the middle of scene E", 60)
        before_stall = page.evaluate("zek.audio")
        stall = page.evaluate(f"(() => {{ const t = performance.now(); while (performance.now() - t < {STALL_MS}); "
                              "return t; })()")
        page.wait_for("zek.traceLines.some((l) => l.includes('\"scene_end\",\"scene\":\"E\"'))", "the end of scene E",
                      60)
        time.sleep(2)
        sync = page.evaluate("zek.sync")
        starts = scene_starts(page)
        cue = first_cue(page)
        audio = page.evaluate("zek.audio")

    def scene_of(frame):
        name = "setup"
        for start, scene in starts:
            if frame >= start:
                name = scene
        return name

    print(f"{len(sync)} frames painted with their sound heard; offset = heard less shown, in ms")
    print("By scene (the main thread kept busy for 300 ms in the middle of E; until the first cue the sound is")
    print("silence, and the pictures are not held back: nothing to hear):")
    for _, scene in starts:
        describe(scene, [s["heard"] - s["shown"] for s in sync if scene_of(s["frame"]) == scene])
    print("Moments:")
    describe("the first second from the first cue", [s["heard"] - s["shown"] for s in sync
                                                     if cue <= s["frame"] < cue + 70])
    e_end = max(s["frame"] for s in sync if scene_of(s["frame"]) == "E")
    describe("scene E's last second", [s["heard"] - s["shown"] for s in sync if e_end - 70 < s["frame"] <= e_end])
    print(f"After the stall at {stall / 1000:.2f} s:")
    for begin, end in ((-2000, 0), (0, 500), (500, 1000), (1000, 2000), (2000, 4000)):
        describe(f"{begin / 1000:+.1f} to {end / 1000:+.1f} s",
                 [s["heard"] - s["shown"] for s in sync if stall + begin <= s["shown"] < stall + end])
    print(f"sound before the stall: {before_stall}")
    print(f"sound at the end: {audio}")


if __name__ == "__main__":
    main()
