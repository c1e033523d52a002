#!/usr/bin/python3
"""Stand-in of the authentication service and of plain HTTP routes, for the HTTP client tests.

Listens on 127.0.0.1 (port 0 unless given) and, with --unix, also on a local socket; prints
"PORT <n>" once it accepts connections. With --cert and --key it speaks HTTPS (TLS 1.2 or later) with
that certificate, and serves the same routes over plain HTTP on a second port for the test's own
control requests (/_script, /_requests); it prints that port as "CONTROL <n>" (the same as PORT
without TLS), before PORT.

Routes:
  POST /_script                 {"path", "status", "body", "headers", "delay"}: the reply of a path from
                                now on, given after delay milliseconds (default 0)
  GET  /_requests               the requests received so far (method, path, headers in order, body base64)
  *    /delay/<ms>              answers 200 "late" after ms milliseconds
  *    /close                   closes the connection without an answer
  *    /headers                 the request's header lines as a JSON list of [name, value]
  *    /status/<code>           answers with that status
  *    /bytes/<n>               n bytes of "x"
  *    /stream                  1 KiB chunks every 10 ms until the client goes
  *    /challenge/<kind>        401 with "WWW-Authenticate: <kind> realm=..." until an Authorization
                                header of that kind comes, then 200 (kind Basic or Digest; Digest is not
                                checked, only its presence: the real check is lighttpd's)
  POST /authentication/v1/basic the scripted reply (default 401)
  POST /authentication/v1/token the scripted reply (default 401)
  POST /authentication/v1/sso   with --keytab: HTTP Negotiate through GSS-API (the service principal
                                HTTP/localhost of the keytab); the body is decrypted with the site set of
                                --keyfile; the answer names the authenticated principal as foreignKey and
                                the decrypted user name as username. Without --keytab the scripted reply.
"""
import argparse
import asyncio
import base64
import json
import os
import sys
import time

# The authentication service takes the single sign-on request with its two Content-Type lines; Debian's
# aiohttp refuses repeated singleton headers in requests. The pure-Python parser is used so that the
# check can be narrowed to the headers whose repetition is a real hazard.
os.environ["AIOHTTP_NO_EXTENSIONS"] = "1"
import aiohttp.http_parser  # noqa: E402
from aiohttp import web  # noqa: E402

aiohttp.http_parser.SINGLETON_HEADERS = frozenset({"content-length", "host", "transfer-encoding"})

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "data", "foundation"))

scripted = {}
received = []
args = None


def record(request, body):
    received.append({
        "time": time.monotonic(),
        "method": request.method,
        "path": request.path_qs,
        "headers": [[k, v] for k, v in request.raw_headers_decoded()],
        "body": base64.b64encode(body).decode("ascii"),
    })


def raw_headers_decoded(request):
    return [(k.decode("latin-1"), v.decode("latin-1")) for k, v in request.raw_headers]


web.Request.raw_headers_decoded = raw_headers_decoded


async def scripted_reply(path, default_status=404):
    entry = scripted.get(path)
    if entry is None:
        return web.Response(status=default_status, text="no script")
    if entry.get("delay", 0) > 0:
        await asyncio.sleep(entry["delay"] / 1000.0)
    return web.Response(status=entry.get("status", 200), body=entry.get("body", "").encode("utf-8"),
                        headers=entry.get("headers", {}))


async def handle(request):
    body = await request.read()
    path = request.path
    if path == "/_script":
        entry = json.loads(body)
        scripted[entry["path"]] = entry
        return web.Response(text="ok")
    if path == "/_requests":
        return web.json_response(received)
    record(request, body)

    if path.startswith("/delay/"):
        await asyncio.sleep(int(path[len("/delay/"):]) / 1000.0)
        return web.Response(text="late")
    if path == "/close":
        request.transport.close()
        return web.Response(text="never sent")
    if path == "/headers":
        return web.json_response([[k, v] for k, v in request.raw_headers_decoded()])
    if path.startswith("/status/"):
        return web.Response(status=int(path[len("/status/"):]), text="status")
    if path.startswith("/bytes/"):
        return web.Response(body=b"x" * int(path[len("/bytes/"):]))
    if path == "/stream":
        response = web.StreamResponse()
        response.enable_chunked_encoding()
        await response.prepare(request)
        try:
            while True:
                await response.write(b"y" * 1024)
                await asyncio.sleep(0.01)
        except (ConnectionResetError, asyncio.CancelledError):
            raise
        return response
    if path.startswith("/challenge/"):
        kind = path[len("/challenge/"):]
        authorization = request.headers.get("Authorization", "")
        if authorization.startswith(kind + " "):
            return web.Response(text="welcome")
        challenge = kind + ' realm="standin"'
        if kind == "Digest":
            challenge += ', nonce="abc", qop="auth"'
        return web.Response(status=401, headers={"WWW-Authenticate": challenge}, text="who are you")
    if path == "/authentication/v1/sso" and args.keytab:
        return sso(request, body)
    if path.startswith("/authentication/"):
        return await scripted_reply(path, 401)
    return await scripted_reply(path)


def sso(request, body):
    import gssapi
    import ryxenc_check

    authorization = request.headers.get("Authorization", "")
    if not authorization.startswith("Negotiate "):
        return web.Response(status=401, headers={"WWW-Authenticate": "Negotiate"}, text="negotiate")
    token = base64.b64decode(authorization[len("Negotiate "):])
    credentials = gssapi.Credentials(usage="accept")
    context = gssapi.SecurityContext(creds=credentials, usage="accept")
    answer = context.step(token)
    if not context.complete:
        return web.Response(status=401, text="negotiation not complete")
    key_set = ryxenc_check.read_key_set(args.keyfile, "site")
    plain = json.loads(ryxenc_check.decrypt(key_set, body))
    reply = {
        "success": True,
        "userId": "7",
        "foreignKey": str(context.initiator_name),
        "username": plain["username"],
        "isAdmin": False,
        "firstLogin": True,
    }
    headers = {}
    if answer:
        headers["WWW-Authenticate"] = "Negotiate " + base64.b64encode(answer).decode("ascii")
    return web.json_response(reply, headers=headers)


async def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--unix", default="")
    parser.add_argument("--keytab", default="")
    parser.add_argument("--keyfile", default="")
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    args = parser.parse_args()
    if args.keytab:
        os.environ["KRB5_KTNAME"] = args.keytab

    app = web.Application(client_max_size=64 * 1024 * 1024)
    app.router.add_route("*", "/{tail:.*}", handle)
    runner = web.AppRunner(app, access_log=None)
    await runner.setup()
    context = None
    if args.cert:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(args.cert, args.key)
    site = web.TCPSite(runner, "127.0.0.1", args.port, ssl_context=context)
    await site.start()
    if args.unix:
        await web.UnixSite(runner, args.unix).start()
    port = site._server.sockets[0].getsockname()[1]
    control = port
    if context is not None:
        plain = web.TCPSite(runner, "127.0.0.1", 0)
        await plain.start()
        control = plain._server.sockets[0].getsockname()[1]
    print("CONTROL %d" % control, flush=True)
    print("PORT %d" % port, flush=True)
    await asyncio.Event().wait()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
