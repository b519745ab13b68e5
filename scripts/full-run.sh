#!/usr/bin/env bash
# One whole recovery through the real program in a virtual X display: builds the full-run test
# and runs it under xvfb-run with the X11 platform. It starts the program, picks the sample
# backup, scans it, saves everything into a scratch folder and checks the saved files; a picture
# of the window at each stage is kept (default build/full-run-shots). RECORY_FULLRUN_LANGUAGE
# names the language to run in (a language folder such as "ar"; default the program's own).
#   bash scripts/full-run.sh [shots folder]
set -euo pipefail
cd "$(dirname "$0")/.."
shots="${1:-${RECORY_FULLRUN_SHOTS:-build/full-run-shots}}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j4 --target shell_FullRun_test
mkdir -p "$shots"
shots="$(cd "$shots" && pwd)"
rm -f "$shots"/*.png
status=0
RECORY_SERVICES_OFFLINE=1 RECORY_FULLRUN_SHOTS="$shots" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  ./build/tests/app/shell/shell_FullRun_test || status=$?
echo "Pictures of each stage: $shots"
exit "$status"
