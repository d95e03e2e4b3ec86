"""A headless Chromium driven over the DevTools protocol, through the pipe that
--remote-debugging-pipe opens (the browser reads commands on its descriptor 3 and
writes answers and events on 4, each message JSON ended by a zero byte). Standard
library only; no port is opened for the browser."""
import base64
import json
import os
import subprocess
import tempfile
import threading
import time

CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--remote-debugging-pipe",
]


class ProtocolError(RuntimeError):
    pass


class Browser:
    def __init__(self, executable="/usr/bin/chromium", extra_flags=()):
        self.profile = tempfile.TemporaryDirectory(prefix="zek-chromium-")
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()

        def give_pipes():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        # Started before any thread of ours, since the pipes are placed between fork and exec.
        self.process = subprocess.Popen(
            [executable, *CHROMIUM_FLAGS, *extra_flags, f"--user-data-dir={self.profile.name}", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=give_pipes, pass_fds=(3, 4))
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._next_id = 0
        self._answers = {}
        self._lock = threading.Condition()
        self.events = []  # (method, params, session) in order of arrival
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        pending = b""
        while True:
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                break
            pending += chunk
            while b"\0" in pending:
                raw, pending = pending.split(b"\0", 1)
                message = json.loads(raw)
                with self._lock:
                    if "id" in message:
                        self._answers[message["id"]] = message
                    else:
                        self.events.append((message["method"], message.get("params", {}),
                                            message.get("sessionId")))
                    self._lock.notify_all()
        with self._lock:
            self._lock.notify_all()

    def send(self, method, params=None, session=None, timeout=60):
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._answers:
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    raise ProtocolError(f"no answer to {method}")
                self._lock.wait(left)
            answer = self._answers.pop(ident)
        if "error" in answer:
            raise ProtocolError(f"{method}: {answer['error'].get('message')}")
        return answer.get("result", {})

    def open_page(self, width, height, phone=False):
        """A new tab of `width` x `height` CSS pixels at one device pixel each; a phone's
        has a touch screen and no mouse."""
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session)
        for domain in ("Runtime.enable", "Log.enable", "Page.enable"):
            page.send(domain)
        page.resize(width, height, phone)
        if phone:
            page.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        return page

    def close(self):
        try:
            self.send("Browser.close", timeout=10)
        except (ProtocolError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        self.profile.cleanup()


class Page:
    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session, timeout)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise ProtocolError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return result["result"].get("value")

    def wait_for(self, expression, what, limit_seconds=60):
        """Polls until `expression` is truthy; its value. The limit only keeps a broken
        page from hanging the test: nothing here is a measure of speed."""
        deadline = time.monotonic() + limit_seconds
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise ProtocolError(f"the page never got to: {what}")
            time.sleep(0.02)

    def press(self, key, code, key_code, text=""):
        """A key pressed and released, as the keyboard would."""
        down = {"type": "keyDown", "key": key, "code": code, "windowsVirtualKeyCode": key_code,
                "nativeVirtualKeyCode": key_code}
        if text:
            down["text"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "windowsVirtualKeyCode": key_code,
                                             "nativeVirtualKeyCode": key_code})

    def resize(self, width, height, phone=False):
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": phone})

    def box(self, selector):
        """An element's box on the page: x, y, width, height."""
        rect = self.evaluate(f"(() => {{ const r = document.querySelector({selector!r}).getBoundingClientRect();"
                             " return [r.x, r.y, r.width, r.height]; })()")
        return tuple(rect)

    def touch(self, x, y, hold_seconds=0.0):
        """A finger put on the page at (x, y) and lifted after `hold_seconds`."""
        self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        if hold_seconds:
            time.sleep(hold_seconds)
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def tap(self, selector):
        """A tap in the middle of an element."""
        x, y, width, height = self.box(selector)
        self.touch(x + width / 2, y + height / 2)

    def click(self, selector):
        """A mouse click in the middle of an element."""
        x, y, width, height = self.box(selector)
        where = {"x": x + width / 2, "y": y + height / 2, "button": "left", "clickCount": 1}
        self.send("Input.dispatchMouseEvent", {"type": "mousePressed", "buttons": 1, **where})
        self.send("Input.dispatchMouseEvent", {"type": "mouseReleased", "buttons": 0, **where})

    def screenshot(self, clip):
        """PNG bytes of the page's pixels in `clip` (x, y, width, height)."""
        x, y, width, height = clip
        data = self.send("Page.captureScreenshot", {
            "format": "png",
            "clip": {"x": x, "y": y, "width": width, "height": height, "scale": 1}})["data"]
        return base64.b64decode(data)

    def problems(self):
        """What the page's console and the browser's log said at error level, and
        uncaught exceptions."""
        found = []
        for method, params, session in list(self.browser.events):
            if session != self.session:
                continue
            if method == "Runtime.consoleAPICalled" and params["type"] in ("error", "assert"):
                found.append("console: " + " ".join(str(a.get("value", a.get("description")))
                                                    for a in params["args"]))
            elif method == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                found.append("exception: " + details.get("exception", {}).get("description", details["text"]))
            elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
                found.append(f"log: {params['entry']['text']} {params['entry'].get('url', '')}")
        return found

    def console(self, kind):
        """The page's console messages of this kind ("log", "warning", ...)."""
        return [" ".join(str(a.get("value")) for a in params["args"])
                for method, params, session in list(self.browser.events)
                if session == self.session and method == "Runtime.consoleAPICalled"
                and params["type"] == kind]
