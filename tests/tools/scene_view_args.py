"""The command line of the scene-view test scripts run by unittest:

  SCRIPT PATH/TO/scene-view [KEEP_DIR] [unittest options]

run_tests sets SCENE_VIEW (and KEEP, a folder for the pictures worth
keeping) in the script's module, then runs its tests."""
import os
import sys
import unittest


def run_tests(doc, names):
    if len(sys.argv) < 2:
        print(doc, file=sys.stderr)
        return 2
    names["SCENE_VIEW"] = sys.argv.pop(1)
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-") and os.path.isdir(sys.argv[1]):
        names["KEEP"] = sys.argv.pop(1)
    unittest.main(verbosity=2)
    return 0
