# Shared by the virtual-machine tests (uhid-vm-test.sh, uinput-vm-test.sh):
# a stock Debian kernel under QEMU (software emulation, no KVM needed) with a
# small initramfs of busybox, kernel modules and our programs; the guest
# prints each step between "@@QX BEGIN name" and "@@QX END name rc=N t=S"
# lines on the serial console, which the host splits into files.
# Source it; it defines functions only.

# The options every machine test takes: --bin-dir DIR, --udev-rule FILE,
# --keep, and --report FILE where the caller has set report="" first. Sets
# bin_dir, udev_rule, keep (and report).
vm_parse_options() { # usage "$@"
  local usage="$1"
  shift
  bin_dir=""
  udev_rule=""
  keep=0
  while [ $# -gt 0 ]; do
    case "$1" in
      --bin-dir) bin_dir="$2"; shift 2 ;;
      --udev-rule) udev_rule="$2"; shift 2 ;;
      --report) [ -n "${report+set}" ] || { echo "usage: $usage" >&2; exit 1; }
        report="$2"; shift 2 ;;
      --keep) keep=1; shift ;;
      *) echo "usage: $usage" >&2; exit 1 ;;
    esac
  done
}

# A work folder, removed at exit unless --keep; the machine and a program the
# host started (sim_pid) are killed if the script ends before them.
vm_start_work() { # name
  work="$(mktemp -d "/tmp/$1.XXXXXX")"
  qemu_pid=""
  sim_pid=""
  trap vm_cleanup EXIT
  trap 'exit 1' INT TERM HUP
}
vm_cleanup() {
  [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  if [ "$keep" = 1 ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}

# Prints "SKIPPED: ..." and exits 77 when QEMU is missing; what for: the words
# after "so".
vm_need_qemu() {
  qemu="$(command -v qemu-system-x86_64 || true)"
  if [ -z "$qemu" ]; then
    echo "SKIPPED: qemu-system-x86_64 is not installed, so $* cannot be tested;" \
         "scripts/deps.sh installs it (package qemu-system-x86)."
    exit 77
  fi
}

vm_fail_setup() {
  echo "FAIL: $*" >&2
  echo "0 passed, 1 failed"
  exit 1
}

# The newest installed kernel of a flavour ("cloud-amd64", "amd64"): sets
# kernel and kernel_version.
vm_find_kernel() { # flavour package
  kernel="$(ls /boot/vmlinuz-*-"$1" 2>/dev/null | grep -E -- "-[0-9]+-$1\$" | sort -V | tail -n 1 || true)"
  [ -n "$kernel" ] || vm_fail_setup "no /boot/vmlinuz-*-$1: install $2 (scripts/deps.sh)"
  kernel_version="${kernel#/boot/vmlinuz-}"
}

# A static busybox at $root/bin, with the folders every guest uses.
vm_make_root() { # root
  busybox="$(command -v busybox || true)"
  [ -n "$busybox" ] || vm_fail_setup "busybox is missing: install busybox-static (scripts/deps.sh)"
  if ldd "$busybox" >/dev/null 2>&1; then
    vm_fail_setup "$busybox is not statically linked: install busybox-static (scripts/deps.sh)"
  fi
  mkdir -p "$1"/{bin,proc,sys,dev,tmp,opt/qx,modules}
  cp "$busybox" "$1/bin/busybox"
  ln -s busybox "$1/bin/sh"
}

# Copies a module of the kernel (uncompressed, .xz or .zst as Debian ships
# it) into $root/modules/<name>.ko, uncompressed for busybox insmod.
vm_copy_module() { # root path-below-kernel/-without-.ko
  local from="/lib/modules/$kernel_version/kernel/$2" name
  name="$(basename "$2")"
  if [ -f "$from.ko" ]; then
    cp "$from.ko" "$1/modules/$name.ko"
  elif [ -f "$from.ko.xz" ]; then
    xz -dc "$from.ko.xz" >"$1/modules/$name.ko"
  elif [ -f "$from.ko.zst" ]; then
    zstd -qdc "$from.ko.zst" >"$1/modules/$name.ko"
  else
    vm_fail_setup "$from.ko is missing"
  fi
}

# Our programs into $root/opt/qx, without their debugging sections (the
# initramfs lives in the machine's memory), and the data files they read
# next to themselves.
vm_copy_programs() { # root bin-dir program...
  local root="$1" bin="$2"
  shift 2
  for program in "$@"; do
    [ -x "$bin/$program" ] || vm_fail_setup "$bin/$program is missing: build it first"
    if command -v strip >/dev/null; then
      strip --strip-debug -o "$root/opt/qx/$program" "$bin/$program"
    else
      cp "$bin/$program" "$root/opt/qx/"
    fi
  done
  for data in ui.local config.ini; do
    if [ -f "$bin/$data" ]; then cp "$bin/$data" "$root/opt/qx/"; fi
  done
}

# The shared libraries (and the loader) of the programs, at the paths they
# ask for.
vm_copy_libraries() { # root elf...
  local root="$1"
  shift
  for elf in "$@"; do
    ldd "$elf" | awk '/=> \// { print $3 } /^\t\/[^ ]+ \(/ { print $1 }'
  done | sort -u | while read -r lib; do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
  [ -e "$root/lib64/ld-linux-x86-64.so.2" ] || vm_fail_setup "the dynamic loader was not found by ldd"
}

# The start of every guest's init: busybox, the kernel's file systems, quiet
# kernel messages, and step() that prints a step between the markers.
vm_init_prologue() {
  cat <<'GUEST'
#!/bin/sh
# Runs as PID 1 inside the machine. Every step prints its output between
# markers that the host parses; then the machine powers off.
/bin/busybox --install -s /bin
export PATH=/bin:/opt/qx
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
# Kernel messages would land in the middle of our lines.
dmesg -n 1
echo "@@QX UP $(cut -d' ' -f1 /proc/uptime)"

export HOME=/tmp/home XDG_CONFIG_HOME=/tmp/home/.config XDG_DATA_HOME=/tmp/home/.local/share
export XDG_CACHE_HOME=/tmp/home/.cache XDG_RUNTIME_DIR=/tmp/run LANG=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

step() {
  name=$1; shift
  start=$(cut -d' ' -f1 /proc/uptime)
  "$@" >/tmp/step.out 2>&1
  rc=$?
  end=$(cut -d' ' -f1 /proc/uptime)
  echo "@@QX BEGIN $name"
  cat /tmp/step.out
  echo "@@QX END $name rc=$rc t=$(awk "BEGIN { printf \"%.2f\", $end - $start }")"
}
GUEST
}

# The end of every guest's init: the last marker, then power off.
vm_init_epilogue() {
  echo 'echo "@@QX DONE $(cut -d'"' '"' -f1 /proc/uptime)"'
  echo 'poweroff -f'
}

# Packs the root folder, with its init, into $work/initrd.cpio (sets initrd).
vm_pack() { # root
  chmod +x "$1/init"
  initrd="$work/initrd.cpio"
  (cd "$1" && find . | "$busybox" cpio -o -H newc 2>/dev/null) >"$initrd"
}

# Boots $kernel with $initrd and waits (killed after $1 seconds); sets
# qemu_status, started and ended, and splits the serial output into
# $work/out/<step>.txt, .rc and .t ($work/serial.txt holds all of it). The
# caller's cleanup kills $qemu_pid when interrupted.
vm_boot() { # timeout
  local serial="$work/serial.log"
  started=$(date +%s.%N)
  set +e
  timeout --kill-after=10 "$1" "$qemu" -accel tcg -nographic -no-reboot -m 512 \
    -kernel "$kernel" -initrd "$initrd" \
    -append 'console=ttyS0 panic=-1 quiet' </dev/null >"$serial" 2>&1 &
  qemu_pid=$!
  wait "$qemu_pid"
  qemu_status=$?
  qemu_pid=""
  set -e
  ended=$(date +%s.%N)
  # Marker lines may follow terminal escapes of the firmware on the same line.
  tr -d '\r' <"$serial" | sed -E 's/^.*(@@QX )/\1/' >"$work/serial.txt"
  mkdir -p "$work/out"
  awk -v dir="$work/out" '
    /^@@QX BEGIN / { name = $3; file = dir "/" name ".txt"; printf "" > file; inside = 1; next }
    /^@@QX END / {
      split($4, rc, "="); split($5, t, "=")
      print rc[2] > (dir "/" $3 ".rc"); print t[2] > (dir "/" $3 ".t")
      close(file); inside = 0; next
    }
    inside { print > file }
  ' "$work/serial.txt"
}

# Checks over $work/out; every check runs, whatever came back before it.
. "$(dirname "${BASH_SOURCE[0]}")/../tests/install/checks.sh"
rc_of() { cat "$work/out/$1.rc" 2>/dev/null || echo missing; }
check_rc() { # name expected description
  if [ "$(rc_of "$1")" = "$2" ]; then pass "$3"; else
    fail "$3 (exit $(rc_of "$1"), expected $2)" "$work/out/$1.txt"; fi
}
check_has() { # name text description
  if grep -qF -- "$2" "$work/out/$1.txt" 2>/dev/null; then pass "$3"; else
    fail "$3 (no \"$2\")" "$work/out/$1.txt"; fi
}
check_ran_to_the_end() {
  if ! grep -q '^@@QX DONE' "$work/serial.txt"; then
    fail "the machine ran to the end (qemu exit $qemu_status; last serial lines below)"
    tail -n 40 "$work/serial.txt" | sed 's/^/    | /'
  else
    pass "the machine ran every step and powered off"
  fi
}
# Whether udevadm info's block of a node or path carries the uaccess tag.
vm_tagged() { # info-file node-or-path
  awk -v dev="$2" '/^== / { inside = ($2 == dev); next } inside' "$1" |
    grep -Eq '^E: (CURRENT_)?TAGS=.*:uaccess:'
}

# systemd-udevd (udevadm called by that name) with one rule file alone; sets
# udevadm, whose libraries the caller copies too.
vm_add_udevd() { # root rule
  [ -f "$2" ] || vm_fail_setup "$2 is missing"
  udevadm="$(command -v udevadm || true)"
  [ -n "$udevadm" ] || vm_fail_setup "udevadm is missing: install udev"
  mkdir -p "$1/usr/bin" "$1/usr/lib/systemd" "$1/etc/udev/rules.d" "$1/run"
  cp -L "$udevadm" "$1/usr/bin/udevadm"
  ln -s /usr/bin/udevadm "$1/usr/lib/systemd/systemd-udevd"
  cp "$2" "$1/etc/udev/rules.d/"
}
# A uaccess rule opens a node to the local user only: no mode, group or owner.
check_rule_sets_no_mode() { # rule
  if grep -qE 'MODE|GROUP|OWNER' <(grep -v '^#' "$1"); then
    fail "the rule sets no mode, group or owner" "$1"
  else
    pass "the rule sets no mode, group or owner"
  fi
}
