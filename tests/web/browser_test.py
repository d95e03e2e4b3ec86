#!/usr/bin/env python3
"""The web page in headless Chromium, against the headless renderer.

Loads the page from build-web/site, shows that it reaches the setup screen, presses
c, holds the machine at a frame of scene A's starfield, then lets it run and presses
space; pauses in scene B, opens the inspector there and compares its views with the
headless inspector's; plays the show again and ends it with the mouse; plays it again and picks a
folder of data files. Each held picture, screenshot from the page, must equal the headless PNG of
the same frame for the same input, scaled to the canvas by nearest neighbour; the
page's trace must equal the headless run's, line for line, and end in the show's own
exit; the console must hold no error. Then, on pages of their own: a phone's, upright
and sideways, started, ended and held by touch; links to a moment, paused on the
headless frame, stepped and sought on the timeline; sharp scaling's even strokes; the
setup screen before the data files have arrived; wrong files picked, and back to the
built-in data. Prints the size of the module and its script, the time to the setup
screen (on loopback and over an emulated 10 Mbit/s line) and the page's frame rate.

    tests/web/browser_test.py SITE_DIR ZEKDEMO
"""
import base64
import io
import json
import math
import random
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from decimal import Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))

from devtools import Browser, ProtocolError  # noqa: E402
import serve_web  # noqa: E402
from page_checks import Checks, start_server  # noqa: E402

try:
    from PIL import Image
except ImportError:
    Image = None

# The size of the module and its script together, without the data files.
SIZE_LIMIT = 2 * 1024 * 1024
# A viewport whose canvas scales the 720x400 text screen and the 320x200 screens by
# different, non-whole factors.
VIEWPORT = (1000, 860)
# The setup screen is held at this frame, past two blinks of its cursor.
SETUP_FRAME = 20
FRAMES_PER_SECOND = 25_175_000 / (800 * 449)



def scaled_mismatches(shot, reference):
    """Pixels of the screenshot that differ from the reference frame scaled to its
    size by nearest neighbour (each pixel takes the frame's pixel under its centre).
    Where a pixel's centre lies on a seam between two of the frame's pixels, both are
    accepted: how a browser rounds there is its own."""
    width, height = shot.size
    source_width, source_height = reference.size

    def sources(x, size, source_size):
        exact = (x + 0.5) * source_size / size
        near = {int(exact)}
        for seam in (exact - 0.01, exact + 0.01):
            near.add(min(source_size - 1, max(0, int(seam))))
        return near

    columns = [sources(x, width, source_width) for x in range(width)]
    rows = [sources(y, height, source_height) for y in range(height)]
    shot_pixels = shot.convert("RGB").load()
    reference_pixels = reference.convert("RGB").load()
    bad = 0
    for y in range(height):
        for x in range(width):
            pixel = shot_pixels[x, y]
            if not any(reference_pixels[sx, sy] == pixel for sy in rows[y] for sx in columns[x]):
                bad += 1
    return bad


def canvas_clip(page):
    # The setup screen's buttons lie over the picture: out of the way of its pixels.
    page.evaluate("document.getElementById('start').style.visibility = 'hidden'")
    rect = page.evaluate("(() => { const r = document.getElementById('picture').getBoundingClientRect();"
                         " return [r.x, r.y, r.width, r.height]; })()")
    return tuple(round(v) for v in rect)


def hold_and_wait(page, frame):
    page.evaluate(f"zek.hold({frame})")
    return page.wait_for(f"zek.heldFrame === {frame} && zek.shownFrame === {frame}", f"held at frame {frame}")


def headless_run(zekdemo, data, input_script, frames, workdir):
    trace = os.path.join(workdir, "trace.jsonl")
    frames_dir = os.path.join(workdir, "frames")
    status = subprocess.run([zekdemo, "--headless", "--data", data, "--input", input_script,
                             "--frames", frames_dir, "--frame-list", ",".join(str(f) for f in frames),
                             "--trace", trace], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    with open(trace) as lines:
        return [line.rstrip("\n") for line in lines], frames_dir, status


def frame_png(frames_dir, frame):
    return Image.open(os.path.join(frames_dir, f"frame_{frame:06d}.png"))


def play_again(page):
    """Clicks the page's button to play the show again; the number of shows so far."""
    shows = page.evaluate("zek.runs.length") + 1
    page.evaluate("document.getElementById('again').click()")
    page.wait_for(f"zek.runs.length === {shows} && zek.traceLines.length > 0", "the show played again")
    return shows


def check_player(page, checks, zekdemo, data, workdir):
    """Plays the show again with sound, pauses in scene B and seeks back into scene A:
    the frame shown equals the headless frame with the same key, and the chapters of
    the survey are where the headless run's scenes begin."""
    play_again(page)
    page.press("c", "KeyC", 67, "c")
    page.wait_for("zek.traceLines.some((line) => line.includes('\"scene\":\"B\"'))", "scene B")
    page.evaluate("zek.pause(true)")
    page.wait_for("zek.player.paused", "the show paused")
    key = page.evaluate("zek.inputLog")[0]
    check_inspector(page, checks, zekdemo, data, workdir, key)
    trace, _, _ = headless_run(zekdemo, data, key, [0], workdir)
    starts = {json.loads(line)["scene"]: json.loads(line)["frame"] for line in trace
              if '"scene_start"' in line}
    target = starts["A"] + 100
    began = page.evaluate("performance.now()")
    page.evaluate(f"zek.seek({target})")
    page.wait_for(f"!zek.player.seeking && zek.shownFrame === {target} && zek.player.frame === {target}",
                  f"the seek to frame {target}")
    took = page.evaluate("performance.now()") - began
    shot = Image.open(io.BytesIO(page.screenshot(canvas_clip(page))))
    _, frames_dir, _ = headless_run(zekdemo, data, key, [target], workdir)
    bad = scaled_mismatches(shot, frame_png(frames_dir, target))
    checks.check(bad == 0, f"paused in scene B, a seek back to frame {target} shows the headless frame",
                 f"{bad} pixels differ")
    # The survey, made beside the show once the setup key came.
    chapters = page.wait_for("zek.chapters", "the survey's chapters")
    expected = [{"scene": scene, "frame": frame + 1} for scene, frame in sorted(starts.items())]
    checks.check([{"scene": c["scene"], "frame": c["frame"]} for c in chapters if c["scene"] != "D"] == expected,
                 "the survey's chapters are the first pictures of the headless run's scenes",
                 f"{chapters} / {expected}")
    page.evaluate("zek.pause(false)")
    page.press(" ", "Space", 32, " ")
    page.wait_for("zek.ended", "the end of the show")
    print(f"figure: a seek back from scene B to frame {target}, paused, took {took:.0f} ms in the page")


def canvas_image(page, element_id):
    """A canvas of the page as it holds its pixels."""
    url = page.evaluate(f"document.getElementById('{element_id}').toDataURL('image/png')")
    return Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGB")


# Where the headless inspector's sheet holds the palette and video memory, and the
# outlines' colours (host/core/picture/machine_viewer.hpp and .cpp: a left column of 52
# characters, the palette centred in it, the memory view after it).
SHEET_PALETTE = (88, 8)
SHEET_MEMORY = (432, 8)
SHOWN_OUTLINE = (0x30, 0xFF, 0x30)
OTHER_OUTLINE = (0xFF, 0x40, 0xFF)


def check_inspector(page, checks, zekdemo, data, workdir, key):
    """Opens the inspector on the paused frame: its palette and its video memory equal
    those of the headless inspector's sheet of the same frame with the same key (but
    for the page shown before, which the page, opened just now, has not seen), the
    swatch under the pointer tells its entry's levels, and the window on display is
    outlined from the start address on."""
    page.evaluate("document.getElementById('inspector-button').click()")
    frame = page.wait_for("zek.inspector.frame >= 0 && zek.inspector.frame", "the inspector's views")
    sheets = os.path.join(workdir, "sheets")
    subprocess.run([zekdemo, "--headless", "--data", data, "--input", key, "--inspector-sheets", sheets,
                    "--frame-list", str(frame)], stdout=subprocess.DEVNULL, check=True)
    sheet = Image.open(os.path.join(sheets, f"inspect_{frame:06d}.png")).convert("RGB")
    palette = canvas_image(page, "inspector-palette")
    memory = canvas_image(page, "inspector-memory")

    # The swatches' middles (away from the corner that marks a change), and one entry's
    # levels under the pointer.
    sheet_pixels = sheet.load()
    bad = [e for e in range(256)
           if palette.getpixel((e % 16 * 16 + 8, e // 16 * 16 + 8))
           != sheet_pixels[SHEET_PALETTE[0] + e % 16 * 16 + 8, SHEET_PALETTE[1] + e // 16 * 16 + 8]]
    checks.check(palette.size == (256, 256) and not bad,
                 f"the inspector's palette at paused frame {frame} equals the headless inspector's",
                 f"entries {bad[:10]} differ")
    entry = max(range(256), key=lambda e: sum(palette.getpixel((e % 16 * 16 + 8, e // 16 * 16 + 8))))
    page.evaluate("(() => { const c = document.getElementById('inspector-palette'); const r = c.getBoundingClientRect();"
                  f" c.dispatchEvent(new MouseEvent('mousemove', {{ clientX: r.left + {entry % 16 * 16 + 8} * r.width / 256,"
                  f" clientY: r.top + {entry // 16 * 16 + 8} * r.height / 256, bubbles: true }})); }})()")
    text = page.wait_for(f"zek.inspector.selected === {entry} && document.getElementById('inspector-entry').textContent",
                         "the entry under the pointer")
    levels = page.evaluate(f"zek.inspector.entry({entry})")
    expand = lambda level: (level << 2) | (level >> 4)
    colour = tuple(expand(levels[c]) for c in ("red", "green", "blue"))
    checks.check(text.startswith(f"entry {entry}: red {levels['red']} green {levels['green']} blue {levels['blue']}")
                 and colour == palette.getpixel((entry % 16 * 16 + 8, entry // 16 * 16 + 8)),
                 f"the swatch under the pointer tells entry {entry}'s levels, the swatch's colour",
                 f"{text!r}, {levels}, {colour}")

    # Video memory, outlined where the display reads it.
    state = page.evaluate("document.getElementById('inspector-state').textContent")
    start = int(state.split("start ", 1)[1][:4], 16)
    width, height = memory.size
    x, y = start % 80 * (width // 80), start // 80
    checks.check(memory.getpixel((x, y)) == SHOWN_OUTLINE,
                 f"the window on display is outlined from start address {start:04X} on", f"{memory.getpixel((x, y))}")
    region = sheet.crop((SHEET_MEMORY[0], SHEET_MEMORY[1], SHEET_MEMORY[0] + width, SHEET_MEMORY[1] + height)).load()
    page_pixels = memory.load()
    differ = sum(1 for py in range(height) for px in range(width)
                 if page_pixels[px, py] != region[px, py] and region[px, py] != OTHER_OUTLINE)
    checks.check(width in (320, 640) and differ == 0,
                 f"the inspector's video memory ({width}x{height}) equals the headless inspector's",
                 f"{differ} pixels differ")
    page.evaluate("document.getElementById('inspector-button').click()")
    page.wait_for("!zek.inspector.open && document.getElementById('inspector').hidden", "the inspector shut")


def check_mouse(page, checks, zekdemo, data, workdir):
    """Plays the show again in silence and holds the left button on the picture: the
    show ends as it does headless with the same input."""
    play_again(page)
    page.press("x", "KeyX", 88, "x")
    page.wait_for("zek.traceLines.some((line) => line.includes('scene_start'))", "the show in silence")
    x, y, width, height = canvas_clip(page)
    where = {"x": x + width // 2, "y": y + height // 2, "button": "left", "clickCount": 1}
    page.send("Input.dispatchMouseEvent", {"type": "mousePressed", "buttons": 1, **where})
    ended = page.wait_for("zek.ended", "the end of the show by the mouse")
    page.send("Input.dispatchMouseEvent", {"type": "mouseReleased", "buttons": 0, **where})
    run = page.evaluate("zek.run")
    trace, _, status = headless_run(zekdemo, data, ",".join(run["inputLog"]), [0], workdir)
    checks.check(any(event.endswith(":mouse=1") for event in run["inputLog"]) and run["traceLines"] == trace
                 and ended == {"status": 0, "why": ""} and status == 0
                 and not any('"stop"' in line for line in trace),
                 "a mouse button held on the picture ends the show, as headless with the same input",
                 f"{run} / {trace}")


def check_again_and_folder(page, checks, zekdemo, data, workdir):
    """Plays the show again, then picks a folder of data files while it runs: that
    show leaves through its exit path, and the next one plays from the folder, where
    one file is missing and one has a name in small letters."""
    shows = play_again(page)
    folder = os.path.join(workdir, "folder")
    shutil.copytree(data, folder)
    os.remove(os.path.join(folder, "VELTOR05.ZEK"))
    os.rename(os.path.join(folder, "VELTOR00.ZEK"), os.path.join(folder, "veltor00.zek"))
    document = page.send("DOM.getDocument")["root"]["nodeId"]
    picker = page.send("DOM.querySelector", {"nodeId": document, "selector": "#folder"})["nodeId"]
    page.send("DOM.setFileInputFiles", {"nodeId": picker, "files": [folder]})  # a folder picker takes a folder
    page.wait_for(f"zek.runs.length === {shows + 1} && zek.traceLines.length > 0", "the show from the folder")
    stopped = page.evaluate(f"zek.runs[{shows - 1}]")
    checks.check(stopped["ended"] == {"status": 0, "why": ""} and any('"stop"' in line for line in stopped["traceLines"])
                 and '"exit"' in stopped["traceLines"][-1],
                 "a folder picked during the show ends it through its exit path", str(stopped)[:2000])

    page.press("x", "KeyX", 88, "x")
    ended = page.wait_for("zek.ended", "the end of the show from the folder")
    run = page.evaluate("zek.run")
    trace, _, status = headless_run(zekdemo, folder, ",".join(run["inputLog"]), [0], workdir)
    checks.check(run["traceLines"] == trace and ended == {"status": status, "why": ""} and status == 1,
                 "the show from the folder, with a file missing, runs as headless from that folder",
                 f"{run} / {trace}")
    missing = [message for message in page.console("log") if "VELTOR05.ZEK" in message]
    on_page = page.evaluate("!document.getElementById('messages').hidden && "
                            "document.getElementById('messages').textContent")
    checks.check(len(missing) == 1 and on_page and "VELTOR05.ZEK" in on_page,
                 "the show says on the page which file the folder lacks", f"{missing} / {on_page!r}")
    listed = page.evaluate("zek.findings.problems")
    checks.check(any(line.startswith("VELTOR05.ZEK") and "missing" in line for line in listed),
                 "the folder's check lists the missing file before the show starts", str(listed))
    check_wrong_files(page, checks, data, workdir)


# ---- the player, the phone, links, scaling and loading, each on a page of its own ----

# Every page the checks open, for their consoles at the end.
PAGES = []


def new_page(browser, *args, **kwargs):
    page = browser.open_page(*args, **kwargs)
    PAGES.append(page)
    return page



def frame_at_seconds(text):
    """The frame on screen at a time from program start, as zekdemo's --from reads it."""
    microseconds = int(Decimal(text) * 1_000_000)
    return microseconds * 25_175 // 359_200_000


def page_picture(page):
    """The picture on the page's canvas as the machine composed it, as an RGB image."""
    picture = page.evaluate("zek.picture()")
    return Image.frombytes("RGB", (picture["width"], picture["height"]), base64.b64decode(picture["rgb"]))


def first_picture(trace, scene):
    return next(json.loads(line)["frame"] + 1 for line in trace
                if '"scene_start"' in line and f'"scene":"{scene}"' in line)


def wait_paused_at(page, frame, what):
    return page.wait_for(f"window.zek && zek.player.paused && !zek.player.seeking && zek.player.frame === {frame}"
                         f" && zek.shownFrame === {frame}", what)


def check_links(browser, url, checks, zekdemo, data, workdir):
    """A link to scene G and one to a time open paused on the headless run's frame,
    pixel for pixel; a step, the link button and a seek on the timeline go on from
    there as a headless run would."""
    trace, _, _ = headless_run(zekdemo, data, "140:c", [0], workdir)
    scene_g = first_picture(trace, "G")
    # A link takes a moment as --from does: a time in minutes and seconds too.
    for fragment, target in (("#scene=G", scene_g), ("#t=83.4", frame_at_seconds("83.4")),
                             ("#t=1:02.5", frame_at_seconds("62.5"))):
        page = new_page(browser, 1280, 800)
        page.send("Page.navigate", {"url": url + fragment})
        wait_paused_at(page, target, f"the page opened at {fragment}")
        _, frames_dir, _ = headless_run(zekdemo, data, "140:c", [target, target + 1], workdir)
        checks.check(page_picture(page).tobytes() == frame_png(frames_dir, target).convert("RGB").tobytes()
                     and page.evaluate("zek.phase") == "running",
                     f"a link to {fragment} opens paused on the headless frame {target}, pixel for pixel")
        if fragment != "#scene=G":
            page.evaluate("window.close()")
            continue
        page.click("#step")
        wait_paused_at(page, target + 1, "a step from the link's moment")
        checks.check(page_picture(page).tobytes() == frame_png(frames_dir, target + 1).convert("RGB").tobytes(),
                     "the step button shows the headless run's next frame")
        page.click("#link")
        link = page.wait_for("zek.link", "the link to this moment")
        fields = dict(part.split("=", 1) for part in link.split("#", 1)[1].split("&"))
        checks.check(frame_at_seconds(fields["t"]) == target + 1 and "input" not in fields,
                     "the link button names the frame on screen", link)
        # The timeline, once the survey has marked the scenes on it.
        page.wait_for("zek.lastFrame && document.querySelectorAll('#marks span').length >= 8", "the timeline's scenes")
        last_frame = page.evaluate("zek.lastFrame")
        x, y, width, height = page.box("#timeline")
        where = x + width * 0.3
        seek_to = round((where - x) / width * (last_frame - 1))
        page.send("Input.dispatchMouseEvent", {"type": "mousePressed", "x": where, "y": y + height / 2,
                                               "button": "left", "buttons": 1, "clickCount": 1})
        page.send("Input.dispatchMouseEvent", {"type": "mouseReleased", "x": where, "y": y + height / 2,
                                               "button": "left", "buttons": 0, "clickCount": 1})
        wait_paused_at(page, seek_to, f"the timeline's seek to frame {seek_to}")
        _, frames_dir, _ = headless_run(zekdemo, data, "140:c", [seek_to], workdir)
        checks.check(page_picture(page).tobytes() == frame_png(frames_dir, seek_to).convert("RGB").tobytes(),
                     f"a click on the timeline shows the headless frame {seek_to}")
        checks.check(page.evaluate("zek.chapters.find((c) => c.scene === 'G').frame") == scene_g,
                     "the timeline's mark of scene G is where the link went")
        page.evaluate("window.close()")
    # A link that names no moment is refused in the command line's words, and the show
    # opens at its start.
    page = new_page(browser, 1280, 800)
    page.send("Page.navigate", {"url": url + "#t=9x"})
    note = page.wait_for("window.zek && zek.phase === 'setup' && !document.getElementById('messages').hidden"
                         " && document.getElementById('messages').textContent", "the link refused")
    checks.check("t= takes a scene from A to I, a time (83.4, 1:23.4) or a frame (frame:5000), not '9x'" in note,
                 "a link to no moment is refused in the words --from uses", note)
    page.evaluate("window.close()")


def check_crt(browser, url, checks, workdir):
    """The CRT look, opened paused on a frame of scene D's pictures with a picture over
    800 pixels tall: each of the 320x200 screen's lines two lit lines with dimmer gaps,
    400 line pairs."""
    page = new_page(browser, 1600, 1500)
    page.send("Page.navigate", {"url": f"{url}?look=crt#frame=3000"})
    wait_paused_at(page, 3000, "the CRT look at frame 3000")
    time.sleep(0.2)  # painted at the next animation frame
    shown = page.evaluate("zek.display")
    shot = Image.open(io.BytesIO(page.screenshot(canvas_clip(page)))).convert("L")
    shot.save(os.path.join(workdir, "page_crt.png"))
    width, height = shot.size
    pixels = shot.load()
    light = [sum(pixels[x, y] for x in range(0, width, 2)) for y in range(height)]
    peaks = sum(1 for y in range(1, height - 1) if light[y] > 0 and light[y] > light[y - 1] and light[y] >= light[y + 1])
    checks.check(shown["look"] == "crt" and shown["crtLines"] == 400 and 396 <= peaks <= 400,
                 f"the page's CRT look at {width}x{height}: 400 line pairs", f"{shown}, {peaks} peaks")
    page.evaluate("window.close()")


def stroke_widths(shot, reference, axis):
    """How wide each one-pixel stroke of the reference comes out in the screenshot,
    measured across it (axis 0: vertical strokes, their width; 1: horizontal ones,
    their height) as the sum of its light over the screenshot's pixels, in pixels."""
    ref = reference.convert("RGB")
    shot_pixels = shot.convert("L").load()
    ref_pixels = ref.load()
    sw, sh = ref.size
    ow, oh = shot.size
    widths = []
    lit = lambda x, y: 0 <= x < sw and 0 <= y < sh and sum(ref_pixels[x, y]) > 0
    for y in range(sh):
        for x in range(sw):
            if not lit(x, y):
                continue
            # A stretch of three pixels of a stroke one pixel across, nothing lit within
            # two pixels beside it: across its middle pixel, only the stroke's light.
            along = (0, 1) if axis == 0 else (1, 0)
            if not (lit(x - along[0], y - along[1]) and lit(x + along[0], y + along[1])):
                continue
            if any(lit(x + a * along[0] + k * along[1], y + a * along[1] + k * along[0])
                   for a in (-2, -1, 0, 1, 2) for k in (-2, -1, 1, 2)):
                continue
            level = Image.new("RGB", (1, 1), ref_pixels[x, y]).convert("L").getpixel((0, 0))
            # The screenshot's pixels that the stroke's pixel can reach, filtered: from
            # half a pixel before it to half a pixel after it (the pixels two away,
            # dark, reach no further in).
            if axis == 0:
                row = int((y + 0.5) * oh / sh)
                lo, hi = math.floor((x - 0.5) * ow / sw), math.ceil((x + 1.5) * ow / sw)
                light = sum(shot_pixels[c, row] for c in range(max(0, lo), min(ow, hi)))
            else:
                column = int((x + 0.5) * ow / sw)
                lo, hi = math.floor((y - 0.5) * oh / sh), math.ceil((y + 1.5) * oh / sh)
                light = sum(shot_pixels[column, r] for r in range(max(0, lo), min(oh, hi)))
            widths.append(light / level)
    return widths


def check_sharp_scaling(browser, url, checks, zekdemo, data, workdir):
    """At 1280x800, sharp scaling (the default) makes every one-pixel stroke of the
    setup screen's letters the same width and height; nearest neighbour, for
    contrast, makes some one pixel and some two."""
    _, frames_dir, _ = headless_run(zekdemo, data, "140:c", [SETUP_FRAME], workdir)
    reference = frame_png(frames_dir, SETUP_FRAME)
    spreads = {}
    for scaling in ("sharp", "nearest"):
        page = new_page(browser, 1280, 800)
        # WebGL's sharp scaling, asked for where the browser draws WebGL in software.
        query = "&renderer=webgl" if scaling == "sharp" else "&scaling=nearest"
        page.send("Page.navigate", {"url": f"{url}?hold={SETUP_FRAME}{query}"})
        hold = page.wait_for(f"window.zek && zek.heldFrame === {SETUP_FRAME} && zek.shownFrame === {SETUP_FRAME} && zek.display",
                             "the setup screen held")
        time.sleep(0.2)  # painted at the next animation frame
        shot = Image.open(io.BytesIO(page.screenshot(canvas_clip(page))))
        shot.save(os.path.join(workdir, f"setup_{scaling}.png"))
        for axis, name in ((0, "width"), (1, "height")):
            widths = stroke_widths(shot, reference, axis)
            scale = (shot.size[0] / reference.size[0], shot.size[1] / reference.size[1])[axis]
            spreads[scaling, name] = (min(widths), max(widths), scale, len(widths))
        if scaling == "sharp":
            checks.check(hold["kind"] == "webgl" or hold["kind"] == "canvas", f"the page scales with {hold['kind']}")
        page.evaluate("window.close()")
    for name in ("width", "height"):
        low, high, scale, count = spreads["sharp", name]
        checks.check(count > 20 and high - low < 0.25 and abs((low + high) / 2 - scale) < 0.15,
                     f"sharp scaling: every one-pixel stroke of the setup screen comes out {scale:.2f} pixels in {name}",
                     f"{count} strokes, {low:.2f} to {high:.2f}")
    low, high, _, _ = spreads["nearest", "width"]
    checks.check(high - low > 0.9, "nearest neighbour, for contrast, makes strokes of unequal width",
                 f"{low:.2f} to {high:.2f}")


def check_phone(browser, url, checks, zekdemo, data, workdir):
    """A phone upright: the picture spans the width, the bar below it. "Start with
    sound" starts the show and its sound from the tap; End ends it through the exit
    path; after "Play again", "Start in silence", and a press held on the picture ends
    it; a tap is not a press. Sideways, the picture fills the height."""
    page = new_page(browser, 390, 844, phone=True)
    page.send("Page.navigate", {"url": url})
    page.wait_for("window.zek && zek.phase === 'setup' && zek.shownFrame >= 20 && "
                  "!document.getElementById('start').hidden", "the phone's setup screen")
    _, _, canvas_width, canvas_height = page.box("#picture")
    _, bar_top, _, _ = page.box("#bar")
    _, canvas_top, _, _ = page.box("#picture")
    checks.check(canvas_width >= 384 and bar_top >= canvas_top + canvas_height - 1,
                 "upright on a phone, the picture spans the width and the bar lies below it",
                 f"canvas {canvas_width}x{canvas_height} at {canvas_top}, bar at {bar_top}")
    checks.check(page.evaluate("zek.status") == "Press c or tap Start with sound", "the status at the setup screen",
                 page.evaluate("zek.status"))
    with open(os.path.join(workdir, "phone_setup.png"), "wb") as shot:
        shot.write(page.screenshot((0, 0, 390, 844)))
    page.tap("#start-sound")
    audio = page.wait_for("zek.audio && zek.audio.played > 0 && zek.soundState === 'running' && zek.audio",
                          "the sound playing after the tap")
    page.wait_for("zek.traceLines.some((line) => line.includes('\"scene\":\"A\"'))", "scene A on the phone")
    checks.check(audio["played"] > 0 and page.evaluate("zek.status").startswith("The show is running"),
                 "a tap on Start with sound starts the show and its sound", page.evaluate("zek.status"))
    page.tap("#end")
    ended = page.wait_for("zek.ended", "the end by the End button")
    run = page.evaluate("zek.run")
    trace, _, status = headless_run(zekdemo, data, ",".join(run["inputLog"]), [0], workdir)
    checks.check(ended == {"status": 0, "why": ""} and run["traceLines"] == trace and status == 0
                 and any(event.endswith(":end") for event in run["inputLog"]) and '"exit"' in trace[-1],
                 "the End button ends the show through its exit path, as headless with the same input",
                 f"{run['inputLog']} {ended}")
    checks.check(page.evaluate("zek.status").startswith("The show has ended"), "the status after the end",
                 page.evaluate("zek.status"))

    page.tap("#again")
    page.wait_for("zek.runs.length === 2 && zek.phase === 'setup'", "the show again")
    checks.check(page.evaluate("zek.status") == "Press c or tap Start with sound",
                 "Play again starts the status afresh", page.evaluate("zek.status"))
    page.tap("#start-silent")
    page.wait_for("zek.traceLines.some((line) => line.includes('\"scene\":\"A\"'))", "scene A in silence")
    x, y, width, height = page.box("#picture")
    page.touch(x + width / 2, y + height / 2)
    time.sleep(0.8)
    tapped = page.evaluate("zek.inputLog")
    page.touch(x + width / 2, y + height / 2, hold_seconds=0.8)
    page.wait_for("zek.ended", "the end by a held press")
    run = page.evaluate("zek.run")
    trace, _, status = headless_run(zekdemo, data, ",".join(run["inputLog"]), [0], workdir)
    checks.check(not any("mouse" in event for event in tapped), "a tap on the picture is not a press", str(tapped))
    checks.check(any(event.endswith(":mouse=1") for event in run["inputLog"]) and run["traceLines"] == trace
                 and run["ended"] == {"status": 0, "why": ""},
                 "a press held on the picture is the show's mouse button and ends it, as headless",
                 str(run["inputLog"]))

    # Sideways while the show runs: the bar lies over the picture.
    page.tap("#again")
    page.wait_for("zek.runs.length === 3 && zek.phase === 'setup'", "the show again")
    page.tap("#start-silent")
    page.wait_for("zek.traceLines.some((line) => line.includes('\"scene\":\"A\"'))", "scene A in silence")
    page.resize(844, 390, phone=True)
    try:
        page.wait_for("Math.abs(document.getElementById('picture').getBoundingClientRect().height - 390) <= 2",
                      "the picture filling the height sideways", limit_seconds=5)
    except ProtocolError:
        pass
    with open(os.path.join(workdir, "phone_sideways.png"), "wb") as shot:
        shot.write(page.screenshot((0, 0, 844, 390)))
    _, _, width, height = page.box("#picture")
    checks.check(abs(height - 390) <= 2, "sideways on a phone, the picture fills the height", f"{width}x{height}")
    page.evaluate("window.close()")


class HeldData(serve_web.Handler):
    """Holds the data files back until `release` is set."""
    release = threading.Event()

    def send_head(self):
        if "/data/" in self.path:
            self.release.wait(60)
        return super().send_head()


def check_loading(browser, site, checks, zekdemo, data, workdir):
    """The setup screen shows while the data files are held back by the server; the
    setup screen's key waits for them, and the show then runs as headless."""
    server, url = start_server(site, HeldData)
    try:
        page = new_page(browser, 1280, 800)
        page.send("Page.navigate", {"url": url})
        page.wait_for("window.zek && zek.phase === 'setup' && zek.shownFrame >= 40", "the setup screen without data")
        page.press("c", "KeyC", 67, "c")
        time.sleep(0.5)
        waiting = page.evaluate("[zek.inputLog.length, zek.phase]")
        HeldData.release.set()
        page.wait_for("zek.traceLines.some((line) => line.includes('\"scene\":\"A\"'))", "scene A after the data")
        page.press(" ", "Space", 32, " ")
        page.wait_for("zek.ended", "the end of the show")
        run = page.evaluate("zek.run")
        trace, _, _ = headless_run(zekdemo, data, ",".join(run["inputLog"]), [0], workdir)
        checks.check(waiting == [0, "setup"] and run["traceLines"] == trace,
                     "the setup screen shows before the data files arrive, its key waits for them, and the show "
                     "then runs as headless", f"{waiting} {run['inputLog']}")
        page.evaluate("window.close()")
    finally:
        server.shutdown()


def time_to_setup(browser, url, throttled):
    """When the setup screen's first frame was shown after the page began to load (ms),
    on loopback or over an emulated 10 Mbit/s line with 40 ms of latency."""
    page = new_page(browser, 1280, 800)
    if throttled:
        page.send("Network.enable")
        page.send("Network.emulateNetworkConditions", {"offline": False, "latency": 40,
                                                         "downloadThroughput": 10e6 / 8, "uploadThroughput": 10e6 / 8})
    page.send("Page.navigate", {"url": url})
    page.wait_for("window.zek && zek.shownFrame >= 12", "the setup screen")
    shown = page.evaluate("zek.frameTimes[12]")
    page.evaluate("window.close()")
    return shown


def check_wrong_files(page, checks, data, folder_root):
    """A folder of 21 files of random bytes, named as the built-in set's: the page lists
    what is wrong with them before the show starts; a button goes back to the built-in
    data."""
    shows = page.evaluate("zek.runs.length")
    folder = os.path.join(folder_root, "noise")
    os.makedirs(folder)
    names = sorted(name for name in os.listdir(data) if name.endswith(".ZEK"))
    noise = random.Random(7)
    for name in names:
        with open(os.path.join(folder, name), "wb") as file:
            file.write(bytes(noise.randrange(256) for _ in range(noise.randrange(1, 5000))))
    document = page.send("DOM.getDocument")["root"]["nodeId"]
    picker = page.send("DOM.querySelector", {"nodeId": document, "selector": "#folder"})["nodeId"]
    page.send("DOM.setFileInputFiles", {"nodeId": picker, "files": [folder]})
    page.wait_for(f"zek.runs.length === {shows + 1}", "the show from the noise")
    findings = page.evaluate("zek.findings")
    visible = page.evaluate("!document.getElementById('findings').hidden && "
                            "document.getElementById('findings-list').textContent")
    checks.check(findings["found"] == 21 and len(findings["problems"]) >= 5 and "not" in findings["verdict"]
                 and visible and "too short" in visible,
                 "21 files of random bytes: their faults are listed on the page before the show starts",
                 str(findings)[:600])
    page.evaluate("document.getElementById('builtin').click()")
    page.wait_for(f"zek.runs.length === {shows + 2} && zek.phase === 'setup'", "the built-in data again")
    checks.check(page.evaluate("zek.run.directory") == "/data" and page.evaluate("document.getElementById('findings').hidden"),
                 "a button goes back to the built-in data")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    site, zekdemo = sys.argv[1], sys.argv[2]
    if Image is None or not os.access("/usr/bin/chromium", os.X_OK):
        print("SKIP: the browser test needs Debian's chromium and python3-pil (./test.sh installs them)")
        return 0
    data = os.path.join(site, "data")
    checks = Checks()

    size = os.path.getsize(os.path.join(site, "zekdemo.wasm")) + os.path.getsize(os.path.join(site, "zekdemo.js"))
    print(f"figure: zekdemo.wasm + zekdemo.js = {size} bytes ({size / 1024 / 1024:.2f} MB)")
    checks.check(size < SIZE_LIMIT, "the module and its script stay under 2 MB")

    browser = Browser()
    server_ready = threading.Event()
    servers = []

    def ready(server):
        servers.append(server)
        server_ready.set()

    threading.Thread(target=serve_web.serve, args=(site, 0, True, ready), daemon=True).start()
    server_ready.wait(10)
    url = f"http://127.0.0.1:{servers[0].server_address[1]}/"
    workdir = tempfile.mkdtemp(prefix="zek-web-test-")
    try:
        page = browser.open_page(*VIEWPORT)
        # The setup screen, held from the start a few frames in: no key has been pressed yet.
        setup_frame = SETUP_FRAME
        # Nearest neighbour, so that each screenshot's pixel is one of the frame's.
        page.send("Page.navigate", {"url": f"{url}?hold={setup_frame}&scaling=nearest"})
        page.wait_for(f"window.zek && zek.heldFrame === {setup_frame} && zek.shownFrame === {setup_frame}",
                      f"held at frame {setup_frame}")
        setup_shot = Image.open(io.BytesIO(page.screenshot(canvas_clip(page))))
        setup_shot.save(os.path.join(workdir, f"page_{setup_frame:06d}.png"))
        frame_times = page.evaluate("zek.frameTimes")

        # c, pressed while the machine is held, reaches it at the next frame. Where
        # scene A begins after it is found from a headless run with the same key.
        page.press("c", "KeyC", 67, "c")
        key_frame = setup_frame + 1
        first_trace, _, _ = headless_run(zekdemo, data, f"{key_frame}:c", [0], workdir)
        scene_a = next(json.loads(line)["frame"] for line in first_trace
                       if '"scene_start"' in line and '"scene":"A"' in line)
        stars_frame = scene_a + 70  # a second into the starfield
        hold_and_wait(page, stars_frame)
        stars_shot = Image.open(io.BytesIO(page.screenshot(canvas_clip(page))))
        stars_shot.save(os.path.join(workdir, f"page_{stars_frame:06d}.png"))

        # Space ends the show through its exit path.
        page.evaluate("zek.release()")
        start = page.evaluate("[zek.shownFrame, performance.now()]")
        page.wait_for(f"zek.shownFrame >= {stars_frame + 140}", "two seconds of the starfield")
        end = page.evaluate("[zek.shownFrame, performance.now()]")
        # The worklet tells what it played every quarter of a second.
        audio = page.wait_for("zek.audio && zek.audio.played > 0 && zek.audio", "the sound playing")
        page.press(" ", "Space", 32, " ")
        ended = page.wait_for("zek.ended", "the end of the show")
        input_log = page.evaluate("zek.inputLog")
        web_trace = page.evaluate("zek.traceLines")

        checks.check(input_log[0] == f"{key_frame}:c", "the key pressed while held reaches the machine at the next frame",
                     f"input: {input_log}")
        trace, frames_dir, status = headless_run(zekdemo, data, ",".join(input_log),
                                         list(range(setup_frame + 1)) + [stars_frame], workdir)

        # The pictures.
        reference = frame_png(frames_dir, setup_frame)
        bad = scaled_mismatches(setup_shot, reference)
        # Scaled (the start buttons under it take some of the room: smaller than 720 wide).
        checks.check(setup_shot.size[0] != reference.size[0] and bad == 0,
                     f"the setup screen at frame {setup_frame} equals the headless frame, scaled "
                     f"from {reference.size} to {setup_shot.size}", f"{bad} pixels differ")
        reference = frame_png(frames_dir, stars_frame)
        bad = scaled_mismatches(stars_shot, reference)
        checks.check(reference.size == (320, 200) and bad == 0,
                     f"scene A's stars at frame {stars_frame} equal the headless frame, scaled "
                     f"from {reference.size} to {stars_shot.size}", f"{bad} pixels differ")
        distinct = len(set(stars_shot.convert("RGB").getdata()))
        checks.check(distinct > 2, "the starfield shows stars", f"{distinct} colours")

        # The run as a whole.
        checks.check(web_trace == trace, "the page's trace equals the headless run's for the same input",
                     "\n  ".join(f"{a!r} / {b!r}" for a, b in zip(web_trace, trace) if a != b)[:2000]
                     or f"{len(web_trace)} lines / {len(trace)}")
        checks.check(ended == {"status": 0, "why": ""} and status == 0 and web_trace[-1] == '{"frame":%d,"event":"exit","status":0}'
                     % json.loads(web_trace[-1])["frame"] and not any('"stop"' in line for line in web_trace),
                     "space ends the show through its own exit path, status 0", f"{ended}, {web_trace[-3:]}")
        checks.check(audio is not None and audio["played"] > 0, "the key started the sound and it plays",
                     f"audio: {audio}")
        check_mouse(page, checks, zekdemo, data, workdir)
        check_player(page, checks, zekdemo, data, workdir)
        check_again_and_folder(page, checks, zekdemo, data, workdir)

        check_sharp_scaling(browser, url, checks, zekdemo, data, workdir)
        check_crt(browser, url, checks, workdir)
        check_links(browser, url, checks, zekdemo, data, workdir)
        check_phone(browser, url, checks, zekdemo, data, workdir)
        check_loading(browser, site, checks, zekdemo, data, workdir)
        loopback = time_to_setup(browser, url, throttled=False)
        throttled = time_to_setup(browser, url, throttled=True)

        problems = page.problems() + [problem for other in PAGES for problem in other.problems()]
        checks.check(not problems, "the consoles hold no error", "\n  ".join(problems))
        for warning in page.console("warning"):
            print(f"console warning: {warning}")

        # Figures, printed and not judged: when the setup screen was whole (the first
        # frame from which on every frame shows it, its cursor in either phase), and the
        # page's frame rate while it ran freely.
        setup_images = [frame_png(frames_dir, f).tobytes() for f in range(setup_frame + 1)]
        phases = {setup_images[setup_frame], setup_images[setup_frame - 8]}
        whole = next(f for f in range(setup_frame + 1) if all(i in phases for i in setup_images[f:]))
        print(f"figure: the setup screen (frame {whole}) showed {frame_times[whole]:.0f} ms after the page began to load")
        print(f"figure: the setup screen's frame 12 showed {loopback:.0f} ms after the page began to load on "
              f"loopback, {throttled:.0f} ms over an emulated 10 Mbit/s line with 40 ms of latency")
        rate = (end[0] - start[0]) / ((end[1] - start[1]) / 1000)
        print(f"figure: the page ran at {rate:.2f} frames a second (the machine's: {FRAMES_PER_SECOND:.3f})")
        if audio:
            print(f"figure: sound {audio}")
    except ProtocolError as error:
        checks.check(False, "the page in the browser", str(error))
        problems = page.problems() if "page" in locals() else []
        for problem in problems:
            print(f"  {problem}")
    finally:
        browser.close()
        if servers:
            servers[0].shutdown()
    if checks.failed:
        print(f"The page's screenshots and the headless frames: {workdir}")
    else:
        shutil.rmtree(workdir, ignore_errors=True)
    print(f"browser: {checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
