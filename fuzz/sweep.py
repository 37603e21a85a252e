#!/usr/bin/env python3
"""Deterministic damage sweep over a fuzz target: every mutant of a sound input, run once.

    fuzz/sweep.py build-fuzz/fuzz/view_fuzz corpus/population.qxt --prefix 0 --seconds 600

Where the fuzzer mutates at random, this walks the damage a file meets on a disk or from a careless
tool in order: the empty file, the file cut short at every offset (or every `--step` bytes), each
byte set to 0x00 and to 0xFF, each bit flipped (`--bits`), and every aligned 16- and 32-bit word
made 0, -1, the largest positive, the smallest negative and a huge count. The mutants go to the
target in batches (libFuzzer runs each file given on its command line once); a batch that fails is
run again one file at a time, so each fault is reported with the smallest input that shows it,
and the sweep goes on after it. `--prefix` keeps the first bytes of the input (a target's selector
byte) as they are. The sweep stops after `--seconds`; the random seed only orders the mutants.
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile
import time

WORDS32 = [0, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x00FFFFFF, 0x10000000]
WORDS16 = [0, 0xFFFF, 0x7FFF, 0x8000]


def mutants(data, keep, step, bits):
    yield "empty", data[:keep]
    for cut in range(keep, len(data), step):
        yield f"cut{cut}", data[:cut]
    for at in range(keep, len(data)):
        for value in (0x00, 0xFF):
            if data[at] != value:
                yield f"byte{at}={value:02x}", data[:at] + bytes([value]) + data[at + 1:]
        if bits:
            for bit in range(8):
                yield f"bit{at}.{bit}", data[:at] + bytes([data[at] ^ (1 << bit)]) + data[at + 1:]
    for at in range(keep, len(data) - 1, 2):
        for value in WORDS16:
            yield f"word{at}={value:x}", data[:at] + struct.pack("<H", value) + data[at + 2:]
    for at in range(keep, len(data) - 3, 4):
        for value in WORDS32:
            yield f"long{at}={value:x}", data[:at] + struct.pack("<I", value) + data[at + 4:]


def run(target, files, timeout):
    # Undefined behaviour stops the run as a crash does, so it is reported too.
    env = dict(os.environ)
    env.setdefault("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1")
    proc = subprocess.run([target, f"-timeout={timeout}", "-rss_limit_mb=2048", *files],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, check=False)
    return proc.returncode, proc.stderr.decode(errors="replace")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("target")
    parser.add_argument("seed")
    parser.add_argument("--prefix", type=int, default=0)
    parser.add_argument("--step", type=int, default=1)
    parser.add_argument("--bits", action="store_true")
    parser.add_argument("--seconds", type=float, default=600)
    parser.add_argument("--batch", type=int, default=200)
    parser.add_argument("--timeout", type=int, default=10)
    parser.add_argument("--random-seed", type=int, default=1)
    parser.add_argument("--out", default="sweep-faults")
    args = parser.parse_args()

    data = open(args.seed, "rb").read()
    cases = list(mutants(data, args.prefix, args.step, args.bits))
    random.Random(args.random_seed).shuffle(cases)
    os.makedirs(args.out, exist_ok=True)
    end = time.monotonic() + args.seconds
    done = faults = 0
    with tempfile.TemporaryDirectory() as work:
        for first in range(0, len(cases), args.batch):
            if time.monotonic() > end:
                break
            batch = cases[first:first + args.batch]
            paths = []
            for n, (_, bytes_) in enumerate(batch):
                path = os.path.join(work, f"m{n}")
                with open(path, "wb") as f:
                    f.write(bytes_)
                paths.append(path)
            code, _ = run(args.target, paths, args.timeout)
            if code != 0:
                for (name, bytes_), path in zip(batch, paths):
                    code, err = run(args.target, [path], args.timeout)
                    if code != 0:
                        faults += 1
                        keep = os.path.join(args.out, f"{os.path.basename(args.seed)}.{name}")
                        with open(keep, "wb") as f:
                            f.write(bytes_)
                        summary = [l for l in err.splitlines() if "ERROR" in l or "SUMMARY" in l or ": " in l][:3]
                        print(f"FAULT {name}: {keep}\n  " + "\n  ".join(summary), flush=True)
            done += len(batch)
    print(f"{done} of {len(cases)} mutants run, {faults} faults", flush=True)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
