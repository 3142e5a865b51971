"""The page's tools without a browser or a build: scripts/web's arguments, and the site server
web/serve.py (loopback only, a port in use, Ctrl-C).
    python3 -m tests.web.test_tools          (from the repository's root)"""
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import unittest

from harness.project import ROOT, SERVE
from harness.site import serve, stop_server

USAGE = "usage: scripts/web [build] [--port N]"


def site_folder(test):
    """A site of one page, removed at the test's end."""
    site = tempfile.mkdtemp(prefix="water-tools-site-")
    test.addCleanup(shutil.rmtree, site, ignore_errors=True)
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("<!doctype html><title>site</title>\n")
    return site


def start_server(test, site):
    """serve.py on the site, ended at the test's end."""
    server = serve(site)
    test.addCleanup(stop_server, server)
    return server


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
        taken = socket.socket()
        self.addCleanup(taken.close)
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        port = taken.getsockname()[1]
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


class WebScript(unittest.TestCase):
    """scripts/web from a copy of the tree whose scripts/deps and scripts/lib.sh only leave
    a mark: a bad argument must stop it before it installs or builds anything."""

    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="water-tools-tree-")
        self.addCleanup(shutil.rmtree, self.tree, ignore_errors=True)
        os.mkdir(os.path.join(self.tree, "scripts"))
        shutil.copy2(os.path.join(ROOT, "scripts", "web"), os.path.join(self.tree, "scripts", "web"))
        self.mark = os.path.join(self.tree, "reached")
        for name in ("deps", "lib.sh"):
            path = os.path.join(self.tree, "scripts", name)
            with open(path, "w") as f:
                f.write(f"#!/bin/sh\necho {name} >>'{self.mark}'\nexit 3\n")
            os.chmod(path, 0o755)

    def run_web(self, *args):
        return subprocess.run([os.path.join(self.tree, "scripts", "web"), *args],
                              capture_output=True, text=True, timeout=30)

    def test_bad_arguments_give_status_2_and_one_line(self):
        port_line = "scripts/web: --port takes a number from 1 to 65535, not '{}'"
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
            (["--port=0", "build"], port_line.format("0")),
        ]
        for args, line in cases:
            with self.subTest(args=args):
                run = self.run_web(*args)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertEqual(run.stderr.splitlines(), [line])
                self.assertFalse(os.path.exists(self.mark), "it went on to install or build")

    def test_good_arguments_go_on_to_install(self):
        # The other side of the case above: what it accepts reaches scripts/deps.
        for args in ([], ["build"], ["--port", "1"], ["--port=65535", "build"], ["--port", "08080"]):
            with self.subTest(args=args):
                run = self.run_web(*args)
                self.assertEqual(run.returncode, 3, run.stderr)
                with open(self.mark) as f:
                    self.assertEqual(f.read(), "deps\n")
                os.remove(self.mark)


if __name__ == "__main__":
    unittest.main(verbosity=2)
