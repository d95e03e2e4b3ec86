#!/usr/bin/env python3
"""The web page in headless Chromium, against the headless renderer.

Loads the page from build-web/site, shows that it reaches the setup screen, presses
c, holds the machine at a frame of scene A's starfield, then lets it run and presses
space; pauses in scene B, opens the inspector there and compares its views with the
headless inspector's; plays the show again and ends it with the mouse; plays it again and picks a
folder of data files. Each held picture, screenshot from the page, must equal the headless PNG of
the same frame for the same input, scaled to the canvas by nearest neighbour; the
page's trace must equal the headless run's, line for line, and end in the show's own
exit; the console must hold no error. Prints the size of the module and its script,
the time to the setup screen and the page's frame rate.

    tests/web/browser_test.py SITE_DIR ZEKDEMO
"""
import base64
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))

from devtools import Browser, ProtocolError  # noqa: E402
import serve_web  # noqa: E402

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


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
            print(f"ok: {what}")
        else:
            self.failed += 1
            print(f"FAILED: {what}" + (f"\n  {detail}" if detail else ""))
        return ok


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
                             "--trace", trace], stdout=subprocess.DEVNULL).returncode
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
    page.evaluate("zek.survey()")
    chapters = page.wait_for("zek.chapters", "the survey's chapters")
    expected = [{"scene": scene, "frame": frame + 1} for scene, frame in sorted(starts.items())]
    checks.check([c for c in chapters if c["scene"] != "D"] == expected,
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
# outlines' colours (host/core/inspector.hpp).
SHEET_PALETTE = (72, 8)
SHEET_MEMORY = (400, 8)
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
    checks.check(len(missing) == 1, "the show says which file the folder lacks", f"{missing}")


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
        page.send("Page.navigate", {"url": f"{url}?hold={setup_frame}"})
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
        checks.check(setup_shot.size[0] > reference.size[0] and bad == 0,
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

        problems = page.problems()
        checks.check(not problems, "the console holds no error", "\n  ".join(problems))
        for warning in page.console("warning"):
            print(f"console warning: {warning}")

        # Figures, printed and not judged: when the setup screen was whole (the first
        # frame from which on every frame shows it, its cursor in either phase), and the
        # page's frame rate while it ran freely.
        setup_images = [frame_png(frames_dir, f).tobytes() for f in range(setup_frame + 1)]
        phases = {setup_images[setup_frame], setup_images[setup_frame - 8]}
        whole = next(f for f in range(setup_frame + 1) if all(i in phases for i in setup_images[f:]))
        print(f"figure: the setup screen (frame {whole}) showed {frame_times[whole]:.0f} ms after the page began to load")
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
