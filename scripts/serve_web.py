#!/usr/bin/env python3
"""Serves the web page's folder (build-web/site) on the loopback address.

Any static web server will do for the page; this one makes sure that the page's
scripts, ES modules, are sent as text/javascript, without which the browser runs none
of them, that the module is sent as application/wasm, which the browser needs to
compile it while it loads, that nothing is cached between builds, and that the module,
the page's files and the data files go gzip-compressed to a browser that accepts it
(the module to about a third).

    scripts/serve_web.py [--port 8080] [--quiet] DIRECTORY
"""
import argparse
import functools
import gzip
import http.server
import os
import sys
import threading

# What is worth compressing: everything but the pictures and sounds already packed.
COMPRESSED_TYPES = ("application/wasm", "text/", "application/octet-stream", "application/json")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".ZEK": "application/octet-stream",
    }
    quiet = False
    # Compressed files by path, with the modification time and size they were made from.
    _compressed = {}
    _lock = threading.Lock()

    def send_head(self):
        path = self.translate_path(self.path)
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if not accepts or not os.path.isfile(path):
            return super().send_head()
        kind = self.guess_type(path)
        if not kind.startswith(COMPRESSED_TYPES):
            return super().send_head()
        try:
            body = self._gzipped(path)
        except OSError:
            return super().send_head()
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return _Body(body)

    @classmethod
    def _gzipped(cls, path):
        stat = os.stat(path)
        stamp = (stat.st_mtime_ns, stat.st_size)
        with cls._lock:
            known = cls._compressed.get(path)
            if known and known[0] == stamp:
                return known[1]
        with open(path, "rb") as file:
            body = gzip.compress(file.read(), compresslevel=6, mtime=0)
        with cls._lock:
            cls._compressed[path] = (stamp, body)
        return body

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


class _Body:
    """A compressed body as the file object that send_head returns."""

    def __init__(self, data):
        self.data = data

    def read(self, size=-1):
        data, self.data = (self.data, b"") if size < 0 else (self.data[:size], self.data[size:])
        return data

    def close(self):
        self.data = b""


def serve(directory, port, quiet=False, ready=None, handler_class=Handler):
    """Serves until interrupted; `ready(server)` is called once it listens."""
    handler = functools.partial(handler_class, directory=directory)
    handler_class.quiet = quiet
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        if ready:
            ready(server)
        server.serve_forever()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    try:
        serve(args.directory, args.port, args.quiet,
              lambda server: print(f"Serving {args.directory} on http://127.0.0.1:{server.server_address[1]}/",
                                   flush=True))
    except KeyboardInterrupt:
        return 0
    except OSError as error:
        print(f"serve_web.py: cannot serve on port {args.port}: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
