#!/usr/bin/env bash
# Key synthesis through /dev/uinput without a desktop: boots Debian's generic
# kernel (it has uinput and evdev as modules) under QEMU (software emulation)
# with a small initramfs. Inside, qxuinput-check plays a macro with the real
# macro player through the uinput backend and reads the virtual keyboard back
# with libevdev; the host checks every key, button and wheel step, their
# order, and that the macro's pauses are there. Before the module is loaded
# the backend must say what to install. --udev-rule also runs systemd-udevd
# with that rule alone and checks that /dev/uinput gets the uaccess tag.
#
#   scripts/uinput-vm-test.sh [--bin-dir DIR] [--udev-rule FILE] [--report FILE] [--keep]
#
# Without --bin-dir the default preset is built first (only what is needed
# here). --report copies qxuinput-check's report lines (the gaps between the
# reports, for bench/uinput) to FILE. --keep leaves the work folder behind.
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
    cmake --build --preset default --target qxuinput-check)
  bin_dir="$here/build/default/bin"
fi
bin_dir="$(cd "$bin_dir" && pwd)"
[ -x "$bin_dir/qxuinput-check" ] || vm_fail_setup "$bin_dir/qxuinput-check is missing: build it first"

# The generic kernel: the cloud kernel has no uinput.
vm_find_kernel amd64 linux-image-amd64

vm_start_work qx-uinput-vm

# ---- initramfs ---------------------------------------------------------------
root="$work/root"
vm_make_root "$root"
vm_copy_module "$root" drivers/input/evdev
vm_copy_module "$root" drivers/input/misc/uinput
cp "$bin_dir/qxuinput-check" "$root/opt/qx/"
guest_elves=("$bin_dir/qxuinput-check")
if [ -n "$udev_rule" ]; then
  vm_add_udevd "$root" "$udev_rule"
  guest_elves+=("$udevadm")
fi
vm_copy_libraries "$root" "${guest_elves[@]}"

{ vm_init_prologue; cat <<'GUEST'
step no_module qxuinput-check
step modules sh -c 'insmod /modules/evdev.ko && insmod /modules/uinput.ko'
step play qxuinput-check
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
[ -n "$report" ] && cp "$work/out/play.txt" "$report" 2>/dev/null

# ---- checks -------------------------------------------------------------------------
set +e +o pipefail
out="$work/out"
echo "--- key synthesis through uinput in a virtual machine ($kernel_version)"
check_ran_to_the_end
check_rc no_module 2 "without the uinput module the backend is unavailable"
check_has no_module "61-vantor-mouse-uinput.rules" "and says which udev rule to install"
check_rc modules 0 "the evdev and uinput modules load"
check_rc play 0 "the macro played to its end through the virtual keyboard"
check_has play "name=\"Vantor mouse macro keyboard\" bus=0x6 id=1209:0003" \
  "the virtual keyboard is on the virtual bus with its own ID"
for code in KEY_A KEY_KPENTER KEY_F24 BTN_LEFT BTN_MIDDLE REL_WHEEL REL_WHEEL_HI_RES; do
  check_has play "declares $code=1" "it declares $code"
done
if grep -q "SYN_DROPPED" "$out/play.txt" 2>/dev/null; then
  fail "the reader lost events (SYN_DROPPED)" "$out/play.txt"
fi

# What the macro's actions must come out as, one input report each, in order.
expected=(
  KEY_LEFTSHIFT:1 KEY_V:1 KEY_V:0 KEY_LEFTSHIFT:0 KEY_A:1 KEY_A:0 KEY_N:1 KEY_N:0
  KEY_T:1 KEY_T:0 KEY_O:1 KEY_O:0 KEY_R:1 KEY_R:0 KEY_KP1:1 KEY_KP1:0
  KEY_ENTER:1 KEY_ENTER:0 KEY_SEMICOLON:1 KEY_SEMICOLON:0 BTN_LEFT:1 BTN_LEFT:0
  "REL_WHEEL:1 REL_WHEEL_HI_RES:120" "REL_WHEEL:-1 REL_WHEEL_HI_RES:-120"
  KEY_BACK:1 KEY_BACK:0 KEY_RIGHTCTRL:1 KEY_RIGHTCTRL:0
)
printf '%s\n' "${expected[@]}" >"$work/expected.txt"
sed -n 's/^report [0-9]* gap_ms=[0-9.]* asked_ms=[0-9]* //p' "$out/play.txt" >"$work/got.txt" 2>/dev/null
if diff "$work/expected.txt" "$work/got.txt" >"$work/order.diff"; then
  pass "all ${#expected[@]} keys, buttons and wheel steps arrived, in order, one report each"
else
  fail "the keys, buttons and wheel steps arrive in order, one report each" "$work/order.diff"
fi
# Only "no pause at all" is caught: an emulated machine's timing is no test.
short="$(awk '/^report / { split($3, g, "="); split($4, a, "=");
  if (a[2] > 0) { n++; if (g[2] < a[2] / 2) print } } END { if (n == 0) print "no pauses read" }' \
  "$out/play.txt" 2>/dev/null)"
if [ -z "$short" ] && [ -s "$out/play.txt" ]; then
  pass "every pause of the macro lies between its reports"
else
  printf '%s\n' "$short" >"$work/short.txt"
  fail "every pause of the macro lies between its reports" "$work/short.txt"
fi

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
