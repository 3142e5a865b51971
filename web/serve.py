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
shell), so that a script running it stops too.
A client has TIMEOUT seconds (WATER_SERVE_TIMEOUT, else 30) to send its request's head, and
each write of the answer may wait that long; a client that hangs up, or takes longer, ends
its thread without a word (one line with WATER_SERVE_LOG set, as every request has); a
request line it cannot read is a 400 at once. Every answer has Last-Modified and an ETag of
its own coding, which If-None-Match or If-Modified-Since turn into a 304."""
import datetime
import email.utils
import errno
import functools
import http.server
import io
import os
import re
import signal
import socket
import sys
import time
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


# How long a client may take to send a request's head, from the moment the server waits for
# it, and how long one write of the answer may wait: an idle client, or one that sends a
# byte now and then, holds its thread that long at most. A browser sends its head at once.
TIMEOUT = 30.0

# What a request line never holds: a control character (a TLS hello starts with one, 0x16).
_NOT_TEXT = re.compile(rb"[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]")


class HeadReader(io.RawIOBase):
    """The connection as a request's head is read from it: each read waits at most until the
    deadline, which a socket's own timeout (one read at a time) does not give."""

    def __init__(self, connection, timeout):
        self.connection, self.timeout, self.deadline = connection, timeout, 0.0

    def readable(self):
        return True

    def readinto(self, buffer):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("the request's head took too long")
        self.connection.settimeout(left)
        try:
            return self.connection.recv_into(buffer)
        finally:
            self.connection.settimeout(self.timeout)


def entity_tag(stat, coding):
    """The answer's ETag: the file's time and size, and the coding, whose answers differ."""
    tag = f"{stat.st_mtime_ns:x}-{stat.st_size:x}"
    return f'"{tag}"' if coding == "identity" else f'"{tag}-{coding}"'


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    timeout = TIMEOUT
    # The version of an answer given before the request line could be read (a 400 for a line
    # that is not HTTP's): HTTP/0.9's would have no status line.
    default_request_version = "HTTP/1.0"

    extensions_map = {".html": "text/html; charset=utf-8", ".js": "text/javascript",
                      ".wasm": "application/wasm", ".png": "image/png",
                      "": "application/octet-stream"}

    def list_directory(self, path):
        self.send_error(404, "No folder listings")
        return None

    def setup(self):
        super().setup()
        self.rfile.close()  # the socket's own reader, which the head's replaces
        self.head = HeadReader(self.connection, self.timeout)
        self.rfile = io.BufferedReader(self.head)

    def handle(self):
        # A client that hangs up (a browser does on every reload) or stops reading ends its
        # thread with a line of the log, not a traceback.
        try:
            super().handle()
        except (ConnectionError, TimeoutError) as e:
            self.log_message("the connection ended: %s", e.strerror or e)

    def handle_one_request(self):
        self.head.deadline = time.monotonic() + self.timeout
        try:
            first = self.rfile.peek(1)
        except TimeoutError:
            self.log_message("no request in %g s", self.timeout)
            first = b""
        if not first:
            self.close_connection = True
            return
        # Bytes that no request line holds, before its end has come: answered now, not once
        # the client gives up (a TLS hello waits for the server's answer, and sends no LF).
        if _NOT_TEXT.search(first.split(b"\n", 1)[0]):
            self.refuse("Not an HTTP request line")
            return
        super().handle_one_request()

    def refuse(self, reason):
        """A 400 for a request line it cannot read, and the connection closed."""
        self.command, self.requestline = None, ""
        self.request_version = self.default_request_version
        self.close_connection = True
        self.send_error(400, reason)

    def parse_request(self):
        line = self.raw_requestline.rstrip(b"\r\n")
        if _NOT_TEXT.search(line):
            self.refuse("Not an HTTP request line")
            return False
        # "GET /" is HTTP/0.9's request, which has no head; the standard library would wait
        # for one. No browser sends it.
        if len(line.split()) == 2:
            self.refuse("No HTTP version in the request line")
            return False
        return super().parse_request()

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
        if os.path.isdir(path):
            if urllib.parse.urlsplit(self.path).path != "/":
                self.send_error(404, "Not a file")
                return None
            path = os.path.join(path, "index.html")
        if any(path.endswith(suffix) and os.path.isfile(path[:-len(suffix)]) for _, suffix in COPIES):
            self.send_error(404, "A compressed copy, not a file of the site")
            return None
        copies = dict((coding, suffix) for coding, suffix in COPIES if os.path.isfile(path + suffix))
        coding = "identity"
        if copies and os.path.isfile(path):
            self.vary = True
            coding = choose(self.headers.get_all("Accept-Encoding", []), [*copies, "identity"])
            if coding is None:
                self.send_error(406, "Accept-Encoding refuses every coding of this file")
                return None
        try:
            f = open(path + copies.get(coding, ""), "rb")
        except OSError:  # no such file, or a file name with a slash after it
            self.send_error(404, "File not found")
            return None
        with_file = False
        try:
            stat = os.fstat(f.fileno())
            tag = entity_tag(stat, coding)
            if self.unchanged(tag, stat.st_mtime):
                self.send_response(304)
            else:
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                if coding != "identity":
                    self.send_header("Content-Encoding", coding)
                self.send_header("Content-Length", str(stat.st_size))
                with_file = True
            self.send_header("Last-Modified", self.date_time_string(stat.st_mtime))
            self.send_header("ETag", tag)
            self.end_headers()
        finally:
            if not with_file:
                f.close()
        return f if with_file else None

    def unchanged(self, tag, mtime):
        """Whether the request's validators say that the client holds this answer already:
        If-None-Match when the request has it (weak comparison, as a GET takes it), else
        If-Modified-Since against the file's time in whole seconds."""
        matches = self.headers.get_all("If-None-Match")
        if matches:
            listed = [t.removeprefix("W/") for t in re.findall(r'\*|(?:W/)?"[^"]*"', ",".join(matches))]
            return "*" in listed or tag in listed
        try:
            when = email.utils.parsedate_to_datetime(self.headers.get("If-Modified-Since"))
        except (TypeError, ValueError, IndexError, OverflowError):  # none, or not a date
            return False
        if when.tzinfo is None:  # "-0000": GMT, as every HTTP date is
            when = when.replace(tzinfo=datetime.timezone.utc)
        return int(mtime) <= when.timestamp()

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


class SiteServer(http.server.ThreadingHTTPServer):
    # A burst of connections (a page's files, a reload, many tabs) waits in the kernel's queue
    # rather than having its connects dropped and tried again a second later: the system's
    # largest queue (4096 on Linux), 128 at least.
    request_queue_size = max(128, socket.SOMAXCONN)


def listen(port, handler):
    """The server on port of 127.0.0.1, or the one line that says why it cannot be, status 1."""
    try:
        return SiteServer(("127.0.0.1", port), handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            sys.exit(f"serve: port {port} of 127.0.0.1 is in use: choose another with --port N")
        sys.exit(f"serve: cannot listen on port {port} of 127.0.0.1: {e.strerror}")


def main():
    if len(sys.argv) != 3 or not sys.argv[2].isdigit() or int(sys.argv[2]) > 65535:
        sys.exit(__doc__)
    site, port = sys.argv[1], int(sys.argv[2])
    timeout = os.environ.get("WATER_SERVE_TIMEOUT", str(TIMEOUT))
    if not re.fullmatch(r"[0-9]+(\.[0-9]*)?", timeout) or float(timeout) <= 0:
        sys.exit(f"serve: WATER_SERVE_TIMEOUT is a number of seconds above 0, not {timeout!r}")
    SiteHandler.timeout = float(timeout)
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
