#!/bin/sh
# A program given a display it cannot open says so and ends with status 1,
# instead of running on with windows nobody sees.
#   no_display_test.sh PROGRAM NAME
# NAME is how the program names itself in the message.
[ $# -eq 2 ] || { echo "usage: no_display_test.sh PROGRAM NAME" >&2; exit 2; }
app=$(mktemp -d "${TMPDIR:-/tmp}/no_display.XXXXXX") || exit 1
trap 'rm -rf "$app"' EXIT
# A display number no server here uses: neither a lock file (servers given
# a number) nor a socket file (servers that pick their own take no lock).
n=4095
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n - 1)); done
out=$(cd "$app" && env -u DUNSO_HEADLESS DISPLAY=":$n" DUNSO_APPDIR="$app/" timeout 60 "$1" 2>&1)
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: status $status, expected 1; output: $out"; exit 1; }
case "$out" in
  *"$2: cannot open display :$n"*) echo "ok: $out" ;;
  *) echo "FAIL: $2 does not say which display: $out"; exit 1 ;;
esac
