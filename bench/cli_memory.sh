#!/usr/bin/env bash
# Peak memory of "dazovu-cli summary" on a 20-hour flight (72,000 samples at one a second),
# against the same command on a 10-sample flight (the Qt and program baseline).
#   bench/cli_memory.sh [build-dir]
set -euo pipefail
dir=${1:-build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$dir/bin/kvgen" --samples 72000 "$tmp/long.kvc"
"$dir/bin/kvgen" --samples 10 "$tmp/short.kvc"
peak() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
}
export QT_QPA_PLATFORM=offscreen
base=$(peak "$dir/bin/dazovu-cli" summary "$tmp/short.kvc")
long=$(peak "$dir/bin/dazovu-cli" summary "$tmp/long.kvc")
size=$(( $(stat -c %s "$tmp/long.kvc") / 1024 ))
echo "flight file:                 ${size} KB"
echo "baseline (10 samples):       ${base} KB peak"
echo "72,000 samples:              ${long} KB peak"
awk -v l="$long" -v b="$base" -v s="$size" 'BEGIN {
  printf "above baseline:              %d KB = %.2f x the file size (target: under 3)\n", l-b, (l-b)/s }'
