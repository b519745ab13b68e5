#!/usr/bin/env bash
# Runs each libFuzzer target for the given seconds, as many at once as there are cores. The
# targets come from a clang build with -DRECORY_FUZZ=ON (default: one made here, engine only).
#   bash scripts/fuzz.sh [seconds each] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
BUILD=${2:-}
if [ -z "$BUILD" ]; then
  BUILD=build-fuzz
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRECORY_GUI=OFF -DRECORY_TESTS=OFF -DRECORY_BENCH=OFF -DRECORY_TOOLS=OFF -DRECORY_FUZZ=ON \
    -DRECORY_SANITIZE=address,undefined
  cmake --build "$BUILD" -j "${JOBS:-$(nproc)}"
fi
JOBS=${JOBS:-$(nproc)}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

run_one() {  # target -> exit status; its last lines are printed when it ends
  local f=$1 name
  name=$(basename "$f")
  local corpus="$BUILD/corpus/$name"
  mkdir -p "$corpus"
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  # A temporary folder of its own, removed with the logs, so that a run that ends in a crash
  # leaves no file of its input behind either.
  mkdir -p "$logs/tmp-$name"
  TMPDIR="$logs/tmp-$name" "$f" -max_total_time="$SECONDS_EACH" -rss_limit_mb=4096 -max_len=262144 \
    "$corpus" "${seeds[@]}" > "$logs/$name.log" 2>&1
}

shopt -s nullglob
pids=() names=()
failed=0
for f in "$BUILD"/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  echo "fuzzing $(basename "$f") for ${SECONDS_EACH}s"
  run_one "$f" &
  pids+=($!) names+=("$(basename "$f")")
  # At most JOBS at once: wait for the oldest before starting another.
  if [ ${#pids[@]} -ge "$JOBS" ]; then
    wait "${pids[0]}" || { echo "fuzz target ${names[0]} failed"; failed=1; }
    tail -n 5 "$logs/${names[0]}.log"
    pids=("${pids[@]:1}") names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { echo "fuzz target ${names[$i]} failed"; failed=1; }
  tail -n 5 "$logs/${names[$i]}.log"
done
[ "$failed" = 0 ] || exit 1
echo "fuzzing done"
