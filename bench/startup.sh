#!/usr/bin/env bash
# Start-up time of dazovu to its first shown window (offscreen), against a minimal Qt Widgets
# window built the same way. Both quit right after the first show. For a figure that does not
# depend on machine load, run both under valgrind --tool=callgrind and compare the totals.
#   bench/startup.sh [build-dir] [runs]
set -euo pipefail
dir=${1:-build}
runs=${2:-30}
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
cfg=$(mktemp -d)
export XDG_CONFIG_HOME=$cfg
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
measure() {
  for _ in $(seq "$runs"); do
    s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N)
    echo $(( (e - s) / 1000 ))
  done | median
}
"$dir/bin/minimal_window" >/dev/null 2>&1 || true   # warm the caches
DAZOVU_QUIT_AFTER_SHOW=1 "$dir/bin/dazovu" >/dev/null 2>&1 || true
bare=$(measure "$dir/bin/minimal_window" --bare)
base=$(measure "$dir/bin/minimal_window")
prog=$(DAZOVU_QUIT_AFTER_SHOW=1 measure "$dir/bin/dazovu")
rm -rf "$cfg"
ratio=$(awk -v a="$prog" -v b="$base" 'BEGIN {printf "%.2f", a/b}')
echo "bare Qt window (no text):   ${bare} us (median of $runs)"
echo "minimal Qt window (a label): ${base} us (median of $runs)"
echo "dazovu:                      ${prog} us (median of $runs)"
echo "ratio to the minimal window: ${ratio} (target: at most 1.5)"
