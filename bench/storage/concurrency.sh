#!/bin/bash
# Starts two (or three) qxctl writers on different fields at the same time
# and counts the rounds in which an update was lost.
# Usage: concurrency.sh [TRIES] [WRITERS: 2 or 3]   (QXCTL=path/to/qxctl)
set -u
. "$(dirname "$0")/common.sh"
tries=${1:-100}
writers=${2:-2}
pointer_offset=$((872 + 71678)) scroll_offset=$((872 + 71672)) dblclick_offset=$((872 + 71676))

"$QXCTL" set pointer 1 >/dev/null || exit 1
lost=0 errors=0
for ((i = 1; i <= tries; i++)); do
    pointer=$((2 + i % 18)) scroll=$((1 + i % 10)) dblclick=$((200 + 10 * (i % 70)))
    "$QXCTL" set pointer $pointer >/dev/null 2>&1 & a=$!
    "$QXCTL" set scroll $scroll >/dev/null 2>&1 & b=$!
    c=
    if [ "$writers" = 3 ]; then
        "$QXCTL" set dblclick $dblclick >/dev/null 2>&1 & c=$!
    fi
    for p in $a $b $c; do
        wait $p || errors=$((errors + 1))
    done
    ok=1
    [ "$(field 1 $pointer_offset)" = $pointer ] || ok=0
    [ "$(field 1 $scroll_offset)" = $scroll ] || ok=0
    if [ "$writers" = 3 ] && [ "$(field 1 $dblclick_offset)" != $dblclick ]; then ok=0; fi
    [ $ok = 1 ] || lost=$((lost + 1))
done
echo "concurrent writers ($writers): tries $tries, failures $lost (rounds with a lost update)," \
     "commands that failed $errors"
