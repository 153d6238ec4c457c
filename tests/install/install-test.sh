#!/usr/bin/env bash
# The installed suite on its own: installs the build into a DESTDIR (at its
# configured prefix), checks the tree, installs it again with prefixes given at
# install time (--prefix) and checks that every file follows, then hides the
# source and build trees (a private mount namespace with empty folders over
# them) and runs the installed programs from there: they must find their data
# and the hook plugin.
#
#   tests/install/install-test.sh BUILD_DIR SOURCE_DIR
#
# Exit: 0 all checks passed, 1 a check failed, 77 skipped (no mount
# namespace could be made; the reason is printed).
set -euo pipefail
. "$(dirname "$0")/checks.sh"

build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"

work="$(mktemp -d /tmp/qx-install.XXXXXX)"
trap 'rm -rf "$work"' EXIT

prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")"
appstream_id="$(sed -n 's/^QX_APPSTREAM_ID:[A-Z]*=//p' "$build/CMakeCache.txt")"
if ! DESTDIR="$work/root" cmake --install "$build" >"$work/install.log" 2>&1; then
  fail "cmake --install into a DESTDIR" "$work/install.log"
  finish
fi
pass "cmake --install into a DESTDIR"
root="$work/root$prefix"

# ---- the tree ------------------------------------------------------------------
programs=(qxctl qxmon qxmouse-sim)
[ -x "$build/bin/qxcfg" ] && programs+=(qxcfg)
for program in "${programs[@]}"; do
  if [ -x "$root/bin/$program" ]; then pass "bin/$program"; else fail "bin/$program"; fi
done
for data in share/vantor-mouse/{config.ini,profile.schema.json,ui.local,images/hand.cur,images/attack.cur} \
  lib/udev/rules.d/60-vantor-mouse.rules share/applications/qxcfg.desktop \
  share/icons/hicolor/scalable/apps/{vantor-mouse,vantor-mouse-monitor}.svg \
  share/metainfo/"$appstream_id".metainfo.xml share/man/man1/{qxctl,qxmon,qxcfg,qxmouse-sim}.1.gz \
  share/vantor-mouse/kwin/vantor-mouse-focus.js \
  share/gnome-shell/extensions/focus-report@vantor-mouse.github.io/{metadata.json,extension.js}; do
  if [ -f "$root/$data" ]; then pass "$data"; else fail "$data"; fi
done
# The uinput rule: installed unless QX_INSTALL_UINPUT_RULE is off; it tags
# /dev/uinput alone and opens it to no one else.
uinput_rule=lib/udev/rules.d/61-vantor-mouse-uinput.rules
case "$(sed -n 's/^QX_INSTALL_UINPUT_RULE:[A-Z]*=//p' "$build/CMakeCache.txt" | tr '[:upper:]' '[:lower:]')" in
  off | 0 | no | false | n)
    if [ -e "$root/$uinput_rule" ]; then fail "QX_INSTALL_UINPUT_RULE=OFF leaves $uinput_rule out"; else
      pass "QX_INSTALL_UINPUT_RULE=OFF leaves $uinput_rule out"; fi ;;
  *)
    rules="$(grep -v '^#' "$root/$uinput_rule" 2>/dev/null | grep .)"
    if [ "$rules" = 'KERNEL=="uinput", SUBSYSTEM=="misc", OPTIONS+="static_node=uinput", TAG+="uaccess"' ]; then
      pass "$uinput_rule tags /dev/uinput uaccess (static node), nothing else"
    else
      fail "$uinput_rule tags /dev/uinput uaccess (static node), nothing else" "$root/$uinput_rule"
    fi ;;
esac
autostart="$(cd "$work/root" && find . -path '*/xdg/autostart/qxmon.desktop' | sed 's|^\.||')"
case "$prefix" in /usr) expected=/etc ;; *) expected="$prefix/etc" ;; esac
if [ "$autostart" = "$expected/xdg/autostart/qxmon.desktop" ]; then pass "$autostart"; else
  fail "the autostart entry at $expected/xdg/autostart/qxmon.desktop (found: ${autostart:-none})"; fi
# A prefix given at install time (packagers: /usr; users: ~/.local) moves every
# file: the same files as at the configured prefix, each under the new one,
# the autostart entry under that prefix's system configuration folder, and
# nothing anywhere else.
entry=etc/xdg/autostart/qxmon.desktop
files_below() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort); }
files_below "$root" | grep -vxF "$entry" >"$work/files-configured.txt"
for given in /usr /opt/vantor /home/someone/.local; do
  case "$given" in
    /usr) sysconf=/etc ;;
    /opt/*) sysconf="/etc$given" ;;
    *) sysconf="$given/etc" ;;
  esac
  dest="$work/at-prefix"
  rm -rf "$dest"
  if ! DESTDIR="$dest" cmake --install "$build" --prefix "$given" >"$work/install-prefix.log" 2>&1; then
    fail "cmake --install --prefix $given" "$work/install-prefix.log"
    continue
  fi
  files_below "$dest$given" | grep -vxF "$entry" >"$work/files-moved.txt"
  if diff "$work/files-configured.txt" "$work/files-moved.txt" >"$work/files-diff.txt"; then
    pass "--prefix $given: every file lies under $given as it does under $prefix"
  else
    fail "--prefix $given: every file lies under $given as it does under $prefix" "$work/files-diff.txt"
  fi
  if [ -f "$dest$sysconf/xdg/autostart/qxmon.desktop" ]; then
    pass "--prefix $given: the autostart entry in $sysconf/xdg/autostart"
  else
    files_below "$dest" | grep autostart >"$work/autostart.txt"
    fail "--prefix $given: the autostart entry in $sysconf/xdg/autostart" "$work/autostart.txt"
  fi
  all="$(files_below "$dest" | wc -l)"
  expected=$(($(wc -l <"$work/files-moved.txt") + 1))
  if [ "$all" = "$expected" ]; then
    pass "--prefix $given: nothing installed elsewhere"
  else
    files_below "$dest" >"$work/all.txt"
    fail "--prefix $given: nothing installed elsewhere ($all files, $expected expected)" "$work/all.txt"
  fi
done
rm -rf "$work/at-prefix"

# Every manual that config.ini names is installed beside it, and each language has one.
ini="$root/share/vantor-mouse/config.ini"
helpfiles="$(awk '/^\[/ { inside = (tolower($0) == "[helpfiles]"); next }
  inside && /^[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]=/ { print }' "$ini" | tr -d '\r')"
for code in 0409 0804 0404; do
  manual="$(printf '%s\n' "$helpfiles" | sed -n "s/^$code=//p" | tr '\\' /)"
  if [ -n "$manual" ] && [ -s "$root/share/vantor-mouse/$manual" ]; then
    pass "config.ini names the $code manual, installed as $manual"
  else
    fail "config.ini names an installed $code manual (${manual:-no entry})" "$ini"
  fi
done
mapfile -t plugins < <(cd "$root" && find . -name 'libuiHook.so' | sed 's|^\./||')
if [ "${#plugins[@]}" = 1 ] && [[ "${plugins[0]}" == lib*/vantor-mouse/libuiHook.so ]]; then
  pass "the hook plugin lies in the private library folder ${plugins[0]%/*}"
else
  fail "one hook plugin, in lib*/vantor-mouse (found: ${plugins[*]:-none})"
fi
mapfile -t modules < <(cd "$root" && find . -name 'libqxpulse.so' | sed 's|^\./||')
if [ "${#modules[@]}" = 1 ] && [[ "${modules[0]}" == lib*/vantor-mouse/libqxpulse.so ]]; then
  pass "the audio module lies in the private library folder ${modules[0]%/*}"
else
  fail "one audio module, in lib*/vantor-mouse (found: ${modules[*]:-none})"
fi
mapfile -t gsettings < <(cd "$root" && find . -name 'libqxgsettings.so' | sed 's|^\./||')
if [ "${#gsettings[@]}" = 1 ] && [[ "${gsettings[0]}" == lib*/vantor-mouse/libqxgsettings.so ]]; then
  pass "the GSettings module lies in the private library folder ${gsettings[0]%/*}"
else
  fail "one GSettings module, in lib*/vantor-mouse (found: ${gsettings[*]:-none})"
fi
modules+=("${gsettings[@]}")
for module in libqxxtest.so libqxwlrfocus.so; do
  mapfile -t found < <(cd "$root" && find . -name "$module" | sed 's|^\./||')
  if [ "${#found[@]}" = 1 ] && [[ "${found[0]}" == lib*/vantor-mouse/"$module" ]]; then
    pass "$module lies in the private library folder ${found[0]%/*}"
  else
    fail "one $module, in lib*/vantor-mouse (found: ${found[*]:-none})"
  fi
  modules+=("${found[@]}")
done
# GIO, libXtst and libwayland-client come with their modules only.
for program in "${programs[@]}"; do
  if ldd "$root/bin/$program" >"$work/ldd.txt" 2>&1 &&
    ! grep -Eq 'libgio-2\.0|libXtst|libwayland-client' "$work/ldd.txt"; then
    pass "$program does not link GIO, libXtst or libwayland-client"
  else
    fail "$program does not link GIO, libXtst or libwayland-client" "$work/ldd.txt"
  fi
done
# Installed programs carry no run path (the build tree's is removed on install).
for elf in "${programs[@]/#/$root/bin/}" "${plugins[@]/#/$root/}" "${modules[@]/#/$root/}"; do
  [ -f "$elf" ] || continue
  if readelf -d "$elf" | grep -Eq '\((RPATH|RUNPATH)\)'; then
    readelf -d "$elf" | grep -E 'RPATH|RUNPATH' >"$work/rpath.txt"
    fail "$(basename "$elf") has a run path" "$work/rpath.txt"
  else
    pass "$(basename "$elf") has no run path"
  fi
done
# No installed data file names the build or source tree.
if grep -rlIF -e "$build" -e "$source" "$root/share" >"$work/mentions.txt" 2>/dev/null; then
  fail "installed data names the build or source tree" "$work/mentions.txt"
else
  pass "no installed data file names the build or source tree"
fi

# ---- the installed programs, with the trees out of reach ------------------------------
hide="mount -t tmpfs -o ro,size=4k qx-hidden '$source'"
case "$build" in "$source"/*) ;; *) hide="$hide && mount -t tmpfs -o ro,size=4k qx-hidden '$build'" ;; esac
namespace=()
if unshare -m true 2>/dev/null; then
  namespace=(unshare -m)
elif unshare -rm true 2>/dev/null; then
  namespace=(unshare -rm)
else
  echo "SKIPPED: no private mount namespace (unshare -m / -rm refused), so the source and" \
       "build trees cannot be hidden from the installed programs."
  exit 77
fi

home="$work/home"
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$work/run"
chmod 700 "$work/run"
sock="$work/sim.sock"
cat >"$work/inner.sh" <<INNER
set -u
$hide || { echo "cannot hide the trees"; exit 99; }
cd /
export PATH='$root/bin:/usr/bin:/bin' HOME='$home' XDG_CONFIG_HOME='$home/.config'
export XDG_DATA_HOME='$home/.local/share' XDG_CACHE_HOME='$home/.cache' XDG_RUNTIME_DIR='$work/run'
export LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen QXMOUSE_DEVICE='sim:$sock'
unset QX_DATA_DIR QX_UIHOOK_LIBRARY
out='$work/out'
mkdir -p "\$out"
step() { name=\$1; shift; "\$@" >"\$out/\$name.txt" 2>"\$out/\$name.err"; echo \$? >"\$out/\$name.rc"; }

[ -e '$source/CMakeLists.txt' ] && echo visible >"\$out/trees"
step version qxctl --version
qxmouse-sim serve --socket '$sock' >"\$out/sim.txt" 2>&1 &
sim=\$!
for _ in \$(seq 100); do grep -q serving "\$out/sim.txt" && break; sleep 0.1; done
step show qxctl show
step devices qxctl devices
step assign qxctl set button 4 1008
step apply qxctl apply
step log qxmouse-sim log --socket '$sock'
# A hardware ID filter that no mouse matches, written into the installed
# config.ini: the installed qxctl must read that file.
cp '$root/share/vantor-mouse/config.ini' "\$out/config.ini.saved"
printf '[IncludeHIDDeviceList]\nid1=HID\\\\VID_FFFF&PID_FFFF\n' >'$root/share/vantor-mouse/config.ini'
step filtered qxctl devices
cp "\$out/config.ini.saved" '$root/share/vantor-mouse/config.ini'

# The monitor loads the hook plugin shortly after it starts.
qxmon >"\$out/qxmon.txt" 2>&1 &
mon=\$!
for _ in \$(seq 300); do
  grep -q 'vantor-mouse/libuiHook.so' /proc/\$mon/maps 2>/dev/null && break
  kill -0 \$mon 2>/dev/null || break
  sleep 0.1
done
grep -o '/[^ ]*libuiHook.so' /proc/\$mon/maps 2>/dev/null | sort -u >"\$out/plugin.txt"
grep -o '/[^ ]*libqxpulse.so' /proc/\$mon/maps 2>/dev/null | sort -u >"\$out/audio.txt"
kill \$mon 2>/dev/null; wait \$mon 2>/dev/null

# The configuration window starts the monitor of its own install. On GNOME
# (GIO's memory backend: no dconf) it loads the installed GSettings module.
if [ -x '$root/bin/qxcfg' ]; then
  XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=memory qxcfg >"\$out/qxcfg.txt" 2>&1 &
  cfg=\$!
  monitors() { for p in /proc/[0-9]*; do
    [ "\$(readlink \$p/exe 2>/dev/null)" = '$root/bin/qxmon' ] && echo \${p#/proc/}; done; }
  for _ in \$(seq 300); do
    [ -n "\$(monitors)" ] && break
    kill -0 \$cfg 2>/dev/null || break
    sleep 0.1
  done
  started="\$(monitors)"
  # By now the window has made its services; it never asks for the microphone.
  grep -o '/[^ ]*lib\(qx\)\?pulse[^ ]*' /proc/\$cfg/maps 2>/dev/null | sort -u >"\$out/qxcfg-audio.txt"
  grep -o '/[^ ]*libqxgsettings\.so' /proc/\$cfg/maps 2>/dev/null | sort -u >"\$out/qxcfg-gsettings.txt"
  [ -n "\$started" ] && echo "\$started" >"\$out/started-monitor"
  kill \$cfg \$started 2>/dev/null; wait \$cfg 2>/dev/null
fi
qxmouse-sim stop --socket '$sock' >/dev/null 2>&1
wait \$sim 2>/dev/null
exit 0
INNER

if ! "${namespace[@]}" bash "$work/inner.sh" >"$work/inner.log" 2>&1; then
  fail "the programs ran in a mount namespace without the trees" "$work/inner.log"
  finish
fi
out="$work/out"
rc_of() { cat "$out/$1.rc" 2>/dev/null || echo missing; }
check_rc() { # step expected description
  if [ "$(rc_of "$1")" = "$2" ]; then pass "$3"; else
    cat "$out/$1.txt" "$out/$1.err" >"$work/step.txt" 2>/dev/null
    fail "$3 (exit $(rc_of "$1"), expected $2)" "$work/step.txt"
  fi
}

if [ -e "$out/trees" ]; then fail "the source tree was hidden"; else pass "the source and build trees are out of reach"; fi
check_rc version 0 "installed qxctl --version"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")"
if grep -qxF "qxctl $version" "$out/version.txt"; then pass "it says version $version"; else
  fail "it says version $version" "$out/version.txt"; fi
check_rc show 0 "installed qxctl show"
if grep -q 'ui.local' "$out/show.err"; then fail "qxctl finds the installed ui.local" "$out/show.err"; else
  pass "qxctl finds the installed ui.local"; fi
check_rc devices 0 "installed qxctl finds the installed qxmouse-sim"
check_rc assign 0 "installed qxctl set button"
check_rc apply 0 "installed qxctl apply against the installed qxmouse-sim"
if grep -q '^set ' "$out/log.txt"; then pass "the simulated mouse saw the apply's writes"; else
  fail "the simulated mouse saw the apply's writes" "$out/log.txt"; fi
check_rc filtered 2 "the hardware ID filter of the installed config.ini is obeyed"
plugin="$(cat "$out/plugin.txt" 2>/dev/null)"
if [ "$plugin" = "$root/${plugins[0]:-?}" ]; then
  pass "installed qxmon loaded the installed hook plugin"
else
  fail "installed qxmon loaded the installed hook plugin (maps: ${plugin:-none})" "$out/qxmon.txt"
fi

audio="$(cat "$out/audio.txt" 2>/dev/null)"
if [ "$audio" = "$root/${modules[0]:-?}" ]; then
  pass "installed qxmon loaded the installed audio module"
else
  fail "installed qxmon loaded the installed audio module (maps: ${audio:-none})" "$out/qxmon.txt"
fi

if [ -x "$root/bin/qxcfg" ]; then
  if [ -s "$out/started-monitor" ]; then pass "installed qxcfg started the installed qxmon"; else
    fail "installed qxcfg started the installed qxmon" "$out/qxcfg.txt"; fi
  if [ -s "$out/started-monitor" ] && [ ! -s "$out/qxcfg-audio.txt" ]; then
    pass "installed qxcfg runs without the audio libraries"
  else
    fail "installed qxcfg runs without the audio libraries" "$out/qxcfg-audio.txt"
  fi
  gsettings_loaded="$(cat "$out/qxcfg-gsettings.txt" 2>/dev/null)"
  if [ "$gsettings_loaded" = "$root/${gsettings[0]:-?}" ]; then
    pass "installed qxcfg on GNOME loaded the installed GSettings module"
  else
    fail "installed qxcfg on GNOME loaded the installed GSettings module (maps: ${gsettings_loaded:-none})" \
      "$out/qxcfg.txt"
  fi
fi

finish
