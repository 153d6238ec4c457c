#!/usr/bin/env bash
# The Debian package: builds it with scripts/package.sh, checks its control
# data and contents, installs it with dpkg into an empty root folder, runs an
# installed program from there and runs lintian on it.
#
#   tests/install/package-test.sh SOURCE_DIR PACKAGE_BUILD_DIR
#
# Exit: 0 all checks passed, 1 a check failed, 77 skipped (dpkg-deb, dpkg-
# shlibdeps or lintian missing; the reason is printed).
set -uo pipefail
. "$(dirname "$0")/checks.sh"

source="$(cd "$1" && pwd)"
build="$2"
for tool in dpkg-deb dpkg-shlibdeps lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/deps.sh installs dpkg-dev and lintian)."
    exit 77
  fi
done

work="$(mktemp -d /tmp/qx-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT

if ! "$source/scripts/package.sh" --build-dir "$build" >"$work/package.out" 2>"$work/package.log"; then
  fail "scripts/package.sh builds the package" "$work/package.log"
  finish
fi
deb="$(tail -n 1 "$work/package.out")"
if [ -f "$deb" ]; then pass "scripts/package.sh built $(basename "$deb")"; else
  fail "scripts/package.sh names the package it built" "$work/package.out"; finish; fi

# ---- control data ----------------------------------------------------------------------
dpkg-deb --field "$deb" Package Version Architecture Depends >"$work/control.txt"
depends="$(sed -n 's/^Depends: //p' "$work/control.txt")"
# libpulse0 comes from the audio module alone and libglib2.0-0 (GIO) from the
# GSettings module alone: the package must still depend on them.
for dependency in libc6 libqt6core6 libqt6widgets6 libudev1 libpulse0 libglib2.0-0 qt6-qpa-plugins; do
  if printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$dependency\\b"; then
    pass "it depends on $dependency"
  else
    fail "it depends on $dependency" "$work/control.txt"
  fi
done
if dpkg-deb --info "$deb" conffiles 2>/dev/null | grep -qx /etc/xdg/autostart/qxmon.desktop; then
  pass "the autostart entry is a conffile"
else
  fail "the autostart entry is a conffile"
fi

# ---- installed into an empty root ---------------------------------------------------------
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The libraries are the host's; the root holds only this package, and the
# maintainer script runs outside it (it sees DPKG_ROOT and leaves udev alone).
if dpkg --root="$root" --force-depends --force-script-chrootless --force-not-root \
  --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1; then
  pass "dpkg --root installs it"
else
  fail "dpkg --root installs it" "$work/dpkg.log"
  finish
fi
arch="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)"
for path in usr/bin/{qxcfg,qxmon,qxctl,qxmouse-sim} "usr/lib/$arch/vantor-mouse/libuiHook.so" \
  "usr/lib/$arch/vantor-mouse/libqxpulse.so" "usr/lib/$arch/vantor-mouse/libqxgsettings.so" \
  "usr/lib/$arch/vantor-mouse/libqxxtest.so" "usr/lib/$arch/vantor-mouse/libqxwlrfocus.so" \
  usr/share/vantor-mouse/{config.ini,ui.local,manuals/manual-en.html} \
  usr/lib/udev/rules.d/60-vantor-mouse.rules usr/lib/udev/rules.d/61-vantor-mouse-uinput.rules \
  etc/xdg/autostart/qxmon.desktop \
  usr/share/applications/qxcfg.desktop usr/share/man/man1/qxctl.1.gz \
  usr/share/doc/vantor-mouse/copyright usr/share/vantor-mouse/kwin/vantor-mouse-focus.js \
  usr/share/gnome-shell/extensions/focus-report@vantor-mouse.github.io/{metadata.json,extension.js}; do
  if [ -e "$root/$path" ]; then pass "/$path"; else fail "/$path"; fi
done
if dpkg --root="$root" -s vantor-mouse 2>/dev/null | grep -q '^Status: install ok installed'; then
  pass "dpkg records it as installed"
else
  fail "dpkg records it as installed"
fi
version="$(sed -n 's/^Version: //p' "$work/control.txt")"
if "$root/usr/bin/qxctl" --version >"$work/version.txt" 2>&1 &&
  grep -qx "qxctl ${version%-*}" "$work/version.txt"; then
  pass "the installed qxctl runs (version ${version%-*})"
else
  fail "the installed qxctl runs" "$work/version.txt"
fi

# ---- lintian ---------------------------------------------------------------------------------
lintian --fail-on error --no-tag-display-limit "$deb" >"$work/lintian.txt" 2>&1
status=$?
if [ "$status" = 0 ] && ! grep -q '^E: ' "$work/lintian.txt"; then
  pass "lintian reports no errors ($(grep -c '^W: ' "$work/lintian.txt") warnings)"
else
  fail "lintian reports no errors (exit $status)" "$work/lintian.txt"
fi
sed -n 's/^\([WI]\): /    lintian \1: /p' "$work/lintian.txt"
finish
