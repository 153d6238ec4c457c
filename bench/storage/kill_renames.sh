#!/bin/bash
# Kills "qxctl set rate 1000" (after "set rate 500") exactly at the Nth
# step of its file save (strace fault injection): each of the six files it
# writes beside their places (linkat: five profiles and the manifest) and
# each of the six moves into place (rename: the manifest, then the five
# profiles). Then loses the settings store and lets "qxctl show" recover:
# counts the rounds whose five profiles do not agree (a set no save wrote)
# and the files left behind.
# Usage: kill_renames.sh [ROUNDS]   (QXCTL=path/to/qxctl; needs strace)
set -u
. "$(dirname "$0")/common.sh"
command -v strace >/dev/null || { echo "strace is needed" >&2; exit 1; }
rounds=${1:-2}
rate_offset=72556

tries=0 mixed=0 strays=0 failed=0 killed=0
for ((r = 1; r <= rounds; r++)); do
    for step in linkat:{1..6} rename:{1..6}; do
        call=${step%:*} n=${step#*:}
        tries=$((tries + 1))
        rm -rf "$XDG_CONFIG_HOME/Vantorgmmouse" "$profiles"
        "$QXCTL" set rate 500 >/dev/null 2>&1 || exit 1
        strace -f -qq -o /dev/null -e trace=$call -e inject=$call:signal=KILL:when=$n \
            "$QXCTL" set rate 1000 >/dev/null 2>&1
        [ $? -ge 128 ] && killed=$((killed + 1))
        # The store is damaged afterwards: only the files are left.
        rm -f "$db" "$db-wal" "$db-shm"
        "$QXCTL" show >/dev/null 2>&1 || failed=$((failed + 1))
        rates=$(for k in 1 2 3 4 5; do field $k $rate_offset; done | sort -u | wc -l)
        [ "$rates" = 1 ] || mixed=$((mixed + 1))
        left=$(ls -A "$profiles" | grep -cEv '^PM3Profile[1-5]\.pfd$|_Macros$|^PM3Profiles\.manifest$')
        strays=$((strays + left))
    done
done
echo "kill at each step of a file save (six writes, six moves): tries $tries (killed $killed)," \
     "mixed profile sets after recovery $mixed, files left behind $strays, failed reads $failed"
