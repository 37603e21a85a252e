#!/usr/bin/env python3
"""Checks a documentation page: tidy finds warnings only, xmllint no errors, and html5lib reads
the level-4 headings given, in that order, among the page's headings.

pagesections.py PAGE HEADING...   Prints nothing and exits 0 when all is well.
"""
import subprocess
import sys

import html5lib


def main():
    page, wanted = sys.argv[1], sys.argv[2:]
    tidy = subprocess.run(["tidy", "-q", "-e", page], capture_output=True, timeout=60)
    if tidy.returncode >= 2:
        print("tidy finds errors: " + tidy.stderr.decode("latin-1"))
        return 1
    lint = subprocess.run(["xmllint", "--html", "--noout", page], capture_output=True, timeout=60)
    if lint.returncode != 0 or lint.stderr.strip():
        print("xmllint finds errors: " + lint.stderr.decode("latin-1"))
        return 1
    with open(page, "rb") as f:
        document = html5lib.parse(f.read(), namespaceHTMLElements=False)
    found = ["".join(h.itertext()).strip() for h in document.iter("h4")]
    at = 0
    for heading in wanted:
        while at < len(found) and found[at] != heading:
            at += 1
        if at == len(found):
            print("heading %r not found in order among %r" % (heading, found))
            return 1
        at += 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
