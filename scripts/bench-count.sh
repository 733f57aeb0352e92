#!/usr/bin/env bash
# Instruction counts of every benchmark step beside its floor, under callgrind: they do not
# move with the machine's load. Prints the table of the toolbar's share of each floor. The rows
# on 100,000 windows run only a few times: their set-up alone takes minutes under valgrind.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
out=$(mktemp -d)
valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/cg.%p" \
  "$build/bin/vantorix_bench" --count >/dev/null 2>"$out/valgrind.log"
python3 - "$out" <<'PY'
import glob, re, sys
counts = {}
for f in glob.glob(sys.argv[1] + "/cg.*"):
    text = open(f, errors="replace").read()
    # Each section is named "STEP x TIMES": the times it ran.
    part = re.search(r"^desc: Trigger: Client Request: (.+) x (\d+)$", text, re.M)
    total = re.search(r"^totals: (\d+)", text, re.M)
    if part and total:
        counts[part.group(1)] = int(total.group(1)) / int(part.group(2))
print(f"{'step':22} {'instructions':>14} {'floor':>14}   toolbar's share of the floor")
for name, n in sorted(counts.items()):
    if "Floor" in name:
        continue
    base, _, arg = name.partition("/")
    floor = counts.get(base + "Floor" + ("/" + arg if arg else ""))
    if floor:
        print(f"{name:22} {n:14.0f} {floor:14.0f}   {100 * (n - floor) / floor:6.1f} %")
PY
rm -rf "$out"
