#!/usr/bin/python3
"""Scripted RTSP camera for the RTSP client's tests (python3 standard library only).

Listens on 127.0.0.1 (port 0 unless given) and serves one connection after the other. Prints "PORT <n>",
then one line per request read:
  REQUEST <json>   {"method": ..., "url": ..., "lines": [header lines without line ends], "raw": text}
  AUTH <scheme> <verdict>  a request carried Authorization: "digest ok" / "digest bad" (the response
                   checked against --password here, RFC 2617 with and without qop), or "basic <user:pass>"
  INTERLEAVED <channel> <length>  an interleaved frame (RFC 2326 10.12) the client sent, e.g. back-channel audio
  CLOSED           the client closed the connection

--script is a JSON object from method to a list of replies, taken in turn for each request of that
method (the last one stays once the list is used up). A method without replies is answered
"RTSP/1.0 200 OK" with the request's CSeq. A reply is a text, or an object:
  {"text": ..., "chunks": [n, ...], "hold": true, "then": ...}
"{cseq}" in a text becomes the request's CSeq value; tests write Content-Length themselves. "chunks" sends the text in pieces of these sizes, 50 ms apart (the rest
follows in one piece; "gap" sets the pause in seconds); "hold" sends only the first chunk and then nothing
more on that request; "close" closes the connection once the reply (or with "hold" its first chunk) is
out; "then" is sent right after the reply in the same write (a request of the camera's own), or with
"later": true 100 ms after it.
"""
import argparse
import base64
import hashlib
import json
import socket
import sys
import time


def emit(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def read_request(conn, pending):
    """One request (header and Content-Length body) from conn; None when the connection ends. Interleaved
    frames before it ("$", channel, 16-bit length, data) are reported and skipped."""
    while True:
        if pending[0][:1] == b"$":
            if len(pending[0]) >= 4 and len(pending[0]) >= 4 + int.from_bytes(pending[0][2:4], "big"):
                length = int.from_bytes(pending[0][2:4], "big")
                emit("INTERLEAVED %d %d" % (pending[0][1], length))
                pending[0] = pending[0][4 + length:]
                continue
        elif b"\r\n\r\n" in pending[0]:
            break
        data = conn.recv(65536)
        if not data:
            return None
        pending[0] += data
    head, rest = pending[0].split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    length = 0
    for line in lines[1:]:
        name, _, value = line.partition(":")
        if name.strip().lower() == "content-length":
            length = int(value.strip() or "0")
    while len(rest) < length:
        data = conn.recv(65536)
        if not data:
            return None
        rest += data
    pending[0] = rest[length:]
    raw = head.decode("latin-1") + "\r\n\r\n" + rest[:length].decode("latin-1")
    parts = lines[0].split(" ")
    return {
        "method": parts[0],
        "url": parts[1] if len(parts) > 1 else "",
        "lines": lines,
        "raw": raw,
    }


def cseq_of(request):
    for line in request["lines"][1:]:
        name, _, value = line.partition(":")
        if name.strip().lower() == "cseq":
            return value.strip()
    return ""


def md5(text):
    return hashlib.md5(text.encode("latin-1")).hexdigest()


def digest_params(text):
    params = {}
    for part in text.split(","):
        name, _, value = part.strip().partition("=")
        params[name.strip()] = value.strip().strip('"')
    return params


def check_authorization(request, password):
    for line in request["lines"][1:]:
        name, _, value = line.partition(":")
        if name.strip().lower() != "authorization":
            continue
        scheme, _, rest = value.strip().partition(" ")
        if scheme.lower() == "basic":
            emit("AUTH basic " + base64.b64decode(rest).decode("latin-1"))
        elif scheme.lower() == "digest":
            p = digest_params(rest)
            ha1 = md5("%s:%s:%s" % (p.get("username", ""), p.get("realm", ""), password))
            ha2 = md5("%s:%s" % (request["method"], p.get("uri", "")))
            if "qop" in p:
                expected = md5(":".join([ha1, p.get("nonce", ""), p.get("nc", ""), p.get("cnonce", ""),
                                         p["qop"], ha2]))
            else:
                expected = md5("%s:%s:%s" % (ha1, p.get("nonce", ""), ha2))
            ok = expected == p.get("response") and p.get("uri") == request["url"]
            emit("AUTH digest " + ("ok" if ok else "bad"))


def serve(conn, script, used, password):
    pending = [b""]
    while True:
        request = read_request(conn, pending)
        if request is None:
            emit("CLOSED")
            return
        emit("REQUEST " + json.dumps(request))
        check_authorization(request, password)
        replies = script.get(request["method"])
        if replies:
            index = min(used.get(request["method"], 0), len(replies) - 1)
            used[request["method"]] = used.get(request["method"], 0) + 1
            reply = replies[index]
        else:
            reply = "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n\r\n"
        if isinstance(reply, str):
            reply = {"text": reply}
        text = reply["text"].replace("{cseq}", cseq_of(request)).encode("latin-1")
        chunks = reply.get("chunks", [])
        offset = 0
        for index, size in enumerate(chunks):
            conn.sendall(text[offset:offset + size])
            offset += size
            if reply.get("hold"):
                break
            time.sleep(reply.get("gap", 0.05))
        if not reply.get("hold"):
            then = reply.get("then", "").encode("latin-1")
            if reply.get("later"):
                conn.sendall(text[offset:])
                time.sleep(0.1)
                conn.sendall(then)
            else:
                conn.sendall(text[offset:] + then)
        if reply.get("close"):
            conn.shutdown(socket.SHUT_RDWR)
            emit("CLOSED")
            return


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--script", default="{}")
    parser.add_argument("--password", default="")
    args = parser.parse_args()
    script = json.loads(args.script)
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", args.port))
    server.listen(4)
    emit("PORT %d" % server.getsockname()[1])
    used = {}
    while True:
        conn, _ = server.accept()
        with conn:
            try:
                serve(conn, script, used, args.password)
            except (ConnectionError, OSError):
                emit("CLOSED")


if __name__ == "__main__":
    main()
