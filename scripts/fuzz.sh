#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60), or its own
# shorter limit, starting from its seed corpus in the repository ("-": none). A crash fails the
# run and leaves its input in build-fuzz/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$here/build-fuzz"
"$here/scripts/setup.sh" "$build" -DVTB_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# The fuzz build runs under the sanitizers throughout; fontconfig's configuration lives as long
# as the process (see lsan.supp).
export LSAN_OPTIONS=suppressions="$here/scripts/lsan.supp":print_suppressions=0
# The module checker's verdicts of the fuzzed sessions stay in the fuzz build, not the user's cache.
export XDG_CACHE_HOME="$build/cache"
# The longest input each target is given (0 leaves it to libFuzzer, which goes by the corpus), a
# dictionary of the input's words or "-", and at most how long it runs. Tables are fuzzed up to
# 64 KiB, room for many data blocks and the larger block sizes. Seed corpora are folders
# separated by ":", or "-" for none.
# target            seed corpus                        max_len  dictionary                at most (s)
targets=(
  "fuzz_profile     host/profile/fuzz/corpus           0        -"
  "fuzz_tablabel    host/paradox/fuzz/corpus           65536    -"
  "fuzz_paths       host/emu/fuzz/corpus               0        host/emu/fuzz/paths.dict"
  "fuzz_session     app/fuzz/corpus                    0        app/fuzz/session.dict"
  "fuzz_play        app/fuzz/play_corpus:examples      0        app/fuzz/session.dict"
  "fuzz_desktop     app/fuzz/desktop_corpus            0        -"
  "fuzz_module      -                                  0        -                         30"  # a process per input: slow, and its input is patches
)
# Each target is one process of one core and runs for its own time, so they run side by side,
# as many at once as the machine has cores (FUZZ_JOBS to say fewer): the stage lasts as long
# as its longest target, not the sum of them.
jobs=${FUZZ_JOBS:-$(nproc)}
fuzz_one() {
  local name=$1 seeds=$2 max_len=$3 dict=$4 limit=${5:-}
  local run=$seconds
  if [ -n "$limit" ] && [ "$limit" -lt "$run" ]; then run=$limit; fi
  local bin="$build/bin/$name"
  if [ ! -x "$bin" ]; then
    echo "== $name: not built" >"$build/$name.summary"; return 1
  fi
  local work="$build/corpus/$name"
  mkdir -p "$work" "$build/crashes"
  if [ "$seeds" != "-" ]; then
    IFS=: read -r -a seed_dirs <<<"$seeds"
    for s in "${seed_dirs[@]}"; do cp -r "$here/$s"/. "$work"/ 2>/dev/null || true; done
  fi
  local flags=(-max_total_time="$run" -max_len="$max_len" -timeout=30 -print_final_stats=1
               -artifact_prefix="$build/crashes/$name-")
  [ "$dict" != "-" ] && flags+=(-dict="$here/$dict")
  local ok=0
  "$bin" "${flags[@]}" "$work" >"$build/$name.log" 2>&1 || ok=1
  {
    echo "== $name for ${run}s"
    if [ $ok -ne 0 ]; then echo "$name found a fault:"; tail -n 40 "$build/$name.log"; fi
    grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units|stat::average_exec_per_sec|cov:' "$build/$name.log" | tail -n 3
  } >"$build/$name.summary"
  return $ok
}
status=0
names=()
for row in "${targets[@]}"; do
  read -r name seeds max_len dict limit _ <<<"$row"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$name" "$seeds" "$max_len" "$dict" "${limit:-}" &
  names+=("$name")
done
# Each target's summary in the table's order, once all have ended.
wait
for name in "${names[@]}"; do
  cat "$build/$name.summary"
  grep -qE '^(== .*: not built|.* found a fault:)$' "$build/$name.summary" && status=1
done
exit $status
