#!/usr/bin/env bash
# Times the manifest load of manifest_bench and of the Python reference on the same cached
# Manifest.db and prints both and their ratio.
# Usage: bench/manifest_compare.sh <cache folder> [rows] (BENCH_BIN: the manifest_bench binary)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:?usage: manifest_compare.sh <cache folder> [rows]}
rows=${2:-1300000}
bin=${BENCH_BIN:-build/bench/manifest_bench}
ours=$("$bin" "$folder" "$rows")
echo "$ours"
theirs=$(python3 bench/manifest_python.py "$folder/Manifest-$rows.db")
echo "$theirs"
seconds() { sed -n 's/.* seconds=\([0-9.]*\).*/\1/p' | head -n 1; }
a=$(echo "$ours" | grep '^rows/s' | seconds)
b=$(echo "$theirs" | grep '^rows/s' | seconds)
awk -v a="$a" -v b="$b" 'BEGIN { printf "ratio: python %.2f s / ours %.2f s = %.1fx faster\n", b, a, b / a }'
