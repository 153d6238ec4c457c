#!/usr/bin/env bash
# How far the pauses of a macro played through /dev/uinput are off: runs the
# uinput virtual-machine case (scripts/uinput-vm-test.sh) and, from the time
# stamps the kernel gave the virtual keyboard's reports, prints the error of
# every pause the macro asks for (measured gap minus asked pause), p50 and
# p95 in ms, for the macro player of the test tool and for the monitor. The machine is emulated (QEMU without KVM), so the figure is an
# upper bound for real hardware.
#
#   bench/uinput/uinput-vm-bench.sh [--bin-dir DIR] [--runs N]
set -euo pipefail

here="$(cd "$(dirname "$0")/../.." && pwd)"
bin_dir="$here/build/default/bin"
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --bin-dir) bin_dir="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    *) echo "usage: $0 [--bin-dir DIR] [--runs N]" >&2; exit 1 ;;
  esac
done

work="$(mktemp -d /tmp/qx-uinput-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
for run in $(seq "$runs"); do
  status=0
  bash "$here/scripts/uinput-vm-test.sh" --bin-dir "$bin_dir" --report "$work/report-$run.txt" \
    >"$work/test-$run.log" 2>&1 || status=$?
  if [ "$status" = 77 ]; then
    grep SKIPPED "$work/test-$run.log"
    exit 0
  fi
  [ "$status" = 0 ] || echo "run $run: the test failed (exit $status); its gaps count all the same" >&2
done

# The error of each pause, sorted; nearest-rank percentiles. Two players:
# the macro player driven by the test tool, and the monitor (qxmon) playing
# the macro of a button press.
echo "uinput macro pauses in a QEMU (TCG) machine, $runs runs"
for who in play monitor; do
  cat "$work"/report-*.txt 2>/dev/null | awk -v who="$who" '$1 == who && $2 == "report" {
    split($4, g, "="); split($5, a, "="); if (a[2] > 0) printf "%.3f\n", g[2] - a[2] }' |
    sort -n >"$work/errors.txt"
  count="$(wc -l <"$work/errors.txt")"
  if [ "$count" = 0 ]; then
    echo "  $who: no pauses were measured"
    continue
  fi
  rank() { sed -n "$(awk -v n="$count" -v p="$1" 'BEGIN { r = int(n * p / 100 + 0.999999); print (r < 1 ? 1 : r) }')p" "$work/errors.txt"; }
  case "$who" in play) label="macro player (test tool)" ;; *) label="monitor (qxmon, button press)" ;; esac
  echo "  $label: $count pauses; error (measured - asked) p50 $(rank 50) ms, p95 $(rank 95) ms," \
       "min $(head -n 1 "$work/errors.txt") ms, max $(tail -n 1 "$work/errors.txt") ms"
done
