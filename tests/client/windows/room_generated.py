#!/usr/bin/env python3
"""The room window's generated files kept in the tree are what their
generators write now: the pictures (assets/skin/Chat/Room/pictures.py),
the icons (assets/icon/icons.py) and the chat templates in
assets/Config/Messages.xml (assets/Config/messages.py, which also keeps
the file's other entries as they are).

usage: room_generated.py SOURCE_DIR
"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile


def run(*args):
    subprocess.run([sys.executable] + list(args), check=True)


def same_svgs(made, kept, names=None):
    bad = []
    for name in sorted(names or os.listdir(made)):
        if not name.endswith(".svg"):
            continue
        if not os.path.exists(os.path.join(kept, name)):
            bad.append(name + " is not in the tree")
        elif not filecmp.cmp(os.path.join(made, name), os.path.join(kept, name), shallow=False):
            bad.append(name + " differs from what the generator writes")
    return bad


def main(src):
    bad = []
    tmp = tempfile.mkdtemp()
    try:
        room = os.path.join(tmp, "skin", "Chat", "Room")
        os.makedirs(room)
        os.makedirs(os.path.join(tmp, "skin", "Common"))
        run(os.path.join(src, "assets", "skin", "Chat", "Room", "pictures.py"), room)
        bad += same_svgs(room, os.path.join(src, "assets", "skin", "Chat", "Room"))
        bad += same_svgs(os.path.join(tmp, "skin", "Common"), os.path.join(src, "assets", "skin", "Common"))
        icons = os.path.join(tmp, "icon")
        os.makedirs(icons)
        run(os.path.join(src, "assets", "icon", "icons.py"), icons)
        bad += same_svgs(icons, os.path.join(src, "assets", "icon"))
        kept = os.path.join(src, "assets", "Config", "Messages.xml")
        copy = os.path.join(tmp, "Messages.xml")
        shutil.copyfile(kept, copy)
        run(os.path.join(src, "assets", "Config", "messages.py"), copy)
        if not filecmp.cmp(kept, copy, shallow=False):
            bad.append("Messages.xml differs from what messages.py writes")
    finally:
        shutil.rmtree(tmp)
    for b in bad:
        print("room_generated: " + b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
