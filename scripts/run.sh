#!/usr/bin/env bash
# The run command: installs what is missing, builds, and shows the suite at
# work with qxctl. When no real mouse is attached it starts the simulated
# mouse and writes the profiles into it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
bin=build/default/bin

echo "== qxctl show"
"$bin/qxctl" show

if [ -x "$bin/qxmouse-sim" ] && ! "$bin/qxctl" devices >/dev/null 2>&1; then
  echo "== no mouse found: starting the simulated mouse"
  # A private folder: the simulator refuses one that others may write to.
  sockdir=$(mktemp -d)
  sock="$sockdir/sim.sock"
  "$bin/qxmouse-sim" serve --socket "$sock" &
  sim=$!
  trap 'kill $sim 2>/dev/null || true; rm -rf "$sockdir"' EXIT
  for _ in $(seq 50); do [ -S "$sock" ] && break; sleep 0.1; done
  echo "== qxctl --device sim:$sock devices"
  "$bin/qxctl" --device "sim:$sock" devices
  echo "== qxctl --device sim:$sock apply"
  "$bin/qxctl" --device "sim:$sock" apply
  echo "== what the mouse received (qxmouse-sim log)"
  "$bin/qxmouse-sim" log --socket "$sock" | cut -c1-72
  "$bin/qxmouse-sim" stop --socket "$sock" || true
fi
