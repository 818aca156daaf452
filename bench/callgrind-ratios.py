#!/usr/bin/env python3
"""Instruction counts of node_bench's cases under callgrind, and the library's ratios.

    bench/callgrind-ratios.py [build/default/bench/node_bench]

Runs node_bench --callgrind under valgrind --tool=callgrind (Debian package valgrind),
which dumps the counters once per case, reads the dumps and prints, per formatter row,
instructions per node for the library (fresh and reused buffer), swprintf and {fmt},
the ratios library / peer and their geometric means; then instructions per parse for
every keyword. Instruction counts do not depend on the machine's load, so the figures
repeat exactly from run to run.
"""
import glob
import math
import os
import re
import subprocess
import sys
import tempfile

TRIGGER = "desc: Trigger: Client Request: "
VARIANTS = ["fresh", "reused", "swprintf", "fmt", "fmt-reused"]


def geomean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else 0.0


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/default/bench/node_bench"
    with tempfile.TemporaryDirectory() as work:
        # Valgrind 3.19 cannot read clang's DWARF 5; the counts need no debug info.
        stripped = os.path.join(work, "node_bench")
        subprocess.run(["objcopy", "--strip-debug", binary, stripped], check=True)
        out = os.path.join(work, "callgrind.out")
        run = subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, stripped, "--callgrind"],
            capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(run.stdout + run.stderr)
        iterations = int(re.search(r"iterations (\d+)", run.stdout).group(1))
        counts = {}
        # One dump per case, numbered in the order the cases ran.
        dumps = [p for p in glob.glob(out + ".*") if p.rsplit(".", 1)[1].isdigit()]
        for path in sorted(dumps, key=lambda p: int(p.rsplit(".", 1)[1])):
            name, total = None, None
            with open(path) as dump:
                for line in dump:
                    if line.startswith(TRIGGER):
                        name = line[len(TRIGGER):].strip()
                    elif line.startswith("summary: ") or line.startswith("totals: "):
                        total = int(line.split()[1])
            if name is not None and total is not None:
                counts[name] = total / iterations

    rows = []
    for name in counts:
        parts = name.split(" ")
        if parts[0] == "format" and parts[1] not in rows:
            rows.append(parts[1])
    print("Formatter rows, instructions per node; ratios library / peer")
    print("%-12s %8s %8s %8s %8s %8s %8s %8s %8s %8s" % (
        "row", "fresh", "reused", "swprintf", "fmt", "fmt-reu", "fr/swpr", "fr/fmt", "reu/swpr", "reu/fmt"))
    ratios = {key: [] for key in ("fs", "ff", "rs", "rf")}
    for row in rows:
        c = [counts["format %s %s" % (row, v)] for v in VARIANTS]
        r = (c[0] / c[2], c[0] / c[3], c[1] / c[2], c[1] / c[4])
        for key, value in zip(("fs", "ff", "rs", "rf"), r):
            ratios[key].append(value)
        print("%-12s %8.0f %8.0f %8.0f %8.0f %8.0f %8.2f %8.2f %8.2f %8.2f" % ((row,) + tuple(c) + r))
    print("%-12s %44s %8.2f %8.2f %8.2f %8.2f" % (
        "geomean", "", geomean(ratios["fs"]), geomean(ratios["ff"]), geomean(ratios["rs"]), geomean(ratios["rf"])))
    print("highest fresh / swprintf: %.2f (%s)" % max(zip(ratios["fs"], rows)))
    print()
    print("Parser keywords, instructions per node (parameter text copied, node parsed and released)")
    parses = [(name[6:], value) for name, value in counts.items() if name.startswith("parse ")]
    for keyword, value in parses:
        print("%-24s %8.0f" % (keyword, value))
    print("%-24s %8.0f" % ("geomean", geomean([value for _, value in parses])))


if __name__ == "__main__":
    main()
