#!/bin/bash
# Kills a saving "qxctl set rate" at random moments (kill -9), then checks
# that the store passes its integrity check, that the five stored profiles
# agree on the polling rate and that every profile file is whole.
# Usage: kill_save.sh [TRIES]   (QXCTL=path/to/qxctl to choose the program)
set -u
. "$(dirname "$0")/common.sh"
tries=${1:-300}
size=109816
rate_offset=72556

"$QXCTL" set rate 125 >/dev/null || exit 1
start=$(date +%s%N)
"$QXCTL" set rate 250 >/dev/null || exit 1
run_us=$((($(date +%s%N) - start) / 1000))

damaged=0 mixed=0 bad_files=0 failures=0
for ((i = 1; i <= tries; i++)); do
    rate=$((i % 2 ? 500 : 1000))
    "$QXCTL" set rate $rate >/dev/null 2>&1 &
    pid=$!
    sleep "$(awk -v us=$((RANDOM * run_us / 32768)) 'BEGIN { printf "%.6f", us / 1e6 }')"
    kill -9 $pid 2>/dev/null
    wait $pid 2>/dev/null
    bad=0
    if [ "$(sqlite3 "$db" 'PRAGMA integrity_check')" != ok ]; then
        damaged=$((damaged + 1)); bad=1
    fi
    rates=$(for n in 1 2 3 4 5; do field $n $rate_offset; done | sort -u | wc -l)
    if [ "$rates" != 1 ]; then
        mixed=$((mixed + 1)); bad=1
    fi
    for f in "$profiles"/*.pfd; do
        if [ "$(stat -c %s "$f")" != $size ]; then
            bad_files=$((bad_files + 1)); bad=1
        fi
    done
    failures=$((failures + bad))
done
echo "kill during save: tries $tries, failures $failures" \
     "(damaged store $damaged, profiles with different rates $mixed, wrong-size files $bad_files)," \
     "one save takes ${run_us} us"
