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
standard input closes, on Ctrl-C or after --lifetime seconds.

With --client HOST:PORT it is a client instead: it asks that proxy for a UDP
association, sends --say TEXT through the relay to a UDP socket of its own,
which answers through the relay, and prints the answer as "REPLY <text>".

A session: start the proxy, then send a datagram through it.

    $ tests/peers/socks5_proxy.py --host 127.0.0.95 --port 1095 --user ann --password pw
    PORT 1095
    $ tests/peers/socks5_proxy.py --client 127.0.0.95:1095 --user ann --password pw --say hello
    REPLY hello
"""
import select
import socket
import struct
import sys
import threading
import time

import peercli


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


def client(args):
    """Through the proxy at args.client to a UDP socket of our own and back."""
    try:
        conn = socket.create_connection(args.client, timeout=5)
    except OSError as e:
        print("cannot reach the proxy at %s:%d: %s" % (args.client + (e.strerror or e,)), file=sys.stderr)
        return 1
    method = 2 if args.user is not None else 0
    conn.sendall(bytes([5, 1, method]))
    if recv_exact(conn, 2) != bytes([5, method]):
        print("the proxy refused the method", file=sys.stderr)
        return 1
    if method == 2:
        user, password = args.user.encode(), args.password.encode()
        conn.sendall(bytes([1, len(user)]) + user + bytes([len(password)]) + password)
        if recv_exact(conn, 2) != b"\x01\x00":
            print("the proxy refused the user and password", file=sys.stderr)
            return 1
    here = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    here.bind((args.client[0], 0))
    far = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    far.bind((args.client[0], 0))
    for s in (here, far):
        s.settimeout(5)
    conn.sendall(b"\x05\x03\x00" + udp_header(*here.getsockname())[3:])
    reply = recv_exact(conn, 10)
    if reply[1] != 0 or reply[3] != 1:
        print("the proxy refused the UDP association (reply %d)" % reply[1], file=sys.stderr)
        return 1
    relay_addr = (socket.inet_ntoa(reply[4:8]), struct.unpack(">H", reply[8:10])[0])
    try:
        here.sendto(udp_header(*far.getsockname()) + args.say.encode(), relay_addr)
        data, src = far.recvfrom(65535)
        far.sendto(data, src)
        data, _ = here.recvfrom(65535)
    except socket.timeout:
        print("no datagram came back through the relay", file=sys.stderr)
        return 1
    print("REPLY " + data[10:].decode("utf-8", "replace"), flush=True)
    return 0


def main():
    p = peercli.parser(__doc__)
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--mode", default="ok", choices=["ok", "split", "zero-bind", "domain-bind",
                                                    "refuse-method", "refuse-udp", "close-early"])
    p.add_argument("--user")
    p.add_argument("--password", default="")
    p.add_argument("--lifetime", type=float, default=60)
    p.add_argument("--client", type=peercli.address, metavar="HOST:PORT")
    p.add_argument("--say", default="hello", metavar="TEXT")
    args = p.parse_args()
    if args.client:
        return client(args)
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        srv.bind((args.host, args.port))
    except OSError as e:
        peercli.cannot_bind((args.host, args.port), e)
    srv.listen(8)
    print("PORT %d" % srv.getsockname()[1], flush=True)
    deadline = time.time() + args.lifetime
    try:
        while time.time() < deadline:
            r, _, _ = select.select([srv, sys.stdin], [], [], 0.2)
            if sys.stdin in r and not sys.stdin.buffer.read1(1):
                break
            if srv in r:
                conn, _ = srv.accept()
                threading.Thread(target=serve, args=(conn, args, args.host), daemon=True).start()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
