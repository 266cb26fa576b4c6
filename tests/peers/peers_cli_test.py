#!/usr/bin/env python3
"""The peers people run by hand, run as a person would: each carries the
run bit, its --help shows a session, a bad option or an address it cannot
bind ends it with one line and status 2, and the session its docstring
shows works as written (the server, then the command that talks to it).

usage: peers_cli_test.py SCRIPT... [unittest options]"""
import os
import socket
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPTS = []

# An address no interface has (TEST-NET-1), so binding it fails.
FOREIGN = "192.0.2.1"

# Options each script must refuse with one line, and a word of that line.
BAD_OPTIONS = {
    "hall_server.py": [
        (["--line"], "expected one argument"),
        (["--line", "127.0.0.1:soon"], "ADDR:DELAY"),
        (["--port", "x"], "invalid int"),
        (["--image", "/no/such/file"], "--image /no/such/file"),
        (["--refuse", "0"], "refusal code 1 to 255"),
        (["--answer-size", "big"], "invalid int"),
        (["--client"], "expected one argument"),
        (["--bogus"], "unrecognized arguments"),
    ],
    "room_server.py": [
        (["--bind"], "expected one argument"),
        (["--bind", "127.0.0.1:99999"], "not HOST:PORT"),
        (["--users", "many"], "invalid int"),
    ],
    "packudp.py": [
        ([], "required: COMMAND"),
        (["echo", "--bind"], "expected one argument"),
        (["send", "127.0.0.1:7"], "required: text"),
        (["scramble", "1", "zz"], "invalid fromhex"),
    ],
    "lossy_proxy.py": [
        ([], "--target"),
        (["--target", "127.0.0.1:7", "--drop"], "expected one argument"),
        (["--target", "nowhere"], "not HOST:PORT"),
    ],
    "socks5_proxy.py": [
        (["--port"], "expected one argument"),
        (["--mode", "odd"], "invalid choice"),
        (["--client", "x"], "not HOST:PORT"),
    ],
    "bull_server.py": [
        (["--bind"], "expected one argument"),
        (["--bind", "127.0.0.1:port"], "not HOST or HOST:PORT"),
        (["--desk", "[1"], "not JSON"),
        (["--desk", "[1]"], "not a JSON object"),
        (["--money", "lots"], "invalid float"),
    ],
    "lamp_server.py": [
        (["--bind"], "expected one argument"),
        (["--bind", "127.0.0.1:port"], "not HOST or HOST:PORT"),
        (["--result", "300"], "0..255"),
        (["--coins", "lots"], "invalid float"),
    ],
    "pollex_str.py": [
        ([], "required: MODE"),
        (["enc", "1"], "required: TEXT_HEX"),
        (["pack", "zz"], "invalid fromhex"),
    ],
    "zq_launch.py": [
        (["build/app", "7", "520"], "required: SENDER"),
        (["build/app", "seven", "520", "A", "B", "C", "D"], "invalid int"),
        (["/nonexistent", "7", "520", "A", "B", "C", "D"], "/nonexistent/zq: no player there"),
    ],
    "str_scramble.py": [
        (["enc", "1"], "required: TEXT_HEX"),
        (["enc", "x", "00"], "invalid int"),
    ],
}

# How to ask each server to bind an address.
BIND = {
    "hall_server.py": lambda host, port: ["--line", host, "--port", str(port)],
    "room_server.py": lambda host, port: ["--bind", "%s:%d" % (host, port)],
    "bull_server.py": lambda host, port: ["--bind", "%s:%d" % (host, port)],
    "lamp_server.py": lambda host, port: ["--bind", "%s:%d" % (host, port)],
    "packudp.py": lambda host, port: ["echo", "--bind", "%s:%d" % (host, port)],
    "lossy_proxy.py": lambda host, port: ["--target", "127.0.0.1:7", "--listen", "%s:%d" % (host, port)],
    "socks5_proxy.py": lambda host, port: ["--host", host, "--port", str(port)],
}


def script_path(name):
    return os.path.join(HERE, name)


def run(argv, timeout=60):
    return subprocess.run(argv, capture_output=True, text=True, timeout=timeout, cwd=TOP,
                          stdin=subprocess.DEVNULL)


def session(doc):
    """The "$ command" lines of a docstring, each with the lines it prints."""
    steps = []
    for line in doc.splitlines():
        text = line.strip()
        if text.startswith("$ "):
            steps.append((text[2:].split(), []))
        elif steps and text and line.startswith("    "):
            steps[-1][1].append(text)
        elif steps and not text:
            continue
    return steps


def docstring(name):
    import ast
    with open(script_path(name), encoding="utf-8") as f:
        return ast.get_docstring(ast.parse(f.read()), clean=False)


class Peers(unittest.TestCase):
    def assert_one_line(self, r, name, *parts):
        """Status 2 and one line on stderr: the script's name, then each part."""
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertNotIn("Traceback", r.stderr)
        lines = r.stderr.splitlines()
        self.assertEqual(len(lines), 1, r.stderr)
        self.assertTrue(lines[0].startswith(name), lines[0])
        for part in parts:
            self.assertIn(part, lines[0])

    def test_each_runs_as_a_program(self):
        for name in SCRIPTS:
            with self.subTest(name):
                path = script_path(name)
                self.assertTrue(os.access(path, os.X_OK), "no run bit")
                with open(path, encoding="utf-8") as f:
                    self.assertEqual(f.readline(), "#!/usr/bin/env python3\n")
                r = run([path, "--help"])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("usage: " + name, r.stdout)

    def test_bad_options_give_one_line_and_status_2(self):
        for name in SCRIPTS:
            for args, says in BAD_OPTIONS.get(name, []):
                with self.subTest(name=name, args=args):
                    self.assert_one_line(run([script_path(name)] + args), name, says)

    def test_an_address_that_cannot_be_bound_gives_one_line_and_status_2(self):
        busy = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        busy.bind(("127.0.0.96", 0))
        busy_tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        busy_tcp.bind(("127.0.0.96", 0))
        busy_tcp.listen(1)
        try:
            for name in SCRIPTS:
                if name not in BIND:
                    continue
                taken = (busy_tcp if name == "socks5_proxy.py" else busy).getsockname()
                for host, port, why in [(FOREIGN, 7000, "cannot bind %s:7000" % FOREIGN),
                                        (taken[0], taken[1], "cannot bind %s:%d" % taken)]:
                    with self.subTest(name=name, at=(host, port)):
                        r = run([script_path(name)] + BIND[name](host, port))
                        self.assert_one_line(r, name, ": " + why)
        finally:
            busy.close()
            busy_tcp.close()

    def test_the_session_in_the_docstring_works_as_written(self):
        for name in SCRIPTS:
            steps = session(docstring(name))
            if not steps:
                continue
            with self.subTest(name):
                self.run_session(steps)

    def run_session(self, steps):
        """Every command but the last is a server that prints its first line
        and runs until its stdin closes; the last talks to them and ends."""
        servers = []
        try:
            for argv, want in steps[:-1]:
                p = subprocess.Popen(argv, cwd=TOP, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
                servers.append(p)
                first = p.stdout.readline().strip()
                self.assertEqual([first], want[:1], "%s: %s" % (" ".join(argv), p.stderr.read() if not first else ""))
            argv, want = steps[-1]
            r = run(argv)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.splitlines(), want)
        finally:
            for p in servers:
                p.stdin.close()
            for p in servers:
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
                p.stdout.close()
                p.stderr.close()


if __name__ == "__main__":
    while len(sys.argv) > 1 and sys.argv[1].endswith(".py"):
        SCRIPTS.append(sys.argv.pop(1))
    if not SCRIPTS:
        sys.exit(__doc__)
    unittest.main(verbosity=2)
