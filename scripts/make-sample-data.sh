#!/usr/bin/env bash
# Writes the sample backup of a "Sample iPhone" into <build>/sample-data/MobileSync/Backup/<udid>/,
# the folder the application takes as its data location to offer the sample in its backup list.
# Builds the make-sample-backup tool first when needed (configuring <build> when it is not yet).
# Running it again gives the same files. Prints the data location on the last line.
#
#   scripts/make-sample-data.sh [build folder] [--ios9]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
layout=()
for arg in "$@"; do
  case "$arg" in
    --ios9) layout=(--ios9) ;;
    -*) echo "usage: $0 [build folder] [--ios9]" >&2; exit 2 ;;
    *) build="$arg" ;;
  esac
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target make-sample-backup -j4

tool="$build/tools/make-sample-backup/make-sample-backup"
udid="$("$tool" "${layout[@]}" --print-udid)"
data="$build/sample-data"
backups="$data/MobileSync/Backup"
dest="$backups/$udid"
partial="$backups/.$udid.partial"

# Written beside the old sample and then swapped in, so a failed run leaves the old one whole.
mkdir -p "$backups"
rm -rf "$partial"
"$tool" "${layout[@]}" "$partial" >/dev/null
rm -rf "$dest"
mv "$partial" "$dest"
echo "$data"
