#!/usr/bin/env python3
"""python's own http.server serving one folder (what `python3 -m
http.server --directory DIR` runs), as a peer: prints "PORT <port>" once
listening on --host, exits when standard input closes.

usage: http_folder.py --host 127.0.0.44 --dir FOLDER"""
import argparse
import functools
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

from http_peer import serve_until_stdin_closes


class QuietHandler(SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--dir", required=True)
    args = ap.parse_args()
    handler = functools.partial(QuietHandler, directory=args.dir)
    serve_until_stdin_closes(ThreadingHTTPServer((args.host, 0), handler))


if __name__ == "__main__":
    main()
