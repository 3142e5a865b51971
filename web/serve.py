#!/usr/bin/env python3
"""Serves the built site on 127.0.0.1 only: its files and nothing else (no folder listings,
nothing outside the site folder), with the types a browser needs for the module, each file
compressed where the build wrote FILE.br or FILE.gz beside it and the browser takes that.
    serve.py SITE_DIR PORT         (PORT 0: any free port; the address is printed first)
A port it cannot listen on is one line and status 1. Ctrl-C stops it without a word, and
it then ends by SIGINT as a program that lets the signal stop it does (status 130 in the
shell), so that a script running it stops too."""
import errno
import functools
import http.server
import os
import signal
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {".html": "text/html; charset=utf-8", ".js": "text/javascript",
                      ".wasm": "application/wasm", ".png": "image/png",
                      "": "application/octet-stream"}

    def list_directory(self, path):
        self.send_error(404, "No folder listings")
        return None

    # The compressed copies the build writes, best first: (Content-Encoding, suffix).
    encodings = (("br", ".br"), ("gzip", ".gz"))

    def accepted(self):
        """The content codings of the request's Accept-Encoding that it does not refuse (q=0)."""
        taken = set()
        for part in self.headers.get("Accept-Encoding", "").split(","):
            name, _, params = part.strip().partition(";")
            q = params.strip()
            try:
                if q.startswith("q=") and float(q[2:]) == 0:
                    continue
            except ValueError:
                continue
            taken.add(name.strip().lower())
        return taken

    def send_head(self):
        self.vary = False
        path = self.translate_path(self.path)
        # A folder is not a file of the site (the page asks only for files).
        if os.path.isdir(path) and self.path.split("?")[0] != "/":
            self.send_error(404, "Not a file")
            return None
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if os.path.isfile(path):
            taken = self.accepted()
            for coding, suffix in self.encodings:
                if (coding in taken or "*" in taken) and os.path.isfile(path + suffix):
                    f = open(path + suffix, "rb")
                    self.send_response(200)
                    self.send_header("Content-Type", self.guess_type(path))
                    self.send_header("Content-Encoding", coding)
                    self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    return f
            if any(os.path.isfile(path + suffix) for _, suffix in self.encodings):
                self.vary = True
        return super().send_head()

    vary = False  # the file has compressed copies, though this answer is not one

    def end_headers(self):
        if self.vary:
            self.send_header("Vary", "Accept-Encoding")
        # Kept, but asked again every time (the build changes the files in place), so that a
        # browser may keep the page in its back/forward cache, which no-store forbids.
        self.send_header("Cache-Control", "no-cache")
        # Cross-origin isolation: nothing of other sites is loaded anyway, and the page's
        # clock (performance.now) then ticks in microseconds rather than 0.1 ms.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get("WATER_SERVE_LOG"):
            super().log_message(fmt, *args)


def main():
    if len(sys.argv) != 3 or not sys.argv[2].isdigit() or int(sys.argv[2]) > 65535:
        sys.exit(__doc__)
    site, port = sys.argv[1], int(sys.argv[2])
    if not os.path.isfile(os.path.join(site, "index.html")):
        sys.exit(f"serve: {site} holds no index.html: build the site first (scripts/web build)")
    handler = functools.partial(SiteHandler, directory=site)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            sys.exit(f"serve: port {port} of 127.0.0.1 is in use: choose another with --port N")
        sys.exit(f"serve: cannot listen on port {port} of 127.0.0.1: {e.strerror}")
    try:
        with server:
            print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
            server.serve_forever()
    except KeyboardInterrupt:
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        os.kill(os.getpid(), signal.SIGINT)


if __name__ == "__main__":
    main()
