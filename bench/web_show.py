#!/usr/bin/env python3
"""The whole show in headless Chromium: the page's frame rate scene by scene, and
what the sound feed had to do to keep its fill. Prints figures; judges nothing.

    bench/web_show.py [SITE_DIR]      (after scripts/build_web.sh; about two and a half minutes)
"""
import json
import os
import sys
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
sys.path.insert(0, os.path.join(here, "..", "scripts"))

from devtools import Browser  # noqa: E402
import serve_web  # noqa: E402


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build-web", "site")
    browser = Browser()
    servers = []
    ready = threading.Event()
    threading.Thread(target=serve_web.serve, args=(site, 0, True, lambda s: (servers.append(s), ready.set())),
                     daemon=True).start()
    ready.wait(10)
    try:
        page = browser.open_page(1000, 860)
        page.send("Page.navigate", {"url": f"http://127.0.0.1:{servers[0].server_address[1]}/"})
        page.wait_for("window.zek && zek.shownFrame >= 1", "the setup screen")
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
    finally:
        browser.close()
        servers[0].shutdown()


if __name__ == "__main__":
    main()
