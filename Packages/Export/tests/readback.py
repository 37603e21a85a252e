#!/usr/bin/env python3
"""Reads an exported file with the tool a user would use and compares it cell for cell.

readback.py KIND FILE EXPECTED.json
  KIND csv      : Python's csv (the expected JSON gives separator and encoding)
       fwf      : pandas.read_fwf with the expected widths
       dbf      : dbfread
       sheet    : ssconvert (gnumeric) to CSV, then the expected cells by position
Exits 0 when equal, 1 with a report of the first differences otherwise.
"""
import csv
import json
import os
import subprocess
import sys
import tempfile


def fail(msg):
    print(msg)
    sys.exit(1)


def compare(got, want):
    if got != want:
        lines = [f"rows: got {len(got)}, want {len(want)}"]
        for i, (g, w) in enumerate(zip(got, want)):
            if g != w:
                lines.append(f"row {i}: got {g!r}\n        want {w!r}")
        fail("\n".join(lines[:12]))


def number_text(v):
    if v is None:
        return "-"
    if isinstance(v, float) and v.is_integer():
        return str(int(v))
    return str(v)


def check_tsd(path, exp):
    """The TSD layout: per series a 156-byte header of two lines, then data lines of 82 bytes
    holding five 15-character values at 0, 15, 30, 45, 60, blanks to 79, CR LF at 80."""
    data = open(path, "rb").read()
    at = 0
    for s in exp["series"]:
        h = data[at:at + 156]
        if len(h) != 156 or h[80:82] != b"\r\n" or h[154:156] != b"\r\n":
            fail(f"series header at {at} is not two lines of 80 and 74 bytes: {h!r}")
        if h[0:16].decode("cp437").rstrip() != s["name"]:
            fail(f"name {h[0:16]!r}, want {s['name']!r}")
        if h[16:80].decode("cp437").rstrip() != s["description"]:
            fail(f"description {h[16:80]!r}")
        if h[82:98] != b" " * 16 or h[143:147] != b" " * 4:
            fail(f"blanks of the second line {h[82:156]!r}")
        if h[98:114].decode().rstrip() != exp["file"]:
            fail(f"file {h[98:114]!r}")
        d = h[114:122].decode()
        if not (d[2] == "/" and d[5] == "/" and d.replace("/", "").isdigit() and h[122:126].isdigit()):
            fail(f"date and time {h[114:126]!r}")
        if h[126:134].decode() != exp["first"] or h[134:142].decode() != exp["last"]:
            fail(f"dates {h[126:142]!r}")
        if h[142:143].decode() != exp["freq"] or h[147:154] != b"0000000":
            fail(f"frequency and day flags {h[142:154]!r}")
        at += 156
        values = s["values"]
        lines = (len(values) - 1) // 5 + 1
        for n in range(lines):
            line = data[at:at + 82]
            if len(line) != 82 or line[80:82] != b"\r\n" or line[75:80] != b" " * 5:
                fail(f"data line at {at}: {line!r}")
            for k in range(5):
                field = line[k * 15:(k + 1) * 15].decode()
                i = n * 5 + k
                if i >= len(values):
                    if field.strip():
                        fail(f"field past the last period: {field!r}")
                    continue
                if len(field) != 15 or field[-4] != "E" or float(field) != values[i]:
                    fail(f"value {i} of {s['name']}: {field!r}, want {values[i]}")
            at += 82
    if at != len(data):
        fail(f"{len(data) - at} bytes after the last series")


def main():
    kind, path, expected_path = sys.argv[1:4]
    with open(expected_path, encoding="utf-8") as f:
        exp = json.load(f)
    if kind == "csv":
        with open(path, newline="", encoding=exp["encoding"]) as f:
            got = [row for row in csv.reader(f, delimiter=exp["separator"])]
        compare(got, exp["rows"])
    elif kind == "fwf":
        import pandas
        frame = pandas.read_fwf(path, widths=exp["widths"], header=None, dtype=str,
                                encoding=exp["encoding"], keep_default_na=False)
        got = [[str(c) for c in row] for row in frame.values.tolist()]
        compare(got, exp["rows"])
        with open(path, "rb") as f:
            lengths = {len(line) + 2 for line in f.read().split(b"\r\n")[:-1]}
        if lengths != {sum(exp["widths"])}:
            fail(f"line lengths {lengths}, want {sum(exp['widths'])}")
    elif kind == "dbf":
        import dbfread
        # Without an encoding dbfread takes the header's language driver, as a user's script would.
        table = dbfread.DBF(path, encoding=exp["encoding"]) if exp.get("encoding") else dbfread.DBF(path)
        names = table.field_names
        if names != exp["names"]:
            fail(f"names {names!r}, want {exp['names']!r}")
        got = []
        for rec in table:
            got.append([rec[n] if isinstance(rec[n], str) else number_text(rec[n]) for n in names])
        compare(got, exp["rows"])
    elif kind == "sheet":
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.csv")
            r = subprocess.run(["ssconvert", "--export-type=Gnumeric_stf:stf_csv", path, out],
                               capture_output=True, text=True)
            if r.returncode != 0 or not os.path.exists(out):
                fail(f"ssconvert failed: {r.stderr}")
            with open(out, newline="", encoding="utf-8") as f:
                grid = list(csv.reader(f))
        cells = {}
        for r, row in enumerate(grid):
            for c, text in enumerate(row):
                if text != "":
                    cells[(r, c)] = text
        want = {(r, c): t for r, c, t in exp["cells"]}
        if cells != want:
            missing = {k: v for k, v in want.items() if cells.get(k) != v}
            extra = {k: v for k, v in cells.items() if k not in want}
            fail(f"differs; want but not got: {sorted(missing.items())[:8]}\n"
                 f"got {[(k, cells.get(k)) for k in sorted(missing)[:8]]}\nextra {sorted(extra.items())[:8]}")
    elif kind == "tsd":
        check_tsd(path, exp)
    else:
        fail(f"unknown kind {kind}")


main()
