#!/bin/sh
# Runs a program on its own virtual X server; skipped (77) where none exists.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run missing: skipped"; exit 77; }
command -v import >/dev/null 2>&1 || { echo "ImageMagick import missing: skipped"; exit 77; }
unset DUNSO_HEADLESS
exec xvfb-run -a -s "-screen 0 640x480x24" "$@"
