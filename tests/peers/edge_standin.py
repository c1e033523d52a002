#!/usr/bin/python3
"""Stand-in of the edge-recording service of a recording server, for the edge-recording tests.

Listens on 127.0.0.1 (port 0 unless given) and prints "CONTROL <n>" and "PORT <n>" once it accepts
connections. With --cert and --key it speaks HTTPS (TLS 1.2 or later) with that certificate and serves the
control routes on a second, plain port (CONTROL); without them both are the same port. With --user and
--password every edge route asks for Basic authentication with those credentials (401 otherwise). With --token
the collection routes ask for "Authorization: Bearer <token>" (401 otherwise).

Cameras are kept per server and device. A camera holds its recordings, its search results (revealed one per
poll while a search runs) and the steps of its syncs (one step per poll: progress values, 100 completes).

Edge routes:
  GET    /edge/recordings/<s>/<d>                  {"recordings", "request_state", "sync_state"}
  POST   /edge/recordings/<s>/<d>                  starts a search (the body {"start","end"} is kept)
  DELETE /edge/recordings/<s>/<d>                  stops it
  POST   /edge/sync/recordings/<s>/<d>/<id>        starts the sync of a recording (PENDING)
  DELETE /edge/sync/recordings/<s>/<d>/<id>        aborts it (ABORTED)
  GET    /edge/sync/recordings/update/<s>/<d>      one poll: a step of the search and of every sync
Collection routes (in-memory lists of JSON records; "edge/servers/<s>/devices" exists per server once written):
  GET    /edge/requests | /edge/servers | /edge/servers/<s>/devices   {"count", "items"} paged by offset and limit
  POST   /edge/servers                              adds the body with a new id; the reply is the record; a
                                                    body without a "host" text, or with the host of a server
                                                    kept already, is refused (400, 409) with an error record
  PATCH  <collection>/<id>                          merges the body's members into the record
  DELETE <collection>/<id>                          removes the record
  POST   /edge/requests/<id>/sync | /abort          status "PENDING" | "ABORTED"
  POST   /edge/requests/syncbulk | abortbulk | removebulk   {"ids": [...]}; the body is kept as sent
  upgrade to a websocket                            a notification channel that pushes nothing (the
                                                    client reads the recordings by polling)
Control routes:
  POST /_camera    {"server", "device", "recordings", "search_results", "sync_steps", "request_state",
                    "sync_state"}: a camera's state (missing members: no recordings, no results, steps
                    [0, 50, 100], "completed", "idle")
  POST /_script    {"method", "path", "status", "body", "delay", "times"}: the next `times` requests of that
                   method and path (default 1; -1 every one) get this reply, after delay milliseconds
  POST /_collection {"path", "items"}: a collection's whole content; GET /_collection?path=<p> reads it back
  GET  /_requests  the edge requests so far: method, path as sent (with query), headers in order, body (base64),
                   "time" (arrival) and "replied" (when the reply was handed over), on the stand-in's
                   monotonic clock in seconds
"""
import argparse
import asyncio
import base64
import copy
import json
import re
import ssl
import time
from urllib.parse import unquote

from aiohttp import web

cameras = {}
collections = {"/edge/requests": [], "/edge/servers": []}
next_id = [1000]
scripts = []
received = []
args = None

RECORDINGS = re.compile(r"^/edge/recordings/(\d+)/(-?\d+)$")
SYNC = re.compile(r"^/edge/sync/recordings/(\d+)/(-?\d+)/(-?\d+)$")
UPDATE = re.compile(r"^/edge/sync/recordings/update/(\d+)/(-?\d+)$")
DEVICES = re.compile(r"^/edge/servers/([^/]+)/devices$")
REQUEST_COMMAND = re.compile(r"^/edge/requests/([^/]+)/(sync|abort)$")
BULK = re.compile(r"^/edge/requests/(sync|abort|remove)bulk$")


def camera(server, device):
    key = (int(server), int(device))
    if key not in cameras:
        cameras[key] = new_camera({})
    return cameras[key]


def new_camera(settings):
    return {
        "recordings": copy.deepcopy(settings.get("recordings", [])),
        "search_results": copy.deepcopy(settings.get("search_results", [])),
        "sync_steps": list(settings.get("sync_steps", [0, 50, 100])),
        "request_state": settings.get("request_state", "completed"),
        "sync_state": settings.get("sync_state", "idle"),
        "searching": False,
        "pending_results": [],
        "syncs": {},  # recording id -> index of the next step
        "search_body": None,
    }


def answer(cam):
    return {"recordings": cam["recordings"], "request_state": cam["request_state"],
            "sync_state": cam["sync_state"]}


def find(cam, recording_id):
    for recording in cam["recordings"]:
        if recording.get("id") == recording_id:
            return recording
    return None


def poll(cam):
    if cam["searching"]:
        if cam["pending_results"]:
            cam["recordings"].append(cam["pending_results"].pop(0))
        if not cam["pending_results"]:
            cam["searching"] = False
            cam["request_state"] = "completed"
        else:
            cam["request_state"] = "searching"
    for recording_id in list(cam["syncs"]):
        step = cam["syncs"][recording_id]
        recording = find(cam, recording_id)
        if recording is None or step >= len(cam["sync_steps"]):
            del cam["syncs"][recording_id]
            continue
        progress = cam["sync_steps"][step]
        recording["progress"] = progress
        recording["syncstate"] = "COMPLETED" if progress >= 100 else "SYNCING"
        cam["syncs"][recording_id] = step + 1
        if progress >= 100:
            del cam["syncs"][recording_id]
    cam["sync_state"] = "syncing" if cam["syncs"] else "idle"


def collection_of(path):
    """The collection path and the record id (None for the collection itself) of a collection route."""
    if path in collections or DEVICES.match(path):
        return path, None
    parent, _, record_id = path.rpartition("/")
    if parent in collections or DEVICES.match(parent):
        return parent, unquote(record_id)
    return None, None


def not_found(message):
    return web.json_response({"status": 404, "code": 404, "severity": 2, "name": "NotFound", "message": message},
                             status=404)


def raw_path(request):
    """The path as sent: an id may hold an encoded "/" and still be one segment."""
    return request.raw_path.split("?", 1)[0]


def error_record(status, status_text, message):
    return web.json_response({"type": "edge", "status": status, "code": status, "statusMsg": status_text,
                              "message": message}, status=status)


def refused_server(name, record, items):
    """Why the service does not take a new record of the server collection; None when it does."""
    if name != "/edge/servers":
        return None
    if not isinstance(record, dict) or not isinstance(record.get("host"), str) or not record["host"]:
        return error_record(400, "Bad Request", "An edge server needs the address of its machine.")
    if any(item.get("host") == record["host"] for item in items):
        return error_record(409, "Conflict", "An edge server with the address %s is registered already."
                            % record["host"])
    return None


def collection_reply(request, body):
    path = raw_path(request)
    method = request.method
    match = BULK.match(path)
    if match and method == "POST":
        ids = json.loads(body).get("ids", [])
        kept = collections["/edge/requests"]
        chosen = {str(i) for i in ids}
        if match.group(1) == "remove":
            collections["/edge/requests"] = [r for r in kept if str(r.get("id")) not in chosen]
        else:
            for record in kept:
                if str(record.get("id")) in chosen:
                    record["status"] = "PENDING" if match.group(1) == "sync" else "ABORTED"
        return web.json_response({})
    match = REQUEST_COMMAND.match(path)
    if match and method == "POST":
        for record in collections["/edge/requests"]:
            if str(record.get("id")) == unquote(match.group(1)):
                record["status"] = "PENDING" if match.group(2) == "sync" else "ABORTED"
                return web.json_response({})
        return not_found("no request " + unquote(match.group(1)))
    name, record_id = collection_of(path)
    if name is None:
        return None
    items = collections.setdefault(name, [])
    if record_id is None:
        if method == "GET":
            offset = int(request.query.get("offset", "0"))
            limit = int(request.query.get("limit", str(len(items))))
            return web.json_response({"count": len(items), "items": items[offset:offset + limit]})
        if method == "POST":
            record = json.loads(body or b"null")
            refusal = refused_server(name, record, items)
            if refusal is not None:
                return refusal
            next_id[0] += 1
            record["id"] = str(next_id[0])
            record["href"] = name + "/" + record["id"]
            items.append(record)
            return web.json_response(record, status=201)
        return None
    for index, record in enumerate(items):
        if str(record.get("id")) != record_id:
            continue
        if method == "PATCH":
            record.update(json.loads(body))
            return web.json_response(record)
        if method == "DELETE":
            del items[index]
            return web.Response(status=204)
        if method == "GET":
            return web.json_response(record)
        return None
    return not_found("no record " + record_id)


def scripted(method, path):
    for entry in scripts:
        if entry.get("method", "GET") == method and entry["path"] == path and entry.get("times", 1) != 0:
            if entry.get("times", 1) > 0:
                entry["times"] = entry.get("times", 1) - 1
            return entry
    return None


def authorised(request):
    if not args.user:
        return True
    expected = "Basic " + base64.b64encode((args.user + ":" + args.password).encode("utf-8")).decode("ascii")
    return request.headers.get("Authorization", "") == expected


def edge_reply(request, body):
    path = request.path
    method = request.method
    if args.token and request.headers.get("Authorization", "") != "Bearer " + args.token:
        path = raw_path(request)
        if collection_of(path)[0] is not None or BULK.match(path) or REQUEST_COMMAND.match(path):
            return web.json_response({"status": 401, "code": 401, "message": "no token"}, status=401)
    reply = collection_reply(request, body)
    if reply is not None:
        return reply
    match = RECORDINGS.match(path)
    if match:
        cam = camera(*match.groups())
        if method == "GET":
            return web.json_response(answer(cam))
        if method == "POST":
            cam["search_body"] = body.decode("utf-8", "replace")
            cam["searching"] = True
            cam["request_state"] = "searching"
            cam["pending_results"] = copy.deepcopy(cam["search_results"])
            return web.Response(text="")
        if method == "DELETE":
            cam["searching"] = False
            cam["pending_results"] = []
            cam["request_state"] = "completed"
            return web.Response(text="")
    match = UPDATE.match(path)
    if match and method == "GET":
        cam = camera(*match.groups())
        poll(cam)
        return web.json_response(answer(cam))
    match = SYNC.match(path)
    if match:
        server, device, recording_id = match.groups()
        cam = camera(server, device)
        recording = find(cam, int(recording_id))
        if recording is None:
            return web.json_response({"type": "edge", "status": 404, "statusMsg": "Not Found",
                                      "message": "no recording " + recording_id}, status=404)
        if method == "POST":
            recording["syncstate"] = "PENDING"
            recording["progress"] = 0
            cam["syncs"][int(recording_id)] = 0
            cam["sync_state"] = "syncing"
            return web.Response(text="")
        if method == "DELETE":
            recording["syncstate"] = "ABORTED"
            cam["syncs"].pop(int(recording_id), None)
            cam["sync_state"] = "syncing" if cam["syncs"] else "idle"
            return web.Response(text="")
    return web.json_response({"type": "edge", "status": 404, "statusMsg": "Not Found", "message": path},
                             status=404)


async def quiet_channel(request):
    socket = web.WebSocketResponse()
    await socket.prepare(request)
    async for _ in socket:
        pass
    return socket


async def handle(request):
    body = await request.read()
    path = request.path
    if request.headers.get("Upgrade", "").lower() == "websocket":
        return await quiet_channel(request)
    if path == "/_camera":
        settings = json.loads(body)
        cameras[(int(settings["server"]), int(settings["device"]))] = new_camera(settings)
        return web.Response(text="ok")
    if path == "/_script":
        scripts.append(json.loads(body))
        return web.Response(text="ok")
    if path == "/_requests":
        return web.json_response(received)
    if path == "/_collection":
        if request.method == "POST":
            settings = json.loads(body)
            collections[settings["path"]] = settings.get("items", [])
            return web.Response(text="ok")
        return web.json_response(collections.get(request.query.get("path", ""), []))
    entry = {
        "time": time.monotonic(),
        "method": request.method,
        "path": request.raw_path,
        "headers": [[k.decode("latin-1"), v.decode("latin-1")] for k, v in request.raw_headers],
        "body": base64.b64encode(body).decode("ascii"),
        "replied": None,
    }
    received.append(entry)
    script = scripted(request.method, path)
    if script is not None:
        if script.get("delay", 0) > 0:
            await asyncio.sleep(script["delay"] / 1000.0)
        reply = web.Response(status=script.get("status", 200), body=script.get("body", "").encode("utf-8"),
                             content_type="application/json")
    elif not authorised(request) and collection_of(raw_path(request))[0] is None \
            and not BULK.match(raw_path(request)) and not REQUEST_COMMAND.match(raw_path(request)):
        reply = web.Response(status=401, headers={"WWW-Authenticate": 'Basic realm="edge"'}, text="who are you")
    else:
        reply = edge_reply(request, body)
    entry["replied"] = time.monotonic()
    return reply


async def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--token", default="")
    args = parser.parse_args()

    app = web.Application(client_max_size=64 * 1024 * 1024)
    app.router.add_route("*", "/{tail:.*}", handle)
    runner = web.AppRunner(app, access_log=None)
    await runner.setup()
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(args.cert, args.key)
    site = web.TCPSite(runner, "127.0.0.1", args.port, ssl_context=context)
    await site.start()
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
