#!/usr/bin/env python3
"""Serves the web page's folder (build-web/site) on the loopback address.

Any static web server will do for the page; this one only makes sure that the module
is sent as application/wasm, which the browser needs to compile it while it loads,
and that nothing is cached between builds.

    scripts/serve_web.py [--port 8080] [--quiet] DIRECTORY
"""
import argparse
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".ZEK": "application/octet-stream",
    }
    quiet = False

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


def serve(directory, port, quiet=False, ready=None):
    """Serves until interrupted; `ready(server)` is called once it listens."""
    handler = functools.partial(Handler, directory=directory)
    Handler.quiet = quiet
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
