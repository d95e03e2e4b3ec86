#!/usr/bin/env python3
"""How long the page takes to seek, in headless Chromium: the survey that the page makes
once the setup screen's key has come, for its timeline, and that a seek ahead or to a
scene needs (a quiet run of the whole show in WebAssembly), a seek back
(the program started again and run unseen to the frame sought, on from the last
scene's checkpoint before it), a seek far ahead, and back to the frame before the last
(without checkpoints, the worst case: the whole show again). Each from the moment the page asks until
the frame sought is on the canvas. Prints figures; judges nothing.

    bench/web_seek.py [SITE_DIR]      (after scripts/build_web.sh; about half a minute)
"""
from web_session import show_page, site_argument


def timed(page, request, frame, what):
    """Milliseconds from the request until frame `frame` is on the canvas, paused."""
    began = page.evaluate("performance.now()")
    page.evaluate(request)
    page.wait_for(f"!zek.player.seeking && zek.shownFrame === {frame} && zek.player.frame === {frame}", what, 120)
    return page.evaluate("performance.now()") - began


def main():
    with show_page(site_argument()) as page:
        began = page.evaluate("performance.now()")
        page.press("x", "KeyX", 88, "x")
        page.wait_for("zek.chapters", "the survey", 120)
        survey = page.evaluate("performance.now()") - began
        last = page.evaluate("zek.lastFrame")
        print(f"the survey of the whole show ({last} frames) after the setup screen's key: {survey:.0f} ms")
        page.wait_for("zek.traceLines.some((l) => l.includes('\"scene\":\"B\"'))", "scene B", 60)
        page.evaluate("zek.pause(true)")
        page.wait_for("zek.player.paused", "paused")
        frame = page.evaluate("zek.player.frame")
        for target in (frame // 2, 100):
            print(f"seek back from frame {frame} to {target}: {timed(page, f'zek.seek({target})', target, 'a seek'):.0f} ms")
        worst = timed(page, f"zek.seek({last - 1})", last - 1, "a seek ahead to the frame before the last")
        print(f"seek ahead from frame 100 to the frame before the last ({last - 1}): {worst:.0f} ms")
        back = timed(page, f"zek.seek({last - 2})", last - 2, "a seek back to the frame before that")
        print(f"seek back from there to frame {last - 2} (without checkpoints the whole show again): {back:.0f} ms")


if __name__ == "__main__":
    main()
