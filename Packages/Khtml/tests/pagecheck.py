#!/usr/bin/env python3
"""Checks a web page the program wrote with the tools a user's browser and validators use.

pagecheck.py PAGE [--expected EXPECTED.json] [--csv VIEW.csv] [--screenshot SHOT.png]

The page must pass `tidy -q -e` with warnings only and `xmllint --html` without errors.
EXPECTED.json holds {"tables": [[[cell, ...], ...], ...]}: the text of every cell of every table,
row by row, as html5lib reads it. VIEW.csv is the same view saved as delimited text: the data cells
of the page's last table, thousands separators taken out, must be its values row by row. With a
screenshot path, chromium renders the page headless and the frame of the last table must show: a
grey line around light cells. Prints nothing and exits 0 when all is well, else the first problem.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import html5lib


def fail(message):
    print(message)
    sys.exit(1)


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120, **kwargs)


def check_validators(page):
    tidy = run(["tidy", "-q", "-e", page])
    if tidy.returncode >= 2:
        fail("tidy finds errors: " + tidy.stderr.decode("latin-1"))
    lint = run(["xmllint", "--html", "--noout", page])
    if lint.returncode != 0 or lint.stderr.strip():
        fail("xmllint finds errors: " + lint.stderr.decode("latin-1"))


def text_of(element):
    return "".join(element.itertext()).strip()


def read_tables(page, tag=("td", "th")):
    with open(page, "rb") as f:
        document = html5lib.parse(f.read(), namespaceHTMLElements=False)
    tables = []
    for table in document.iter("table"):
        rows = []
        for row in table.iter("tr"):
            rows.append([text_of(cell) for cell in row if cell.tag in tag])
        tables.append(rows)
    return tables


def check_cells_like_csv(page, csv_path):
    import csv
    cells = [row for row in read_tables(page, ("td",))[-1] if row]
    with open(csv_path, encoding="cp437", newline="") as f:
        lines = list(csv.reader(f))
    width = len(cells[0]) if cells else 0
    values = [line[-width:] for line in lines[len(lines) - len(cells):]] if width else []
    got = [[text.replace(",", "") for text in row] for row in cells]
    if not cells or got != values:
        fail("cells differ from the delimited text:\n%s\n%s" % (got[:3], values[:3]))


def check_tables(page, expected):
    tables = read_tables(page)
    if tables != expected["tables"]:
        fail("tables differ:\n%s\nexpected:\n%s" % (json.dumps(tables), json.dumps(expected["tables"])))


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG without interlace, as rows of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("not a PNG")
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or kind not in (2, 6) or interlace:
                fail("unexpected PNG format")
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    size = 3 if kind == 2 else 4
    stride = width * size
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind_of_filter = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - size] if i >= size else 0
            b = previous[i]
            c = previous[i - size] if i >= size else 0
            if kind_of_filter == 1:
                line[i] = (line[i] + a) & 255
            elif kind_of_filter == 2:
                line[i] = (line[i] + b) & 255
            elif kind_of_filter == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind_of_filter == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, size)])
        previous = line
    return rows


def check_screenshot(page, shot):
    browser = shutil.which("chromium") or fail("chromium is not installed")
    profile = tempfile.mkdtemp(prefix="chromium-")
    try:
        result = run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                      "--disable-background-networking", "--disable-component-update", "--disable-sync",
                      "--user-data-dir=" + profile, "--hide-scrollbars", "--window-size=800,600",
                      "--screenshot=" + shot, "file://" + os.path.abspath(page)])
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if not os.path.exists(shot):
        fail("chromium wrote no screenshot: " + result.stderr.decode("latin-1")[-2000:])
    pixels = read_png(shot)
    dark = lambda p: sum(p) < 3 * 200  # the frame's grey, light on the top and left side
    # The cell table stands left, below the heading table: find its frame as the longest run of
    # dark pixels on one row (its top border), then a dark column at its left end going down.
    best = (0, 0, 0)
    for y, row in enumerate(pixels):
        run_start = None
        for x, p in enumerate(row + [(255, 255, 255)]):
            if dark(p) and run_start is None:
                run_start = x
            elif not dark(p) and run_start is not None:
                if x - run_start > best[0]:
                    best = (x - run_start, y, run_start)
                run_start = None
    length, top, left = best
    if length < 100:
        fail("no table frame in the screenshot (longest dark line %d pixels)" % length)
    down = 0
    while top + down < len(pixels) and dark(pixels[top + down][left]):
        down += 1
    if down < 40:
        fail("the frame has no left side (%d pixels)" % down)
    inside = pixels[top + 5][left + 5:left + length - 5]
    if not any(sum(p) > 3 * 240 for p in inside):
        fail("the table's cells are not light")


def main():
    page, options = sys.argv[1], dict(zip(sys.argv[2::2], sys.argv[3::2]))
    check_validators(page)
    if "--expected" in options:
        with open(options["--expected"]) as f:
            check_tables(page, json.load(f))
    if "--csv" in options:
        check_cells_like_csv(page, options["--csv"])
    if "--screenshot" in options:
        check_screenshot(page, options["--screenshot"])


if __name__ == "__main__":
    main()
