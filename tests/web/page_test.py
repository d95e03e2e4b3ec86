#!/usr/bin/env python3
"""The page as a person meets it, in headless Chromium: what lies where at a phone's
sizes and a desktop's, what its words say, how it draws where WebGL is software, how it
behaves where a phone's browser lacks what a desktop's has, out of sight and back, and
a second visit without the server. Each check opens a page of its own.

    tests/web/page_test.py SITE_DIR
"""
import io
import json
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from devtools import Browser, ProtocolError  # noqa: E402
from page_checks import Checks, start_server  # noqa: E402

try:
    from PIL import Image, ImageChops
except ImportError:
    Image = None

PHONE_UPRIGHT = (390, 844)
PHONE_SIDEWAYS = (844, 390)
DESKTOP = (1280, 800)
TOUCH_TARGET = 44

SETUP = "window.zek && zek.phase === 'setup' && zek.shownFrame >= 20"
SCENE_A = "zek.traceLines.some((line) => line.includes('\"scene\":\"A\"'))"

# The controls a person can press, as seen: their ids (or tag) and boxes.
CONTROL_BOXES = """(() => [...document.querySelectorAll('button, input, select, [role=slider], a[href]')]
  .filter((e) => { const r = e.getBoundingClientRect(); const s = getComputedStyle(e);
                   return r.width > 0 && r.height > 0 && s.visibility !== 'hidden' && !e.closest('[hidden]'); })
  .map((e) => { const r = e.getBoundingClientRect();
                return { id: e.id || e.tagName, x: r.x, y: r.y, w: r.width, h: r.height }; }))()"""




def open_page(browser, url, size, phone=False, before_load=None):
    """A tab of `size` at `url`; `before_load`, script run in the page before its own."""
    page = browser.open_page(*size, phone=phone)
    if before_load:
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": before_load})
    page.send("Page.navigate", {"url": url})
    return page


def rect(page, selector):
    return page.evaluate(f"(() => {{ const e = document.querySelector({selector!r}); if (!e) return null;"
                         " const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; })()")


def hit(page, selector):
    """Whether a press in the middle of the element reaches it (nothing lies over it)."""
    return page.evaluate(f"(() => {{ const e = document.querySelector({selector!r}); if (!e) return false;"
                         " const r = e.getBoundingClientRect();"
                         " const at = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);"
                         " return at !== null && (at === e || e.contains(at)); })()")


def inside(inner, outer, slack=1):
    return (inner["x"] >= outer["x"] - slack and inner["y"] >= outer["y"] - slack
            and inner["x"] + inner["w"] <= outer["x"] + outer["w"] + slack
            and inner["y"] + inner["h"] <= outer["y"] + outer["h"] + slack)


def overlap(a, b):
    return (min(a["x"] + a["w"], b["x"] + b["w"]) - max(a["x"], b["x"]) > 0.5
            and min(a["y"] + a["h"], b["y"] + b["h"]) - max(a["y"], b["y"]) > 0.5)


def settle(page):
    """Two animation frames: what the page lays out at the next one is laid out."""
    page.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))")


def comes(page, expression, what, seconds):
    """Whether `expression` comes true within `seconds`."""
    try:
        page.wait_for(expression, what, limit_seconds=seconds)
        return True
    except ProtocolError:
        return False


def viewport(size):
    return {"x": 0, "y": 0, "w": size[0], "h": size[1]}


def check_sideways_start_and_end(browser, url, checks):
    """Sideways on a phone, a tap on Start with sound starts the show; after End, the
    end's words and Play again lie on the screen, reached by a tap."""
    page = open_page(browser, url, PHONE_SIDEWAYS, phone=True)
    page.wait_for(SETUP, "the setup screen sideways")
    settle(page)
    reached = hit(page, "#start-sound") and inside(rect(page, "#start-sound"), viewport(PHONE_SIDEWAYS))
    page.tap("#start-sound")
    started = comes(page, f"zek.phase === 'running' && {SCENE_A}", "the show started by the tap", 8)
    checks.check(reached and started, "sideways on a phone, a tap on Start with sound starts the show",
                 f"reached {reached}, started {started}, status {page.evaluate('zek.status')!r}")
    page.evaluate("zek.act('end')")
    page.wait_for("zek.ended", "the end")
    settle(page)
    again = rect(page, "#again")
    checks.check(again is not None and inside(again, viewport(PHONE_SIDEWAYS)) and hit(page, "#again"),
                 "sideways on a phone after the end, Play again lies on the screen, nothing over it", str(again))
    page.evaluate("window.close()")


def check_touch_targets(browser, url, checks):
    """On a phone, upright and sideways, at the setup screen, during the show and after
    its end: every control seen is at least 44x44 CSS pixels."""
    for size in (PHONE_UPRIGHT, PHONE_SIDEWAYS):
        page = open_page(browser, url, size, phone=True)
        page.wait_for(SETUP, "the phone's setup screen")
        small = set()
        for step in ("setup", "running", "ended"):
            if step == "running":
                page.press("x", "KeyX", 88, "x")
                page.wait_for(SCENE_A, "the show in silence")
                page.evaluate("document.getElementById('stage').dispatchEvent(new Event('touchstart'))")
            elif step == "ended":
                page.evaluate("zek.act('end')")
                page.wait_for("zek.ended", "the end")
            settle(page)
            small |= {f"{step}: {c['id']} {c['w']:.0f}x{c['h']:.0f}" for c in page.evaluate(CONTROL_BOXES)
                      if c["w"] < TOUCH_TARGET - 0.5 or c["h"] < TOUCH_TARGET - 0.5}
        checks.check(not small, f"at {size[0]}x{size[1]} on a phone, every control is at least 44x44 px",
                     ", ".join(sorted(small)))
        page.evaluate("window.close()")


def check_room_follows(browser, url, checks):
    """At 1280x800, a line of messages under the bar (the Link button's) leaves the
    picture whole inside its room: the layout follows the room, not only the window."""
    page = open_page(browser, url + "#t=83.4", DESKTOP)
    page.wait_for("window.zek && zek.player.paused && !zek.player.seeking && zek.shownFrame > 5000", "the link's moment")
    settle(page)
    before = rect(page, "#picture")
    page.click("#link")
    page.wait_for("!document.getElementById('messages').hidden", "the link's words")
    settle(page)
    settle(page)
    picture, screen = rect(page, "#picture"), rect(page, "#screen")
    checks.check(inside(picture, screen) and picture["h"] < before["h"],
                 "at 1280x800, the picture shrinks to stay whole when a line of messages comes",
                 f"picture {picture}, its room {screen}, before {before}")
    page.evaluate("window.close()")


def check_safe_area(browser, url, checks):
    """On a phone with a notch and rounded corners, upright and sideways, at the setup
    screen and during the show: the picture, the bar and the start buttons keep out of
    the safe-area insets."""
    for size, insets in ((PHONE_UPRIGHT, {"top": 47, "left": 0, "right": 0, "bottom": 34}),
                         (PHONE_SIDEWAYS, {"top": 0, "left": 47, "right": 47, "bottom": 21})):
        page = browser.open_page(*size, phone=True)
        page.send("Emulation.setSafeAreaInsetsOverride", {"insets": insets})
        page.send("Page.navigate", {"url": url})
        page.wait_for(SETUP, "the setup screen")
        safe = {"x": insets["left"], "y": insets["top"], "w": size[0] - insets["left"] - insets["right"],
                "h": size[1] - insets["top"] - insets["bottom"]}
        outside = []
        for step in ("setup", "running"):
            if step == "running":
                page.tap("#start-silent")
                page.wait_for(SCENE_A, "the show")
                page.evaluate("document.getElementById('stage').dispatchEvent(new Event('touchstart'))")
            settle(page)
            for selector in ("#picture", "#bar") + (("#start-sound", "#start-silent") if step == "setup" else ()):
                box = rect(page, selector)
                # Upright, the page scrolls: what lies below the screen is not in the inset.
                if box["y"] >= size[1]:
                    continue
                if not inside(box, safe):
                    outside.append(f"{step} {selector} {box}")
        checks.check(not outside, f"at {size[0]}x{size[1]} with a notch, the picture, the bar and the start buttons "
                     "keep out of the safe-area insets", "; ".join(outside))
        page.evaluate("window.close()")


def check_fullscreen_start(browser, url, checks):
    """Fullscreen at the setup screen, the bar keeps out of the start buttons' way."""
    page = open_page(browser, url, DESKTOP)
    page.wait_for(SETUP, "the setup screen")
    page.click("#fullscreen")
    try:
        page.wait_for("document.fullscreenElement !== null", "fullscreen", limit_seconds=5)
    except ProtocolError:
        checks.check(False, "fullscreen at the setup screen", "the browser did not go fullscreen")
        page.evaluate("window.close()")
        return
    settle(page)
    settle(page)
    checks.check(hit(page, "#start-sound") and hit(page, "#start-silent"),
                 "fullscreen at the setup screen, the start buttons are reached by a click",
                 f"{rect(page, '#start-sound')} / bar {rect(page, '#bar')}")
    page.evaluate("document.exitFullscreen()")
    page.evaluate("window.close()")


def check_inspector_on_phone(browser, url, checks):
    """The inspector open on a phone: upright, the bar stays on the screen and the video
    memory's view fits its width; sideways, the bar covers none of the panel."""
    for size in (PHONE_UPRIGHT, PHONE_SIDEWAYS):
        page = open_page(browser, url + "#scene=B", size, phone=True)
        page.wait_for("window.zek && zek.player.paused && !zek.player.seeking && zek.shownFrame > 100", "scene B")
        page.evaluate("document.getElementById('inspector-button').click()")
        page.wait_for("zek.inspector.frame >= 0", "the inspector's views")
        settle(page)
        settle(page)
        screen = viewport(size)
        bar, panel, memory = rect(page, "#bar"), rect(page, "#inspector"), rect(page, "#inspector-memory")
        ok = inside(bar, screen) and memory["x"] + memory["w"] <= size[0] + 1 and not overlap(bar, panel)
        checks.check(ok, f"at {size[0]}x{size[1]} on a phone, the inspector leaves the bar on the screen and "
                     "uncovered, its views within the width", f"bar {bar}, panel {panel}, memory {memory}")
        page.evaluate("window.close()")


def check_letters(browser, url, checks, workdir):
    """After the end, the timeline's scene letters lie in the bar: the picture's pixels
    are the same with the letters hidden."""
    for size in ((1000, 860), DESKTOP):
        page = open_page(browser, url, size)
        page.wait_for(SETUP, "the setup screen")
        page.press("x", "KeyX", 88, "x")
        page.wait_for("zek.lastFrame && zek.chapters", "the survey's chapters")
        page.evaluate("zek.act('end')")
        page.wait_for("zek.ended", "the end")
        settle(page)
        box = rect(page, "#picture")
        clip = (round(box["x"]), round(box["y"]), round(box["w"]), round(box["h"]))
        shown = Image.open(io.BytesIO(page.screenshot(clip))).convert("RGB")
        page.evaluate("document.getElementById('marks').style.visibility = 'hidden'")
        settle(page)
        bare = Image.open(io.BytesIO(page.screenshot(clip))).convert("RGB")
        difference = ImageChops.difference(shown, bare).getbbox()
        if difference:
            shown.save(os.path.join(workdir, f"letters_{size[0]}x{size[1]}.png"))
        checks.check(difference is None, f"at {size[0]}x{size[1]} after the end, the scene letters cover no pixel "
                     "of the picture", f"they differ in {difference}")
        page.evaluate("window.close()")


def check_words(browser, url, checks):
    """The Link button is not offered at the setup screen; what it said goes after a
    seek and after the end; the mute button keeps its name, and says by its pressed
    state whether the sound is muted."""
    page = open_page(browser, url, DESKTOP)
    page.wait_for(SETUP, "the setup screen")
    names = {"setup": page.evaluate("[document.getElementById('mute').textContent,"
                                    " document.getElementById('mute').getAttribute('aria-pressed')]")}
    link_at_setup = page.evaluate("document.getElementById('link').disabled")
    checks.check(link_at_setup, "at the setup screen, Link makes no link",
                 page.evaluate("document.getElementById('link').click(), zek.link"))
    page.press("x", "KeyX", 88, "x")
    page.wait_for(SCENE_A, "the show in silence")
    names["silent show"] = page.evaluate("[document.getElementById('mute').textContent,"
                                         " document.getElementById('mute').getAttribute('aria-pressed')]")
    page.evaluate("zek.act('end')")
    page.wait_for("zek.ended", "the end")
    names["ended"] = page.evaluate("[document.getElementById('mute').textContent,"
                                   " document.getElementById('mute').getAttribute('aria-pressed')]")
    checks.check(len({name for name, _ in names.values()}) == 1 and all(p == "false" for _, p in names.values()),
                 "the mute button keeps one name, not pressed while the sound is not muted", str(names))
    page.evaluate("window.close()")

    elsewhere = "!zek.player.seeking && zek.player.frame !== {linked} && zek.shownFrame === zek.player.frame"
    for away, leave, there in (("a seek", "zek.seek(zek.player.frame + 700)", elsewhere),
                               ("the end", "zek.act('end')", "zek.ended"), ("a step", "zek.act('step')", elsewhere)):
        page = open_page(browser, url + "#t=83.4", DESKTOP)
        page.wait_for("window.zek && zek.player.paused && !zek.player.seeking && zek.shownFrame > 5000",
                      "the link's moment")
        page.click("#link")
        told = page.wait_for("!document.getElementById('messages').hidden && "
                             "document.getElementById('messages').textContent", "the link's words")
        linked = page.evaluate("zek.player.frame")
        page.evaluate(leave)
        page.wait_for(there.format(linked=linked), f"the show after {away}")
        settle(page)
        left = page.evaluate("!document.getElementById('messages').hidden && "
                             "document.getElementById('messages').textContent")
        checks.check(told.startswith("Link") and not left, f"the link's words go after {away}", repr(left))
        page.evaluate("window.close()")


# What changes in the bar and the status line, as a MutationObserver sees it.
WATCH_BAR = """(() => {
  window.barChanges = [];
  const record = (what) => window.barChanges.push(what);
  const observer = new MutationObserver((mutations) => {
    for (const m of mutations) {
      const element = m.target.nodeType === Node.ELEMENT_NODE ? m.target : m.target.parentElement;
      const id = element.closest('[id]').id;
      record(m.type === 'attributes' ? id + '@' + m.attributeName : id);
    }
  });
  for (const id of ['bar', 'status']) {
    observer.observe(document.getElementById(id), { subtree: true, childList: true, characterData: true, attributes: true });
  }
  return true;
})()"""


def check_quiet_bar(browser, url, checks):
    """While the show plays, the bar and the status line change only where a person
    sees them change: the time and the timeline's value once a second, the track by
    whole pixels, the status line (a live region) from scene to scene; paused, the time
    shows its hundredths and the status line the frame."""
    page = open_page(browser, url, DESKTOP)
    page.wait_for(SETUP, "the setup screen")
    page.click("#start-sound")
    page.wait_for(SCENE_A + " && zek.lastFrame", "the show and its survey", 60)
    time.sleep(1)
    before = page.evaluate(WATCH_BAR + " && zek.shownFrame")
    time.sleep(3)
    changes, after, last, track = page.evaluate(
        "[barChanges, zek.shownFrame, zek.lastFrame, document.getElementById('track').getBoundingClientRect().width * devicePixelRatio]")
    count = {what: changes.count(what) for what in set(changes)}
    pixels = (after - before) / last * track
    checks.check(count.get("status", 0) <= 2,
                 "while the show plays, the status line keeps its words within a scene", f"{count.get('status', 0)} changes in 3 s")
    checks.check(count.get("time", 0) <= 4 and count.get("timeline@aria-valuenow", 0) <= 4,
                 "while the show plays, the time and the timeline's value change once a second",
                 f"time {count.get('time', 0)}, value {count.get('timeline@aria-valuenow', 0)} changes in 3 s")
    checks.check(count.get("played@style", 0) <= pixels + 2,
                 "while the show plays, the timeline's track moves by whole pixels",
                 f"{count.get('played@style', 0)} changes for {pixels:.1f} pixels")
    page.evaluate("zek.pause(true)")
    page.wait_for("zek.player.paused", "the show paused")
    settle(page)
    shown = page.evaluate("[document.getElementById('time').textContent, zek.status, zek.player.frame]")
    checks.check(re.match(r"^\d+:\d\d\.\d\d / \d+:\d\d\.\d\d$", shown[0]) is not None
                 and f"frame {shown[2]}" in shown[1],
                 "paused, the time shows its hundredths and the status line the frame", repr(shown))
    page.evaluate("window.close()")


# A browser that has no sound to give: its contexts never run, whatever is asked.
NO_SOUND_DEVICE = """
Object.defineProperty(AudioContext.prototype, 'state', { get() { return 'suspended'; } });
AudioContext.prototype.resume = function () { return Promise.resolve(); };
"""


def check_no_sound_device(browser, url, checks):
    """Where the sound cannot start, the status does not tell the viewer to click."""
    page = open_page(browser, url, DESKTOP, before_load=NO_SOUND_DEVICE)
    page.wait_for(SETUP, "the setup screen")
    page.click("#start-sound")
    page.wait_for(SCENE_A, "the show")
    page.click("#picture")
    time.sleep(0.3)  # the resume's answer comes after the click
    status = page.evaluate("zek.status")
    checks.check(status.startswith("The show is running") and "click" not in status and "tap" not in status,
                 "without a sound device, the status does not ask for a click that cannot help", status)
    page.evaluate("window.close()")


def check_software_webgl(browser, url, checks):
    """Headless Chromium draws WebGL in software (SwiftShader): the page takes the 2D
    path there, and WebGL when asked for it."""
    kinds = {}
    for query in ("", "?renderer=webgl"):
        page = open_page(browser, url + query, (1000, 860))
        page.wait_for(SETUP, "the setup screen")
        kinds[query] = page.evaluate("zek.display")
        page.evaluate("window.close()")
    software = "software" in kinds[""].get("renderer", "") or "SwiftShader" in kinds[""].get("renderer", "")
    checks.check(kinds[""]["kind"] == "canvas" and kinds["?renderer=webgl"]["kind"] == "webgl",
                 "where WebGL is drawn in software, the page scales on a 2D canvas (WebGL when asked)",
                 f"{kinds} (software renderer named: {software})")


# A phone's browser: no fullscreen for an element, an audio session to ask for.
PHONE_BROWSER = """
delete Element.prototype.requestFullscreen;
delete Element.prototype.webkitRequestFullscreen;
Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get() { return false; } });
navigator.audioSession = { type: 'auto' };
"""


def check_phone_browser(browser, url, checks):
    """Without element fullscreen, Fullscreen makes the stage fill the viewport, and
    again lets it go; a tap on Start with sound asks for a playback audio session."""
    page = open_page(browser, url, PHONE_UPRIGHT, phone=True, before_load=PHONE_BROWSER)
    page.wait_for(SETUP, "the setup screen")
    page.tap("#fullscreen")
    settle(page)
    settle(page)
    reached = hit(page, "#start-sound")
    page.tap("#start-sound")
    page.wait_for(SCENE_A, "the show")
    checks.check(reached, "filling the viewport at the setup screen, Start with sound is reached by a tap")
    session = page.evaluate("navigator.audioSession.type")
    checks.check(session == "playback", "the sound asks for a playback audio session", session)
    settle(page)
    stage, picture = rect(page, "#stage"), rect(page, "#picture")
    filled = (abs(stage["w"] - PHONE_UPRIGHT[0]) <= 1 and abs(stage["h"] - PHONE_UPRIGHT[1]) <= 1
              and stage["x"] == 0 and stage["y"] == 0 and inside(picture, stage))
    pressed = page.evaluate("document.getElementById('fullscreen').getAttribute('aria-pressed')")
    page.evaluate("document.getElementById('fullscreen').click()")
    settle(page)
    after = rect(page, "#stage")
    checks.check(filled and pressed == "true" and after["h"] < PHONE_UPRIGHT[1] - 1,
                 "without element fullscreen, Fullscreen fills the viewport with the stage, and lets it go",
                 f"stage {stage}, picture {picture}, pressed {pressed}, after {after}")
    page.evaluate("window.close()")


# An older iPhone's browser: no audio session; media elements played are counted.
OLD_PHONE_BROWSER = """
window.mediaPlayed = [];
const play = HTMLMediaElement.prototype.play;
HTMLMediaElement.prototype.play = function () { window.mediaPlayed.push({ loop: this.loop }); return play.call(this); };
"""
IPHONE = ("Mozilla/5.0 (iPhone; CPU iPhone OS 15_8 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
          "Version/15.6 Mobile/15E148 Safari/604.1")


def check_old_phone_browser(browser, url, checks):
    """Where an iPhone's browser has no audio session, the tap on Start with sound also
    plays a silent looping media element, which keeps the silent switch from muting
    the show."""
    page = browser.open_page(*PHONE_UPRIGHT, phone=True)
    page.send("Emulation.setUserAgentOverride", {"userAgent": IPHONE, "platform": "iPhone"})
    page.send("Page.addScriptToEvaluateOnNewDocument", {"source": OLD_PHONE_BROWSER})
    page.send("Page.navigate", {"url": url})
    page.wait_for(SETUP, "the setup screen")
    page.tap("#start-sound")
    page.wait_for(SCENE_A, "the show")
    played = page.evaluate("mediaPlayed")
    checks.check(any(p["loop"] for p in played), "without an audio session on an iPhone, the tap plays a silent "
                 "looping media element beside the sound", str(played))
    page.evaluate("window.close()")


def check_manifest(browser, url, checks):
    """The page is installable: its manifest reads without error, names the page, shows
    it standalone, and its icons are PNGs of the sizes they claim, up to 512 px."""
    page = open_page(browser, url, DESKTOP)
    page.wait_for(SETUP, "the setup screen")
    manifest = page.send("Page.getAppManifest")
    data = json.loads(manifest.get("data") or "{}")
    icons = page.evaluate("""Promise.all((%s).map(async (icon) => {
        const image = new Image(); image.src = new URL(icon.src, location.href).href; await image.decode();
        return [icon.sizes, `${image.naturalWidth}x${image.naturalHeight}`, icon.type]; }))""" % json.dumps(data.get("icons", [])))
    sizes = {claimed for claimed, real, kind in icons if claimed == real and kind == "image/png"}
    checks.check(not manifest.get("errors") and data.get("name") and data.get("display") == "standalone"
                 and len(sizes) == len(icons) and {"192x192", "512x512"} <= sizes,
                 "the manifest names the page, shows it standalone, and its icons are PNGs of their sizes",
                 f"{manifest.get('errors')} {data.get('name')!r} {icons}")
    page.evaluate("window.close()")


SET_VISIBILITY = """((state) => { Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
  Object.defineProperty(document, 'hidden', { value: state === 'hidden', configurable: true });
  document.dispatchEvent(new Event('visibilitychange')); })"""


# Counts the sound contexts the page makes.
COUNT_CONTEXTS = """
window.contextsMade = 0;
window.AudioContext = class extends AudioContext {
  constructor(...options) { super(...options); window.contextsMade += 1; }
};
"""


def check_out_of_sight(browser, url, checks):
    """Out of sight, the show and its sound pause; back in sight, a show that played
    goes on, one the viewer paused stays paused. Back from the back-forward cache, the
    sound starts afresh."""
    page = open_page(browser, url, DESKTOP, before_load=COUNT_CONTEXTS)
    page.wait_for(SETUP, "the setup screen")
    page.click("#start-sound")
    page.wait_for(f"{SCENE_A} && zek.soundState === 'running'", "the show with sound")
    page.evaluate(f"{SET_VISIBILITY}('hidden')")
    try:
        page.wait_for("zek.player.paused && zek.soundState === 'suspended'", "paused out of sight", limit_seconds=5)
        paused = page.evaluate("zek.player.frame")
    except ProtocolError:
        paused = None
    page.evaluate(f"{SET_VISIBILITY}('visible')")
    went_on = comes(page, f"!zek.player.paused && zek.soundState === 'running' && zek.player.frame !== {paused}"
                    f" && zek.shownFrame > {paused or 0}", "going on in sight", 5)
    checks.check(paused is not None and went_on, "out of sight the show and its sound pause; in sight they go on",
                 f"paused at {paused}, went on {went_on}")

    page.evaluate("zek.pause(true)")
    page.wait_for("zek.player.paused", "paused by the viewer")
    page.evaluate(f"{SET_VISIBILITY}('hidden')")
    page.evaluate(f"{SET_VISIBILITY}('visible')")
    time.sleep(0.5)
    checks.check(page.evaluate("zek.player.paused"), "a show the viewer paused stays paused after it was out of sight")
    page.evaluate("zek.pause(false)")

    contexts = page.evaluate("contextsMade")
    page.evaluate("window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true }))")
    afresh = comes(page, f"contextsMade === {contexts + 1} && zek.soundState === 'running'", "the sound afresh", 5)
    checks.check(contexts == 1 and afresh, "back from the back-forward cache, the sound starts afresh",
                 f"{contexts} contexts before")
    page.evaluate("window.close()")


def check_offline(browser, site, checks, workdir):
    """After a first visit, with the server stopped, a second load shows the setup
    screen and plays the show; a new build served replaces the kept one."""
    copy = os.path.join(workdir, "site")
    shutil.copytree(site, copy)
    server, url = start_server(copy)
    page = open_page(browser, url, DESKTOP)
    page.wait_for(SETUP, "the first visit")
    try:
        page.wait_for("navigator.serviceWorker && navigator.serviceWorker.controller !== null", "the site kept",
                      limit_seconds=20)
        kept = page.evaluate("caches.keys()")
    except ProtocolError:
        kept = None

    # A new build: another version of the worker (the build writes a hash of the files).
    worker = os.path.join(copy, "sw.js")
    if kept and os.path.exists(worker):
        with open(worker) as f:
            text = f.read()
        with open(worker, "w") as f:
            f.write(text.replace('const VERSION = "', 'const VERSION = "next-', 1))
        page.send("Page.reload")
        renewed = comes(page, "caches.keys().then((names) => names.length === 1 && names[0].includes('next-'))",
                        "the new build kept", 20)
        checks.check(renewed, "a new build served takes the place of the kept one", str(page.evaluate("caches.keys()")))

    server.shutdown()
    server.server_close()
    page.send("Page.reload")
    try:
        page.wait_for(SETUP, "the setup screen without the server", limit_seconds=20)
        page.press("c", "KeyC", 67, "c")
        page.wait_for(SCENE_A, "the show without the server", limit_seconds=20)
        played = True
    except ProtocolError:
        played = False
    checks.check(kept and played, "with the server stopped, a second load shows the setup screen and plays the show",
                 f"kept {kept}")
    page.evaluate("window.close()")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    site = sys.argv[1]
    if Image is None or not os.access("/usr/bin/chromium", os.X_OK):
        print("SKIP: the page test needs Debian's chromium and python3-pil (./test.sh installs them)")
        return 0
    checks = Checks()
    server, url = start_server(site)
    browser = Browser()
    workdir = tempfile.mkdtemp(prefix="zek-page-test-")
    try:
        runs = [(check, (browser, url, checks)) for check in (
            check_sideways_start_and_end, check_touch_targets, check_room_follows, check_fullscreen_start, check_safe_area,
            check_inspector_on_phone, check_words, check_quiet_bar, check_no_sound_device, check_software_webgl,
            check_phone_browser, check_old_phone_browser, check_out_of_sight, check_manifest)]
        runs += [(check_letters, (browser, url, checks, workdir)), (check_offline, (browser, site, checks, workdir))]
        for check, args in runs:
            try:
                check(*args)
            except ProtocolError as error:
                checks.check(False, check.__name__, str(error))
    finally:
        browser.close()
        server.shutdown()
    if checks.failed:
        print(f"The page test's pictures: {workdir}")
    else:
        shutil.rmtree(workdir, ignore_errors=True)
    print(f"page: {checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
