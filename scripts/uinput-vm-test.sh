#!/usr/bin/env bash
# Key synthesis through /dev/uinput without a desktop: boots Debian's generic
# kernel (it has uinput and evdev as modules) under QEMU (software emulation)
# with a small initramfs. Inside, a macro is played twice through the uinput
# backend: by qxuinput-check with the real macro player, and by the monitor
# (qxmon, offscreen) when the simulated mouse reports a press of its "Macro
# Play" button. Each time qxuinput-check reads the virtual keyboard back with
# libevdev, and the host checks every key, button and wheel step, their
# order, and that the macro's pauses are there. Before the module is loaded
# the backend must say what to install. --udev-rule also runs systemd-udevd
# with that rule alone and checks that /dev/uinput gets the uaccess tag.
#
#   scripts/uinput-vm-test.sh [--bin-dir DIR] [--udev-rule FILE] [--report FILE] [--keep]
#
# Without --bin-dir the default preset is built first (only what is needed
# here). --report writes the report lines read back (the gaps between the
# reports, for bench/uinput) to FILE, each after "play " or "monitor ". --keep leaves the work folder behind.
# QX_UINPUT_VM_TIMEOUT (seconds, default 240) bounds the machine's run; QEMU
# is killed when it runs out.
# Exit: 0 all checks passed, 1 a check failed or the machine could not run,
# 77 skipped because QEMU is not installed (the reason is printed).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/scripts/vm-common.sh"
report=""
vm_parse_options "$0 [--bin-dir DIR] [--udev-rule FILE] [--report FILE] [--keep]" "$@"
guest_timeout="${QX_UINPUT_VM_TIMEOUT:-240}"

vm_need_qemu "key synthesis through uinput (in a virtual machine)"

if [ -z "$bin_dir" ]; then
  (cd "$here" && cmake --preset default >/dev/null &&
    cmake --build --preset default --target qxuinput-check qxmon qxctl qxmouse-sim qx_ui_local)
  bin_dir="$here/build/default/bin"
fi
bin_dir="$(cd "$bin_dir" && pwd)"
guest_programs=(qxuinput-check qxmon qxctl qxmouse-sim)
# The monitor's window system: Qt's offscreen platform plugin.
offscreen="$(ls /usr/lib/*/qt6/plugins/platforms/libqoffscreen.so 2>/dev/null | head -n 1 || true)"
[ -n "$offscreen" ] || vm_fail_setup "Qt's offscreen platform plugin is missing: install qt6-qpa-plugins"

# The generic kernel: the cloud kernel has no uinput.
vm_find_kernel amd64 linux-image-amd64

vm_start_work qx-uinput-vm

# ---- initramfs ---------------------------------------------------------------
root="$work/root"
vm_make_root "$root"
vm_copy_module "$root" drivers/input/evdev
vm_copy_module "$root" drivers/input/misc/uinput
vm_copy_programs "$root" "$bin_dir" "${guest_programs[@]}"
mkdir -p "$root$(dirname "$offscreen")"
cp "$offscreen" "$root$offscreen"
guest_elves=("${guest_programs[@]/#/$bin_dir/}" "$offscreen")
if [ -n "$udev_rule" ]; then
  vm_add_udevd "$root" "$udev_rule"
  guest_elves+=("$udevadm")
fi
vm_copy_libraries "$root" "${guest_elves[@]}"

{ vm_init_prologue; cat <<'GUEST'
step no_module qxuinput-check play
step modules sh -c 'insmod /modules/evdev.ko && insmod /modules/uinput.ko'
step play qxuinput-check play

# The monitor plays the first macro when the mouse reports a press of a button
# whose function is "Macro Play". The simulated mouse plays such buttons
# itself and reports only host buttons, so button 4 goes into the mouse as
# "Mute(Microphone)" (report 7, mask 0x10, when its button 5 is pressed) and
# is "Macro Play" in the saved profile that the monitor reads.
export QXMOUSE_DEVICE=sim:$XDG_RUNTIME_DIR/sim.sock QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES=qx.monitor.debug=true
qxmouse-sim serve --socket $XDG_RUNTIME_DIR/sim.sock >/tmp/sim.log 2>&1 &
i=0
while ! grep -q serving /tmp/sim.log && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
step profile sh -c 'qxctl export --json /tmp/p.json && qxuinput-check put-macro /tmp/p.json /tmp/m.json &&
  qxctl import /tmp/m.json && qxctl set button 4 1008 && qxctl apply && qxctl set button 4 13'
qxuinput-check read --timeout-ms 90000 --ready /tmp/reader.ready >/tmp/read.out 2>&1 &
reader=$!
qxmon >/tmp/qxmon.log 2>&1 &
monitor=$!
# The monitor makes its virtual keyboard at start and starts its readers
# about three seconds later.
i=0
while { [ ! -e /tmp/reader.ready ] || ! grep -q "readers restarted: 1" /tmp/qxmon.log; } && [ $i -lt 600 ]; do
  sleep 0.1; i=$((i + 1))
done
step press qxmouse-sim press 5 --socket $XDG_RUNTIME_DIR/sim.sock
wait $reader
rc=$?
echo "@@QX BEGIN monitor_play"; cat /tmp/read.out; echo "@@QX END monitor_play rc=$rc t=0"
kill $monitor
wait $monitor
qxmouse-sim stop --socket $XDG_RUNTIME_DIR/sim.sock >/dev/null 2>&1
echo "@@QX BEGIN monitor_log"; cat /tmp/qxmon.log /tmp/sim.log; echo "@@QX END monitor_log rc=0 t=0"
if [ -f /etc/udev/rules.d/61-vantor-mouse-uinput.rules ]; then
  mount -t tmpfs tmpfs /run
  step udevd sh -c '/usr/lib/systemd/systemd-udevd --daemon >/tmp/udevd.log 2>&1'
  step udev_trigger /usr/bin/udevadm trigger --action=add --subsystem-match=misc
  step udev_settle /usr/bin/udevadm settle --timeout=60
  step udev_info sh -c 'for n in /dev/uinput /dev/cpu_dma_latency; do echo "== $n"; /usr/bin/udevadm info --query=all --name=$n; done'
fi
GUEST
vm_init_epilogue; } >"$root/init"
vm_pack "$root"

# ---- the machine -------------------------------------------------------------
vm_boot "$guest_timeout"
if [ -n "$report" ]; then
  for section in play monitor_play; do
    sed "s/^/${section%_play} /" "$work/out/$section.txt" 2>/dev/null || true
  done >"$report"
fi

# ---- checks -------------------------------------------------------------------------
set +e +o pipefail
out="$work/out"
echo "--- key synthesis through uinput in a virtual machine ($kernel_version)"
check_ran_to_the_end
check_rc no_module 2 "without the uinput module the backend is unavailable"
check_has no_module "61-vantor-mouse-uinput.rules" "and says which udev rule to install"
check_rc modules 0 "the evdev and uinput modules load"
# What the macro's actions must come out as, one input report each, in order.
expected=(
  KEY_LEFTSHIFT:1 KEY_V:1 KEY_V:0 KEY_LEFTSHIFT:0 KEY_A:1 KEY_A:0 KEY_N:1 KEY_N:0
  KEY_T:1 KEY_T:0 KEY_O:1 KEY_O:0 KEY_R:1 KEY_R:0 KEY_KP1:1 KEY_KP1:0
  KEY_ENTER:1 KEY_ENTER:0 KEY_SEMICOLON:1 KEY_SEMICOLON:0 BTN_LEFT:1 BTN_LEFT:0
  "REL_WHEEL:1 REL_WHEEL_HI_RES:120" "REL_WHEEL:-1 REL_WHEEL_HI_RES:-120"
  KEY_BACK:1 KEY_BACK:0 KEY_RIGHTCTRL:1 KEY_RIGHTCTRL:0
)
printf '%s\n' "${expected[@]}" >"$work/expected.txt"
check_macro_read_back() { # section who
  local file="$out/$1.txt"
  check_has "$1" "name=\"Vantor mouse macro keyboard\" bus=0x6 id=1209:0003" \
    "$2: the virtual keyboard is on the virtual bus with its own ID"
  for code in KEY_A KEY_KPENTER KEY_F24 BTN_LEFT BTN_MIDDLE REL_WHEEL REL_WHEEL_HI_RES; do
    check_has "$1" "declares $code=1" "$2: it declares $code"
  done
  if grep -q "SYN_DROPPED" "$file" 2>/dev/null; then
    fail "$2: the reader lost events (SYN_DROPPED)" "$file"
  fi
  sed -n 's/^report [0-9]* gap_ms=[0-9.]* asked_ms=[0-9]* //p' "$file" >"$work/got.txt" 2>/dev/null
  if diff "$work/expected.txt" "$work/got.txt" >"$work/order.diff"; then
    pass "$2: all ${#expected[@]} keys, buttons and wheel steps arrived, in order, one report each"
  else
    fail "$2: the keys, buttons and wheel steps arrive in order, one report each" "$work/order.diff"
  fi
  # Only "no pause at all" is caught: an emulated machine's timing is no test.
  local short
  short="$(awk '/^report / { split($3, g, "="); split($4, a, "=");
    if (a[2] > 0) { n++; if (g[2] < a[2] / 2) print } } END { if (n == 0) print "no pauses read" }' \
    "$file" 2>/dev/null)"
  if [ -z "$short" ] && [ -s "$file" ]; then
    pass "$2: every pause of the macro lies between its reports"
  else
    printf '%s\n' "$short" >"$work/short.txt"
    fail "$2: every pause of the macro lies between its reports" "$work/short.txt"
  fi
}
check_rc play 0 "the macro player played the macro to its end through the virtual keyboard"
check_macro_read_back play "macro player"

echo "--- the monitor plays the macro of the mouse's \"Macro Play\" button"
check_rc profile 0 "qxctl stores the macro and the button, and applies to the simulated mouse"
check_rc press 0 "the simulated mouse reports the press of button 5"
check_has monitor_log "play macro" "the monitor dispatches the press to the macro playback"
check_rc monitor_play 0 "the monitor's virtual keyboard sent the whole macro"
check_macro_read_back monitor_play "monitor"

if [ -n "$udev_rule" ]; then
  echo "--- the udev rule $(basename "$udev_rule") under systemd-udevd"
  check_rc udevd 0 "systemd-udevd started with the rule alone"
  check_rc udev_settle 0 "udev handled every event"
  if vm_tagged "$out/udev_info.txt" /dev/uinput; then
    pass "/dev/uinput carries the uaccess tag"
  else
    fail "/dev/uinput carries the uaccess tag" "$out/udev_info.txt"
  fi
  if grep -q '^== /dev/cpu_dma_latency' "$out/udev_info.txt" && ! vm_tagged "$out/udev_info.txt" /dev/cpu_dma_latency; then
    pass "another misc device (/dev/cpu_dma_latency) is left alone"
  else
    fail "another misc device (/dev/cpu_dma_latency) is left alone" "$out/udev_info.txt"
  fi
  check_rule_sets_no_mode "$udev_rule"
fi
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
