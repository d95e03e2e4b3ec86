"""What the page's Python tests share: the count of checks passed and failed, and the
site served on a free port of the loopback."""
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))

import serve_web  # noqa: E402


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


def start_server(site, handler_class=serve_web.Handler):
    """Serves `site` on a free port: the server and the page's address."""
    ready = threading.Event()
    servers = []

    def listening(server):
        servers.append(server)
        ready.set()

    threading.Thread(target=serve_web.serve, args=(site, 0, True, listening, handler_class), daemon=True).start()
    ready.wait(10)
    return servers[0], f"http://127.0.0.1:{servers[0].server_address[1]}/"
