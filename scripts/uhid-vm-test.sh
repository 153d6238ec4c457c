#!/usr/bin/env bash
# The real HID path without hardware: boots the stock Debian cloud kernel
# under QEMU (software emulation) with a small initramfs that holds busybox,
# the kernel's HID modules and our programs. Inside, qxmouse-uhid makes the
# simulated mouse a real HID device (UHID), and qxctl and the input readers
# reach it through its hidraw node. The host then checks what came back
# against the same operations on qxmouse-sim.
#
#   scripts/uhid-vm-test.sh [--bin-dir DIR] [--udev-rule FILE] [--keep]
#
# Without --bin-dir the default preset is built first (only the programs
# needed here). --keep leaves the work folder (serial log, initramfs) behind.
# --udev-rule also runs systemd-udevd inside with that rule alone and checks
# which device nodes it tags "uaccess": the mouse's hidraw node, and neither
# its input devices nor the hidraw node of another HID device.
# QX_UHID_VM_TIMEOUT (seconds, default 240) bounds the machine's run; QEMU is
# killed when it runs out.
# Exit: 0 all checks passed, 1 a check failed or the machine could not run,
# 77 skipped because QEMU is not installed (the reason is printed).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/scripts/vm-common.sh"
vm_parse_options "$0 [--bin-dir DIR] [--udev-rule FILE] [--keep]" "$@"

# Guest run bound: boot takes seconds; the slowest step is one transfer that
# the kernel gives up on after its 5 s timeout.
guest_timeout="${QX_UHID_VM_TIMEOUT:-240}"

vm_need_qemu "the real HID path (UHID in a virtual machine)"

if [ -z "$bin_dir" ]; then
  (cd "$here" && cmake --preset default >/dev/null &&
    cmake --build --preset default --target qxctl qxmouse-sim qxmouse-uhid qxuhid-check)
  bin_dir="$here/build/default/bin"
fi
bin_dir="$(cd "$bin_dir" && pwd)"

# The newest cloud kernel and its HID modules.
vm_find_kernel cloud-amd64 linux-image-cloud-amd64

vm_start_work qx-uhid-vm

# ---- initramfs ---------------------------------------------------------------
packing_started=$(date +%s.%N)
root="$work/root"
vm_make_root "$root"
for module in hid uhid hid-generic; do
  vm_copy_module "$root" "drivers/hid/$module"
done

guest_programs=(qxctl qxmouse-uhid qxuhid-check)
vm_copy_programs "$root" "$bin_dir" "${guest_programs[@]}"
[ -x "$bin_dir/qxmouse-sim" ] || vm_fail_setup "$bin_dir/qxmouse-sim is missing: build it first"
# systemd-udevd is udevadm called by that name.
guest_elves=("${guest_programs[@]/#/$bin_dir/}")
if [ -n "$udev_rule" ]; then
  [ -f "$udev_rule" ] || vm_fail_setup "$udev_rule is missing: build the target qx_udev_rule first"
  vm_add_udevd "$root" "$udev_rule"
  guest_elves+=("$udevadm")
  # Another HID device (1209:0002, the mouse's vendor usage) that the rule
  # must leave alone: one UHID_CREATE2 event, written in one piece.
  descriptor='\x06\xa0\xff\x09\x01\xa1\x01\x15\x00\x26\xff\x00\x75\x08\x95\x08\x81\x02\xc0'
  {
    printf '\x0b\x00\x00\x00'                               # UHID_CREATE2
    printf 'qx other device'; head -c $((128 - 15)) /dev/zero # name
    head -c $((64 + 64)) /dev/zero                            # phys, uniq
    printf '\x13\x00\x03\x00'                               # rd_size 19, bus USB
    printf '\x09\x12\x00\x00\x02\x00\x00\x00'               # vendor 1209, product 0002
    head -c 8 /dev/zero                                       # version, country
    printf "$descriptor"; head -c $((4096 - 19)) /dev/zero    # rd_data
  } >"$root/opt/qx/other-device.ev"
  [ "$(stat -c %s "$root/opt/qx/other-device.ev")" = 4376 ] || vm_fail_setup "the UHID event is not 4376 bytes"
fi
vm_copy_libraries "$root" "${guest_elves[@]}"

{ vm_init_prologue; cat <<'GUEST'
export QXMOUSE_DEVICE=hid
S=/tmp/uhid.sock
bridge() { qxmouse-uhid --socket $S "$@" 2>>/tmp/bridge.err; }

step modules sh -c 'insmod /modules/hid.ko && insmod /modules/hid-generic.ko && insmod /modules/uhid.ko'
step bridge sh -c "qxmouse-uhid serve --socket $S --background 2>>/tmp/bridge.err"
step devices qxctl devices
# Button position 4 gets "Mute(Microphone)" (menu item 1008): the mouse's
# button 5 then reports mask 0x10, key index 4.
step assign qxctl set button 4 1008
step apply qxctl apply
step log bridge log
step memory bridge dump
step dump0 qxctl dump --location 0
step dump1 qxctl dump --location 1
step verify qxctl verify
step reader qxuhid-check reader --timeout-ms 30000 -- /opt/qx/qxmouse-uhid --socket $S press 5
step sizes qxuhid-check sizes
bridge fault short
step fault_short qxctl dump --location 0
bridge fault wrong
step fault_wrong qxctl dump --location 0
bridge fault silent
step fault_silent qxctl dump --location 0
bridge fault none
bridge unplug-after 12
step unplug_apply qxctl apply
step unplug_state bridge state
step unplug_devices qxctl devices
bridge plug
step reader_lost qxuhid-check reader --timeout-ms 30000 -- /opt/qx/qxmouse-uhid --socket $S unplug
bridge stop
if [ -f /etc/udev/rules.d/60-vantor-mouse.rules ]; then
  U=/tmp/uhid-udev.sock
  mount -t tmpfs tmpfs /run
  step udevd sh -c '/usr/lib/systemd/systemd-udevd --daemon >/tmp/udevd.log 2>&1'
  step udev_bridge sh -c "qxmouse-uhid serve --socket $U --background 2>>/tmp/bridge.err"
  exec 3<>/dev/uhid
  dd if=/opt/qx/other-device.ev bs=4376 count=1 >&3 2>/dev/null
  step udev_settle /usr/bin/udevadm settle --timeout=60
  step udev_nodes sh -c 'for n in /sys/class/hidraw/hidraw*; do
    echo "/dev/${n##*/} $(basename "$(readlink -f "$n/device")")"; done'
  step udev_info sh -c 'for n in /dev/hidraw*; do echo "== $n"; /usr/bin/udevadm info --query=all --name=$n; done
    for i in /sys/bus/hid/devices/*/input/input*; do
      [ -e "$i" ] || continue; p=$(readlink -f "$i"); echo "== ${p#/sys}"
      /usr/bin/udevadm info --query=all --path=${p#/sys}; done'
  exec 3>&-
  qxmouse-uhid --socket $U stop 2>>/tmp/bridge.err
  i=0
  while [ -e $U ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
fi
# The daemon removes its socket as it ends: wait for that (bounded), so that
# everything it printed is in.
i=0
while [ -e $S ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
echo "@@QX BEGIN bridge_stderr"
cat /tmp/bridge.err
echo "@@QX END bridge_stderr rc=0 t=0"
GUEST
vm_init_epilogue; } >"$root/init"
vm_pack "$root"
packing_ended=$(date +%s.%N)

# ---- the machine -------------------------------------------------------------
vm_boot "$guest_timeout"

# ---- the same operations against qxmouse-sim on the host -------------------------
ref="$work/ref"
mkdir -p "$ref/home/.config" "$ref/run"
chmod 700 "$ref/run"
ref_env=(env HOME="$ref/home" XDG_CONFIG_HOME="$ref/home/.config"
  XDG_DATA_HOME="$ref/home/.local/share" XDG_CACHE_HOME="$ref/home/.cache"
  XDG_RUNTIME_DIR="$ref/run" LANG=C.UTF-8 QXMOUSE_DEVICE="sim:$ref/sim.sock")
"${ref_env[@]}" "$bin_dir/qxmouse-sim" serve --socket "$ref/sim.sock" >"$ref/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  grep -q serving "$ref/sim.out" 2>/dev/null && break
  sleep 0.1
done
sim() { "${ref_env[@]}" "$bin_dir/qxmouse-sim" "$@" --socket "$ref/sim.sock"; }
"${ref_env[@]}" "$bin_dir/qxctl" set button 4 1008 >/dev/null 2>&1
"${ref_env[@]}" "$bin_dir/qxctl" apply >"$ref/apply.txt" 2>&1 && echo 0 >"$ref/apply.rc" || echo $? >"$ref/apply.rc"
sim log >"$ref/log.txt" 2>&1 || true
sim dump >"$ref/memory.txt" 2>&1 || true
"${ref_env[@]}" "$bin_dir/qxctl" dump --location 0 >"$ref/dump0.txt" 2>&1 || true
"${ref_env[@]}" "$bin_dir/qxctl" dump --location 1 >"$ref/dump1.txt" 2>&1 || true
"${ref_env[@]}" "$bin_dir/qxuhid-check" reader --timeout-ms 30000 -- \
  "$bin_dir/qxmouse-sim" press 5 --socket "$ref/sim.sock" >"$ref/reader.txt" 2>&1 || true
"${ref_env[@]}" "$bin_dir/qxuhid-check" sizes >"$ref/sizes.txt" 2>&1 || true
sim stop >/dev/null 2>&1 || true
wait "$sim_pid" 2>/dev/null || true
sim_pid=""

# ---- checks -------------------------------------------------------------------------
# Every check runs, whatever came back before it.
set +e +o pipefail
out="$work/out"
# The time stamp an apply writes (8 bytes at address 16) differs per run.
mask_log() { sed -E 's/^(set 020210000800fafa)[0-9a-f]{16}/\1<stamp>/' "$1"; }
mask_memory() { sed -E 's/^(.{32}).{16}/\1<stamp>/' "$1"; }

echo "--- real HID path in a virtual machine ($kernel_version)"
check_ran_to_the_end

check_rc modules 0 "hid, hid-generic and uhid modules load"
check_rc bridge 0 "qxmouse-uhid created the device"
node="$(sed -n 's/^ready //p' "$out/bridge.txt" 2>/dev/null | head -n 1)"
if [[ "$node" == /dev/hidraw* ]]; then pass "its hidraw node is $node"; else
  fail "qxmouse-uhid named its hidraw node" "$out/bridge.txt"; fi

check_rc devices 0 "qxctl devices finds the mouse through hidraw"
check_has devices "usage page / usage: 0xffa0 / 0x0001" "the vendor collection's usage is read from the descriptor"
check_has devices "report lengths (input, output, feature): 8, 0, 4096" "its report lengths are read from the descriptor"
check_has devices 'HID\VID_1209&PID_0001&Col02' "its hardware IDs carry the collection number"
if [ "$(grep -c '^/dev/hidraw' "$out/devices.txt" 2>/dev/null)" = 1 ]; then
  pass "only the vendor collection of the node is listed"
else
  fail "only the vendor collection of the node is listed" "$out/devices.txt"
fi

check_rc assign 0 "qxctl gives button position 4 the function \"Mute(Microphone)\""
check_rc apply 0 "qxctl apply over hidraw, every location read back and found as written"
check_rc verify 0 "qxctl verify finds the saved profiles on the mouse over hidraw"
check_rc_ref() { if [ "$(cat "$ref/$1.rc")" = 0 ]; then pass "$2"; else fail "$2" "$ref/$1.txt"; fi; }
check_rc_ref apply "qxctl apply against qxmouse-sim (reference)"
if [ -s "$out/log.txt" ] && grep -q '^get ' "$out/log.txt" &&
  diff <(mask_log "$ref/log.txt") <(mask_log "$out/log.txt") >"$work/log.diff"; then
  pass "the transfer log equals the apply against qxmouse-sim ($(wc -l <"$out/log.txt") transfers)"
else
  fail "the transfer log equals the apply against qxmouse-sim" "$work/log.diff"
fi
if [ -f "$out/memory.txt" ] && [ "$(wc -c <"$out/memory.txt")" -ge 16384 ] &&
  diff <(mask_memory "$ref/memory.txt") <(mask_memory "$out/memory.txt") >"$work/memory.diff"; then
  pass "the memory image equals the apply against qxmouse-sim"
else
  fail "the memory image equals the apply against qxmouse-sim" "$work/memory.diff"
fi
for location in 0 1; do
  if [ "$(rc_of dump$location)" = 0 ] && diff "$ref/dump$location.txt" "$out/dump$location.txt" >"$work/dump.diff" 2>&1; then
    pass "qxctl dump --location $location reads back what qxmouse-sim gives"
  else
    fail "qxctl dump --location $location reads back what qxmouse-sim gives" "$work/dump.diff"
  fi
done

check_rc reader 0 "the input reader receives the pressed button's report"
check_has reader "readers=1" "one reader, on the vendor collection only"
check_has reader "report id=7 data=10000000000000" "report 7 arrives whole through OnData"
check_has reader "key_index=4 function_index=28 function=Mute(Microphone) action=mute-microphone" \
  "the dispatch rule names \"Mute(Microphone)\""
ref_key="$(grep '^key_index=' "$ref/reader.txt" || true)"
if [ -n "$ref_key" ] && grep -qxF -- "$ref_key" "$out/reader.txt" 2>/dev/null; then
  pass "the same dispatch as against qxmouse-sim"
else
  fail "the same dispatch as against qxmouse-sim" "$ref/reader.txt"
fi

check_rc sizes 0 "feature reports of every size (16 to 4096 bytes) go through the kernel"
if diff "$ref/sizes.txt" "$out/sizes.txt" >"$work/sizes.diff" 2>&1; then
  pass "report sizes behave as against qxmouse-sim"
else
  fail "report sizes behave as against qxmouse-sim" "$work/sizes.diff"
fi

check_rc fault_short 4 "a short feature report ends qxctl dump with an I/O error"
check_rc fault_wrong 4 "a reply in the wrong report ends qxctl dump with an I/O error"
check_rc fault_silent 4 "a mouse that never answers ends qxctl dump after the kernel's timeout"
check_has fault_silent "Input/output error" "the timeout is reported as the kernel's I/O error"
check_rc unplug_apply 4 "a mouse pulled out during apply ends it with an I/O error"
check_has unplug_apply "Error 19:" "the cut-off transfer is reported as a removed device (ENODEV)"
check_has unplug_state "plugged=0" "the mouse was pulled out in the middle of the apply"
check_rc unplug_devices 2 "qxctl devices then finds no mouse"
check_rc reader_lost 3 "the input reader ends when its mouse is pulled out"
check_has reader_lost "device_lost path=/dev/hidraw" "the reader reports the loss of its device"

if [ -n "$udev_rule" ]; then
  echo "--- the udev rule $(basename "$udev_rule") under systemd-udevd"
  check_rc udevd 0 "systemd-udevd started with the rule alone"
  check_rc udev_bridge 0 "qxmouse-uhid created the mouse again"
  check_rc udev_settle 0 "udev handled every event"
  # Blocks of "udevadm info" per device: "== <node or path>" then its lines.
  tagged() { vm_tagged "$out/udev_info.txt" "$1"; }
  mouse_node="$(awk '$2 ~ /^0003:1209:0001\./ { print $1 }' "$out/udev_nodes.txt" 2>/dev/null)"
  other_node="$(awk '$2 ~ /^0003:1209:0002\./ { print $1 }' "$out/udev_nodes.txt" 2>/dev/null)"
  if [[ "$mouse_node" == /dev/hidraw* ]] && tagged "$mouse_node"; then
    pass "the mouse's hidraw node $mouse_node carries the uaccess tag"
  else
    fail "the mouse's hidraw node (${mouse_node:-none}) carries the uaccess tag" "$out/udev_info.txt"
  fi
  if [[ "$other_node" == /dev/hidraw* ]] && ! tagged "$other_node"; then
    pass "the hidraw node $other_node of another HID device (1209:0002) is left alone"
  else
    fail "the hidraw node (${other_node:-none}) of another HID device is left alone" "$out/udev_nodes.txt"
  fi
  inputs="$(grep -c '^== /devices/.*/input/input' "$out/udev_info.txt" 2>/dev/null)"
  inputs_tagged=0
  for path in $(sed -n 's|^== \(/devices/.*/input/input[0-9]*\)$|\1|p' "$out/udev_info.txt" 2>/dev/null); do
    tagged "$path" && inputs_tagged=$((inputs_tagged + 1))
  done
  if [ "${inputs:-0}" -gt 0 ] && [ "$inputs_tagged" = 0 ]; then
    pass "none of the $inputs input devices (the standard mouse collection) is tagged"
  else
    fail "the input devices exist ($inputs) and none is tagged ($inputs_tagged)" "$out/udev_info.txt"
  fi
  check_rule_sets_no_mode "$udev_rule"
fi

boot="$(sed -n 's/^@@QX UP //p' "$work/serial.txt" | head -n 1)"
done_at="$(sed -n 's/^@@QX DONE //p' "$work/serial.txt" | head -n 1)"
echo "--- figures"
echo "initramfs: $(($(stat -c %s "$initrd") / 1048576)) MiB, made in $(awk "BEGIN { printf \"%.1f\", $packing_ended - $packing_started }") s"
echo "qemu ran $(awk "BEGIN { printf \"%.1f\", $ended - $started }") s; init started at ${boot:-?} s of guest uptime; last step ended at ${done_at:-?} s"
for t in "$out"/*.t; do
  [ -f "$t" ] && printf '  %-16s %s s\n' "$(basename "$t" .t)" "$(cat "$t")"
done
if [ -s "$out/bridge_stderr.txt" ]; then
  echo "--- qxmouse-uhid diagnostics"
  sed 's/^/  /' "$out/bridge_stderr.txt"
fi
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
