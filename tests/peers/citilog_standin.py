#!/usr/bin/python3
"""Stand-in of a recording server's Citilog settings service, and of the Citilog system it links to.

Listens on plain HTTP on 127.0.0.1 (--port, 0 for a free one) and prints "CONTROL <n>" and "PORT <n>" (the
same port). With --citilog it also plays a Citilog system: a TCP listener on 127.0.0.1 (--citilog-port, 0 for
a free one) that accepts connections and holds them; the kept settings start as its address. The link state
is whether a TCP connection to the kept host and port is made within a second; it is checked every two
seconds and after every change.

Routes:
  GET    /vexorcitilog/v1/config          {"citilogHost", "citilogPort"}
  PATCH  /vexorcitilog/v1/config          the members sent replace the kept ones; a host that is no text of
                                          1 to 255 characters, or a port that is no whole number from 1 to
                                          65535, is refused (400) with an error record and nothing is kept
  upgrade /vexorcitilog/v1/notifications  the notification channel: {"action": "subscribe"|"unsubscribe",
                                          "topics": [...]}; a socket subscribed to "citilog" gets the link
                                          state as {"method": "update", "originId": "", "resource": {...},
                                          "status": "Connected"|"Disconnected"} when it subscribes and
                                          whenever the state changes
  GET    /_state                          {"config", "linked", "requests": [{"method", "path", "body"}]}
Errors are {"type", "status", "statusMsg", "message"}.
"""
import argparse
import asyncio
import json
import os

os.environ["AIOHTTP_NO_EXTENSIONS"] = "1"
from aiohttp import WSMsgType, web  # noqa: E402

CONFIG_PATH = "/vexorcitilog/v1/config"
NOTIFICATIONS_PATH = "/vexorcitilog/v1/notifications"
config = {"citilogHost": "", "citilogPort": 44000}
linked = [False]
sockets = {}  # websocket -> set of topics
received = []
held = []  # connections the Citilog system holds


def error_reply(status, status_text, message):
    return web.json_response({"type": "citilog", "status": status, "statusMsg": status_text, "message": message},
                             status=status)


def status_message():
    return json.dumps({"method": "update", "originId": "",
                       "resource": {"id": "1", "type": "citilog", "href": CONFIG_PATH},
                       "status": "Connected" if linked[0] else "Disconnected"})


async def tell(socket):
    if not socket.closed:
        try:
            await socket.send_str(status_message())
        except (ConnectionResetError, RuntimeError):
            pass


async def check_link():
    """Whether the Citilog system at the kept address takes a connection; tells the subscribers a change."""
    try:
        _, writer = await asyncio.wait_for(asyncio.open_connection(config["citilogHost"], config["citilogPort"]), 1.0)
        writer.close()
        now = True
    except (OSError, asyncio.TimeoutError, ValueError):
        now = False
    if now != linked[0]:
        linked[0] = now
        for socket, topics in list(sockets.items()):
            if "citilog" in topics:
                await tell(socket)


async def watch_link():
    while True:
        await check_link()
        await asyncio.sleep(2)


def refusal(sent):
    if not isinstance(sent, dict):
        return "The settings must be a JSON object."
    host = sent.get("citilogHost", config["citilogHost"])
    port = sent.get("citilogPort", config["citilogPort"])
    if not isinstance(host, str) or not 0 < len(host) <= 255 or any(c.isspace() for c in host):
        return "The Citilog host must be a name or an address of 1 to 255 characters without blanks."
    if isinstance(port, bool) or not isinstance(port, int) or not 1 <= port <= 65535:
        return "The Citilog port must be a whole number from 1 to 65535."
    return None


async def notifications(request):
    socket = web.WebSocketResponse()
    await socket.prepare(request)
    sockets[socket] = set()
    try:
        async for message in socket:
            if message.type != WSMsgType.TEXT:
                continue
            try:
                command = json.loads(message.data)
            except ValueError:
                continue
            if not isinstance(command, dict):
                continue
            topics = {t for t in command.get("topics", []) if isinstance(t, str)}
            if command.get("action") == "subscribe":
                sockets[socket].update(topics)
                if "citilog" in topics:
                    await tell(socket)
            elif command.get("action") == "unsubscribe":
                sockets[socket].difference_update(topics)
    finally:
        sockets.pop(socket, None)
    return socket


async def handle(request):
    body = await request.read()
    path = request.path
    if path == "/_state":
        return web.json_response({"config": config, "linked": linked[0], "requests": received})
    received.append({"method": request.method, "path": path, "body": body.decode("utf-8", "replace")})
    if path == NOTIFICATIONS_PATH and request.headers.get("Upgrade", "").lower() == "websocket":
        return await notifications(request)
    if path != CONFIG_PATH:
        return error_reply(404, "Not Found", "no route " + path)
    if request.method == "GET":
        return web.json_response(config)
    if request.method == "PATCH":
        try:
            sent = json.loads(body or b"null")
        except ValueError:
            sent = None
        why = refusal(sent)
        if why is not None:
            return error_reply(400, "Bad Request", why)
        config.update({k: v for k, v in sent.items() if k in config})
        await check_link()
        return web.json_response(config)
    return error_reply(405, "Method Not Allowed", "not allowed")


async def hold(reader, writer):
    held.append(writer)
    try:
        while await reader.read(4096):
            pass
    finally:
        held.remove(writer)
        writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--citilog", action="store_true")
    parser.add_argument("--citilog-port", type=int, default=0)
    args, _ = parser.parse_known_args()
    if args.citilog:
        system = await asyncio.start_server(hold, "127.0.0.1", args.citilog_port)
        config["citilogHost"] = "127.0.0.1"
        config["citilogPort"] = system.sockets[0].getsockname()[1]
    app = web.Application(client_max_size=1024 * 1024)
    app.router.add_route("*", "/{tail:.*}", handle)
    runner = web.AppRunner(app, access_log=None)
    await runner.setup()
    site = web.TCPSite(runner, "127.0.0.1", args.port)
    await site.start()
    port = site._server.sockets[0].getsockname()[1]
    print("CONTROL %d" % port, flush=True)
    print("PORT %d" % port, flush=True)
    await watch_link()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
