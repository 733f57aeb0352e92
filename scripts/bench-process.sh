#!/usr/bin/env bash
# Whole processes beside their floors (bench/process_floor.cpp): `vantorix draw` and `vantorix
# run` of an example, each paired with its floor run just before it, RUNS times (default 20);
# prints the medians of CPU time (user + system) and the ratio. The module checker's verdicts go
# to a temporary cache folder, filled by one run first, as a user's is after the first run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
runs=${2:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache"
v="$build/bin/vantorix" f="$build/bin/vantorix_floor" example="$here/examples/layout-and-commands.session"
"$v" draw --tab 2 -o "$work/warm.png" >/dev/null
python3 - "$runs" "$work" "$v" "$f" "$example" <<'PY'
import os, statistics, sys
runs, work, v, f, example = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
rows = [("draw --tab 2", [v, "draw", "--tab", "2", "-o", work + "/a.png"], [f, "draw", work + "/b.png"]),
        ("run layout-and-commands", [v, "run", example], [f, "run", example])]
def cpu(argv):
    pid = os.fork()
    if pid == 0:
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1); os.dup2(null, 2)
        os.execv(argv[0], argv)
    _, status, ru = os.wait4(pid, 0)
    if status != 0: sys.exit(f"{argv} failed: {status}")
    return (ru.ru_utime + ru.ru_stime) * 1000
print(f"{'process':26} {'CPU ms':>8} {'floor ms':>9}   ratio")
for name, step, floor in rows:
    pairs = [(cpu(floor), cpu(step)) for _ in range(runs)]
    s = statistics.median(p[1] for p in pairs); fl = statistics.median(p[0] for p in pairs)
    print(f"{name:26} {s:8.1f} {fl:9.1f}   {s / fl:5.2f}")
PY
