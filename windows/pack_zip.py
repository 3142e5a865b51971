#!/usr/bin/python3
"""Packs the Windows zip: each entry NAME=FILE in the order given, text entries (NAME=text:FILE)
with Windows line ends, README.txt made from its template and the keys of the project's
README.md. The same inputs give the same bytes: every entry carries SOURCE_DATE_EPOCH's time
(UTC), mode 0644 (readable by all where it is unpacked on Linux), no owner and no extra field,
and is deflated at level 9. Every entry lies in one folder, the zip's first entry (mode 0755),
so that unpacking it makes that folder and nothing beside it.
   pack_zip.py --epoch SECONDS --readme README.md --folder NAME --output ZIP NAME=[text:]FILE...
In the README.txt template, whose first line (# ...) says what it is and is left out, @VERSION@
is the version and @KEYS@ the README's "## Keys" section as plain text: its paragraphs
rewrapped, its table as two columns."""
import argparse
import os
import re
import sys
import textwrap
import time
import zipfile

WIDTH = 78


def section(markdown, title):
    """The lines of the README section "## title", without the heading."""
    lines, found = [], False
    for line in markdown.splitlines():
        if line.startswith("## "):
            if found:
                break
            found = line == "## " + title
            continue
        if found:
            lines.append(line)
    if not found:
        sys.exit(f"pack_zip: the README has no section '## {title}'")
    return lines


def plain(markdown_lines):
    """Markdown paragraphs and a two-column table as plain text, wrapped for a Windows
    text file."""
    out, paragraph, rows = [], [], []

    def flush():
        if paragraph:
            out.extend(textwrap.wrap(" ".join(paragraph), WIDTH))
            paragraph.clear()
        if rows:
            width = max(len(key) for key, _ in rows[1:]) + 3
            for key, effect in rows[1:]:  # the first row is the heading
                out.extend(textwrap.wrap(effect, WIDTH, initial_indent="  " + key.ljust(width),
                                         subsequent_indent=" " * (width + 2)))
            rows.clear()

    for line in markdown_lines:
        line = line.replace("`", "")
        if line.startswith("|"):
            if not re.fullmatch(r"\|[-|]+\|", line):
                rows.append([cell.strip() for cell in line.strip("|").split("|")])
        elif line.strip():
            paragraph.append(line.strip())
        else:
            flush()
            out.append("")
    flush()
    return "\n".join(out).strip("\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--epoch", type=int, required=True)
    ap.add_argument("--readme", required=True, help="the project's README.md")
    ap.add_argument("--version", required=True)
    ap.add_argument("--folder", required=True, help="the folder every file is in")
    ap.add_argument("--output", required=True)
    ap.add_argument("entries", nargs="+", metavar="NAME=[text:]FILE")
    args = ap.parse_args()

    with open(args.readme, encoding="utf-8") as f:
        keys = plain(section(f.read(), "Keys"))
    # DOS times start in 1980 and have no zone: the epoch's UTC time, two-second steps.
    stamp = time.gmtime(max(args.epoch, 315532800))[:6]
    with zipfile.ZipFile(args.output + ".part", "w") as z:
        folder = zipfile.ZipInfo(args.folder + "/", date_time=stamp)
        folder.create_system = 3
        folder.external_attr = 0o40755 << 16 | 0x10  # MS-DOS's directory attribute as well
        z.writestr(folder, b"")
        for entry in args.entries:
            name, _, source = entry.partition("=")
            text = source.startswith("text:")
            with open(source[5:] if text else source, "rb") as f:
                data = f.read()
            if name == "README.txt":
                template = data.decode("utf-8").split("\n", 1)[1]
                data = (template.replace("@VERSION@", args.version)
                        .replace("@KEYS@", keys).encode("utf-8"))
            if text:
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            info = zipfile.ZipInfo(args.folder + "/" + name, date_time=stamp)
            # Made on Unix, mode 0644: unzip on Linux gives a file of MS-DOS origin without
            # a mode 0600. Windows reads only the low byte, MS-DOS's attributes: none set.
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=9)
    os.replace(args.output + ".part", args.output)


if __name__ == "__main__":
    main()
