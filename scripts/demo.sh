#!/usr/bin/env bash
# Starts DAZOVU with the instrument simulator on COM1: the simulator sends a sample flight each
# time the program opens the port. Called by ./run --demo after the build; extra arguments go
# to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${DAZOVU_BUILD_DIR:-build}/bin

runtime=${XDG_RUNTIME_DIR:-/tmp}
link="$runtime/dazovu-demo-com1"
work=$(mktemp -d "${TMPDIR:-/tmp}/dazovu-demo.XXXXXX")
sim_pid=

cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A fresh flight each run when the generator is there, else the one kept with the tests.
flight="$work/demo-flight.kvc"
if [ -x "$bin/kvgen" ]; then
  "$bin/kvgen" --samples 600 --interval 5 --seed "$((RANDOM % 1000 + 1))" "$flight"
else
  cp tests/data/sample-flight.kvc "$flight"
fi

# The simulator announces itself with "ready PATH" once the link exists. Its stdin is
# /dev/null: it runs until we stop it; uploads from the program land in the work folder.
"$bin/kavrin-sim" --link "$link" --send-on-open "$flight" --delay-ms 700 \
  --save-dir "$work" </dev/null >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  grep -q '^ready ' "$work/sim.log" 2>/dev/null && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.log" >&2; exit 1; }
  sleep 0.05
done
grep -q '^ready ' "$work/sim.log" || { echo "kavrin-sim did not start" >&2; exit 1; }

echo "Demo: COM1 bis COM4 sind mit dem Kavrin-Simulator verbunden ($link). Auf der Seite COM \"KV>PC\" drücken, der Simulator sendet dann einen Beispielflug."
# Every COM name leads to the simulator, whichever port the stored settings select.
"$bin/dazovu" --port "COM1=$link" --port "COM2=$link" --port "COM3=$link" --port "COM4=$link" "$@"
