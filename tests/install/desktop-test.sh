#!/usr/bin/env bash
# The desktop files as the desktop sees them: desktop-file-validate on the
# menu and autostart entries, appstreamcli on the AppStream data, the icons
# well-formed, and the translated menu names the same as the programs' own.
#
#   tests/install/desktop-test.sh SOURCE_DIR METAINFO
#
# Exit: 0 all checks passed, 1 a check failed, 77 skipped (a validator is not
# installed; the reason is printed).
set -uo pipefail
. "$(dirname "$0")/checks.sh"

source="$(cd "$1" && pwd)"
metainfo="$2"
for tool in desktop-file-validate appstreamcli xmllint; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/deps.sh installs desktop-file-utils," \
         "appstream and libxml2-utils)."
    exit 77
  fi
done

work="$(mktemp -d /tmp/qx-desktop.XXXXXX)"
trap 'rm -rf "$work"' EXIT
desktop="$source/data/desktop"

for entry in qxcfg.desktop qxmon-autostart.desktop; do
  # Hints count as failures too: the entries are ours and can be clean.
  if desktop-file-validate "$desktop/$entry" >"$work/out.txt" 2>&1 && [ ! -s "$work/out.txt" ]; then
    pass "desktop-file-validate $entry"
  else
    fail "desktop-file-validate $entry" "$work/out.txt"
  fi
done
if appstreamcli validate --no-net "$metainfo" >"$work/out.txt" 2>&1; then
  pass "appstreamcli validate --no-net $(basename "$metainfo")"
else
  fail "appstreamcli validate --no-net $(basename "$metainfo")" "$work/out.txt"
fi
for icon in "$desktop"/*.svg; do
  if xmllint --noout "$icon" >"$work/out.txt" 2>&1 && grep -q '<svg ' "$icon"; then
    pass "$(basename "$icon") is a well-formed SVG"
  else
    fail "$(basename "$icon") is a well-formed SVG" "$work/out.txt"
  fi
done

key() { sed -n "s/^$2=//p" "$desktop/$1" | head -n 1; }
translation() { # lang file, English text -> its translation
  awk -F '\t' -v text="$2" '$1 == text { print $2; exit }' "$source/data/lang/$1.lang"
}
# The menu names are the programs' own window titles, translated alike.
for pair in "qxcfg.desktop:Mouse Config" "qxmon-autostart.desktop:Vantor Gaming Mouse Monitor"; do
  entry="${pair%%:*}"
  english="${pair#*:}"
  if [ "$(key "$entry" Name)" = "$english" ]; then pass "$entry is named \"$english\""; else
    fail "$entry is named \"$english\" (Name=$(key "$entry" Name))"; fi
  for lang in 0804:zh_CN 0404:zh_TW; do
    expected="$(translation "${lang%%:*}" "$english")"
    actual="$(key "$entry" "Name\\[${lang#*:}\\]")"
    if [ -n "$expected" ] && [ "$actual" = "$expected" ]; then
      pass "$entry Name[${lang#*:}] is the programs' \"$expected\""
    else
      fail "$entry Name[${lang#*:}] is the programs' translation (\"$actual\" vs \"$expected\")"
    fi
  done
done
# The autostart entry starts the monitor hidden: no window, not in the menu.
if [ "$(key qxmon-autostart.desktop Exec)" = qxmon ] &&
  [ "$(key qxmon-autostart.desktop X-GNOME-Autostart-enabled)" = true ] &&
  [ "$(key qxmon-autostart.desktop NoDisplay)" = true ]; then
  pass "the autostart entry runs plain qxmon, enabled, hidden from the menu"
else
  fail "the autostart entry runs plain qxmon, enabled, hidden from the menu" "$desktop/qxmon-autostart.desktop"
fi
# Both entries name icons that we install.
for entry in qxcfg.desktop qxmon-autostart.desktop; do
  icon="$(key "$entry" Icon)"
  if [ -f "$desktop/$icon.svg" ]; then pass "$entry's icon $icon.svg is ours"; else
    fail "$entry's icon $icon has no SVG in data/desktop"; fi
done

finish
