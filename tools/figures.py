#!/usr/bin/python3
# Draws the figures of docs/how-it-works.md from the tables tools/figure_data writes, writes
# the small RLE file the byte map shows, and puts the computed numbers into the page.
# scripts/figures runs it; matplotlib's output is the same byte for byte on every run.
#   tools/figures.py sgi-file OUT.rgb
#   tools/figures.py plots DATA_DIR OUT_DIR
#   tools/figures.py page NUMBERS.csv PAGE.md
import csv
import math
import re
import struct
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.patches import Rectangle  # noqa: E402

plt.rcParams.update({
    "font.size": 11,
    "axes.titlesize": 12,
    "axes.grid": True,
    "grid.alpha": 0.3,
    "savefig.dpi": 100,
})

# The small file of the byte map: 5 x 2 grey samples, one byte each, run-length encoded.
# Row 0 is the packet the page decodes byte by byte.
SGI_ROWS = [bytes([0x83, 0x10, 0x20, 0x30, 0x02, 0x40, 0x00]),
            bytes([0x03, 0x50, 0x82, 0x60, 0x70, 0x00])]
SGI_SIZE = (5, 2, 1)


def sgi_bytes():
    """The SGI file: 512-byte big-endian header, offset table, length table, rows."""
    x, y, z = SGI_SIZE
    header = struct.pack(">HBBHHHH", 0x01DA, 1, 1, 2, x, y, z).ljust(512, b"\0")
    first = 512 + 8 * len(SGI_ROWS)
    starts, at = [], first
    for row in SGI_ROWS:
        starts.append(at)
        at += len(row)
    tables = struct.pack(">%dI" % len(starts), *starts)
    tables += struct.pack(">%dI" % len(SGI_ROWS), *(len(r) for r in SGI_ROWS))
    return header + tables + b"".join(SGI_ROWS)


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def save(fig, path, rect=None):
    # No software name or date in the file: the same figure makes the same bytes.
    fig.tight_layout(rect=rect)
    fig.savefig(path, metadata={"Software": None})
    plt.close(fig)


def labels(ax, xlabel, ylabel, title, legend=None):
    """Axis labels and title, and the legend at the place given, if any."""
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.set_title(title)
    if legend:
        ax.legend(fontsize=9, loc=legend, framealpha=0.9)


def ripple(rows, path):
    cells = [int(r["cell"]) for r in rows]
    fig, ax = plt.subplots(figsize=(8, 4.2))
    ax.axvspan(26.5, 32.5, color="0.85", label="the drop's cells (27-32)")
    for key in rows[0]:
        if key.startswith("after_"):
            n = int(key[len("after_"):])
            ax.plot(cells, [float(r[key]) for r in rows], marker=".", markersize=4,
                    label=f"after {n} step{'s' if n != 1 else ''}")
    ax.axvline(0, color="k", lw=2)
    ax.axvline(59, color="k", lw=2)
    ax.text(0.5, 0.021, "fixed\nborder", fontsize=9, va="top")
    ax.text(58.5, 0.021, "fixed\nborder", fontsize=9, va="top", ha="right")
    ax.set_xlim(-1, 60)
    labels(ax, "first index i along row j = 30 (cells)", "height (mesh units; a cell is 1/60)",
           "One arrow-key drop in the middle of a flat pond", legend="lower left")
    save(fig, path)


def damping(rows, numbers, path):
    divisor = float(numbers["divisor"])
    halving = int(numbers["halving_steps"])
    steps = [int(r["step"]) for r in rows]
    damped = [float(r["largest_damped"]) for r in rows]
    undamped = [float(r["largest_undamped"]) for r in rows]
    start = damped[0]
    fig, ax = plt.subplots(figsize=(8, 4.6))
    # Step 1 draws a layer that is still flat: a zero has no place on a log scale.
    keep = [i for i in range(len(steps)) if damped[i] > 0]
    ax.semilogy([steps[i] for i in keep], [damped[i] for i in keep], lw=2.6, alpha=0.6,
                label="largest |height|, the program's idle step")
    ax.semilogy([steps[i] for i in keep], [undamped[i] / divisor ** steps[i] for i in keep],
                ":", color="k", lw=1.2,
                label="largest |height| without damping, times 1.005$^{-n}$")
    ax.semilogy(steps, [start / divisor ** n for n in steps], "--", color="C3",
                label="closed form 0.02 $\\times$ 1.005$^{-n}$")
    ax.semilogy(steps, [start / divisor ** (2 * n) for n in steps], "-.", color="0.5",
                label="0.02 $\\times$ 1.005$^{-2n}$: what two whole divisions a step would give")
    ax.axvline(halving, color="C2", lw=1)
    ax.annotate(f"{halving} steps: half", xy=(halving, start / 2), xytext=(halving + 120, 0.05),
                arrowprops={"arrowstyle": "->", "color": "C2"}, color="C2")
    ax.set_xlim(0, steps[-1])
    ax.set_ylim(1e-7, 0.2)
    labels(ax, "idle steps n", "largest |height| (mesh units)",
           "The damping: one factor of 1.005 per step", legend="lower left")
    save(fig, path)


def focus(rows, numbers, path):
    radius = float(numbers["focus_radius"])
    grid = [[0] * 60 for _ in range(60)]
    corners = []
    for r in rows:
        x, y = int(r["x"]), int(r["y"])
        if r["kind"] == "cell":
            grid[y][x] = int(r["n"])
        else:
            corners.append((x, y))
    fig, ax = plt.subplots(figsize=(7.2, 6.4))
    image = ax.imshow(grid, origin="lower", cmap="Blues", vmin=0,
                      extent=(-0.5, 59.5, -0.5, 59.5), interpolation="nearest")
    bar = fig.colorbar(image, ax=ax, shrink=0.8)
    bar.set_label("drops on the cell in one turn")
    phase = [2 * math.pi * k / 360 for k in range(361)]
    ax.plot([30 + radius * math.cos(p) for p in phase], [30 + radius * math.sin(p) for p in phase],
            color="C3", lw=1.2, label=f"circle of radius {radius:g} about (30, 30)")
    ax.plot([c[0] for c in corners], [c[1] for c in corners], "o", color="C1", markersize=3.5,
            label="box corner of each step (truncated)")
    ax.plot([30], [30], "+", color="C3", markersize=12, mew=2)
    ax.add_patch(Rectangle((-0.5, -0.5), 60, 60, fill=False, lw=2, color="k"))
    ax.set_xlim(-1, 60)
    ax.set_ylim(-1, 60)
    labels(ax, "first index i (cells)", "second index j (cells)",
           f"The circular focus: {len(corners)} steps, one turn", legend="lower left")
    ax.grid(False)
    save(fig, path)


def refraction_cell(rows, path):
    points = {(int(r["a"]), int(r["b"])): r for r in rows}
    a_values = sorted({a for a, _ in points})
    b_values = sorted({b for _, b in points})
    a0, b0 = a_values[1], b_values[1]   # the cell drawn: points a0..a0+1, b0..b0+1
    fig, (side, tex) = plt.subplots(1, 2, figsize=(9.6, 4.8))

    heights = [float(points[(a, b0)]["height"]) for a in a_values]
    h0, h1 = heights[1], heights[2]
    side.plot(a_values, heights, "o-", color="C0", label="heights of the drawn layer")
    side.plot([a0, a0 + 1], [h0, h0], "--", color="0.5", lw=1)
    side.annotate("", xy=(a0 + 1, h1), xytext=(a0 + 1, h0),
                  arrowprops={"arrowstyle": "<->", "color": "C3", "lw": 1.5})
    side.text(a0 + 1.08, (h0 + h1) / 2, f"h − next\n= {h0 - h1:.4f}", color="C3", va="center")
    side.set_xticks(a_values)
    labels(side, f"first index a (cells), along row b = {b0}", "height (mesh units)",
           "Heights, 20 steps after a drop")

    for a in a_values:
        tex.plot([a / 60] * len(b_values), [b / 60 for b in b_values], color="0.75", lw=0.8)
    for b in b_values:
        tex.plot([a / 60 for a in a_values], [b / 60] * len(a_values), color="0.75", lw=0.8)
    for (a, b), r in points.items():
        tex.annotate("", xy=(float(r["s"]), float(r["t"])), xytext=(a / 60, b / 60),
                     arrowprops={"arrowstyle": "->", "color": "C3", "lw": 1})
    corners = [(a0, b0), (a0 + 1, b0), (a0 + 1, b0 + 1), (a0, b0 + 1), (a0, b0)]
    tex.plot([a / 60 for a, _ in corners], [b / 60 for _, b in corners], "k-", lw=1.5,
             label="a cell at a/60, b/60")
    tex.plot([float(points[c]["s"]) for c in corners], [float(points[c]["t"]) for c in corners],
             "-", color="C3", lw=2, label="the same cell at its shifted (s, t)")
    shift = float(points[(a0, b0)]["s"]) - a0 / 60
    tex.text((a_values[0] + a_values[-1]) / 120, b0 / 60 - 0.004,
             f"s − a/60 = (h − next) × 60/35 = {shift:.4f}", color="C3", ha="center", va="top",
             fontsize=9.5, bbox={"facecolor": "white", "edgecolor": "none", "alpha": 0.85})
    tex.set_aspect("equal")
    labels(tex, "texture coordinate s (texture widths)", "texture coordinate t (texture heights)",
           "Where the cell samples the texture")
    handles = side.get_legend_handles_labels()[0] + tex.get_legend_handles_labels()[0]
    names = side.get_legend_handles_labels()[1] + tex.get_legend_handles_labels()[1]
    fig.legend(handles, names, loc="lower center", ncol=3, fontsize=9.5)
    save(fig, path, rect=(0, 0.07, 1, 1))


def sgi_map(rows, path):
    raw = sgi_bytes()
    decoded = {}
    for r in rows:
        decoded.setdefault(int(r["row"]), []).append(int(r["value"]))

    fig, ax = plt.subplots(figsize=(9.6, 5.4))
    ax.set_xlim(0, 24)
    ax.set_ylim(1.6, 13.2)
    ax.axis("off")

    def box(x, y, text, w=1.0, color="white", size=10):
        ax.add_patch(Rectangle((x, y), w, 0.8, facecolor=color, edgecolor="k", lw=0.8))
        ax.text(x + w / 2, y + 0.4, text, ha="center", va="center", family="monospace",
                fontsize=size)

    def brace(x0, x1, y, text, size=8.5):
        ax.plot([x0 + 0.05, x0 + 0.05, x1 - 0.05, x1 - 0.05], [y + 0.15, y, y, y + 0.15],
                color="k", lw=0.8)
        ax.text((x0 + x1) / 2, y - 0.12, text, ha="center", va="top", fontsize=size)

    # The header's first 12 bytes, which are all the reader uses, and the rest of it.
    ax.text(0, 12.7, "Header, bytes 0-511 (big-endian; every byte in hex)", fontsize=11,
            weight="bold")
    for i in range(12):
        box(i * 1.3, 11.5, f"{raw[i]:02X}", w=1.3, color="#dbe9f6")
        ax.text(i * 1.3 + 0.65, 12.38, str(i), ha="center", fontsize=8, color="0.4")
    fields = [(0, 2, "magic\n01DA"), (2, 3, "RLE\n(1)"), (3, 4, "bytes per\nsample 1"),
              (4, 6, "dimension\n2"), (6, 8, "width\n5"), (8, 10, "rows\n2"),
              (10, 12, "channels\n1")]
    for first, last, label in fields:
        brace(first * 1.3, last * 1.3, 11.35, label)
    box(15.8, 11.5, "12-511: min, max, name, colour map", w=8.0, color="0.9", size=9)
    ax.text(19.8, 11.2, "not read", ha="center", va="top", fontsize=8.5)

    # The two tables: a 32-bit start and a 32-bit length for every row of every channel.
    rows = len(SGI_ROWS)
    ax.text(0, 9.4, f"Tables, bytes 512-{511 + 8 * rows}: where each row starts, and how long "
            "it is", fontsize=11, weight="bold")
    starts = struct.unpack(">%dI" % rows, raw[512:512 + 4 * rows])
    lengths = struct.unpack(">%dI" % rows, raw[512 + 4 * rows:512 + 8 * rows])
    entries = [(f"start of row {k}", starts[k], 512 + 4 * k) for k in range(rows)]
    entries += [(f"length of row {k}", lengths[k], 512 + 4 * (rows + k)) for k in range(rows)]
    for n, (label, value, at) in enumerate(entries):
        x = n * 6.0
        box(x, 8.2, " ".join(f"{b:02X}" for b in raw[at:at + 4]), w=5.6, color="#fde9c9")
        ax.text(x + 2.8, 9.08, f"byte {at}", ha="center", fontsize=8, color="0.4")
        ax.text(x + 2.8, 8.05, f"{label}: {value}", ha="center", va="top", fontsize=9)

    # The encoded rows, packet by packet, one after the other as in the file, and under each
    # the samples the program's reader made of it.
    ax.text(24, 6.7, f"Encoded rows, bytes {starts[0]}-{len(raw) - 1}", ha="right", fontsize=11,
            weight="bold")
    y = 4.9
    for k, row in enumerate(SGI_ROWS):
        left = (starts[k] - starts[0]) * 1.3
        ax.add_patch(Rectangle((left + 0.05, y + 1.15), len(row) * 1.3 - 0.1, 0.3,
                               color="#fde9c9"))
        ax.text(left + len(row) * 0.65, y + 1.3, f"row {k}", ha="center", va="center", fontsize=9)
        i = 0
        for packet in packets(row):
            width = len(packet["bytes"])
            for j, b in enumerate(packet["bytes"]):
                box(left + (i + j) * 1.3, y, f"{b:02X}", w=1.3, color=packet["color"])
                ax.text(left + (i + j) * 1.3 + 0.65, y + 0.88, str(starts[k] + i + j),
                        ha="center", fontsize=7.5, color="0.4")
            brace(left + i * 1.3, left + (i + width) * 1.3, y - 0.15, packet["label"], size=8)
            i += width
        ax.annotate("", xy=(left + 0.65, y + 1.45), xytext=(2.8 + 6.0 * k, 7.6),
                    arrowprops={"arrowstyle": "->", "color": "C1", "lw": 1.2})
        ax.annotate("", xy=(left + 3.25, 2.9), xytext=(left + 3.25, 3.9),
                    arrowprops={"arrowstyle": "->", "color": "0.3", "lw": 1.2})
        for j, v in enumerate(decoded[k]):
            box(left + j * 1.3, 2.0, f"{v:02X}", w=1.3, color="#d9f0d3")
    ax.text(17.4, 2.4, "the row's samples,\nas the reader\ndecodes them", fontsize=9, va="center")
    save(fig, path)


def packets(row):
    """Splits an encoded row into its packets, with the label the byte map gives each."""
    out, i = [], 0
    while i < len(row):
        control = row[i]
        count = control & 0x7F
        if count == 0:
            out.append({"bytes": row[i:i + 1], "label": "0: end\nof row", "color": "0.85"})
            break
        if control & 0x80:
            take = 1 + count
            label = f"{control:02X}: {count} literal\nsamples follow"
            color = "#f4cccc"
        else:
            take = 2
            label = f"{control:02X}: the next\nsample {count} times"
            color = "#cfe2f3"
        out.append({"bytes": row[i:i + take], "label": label, "color": color})
        i += take
    return out


def read_numbers(path):
    return {r["name"]: r["value"] for r in read_csv(path)}


def page(numbers_path, page_path):
    """Rewrites every <!--name-->value<!--/--> of the page with the computed value."""
    numbers = read_numbers(numbers_path)
    with open(page_path) as f:
        text = f.read()
    unknown = sorted({m.group(1) for m in re.finditer(r"<!--([a-z_]+)-->", text)} - set(numbers))
    if unknown:
        sys.exit(f"figures.py: {page_path} quotes numbers nobody computes: {', '.join(unknown)}")
    text = re.sub(r"<!--([a-z_]+)-->(.*?)<!--/-->",
                  lambda m: f"<!--{m.group(1)}-->{numbers[m.group(1)]}<!--/-->", text)
    with open(page_path, "w") as f:
        f.write(text)


def main(argv):
    if len(argv) == 3 and argv[1] == "sgi-file":
        with open(argv[2], "wb") as f:
            f.write(sgi_bytes())
    elif len(argv) == 4 and argv[1] == "plots":
        data, out = argv[2], argv[3]
        numbers = read_numbers(f"{data}/numbers.csv")
        ripple(read_csv(f"{data}/ripple.csv"), f"{out}/ripple.png")
        damping(read_csv(f"{data}/damping.csv"), numbers, f"{out}/damping.png")
        focus(read_csv(f"{data}/focus.csv"), numbers, f"{out}/focus.png")
        refraction_cell(read_csv(f"{data}/cell.csv"), f"{out}/refraction-cell.png")
        sgi_map(read_csv(f"{data}/sgi.csv"), f"{out}/sgi-bytes.png")
    elif len(argv) == 4 and argv[1] == "page":
        page(argv[2], argv[3])
    else:
        sys.exit("usage: tools/figures.py sgi-file OUT.rgb | plots DATA_DIR OUT_DIR"
                 " | page NUMBERS.csv PAGE.md")


if __name__ == "__main__":
    main(sys.argv)
