#!/usr/bin/env python3
"""Reads an extract export back with the tools a user would use and compares it with the records.

extract_check.py spss SYNTAX EXPECTED.json   runs pspp on the command file, then LIST and the value
                                             labels of every record
extract_check.py sas  PROGRAM EXPECTED.json  an independent reading of the SAS program: INFILE, LRECL
                                             and the column INPUT ranges, then the data by pandas.read_fwf
extract_check.py dbf  FILE EXPECTED.json     dbfread, and gnumeric's ssconvert
EXPECTED.json: {"names": [...], "types": "CN..", "rows": [[text or null, ...], ...],
                "labels": [[label or null, ...], ...]}: the selected records, values as exported text
(null: missing), and per coded value its label.
Exits 0 when equal, 1 with a report otherwise.
"""
import csv
import json
import os
import re
import subprocess
import sys
import tempfile


def fail(msg):
    print(msg)
    sys.exit(1)


def same_number(got, want):
    if want is None:
        return got is None
    if got is None:
        return False
    return abs(float(got) - float(want)) <= 1e-9 * max(1.0, abs(float(want)))


def compare(rows, exp, what):
    want = exp["rows"]
    if len(rows) != len(want):
        fail(f"{what}: {len(rows)} records, want {len(want)}")
    for i, (g, w) in enumerate(zip(rows, want)):
        for j, t in enumerate(exp["types"]):
            ok = same_number(g[j], w[j]) if t == "N" else (g[j] or "").strip() == (w[j] or "")
            if not ok:
                fail(f"{what}: record {i} variable {j + 1}: got {g[j]!r}, want {w[j]!r}")


def spss(path, exp):
    n = len(exp["types"])
    names = " ".join(f"V{i + 1}" for i in range(n))
    with tempfile.TemporaryDirectory() as tmp:
        # Every numeric variable shown with enough decimals to compare; labels written as text.
        formats = "".join(f"FORMATS V{i + 1} (F20.5).\n" for i, t in enumerate(exp["types"]) if t == "N")
        values = os.path.join(tmp, "values.csv")
        labels = os.path.join(tmp, "labels.csv")
        driver = os.path.join(tmp, "driver.sps")
        with open(driver, "w") as f:
            f.write(f"INSERT FILE='{path}' SYNTAX=BATCH ERROR=STOP.\n{formats}"
                    f"LIST.\n"
                    f"SAVE TRANSLATE /OUTFILE='{values}' /TYPE=CSV /FIELDNAMES /CELLS=VALUES /REPLACE.\n"
                    f"SAVE TRANSLATE /OUTFILE='{labels}' /TYPE=CSV /FIELDNAMES /CELLS=LABELS /REPLACE.\n")
        out = os.path.join(tmp, "out.txt")
        r = subprocess.run(["pspp", "-b", "-O", "format=txt", "-o", out, driver], capture_output=True, text=True)
        listing = open(out, encoding="latin-1").read() if os.path.exists(out) else ""
        if r.returncode != 0 or re.search(r"\berror\b", listing + r.stdout + r.stderr, re.I):
            fail(f"pspp failed ({r.returncode}):\n{r.stdout}\n{r.stderr}\n{listing[:3000]}")
        if "Data List" not in listing and "V1" not in listing:
            fail("pspp printed no LIST")
        with open(values, encoding="latin-1") as f:
            rows = list(csv.reader(f))
        if rows[0] != names.split():
            fail(f"pspp variables {rows[0]}")
        got = [[(c.strip() or None) for c in row] for row in rows[1:]]
        compare(got, exp, "pspp values")
        with open(labels, encoding="latin-1") as f:
            lrows = list(csv.reader(f))[1:]
        for i, (g, w) in enumerate(zip(lrows, exp["labels"])):
            for j, t in enumerate(exp["types"]):
                if t == "C" and g[j].strip() != w[j]:
                    fail(f"pspp labels: record {i} variable {j + 1}: got {g[j]!r}, want {w[j]!r}")


def sas(path, exp):
    text = open(path, "rb").read().decode("latin-1")
    m = re.search(r"INFILE '((?:[^']|'')*)' LRECL=(\d+);", text)
    if not m:
        fail("no INFILE statement")
    data, lrecl = m.group(1).replace("''", "'"), int(m.group(2))
    inp = re.search(r"INPUT(.*?);", text, re.S)
    specs = re.findall(r"V(\d+)\s+(\$\s+)?(\d+)-(\d+)", inp.group(1))
    if [int(s[0]) for s in specs] != list(range(1, len(exp["types"]) + 1)):
        fail(f"INPUT names {specs}")
    expect_first = 1
    for n, dollar, first, last in specs:
        if int(first) != expect_first or int(last) < int(first):
            fail(f"V{n}: range {first}-{last} does not follow on column {expect_first}")
        if bool(dollar) != (exp["types"][int(n) - 1] == "C"):
            fail(f"V{n}: character flag")
        expect_first = int(last) + 1
    if lrecl != expect_first - 1:
        fail(f"LRECL {lrecl}, record width {expect_first - 1}")
    import pandas
    colspecs = [(int(s[2]) - 1, int(s[3])) for s in specs]
    frame = pandas.read_fwf(data, colspecs=colspecs, header=None, dtype=str, keep_default_na=False,
                            encoding="latin-1")
    got = [[(None if (v.strip() in ("", ".") and t == "N") else v.strip()) for v, t in zip(row, exp["types"])]
           for row in frame.itertuples(index=False)]
    if not exp["rows"] and os.path.getsize(data) == 0:
        return
    compare(got, exp, "SAS data")


def dbf(path, exp):
    import dbfread
    table = dbfread.DBF(path, encoding="cp437", char_decode_errors="strict")
    got = []
    for rec in table:
        got.append([None if v is None else str(v) for v in rec.values()])
    compare(got, exp, "dbfread")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.csv")
        r = subprocess.run(["ssconvert", path, out], capture_output=True, text=True)
        if r.returncode != 0:
            fail(f"ssconvert failed: {r.stderr}")
        with open(out, encoding="utf-8") as f:
            rows = list(csv.reader(f))[1:]
        got = [[(c if c != "" else None) for c in row] for row in rows]
        # gnumeric's dBASE reader reads a blank number as 0 (dbfread, above, gives the blank); a
        # missing value must then read as 0 or nothing, never as another number.
        for g, w in zip(got, exp["rows"]):
            for j, t in enumerate(exp["types"]):
                if t == "N" and w[j] is None and g[j] == "0":
                    g[j] = None
        compare(got, exp, "ssconvert")


def main():
    kind, path, expected = sys.argv[1:4]
    exp = json.load(open(expected))
    {"spss": spss, "sas": sas, "dbf": dbf}[kind](path, exp)


if __name__ == "__main__":
    main()
