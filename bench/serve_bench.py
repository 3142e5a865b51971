"""The site server's figures under load, on loopback, for web/serve.py and for another copy
of it given with --before, in the same run: connects at once (median and largest time to
connected), idle clients that send a byte now and then (the server's threads while they
stay), clients hanging up in the middle of a 16 MB file (the lines and tracebacks it
writes), request lines it cannot read (HTTP/0.9's "GET /", a TLS hello, the start of one
without a LF: answered, or still waiting after 5 s), and a conditional GET of a compressed
answer (its status and bytes).
    python3 -m bench.serve_bench --site build-web/site [--before OTHER/serve.py] [--clients N]
(from the root; takes about 45 s for each server, most of it the idle clients' wait)"""
import argparse
import contextlib
import http.client
import os
import selectors
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

from harness.loopback import threads, tls_hello
from harness.project import SERVE


def start(serve, site):
    server = subprocess.Popen([sys.executable, serve, site, "0"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    server.port = int(server.stdout.readline().strip().rsplit(":", 1)[1].strip("/"))
    return server


def stop(server):
    server.terminate()
    return server.communicate(timeout=30)[1]


def connects(server, n):
    """Seconds from each of n non-blocking connects, made at once, to its connection."""
    selector, began, taken = selectors.DefaultSelector(), {}, []
    clients = []
    for _ in range(n):
        client = socket.socket()
        client.setblocking(False)
        began[client] = time.monotonic()
        with contextlib.suppress(BlockingIOError):
            client.connect(("127.0.0.1", server.port))
        selector.register(client, selectors.EVENT_WRITE)
        clients.append(client)
    end = time.monotonic() + 30
    while len(taken) < n and time.monotonic() < end:
        for key, _ in selector.select(0.5):
            taken.append(time.monotonic() - began[key.fileobj])
            selector.unregister(key.fileobj)
    for client in clients:
        client.close()
    return taken


def idle(server, n, hold):
    """The server's threads 5 s and hold s after n clients began a request's head and went on
    sending a byte of it every 2 s; how many of them the server closed."""
    clients = [socket.create_connection(("127.0.0.1", server.port)) for _ in range(n)]
    for client in clients:
        client.sendall(b"GET / HTTP/1.0\r\nX-Slow: ")
    # Between bytes, the wait is for the server to close a client (its socket readable at
    # the end), bounded by the next byte's time: a close is counted when it comes.
    selector = selectors.DefaultSelector()
    for client in clients:
        selector.register(client, selectors.EVENT_READ)
    began, early, dropped = time.monotonic(), None, 0
    next_byte = began + 2
    while time.monotonic() - began < hold:
        for key, _ in selector.select(max(0, min(next_byte, began + hold) - time.monotonic())):
            with contextlib.suppress(OSError):
                key.fileobj.recv(4096)
            selector.unregister(key.fileobj)
            clients.remove(key.fileobj)
            key.fileobj.close()
            dropped += 1
        if time.monotonic() >= next_byte:
            next_byte += 2
            for client in clients:
                with contextlib.suppress(OSError):
                    client.sendall(b"a")
        if early is None and time.monotonic() - began >= 5:
            early = threads(server.pid)
    selector.close()
    late = threads(server.pid)
    for client in clients:
        client.close()
    return early, late, dropped


def hang_ups(server, n):
    """n clients that read 1 KB of big.bin (half of them its gzip copy) and reset the
    connection."""
    for i in range(n):
        client = socket.socket()
        client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        client.connect(("127.0.0.1", server.port))
        coding = b"Accept-Encoding: gzip\r\n" if i % 2 else b""
        client.sendall(b"GET /big.bin HTTP/1.0\r\n" + coding + b"\r\n")
        client.recv(1024)
        client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        client.close()


def answer(server, data, bound=5):
    """The first line of the answer to data and the seconds until the server closed; None for
    the time if it was still open after bound seconds."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=bound) as client:
        began = time.monotonic()
        client.sendall(data)
        got = b""
        try:
            while part := client.recv(4096):
                got += part
        except TimeoutError:
            return got.split(b"\n", 1)[0].strip(), None
        return got.split(b"\n", 1)[0].strip(), time.monotonic() - began


def conditional(server, accept):
    """The status and body size of a GET of water.wasm with If-Modified-Since its own
    Last-Modified (the time of the first GET where it has none), then with If-None-Match its
    ETag (None where it has none)."""
    def get(fields):
        connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
        connection.request("GET", "/water.wasm", headers={"Accept-Encoding": accept, **fields})
        reply = connection.getresponse()
        body = reply.read()
        connection.close()
        return reply, len(body)
    first, _ = get({})
    since = first.headers["Last-Modified"] or time.strftime("%a, %d %b %Y %H:%M:%S GMT", time.gmtime())
    reply, size = get({"If-Modified-Since": since})
    tag = first.headers["ETag"]
    by_tag = None
    if tag:
        again, again_size = get({"If-None-Match": tag})
        by_tag = f"{again.status}, {again_size} B"
    return f"{reply.status}, {size} B", by_tag


def figures(serve, site, clients):
    """The table's column for the server serve, on a copy of site with big.bin beside it."""
    rows = {}
    server = start(serve, site)
    taken = sorted(connects(server, clients))
    rows[f"{clients} connects at once: connected"] = f"{len(taken)}/{clients}"
    rows["  time to connected, median"] = f"{statistics.median(taken) * 1000:.1f} ms"
    rows["  time to connected, largest"] = f"{taken[-1] * 1000:.1f} ms"
    hang_ups(server, 30)
    for accept in ("br, gzip", "identity"):
        by_date, by_tag = conditional(server, accept)
        rows[f"If-Modified-Since, Accept-Encoding {accept}"] = by_date
        rows[f"If-None-Match its ETag, Accept-Encoding {accept}"] = by_tag or "no ETag"
    for name, data in (("GET / without a version", b"GET /\r\n"), ("a TLS hello", None),
                       ("a TLS hello's first 11 bytes", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03")):
        results = [answer(server, data or tls_hello()) for _ in range(5)]
        waited = sum(seconds is None for _, seconds in results)
        lines = sorted({line.decode("latin-1")[:40] or "nothing" for line, _ in results})
        rows[f"{name} (5 times): still open after 5 s"] = f"{waited}/5; first lines {lines}"
    lines = stop(server).splitlines()
    rows["30 hang-ups mid-file: lines written"] = str(len(lines))
    rows["  tracebacks"] = str(sum(line.startswith("Traceback") for line in lines))
    server = start(serve, site)
    early, late, dropped = idle(server, clients, hold=40)
    stop(server)
    rows[f"{clients} slow clients: the server's threads after 5 s"] = str(early)
    rows["  after 40 s"] = str(late)
    rows["  clients the server closed"] = str(dropped)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--before", help="another serve.py to measure in the same run")
    parser.add_argument("--clients", type=int, default=200)
    args = parser.parse_args()
    # The site and a file larger than a socket's largest send buffer (4 MB), with a copy
    # beside it, so that a server is still writing when its client hangs up.
    site = tempfile.mkdtemp(prefix="water-serve-bench-")
    shutil.copytree(args.site, site, dirs_exist_ok=True)
    big = os.urandom(1 << 24)
    for name in ("big.bin", "big.bin.gz"):
        with open(os.path.join(site, name), "wb") as f:
            f.write(big)
    servers = [("web/serve.py", SERVE)] + ([("--before", args.before)] if args.before else [])
    try:
        columns = [(name, figures(path, site, args.clients)) for name, path in servers]
    finally:
        shutil.rmtree(site, ignore_errors=True)
    names = list(columns[0][1])
    widths = [max(map(len, names + ["figure"]))] + [max(len(name), *map(len, rows.values()))
                                                    for name, rows in columns]
    line = lambda cells: "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
    print(f"The site server on loopback, load {os.getloadavg()[0]:.1f}\n")
    print(line(["figure"] + [name for name, _ in columns]))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for figure in names:
        print(line([figure] + [rows[figure] for _, rows in columns]))


if __name__ == "__main__":
    main()
