#!/usr/bin/python3
"""A TCP peer that accepts connections and never answers: no greeting, no TLS ServerHello, no reply.

Listens on 127.0.0.1 (port 0 unless given) and prints "PORT <n>", then "ACCEPT <k>" for the k-th accepted
connection and "CLOSED <k>" when its client closes it. What a client sends is read and dropped, so that a
close is seen; nothing is ever written.
"""
import argparse
import selectors
import socket
import sys


def emit(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", args.port))
    server.listen(64)
    emit("PORT %d" % server.getsockname()[1])
    selector = selectors.DefaultSelector()
    selector.register(server, selectors.EVENT_READ, None)
    accepted = 0
    while True:
        for key, _ in selector.select():
            if key.data is None:
                conn, _ = server.accept()
                accepted += 1
                selector.register(conn, selectors.EVENT_READ, accepted)
                emit("ACCEPT %d" % accepted)
                continue
            try:
                data = key.fileobj.recv(65536)
            except OSError:
                data = b""
            if not data:
                selector.unregister(key.fileobj)
                key.fileobj.close()
                emit("CLOSED %d" % key.data)


if __name__ == "__main__":
    sys.exit(main())
