#!/usr/bin/env python3
"""The games launcher end to end on a virtual X server: the client started
the way scripts/run starts it (scripts/local-platform, which serves the
demo games' archives beside the hall's pages and runs the bull-game server
on both lines), logged in with XTest.

- The group page's link of game 4001 (its archive named with its digest in
  Config\\GameSetup.xml): the archive is downloaded and installed unasked,
  and the game "mib" of the run folder runs with the launcher's command
  line and shows its window.
- The link of game 4003 (no digest): the yes/no box asks; No installs and
  runs nothing; the next click asks again, and Yes installs and starts
  "plim".
- In room 501, the application tab's B_App_NN starts the bull-game client
  Hornfray of the run folder, which shows its window and logs in to the
  bull-game server as 10001.

Photographs go beside the test (games_xvfb_*.png) and, when the folder
/tmp/shots exists, there too.

  games_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (LINK_MARGIN, MonitorLog, ROOM_CAPTION, Checks, click, fail, fresh, log_in,  # noqa: E402
                       near, on_screen, platform_run, read_banner, read_ui, records, region, room_skin, run_files,
                       screen_size, shot, skin_file, skipped, ui_layout, until, wait, wait_takes_pointer,
                       window_named, windows_named)

USER, PASSWORD = 10001, "secret"
LINK_STEP = 48                  # the pages' link blocks: 40 high, 8 apart
MIB_LINK, PLIM_LINK = 4, 5      # the demo games' places on the group page
INSTALL_CAPTION = "安装游戏"    # the download panel's and the question's title
GREEN, WHITE = (46, 139, 87), (255, 255, 255)   # the group page's background and link blocks
SHOTS = "/tmp/shots"


def keep(png, out_dir, name):
    """Keeps the last photograph beside the test and in SHOTS."""
    shutil.copy(png, fresh(os.path.join(out_dir, "games_xvfb_%s.png" % name)))
    if os.path.isdir(SHOTS):
        shutil.copy(png, os.path.join(SHOTS, "s4c-%s.png" % name))


def processes_of(path):
    """{pid: argv} of the running programs whose file is path, on this test's
    display (other tests run the same programs). A child the program has
    forked and that has not yet replaced itself with another program (as
    when it starts its web process) still shows the same file: it is part of
    its parent, not another copy."""
    found, parents = {}, {}
    want = os.path.realpath(path)
    display = ("DISPLAY=%s" % os.environ.get("DISPLAY", "")).encode()
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.path.realpath(os.readlink("/proc/%s/exe" % pid)) != want:
                continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                if display not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                argv = f.read().decode("utf-8", "replace").split("\0")[:-1]
            with open("/proc/%s/stat" % pid) as f:
                parents[int(pid)] = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        found[int(pid)] = argv
    return {pid: argv for pid, argv in found.items() if parents[pid] not in found}


def keys_to(wid, *keys):
    """Types the keys into the window once it has the keyboard: a box
    mapped a moment ago on a busy machine may not have it yet."""
    try:
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=False, timeout=20)
    except subprocess.TimeoutExpired:
        pass        # the keys go where the focus is, as before
    subprocess.run(["xdotool", "key", *keys], check=True)


def end_processes(procs):
    for pid in procs:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass


def command_line_ok(argv, lines):
    """One argument: the address of one of the lines as the launcher
    writes it, 0, the user and the password."""
    if len(argv) != 2:
        return False
    words = []
    for line in lines:
        o = [int(x) for x in line.split(".")]
        words.append(str(o[0] | o[1] << 8 | o[2] << 16 | o[3] << 24))
    return any(argv[1] == "%s|0|%d|%s" % (w, USER, PASSWORD) for w in words)


def main(argv):
    if skipped("xwininfo"):
        return 77
    build, source = argv[1], argv[2]
    app, out_dir, work, png, run_dir, logs, hall_log, room_log = run_files(build, "games")
    if not os.path.isfile(os.path.join(build, "game-archives", "mib.zip")):
        fail("no game archives in the build (the target dunso_assets)")
    if not os.access(os.path.join(app, "Hornfray"), os.X_OK):
        fail("no Hornfray in the application folder (the target Hornfray)")
    lines = ["127.0.0.21", "127.0.0.22"]
    monitor = MonitorLog()
    check = Checks()
    started = []
    try:
        with platform_run(source, build, run_dir, logs, work) as proc:
            read_banner(proc, 8)
            hall, places, _ = log_in(app, png, hall_log)
            group = on_screen(hall, places["Web_Group"])

            def link_point(index):
                return group[0] + LINK_MARGIN + 60, group[1] + LINK_MARGIN + index * LINK_STEP + 20

            def group_link(index):
                click(*link_point(index))

            # The hall is up once its room list is drawn; the group page
            # beside it loads on its own and can come later on a busy
            # machine: its links are clicked once it shows them.
            def group_shown():
                shot(png)
                return (near(region(png, group[0] + group[2] - 20, group[1] + group[3] - 20, 1, 1)[0][0], GREEN)
                        and all(near(region(png, group[0] + group[2] - 30, link_point(i)[1], 1, 1)[0][0], WHITE)
                                for i in (MIB_LINK, PLIM_LINK)))
            wait(group_shown, 40, "the group page with its game links")

            # Game 4001: downloaded, checked, installed unasked, started.
            mib = os.path.join(run_dir, "mib")
            check(not os.path.exists(mib), "no mib in the run folder before the link")
            group_link(MIB_LINK)
            wait(lambda: monitor.logged("hall: game link") and windows_named(INSTALL_CAPTION), 20,
                 "the download panel of game 4001")
            panel = windows_named(INSTALL_CAPTION)[0][1]
            wait(lambda: window_named("mib - ") is not None, 40, "the window of the installed game mib")
            shot(png)
            keep(png, out_dir, "mib-started")
            procs = processes_of(mib)
            started += list(procs)
            check(len(procs) == 1, "one mib process runs from the run folder (%d)" % len(procs))
            check(all(command_line_ok(a, lines) for a in procs.values()),
                  "mib got the launcher's one-argument command line")
            check(os.access(mib, os.X_OK), "mib was installed as an executable")
            check(not [w for w in windows_named(INSTALL_CAPTION) if w[1] != panel],
                  "game 4001 (with its digest) installed without a question")
            end_processes(procs)
            wait(lambda: window_named("mib - ") is None, 20, "the mib window closed")

            # Game 4003: the question; No installs nothing, Yes installs
            # and starts it.
            plim = os.path.join(run_dir, "plim")

            def question():
                return [w for w in windows_named(INSTALL_CAPTION) if w[1] != panel]
            group_link(PLIM_LINK)
            wait(question, 40, "the yes/no box of game 4003")
            shot(png)
            keep(png, out_dir, "plim-question")
            keys_to(question()[0][0], "Escape")
            wait(lambda: not windows_named(INSTALL_CAPTION), 20, "the box and the panel gone after No")
            check(not os.path.exists(plim), "No installed nothing")
            check(not processes_of(plim), "No ran nothing")
            group_link(PLIM_LINK)
            wait(question, 40, "the yes/no box of game 4003 again")
            box_id, box = question()[0]
            # The buttons 是 and 否 at the box's lower right; the focus is on
            # 否 (the default): one step back reaches 是.
            keys_to(box_id, "shift+Tab", "Return")
            if not until(lambda: window_named("plim - ") is not None, 40):
                shot(png)
                keep(png, out_dir, "plim-failed")
                fail("no plim window after Yes (box at %r)" % (box,))
            shot(png)
            keep(png, out_dir, "plim-started")
            procs = processes_of(plim)
            started += list(procs)
            check(len(procs) == 1, "one plim process runs after Yes (%d)" % len(procs))
            check(all(command_line_ok(a, lines) for a in procs.values()),
                  "plim got the launcher's one-argument command line")
            end_processes(procs)
            wait(lambda: window_named("plim - ") is None, 20, "the plim window closed")

            # Room 501, then its application tab's B_App_NN: Hornfray.
            rl = on_screen(hall, places["Web_RoomList"])
            click(rl[0] + LINK_MARGIN + 60, rl[1] + LINK_MARGIN + 20)
            sw, sh = screen_size()
            wait(lambda: records(room_log, 31022), 30, "the room's start-up exchange")
            wait(lambda: window_named(ROOM_CAPTION) is not None, 20, "the room window")
            wait(lambda: window_named(ROOM_CAPTION)[1] == (0, 0, sw, sh), 10, "the room window maximised")
            win = window_named(ROOM_CAPTION)[1]
            room = {k: on_screen(win, r)
                    for k, r in ui_layout(read_ui(skin_file(app, room_skin(sw))), win[2], win[3]).items()}
            tab = room["Tab_App"]
            wait_takes_pointer(png, tab, (tab[0] - 40, tab[1] + tab[3] // 2), 20,
                               "the room's Tab_App to take the pointer")
            click(tab[0] + tab[2] // 2, tab[1] + tab[3] // 2)
            nn = room["B_App_NN"]
            wait_takes_pointer(png, nn, (nn[0] - 40, nn[1] - 40), 20, "B_App_NN to take the pointer")
            shot(png)
            keep(png, out_dir, "room-apps")
            click(nn[0] + nn[2] // 2, nn[1] + nn[3] // 2)
            hornfray = os.path.join(run_dir, "Hornfray")
            wait(lambda: window_named("百人牛牛") is not None, 40, "the bull-game window")
            procs = processes_of(hornfray)
            started += list(procs)
            check(len(procs) == 1, "one Hornfray process runs from the run folder (%d)" % len(procs))
            check(all(command_line_ok(a, lines) for a in procs.values()),
                  "Hornfray got the launcher's one-argument command line")
            bull_logs = [os.path.join(logs, "bull-%s.log" % line) for line in lines]

            def bull_login():
                return [r for log in bull_logs for r in records(log, 1)]
            wait(bull_login, 40, "the bull-game login at the bull-game server")
            login = bull_login()[0]
            check(login["fields"].get("user") == USER and not login["errors"],
                  "Hornfray logged in as %d without faults: %r" % (USER, login))
            shot(png)
            keep(png, out_dir, "hornfray")
            end_processes(procs)

            monitor.drain()
            check(not [ln for ln in monitor.lines if PASSWORD in ln], "no log line holds the password")
    finally:
        end_processes(started)
        # The launcher's lines, to tell what happened when a wait ran out.
        monitor.drain()
        for ln in monitor.lines:
            if ("games:" in ln or "hall: game" in ln or "download" in ln or "GameSetup" in ln
                    or "web view:" in ln):
                print("client: " + ln.rstrip(), flush=True)
        monitor.close()
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
