#!/usr/bin/env bash
# Builds everything and runs every test, in three builds:
#  1. the main build (all layers, optimised) and its tests;
#  2. the engine, parsers and voice again with clang under AddressSanitizer+UndefinedBehaviorSanitizer,
#     their tests, and the libFuzzer targets (built in the same tree) for a short while each;
#  3. the tests that start threads again under ThreadSanitizer.
# Each run of tests must leave the temporary folder and the home folder as it found them.
# Every test carries its own time bound (tests/CMakeLists.txt: longer in a sanitizer's build, and
# longer than every wait and hang guard inside the test); CTest's --timeout below bounds only a
# test that would name none.
# Compiler output is reused through ccache within a run and between runs on one machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
JOBS=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=1
step() { echo "== $1 ($(date +%H:%M:%S))"; }
# Runs a command with TMPDIR set to a new empty folder and HOME (with the desktop's settings, cache
# and data folders in it) to another, and fails when the command fails or leaves anything in
# either: every test and fuzz run removes what it makes, also when it fails, and neither reads nor
# writes the user's own home. The session's runtime folder is a new one too, removed afterwards
# (the audio client keeps its folder there), so no test reaches the desktop's own services.
# Builds and the install step keep the real home.
leaves_nothing() {
  local scratch home runtime status=0 left
  scratch=$(mktemp -d)
  home=$(mktemp -d)
  runtime=$(mktemp -d)
  TMPDIR=$scratch HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$runtime "$@" || status=$?
  rm -rf "$runtime"
  for folder in "temporary:$scratch" "home:$home"; do
    left=$(cd "${folder#*:}" && find . -mindepth 1)
    rm -rf "${folder#*:}"
    if [ -n "$left" ]; then
      printf 'left in the %s folder by %s:\n%s\n' "${folder%%:*}" "$*" "$left"
      [ "$status" != 0 ] || status=1
    fi
  done
  return "$status"
}

step "main build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release}
cmake --build build -j "$JOBS"
step "main tests"
leaves_nothing ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 900

if [ "${RECORY_SKIP_SANITIZERS:-0}" != 1 ]; then
  fuzz=OFF
  [ "${RECORY_SKIP_FUZZ:-0}" != 1 ] && fuzz=ON
  step "AddressSanitizer+UndefinedBehaviorSanitizer build"
  CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
        -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DRECORY_GUI=OFF \
        -DRECORY_BENCH=OFF -DRECORY_TOOLS=OFF -DRECORY_FUZZ=$fuzz -DRECORY_SANITIZE=address,undefined
  cmake --build build-asan -j "$JOBS"
  step "AddressSanitizer+UndefinedBehaviorSanitizer tests"
  leaves_nothing ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 900
  if [ "$fuzz" = ON ]; then
    step "fuzz targets"
    leaves_nothing bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}" build-asan
  fi

  step "ThreadSanitizer build (tests that start threads)"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRECORY_GUI=OFF -DRECORY_BENCH=OFF \
        -DRECORY_TOOLS=OFF -DRECORY_SANITIZE=thread -DRECORY_THREAD_TESTS_ONLY=ON
  cmake --build build-tsan -j "$JOBS"
  step "ThreadSanitizer tests"
  leaves_nothing ctest --test-dir build-tsan --output-on-failure -j "$JOBS" --timeout 900
fi
step "all tests passed"
