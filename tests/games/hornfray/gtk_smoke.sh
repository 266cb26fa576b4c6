#!/bin/sh
# Hornfray on a real GTK window on a virtual X server: a window titled
# "百人牛牛" of the table skin's 960 x 600 shows, centred on the screen, and SIGTERM ends the
# program the ordinary way with code 0. Skipped (77) where no virtual X
# server or X tools exist.
#   gtk_smoke.sh HORNFRAY
for tool in xdotool xwininfo; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool missing: skipped"; exit 77; }
done
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
DUNSO_XVFB_SCREEN=1024x768x24 "$(dirname "$0")/../../support/run_xvfb.sh" sh -c '
  "$1" "0|0|10001|pw" &
  pid=$!
  i=0
  while [ $i -lt 150 ] && ! xdotool search --name "百人牛牛" >/dev/null 2>&1; do
    sleep 0.1
    i=$((i + 1))
  done
  geometry=$(xwininfo -root -tree | grep "\"百人牛牛\"")
  echo "window: $geometry"
  kill -TERM $pid
  wait $pid
  rc=$?
  echo "exit $rc"
  case "$geometry" in
    *"960x600+32+84"*) exit $rc ;;
    *) echo "no 960x600 window titled 百人牛牛 in the middle of the screen"; exit 1 ;;
  esac' sh "$1"
