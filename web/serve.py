#!/usr/bin/env python3
"""Serves the built site on 127.0.0.1 only: its files and nothing else (no folder listings,
nothing outside the site folder, no compressed copy as a file of its own), with the types a
browser needs for the module, each file compressed where the build wrote FILE.br or FILE.gz
beside it and the request's Accept-Encoding chooses that.
    serve.py SITE_DIR PORT         (PORT 0: any free port; the address is printed first)
    serve.py --check PORT          only whether it can listen on PORT: silent and status 0,
                                   or the line serving would give and status 1
A port it cannot listen on is one line and status 1. Ctrl-C stops it without a word, and
it then ends by SIGINT as a program that lets the signal stop it does (status 130 in the
shell), so that a script running it stops too."""
import errno
import functools
import http.server
import os
import re
import signal
import sys
import urllib.parse

# The compressed copies the build writes, in the server's order of preference: (coding,
# suffix). The file as it is, "identity", comes after them.
COPIES = (("br", ".br"), ("gzip", ".gz"))

# One element of Accept-Encoding: a coding and at most a weight, whose "q" may be in either
# case and whose value is 0 to 1 with at most three decimals (RFC 9110, 12.4.2 and 12.5.3).
_TOKEN = r"[!#$%&'*+\-.^_`|~0-9A-Za-z]+"
_CODING = re.compile(rf"({_TOKEN})(?:[ \t]*;[ \t]*[qQ]=(0(?:\.[0-9]{{0,3}})?|1(?:\.0{{0,3}})?))?")


def weights(field_lines):
    """The codings that Accept-Encoding's lines name, lower case and x-gzip as gzip, with their
    weights in thousandths (a coding named twice keeps its lower weight); None when the field
    does not parse."""
    named = {}
    for element in ",".join(field_lines).split(","):
        element = element.strip(" \t")
        if not element:  # a list may hold empty elements
            continue
        found = _CODING.fullmatch(element)
        if not found:
            return None
        coding = found.group(1).lower()
        coding = "gzip" if coding == "x-gzip" else coding
        q = round(float(found.group(2)) * 1000) if found.group(2) else 1000
        named[coding] = min(q, named.get(coding, q))
    return named


def choose(field_lines, codings):
    """Which of codings (the file's, in the server's order, "identity" last) to answer a
    request whose Accept-Encoding has field_lines with: the highest weight, the first on a
    tie; None when the request refuses them all. No field, or one that does not parse, gets
    the file as it is: identity is what every client reads, and a server may not refuse a
    request for a negotiating field it cannot read, only disregard it. A coding the field
    does not name takes the weight of "*"; identity not named is the last choice still taken."""
    named = weights(field_lines) if field_lines else None
    if named is None:
        return "identity"
    best, best_q = None, 0
    for coding in codings:
        q = named.get(coding, named.get("*", 1 if coding == "identity" else 0))
        if q > best_q:
            best, best_q = coding, q
    return best


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {".html": "text/html; charset=utf-8", ".js": "text/javascript",
                      ".wasm": "application/wasm", ".png": "image/png",
                      "": "application/octet-stream"}

    def list_directory(self, path):
        self.send_error(404, "No folder listings")
        return None

    def send_head(self):
        self.vary = False
        path = self.translate_path(self.path)
        # No file's name holds a NUL; a name the file system cannot encode (a lone surrogate,
        # %ED%A0%80) names none of the site's either. open() raises on both.
        if "\0" in path:
            self.send_error(400, "NUL byte in the path")
            return None
        try:
            os.fsencode(path)
        except UnicodeError:
            self.send_error(404, "File not found")
            return None
        # A folder is not a file of the site (the page asks only for files).
        if os.path.isdir(path) and urllib.parse.urlsplit(self.path).path != "/":
            self.send_error(404, "Not a file")
            return None
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if any(path.endswith(suffix) and os.path.isfile(path[:-len(suffix)]) for _, suffix in COPIES):
            self.send_error(404, "A compressed copy, not a file of the site")
            return None
        copies = [(coding, suffix) for coding, suffix in COPIES if os.path.isfile(path + suffix)]
        if not copies or not os.path.isfile(path):
            return super().send_head()
        self.vary = True
        coding = choose(self.headers.get_all("Accept-Encoding", []),
                        [coding for coding, _ in copies] + ["identity"])
        if coding is None:
            self.send_error(406, "Accept-Encoding refuses every coding of this file")
            return None
        if coding == "identity":
            return super().send_head()
        try:
            f = open(path + dict(copies)[coding], "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", coding)
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.end_headers()
        return f

    vary = False  # the file has compressed copies: the answer depends on Accept-Encoding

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


def listen(port, handler):
    """The server on port of 127.0.0.1, or the one line that says why it cannot be, status 1."""
    try:
        return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            sys.exit(f"serve: port {port} of 127.0.0.1 is in use: choose another with --port N")
        sys.exit(f"serve: cannot listen on port {port} of 127.0.0.1: {e.strerror}")


def main():
    if len(sys.argv) != 3 or not sys.argv[2].isdigit() or int(sys.argv[2]) > 65535:
        sys.exit(__doc__)
    site, port = sys.argv[1], int(sys.argv[2])
    if site == "--check":
        listen(port, http.server.BaseHTTPRequestHandler).server_close()
        return
    if not os.path.isfile(os.path.join(site, "index.html")):
        sys.exit(f"serve: {site} holds no index.html: build the site first (scripts/web build)")
    server = listen(port, functools.partial(SiteHandler, directory=site))
    try:
        with server:
            print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
            server.serve_forever()
    except KeyboardInterrupt:
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        os.kill(os.getpid(), signal.SIGINT)


if __name__ == "__main__":
    main()
