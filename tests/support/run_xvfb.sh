#!/bin/sh
# Runs a program on its own virtual X server; skipped (77) where none exists.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run missing: skipped"; exit 77; }
command -v import >/dev/null 2>&1 || { echo "ImageMagick import missing: skipped"; exit 77; }
unset DUNSO_HEADLESS
# GTK's accessibility bridge would look for a session bus the virtual display
# does not have (and keep what it allocated for it to the end).
export NO_AT_BRIDGE=1
# DUNSO_XVFB_SCREEN gives another screen size and depth.
exec xvfb-run -a -s "-screen 0 ${DUNSO_XVFB_SCREEN:-640x480x24}" "$@"
