#!/usr/bin/env python3
"""What the page costs the processor in headless Chromium, against two floors measured
in the same run: an idle page of the same size, and a page that does nothing but
repaint a canvas of the same size at every animation frame (headless Chromium paints
in software); and, for the still setup screen, whose cursor blinks, a page that
repaints only the cursor's rows of a text screen's canvas, as often as it changes. Then the show's page: at its still setup screen, during the show, and
after the show has ended; and the page's frame rate during the show. The figure is
the scheduler's time of all of Chromium's processes, as a share of one core. Prints
figures; judges nothing.

    bench/web_cpu.py [--span SECONDS] [SITE_DIR]      (after scripts/build_web.sh;
                                                        about six minutes at 30 s)
"""
import argparse
import glob
import os
import shutil
import sys
import tempfile
import threading
import time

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
    used = sum(after[pid] - before.get(pid, 0) for pid in after)
    return 100 * used / 1e9 / elapsed, elapsed


def serve(directory):
    servers = []
    ready = threading.Event()
    threading.Thread(target=serve_web.serve, args=(directory, 0, True, lambda s: (servers.append(s), ready.set())),
                     daemon=True).start()
    ready.wait(10)
    return servers[0], f"http://127.0.0.1:{servers[0].server_address[1]}/"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site", nargs="?", default=os.path.join(here, "..", "build-web", "site"))
    parser.add_argument("--span", type=float, default=30.0, help="seconds a figure is measured over")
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
    browser = Browser()
    root = browser.process.pid
    span = args.span
    try:
        page = browser.open_page(*VIEWPORT)
        rows = []

        def figure(what, value, seconds):
            rows.append((what, value))
            print(f"{what:<44} {value:5.1f} % of a core ({seconds:.0f} s)", flush=True)

        for name, what in (("idle.html", "idle page (floor)"), ("repaint.html", "a canvas repainted every frame (floor)"),
                           ("blink.html", "a canvas repainted as a cursor blinks (floor)")):
            page.send("Page.navigate", {"url": floor_url + name})
            time.sleep(3)
            figure(what, *share(root, span))

        page.send("Page.navigate", {"url": site_url})
        page.wait_for("window.zek && zek.shownFrame >= 1", "the setup screen")
        time.sleep(3)
        figure("the page, still setup screen", *share(root, span))
        page.press("c", "KeyC", 67, "c")
        page.wait_for("zek.traceLines.some((line) => line.includes('scene_start'))", "the show")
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
        browser.close()
        site_server.shutdown()
        floor_server.shutdown()
        shutil.rmtree(floors, ignore_errors=True)


if __name__ == "__main__":
    main()
