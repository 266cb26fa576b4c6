#!/bin/sh
# Runs a program on its own virtual X server; skipped (77) where none exists.
#
# The server picks its display number itself: it takes the first number
# whose sockets it can create, and writes the number to us once it accepts
# clients. (Picking a free number first and starting the server on it
# afterwards races with every other run doing the same.) A server that then
# does not answer on its number is replaced (below). The tests on X of one run
# still take turns through their "xvfb" resource lock, and the ones that
# start the local platform through it too, for its fixed addresses.
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb missing: skipped"; exit 77; }
command -v import >/dev/null 2>&1 || { echo "ImageMagick import missing: skipped"; exit 77; }
command -v xdpyinfo >/dev/null 2>&1 || { echo "xdpyinfo missing: skipped"; exit 77; }
[ $# -gt 0 ] || { echo "usage: run_xvfb.sh PROGRAM [ARG...]" >&2; exit 2; }
unset DUNSO_HEADLESS
# GTK's accessibility bridge would look for a session bus the virtual display
# does not have (and keep what it allocated for it to the end).
export NO_AT_BRIDGE=1

dir=$(mktemp -d "${TMPDIR:-/tmp}/run_xvfb.XXXXXX") || exit 1
server=
trap 'if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi; rm -rf "$dir"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# Starts a server and waits for its number; false when it ended first.
# DUNSO_XVFB_SCREEN gives another screen size and depth.
start_server() {
  : >"$dir/display"
  # -noreset: by default the server resets itself whenever its last client
  # leaves (here after each xdpyinfo, xwininfo or screenshot while no
  # program is connected), and a client that connects during the reset is
  # dropped before its connection is set up: "cannot open display".
  Xvfb -displayfd 3 -screen 0 "${DUNSO_XVFB_SCREEN:-640x480x24}" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
  server=$!
  # The number comes as one line; the server may take a few seconds on a
  # loaded machine.
  i=0
  until grep -qx '[0-9][0-9]*' "$dir/display" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null || [ $i -ge 600 ]; then
      echo "run_xvfb.sh: the virtual X server did not start:" >&2
      cat "$dir/log" >&2
      return 1
    fi
    i=$((i + 1))
    sleep 0.05
  done
}

# Servers starting at the same moment (other test runs, other programs'
# servers) can take each other's sockets away while they choose their
# numbers: a server can then report a number on which nobody answers. Such
# a server is replaced by another one.
attempt=1
while :; do
  start_server || exit 1
  DISPLAY=":$(cat "$dir/display")"
  export DISPLAY
  xdpyinfo >/dev/null 2>&1 && break
  echo "run_xvfb.sh: nobody answers on display $DISPLAY; the server is started again" >&2
  tail -n 5 "$dir/log" | sed 's/^/  Xvfb: /' >&2
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=
  if [ "$attempt" -ge 3 ]; then
    echo "run_xvfb.sh: no virtual X server answered after $attempt starts" >&2
    exit 1
  fi
  attempt=$((attempt + 1))
done
# Nothing from the server's own session (xvfb-run's cookie file) is needed:
# the server accepts local clients without one.
unset XAUTHORITY
"$@"
status=$?
# A failure: what the server said may tell why (a client it refused).
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
  if [ -s "$dir/log" ]; then
    echo "run_xvfb.sh: the virtual X server's log (display $DISPLAY):"
    tail -n 20 "$dir/log" | sed 's/^/  Xvfb: /'
  fi
  # Whether the server still answers, and who listens on its sockets (a
  # client that could not open the display: its server gone, or its
  # sockets in another's hands).
  if xdpyinfo >/dev/null 2>&1; then
    echo "run_xvfb.sh: the server (pid $server) still answers on $DISPLAY"
  else
    echo "run_xvfb.sh: nobody answers on $DISPLAY now (server pid $server)"
  fi
  ss -xlp 2>/dev/null | grep -E "X11-unix/X${DISPLAY#:}( |$)" | sed 's/^/  listening: /'
fi
exit "$status"
