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
        table = dbfread.DBF(path, encoding=exp["encoding"])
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
    else:
        fail(f"unknown kind {kind}")


main()
