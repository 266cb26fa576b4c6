#!/usr/bin/env python3
"""A small SOCKS5 proxy (RFC 1928 with the RFC 1929 user/password method)
that serves UDP ASSOCIATE, for tests of the UDP relay client.

Written from the RFC tables only. Besides the normal exchange it can
misbehave on request so that a client's error paths can be tested:

  --mode ok            normal behaviour
  --mode split         every reply is sent one byte at a time with pauses
  --mode zero-bind     the UDP ASSOCIATE reply names 0.0.0.0 as relay address
  --mode domain-bind   the UDP ASSOCIATE reply names the relay by domain name
  --mode refuse-method answers the method offer with FF (no acceptable method)
  --mode refuse-udp    answers UDP ASSOCIATE with 07 (command not supported)
  --mode close-early   closes the connection in the middle of the method reply

With --user/--password the proxy insists on the user/password method and
accepts only that pair. A client datagram whose data is b"INJECT" makes the
relay send the client a set of malformed datagrams (too short, fragment 1,
domain address type) followed by a good one carrying b"after-bad".

Prints "PORT <tcp port>" on standard output once listening; exits when
standard input closes or after --lifetime seconds.
"""
import argparse
import select
import socket
import struct
import sys
import threading
import time


def send_reply(conn, data, split):
    if not split:
        conn.sendall(data)
        return
    for b in data:
        conn.sendall(bytes([b]))
        time.sleep(0.01)


def recv_exact(conn, n):
    out = b""
    while len(out) < n:
        chunk = conn.recv(n - len(out))
        if not chunk:
            raise ConnectionError("closed")
        out += chunk
    return out


def udp_header(ip, port):
    return b"\x00\x00\x00\x01" + socket.inet_aton(ip) + struct.pack(">H", port)


def relay(udp, client_hint, stop):
    """Moves datagrams between the client and the rest of the world."""
    client = client_hint  # (ip, port) or None until the first datagram
    while not stop.is_set():
        r, _, _ = select.select([udp], [], [], 0.1)
        if not r:
            continue
        data, src = udp.recvfrom(65535)
        from_client = client is None and src[0].startswith("127.") and len(data) >= 10 \
            and data[:4] == b"\x00\x00\x00\x01"
        if client is not None and src == client:
            from_client = True
        if from_client:
            client = src
            if len(data) < 10 or data[2] != 0 or data[3] != 1:
                continue
            dst_ip = socket.inet_ntoa(data[4:8])
            dst_port = struct.unpack(">H", data[8:10])[0]
            payload = data[10:]
            if payload == b"INJECT":
                udp.sendto(b"\x00\x00\x00\x01\x7f\x00\x00", client)          # 7 bytes
                udp.sendto(b"\x00\x00\x00\x01\x7f\x00\x00\x01\x00", client)  # 9 bytes
                udp.sendto(b"\x00\x00\x01\x01" + socket.inet_aton("127.0.0.1")
                           + struct.pack(">H", 9) + b"frag", client)        # fragment 1
                udp.sendto(b"\x00\x00\x00\x03" + socket.inet_aton("127.0.0.1")
                           + struct.pack(">H", 9) + b"dom", client)         # not IPv4
                udp.sendto(udp_header("127.0.0.1", 9) + b"after-bad", client)
                continue
            udp.sendto(payload, (dst_ip, dst_port))
        elif client is not None:
            udp.sendto(udp_header(src[0], src[1]) + data, client)


def serve(conn, args, host):
    split = args.mode == "split"
    stop = threading.Event()
    try:
        ver, nmethods = recv_exact(conn, 2)
        methods = recv_exact(conn, nmethods)
        if ver != 5:
            return
        want = 2 if args.user is not None else 0
        if args.mode == "close-early":
            conn.sendall(b"\x05")
            return
        if args.mode == "refuse-method" or want not in methods:
            send_reply(conn, b"\x05\xff", split)
            return
        send_reply(conn, bytes([5, want]), split)
        if want == 2:
            ver, ulen = recv_exact(conn, 2)
            user = recv_exact(conn, ulen)
            (plen,) = recv_exact(conn, 1)
            password = recv_exact(conn, plen)
            ok = ver == 1 and user == args.user.encode() and password == args.password.encode()
            send_reply(conn, b"\x01\x00" if ok else b"\x01\x01", split)
            if not ok:
                return
        ver, cmd, _rsv, atyp = recv_exact(conn, 4)
        if atyp != 1:
            send_reply(conn, b"\x05\x08\x00\x01" + bytes(6), split)
            return
        cip = socket.inet_ntoa(recv_exact(conn, 4))
        (cport,) = struct.unpack(">H", recv_exact(conn, 2))
        if cmd != 3 or args.mode == "refuse-udp":
            send_reply(conn, b"\x05\x07\x00\x01" + bytes(6), split)
            return
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        udp.bind((host, 0))
        if args.mode == "domain-bind":
            name = b"relay.example"
            send_reply(conn, b"\x05\x00\x00\x03" + bytes([len(name)]) + name
                       + struct.pack(">H", udp.getsockname()[1]), split)
            while conn.recv(256):
                pass
            return
        bind_ip = "0.0.0.0" if args.mode == "zero-bind" else host
        hint = (cip, cport) if cip != "0.0.0.0" and cport else None
        t = threading.Thread(target=relay, args=(udp, hint, stop), daemon=True)
        t.start()
        send_reply(conn, b"\x05\x00\x00\x01" + socket.inet_aton(bind_ip)
                   + struct.pack(">H", udp.getsockname()[1]), split)
        # The association lives as long as the control connection.
        while conn.recv(256):
            pass
    except (ConnectionError, OSError, ValueError):
        pass
    finally:
        stop.set()
        conn.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--mode", default="ok")
    p.add_argument("--user")
    p.add_argument("--password", default="")
    p.add_argument("--lifetime", type=float, default=60)
    args = p.parse_args()
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind((args.host, args.port))
    srv.listen(8)
    print("PORT %d" % srv.getsockname()[1], flush=True)
    deadline = time.time() + args.lifetime
    while time.time() < deadline:
        r, _, _ = select.select([srv, sys.stdin], [], [], 0.2)
        if sys.stdin in r and not sys.stdin.buffer.read1(1):
            break
        if srv in r:
            conn, _ = srv.accept()
            threading.Thread(target=serve, args=(conn, args, args.host), daemon=True).start()


if __name__ == "__main__":
    main()
