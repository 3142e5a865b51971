"""The page's tools without a browser or a build: scripts/web's arguments, the site server
web/serve.py (loopback only, a port in use, Ctrl-C, paths it cannot map, the coding that
Accept-Encoding chooses, validators and 304, request lines it cannot read, a burst of
connects, idle, slow and hanging-up clients), the site's modes (web/site_modes.cmake), and
the harness's drivers, each of the whole interface.
    python3 -m tests.web.test_tools          (from the repository's root)"""
import contextlib
import email.utils
import http.client
import os
import select
import shutil
import signal
import socket
import stat
import struct
import subprocess
import tempfile
import time
import unittest
from unittest import mock

from harness.driver import EngineDriver
from harness.engines import ENGINES
from harness.loopback import threads, tls_hello
from harness.project import ROOT, SERVE
from harness.site import serve, stop_server
from harness.wait import wait_until

USAGE = "usage: scripts/web [--port N] | scripts/web build"


def site_folder(test):
    """A site of one page, removed at the test's end."""
    site = tempfile.mkdtemp(prefix="water-tools-site-")
    test.addCleanup(shutil.rmtree, site, ignore_errors=True)
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("<!doctype html><title>site</title>\n")
    return site


def compressed_site(test):
    """A site whose index.html has both copies beside it and only-gz.js only FILE.gz, each
    file's bytes naming it (the server sends bytes as they are)."""
    site = site_folder(test)
    for name in ("index.html.br", "index.html.gz", "only-gz.js", "only-gz.js.gz"):
        with open(os.path.join(site, name), "w") as f:
            f.write(name)
    return site


def address(server):
    host, port = server.url[len("http://"):].strip("/").split(":")
    return host, int(port)


def get(server, path, accept_encoding=(), fields=()):
    """The status, headers and body of a GET of path with these Accept-Encoding lines (none:
    no such field) and these other (name, value) fields."""
    connection = http.client.HTTPConnection(*address(server), timeout=30)
    try:
        connection.putrequest("GET", path, skip_accept_encoding=True)
        for line in accept_encoding:
            connection.putheader("Accept-Encoding", line)
        for name, value in fields:
            connection.putheader(name, value)
        connection.endheaders()
        answer = connection.getresponse()
        return answer.status, answer.headers, answer.read()
    finally:
        connection.close()


def exchange(server, data, bound=10):
    """What the server answers to data sent as it is, read until it closes the connection;
    None if it is still open after bound seconds."""
    with socket.create_connection(address(server), timeout=bound) as raw:
        raw.sendall(data)
        answer, end = b"", time.monotonic() + bound
        while time.monotonic() < end:
            raw.settimeout(max(end - time.monotonic(), 0.01))
            try:
                part = raw.recv(65536)
            except TimeoutError:
                break
            if not part:
                return answer
            answer += part
        return None


def ended_by_the_server(clients, bound, dribble=b""):
    """When (monotonic seconds) the server closed each of the sockets in clients, sending
    dribble's bytes on each, one at a time in turn, every 0.1 s meanwhile (nothing if empty):
    None for those still open after bound seconds."""
    ended = [None] * len(clients)
    end, sent = time.monotonic() + bound, 0
    while time.monotonic() < end and None in ended:
        open_ones = [c for c, when in zip(clients, ended) if when is None]
        readable, _, _ = select.select(open_ones, [], [], 0.1)
        for i, client in enumerate(clients):
            if ended[i] is not None:
                continue
            try:
                if client in readable and not client.recv(65536):
                    ended[i] = time.monotonic()
                elif dribble:
                    client.send(dribble[sent % len(dribble):][:1])
            except OSError:  # reset
                ended[i] = time.monotonic()
        sent += 1
    return ended


def start_server(test, site, timeout=None):
    """serve.py on the site (with WATER_SERVE_TIMEOUT at timeout seconds, if given), ended at
    the test's end."""
    with mock.patch.dict(os.environ, {} if timeout is None else {"WATER_SERVE_TIMEOUT": str(timeout)}):
        server = serve(site)
    server.site = site
    test.addCleanup(stop_server, server)
    return server


def taken_port(test):
    """A port of 127.0.0.1 that a socket of the test's listens on: (the socket, its port)."""
    taken = socket.socket()
    test.addCleanup(taken.close)
    taken.bind(("127.0.0.1", 0))
    taken.listen()
    return taken, taken.getsockname()[1]


def listening_addresses(pid):
    """The (family, address, port) of every TCP socket process pid listens on, from
    /proc/PID/fd (its sockets' inodes) and /proc/PID/net/tcp and tcp6 (their addresses)."""
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[len("socket:["):-1])
    found = []
    for family, table in (("ipv4", "tcp"), ("ipv6", "tcp6")):
        with open(f"/proc/{pid}/net/{table}") as f:
            next(f)
            for row in f:
                fields = row.split()
                local, state, inode = fields[1], fields[3], fields[9]
                if state != "0A" or inode not in inodes:  # 0A: LISTEN
                    continue
                address, port = local.split(":")
                # The kernel writes each 32-bit word of the address in host order (little
                # endian here).
                raw = b"".join(bytes.fromhex(address[i:i + 8])[::-1] for i in range(0, len(address), 8))
                text = socket.inet_ntop(socket.AF_INET if family == "ipv4" else socket.AF_INET6, raw)
                found.append((family, text, int(port, 16)))
    return found


class Server(unittest.TestCase):
    def test_listens_on_loopback_only(self):
        server = start_server(self, site_folder(self))
        port = int(server.url.rsplit(":", 1)[1].strip("/"))
        self.assertEqual(listening_addresses(server.pid), [("ipv4", "127.0.0.1", port)])

    def test_port_in_use_is_one_line_and_status_1(self):
        _, port = taken_port(self)
        run = subprocess.run(["/usr/bin/python3", SERVE, site_folder(self), str(port)],
                             capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(run.stdout, "")
        lines = run.stderr.splitlines()
        self.assertEqual(len(lines), 1, run.stderr)
        self.assertIn(str(port), lines[0])
        self.assertIn("--port", lines[0])

    def test_ctrl_c_stops_it_quietly_by_the_signal(self):
        server = start_server(self, site_folder(self))
        server.send_signal(signal.SIGINT)
        out, err = server.communicate(timeout=30)
        # Ended by SIGINT itself: the shell's status 130.
        self.assertEqual(server.returncode, -signal.SIGINT)
        self.assertEqual((out, err), ("", ""))


    def test_accept_encoding_chooses_the_coding(self):
        server = start_server(self, compressed_site(self))
        refused = 406
        # (Accept-Encoding lines, what index.html is sent as, what only-gz.js is sent as)
        cases = [
            ((), "identity", "identity"),  # no field: the file as it is
            (("",), "identity", "identity"),
            (("br",), "br", "identity"),
            (("gzip, br",), "br", "gzip"),  # a tie: the server's order
            (("BR",), "br", "identity"),
            (("x-gzip",), "gzip", "gzip"),
            (("X-Gzip;Q=0.5, br;q=0.4",), "gzip", "gzip"),
            (("deflate, compress",), "identity", "identity"),
            ((" , br ,, ",), "br", "identity"),  # empty list elements
            (("br;q=0, gzip",), "gzip", "gzip"),
            (("br;q=0.0",), "identity", "identity"),
            (("br;q=0.000, gzip",), "gzip", "gzip"),
            (("br;Q=0",), "identity", "identity"),
            (("br ;\tq=0",), "identity", "identity"),  # spaces and tabs around the ';'
            (("br;q=0.1, gzip;q=1",), "gzip", "gzip"),
            (("br;q=0.001",), "br", "identity"),
            (("br;q=1.000, gzip;q=0.999",), "br", "gzip"),
            (("gzip;q=0.5",), "gzip", "gzip"),  # identity not named: the last choice
            (("gzip;q=0.5, identity;q=0.6",), "identity", "identity"),
            (("gzip, x-gzip;q=0",), "identity", "identity"),  # named twice: the lower weight
            (("*",), "br", "gzip"),
            (("br;q=0, *",), "gzip", "gzip"),
            (("*;q=0.5, gzip",), "gzip", "gzip"),
            (("*;q=0",), refused, refused),
            (("identity;q=0",), refused, refused),
            (("identity;q=0, gzip",), "gzip", "gzip"),
            (("*;q=0, identity",), "identity", "identity"),
            (("br;q=0", "gzip"), "gzip", "gzip"),  # two lines are one list
            # Fields that do not parse: the file as it is, whatever they name.
            (("br;level=1;q=0",), "identity", "identity"),
            (("br;level=1",), "identity", "identity"),
            (("br;q=1.001",), "identity", "identity"),
            (("br;q=0.1234",), "identity", "identity"),
            (("br;q=1.5",), "identity", "identity"),
            (("br;q=-0",), "identity", "identity"),
            (("br;q=.5",), "identity", "identity"),
            (("br;q=",), "identity", "identity"),
            (("br;q = 0",), "identity", "identity"),
            (("br gzip",), "identity", "identity"),
            (("br;q=0x1",), "identity", "identity"),
            (("br;q=\"1\"",), "identity", "identity"),
        ]
        for lines, *wanted in cases:
            for path, content_type, expected in zip(("/index.html", "/only-gz.js"),
                                                    ("text/html; charset=utf-8", "text/javascript"),
                                                    wanted):
                with self.subTest(accept_encoding=lines, path=path):
                    status, headers, body = get(server, path, lines)
                    self.assertEqual(headers["Vary"], "Accept-Encoding")
                    if expected == refused:
                        self.assertEqual(status, refused)
                        continue
                    self.assertEqual(status, 200)
                    self.assertEqual(headers["Content-Type"], content_type)
                    self.assertEqual(headers["Content-Encoding"],
                                     None if expected == "identity" else expected)
                    with open(os.path.join(server.site, path[1:] + {"identity": "", "br": ".br",
                                                                     "gzip": ".gz"}[expected]), "rb") as f:
                        self.assertEqual(body, f.read())
                    self.assertEqual(int(headers["Content-Length"]), len(body))

    def test_paths_it_cannot_map_are_refused_without_a_traceback(self):
        server = start_server(self, compressed_site(self))
        for path, status in [("/index.html%00", 400), ("/%00", 400), ("/%00/index.html", 400),
                             ("/index.html%ED%A0%80", 404),  # a lone surrogate
                             ("/%80%FF", 404),  # not UTF-8
                             ("/" + "a" * 300, 404),  # longer than a file name may be
                             ("/index.html.br", 404), ("/index.html.gz", 404),  # the copies
                             ("/only-gz.js.gz", 404), ("/only-gz.js.br", 404)]:
            with self.subTest(path=path):
                self.assertEqual(get(server, path, ("br, gzip",))[0], status)
        # A NUL as it is, which no HTTP client library sends.
        with socket.create_connection(address(server), timeout=30) as raw:
            raw.sendall(b"GET /index.html\0 HTTP/1.0\r\n\r\n")
            self.assertTrue(raw.makefile("rb").readline().startswith(b"HTTP/1.0 400 "))
        # The server still answers, and has written nothing.
        self.assertEqual(get(server, "/")[0], 200)
        server.terminate()
        self.assertEqual(server.communicate(timeout=30), ("", ""))

    def test_request_lines_it_cannot_read_get_400_and_are_closed(self):
        # The server's own timeout is the default, tens of seconds: each answer must come at
        # once, not when a timeout ends the wait.
        server = start_server(self, site_folder(self))
        for data in [b"GET /\r\n\r\n",  # HTTP/0.9's request: no version, and no head
                     b"GET /\r\n",
                     b"GET /index.html\r\n",
                     tls_hello(),
                     b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03",  # a TLS hello's start, no LF in it
                     b"\x00",
                     b"GET / HTTP/1.0\x1b[2J\r\n\r\n",  # a control character in the line
                     b"GET / HTTP/1.0 more\r\n\r\n",
                     b"GET / FTP/1.0\r\n\r\n"]:
            with self.subTest(data=data[:24]):
                answer = exchange(server, data)
                self.assertIsNotNone(answer, "the connection is still open")
                self.assertTrue(answer.startswith(b"HTTP/1.0 400 "), answer[:80])
        self.assertEqual(get(server, "/")[0], 200)
        server.terminate()
        self.assertEqual(server.communicate(timeout=30), ("", ""))

    def test_validators_give_304_for_every_coding(self):
        server = start_server(self, compressed_site(self))
        with open(os.path.join(server.site, "plain.png"), "wb") as f:
            f.write(b"plain.png")
        # (path, Accept-Encoding, the coding sent): every coding of a file, and a file
        # without copies.
        answers = [("/index.html", "br", "br"), ("/index.html", "gzip", "gzip"),
                   ("/index.html", "identity", None), ("/only-gz.js", "br, gzip", "gzip"),
                   ("/only-gz.js", "identity", None), ("/plain.png", "br, gzip", None)]
        first = {}
        for path, accept, coding in answers:
            status, headers, _ = get(server, path, (accept,))
            self.assertEqual((status, headers["Content-Encoding"]), (200, coding))
            first[path, accept] = headers
        tags = [headers["ETag"] for headers in first.values()]
        self.assertEqual(len(set(tags)), len(tags), f"an ETag for two answers: {tags}")
        for (path, accept), headers in first.items():
            tag, modified = headers["ETag"], headers["Last-Modified"]
            earlier = email.utils.formatdate(email.utils.parsedate_to_datetime(modified).timestamp() - 1,
                                             usegmt=True)
            others = [t for t in tags if t != tag]
            cases = [
                ((("If-None-Match", tag),), 304),
                ((("If-None-Match", "W/" + tag),), 304),  # a GET compares weakly
                ((("If-None-Match", f'"elsewhere", {tag}'),), 304),
                ((("If-None-Match", '"elsewhere"'), ("If-None-Match", tag)), 304),
                ((("If-None-Match", "*"),), 304),
                ((("If-None-Match", '"elsewhere"'),), 200),
                ((("If-None-Match", ", ".join(others)),), 200),  # another coding's, another file's
                ((("If-Modified-Since", modified),), 304),
                ((("If-Modified-Since", earlier),), 200),
                ((("If-Modified-Since", "yesterday"),), 200),
                # If-None-Match decides where it is given.
                ((("If-Modified-Since", modified), ("If-None-Match", '"elsewhere"')), 200),
            ]
            for fields, wanted in cases:
                with self.subTest(path=path, accept_encoding=accept, fields=fields):
                    status, again, body = get(server, path, (accept,), fields)
                    self.assertEqual(status, wanted)
                    self.assertEqual((again["ETag"], again["Last-Modified"]), (tag, modified))
                    self.assertEqual(again["Vary"], headers["Vary"])
                    if status == 304:
                        self.assertEqual(body, b"")
        # The same size again, within the same second: a new ETag all the same.
        copy = os.path.join(server.site, "index.html.br")
        before = os.stat(copy).st_mtime_ns
        with open(copy, "w") as f:
            f.write("index.html.BR")
        os.utime(copy, ns=(before + 1000, before + 1000))
        old_tag = first["/index.html", "br"]["ETag"]
        status, headers, _ = get(server, "/index.html", ("br",), (("If-None-Match", old_tag),))
        self.assertEqual(status, 200)
        self.assertNotEqual(headers["ETag"], old_tag)

    def test_a_burst_of_connects_waits_in_the_queue(self):
        # The server stopped: every connect that the kernel completes waits in the listen
        # queue. A queue of 5 (the standard library's) completes 6 and drops the others'
        # handshakes, which their clients try again a second later, then 3, then 7.
        server = start_server(self, site_folder(self))
        server.send_signal(signal.SIGSTOP)
        self.addCleanup(server.send_signal, signal.SIGCONT)
        clients = []
        for _ in range(128):
            client = socket.socket()
            self.addCleanup(client.close)
            client.setblocking(False)
            with contextlib.suppress(BlockingIOError):
                client.connect(address(server))
            clients.append(client)

        def connected():
            _, writable, _ = select.select([], clients, [], 0)
            return len(writable) == len(clients) and all(
                c.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0 for c in clients)
        self.assertTrue(wait_until(connected, timeout=5), "not every connect completed")
        server.send_signal(signal.SIGCONT)
        self.assertEqual(get(server, "/")[0], 200)

    def test_idle_slow_and_hanging_up_clients_end_quietly(self):
        timeout = 1
        server = start_server(self, compressed_site(self), timeout=timeout)
        # Larger than a socket's largest send buffer (4 MB), so that the server is still
        # writing when the client hangs up.
        big = os.urandom(1 << 24)
        for name in ("big.bin", "big.bin.gz"):
            with open(os.path.join(server.site, name), "wb") as f:
                f.write(big)
        # (what the clients do, how many, the bytes each sends a byte of every 0.1 s after
        # its first bytes)
        for kind, count, first, dribble in [
                ("idle", 20, b"", b""),
                ("a byte now and then", 20, b"G", b"ET / HTTP/1.0\r\n"),
                ("a head that never ends", 20, b"GET / HTTP/1.0\r\n", b"X-Slow: a\r\n")]:
            with self.subTest(kind):
                # Before the first connect: no client's time starts earlier.
                start, clients = time.monotonic(), []
                for _ in range(count):
                    client = socket.create_connection(address(server), timeout=10)
                    self.addCleanup(client.close)
                    client.sendall(first)
                    clients.append(client)
                # Meanwhile the server answers others.
                self.assertEqual(get(server, "/")[0], 200)
                ended = ended_by_the_server(clients, bound=timeout + 10, dribble=dribble)
                self.assertNotIn(None, ended, "the server held them")
                self.assertGreaterEqual(min(ended) - start, timeout, "dropped before its timeout")
        with self.subTest("hanging up in the middle of a file"):
            for i in range(10):
                client = socket.socket()
                client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                client.connect(address(server))
                coding = b"Accept-Encoding: gzip\r\n" if i % 2 else b""
                client.sendall(b"GET /big.bin HTTP/1.0\r\n" + coding + b"\r\n")
                client.recv(1024)
                # Reset, not closed: the server's next write fails at once.
                client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                client.close()
        self.assertEqual(get(server, "/")[0], 200)
        # Every thread ended, and not a word written.
        self.assertTrue(wait_until(lambda: threads(server.pid) == 1, timeout=timeout + 10),
                        f"{threads(server.pid)} threads")
        server.terminate()
        self.assertEqual(server.communicate(timeout=30), ("", ""))

    def test_a_timeout_it_cannot_read_is_one_line_and_status_1(self):
        for value in ("0", "-1", "soon", "1e3", ""):
            with self.subTest(value=value):
                run = subprocess.run(["/usr/bin/python3", SERVE, site_folder(self), "0"], capture_output=True,
                                     text=True, timeout=30, env={**os.environ, "WATER_SERVE_TIMEOUT": value})
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertEqual(run.stdout, "")
                self.assertEqual(run.stderr.splitlines(),
                                 [f"serve: WATER_SERVE_TIMEOUT is a number of seconds above 0, not {value!r}"])


class SiteModes(unittest.TestCase):
    def test_every_file_readable_by_all_whatever_the_umask(self):
        site = tempfile.mkdtemp(prefix="water-tools-modes-")
        self.addCleanup(shutil.rmtree, site, ignore_errors=True)
        # As the tools leave them under a umask of 077: brotli's 0600, the linker's 0755.
        os.makedirs(os.path.join(site, "folder"))
        for name, mode in (("page.js.br", 0o600), ("water.wasm", 0o755), ("folder/a.html", 0o600)):
            with open(os.path.join(site, name), "w") as f:
                f.write(name)
            os.chmod(os.path.join(site, name), mode)
        for folder in (site, os.path.join(site, "folder")):
            os.chmod(folder, 0o700)
        subprocess.run(["cmake", f"-DSITE={site}", "-P", os.path.join(ROOT, "web", "site_modes.cmake")],
                       check=True, timeout=60)
        paths = [os.path.join(folder, name) for folder, names, files in os.walk(site) for name in names + files]
        modes = {os.path.relpath(path, site): stat.S_IMODE(os.stat(path).st_mode) for path in [site, *paths]}
        self.assertEqual(modes, {".": 0o755, "folder": 0o755, "page.js.br": 0o644, "water.wasm": 0o644,
                                 "folder/a.html": 0o644})


class WebScript(unittest.TestCase):
    """scripts/web from a copy of the tree (with web/serve.py) whose scripts/deps and
    scripts/lib.sh's build steps only leave a mark and end with status 3 (deps with
    DEPS_STATUS where that is set): a bad argument must stop it before it installs or builds
    anything, a busy port before it builds."""

    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="water-tools-tree-")
        self.addCleanup(shutil.rmtree, self.tree, ignore_errors=True)
        for path in ("scripts/web", "web/serve.py"):
            os.makedirs(os.path.join(self.tree, os.path.dirname(path)), exist_ok=True)
            shutil.copy2(os.path.join(ROOT, path), os.path.join(self.tree, path))
        self.mark = os.path.join(self.tree, "reached")
        with open(os.path.join(self.tree, "scripts", "deps"), "w") as f:
            f.write(f"#!/bin/sh\necho deps >>'{self.mark}'\nexit ${{DEPS_STATUS:-3}}\n")
        os.chmod(os.path.join(self.tree, "scripts", "deps"), 0o755)
        with open(os.path.join(self.tree, "scripts", "lib.sh"), "w") as f:
            for step in ("water_decoders", "water_build"):
                f.write(f"{step}() {{ echo build >>'{self.mark}'; exit 3; }}\n")

    def run_web(self, *args, env=None):
        return subprocess.run([os.path.join(self.tree, "scripts", "web"), *args],
                              capture_output=True, text=True, timeout=30,
                              env=None if env is None else {**os.environ, **env})

    def reached(self):
        if not os.path.exists(self.mark):
            return ""
        with open(self.mark) as f:
            return f.read()

    def test_bad_arguments_give_status_2_and_one_line(self):
        port_line = "scripts/web: --port takes a number from 1 to 65535, not '{}'"
        build_line = "scripts/web: 'build' serves nothing, so it takes no --port"
        cases = [
            (["serve"], USAGE),
            (["build", "extra"], USAGE),
            (["--port"], USAGE),
            (["build", "--port"], USAGE),
            (["-p", "8000"], USAGE),
            (["--port", "0"], port_line.format("0")),
            (["--port", "65536"], port_line.format("65536")),
            (["--port", "abc"], port_line.format("abc")),
            (["--port", "-1"], port_line.format("-1")),
            (["--port", "123456"], port_line.format("123456")),
            (["--port="], port_line.format("")),
            (["--port=0", "build"], build_line),
            (["build", "--port", "1"], build_line),
            (["--port=8000", "build"], build_line),
        ]
        for args, line in cases:
            with self.subTest(args=args):
                run = self.run_web(*args)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertEqual(run.stderr.splitlines(), [line])
                self.assertEqual(self.reached(), "", "it went on to install or build")

    def test_good_arguments_go_on_to_install(self):
        # The other side of the case above: what it accepts reaches scripts/deps.
        for args in ([], ["build"], ["--port", "1"], ["--port=65535"], ["--port", "08080"]):
            with self.subTest(args=args):
                run = self.run_web(*args)
                self.assertEqual(run.returncode, 3, run.stderr)
                self.assertEqual(self.reached(), "deps\n")
                os.remove(self.mark)

    def test_a_busy_port_stops_it_before_the_build(self):
        taken, port = taken_port(self)
        run = self.run_web("--port", str(port), env={"DEPS_STATUS": "0"})
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(run.stderr.splitlines(),
                         [f"serve: port {port} of 127.0.0.1 is in use: choose another with --port N"])
        self.assertEqual(self.reached(), "deps\n")
        os.remove(self.mark)
        # The port free again: it goes on to build; and "build" asks for no port at all.
        taken.close()
        for args in (["--port", str(port)], ["build"]):
            with self.subTest(args=args):
                run = self.run_web(*args, env={"DEPS_STATUS": "0"})
                self.assertEqual(run.returncode, 3, run.stderr)
                self.assertEqual(self.reached(), "deps\nbuild\n")
                os.remove(self.mark)


class Engines(unittest.TestCase):
    def test_every_engine_has_a_driver_of_the_whole_interface(self):
        # A driver that leaves out a call the Browser makes fails here, not in a browser's run.
        for name, engine in ENGINES.items():
            with self.subTest(name):
                self.assertTrue(issubclass(engine.driver, EngineDriver))
                self.assertEqual(engine.driver.__abstractmethods__, frozenset())


if __name__ == "__main__":
    unittest.main(verbosity=2)
