#!/usr/bin/env python3
"""A scripted HTTP/1.1 server for tests of the download client. It records
every request it receives (request line and headers in arrival order) as
one JSON line in the --log file, and answers by path:

  /file/N[.ext]           N bytes of the test pattern, Content-Length and
                          Last-Modified (the pattern: byte i = (i * 131 + i
                          // 256) mod 256)
  /nolm/N                 the same without Last-Modified
  /chunked/N              N bytes chunked (no Content-Length)
  /len/TEXT               Content-Length: TEXT (as given, URL-unquoted),
                          Last-Modified, then 16 bytes of body
  /missing                404 with Content-Length and Last-Modified and a
                          short page
  /status/CODE/N          answer CODE with N bytes and both headers
  /short/ANNOUNCED/SENT   announces ANNOUNCED bytes, sends SENT, closes
  /slow/N/PIECE/MS        N bytes in pieces of PIECE bytes, MS ms apart
  /stall/N                announces 10 * N bytes, sends N, then waits
                          (until the client goes or 30 s)
  /part/ANNOUNCED/SENT    announces ANNOUNCED bytes, sends SENT, then waits
                          (until the client goes or 60 s)
  /silent                 accepts and answers nothing (until the client
                          goes or 60 s)
  /dir/NAME               the file NAME of the --dir folder, with both
                          headers (404 when it is not there)
  /redirect/K/REST        K redirects (302, relative Location) down to /REST
  /redirect-to/URL        302 to the URL-unquoted URL (for other schemes)
  /loop                   302 back to itself, for ever

Prints "PORT <port>" once listening on --host (127.0.0.1 by default);
exits when standard input closes.
"""
import argparse
import json
import os
import select
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LAST_MODIFIED = "Wed, 21 Oct 2015 07:28:00 GMT"
LOG_LOCK = threading.Lock()
LOG_FILE = None
DIR = ""


def pattern(start, count):
    return bytes(((i * 131 + i // 256) & 0xFF) for i in range(start, start + count))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):  # keep stderr quiet
        pass

    def record(self):
        entry = {
            "line": self.requestline,
            "headers": [[k, v] for k, v in self.headers.items()],
        }
        with LOG_LOCK:
            LOG_FILE.write(json.dumps(entry) + "\n")
            LOG_FILE.flush()

    def head(self, code, length=None, last_modified=True, extra=()):
        self.send_response(code)
        if length is not None:
            self.send_header("Content-Length", str(length))
        if last_modified:
            self.send_header("Last-Modified", LAST_MODIFIED)
        self.send_header("Content-Type", "application/octet-stream")
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()

    def wait_for_client(self, seconds):
        self.connection.settimeout(seconds)
        try:
            self.connection.recv(1)  # returns when the client goes
        except OSError:
            pass

    def send_pattern(self, count, piece=65536, pause=0.0):
        sent = 0
        while sent < count:
            n = min(piece, count - sent)
            self.wfile.write(pattern(sent, n))
            self.wfile.flush()
            sent += n
            if pause and sent < count:
                time.sleep(pause)

    def do_GET(self):
        self.record()
        parts = [p for p in self.path.split("?")[0].split("/") if p]
        try:
            self.route(parts)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def route(self, p):
        kind = p[0] if p else ""
        if kind == "file" and len(p) == 2:
            n = int(p[1].split(".")[0])
            self.head(200, n)
            self.send_pattern(n)
        elif kind == "nolm" and len(p) == 2:
            n = int(p[1])
            self.head(200, n, last_modified=False)
            self.send_pattern(n)
        elif kind == "chunked" and len(p) == 2:
            n = int(p[1])
            self.head(200, None, extra=[("Transfer-Encoding", "chunked")])
            data = pattern(0, n)
            for i in range(0, n, 1000):
                c = data[i:i + 1000]
                self.wfile.write(b"%x\r\n" % len(c) + c + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        elif kind == "len" and len(p) == 2:
            self.send_response(200)
            self.send_header("Content-Length", urllib.parse.unquote(p[1]))
            self.send_header("Last-Modified", LAST_MODIFIED)
            self.end_headers()
            self.wfile.write(pattern(0, 16))
            self.close_connection = True
        elif kind == "missing":
            page = b"<html><body>not here</body></html>"
            self.head(404, len(page))
            self.wfile.write(page)
        elif kind == "status" and len(p) == 3:
            n = int(p[2])
            self.head(int(p[1]), n)
            self.send_pattern(n)
        elif kind == "short" and len(p) == 3:
            self.head(200, int(p[1]))
            self.send_pattern(int(p[2]))
            self.close_connection = True
        elif kind == "slow" and len(p) == 4:
            n = int(p[1])
            self.head(200, n)
            self.send_pattern(n, piece=int(p[2]), pause=int(p[3]) / 1000.0)
        elif kind == "stall" and len(p) == 2:
            n = int(p[1])
            self.head(200, 10 * n)
            self.send_pattern(n)
            self.close_connection = True
            self.connection.settimeout(30)
            try:
                self.connection.recv(1)  # returns when the client goes
            except OSError:
                pass
        elif kind == "part" and len(p) == 3:
            self.head(200, int(p[1]))
            self.send_pattern(int(p[2]))
            self.close_connection = True
            self.wait_for_client(60)
        elif kind == "silent":
            self.close_connection = True
            self.wait_for_client(60)
        elif kind == "dir" and len(p) == 2 and DIR and p[1] not in (".", ".."):
            try:
                with open(os.path.join(DIR, urllib.parse.unquote(p[1])), "rb") as f:
                    data = f.read()
            except OSError:
                page = b"not here"
                self.head(404, len(page))
                self.wfile.write(page)
                return
            self.head(200, len(data))
            self.wfile.write(data)
        elif kind == "redirect" and len(p) >= 2:
            k = int(p[1])
            rest = "/".join(p[2:])
            target = "/redirect/%d/%s" % (k - 1, rest) if k > 1 else "/" + rest
            self.head(302, 0, last_modified=False, extra=[("Location", target)])
        elif kind == "redirect-to" and len(p) == 2:
            self.head(302, 0, last_modified=False,
                      extra=[("Location", urllib.parse.unquote(p[1]))])
        elif kind == "loop":
            self.head(302, 0, last_modified=False, extra=[("Location", "/loop")])
        else:
            page = b"unknown path"
            self.head(404, len(page), last_modified=False)
            self.wfile.write(page)


def main():
    global LOG_FILE
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--log", required=True)
    ap.add_argument("--dir", default="")
    args = ap.parse_args()
    global DIR
    DIR = args.dir
    LOG_FILE = open(args.log, "a", encoding="utf-8")
    serve_until_stdin_closes(ThreadingHTTPServer((args.host, 0), Handler))


def serve_until_stdin_closes(srv):
    """Serves on threads, prints "PORT <port>", returns when stdin closes."""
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
