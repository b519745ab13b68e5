#!/usr/bin/env bash
# Builds everything and runs every test: the main build (all layers), then the engine and
# parsers again under AddressSanitizer+UndefinedBehaviorSanitizer and under ThreadSanitizer,
# then the fuzz targets for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
JOBS=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release}
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 900 --repeat until-pass:2

if [ "${RECORY_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRECORY_GUI=OFF -DRECORY_BENCH=OFF \
        -DRECORY_TOOLS=OFF -DRECORY_SANITIZE=address,undefined
  cmake --build build-asan -j "$JOBS"
  ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 900

  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRECORY_GUI=OFF -DRECORY_BENCH=OFF \
        -DRECORY_TOOLS=OFF -DRECORY_SANITIZE=thread
  cmake --build build-tsan -j "$JOBS"
  ctest --test-dir build-tsan --output-on-failure -j "$JOBS" --timeout 900
fi

if [ "${RECORY_SKIP_FUZZ:-0}" != 1 ] && [ -x scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
fi
