#!/usr/bin/env python3
"""What the page costs the processor in headless Chromium (or in WebKitGTK, under Xvfb
through WebKitWebDriver), against two floors measured in the same run: an idle page of the same size, and a page that does nothing but
repaint a canvas of the same size at every animation frame (headless Chromium paints
in software); and, for the still setup screen, whose cursor blinks, a page that
repaints only the cursor's rows of a text screen's canvas, as often as it changes. Then the show's page: at its still setup screen, during the show, and
after the show has ended; and the page's frame rate during the show, and which path
the page took to draw its picture (WebGL, or a 2D canvas where WebGL is drawn in
software). The figure is the scheduler's time of all of the browser's processes, as a
share of one core. Prints figures; judges nothing.

    bench/web_cpu.py [--span SECONDS] [--engine chromium|webkit] [SITE_DIR]
                                  (after scripts/build_web.sh; about six minutes at 30 s)
"""
import argparse
import glob
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
sys.path.insert(0, os.path.join(here, "..", "scripts"))

from devtools import Browser  # noqa: E402
import serve_web  # noqa: E402

VIEWPORT = (1000, 860)

# The floors: the show page's layout, with a canvas that is drawn once, repainted
# whole at every animation frame (320x200, as most of the show), or repainted where a
# text screen's cursor is (two rows of 720x400) as often as the cursor blinks.
FLOOR_PAGE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><link rel="stylesheet" href="style.css"><link rel="icon" href="data:,"></head>
<body><div id="screen"><canvas id="picture" width="WIDTH" height="HEIGHT"></canvas></div>
<div id="panel"><p>A floor for the page's figures.</p></div>
<script>
const canvas = document.getElementById("picture");
const context = canvas.getContext("2d", { alpha: false });
const room = document.getElementById("screen").getBoundingClientRect();
let width = Math.floor(Math.min(room.width, room.height * 4 / 3));
width -= width % 4;
canvas.style.width = width + "px";
canvas.style.height = width * 3 / 4 + "px";
const pixels = new ImageData(canvas.width, canvas.height);
let frame = 0;
function paint() {
  const data = pixels.data;
  for (let i = 0; i < data.length; i += 4) {
    data[i] = (i + frame) & 255; data[i + 1] = (i >> 8) & 255; data[i + 2] = frame & 255; data[i + 3] = 255;
  }
  if (REPAINT === "blink") {
    context.putImageData(pixels, 0, 0, 0, 300, canvas.width, 2);
  } else {
    context.putImageData(pixels, 0, 0);
  }
  frame += 1;
  if (REPAINT === "frame") requestAnimationFrame(paint);
}
paint();
// The cursor of a text screen changes every eight frames of 70.086 Hz.
if (REPAINT === "blink") setInterval(() => requestAnimationFrame(paint), 8 * 359200 / 25175);
</script></body></html>
"""


def processes_of(root):
    """The process `root` and all its descendants."""
    children = {}
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(stat.split("/")[2]))
        except (OSError, IndexError, ValueError):
            continue
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_ns(root):
    """The scheduler's time of the process tree so far, in nanoseconds, by process."""
    times = {}
    for pid in processes_of(root):
        total = 0
        for schedstat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
            try:
                with open(schedstat) as f:
                    total += int(f.read().split()[0])
            except (OSError, IndexError, ValueError):
                continue
        times[pid] = total
    return times


def share(root, seconds, still_going=lambda: True):
    """Chromium's share of one core over the next `seconds` (or until `still_going`
    says no), as a percentage; processes that began meanwhile count from 0."""
    before = cpu_ns(root)
    start = time.monotonic()
    while time.monotonic() - start < seconds and still_going():
        time.sleep(0.5)
    after = cpu_ns(root)
    elapsed = time.monotonic() - start
    # A thread that ended meanwhile takes its time with it: a process is never counted below 0.
    used = sum(max(0, after[pid] - before.get(pid, 0)) for pid in after)
    return 100 * used / 1e9 / elapsed, elapsed


def serve(directory):
    servers = []
    ready = threading.Event()
    threading.Thread(target=serve_web.serve, args=(directory, 0, True, lambda s: (servers.append(s), ready.set())),
                     daemon=True).start()
    ready.wait(10)
    return servers[0], f"http://127.0.0.1:{servers[0].server_address[1]}/"


class ChromiumPage:
    """Headless Chromium over the DevTools protocol."""

    def __init__(self):
        self.browser = Browser()
        self.root = self.browser.process.pid
        self.page = self.browser.open_page(*VIEWPORT)

    def navigate(self, url):
        self.page.send("Page.navigate", {"url": url})

    def evaluate(self, expression):
        return self.page.evaluate(expression)

    def wait_for(self, expression, what):
        return self.page.wait_for(expression, what)

    def press_c(self):
        self.page.press("c", "KeyC", 67, "c")

    def close(self):
        self.browser.close()


WEBKIT_DRIVER = "/usr/bin/WebKitWebDriver"
WEBKIT_BROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


class WebKitPage:
    """WebKitGTK's MiniBrowser through WebKitWebDriver (W3C WebDriver over HTTP), on
    the display in DISPLAY or on an Xvfb of its own."""

    def __init__(self):
        self.xvfb = None
        env = dict(os.environ)
        if not env.get("DISPLAY"):
            self.xvfb = subprocess.Popen(["Xvfb", ":97", "-screen", "0", "1400x1000x24", "-nolisten", "tcp"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            env["DISPLAY"] = ":97"
            time.sleep(1)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        self.driver = subprocess.Popen([WEBKIT_DRIVER, f"--port={port}"], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.root = self.driver.pid
        self.base = f"http://127.0.0.1:{port}"
        for _ in range(100):
            try:
                self._call("GET", "/status")
                break
            except OSError:
                time.sleep(0.1)
        capabilities = {"capabilities": {"alwaysMatch": {
            "browserName": "MiniBrowser",
            "webkitgtk:browserOptions": {"binary": WEBKIT_BROWSER, "args": ["--automation"]}}}}
        self.session = self._call("POST", "/session", capabilities)["sessionId"]
        self._call("POST", f"/session/{self.session}/window/rect", {"width": VIEWPORT[0], "height": VIEWPORT[1]})

    def _call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=120) as answer:
            return json.loads(answer.read())["value"]

    def navigate(self, url):
        self._call("POST", f"/session/{self.session}/url", {"url": url})

    def evaluate(self, expression):
        return self._call("POST", f"/session/{self.session}/execute/sync",
                          {"script": f"return ({expression});", "args": []})

    def wait_for(self, expression, what, limit_seconds=60):
        deadline = time.monotonic() + limit_seconds
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise RuntimeError(f"the page never got to: {what}")
            time.sleep(0.05)

    def press_c(self):
        self._call("POST", f"/session/{self.session}/actions", {"actions": [{
            "type": "key", "id": "keyboard", "actions": [{"type": "keyDown", "value": "c"}, {"type": "keyUp", "value": "c"}]}]})

    def close(self):
        try:
            self._call("DELETE", f"/session/{self.session}")
        except OSError:
            pass
        for process in (self.driver, self.xvfb):
            if process:
                process.terminate()
                process.wait()


ENGINES = {"chromium": ChromiumPage, "webkit": WebKitPage}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site", nargs="?", default=os.path.join(here, "..", "build-web", "site"))
    parser.add_argument("--span", type=float, default=30.0, help="seconds a figure is measured over")
    parser.add_argument("--engine", choices=sorted(ENGINES), default="chromium")
    args = parser.parse_args()

    floors = tempfile.mkdtemp(prefix="zek-web-floor-")
    shutil.copy(os.path.join(args.site, "style.css"), floors)
    for name, repaint, width, height in (("idle.html", "none", 320, 200), ("repaint.html", "frame", 320, 200),
                                         ("blink.html", "blink", 720, 400)):
        with open(os.path.join(floors, name), "w") as page:
            page.write(FLOOR_PAGE.replace("REPAINT", f'"{repaint}"').replace("WIDTH", str(width))
                       .replace("HEIGHT", str(height)))
    site_server, site_url = serve(args.site)
    floor_server, floor_url = serve(floors)
    page = ENGINES[args.engine]()
    root = page.root
    span = args.span
    try:
        rows = []

        def figure(what, value, seconds):
            rows.append((what, value))
            print(f"{what:<44} {value:5.1f} % of a core ({seconds:.0f} s)", flush=True)

        for name, what in (("idle.html", "idle page (floor)"), ("repaint.html", "a canvas repainted every frame (floor)"),
                           ("blink.html", "a canvas repainted as a cursor blinks (floor)")):
            page.navigate(floor_url + name)
            time.sleep(3)
            figure(what, *share(root, span))

        page.navigate(site_url)
        page.wait_for("window.zek && zek.shownFrame >= 1", "the setup screen")
        display = page.evaluate("zek.display")
        print(f"{args.engine}: the picture's path: {display['kind']}"
              f" (WebGL's renderer: {display.get('renderer', 'not told')})", flush=True)
        time.sleep(3)
        figure("the page, still setup screen", *share(root, span))
        page.press_c()
        page.wait_for("zek.traceLines.some((line) => line.includes('scene_start'))", "the show")
        time.sleep(1)
        print(f"{'the page, its sound at the show':<44} {page.evaluate('zek.soundState')}", flush=True)
        first = page.evaluate("[zek.shownFrame, performance.now()]")
        last = first
        spans = []
        while not page.evaluate("zek.ended"):
            value, seconds = share(root, span, lambda: not page.evaluate("zek.ended"))
            # The frame rate over the spans that the show outlasted.
            now = page.evaluate("[zek.shownFrame, performance.now(), zek.ended]")
            if not now[2]:
                last = now[:2]
            if seconds > span / 2:
                spans.append((value, seconds))
                figure(f"the page, show span {len(spans)}", value, seconds)
        whole = sum(v * s for v, s in spans) / sum(s for _, s in spans)
        figure("the page, the show's spans together", whole, sum(s for _, s in spans))
        rate = (last[0] - first[0]) / ((last[1] - first[1]) / 1000)
        print(f"{'the page, frame rate during the show':<44} {rate:6.2f} frames a second "
              f"(the machine's: {25_175_000 / 359_200:.3f})")
        time.sleep(2)
        figure("the page, after the show has ended", *share(root, span))
        floor = dict(rows)
        repaint = floor["a canvas repainted every frame (floor)"]
        print(f"the show against the repainting floor: {whole / repaint:.2f} times")
        blink = floor["a canvas repainted as a cursor blinks (floor)"]
        setup = floor["the page, still setup screen"]
        print(f"the still setup screen against the blinking floor: {setup - blink:+.1f} points")
    finally:
        page.close()
        site_server.shutdown()
        floor_server.shutdown()
        shutil.rmtree(floors, ignore_errors=True)


if __name__ == "__main__":
    main()
