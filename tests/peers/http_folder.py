#!/usr/bin/env python3
"""python's own http.server serving one folder (what `python3 -m
http.server --directory DIR` runs), as a peer: prints "PORT <port>" once
listening on --host, exits when standard input closes.

usage: http_folder.py --host 127.0.0.44 --dir FOLDER"""
import argparse
import functools
import select
import sys
import threading
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer


class QuietHandler(SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--dir", required=True)
    args = ap.parse_args()
    handler = functools.partial(QuietHandler, directory=args.dir)
    srv = ThreadingHTTPServer((args.host, 0), handler)
    srv.daemon_threads = True
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    print("PORT %d" % srv.server_address[1], flush=True)
    while True:
        r, _, _ = select.select([sys.stdin], [], [], 1.0)
        if r and not sys.stdin.buffer.read1(1):
            break
    srv.shutdown()


if __name__ == "__main__":
    main()
