#!/usr/bin/python3
"""Stand-in of the authentication service and of plain HTTP routes, for the HTTP client tests.

Listens on 127.0.0.1 (or the address of --host; port 0 unless given) and, with --unix, also on a local
socket; prints "PORT <n>" once it accepts connections. With --cert and --key it speaks HTTPS (TLS 1.2 or
later) with that certificate, and serves the same routes over plain HTTP on a second port of 127.0.0.1 for
the test's own control requests (/_script, /_requests), as it also does when --host names another address;
it prints that port as "CONTROL <n>" (the same as PORT otherwise), before PORT.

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
  POST /authentication/v1/basic with accounts (the JSON list in $VEXOR_STANDIN_ACCOUNTS, each
                                {"username", "password", "answer"}): the answer of the account of the
                                body's "username" when its "password" is the account's and its
                                "hashedpassword" the account's double SHA-512 in hex (each when given, at
                                least one given), else 401; without accounts the scripted reply (default
                                401)
  POST /authentication/v1/token the scripted reply (default 401)
  POST /authentication/v1/sso   with --keytab: HTTP Negotiate through GSS-API (the service principal
                                HTTP/localhost of the keytab); the body is decrypted with the site set of
                                --keyfile; the answer names the authenticated principal as foreignKey and
                                the decrypted user name as username. Without --keytab the scripted reply.

With --oidc-issuer URL, --oidc-client-id ID and --oidc-ca FILE the enterprise logins of that OpenID
Connect provider come in (tests/peers/oidc_token_check.py tells the check):
  at the start, the provider's discovery document (trusting FILE) gives the identity provider of the
                                collection /usermanagement/v1/providers (with collections), its only one
  POST /authentication/v1/token {"token": an ID token}: the token checked; the user of the users
                                collection whose "foreignKey" is the token's subject logs in, its answer's
                                "token" the ID token; else 401 with the reason
  POST /_clock                  {"offset": seconds}: the check's clock runs that far ahead from now on
  GET  /_token_checks           every verdict so far: [{"verdict", "reason", "sub"}]

With --extra-port every route is also served on that port (a REST endpoint and a websocket endpoint of
one service on two ports), over TLS when the main port is.

Collections mode (a seed given with --seed FILE or POST /_seed) plays the REST collections of the
user-management service and its notification websocket:
  POST /_seed                   {"collections": {"<path>": {"type": "<name>", "items": [...]}},
                                 "resets": {"<user id>": "<base64>"}, "nextIds": ["<id>", ...]}: replaces
                                every collection; an item without "type" or "href" gets the collection's
                                name and "<path>/<id>"; created items take the next ids first
  POST /_items                  {"path", "type", "items": [...]}: replaces the items of one collection (made
                                when new), as the service's own changes do: each added, changed or removed
                                item is notified ("create", "update", "delete") without an origin
  POST /_fail                   {"method", "path", "status", "body", "times"}: the next times (default 1,
                                -1 always) requests of that method and exact path answer so, unrecorded
                                in the collections
  POST /_push                   {"text": "..."}: sends the text to every open notification socket; answers
                                {"sockets": <how many got it>}
  POST /_drop                   closes every open notification socket (code 1001); answers {"sockets": n}
  GET  /_state                  {"collections": ..., "passwords": {"<user id>": "<last password set>"}}
  GET  <path>                   {"href", "count", "items"}
  GET  <path>/<id>              the item; 404 with an error record when there is none
  GET  <path>/<id>/password/reset
                                {"password": the seeded base64 text}; 404 without one
  POST <path>                   a new item (id "n1", "n2"... after nextIds) from the object sent, 201 with it; a
                                "password" member is kept apart, never in the item; a new user's "firstLogin" is
                                true unless sent; with accounts, a new user
                                with a password is an account of the password login from then on (its
                                answer from the item), and
                                a deleted user's account goes
  PATCH <path>/<id>             the members sent replace the item's, 200 with the item
  PATCH <path>/<id>/password[/reset]
                                {"password": text}: kept as the user's password, 200 with the item; the
                                password login's account of that user id (its answer's "userId") takes it,
                                and its answer's "firstLogin" becomes false
  POST <path>/<id>/<list>       the object sent appended to the item's list, 201 with the item
  DELETE <path>/<id>/<list>/<entry id>
                                the entry taken out of the item's list, 204 (list names in any case)
  DELETE <path>/<id>            204
  upgrade to a websocket        the notification channel: {"action": "subscribe"|"unsubscribe",
                                "topics": [...]}; each change above is pushed as {"method", "originId"
                                (the request's vexor-originid), "resource": {"id", "type", "href"}} to
                                every socket subscribed to the collection's name
With --forward PREFIX=PORT (repeatable) a request whose path starts with PREFIX goes on to plain HTTP on
127.0.0.1:PORT after it was recorded, logged and checked against /_fail, and its answer comes back as the
service behind sent it, streamed (a push channel stays open); a websocket upgrade is relayed message by
message. A service behind that does not answer gives 502 with an error record. So one port plays the
HTTPS front of an installation that routes paths to its services.
With --received-log FILE every request that writes (POST, PUT, PATCH, DELETE; not the control routes nor
the logins) is appended to FILE as one JSON line {"server": "rest", "method", "path", "text"}, the body's
"password" members replaced by "(set)"; each line is one write to a file opened for appending, so that other
writers of the file keep their lines whole.
Errors are {"type", "status", "statusMsg", "message"}. Websocket texts are recorded as method "WS", the
end of a notification socket as method "WSCLOSED".
"""
import argparse
import asyncio
import base64
import hashlib
import hmac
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
# The modules it imports from the source tree get no compiled copies written there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "data", "foundation"))

scripted = {}
received = []
args = None

collections = {}  # path -> {"type": name, "items": [item, ...]}
resets = {}  # user id -> the base64 text the reset GET answers (cipher text is bytes, not JSON text)
passwords = {}  # user id -> the last password set
failures = []  # {"method", "path", "status", "body", "times"}
next_ids = []  # ids the next created items take
sockets = {}  # websocket -> set of subscribed names
created = [0]
# Read from the environment, never from the command line, which other local users can read.
accounts = []  # {"username", "password", "answer"}
token_check = None  # oidc_token_check.TokenCheck with --oidc-issuer


def record(request, body):
    received.append({
        "time": time.monotonic(),
        "method": request.method,
        "path": request.path_qs,
        "target": request.raw_path,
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


def seed(entry):
    collections.clear()
    resets.clear()
    passwords.clear()
    for path, collection in entry.get("collections", {}).items():
        name = collection.get("type", "")
        items = []
        for item in collection.get("items", []):
            item = dict(item)
            item.setdefault("type", name)
            item.setdefault("href", path + "/" + str(item.get("id", "")))
            items.append(item)
        collections[path] = {"type": name, "items": items}
    resets.update(entry.get("resets", {}))
    next_ids[:] = entry.get("nextIds", [])


async def replace_items(entry):
    path = entry["path"]
    name = entry.get("type", "")
    collection = collections.setdefault(path, {"type": name, "items": []})
    collection["type"] = name or collection["type"]
    before = {str(item.get("id", "")): item for item in collection["items"]}
    items = []
    for item in entry.get("items", []):
        item = dict(item)
        item.setdefault("type", collection["type"])
        item.setdefault("href", path + "/" + str(item.get("id", "")))
        items.append(item)
    collection["items"] = items
    after = {str(item.get("id", "")): item for item in items}
    for key, item in after.items():
        if key not in before:
            await notify("create", "", resource_of(collection, item))
        elif before[key] != item:
            await notify("update", "", resource_of(collection, item))
    for key, item in before.items():
        if key not in after:
            await notify("delete", "", resource_of(collection, item))


def error_reply(status, name, message):
    return web.json_response({"type": name, "status": status, "statusMsg": "standin %d" % status,
                              "message": message}, status=status)


def take_failure(method, path):
    for entry in failures:
        if entry.get("method") == method and entry.get("path") == path and entry.get("times", 1) != 0:
            if entry.get("times", 1) > 0:
                entry["times"] = entry.get("times", 1) - 1
            reply = entry.get("body", "")
            text = reply if isinstance(reply, str) else json.dumps(reply)
            return web.Response(status=entry.get("status", 500), body=text.encode("utf-8"),
                                content_type="application/json")
    return None


def collection_of(path):
    """The longest collection path that path lies in, and the segments after it."""
    best = None
    for candidate in collections:
        if path == candidate or path.startswith(candidate + "/"):
            if best is None or len(candidate) > len(best):
                best = candidate
    if best is None:
        return None, None
    rest = path[len(best):].strip("/")
    return best, (rest.split("/") if rest else [])


async def notify(method, origin, resource):
    text = json.dumps({"method": method, "originId": origin, "resource": resource})
    for socket, topics in list(sockets.items()):
        if resource["type"] in topics and not socket.closed:
            try:
                await socket.send_str(text)
            except (ConnectionResetError, RuntimeError):
                pass


def resource_of(collection, item):
    return {"id": str(item.get("id", "")), "type": collection["type"], "href": item.get("href", "")}


async def collection_reply(request, body):
    """The answer of the collections mode; None when the path is not in a collection."""
    cpath, segments = collection_of(request.path)
    if cpath is None:
        return None
    collection = collections[cpath]
    name = collection["type"]
    origin = request.headers.get("vexor-originid", "")
    method = request.method
    if not segments:
        if method == "GET":
            return web.json_response({"href": cpath, "count": len(collection["items"]),
                                      "items": collection["items"]})
        if method == "POST":
            sent = json.loads(body or b"null")
            if not isinstance(sent, dict):
                return error_reply(400, name, "the body is no object")
            created[0] += 1
            item = {k: v for k, v in sent.items() if k != "password"}
            item["id"] = next_ids.pop(0) if next_ids else "n%d" % created[0]
            item["type"] = name
            item["href"] = cpath + "/" + item["id"]
            if name == "user":
                # As the service does: a user added logs in for the first time with a new password.
                item.setdefault("firstLogin", True)
            if "password" in sent:
                passwords[item["id"]] = sent["password"]
                add_account(name, item, sent["password"])
            collection["items"].append(item)
            await notify("create", origin, resource_of(collection, item))
            return web.json_response(item, status=201)
        return error_reply(405, name, "not allowed")
    item = next((i for i in collection["items"] if str(i.get("id")) == segments[0]), None)
    if item is None:
        return error_reply(404, name, "no item " + segments[0])
    if len(segments) == 1:
        if method == "GET":
            return web.json_response(item)
        if method == "PATCH":
            sent = json.loads(body or b"null")
            if not isinstance(sent, dict):
                return error_reply(400, name, "the body is no object")
            for key, value in sent.items():
                if key not in ("id", "type", "href"):
                    item[key] = value
            await notify("update", origin, resource_of(collection, item))
            return web.json_response(item)
        if method == "DELETE":
            collection["items"].remove(item)
            if name == "user":
                accounts[:] = [a for a in accounts
                               if not (isinstance(a.get("answer"), dict) and a["answer"].get("userId") == item["id"])]
            await notify("delete", origin, resource_of(collection, item))
            return web.Response(status=204)
        return error_reply(405, name, "not allowed")
    field = segments[1]
    if len(segments) == 3 and segments[2] == "reset" and method == "GET":
        if item["id"] not in resets:
            return error_reply(404, name, "no reset password")
        return web.json_response({field: resets[item["id"]]})
    if field == "password" and method == "PATCH" and (len(segments) == 2 or segments[2:] == ["reset"]):
        sent = json.loads(body or b"null")
        if not isinstance(sent, dict) or not isinstance(sent.get(field), str):
            return error_reply(400, name, "no password")
        passwords[item["id"]] = sent[field]
        item["firstLogin"] = False
        take_new_password(item["id"], sent[field])
        await notify("update", origin, resource_of(collection, item))
        return web.json_response(item)
    # A record's lists are named in camelCase ("multiLayouts"); requests may name them in lower case.
    key = next((k for k in item if isinstance(item[k], list) and k.lower() == field.lower()), field)
    if len(segments) == 2 and method == "POST":
        sent = json.loads(body or b"null")
        item.setdefault(key, []).append(sent)
        await notify("update", origin, resource_of(collection, item))
        return web.json_response(item, status=201)
    if len(segments) == 3 and method == "DELETE":
        entries = item.get(key, [])
        entry = next((e for e in entries if isinstance(e, dict) and str(e.get("id")) == segments[2]), None)
        if entry is None:
            return error_reply(404, name, "no entry " + segments[2])
        entries.remove(entry)
        await notify("update", origin, resource_of(collection, item))
        return web.Response(status=204)
    return error_reply(404, name, "no route")


async def notifications(request):
    socket = web.WebSocketResponse()
    await socket.prepare(request)
    sockets[socket] = set()
    try:
        async for message in socket:
            if message.type != aiohttp.WSMsgType.TEXT:
                continue
            received.append({"time": time.monotonic(), "method": "WS", "path": request.path, "headers": [],
                             "body": base64.b64encode(message.data.encode("utf-8")).decode("ascii")})
            try:
                command = json.loads(message.data)
            except ValueError:
                continue
            if not isinstance(command, dict):
                continue
            topics = [t for t in command.get("topics", []) if isinstance(t, str)]
            if command.get("action") == "subscribe":
                sockets[socket].update(topics)
            elif command.get("action") == "unsubscribe":
                sockets[socket].difference_update(topics)
    finally:
        sockets.pop(socket, None)
        received.append({"time": time.monotonic(), "method": "WSCLOSED", "path": request.path, "headers": [],
                         "body": ""})
    return socket


# Headers that belong to one connection, not to the request or answer it carries.
HOP_HEADERS = frozenset({"connection", "keep-alive", "transfer-encoding", "upgrade", "content-length", "host",
                         "accept-encoding", "content-encoding", "proxy-connection", "te", "trailer"})
forwards = []  # (path prefix, port), longest prefix first
forward_session = []


def forward_port(path):
    for prefix, port in forwards:
        if path.startswith(prefix):
            return prefix, port
    return None, None


def forward_headers(headers, websocket=False):
    return [(k, v) for k, v in headers.items()
            if k.lower() not in HOP_HEADERS and not (websocket and k.lower().startswith("sec-websocket-"))]


def session():
    if not forward_session:
        forward_session.append(aiohttp.ClientSession(auto_decompress=False,
                                                     timeout=aiohttp.ClientTimeout(total=None, connect=10)))
    return forward_session[0]


async def relay(source, target):
    async for message in source:
        if message.type == aiohttp.WSMsgType.TEXT:
            await target.send_str(message.data)
        elif message.type == aiohttp.WSMsgType.BINARY:
            await target.send_bytes(message.data)
        else:
            break


async def forward_socket(request, prefix, url):
    try:
        upstream = await session().ws_connect("ws" + url[len("http"):], headers=forward_headers(request.headers, True))
    except (aiohttp.ClientError, OSError) as error:
        return error_reply(502, "forward", "the service of %s does not answer: %s" % (prefix, error))
    socket = web.WebSocketResponse()
    await socket.prepare(request)
    pumps = [asyncio.ensure_future(relay(socket, upstream)), asyncio.ensure_future(relay(upstream, socket))]
    try:
        await asyncio.wait(pumps, return_when=asyncio.FIRST_COMPLETED)
    finally:
        for pump in pumps:
            pump.cancel()
        await upstream.close()
        await socket.close()
    return socket


async def forward(request, body, prefix, port):
    url = "http://127.0.0.1:%d%s" % (port, request.raw_path)
    if request.headers.get("Upgrade", "").lower() == "websocket":
        return await forward_socket(request, prefix, url)
    try:
        upstream = await session().request(request.method, url, data=body, allow_redirects=False,
                                           headers=forward_headers(request.headers))
    except (aiohttp.ClientError, OSError) as error:
        return error_reply(502, "forward", "the service of %s does not answer: %s" % (prefix, error))
    response = web.StreamResponse(status=upstream.status, reason=upstream.reason)
    try:
        for key, value in upstream.headers.items():
            if key.lower() not in HOP_HEADERS:
                response.headers.add(key, value)
        if upstream.content_length is not None:
            response.content_length = upstream.content_length
        await response.prepare(request)
        async for chunk in upstream.content.iter_any():
            await response.write(chunk)
        await response.write_eof()
        return response
    except (ConnectionResetError, aiohttp.ClientError):
        # The client or the service went while the answer was streamed: nothing more to send.
        return response
    finally:
        upstream.release()


async def handle(request):
    body = await request.read()
    path = request.path
    if path == "/_script":
        entry = json.loads(body)
        scripted[entry["path"]] = entry
        return web.Response(text="ok")
    if path == "/_requests":
        return web.json_response(received)
    if path == "/_seed":
        seed(json.loads(body))
        return web.Response(text="ok")
    if path == "/_fail":
        failures.append(json.loads(body))
        return web.Response(text="ok")
    if path == "/_items":
        await replace_items(json.loads(body))
        return web.Response(text="ok")
    if path == "/_push":
        text = json.loads(body)["text"]
        open_sockets = list(sockets)
        for socket in open_sockets:
            await socket.send_str(text)
        return web.json_response({"sockets": len(open_sockets)})
    if path == "/_drop":
        open_sockets = list(sockets)
        for socket in open_sockets:
            await socket.close(code=1001)
        return web.json_response({"sockets": len(open_sockets)})
    if path == "/_state":
        return web.json_response({"collections": collections, "passwords": passwords})
    if path == "/_clock" and token_check is not None:
        token_check.offset = json.loads(body)["offset"]
        return web.Response(text="ok")
    if path == "/_token_checks" and token_check is not None:
        return web.json_response(token_check.verdicts)
    record(request, body)
    log_write(request, body)
    failure = take_failure(request.method, path)
    if failure is not None:
        return failure
    prefix, port = forward_port(path)
    if port is not None:
        return await forward(request, body, prefix, port)
    if collections and path not in scripted:
        if request.headers.get("Upgrade", "").lower() == "websocket":
            return await notifications(request)
        reply = await collection_reply(request, body)
        if reply is not None:
            return reply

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
    if path == "/authentication/v1/basic" and accounts:
        return account_login(body)
    if path == "/authentication/v1/token" and token_check is not None:
        return await enterprise_login(body)
    if path.startswith("/authentication/"):
        return await scripted_reply(path, 401)
    return await scripted_reply(path)


def redacted(value):
    """The value with every "password" member's text replaced, at any depth."""
    if isinstance(value, dict):
        return {k: ("(set)" if k == "password" else redacted(v)) for k, v in value.items()}
    if isinstance(value, list):
        return [redacted(v) for v in value]
    return value


def log_write(request, body):
    if not args.received_log or request.method not in ("POST", "PUT", "PATCH", "DELETE"):
        return
    if request.path.startswith("/authentication/"):
        return
    try:
        text = json.dumps(redacted(json.loads(body))) if body else ""
    except ValueError:
        text = "(%d bytes)" % len(body)
    line = json.dumps({"server": "rest", "method": request.method, "path": request.path, "text": text}) + "\n"
    descriptor = os.open(args.received_log, os.O_WRONLY | os.O_APPEND | os.O_CREAT | os.O_CLOEXEC, 0o600)
    try:
        os.write(descriptor, line.encode("utf-8"))
    finally:
        os.close(descriptor)


def double_hash(password):
    """The password as the client hashes it for the server: SHA-512 over its SHA-512, in hex."""
    return hashlib.sha512(hashlib.sha512(password.encode("utf-8")).digest()).hexdigest()


def take_new_password(user_id, password):
    """The password login's account of that user (its answer's "userId") logs in with the new password from
    now on, no longer as a first login."""
    for account in accounts:
        answer = account.get("answer")
        if isinstance(answer, dict) and answer.get("userId") == user_id:
            account["password"] = password
            answer["firstLogin"] = False


def add_account(name, item, password):
    """A user the user management created logs in with its password, as the site's own accounts do (only
    where the password login has accounts)."""
    if name != "user" or not accounts or not isinstance(password, str) or not isinstance(item.get("username"), str):
        return
    accounts.append({"username": item["username"], "password": password,
                     "answer": {"success": True, "userId": item["id"], "foreignKey": item.get("foreignKey", ""),
                                "username": item["username"], "isAdmin": item.get("isAdmin") is True,
                                "firstLogin": item.get("firstLogin") is not False}})


def account_login(body):
    """The answer of the account that the body names; every password the body gives must match it."""
    try:
        sent = json.loads(body or b"null")
    except ValueError:
        sent = None
    if isinstance(sent, dict) and isinstance(sent.get("username"), str):
        typed = sent.get("password")
        hashed = sent.get("hashedpassword")
        for account in accounts:
            if account.get("username") != sent["username"] or (typed is None and hashed is None):
                continue
            password = account.get("password", "")
            if typed is not None and not (isinstance(typed, str) and hmac.compare_digest(
                    typed.encode("utf-8"), password.encode("utf-8"))):
                continue
            if hashed is not None and not (isinstance(hashed, str) and hmac.compare_digest(
                    hashed.encode("utf-8"), double_hash(password).encode("utf-8"))):
                continue
            return web.json_response(account.get("answer", {}))
    return web.Response(status=401, text="wrong user name or password")


def enterprise_user(subject):
    """The user whose foreign key is the provider's subject."""
    for item in collections.get("/usermanagement/v1/users", {}).get("items", []):
        if isinstance(item, dict) and item.get("foreignKey") == subject and subject:
            return item
    return None


async def enterprise_login(body):
    try:
        sent = json.loads(body or b"null")
    except ValueError:
        sent = None
    token = sent.get("token") if isinstance(sent, dict) else None
    # The first check fetches the provider's keys: off the event loop.
    claims, reason = await asyncio.get_running_loop().run_in_executor(None, token_check.check, token)
    user = enterprise_user(claims["sub"]) if claims else None
    if claims and user is None:
        reason = "no user for the subject"
    token_check.note(user is not None, reason, claims.get("sub", "") if claims else "")
    if user is None:
        return web.Response(status=401, text=reason)
    return web.json_response({"success": True, "userId": user["id"], "foreignKey": claims["sub"],
                              "username": user.get("username", ""), "isAdmin": user.get("isAdmin") is True,
                              "firstLogin": False, "token": token})


def enterprise_provider(document):
    """The identity provider record of the provider's discovery document."""
    return {"id": "enterprise", "type": "provider", "href": "/usermanagement/v1/providers/enterprise",
            "enabled": {"vexor": False, "keycloak": False, "oidc": True},
            "tokenUri": document.get("token_endpoint", ""), "queryUri": "", "clientId": args.oidc_client_id,
            "clientSecret": "",
            "oidc": {"pathToBrowser": "", "authorityUri": token_check.issuer, "clientId": args.oidc_client_id,
                     "configuration": {name: document.get(name, "") for name in (
                         "authorization_endpoint", "token_endpoint", "end_session_endpoint", "userinfo_endpoint")}}}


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
    global args, token_check
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--host", default="127.0.0.1", help="the address of the main port")
    parser.add_argument("--unix", default="")
    parser.add_argument("--keytab", default="")
    parser.add_argument("--keyfile", default="")
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    parser.add_argument("--seed", default="")
    parser.add_argument("--extra-port", type=int, default=0, help="also serve every route on this port")
    parser.add_argument("--received-log", default="", help="append every write received to this file")
    parser.add_argument("--forward", action="append", default=[], help="PREFIX=PORT: paths to a service behind")
    parser.add_argument("--oidc-issuer", default="", help="the OpenID Connect provider of the enterprise logins")
    parser.add_argument("--oidc-client-id", default="")
    parser.add_argument("--oidc-ca", default="", help="the authority of the provider's certificate")
    args = parser.parse_args()
    for entry in args.forward:
        prefix, _, port = entry.rpartition("=")
        forwards.append((prefix, int(port)))
    forwards.sort(key=lambda pair: -len(pair[0]))
    given = json.loads(os.environ.get("VEXOR_STANDIN_ACCOUNTS", "[]"))
    accounts[:] = [a for a in given if isinstance(a, dict)] if isinstance(given, list) else []
    if args.seed:
        with open(args.seed, encoding="utf-8") as f:
            seed(json.load(f))
    if args.keytab:
        os.environ["KRB5_KTNAME"] = args.keytab
    if args.oidc_issuer:
        import oidc_token_check
        token_check = oidc_token_check.TokenCheck(args.oidc_issuer, args.oidc_client_id, args.oidc_ca)
        try:
            provider = enterprise_provider(token_check.discovery())
        except (OSError, ValueError) as error:
            print("ERROR the provider %s does not answer: %s" % (args.oidc_issuer, error), flush=True)
            return
        if "/usermanagement/v1/providers" in collections:
            collections["/usermanagement/v1/providers"]["items"] = [provider]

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
    site = web.TCPSite(runner, args.host, args.port, ssl_context=context)
    await site.start()
    if args.unix:
        await web.UnixSite(runner, args.unix).start()
    if args.extra_port:
        await web.TCPSite(runner, "127.0.0.1", args.extra_port, ssl_context=context).start()
    port = site._server.sockets[0].getsockname()[1]
    control = port
    if context is not None or args.host != "127.0.0.1":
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
