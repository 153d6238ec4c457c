#!/usr/bin/env bash
# The run command: installs what is missing and builds only the programs it
# runs, with what they load beside them. With a display it opens the
# configuration window (qxcfg) with the tray monitor (qxmon) beside it;
# without one it shows the suite at work with qxctl. When no real mouse is
# attached, the simulated mouse stands in.
#
#   scripts/run.sh                        build and run
#   scripts/run.sh --print-targets MODE   print the build targets of MODE
#                                         (windowed or headless) and stop
set -euo pipefail
cd "$(dirname "$0")/.."

# The programs each mode starts, and what they read or load at run time:
# qx_runtime is the build's one list of modules and data files, the same
# list the install puts beside the programs.
targets_of() {
  case "$1" in
    windowed) echo qxctl qxmouse-sim qxcfg qxmon qx_runtime ;;
    headless) echo qxctl qxmouse-sim qx_ui_local ;;
    *) echo "run.sh: unknown mode $1 (windowed or headless)" >&2; return 2 ;;
  esac
}
if [ "${1:-}" = "--print-targets" ]; then
  targets_of "${2:-windowed}"
  exit
fi

bash scripts/deps.sh
cmake --preset default >/dev/null
bin=build/default/bin

windowed=0
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then windowed=1; fi
mode=headless
if [ "$windowed" -eq 1 ]; then mode=windowed; fi
read -r -a targets <<<"$(targets_of "$mode")"
cmake --build --preset default -j "$(nproc)" --target "${targets[@]}"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "${sock:-}" ]; then "$bin/qxmouse-sim" stop --socket "$sock" >/dev/null 2>&1 || true; fi
  if [ -n "${sockdir:-}" ]; then rm -rf "$sockdir"; fi
}
trap cleanup EXIT

sock=""
if ! "$bin/qxctl" devices >/dev/null 2>&1; then
  echo "== no mouse found: starting the simulated mouse"
  # A private folder: the simulator refuses one that others may write to.
  sockdir=$(mktemp -d)
  sock="$sockdir/sim.sock"
  "$bin/qxmouse-sim" serve --socket "$sock" &
  pids+=($!)
  for _ in $(seq 50); do [ -S "$sock" ] && break; sleep 0.1; done
  export QXMOUSE_DEVICE="sim:$sock"
fi

if [ "$windowed" -eq 1 ]; then
  echo "== qxmon (tray monitor) and qxcfg (the window); close the window to end"
  "$bin/qxmon" &
  pids+=($!)
  "$bin/qxcfg"
  exit 0
fi

echo "== no display: the command line instead"
echo "== qxctl show"
"$bin/qxctl" show
if [ -n "$sock" ]; then
  echo "== qxctl --device sim:$sock devices"
  "$bin/qxctl" --device "sim:$sock" devices
  echo "== qxctl --device sim:$sock apply"
  "$bin/qxctl" --device "sim:$sock" apply
  echo "== what the mouse received (qxmouse-sim log)"
  "$bin/qxmouse-sim" log --socket "$sock" | cut -c1-72
fi
