"""A scripted server of this folder run as a child process for a test: it
prints "PORT n" once bound, then one line per event ("KIND {json}"), and
reads control lines (JSON) on its stdin. Standard library only."""

import json
import os
import queue
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class ScriptServer:
    """script on host with the arguments given; its output lines queued
    as they come and all kept."""

    def __init__(self, script, host, args, wait=60.0):
        self.wait = wait
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, script), "--bind", host] + list(args),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, encoding="utf-8")
        first = self.proc.stdout.readline()
        if not first.startswith("PORT "):
            self.proc.kill()
            raise RuntimeError("%s did not start: %r" % (script, first))
        self.addr = (host, int(first.split()[1]))
        self.lines = queue.Queue()
        self.all = []
        self.pump = threading.Thread(target=self._pump, daemon=True)
        self.pump.start()

    def _pump(self):
        for line in self.proc.stdout:
            self.all.append(line.rstrip("\n"))
            self.lines.put(line.rstrip("\n"))

    def next_line(self, kind, pred=lambda obj: True, timeout=None):
        """The object of the next line of that kind meeting pred."""
        end = time.monotonic() + (self.wait if timeout is None else timeout)
        while True:
            line = self.lines.get(timeout=max(0.01, end - time.monotonic()))
            if line.startswith(kind + " "):
                obj = json.loads(line[len(kind) + 1:])
                if pred(obj):
                    return obj

    def control(self, obj):
        self.proc.stdin.write(json.dumps(obj) + "\n")
        self.proc.stdin.flush()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)
        self.pump.join(timeout=10)
        self.proc.stdout.close()
