#!/usr/bin/env bash
# Builds the application (installing what is missing) and starts it. By default it first writes
# a sample backup of a "Sample iPhone" (messages, contacts, calls, photos, a video, a voice memo,
# attachments; some of them deleted) into build/sample-data and starts the program with that
# folder as its data location, so the backup list offers it even without a phone or a backup.
#   bash scripts/run.sh            the sample backup
#   bash scripts/run.sh --real     the user's own data location (~/.local/share/MobileSync/Backup)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target recory make-sample-backup
if [ "${1:-}" = "--real" ]; then
  shift
  exec ./build/app/recory "$@"
fi
data="$(bash scripts/make-sample-data.sh build | tail -n 1)"
exec ./build/app/recory --data-dir "$data" "$@"
