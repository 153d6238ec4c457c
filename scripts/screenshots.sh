#!/usr/bin/env bash
# Screenshots of the configuration window as a user sees it: the simulated
# mouse, the monitor and qxcfg in a private X server (Xvfb), every page in
# English, Simplified and Traditional Chinese, the Applications dialog with
# rules and a refused id, the save question, the macro
# manager opened from the function menu (its naming dialog, a recording that
# reached the row limit, the recorded macros with faulty ones marked), the
# MAIN page's function menu with the recorded macros in its submenu, both key
# capture dialogs, the Apply progress bar, and the function menu with a
# submenu and the message dialog of the look test in each language, and the
# monitor's About page and message dialog of its look test. Keys are
# typed with xdotool and recorded through the X11 hook plugin.
# Prints the folder of the PNGs. --check also verifies every image exists
# with the window's size (the CI test).
#
#   scripts/screenshots.sh [--bin DIR] [--out DIR] [--check]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="$here/build/default/bin"
out=""
check=0
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --check) check=1; shift ;;
    *) echo "usage: $0 [--bin DIR] [--out DIR] [--check]" >&2; exit 2 ;;
  esac
done
for tool in Xvfb xdotool import identify; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/deps.sh installs it)" >&2; exit 3; }
done
for program in qxcfg qxmon qxctl qxmouse-sim; do
  [ -x "$bin/$program" ] || { echo "screenshots: $bin/$program is not built" >&2; exit 3; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/qx-screenshots.XXXXXX")"
[ -n "$out" ] || out="$work/png"
mkdir -p "$out"
# Private user folders: the user's own profiles are never touched.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8
unset QX_DATA_DIR QT_QPA_PLATFORM
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
sock="$work/sim.sock"
export QXMOUSE_DEVICE="sim:$sock"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work/home" "$work/run"
}
trap cleanup EXIT

# A private X server on the first free display it finds.
exec 5> "$work/display"
Xvfb -displayfd 5 -screen 0 1100x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

"$bin/qxmouse-sim" serve --socket "$sock" >"$work/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$sock" ] && break; sleep 0.1; done
"$bin/qxmon" >"$work/qxmon.log" 2>&1 &
pids+=($!)
# The window talks to a second simulated mouse whose transfers take 25 ms,
# so that an apply lasts long enough to be seen while it runs.
slow="$work/slow.sock"
"$bin/qxmouse-sim" serve --socket "$slow" --latency-us 25000 >"$work/slow-sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$slow" ] && break; sleep 0.1; done

# Every page shows a profile the user has changed, not the factory one.
q() { "$bin/qxctl" "$@" >/dev/null; }
q set dpi 1 800
q set link 2 off
q set dpi 2 1650 3200
q set dpi-enable 3 off
q set dpi 4 6400
q set led FF6B01
q set brightness 3
q set breath 1
q set pointer 14
q set scroll 5
q set accel 2
q set dblclick 350
q set rate 500
# Every language starts from this profile, whatever the last one recorded.
q export "$work/start.pfd"

pages=(main dpi light info)
languages=(0409 0804 0404)
names=(en zh-CN zh-TW)
shoot() { # window-id file
  sleep 0.4 # let the last click repaint
  import -window "$1" "$out/$2.png"
}
click() { # window-id x y, relative to the window
  xdotool mousemove --window "$1" "$2" "$3" click 1
}
sized_window() { # pid WxH: the program's shown window of that size
  for _ in $(seq 200); do
    for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null || true); do
      if xdotool getwindowgeometry "$w" | grep -q "Geometry: $2\$"; then
        echo "$w"
        return 0
      fi
    done
    sleep 0.1
  done
  echo "screenshots: no $2 window appeared" >&2
  return 1
}

for i in 0 1 2; do
  n="${names[$i]}"
  q import "$work/start.pfd"
  "$bin/qxctl" lang "${languages[$i]}" >/dev/null
  QXMOUSE_DEVICE="sim:$slow" "$bin/qxcfg" >"$work/qxcfg-$n.log" 2>&1 &
  cfg=$!
  pids+=($cfg)
  wid="$(sized_window "$cfg" 800x638)"
  sleep 0.8
  for p in 0 1 2 3; do
    click "$wid" $((59 + 82 + p * 172)) 92
    shoot "$wid" "$n-${pages[$p]}"
  done
  # The Applications dialog beside the profile buttons: one rule typed and
  # added with Return, one given "Profile 2" before Add, and our own window's
  # id, which is refused with its reason. Escape leaves the store as it was.
  click "$wid" $((59 + 240 + 56)) $((116 + 327 + 18 + 16))
  sized_window "$cfg" 560x470 >/dev/null
  sleep 0.3
  xdotool type --delay 20 "firefox"
  xdotool key Return
  xdotool type --delay 20 "Alacritty"
  xdotool key Tab Down Tab space shift+Tab shift+Tab
  xdotool type --delay 20 "qxcfg"
  xdotool key Return
  sleep 0.4
  import -window root -crop 1100x800+0+0 "$out/$n-applications.png"
  xdotool key Escape
  sleep 0.3
  # The first assignment button opens the function menu at the pointer; its
  # rows are 30 pixels high: row 11 "Macro" opens the macro submenu, whose
  # first row is "Macro Manager"; rows 6 and 7 open the single-key and
  # combination dialogs (closed with Cancel).
  click "$wid" $((59 + 82)) 92
  bx=367; by=167
  click "$wid" $bx $by
  sleep 0.5
  xdotool mousemove --window "$wid" $((bx + 40)) $((by + 10 * 30 + 15))
  sleep 0.6
  click "$wid" $((bx + 290)) $((by + 10 * 30 + 15))
  mgr="$(sized_window "$cfg" 980x620)"
  # Positions inside the manager, the same in every language: "New",
  # "Start", "Stop", "OK", the option "Record delays between action" and the
  # first macro row.
  new_macro() { # name: "New", the naming dialog, its name typed
    click "$mgr" 68 555
    sized_window "$cfg" 478x292 >/dev/null
    xdotool type --delay 20 "$1"
  }
  start() { click "$mgr" 350 555; sleep 0.3; }
  stop() { click "$mgr" 558 555; sleep 0.2; }
  new_macro "Combo 1"
  sleep 0.3
  import -window root -crop 1100x800+0+0 "$out/$n-create-macro.png"
  xdotool key Return
  sleep 0.3
  click "$mgr" 780 97
  start
  xdotool key --delay 60 v a n t o r
  sleep 0.3
  stop
  # A recording stops taking rows at 127: 45 keys typed at once give 180.
  new_macro "Combo 2"
  xdotool key Return
  sleep 0.3
  click "$mgr" 780 97
  start
  xdotool type --delay 12 "thequickbrownfoxjumpsoverthelazydog0123456789"
  sleep 0.5
  import -window "$mgr" "$out/$n-macro-recording.png"
  stop
  # Faulty macros: a key still held when "Stop" is pressed (released well
  # before the key would repeat).
  for held in "Combo 3:b" "Combo 4:ctrl"; do
    new_macro "${held%%:*}"
    xdotool key Return
    sleep 0.3
    start
    xdotool key a keydown "${held#*:}"
    stop
    xdotool keyup "${held#*:}"
  done
  # The first macro row, then one down: "Combo 1".
  click "$mgr" 40 147
  xdotool key Down
  sleep 0.4
  import -window "$mgr" "$out/$n-macro-manager.png"
  # "OK" gives the first button the current macro, "Combo 1".
  click "$mgr" 843 589
  sleep 0.5
  click "$wid" $bx $by
  sleep 0.5
  xdotool mousemove --window "$wid" $((bx + 40)) $((by + 10 * 30 + 15))
  sleep 0.6
  import -window root -crop 1100x800+0+0 "$out/$n-menu-macros.png"
  xdotool key Escape
  click "$wid" 400 20
  for row in 6 7; do
    click "$wid" $bx $by
    sleep 0.5
    click "$wid" $((bx + 40)) $((by + (row - 1) * 30 + 15))
    sleep 0.8
    if [ "$row" -eq 6 ]; then kind=single-key; keys=F5; else kind=combo-key; keys=ctrl+shift+F5; fi
    xdotool key "$keys"
    sleep 0.4
    import -window root -crop 1100x800+0+0 "$out/$n-$kind.png"
    # Cancel of the 478 x 292 dialog centred on the window.
    click "$wid" $(((800 - 478) / 2 + 305)) $(((638 - 292) / 2 + 255))
    sleep 0.4
  done
  # "Apply" writes both profiles, each transfer 25 ms: the apply and its bar
  # run for about two seconds, and the picture is taken well inside that;
  # the window is used again only after the apply has certainly ended.
  click "$wid" 688 522
  sleep 0.5
  import -window "$wid" "$out/$n-apply.png"
  sleep 3
  if [ "$i" -eq 0 ]; then
    # Any change makes closing ask; the question is shown over the window.
    click "$wid" $((59 + 82)) 92
    xdotool mousemove --window "$wid" 654 29 click 1
    sleep 0.4
    xdotool key Return
    sleep 0.4
    xdotool mousemove --window "$wid" 777 29 click 1
    xdotool search --sync --name "^Warning$" >/dev/null
    sleep 0.4
    import -window root -crop 1100x800+0+0 "$out/en-save-question.png"
    xdotool key Escape
  else
    xdotool mousemove --window "$wid" 777 29 click 1
  fi
  for _ in $(seq 100); do kill -0 "$cfg" 2>/dev/null || break; sleep 0.1; done
  kill "$cfg" 2>/dev/null || true
  wait "$cfg" 2>/dev/null || true
done

# The function menu with an open submenu and the message dialog in every
# language, drawn by their look test on the same X server.
if [ -x "$bin/test_look" ]; then
  QT_QPA_PLATFORM=xcb QX_SCREENSHOT_DIR="$out" "$bin/test_look" >"$work/look.log" 2>&1 ||
    { echo "screenshots: the menu and dialog pictures failed:" >&2; cat "$work/look.log" >&2; exit 1; }
fi
if [ -x "$bin/test_monitorlook" ]; then
  QT_QPA_PLATFORM=xcb QX_SCREENSHOT_DIR="$out" "$bin/test_monitorlook" \
    --gtest_filter='Languages/*' >"$work/monitor-look.log" 2>&1 ||
    { echo "screenshots: the monitor's pictures failed:" >&2; cat "$work/monitor-look.log" >&2; exit 1; }
fi

echo "$out"
if [ "$check" -eq 1 ]; then
  bad=0
  for n in "${names[@]}"; do
    for p in "${pages[@]}"; do
      f="$out/$n-$p.png"
      size="$(identify -format '%wx%h' "$f" 2>/dev/null || echo missing)"
      if [ "$size" != "800x638" ]; then echo "screenshots: $f is $size, not 800x638" >&2; bad=1; fi
    done
  done
  for n in "${names[@]}"; do
    for kind in create-macro menu-macros single-key combo-key applications; do
      f="$out/$n-$kind.png"
      [ -s "$f" ] || { echo "screenshots: $f is missing" >&2; bad=1; }
    done
  done
  for n in "${names[@]}"; do
    for kind in macro-manager macro-recording; do
      f="$out/$n-$kind.png"
      size="$(identify -format '%wx%h' "$f" 2>/dev/null || echo missing)"
      if [ "$size" != "980x620" ]; then echo "screenshots: $f is $size, not 980x620" >&2; bad=1; fi
    done
    f="$out/$n-apply.png"
    size="$(identify -format '%wx%h' "$f" 2>/dev/null || echo missing)"
    if [ "$size" != "800x638" ]; then echo "screenshots: $f is $size, not 800x638" >&2; bad=1; fi
  done
  f="$out/en-save-question.png"
  [ -s "$f" ] || { echo "screenshots: $f is missing" >&2; bad=1; }
  if [ -x "$bin/test_look" ]; then
    for kind in menu dialog; do
      n="$(find "$out" -name "$kind-*.png" -size +1k | wc -l)"
      [ "$n" -ge 3 ] || { echo "screenshots: $n $kind pictures, not 3" >&2; bad=1; }
    done
  fi
  if [ -x "$bin/test_monitorlook" ]; then
    for kind in monitor-about monitor-dialog; do
      n="$(find "$out" -name "$kind-*.png" -size +1k | wc -l)"
      [ "$n" -ge 3 ] || { echo "screenshots: $n $kind pictures, not 3" >&2; bad=1; }
    done
  fi
  exit $bad
fi
