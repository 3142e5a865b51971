"""The page's tools without a browser or a build: scripts/web's arguments, the site server
web/serve.py (loopback only, a port in use, Ctrl-C, paths it cannot map, the coding that
Accept-Encoding chooses), and the harness's drivers, each of the whole interface.
    python3 -m tests.web.test_tools          (from the repository's root)"""
import http.client
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import unittest

from harness.driver import EngineDriver
from harness.engines import ENGINES
from harness.project import ROOT, SERVE
from harness.site import serve, stop_server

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


def get(server, path, accept_encoding=()):
    """The status, headers and body of a GET of path with these Accept-Encoding lines (none:
    no such field)."""
    host, port = server.url[len("http://"):].strip("/").split(":")
    connection = http.client.HTTPConnection(host, int(port), timeout=30)
    try:
        connection.putrequest("GET", path, skip_accept_encoding=True)
        for line in accept_encoding:
            connection.putheader("Accept-Encoding", line)
        connection.endheaders()
        answer = connection.getresponse()
        return answer.status, answer.headers, answer.read()
    finally:
        connection.close()


def start_server(test, site):
    """serve.py on the site, ended at the test's end."""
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
        host, port = server.url[len("http://"):].strip("/").split(":")
        with socket.create_connection((host, int(port)), timeout=30) as raw:
            raw.sendall(b"GET /index.html\0 HTTP/1.0\r\n\r\n")
            self.assertTrue(raw.makefile("rb").readline().startswith(b"HTTP/1.0 400 "))
        # The server still answers, and has written nothing.
        self.assertEqual(get(server, "/")[0], 200)
        server.terminate()
        self.assertEqual(server.communicate(timeout=30), ("", ""))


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
