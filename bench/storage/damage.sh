#!/bin/bash
# Damages the stores in the ways a crash, a disk or a user can, one case at
# a time after "set rate 500" then "set rate 1000", and prints what came
# back (the polling rates of the five stored profiles) and the first thing
# qxctl said. Usage: damage.sh   (QXCTL=path/to/qxctl; root for the full
# disk case, which runs in a mount namespace of its own)
set -u
. "$(dirname "$0")/common.sh"
rate_offset=72556

fresh() {
    rm -rf "$XDG_CONFIG_HOME/Vantorgmmouse" "$profiles"
    "$QXCTL" set rate 500 >/dev/null 2>&1 && "$QXCTL" set rate 1000 >/dev/null 2>&1
}
rates() { for k in 1 2 3 4 5; do printf '%s ' "$(field $k $rate_offset)"; done; }
report() { # case exit-code said
    printf '%-40s exit %s  rates %s\n    %s\n' "$1" "$2" "$(rates)" "${3:-(nothing said)}"
}
run() { # case command...
    local name=$1; shift
    local said code
    said=$("$@" 2>&1 >/dev/null); code=$?
    said=${said%%$'\n'*}
    "$QXCTL" show >/dev/null 2>&1
    report "$name" "$code" "$said"
}

fresh; rm -f "$db" "$db-wal" "$db-shm"
run "store deleted" "$QXCTL" show

fresh; printf 'garbage%.0s' {1..2000} >"$db"; rm -f "$db-wal" "$db-shm"
run "store garbled" "$QXCTL" show

fresh; rm -f "$db" "$db-wal" "$db-shm" "$profiles/PM3Profile3.pfd"
run "store deleted, profile 3 file missing" "$QXCTL" show

fresh; sqlite3 "$db" "UPDATE registry_value SET data = substr(data, 1, 1000)
                      WHERE match_name = lower('PM3Profile2.pfd')"
run "value 2 cut to 1000 bytes" "$QXCTL" show

for damage in deleted truncated garbled zeroed; do
    fresh
    "$QXCTL" set rate 500 >/dev/null 2>&1
    # The holder keeps the database open (as the monitor does) until killed.
    sqlite3 "$db" < <(echo "SELECT count(*) FROM registry_value;"; sleep 5) >/dev/null &
    holder=$!
    sleep 0.3
    "$QXCTL" set rate 1000 >/dev/null 2>&1
    kill -9 $holder 2>/dev/null; wait $holder 2>/dev/null
    case $damage in
    deleted) rm -f "$db-wal" "$db-shm" ;;
    truncated) [ -f "$db-wal" ] && truncate -s 100 "$db-wal" ;;
    garbled) [ -f "$db-wal" ] && head -c 5000 /dev/urandom | dd of="$db-wal" conv=notrunc 2>/dev/null ;;
    zeroed) for f in "$db-wal" "$db-shm"; do
                [ -f "$f" ] && dd if=/dev/zero of="$f" bs=1 count="$(stat -c %s "$f")" 2>/dev/null
            done ;;
    esac
    run "log $damage after the holder was killed" "$QXCTL" show
done

fresh; chmod 0444 "$profiles/PM3Profile2.pfd"
run "profile 2 file 0444, set rate 250" "$QXCTL" set rate 250
echo "    mode afterwards: $(stat -c %a "$profiles/PM3Profile2.pfd")"
chmod 0600 "$profiles/PM3Profile2.pfd"

fresh; chmod 0555 "$profiles"
run "profile folder 0555, set rate 250" "$QXCTL" set rate 250
echo "    mode afterwards: $(stat -c %a "$profiles")"
chmod 0700 "$profiles"

if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
    fresh
    inner=$home/full.sh
    cat >"$inner" <<'INNER'
set -u
folder=$1 qxctl=$2
cp -a "$folder" "$folder.copy" && mount -t tmpfs -o size=2m qx-full "$folder" &&
    cp -a "$folder.copy/." "$folder" || exit 1
dd if=/dev/zero of="$folder/filler" bs=4k 2>/dev/null
said=$("$qxctl" show 2>&1 >/dev/null); code=$?
echo "show: exit $code: ${said%%$'\n'*}"
said=$("$qxctl" set rate 250 2>&1 >/dev/null); code=$?
echo "set rate 250: exit $code: ${said##*$'\n'}"
"$qxctl" show --json 2>/dev/null | grep -o '"pollingRate": *[0-9]*'
INNER
    echo "full settings disk (a 2 MiB file system of its own):"
    unshare -m bash "$inner" "$XDG_CONFIG_HOME/Vantorgmmouse" "$QXCTL" | sed 's/^/    /'
fi
