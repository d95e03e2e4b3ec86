"""Shared by the page's benchmarks: the page served from a site directory, opened in
headless Chromium (over the DevTools protocol) at its setup screen."""
import contextlib
import os
import sys
import threading

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
sys.path.insert(0, os.path.join(here, "..", "scripts"))

from devtools import Browser  # noqa: E402
import serve_web  # noqa: E402


def site_argument():
    """The site directory named on the command line, or build-web/site."""
    return sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build-web", "site")


@contextlib.contextmanager
def show_page(site):
    """The page, 1000x860, once its setup screen shows; closed afterwards."""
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
        yield page
    finally:
        browser.close()
        if servers:
            servers[0].shutdown()
