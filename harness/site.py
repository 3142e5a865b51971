"""The site under test: a copy of the built site with the test's own files beside it, served
by web/serve.py on a free port of 127.0.0.1."""
import os
import re
import shutil
import subprocess
import tempfile

from harness.driver import script
from harness.project import SERVE

# For engines whose driver cannot run scripts before the page's (WebKit's): the Site's pages
# load this first, and it runs the scripts the browser left in the tab's sessionStorage.
PRELOAD_SCRIPT = "harness-preload.js"
PRELOAD_BLANK = "harness-blank.html"
PRELOAD = script("preload")


def serve(folder):
    """web/serve.py serving folder on a free port of 127.0.0.1: the process, its address in
    .url once it has printed it (a port in use or a bad folder ends it with one line)."""
    server = subprocess.Popen(["/usr/bin/python3", SERVE, folder, "0"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    server.url = server.stdout.readline().strip()
    if not server.url.startswith("http://127.0.0.1:"):
        stop_server(server)
        raise RuntimeError(f"the site server did not start: {server.url!r} {server.stderr.read()!r}")
    return server


def stop_server(server):
    if server.poll() is None:
        server.terminate()
    server.communicate()


def replace_file(path, data):
    """A file of the test's site, in place of the build's: its compressed copies go too, which
    the server would otherwise send in its place."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    for suffix in (".br", ".gz"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)


class Site:
    """A copy of the built site with the test's own files beside it, served on 127.0.0.1; its
    HTML pages load PRELOAD_SCRIPT before anything else unless preload_hook is False (a
    measure of the page itself, in an engine that does not need it)."""

    def __init__(self, built, files, preload_hook=True):
        self.dir = tempfile.mkdtemp(prefix="water-site-")
        shutil.copytree(built, self.dir, dirs_exist_ok=True)
        if preload_hook:
            files = dict(files, **{PRELOAD_SCRIPT: PRELOAD.encode(),
                                   PRELOAD_BLANK: b"<!doctype html><title>blank</title>\n"})
        for name, data in files.items():
            if data is not None:
                replace_file(os.path.join(self.dir, name), data)
        pages = [os.path.join(folder, name) for folder, _, names in os.walk(self.dir) for name in names
                 if name.endswith(".html") and name != PRELOAD_BLANK] if preload_hook else []
        for path in pages:
            with open(path, encoding="utf-8") as f:
                html = f.read()
            html = re.sub(r"<head>", f'<head>\n<script src="/{PRELOAD_SCRIPT}"></script>', html, count=1)
            replace_file(path, html.encode("utf-8"))
        self.server = serve(self.dir)
        self.url = self.server.url

    def close(self):
        stop_server(self.server)
        shutil.rmtree(self.dir, ignore_errors=True)
