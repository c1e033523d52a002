#!/usr/bin/python3
"""Websocket server for the websocket client's tests, on python3-websockets (an implementation
independent of the client's Boost.Beast).

Listens on 127.0.0.1 (port 0 unless given), over TLS with --cert and --key; permessage-deflate is
offered back unless --no-deflate. Prints "PORT <n>" once it accepts connections, then one line per event:
  REQUEST <json>       an upgrade request: {"path": ..., "headers": [[name, value], ...]}
  REFUSED <json>       an upgrade request answered 401 (the same form)
  TEXT <n> <text>      a text message of n characters arrived (the text itself up to 200 characters)
  BINARY <n> <hex>     a binary message of n bytes arrived (the first 32 bytes in hex)
  PONG <hex>           a pong arrived for the ping the server sent
  CLOSED <code>        the connection ended; the close code the client sent (1006: none)
  EXTENSIONS <text>    the extensions in use on a connection ("-" for none)
  SNI <name>           the server name a TLS client sent ("-" for none)

What a connection does depends on its path:
  /echo (and anything else)  sends every message back as it came
  /close                     sends "bye" and closes with code 1000
  /big/<n>                   sends one text message of n bytes
  /ping                      sends a ping with payload "hi" and reports the pong
  /auth                      answers 401 with a Basic challenge unless the request has an Authorization
                             header, then echoes
  /relay                     sends every message to the other connections open on /relay, not back: a
                             test's own client plays the server's side of a notification channel
  /audio/...                 takes messages and sends nothing back: a loudspeaker's talk channel

With --out FILE every binary message is also appended whole to FILE as a record: its length as 4 bytes
big-endian, then its bytes; the file is flushed before the BINARY line is printed.
"""
import argparse
import asyncio
import http
import json
import ssl
import sys

import websockets
import websockets.legacy.server
from websockets.extensions.permessage_deflate import ServerPerMessageDeflateFactory


RELAY_PEERS = set()
BINARY_OUT = None


def emit(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def request_json(path, headers):
    return json.dumps({"path": path, "headers": [[k, v] for k, v in headers.raw_items()]})


async def process_request(path, headers):
    if path.startswith("/auth") and "Authorization" not in headers:
        emit("REFUSED " + request_json(path, headers))
        return (http.HTTPStatus.UNAUTHORIZED, [("WWW-Authenticate", 'Basic realm="standin"')], b"who are you\n")
    emit("REQUEST " + request_json(path, headers))
    return None


async def handler(websocket, path):
    extensions = ",".join(e.name for e in websocket.extensions) or "-"
    emit("EXTENSIONS " + extensions)
    try:
        if path == "/close":
            await websocket.send("bye")
            await websocket.close(1000)
        elif path.startswith("/big/"):
            await websocket.send("x" * int(path[len("/big/"):]))
        elif path == "/ping":
            waiter = await websocket.ping(b"hi")
            await waiter
            emit("PONG " + b"hi".hex())
        if path == "/relay":
            RELAY_PEERS.add(websocket)
        async for message in websocket:
            if isinstance(message, str):
                emit("TEXT %d %s" % (len(message), message[:200].replace("\n", "\\n")))
            else:
                if BINARY_OUT is not None:
                    BINARY_OUT.write(len(message).to_bytes(4, "big") + message)
                    BINARY_OUT.flush()
                emit("BINARY %d %s" % (len(message), message[:32].hex()))
            if path.startswith("/audio/"):
                continue
            if path == "/relay":
                for peer in list(RELAY_PEERS):
                    if peer is not websocket:
                        try:
                            await peer.send(message)
                        except websockets.ConnectionClosed:
                            pass
            else:
                await websocket.send(message)
    except websockets.ConnectionClosed:
        pass
    finally:
        RELAY_PEERS.discard(websocket)
        await websocket.wait_closed()
        emit("CLOSED %s" % (websocket.close_code if websocket.close_code is not None else 1006))


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    parser.add_argument("--no-deflate", action="store_true")
    parser.add_argument("--out", default="")
    args = parser.parse_args()

    global BINARY_OUT
    if args.out:
        BINARY_OUT = open(args.out, "wb")

    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(args.cert, args.key)
        context.sni_callback = lambda ssl_object, name, unused: emit("SNI " + (name or "-"))
    extensions = None if args.no_deflate else [ServerPerMessageDeflateFactory()]
    server = await websockets.legacy.server.serve(
        handler, "127.0.0.1", args.port, ssl=context, compression=None, extensions=extensions,
        process_request=process_request, ping_interval=None, max_size=64 * 1024 * 1024)
    port = server.sockets[0].getsockname()[1]
    emit("PORT %d" % port)
    await asyncio.Event().wait()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
