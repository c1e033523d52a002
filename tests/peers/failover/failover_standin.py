#!/usr/bin/python3
"""Stand-in of the failover server: the collections mode of ../http_standin.py (same options, control
routes and request log) with the failover server's own routes on top.

Seed it with the collections "/failover/v1/monitoredservers" (type "monitoredserver"),
"/failover/v1/failoverclients" ("failoverclient"), "/failover/v1/options" ("options"),
"/failover/v1/timeouts" ("timeouts") and, optionally, "backups": {"<server id>": [backup, ...]}.
The stand-in adds:
  GET  /failover/v1/states      one state ("state") per monitored server and one of its own
                                ("monitoredServerId": "failoverserver"); every 200 ms each monitored
                                server's host and port is probed with a TCP connection: its "watchdog"
                                code is 0 when the server accepts, -1 when not, and the own state's
                                "monitoring" message names the unreachable servers ("All 2 servers
                                reachable" or "Unreachable: localhost:40123"); a change is notified as
                                "update" of type "state"; a server not probed yet is probed before a
                                state is answered
  GET  /failover/v1/monitoredservers/<id>/backups
                                {"href", "count", "items"} of that server's backups
  POST /failover/v1/monitoredservers/<id>/backups
                                a new backup (notified "create", type "backup"), 200 {"ok": true}
  GET  /failover/v1/monitoredservers/<id>/backups/<backup id>
                                the backup
  POST /failover/v1/failoverclients/<id>/test
                                200 {"ok": true} (404 for an unknown client)
  POST /failover/v1/takeover, /failover/v1/restore
                                200 {"ok": true}; the body must be {"serverId": text}
  POST /failover/v1/log/clear   200 {"ok": true}
  POST /_burst                  {"text": ..., "count": n}: the text n times to every notification socket
POST and PATCH of the collections answer 200 with the record, DELETE 204, as the failover server does.
Each action above and each change of a collection also sends one log line {"logger": "<UTC stamp> -
<text>"} to every open notification socket (whatever it subscribed); with VEXOR_FAILOVER_WATCHDOG_LOG_SECONDS
set to a number of seconds, so does the watchdog's round that often ("watchdog: 1 of 1 monitored servers
reachable"). Writes go to --received-log as the plain stand-in's do.
"""
import asyncio
import datetime
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))

import http_standin  # noqa: E402
from aiohttp import web  # noqa: E402

MONITORED = "/failover/v1/monitoredservers"
CLIENTS = "/failover/v1/failoverclients"
STATES = "/failover/v1/states"
OWN_ID = "failoverserver"

backups = {}  # server id -> [backup, ...]
reachable = {}  # server id -> bool, the last probe
created_backups = [0]
base_handle = http_standin.handle
base_seed = http_standin.seed


def stamp():
    now = datetime.datetime.now(datetime.timezone.utc)
    return now.strftime("%Y-%m-%d %H:%M:%S.") + "%03d" % (now.microsecond // 1000)


async def log_line(text):
    message = json.dumps({"logger": stamp() + " - " + text})
    for socket in list(http_standin.sockets):
        if not socket.closed:
            try:
                await socket.send_str(message)
            except (ConnectionResetError, RuntimeError):
                pass


def monitored():
    return http_standin.collections.get(MONITORED, {"items": []})["items"]


def descriptor(code, message):
    return {"code": code, "message": message, "timestamp": 45000.0}


def state_of(server):
    code = 0 if reachable.get(server["id"], True) else -1
    return {"id": "state-" + server["id"], "href": STATES + "/state-" + server["id"], "type": "state",
            "watchdog": descriptor(code, "watchdog"), "backup": descriptor(0, ""),
            "connection": descriptor(code, ""), "monitoring": descriptor(0, ""), "host": server.get("host", ""),
            "monitoredServerId": server["id"], "serverId": 0, "active": code == 0,
            "manualTakeover": False, "manualRestore": False}


def own_state():
    down = ["%s:%s" % (s.get("host", ""), s.get("port", "")) for s in monitored()
            if not reachable.get(s["id"], True)]
    message = ("Unreachable: " + ", ".join(down)) if down else "All %d servers reachable" % len(monitored())
    return {"id": "state-own", "href": STATES + "/state-own", "type": "state",
            "watchdog": descriptor(0, ""), "backup": descriptor(0, ""), "connection": descriptor(0, ""),
            "monitoring": descriptor(0, message), "host": "", "monitoredServerId": OWN_ID, "serverId": 0,
            "active": True, "manualTakeover": False, "manualRestore": False}


def states():
    return [state_of(s) for s in monitored()] + [own_state()]


def seed(entry):
    base_seed(entry)
    backups.clear()
    for server_id, items in entry.get("backups", {}).items():
        backups[server_id] = [dict(item, type="backup",
                                   href="%s/%s/backups/%s" % (MONITORED, server_id, item.get("id", "")))
                              for item in items]
    reachable.clear()


http_standin.seed = seed


async def probe(host, port):
    try:
        _, writer = await asyncio.wait_for(asyncio.open_connection(host, int(port)), 1.0)
    except (OSError, asyncio.TimeoutError, ValueError):
        return False
    writer.close()
    try:
        await writer.wait_closed()
    except OSError:
        pass
    return True


async def probe_server(server):
    """Probes the server and keeps the answer; a change from the answer kept before is notified."""
    up = await probe(server.get("host", ""), server.get("port", 0))
    before = reachable.get(server["id"])
    reachable[server["id"]] = up
    if before is not None and before != up:
        await http_standin.notify("update", "", {"id": "state-" + server["id"], "type": "state",
                                                 "href": STATES + "/state-" + server["id"]})
        await http_standin.notify("update", "", {"id": "state-own", "type": "state", "href": STATES + "/state-own"})
        await log_line("server %s %s" % (server.get("host", ""), "reachable" if up else "unreachable"))


async def probe_unprobed():
    """Probes the monitored servers that have no answer yet. A state is never answered from a guess: a
    server stopped before the loop's first probe of it would otherwise be reported reachable, and that first
    probe, having nothing to compare with, would not notify the change."""
    for server in list(monitored()):
        if server["id"] not in reachable:
            await probe_server(server)


async def probe_loop():
    while True:
        for server in list(monitored()):
            await probe_server(server)
        await asyncio.sleep(0.2)


async def watchdog_log_loop(seconds):
    """Writes the watchdog's round to the log every so many seconds, as a running failover server does."""
    while True:
        await asyncio.sleep(seconds)
        servers = list(monitored())
        up = sum(1 for s in servers if reachable.get(s["id"], False))
        await log_line("watchdog: %d of %d monitored servers reachable" % (up, len(servers)))


def ok():
    return web.json_response({"ok": True})


async def failover_reply(request, body):
    path = request.path
    method = request.method
    origin = request.headers.get("vexor-originid", "")
    if path == STATES and method == "GET":
        await probe_unprobed()
        items = states()
        return web.json_response({"href": STATES, "count": len(items), "items": items})
    if path.startswith(STATES + "/") and method == "GET":
        await probe_unprobed()
        found = next((s for s in states() if s["href"] == path), None)
        return web.json_response(found) if found else http_standin.error_reply(404, "state", "no state")
    if path in ("/failover/v1/takeover", "/failover/v1/restore") and method == "POST":
        sent = json.loads(body or b"null")
        if not isinstance(sent, dict) or not isinstance(sent.get("serverId"), str):
            return http_standin.error_reply(400, "rpc", "serverId missing")
        await log_line("%s requested for '%s'" % (path.rsplit("/", 1)[1], sent["serverId"]))
        return ok()
    if path == "/failover/v1/log/clear" and method == "POST":
        await log_line("log cleared")
        return ok()
    parts = path.split("/")
    # /failover/v1/failoverclients/<id>/test
    if path.startswith(CLIENTS + "/") and len(parts) == 6 and parts[5] == "test" and method == "POST":
        items = http_standin.collections.get(CLIENTS, {"items": []})["items"]
        if not any(i.get("id") == parts[4] for i in items):
            return http_standin.error_reply(404, "failoverclient", "no client " + parts[4])
        await log_line("login test of client " + parts[4])
        return ok()
    # /failover/v1/monitoredservers/<id>/backups[/<backup id>]
    if path.startswith(MONITORED + "/") and len(parts) >= 6 and parts[5] == "backups":
        server_id = parts[4]
        if not any(s.get("id") == server_id for s in monitored()):
            return http_standin.error_reply(404, "backup", "no server " + server_id)
        items = backups.setdefault(server_id, [])
        cpath = "%s/%s/backups" % (MONITORED, server_id)
        if len(parts) == 6 and method == "GET":
            return web.json_response({"href": cpath, "count": len(items), "items": items})
        if len(parts) == 6 and method == "POST":
            created_backups[0] += 1
            backup_id = "b%d" % created_backups[0]
            item = {"id": backup_id, "type": "backup", "href": cpath + "/" + backup_id, "timestamp": stamp(),
                    "filename": backup_id + ".7z", "name": "backup " + backup_id}
            items.append(item)
            await http_standin.notify("create", origin, {"id": backup_id, "type": "backup", "href": item["href"]})
            await log_line("backup %s of server %s" % (backup_id, server_id))
            return ok()
        if len(parts) == 7 and method == "GET":
            found = next((i for i in items if i["id"] == parts[6]), None)
            return web.json_response(found) if found else http_standin.error_reply(404, "backup", "no backup")
    return None


async def handle(request):
    body = await request.read()
    if request.path == "/_burst":
        # {"text": ..., "count": n}: the text n times to every open notification socket, for benchmarks.
        entry = json.loads(body)
        for _ in range(int(entry.get("count", 1))):
            for socket in list(http_standin.sockets):
                if not socket.closed:
                    await socket.send_str(entry["text"])
        return web.json_response({"sockets": len(http_standin.sockets)})
    ours = (request.path.startswith("/failover/v1/") and request.path not in http_standin.scripted
            and request.headers.get("Upgrade", "").lower() != "websocket")
    if not ours:
        return await base_handle(request)
    http_standin.record(request, body)
    http_standin.log_write(request, body)
    failure = http_standin.take_failure(request.method, request.path)
    if failure is not None:
        return failure
    reply = await failover_reply(request, body)
    if reply is not None:
        return reply
    reply = await http_standin.collection_reply(request, body)
    if reply is None:
        return http_standin.error_reply(404, "", "no route " + request.path)
    if request.method in ("POST", "PATCH", "DELETE") and reply.status < 300:
        await log_line("%s %s" % (request.method, request.path))
    # The failover server answers a creation with 200.
    if request.method == "POST" and reply.status == 201:
        reply.set_status(200)
    return reply


http_standin.handle = handle


async def main():
    asyncio.get_running_loop().create_task(probe_loop())
    watchdog_seconds = float(os.environ.get("VEXOR_FAILOVER_WATCHDOG_LOG_SECONDS", "0") or "0")
    if watchdog_seconds > 0:
        asyncio.get_running_loop().create_task(watchdog_log_loop(watchdog_seconds))
    await http_standin.main()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
