#!/usr/bin/env bash
# Starts a private PulseAudio server for tests: its own temporary HOME,
# runtime and state folders, a null output "qxsink" and, unless --no-source
# is given, a null microphone (default name "qxmic") set as the default
# source. Works as root too (the server only warns).
#
#   start-private-pulse.sh [--source NAME | --no-source]
#       Prints the server address (for PULSE_SERVER) as the first line of
#       standard output and serves until standard input reaches its end or
#       the script gets SIGTERM/SIGINT/SIGHUP. Keep standard input open (a
#       pipe) for as long as the server is needed: when the caller dies, its
#       end of the pipe closes and the server is stopped.
#   start-private-pulse.sh [--source NAME | --no-source] -- COMMAND [ARGS...]
#       Runs COMMAND with PULSE_SERVER set and stops the server afterwards;
#       exits with COMMAND's status.
#
# Either way the server is stopped and the temporary folder removed at the
# end. Exit status 2: bad arguments; 3: pulseaudio missing; 4: the server did
# not come up (its log goes to standard error).
set -u

source_name=qxmic
command=()
while [ $# -gt 0 ]; do
  case "$1" in
    --source) source_name="${2:?--source needs a name}"; shift 2 ;;
    --no-source) source_name=""; shift ;;
    --) shift; command=("$@"); break ;;
    *) echo "start-private-pulse: unknown argument $1" >&2; exit 2 ;;
  esac
done

if ! command -v pulseaudio >/dev/null 2>&1; then
  echo "start-private-pulse: pulseaudio is not installed" >&2
  exit 3
fi

root="$(mktemp -d "${TMPDIR:-/tmp}/qx-pulse-XXXXXX")" || exit 4
server_pid=""
watch_pid=""

cleanup() {
  trap - EXIT INT TERM HUP
  if [ -n "$watch_pid" ]; then kill "$watch_pid" 2>/dev/null; fi
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null
    # A server that does not stop within about 5 s is killed.
    for _ in $(seq 50); do
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

mkdir -p "$root/home" "$root/run/pulse" "$root/state"
chmod 700 "$root/run" "$root/run/pulse"
socket="$root/run/pulse/native"
address="unix:$socket"

{
  echo "load-module module-null-sink sink_name=qxsink"
  if [ -n "$source_name" ]; then
    echo "load-module module-null-source source_name=$source_name"
  fi
  echo "load-module module-native-protocol-unix socket=$socket auth-anonymous=1"
  if [ -n "$source_name" ]; then
    echo "set-default-source $source_name"
  fi
} >"$root/startup.pa"

# -n: no default script (no hardware, no session modules); no pid file, no
# daemonizing, never exit on idle and ignore client exit requests, so the
# server lives exactly as long as this script. No D-Bus or X11 session is
# wanted.
env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u PULSE_SERVER \
  HOME="$root/home" XDG_RUNTIME_DIR="$root/run" XDG_CONFIG_HOME="$root/home/.config" \
  PULSE_RUNTIME_PATH="$root/run/pulse" PULSE_STATE_PATH="$root/state" \
  pulseaudio -n --daemonize=no --system=false --use-pid-file=no \
  --exit-idle-time=-1 --disallow-exit --disallow-module-loading=false \
  --log-target=stderr --log-level=error -F "$root/startup.pa" \
  </dev/null >/dev/null 2>"$root/server.log" &
server_pid=$!

ready=0
for _ in $(seq 100); do
  if ! kill -0 "$server_pid" 2>/dev/null; then break; fi
  if [ -S "$socket" ] && PULSE_SERVER="$address" pactl info >/dev/null 2>&1; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ "$ready" -ne 1 ]; then
  echo "start-private-pulse: the server did not start" >&2
  cat "$root/server.log" >&2
  exit 4
fi

if [ ${#command[@]} -gt 0 ]; then
  PULSE_SERVER="$address" "${command[@]}"
  exit $?
fi

echo "$address"
# The shell cannot wait for the end of its input and for a signal at the same
# time, so a helper reads the input and the shell waits for either process.
exec 3<&0
cat <&3 >/dev/null &
watch_pid=$!
exec 3<&-
wait -n "$server_pid" "$watch_pid"
if ! kill -0 "$server_pid" 2>/dev/null; then
  echo "start-private-pulse: the server ended by itself" >&2
  cat "$root/server.log" >&2
  exit 1
fi
watch_pid=""
exit 0
