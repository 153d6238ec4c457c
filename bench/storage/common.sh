# Shared by the storage scripts: a private home for qxctl and the place of
# its store and profile files.
QXCTL=${QXCTL:-$(cd "$(dirname "$0")/../.." && pwd)/build/default/bin/qxctl}
[ -x "$QXCTL" ] || { echo "no qxctl at $QXCTL (set QXCTL)" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is needed" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run
mkdir -m 700 "$home/run"
db=$XDG_CONFIG_HOME/Vantorgmmouse/registry.sqlite3
profiles="$home/Documents/Gaming Mouse Vantor"

# A field of stored profile n (1..5) as a little-endian 16-bit number.
field() { # n offset
    local h
    h=$(sqlite3 "$db" "SELECT hex(substr(data, $2 + 1, 2)) FROM registry_value
                       WHERE match_name = lower('PM3Profile$1.pfd')")
    [ ${#h} = 4 ] && echo $((16#${h:2:2}${h:0:2}))
}
