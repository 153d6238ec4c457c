#!/usr/bin/env bash
# Installs every Debian 12 package the suite needs to build, test and run.
# Idempotent: packages already present are skipped, and the package lists are
# refreshed only when something is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang clang-format pkg-config libclang-rt-14-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools
  qt6-svg-dev qt6-l10n-tools libqt6svg6 qt6-qpa-plugins
  # Qt's own texts (file and colour dialogs) in the languages we ship
  qt6-translations-l10n
  # device, storage, audio, desktop
  libudev-dev libsqlite3-dev sqlite3 libpulse-dev
  libx11-dev libxtst-dev libxi-dev libglib2.0-dev libfontconfig-dev
  # tests
  libgtest-dev libgmock-dev xvfb xauth x11-xserver-utils pulseaudio pulseaudio-utils
  dbus-daemon python3 python3-jsonschema
  # runs the KWin script and the GNOME Shell extension against stand-ins
  nodejs
  libglib2.0-bin
  # screenshots of the windows; fonts so Chinese shows real glyphs
  xdotool imagemagick fonts-dejavu-core fonts-noto-cjk
  # which application is in front: the Wayland client library, and sway
  # headless with Qt Wayland windows for the wlroots watcher's tests
  libwayland-dev sway qt6-wayland
  # the focused application under a real EWMH window manager; the X11 focus watcher
  openbox libxcb1-dev
  # the real HID path in a virtual machine (UHID under QEMU; udev for the rule)
  qemu-system-x86 linux-image-cloud-amd64 busybox-static udev
  # key synthesis through uinput in a virtual machine: the generic kernel has
  # the uinput module; libevdev reads the virtual keyboard back
  linux-image-amd64 libevdev-dev
  # installation: manual pages, desktop data checks, the Debian package
  scdoc desktop-file-utils appstream libxml2-utils dpkg-dev lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
