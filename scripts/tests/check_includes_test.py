#!/usr/bin/env python3
"""The include check on small trees of its own: each broken rule is named with its file and line."""

import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "check-includes")


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as stream:
                stream.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


def expect(condition, what, output):
    if not condition:
        print(f"FAILED: {what}\n{output}")
        sys.exit(1)


def main():
    # Downward includes, an include of the own folder and of a sibling package of one library pass.
    code, out = run({
        "Packages/App/app.cpp": '#include "App/app.h"\n#include "Tview/tview.h"\n#include "Marvix/marvixview.h"\n',
        "Packages/Tview/tview.cpp": '#include "Derived/notes.h"\n#include "Marvix/marvixview.h"\n#include <wx/window.h>\n',
        "Packages/Marvix/marvixview.cpp": '#include "Shellutil/qxutils.h"\n#include "Orbis/orbis.h"\n',
        "Packages/Orbis/orbis.cpp": '#include "Nodex/nodex.h"\n#include "Orbisu/orbisu.h"\n#include "Log/log.h"\n',
        "Packages/Orbis/tests/orbis_test.cpp": '#include "Marvix/marvix.h"\n',
    })
    expect(code == 0 and out == "", "a tree that keeps the layers passes", out)

    # The core including a window kind, a window kind including the application, two window kinds
    # including each other, a headless library including wx and a library it does not link.
    code, out = run({
        "Packages/Marvix/marvixview.cpp": '// the base view\n#include "Marvix/marvixview.h"\n#include "Tview/tview.h"\n',
        "Packages/Chart/cview.cpp": '#include "App/marvixapp.h"\n',
        "Packages/Qview/bldcmd.cpp": '#include "Bbar/bbar.h"\n',
        "Packages/Expfld/expfldwx.cpp": '#include <wx/listbox.h>\n',
        "Packages/Query/query.cpp": '#include "Kview/kview.h"\n',
    })
    expect(code == 1, "a broken layer fails the check", out)
    for line in (
        'Packages/Marvix/marvixview.cpp:3: includes "Tview/tview.h"',
        'Packages/Chart/cview.cpp:1: includes "App/marvixapp.h"',
        'Packages/Qview/bldcmd.cpp:1: includes "Bbar/bbar.h": Bbar stands beside Qview',
        "Packages/Expfld/expfldwx.cpp:1: the blddef layer is headless but includes <wx/listbox.h>",
        'Packages/Query/query.cpp:1: includes "Kview/kview.h"',
    ):
        expect(line in out, f"the report names {line}", out)
    expect(out.count("\n") == 6, "one line per broken include and the count", out)
    print("check-includes: all cases passed")


if __name__ == "__main__":
    main()
