#!/usr/bin/env python3
"""The whole show in headless Chromium: the page's frame rate scene by scene, and
what the sound feed had to do to keep its fill. Prints figures; judges nothing.

    bench/web_show.py [SITE_DIR]      (after scripts/build_web.sh; about two and a half minutes)
"""
import json
import time

from web_session import show_page, site_argument


def main():
    with show_page(site_argument()) as page:
        page.press("c", "KeyC", 67, "c")
        samples = []  # (wall seconds, frame shown)
        while not page.evaluate("zek.ended"):
            samples.append(tuple(page.evaluate("[performance.now() / 1000, zek.shownFrame]")))
            time.sleep(0.5)
        scenes = [json.loads(line) for line in page.evaluate("zek.traceLines")
                  if '"scene_start"' in line or '"exit"' in line]
        for scene, following in zip(scenes, scenes[1:]):
            inside = [s for s in samples if scene["frame"] <= s[1] < following["frame"]]
            if len(inside) < 2:
                continue
            rate = (inside[-1][1] - inside[0][1]) / (inside[-1][0] - inside[0][0])
            print(f"scene {scene.get('scene', '?')}: {rate:.2f} frames a second over "
                  f"{inside[-1][0] - inside[0][0]:.1f} s")
        total = (samples[-1][1] - samples[0][1]) / (samples[-1][0] - samples[0][0])
        print(f"whole show: {total:.3f} frames a second (the machine's: {25_175_000 / 359_200:.3f})")
        print(f"sound: {page.evaluate('zek.audio')}")


if __name__ == "__main__":
    main()
