#!/usr/bin/env python3
"""Runs the measurements and prints one table: each figure is the median of several
runs, set beside a reference measured in the same run, with their ratio and the target.
Whole processes are timed from spawn to exit; runs of the things compared are interleaved,
so that the machine's noise falls on all of them alike."""
import argparse
import datetime
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run_timed(cmd, env=None):
    """Wall seconds from spawn to exit, and what the child wrote to standard output. Its
    output goes through files, not pipes: Wine's own processes, started by the first
    program they serve, keep the descriptors they inherit open long after it ends."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        status = subprocess.run(cmd, env=env, stdout=out, stderr=err).returncode
        seconds = time.perf_counter() - start
        out.seek(0)
        err.seek(0)
        if status != 0:
            sys.exit(f"bench: {' '.join(cmd)} failed with status {status}: "
                     f"{err.read().decode(errors='replace').strip()}")
        return seconds, out.read().decode()


def interleaved(commands, runs, env=None):
    """Median wall seconds of each command, the commands taking turns run after run. A
    command is its argument list, or (argument list, environment) to run it in its own."""
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, cmd in commands.items():
            argv, cmd_env = cmd if isinstance(cmd, tuple) else (cmd, env)
            times[name].append(run_timed(argv, cmd_env)[0])
    return {name: statistics.median(t) for name, t in times.items()}


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, median, reference, ratio, target="", met=None):
        self.rows.append((figure, median, reference, ratio, target,
                          "" if met is None else ("yes" if met else "NO")))

    def print(self, header):
        print(header)
        print()
        cols = ("figure", "median", "reference (median)", "ratio", "target", "met?")
        widths = [max(len(str(r[i])) for r in self.rows + [cols]) for i in range(len(cols))]
        line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
        print(line(cols))
        print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
        for r in self.rows:
            print(line(r))


def ms(s):
    return f"{s * 1000:.1f} ms"


def idle(table, bench, reps):
    out = subprocess.run([f"{bench}/bench_idle", "--benchmark_format=json",
                          f"--benchmark_repetitions={reps}",
                          "--benchmark_enable_random_interleaving=true",
                          "--benchmark_min_time=0.2"],
                         check=True, capture_output=True, text=True).stdout
    runs = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(b["run_name"], []).append(b["real_time"])
    med = {name: statistics.median(t) for name, t in runs.items()}
    floor = med["BM_DampingFloor"]
    for name, label in (("BM_IdleStep", "1. idle step"),
                        ("BM_IdleStepCircle", "1. idle step, circular focus on")):
        ratio = med[name] / floor
        table.add(label, f"{med[name]:.0f} ns", f"divisions only: {floor:.0f} ns",
                  f"{ratio:.2f}x", "<= 1.5x", ratio <= 1.5)


def load(table, bench, files, runs):
    for label, path in files:
        cmds = {
            "reader": [f"{bench}/bench_load", path],
            "floor": [f"{bench}/bench_load_floor", path],
            "ImageMagick": ["/usr/bin/convert", f"sgi:{path}", "-depth", "8", "rgb:/dev/null"],
            "Pillow": ["/usr/bin/python3", "-c",
                       f"from PIL import Image; Image.open({path!r}).load()"],
        }
        med = interleaved(cmds, runs)
        peer = min(("ImageMagick", "Pillow"), key=lambda n: med[n])
        for name in ("ImageMagick", "Pillow"):
            speedup = med[name] / med["reader"]
            table.add(f"2. load {label}: reader vs {name}", ms(med["reader"]),
                      f"{name}: {ms(med[name])}", f"{speedup:.2f}x faster",
                      ">= 4x faster" if name == peer else "(slower peer)",
                      speedup >= 4 if name == peer else None)
        ratio = med["reader"] / med["floor"]
        table.add(f"2. load {label}: reader vs floor", ms(med["reader"]),
                  f"floor: {ms(med['floor'])}", f"{ratio:.2f}x", "<= 1.0x", ratio <= 1.0)


def pictures(table, bench, files, runs):
    """A PNG or JPEG loaded by the reader against the library's own plain decode of the
    file (bench_decode_floor), and against Pillow and ImageMagick decoding it."""
    for label, path in files:
        cmds = {
            "reader": [f"{bench}/bench_load", path],
            "floor": [f"{bench}/bench_decode_floor", path],
            "ImageMagick": ["/usr/bin/convert", path, "-depth", "8", "rgb:/dev/null"],
            "Pillow": ["/usr/bin/python3", "-c",
                       f"from PIL import Image; Image.open({path!r}).load()"],
        }
        med = interleaved(cmds, runs)
        ratio = med["reader"] / med["floor"]
        table.add(f"2. load {label}: reader vs library's decode", ms(med["reader"]),
                  f"library: {ms(med['floor'])}", f"{ratio:.2f}x", "<= 1.2x", ratio <= 1.2)
        for name in ("Pillow", "ImageMagick"):
            table.add(f"2. load {label}: reader vs {name}", ms(med["reader"]),
                      f"{name}: {ms(med[name])}", f"{med[name] / med['reader']:.2f}x faster", "(none)")


def bomb_files(folder):
    """Small files that declare huge pictures, written once into folder: a PNG header of
    100000 x 100000 over a kilobyte of data, and a progressive JPEG of 16384 x 16384 grey whose
    first scan codes each block's DC in one bit and whose next 120 scans each code every block
    as one long run of empty blocks (the reader stops at its 100th)."""
    import struct
    import zlib
    png = os.path.join(folder, "declares-100000x100000.png")
    if not os.path.exists(png):
        chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
        with open(png, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 100000, 100000, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(bytes(1024))) + chunk(b"IEND", b""))
    jpeg = os.path.join(folder, "progressive-16384x16384-of-121-scans.jpg")
    if not os.path.exists(jpeg):
        side, blocks = 16384, (16384 // 8) ** 2
        marker = lambda code, seg: bytes([0xFF, code]) + struct.pack(">H", len(seg) + 2) + seg
        out = b"\xff\xd8" + marker(0xDB, bytes([0]) + bytes([1]) * 64)
        out += marker(0xC2, bytes([8]) + struct.pack(">HH", side, side) + bytes([1, 1, 0x11, 0]))
        # DC: one code, "0", for a difference of 0; AC: one code, "0", for symbol 0xE0, a run
        # of 2^14 plus 14 bits of empty blocks (all ones: 32767).
        out += marker(0xC4, bytes([0x00, 1] + [0] * 15 + [0]) + bytes([0x10, 1] + [0] * 15 + [0xE0]))
        out += marker(0xDA, bytes([1, 1, 0x00, 0, 0, 0])) + bytes(blocks // 8)
        bits = ("0" + "1" * 14) * -(-blocks // 32767)
        bits += "1" * (-len(bits) % 8)
        scan = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)).replace(b"\xff", b"\xff\x00")
        for _ in range(120):
            out += marker(0xDA, bytes([1, 1, 0x00, 1, 63, 0])) + scan
        with open(jpeg, "wb") as f:
            f.write(out + b"\xff\xd9")
    return [("PNG declaring 100000x100000", png), ("progressive JPEG of 121 scans, 16384x16384", jpeg)]


def bombs(table, bench, files, runs):
    """Time from start to the reader's refusal (status 255) of each small file that declares
    a huge picture."""
    for label, path in files:
        times = []
        for _ in range(runs):
            start = time.perf_counter()
            status = subprocess.run([f"{bench}/bench_load", path], stderr=subprocess.DEVNULL).returncode
            times.append(time.perf_counter() - start)
            if status != 255:
                sys.exit(f"bench: {path} loaded (status {status}); it must be refused")
        med = statistics.median(times)
        table.add(f"2. refusing a {label} ({os.path.getsize(path) / 1e3:.0f} kB)", ms(med), "", "",
                  "< 1000 ms", med < 1.0)


def shimmed(bench, mode, frames, env):
    """The environment that runs the real program under the frame shims in one mode."""
    preload = [os.path.join(bench, "libframe_shim.so")]
    if mode == "array":
        preload.append(os.path.join(bench, "libarray_shim.so"))
    return dict(env, LD_PRELOAD=" ".join(preload),
                WATER_BENCH_MODE="program" if mode == "array" else mode,
                WATER_BENCH_FRAMES=str(frames))


def frames(table, bench, program, texture, env, runs, count):
    fps = {m: [] for m in ("program", "array", "clear")}
    for _ in range(runs):
        for mode in fps:
            out = run_timed([program, texture], shimmed(bench, mode, count, env))[1]
            fps[mode].append(float(out.split()[0]))
    med = {m: statistics.median(v) for m, v in fps.items()}
    ratio = med["program"] / med["array"]
    table.add(f"3. frames: program ({count} frames)", f"{med['program']:.0f} fps",
              f"vertex array: {med['array']:.0f} fps", f"{ratio:.2f}x", ">= 0.95x",
              ratio >= 0.95)
    table.add("3. frames: program vs clear+swap", f"{med['program']:.0f} fps",
              f"clear+swap: {med['clear']:.0f} fps", f"{med['program'] / med['clear']:.2f}x",
              "(ceiling)")


def startup(table, bench, program, files, env, runs):
    for label, path in files:
        med = interleaved({"first": ([program, path], shimmed(bench, "first", 1, env)),
                           "load": [f"{bench}/bench_load", path]}, runs, env)
        table.add(f"4. start-up to first frame, {label}", ms(med["first"]),
                  f"image load alone: {ms(med['load'])}",
                  f"{med['first'] / med['load']:.2f}x", "(none)")


def memory(table, bench, files):
    for label, path in files:
        _, out = run_timed([f"{bench}/bench_load", "-m", path])
        block, peak_kib, sx, _, sz = (int(v) for v in out.split())
        peak = peak_kib * 1024
        buffers = 256 * sx * (sz + 1)
        limit = 1.2 * block + buffers
        table.add(f"5. peak RSS loading {label}", f"{peak / 2**20:.1f} MiB",
                  f"pixel block: {block / 2**20:.1f} MiB", f"{peak / block:.2f}x",
                  f"<= {limit / block:.2f}x (1.2 block + row buffers)", peak <= limit)


def windows(table, bench, program, texture, build, env, runs, count):
    """water.exe under Wine beside the Linux program, in the same Xvfb, runs taking turns: the
    frame benchmark's build of the exe (the program's objects with frame_wrap.cpp, the shim's
    counting put in front of GLUT by the linker) in a Wine prefix of its own, whose wineserver
    stays up between the runs, as it does between a user's starts; and the zip's size."""
    exe = os.path.join(build, "windows", "water_bench.exe")
    wine = dict(env, WINEPREFIX=os.path.abspath(os.path.join(build, "bench-prefix")),
                WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    run_timed(["wine", "wineboot", "--init"], wine)
    # The server wineboot started goes, and a persistent one takes its place.
    subprocess.run(["wineserver", "-k"], env=wine, check=False)
    run_timed(["wineserver", "-p"], wine)
    try:
        # One start untimed, which starts Wine's own processes for the prefix.
        run_timed(["wine", exe, texture], dict(wine, WATER_BENCH_MODE="first"))
        fps = {"linux": [], "wine": []}
        for _ in range(runs):
            out = run_timed([program, texture], shimmed(bench, "program", count, env))[1]
            fps["linux"].append(float(out.split()[0]))
            out = run_timed(["wine", exe, texture],
                            dict(wine, WATER_BENCH_MODE="program", WATER_BENCH_FRAMES=str(count)))[1]
            fps["wine"].append(float(out.split()[0]))
        med = {name: statistics.median(v) for name, v in fps.items()}
        cost = med["linux"] / med["wine"]
        table.add(f"6. Windows: water.exe frames under Wine ({count} frames)", f"{med['wine']:.0f} fps",
                  f"Linux program: {med['linux']:.0f} fps", f"{cost:.2f}x the frame time",
                  "<= 1.3x", cost <= 1.3)
        start = interleaved({"linux": ([program, texture], shimmed(bench, "first", 1, env)),
                             "wine": (["wine", exe, texture], dict(wine, WATER_BENCH_MODE="first"))},
                            runs)
        table.add("6. Windows: start-up to first frame under Wine", ms(start["wine"]),
                  f"Linux program: {ms(start['linux'])}", f"{start['wine'] / start['linux']:.2f}x",
                  "(none)")
    finally:
        subprocess.run(["wineserver", "-k"], env=wine, check=False)
    zips = [f for f in os.listdir(build) if f.endswith("-windows-x86_64.zip")]
    size = os.path.getsize(os.path.join(build, zips[0]))
    exe_size = os.path.getsize(os.path.join(build, "src", "water.exe"))
    table.add(f"6. Windows: {zips[0]}", f"{size / 1024:.0f} KiB", f"water.exe: {exe_size / 1024:.0f} KiB",
              f"{size / exe_size:.2f}x", "(none)")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build", required=True, help="build directory with bench/")
    ap.add_argument("--program", help="the water program to time (default: BUILD/src/water)")
    ap.add_argument("--images", required=True, help="directory for the generated pictures")
    ap.add_argument("--texture", help="default texture (data/pool.rgb)")
    ap.add_argument("--runs", type=int, default=7, help="runs per figure")
    ap.add_argument("--frames", type=int, default=300, help="frames per frame-rate run")
    ap.add_argument("--windows", help="the Windows build (build-windows) whose water.exe runs under Wine")
    args = ap.parse_args()

    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run([os.path.join(here, "make_images.sh"), args.images], check=True)
    bench = os.path.join(args.build, "bench")
    program = args.program or os.path.join(args.build, "src", "water")
    rle = os.path.join(args.images, "big_rle.rgb")
    raw = os.path.join(args.images, "big_raw.rgb")
    texture = args.texture if args.texture and os.path.exists(args.texture) else None
    default_label = "data/pool.rgb" if texture else "256x256 RLE (no data/pool.rgb)"
    texture = texture or os.path.join(args.images, "small.rgb")
    big = [(f"4096x4096 RLE ({os.path.getsize(rle) / 1e6:.1f} MB)", rle),
           (f"4096x4096 verbatim ({os.path.getsize(raw) / 1e6:.1f} MB)", raw)]

    table = Table()
    idle(table, bench, args.runs)
    load(table, bench, big, args.runs)
    photos = [(f"4096x4096 {kind} ({os.path.getsize(p) / 1e6:.1f} MB)", p)
              for kind, p in (("JPEG", os.path.join(args.images, "big.jpg")),
                              ("PNG", os.path.join(args.images, "big.png")))]
    pictures(table, bench, photos, args.runs)
    bombs(table, bench, bomb_files(args.images), args.runs)
    if not os.environ.get("DISPLAY"):
        sys.exit("bench: no DISPLAY (scripts/bench starts a private Xvfb for the frames)")
    env = dict(os.environ)
    frames(table, bench, program, texture, env, args.runs, args.frames)
    startup(table, bench, program, [(default_label, texture), (big[0][0], rle)], env, args.runs)
    memory(table, bench, big + photos)
    if args.windows:
        windows(table, bench, program, os.path.abspath(texture), args.windows, env, args.runs, args.frames)

    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    table.print(f"water benchmarks, {when}, {os.cpu_count()} cores (nproc {len(os.sched_getaffinity(0))}), "
                f"medians of {args.runs} runs")


if __name__ == "__main__":
    main()
