"""What the site server's tests and its benchmark send it and read of it, beyond HTTP: the
bytes a TLS client opens with, and how many threads the server runs."""
import contextlib
import ssl


def tls_hello():
    """The first bytes a TLS client sends: its hello, as Python's ssl module writes it."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    client = ssl.create_default_context().wrap_bio(incoming, outgoing, server_hostname="localhost")
    with contextlib.suppress(ssl.SSLWantReadError):
        client.do_handshake()
    return outgoing.read()


def threads(pid):
    """How many threads process pid runs."""
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("Threads:"))
