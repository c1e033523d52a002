#!/usr/bin/python3
"""Stand-in of a recording server's plug-in manager, for the plug-in client tests.

Takes the options of http_standin.py that matter here (--port, --host, --cert, --key; the rest are
ignored), speaks HTTPS with --cert and --key, and prints "CONTROL <n>" (a plain HTTP port of 127.0.0.1 for
the test's own requests) and then "PORT <n>". With --plugins NAME[,NAME...] it has only those plug-ins.

Plug-ins (ids 3, 4, 9):
  "Lights"   a settings schema of every field kind in groups 3 ("General") and 7 ("Maintenance"); applies
             "updatesettings" of group 3 (getsettings then answers with the new values) and refuses group 7
             (409, locked); its button command "/plugins/Lights/rpc?command=toggle" flips the lamp state
             and pushes "status" (green on, red off) and "enable" (the button "Calibrate" on while the lamp
             is on); "/plugins/Lights/rpc?command=reload" pushes "Reload".
  "voverir"  the calendar plug-in: keeps events with ids (getcalendar, addevent, updateevent,
             deleteevent; a new event takes the next id).
  "Rogue"    a plug-in that names paths off the host ("https://evil.example/x", "//evil/x", "../x"),
             rich-text texts and invalid colours; "/plugins/Rogue/deep" answers 100,000-deep XML,
             "/plugins/Rogue/errorcode" a result with errorcode 3, and "/plugins/Rogue/rpc?command=flood"
             pushes a 20 MiB part.

Routes:
  GET  /plugins, /plugins/                      the plug-in list
  GET  /kovamanager/installedplugins            the installed plug-ins; "?enable=true|false&id=N" switches
                                                one, "?plugin=true&id=N" answers its record
  GET  /plugins/<name>/getsettings              the settings tree ("settings" element)
  POST /plugins/<name>/updatesettings           "groupid=N&name=value..." (form-encoded)
  GET  /plugins/<name>/rpc?command=...          a command
  GET  /command?command=notifications           the push channel: multipart/x-mixed-replace, one XML
                                                document with a "result" per part, open until the client
                                                goes
Control (either port):
  GET  /_requests   the requests so far (method, path, target, headers in order, body base64, time)
  POST /_push       {"text": xml}: one part to every open push channel; answers {"sockets": n}
  GET  /_state      {"lights": {"on", "values"}, "events": [...], "enabled": {...}}
"""
import argparse
import asyncio
import base64
import json
import os
import time
import urllib.parse

os.environ["AIOHTTP_NO_EXTENSIONS"] = "1"
from aiohttp import web  # noqa: E402

BOUNDARY = "vexorpush"
received = []
streams = []  # open push channels (web.StreamResponse)
enabled = {3: True, 4: True, 9: False}
lights = {
    "on": False,
    # group id -> setting name -> value; group 7 is locked and keeps its values
    "values": {
        3: {"label": "Hall", "secret": "", "port": "80", "mode": "b", "dimmed": "t", "zones": "3,1"},
        7: {"interval": "5"},
    },
}
events = {}  # id -> dict of the posted fields
next_event = [1]


def record(request, body):
    received.append({
        "time": time.monotonic(),
        "method": request.method,
        "path": request.path_qs,
        "target": request.raw_path,
        "headers": [[k.decode("latin-1"), v.decode("latin-1")] for k, v in request.raw_headers],
        "body": base64.b64encode(body).decode("ascii"),
    })


def xml_text(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;"))


def setting(ident, name, kind, value="", extra="", options=()):
    body = "".join('<option id="%d" value="%s" description="%s"/>' % (i, xml_text(v), xml_text(d))
                   for i, v, d in options)
    listed = "<optionlist>%s</optionlist>" % body if body else ""
    return ('<setting id="%d" name="%s" type="%s" value="%s" show="true" enable="true"%s>%s</setting>'
            % (ident, xml_text(name), kind, xml_text(value), extra, listed))


def lights_settings():
    values = lights["values"][3]
    state = "on" if lights["on"] else "off"
    general = "".join([
        setting(1, "label", "string", values["label"]),
        setting(2, "secret", "password", values["secret"]),
        setting(3, "port", "integer", values["port"], ' min="1" max="65535"'),
        setting(4, "mode", "string", values["mode"], options=((1, "a", "Pulse"), (2, "b", "Hold"))),
        setting(5, "dimmed", "boolean", values["dimmed"]),
        setting(6, "zones", "list", values["zones"], options=((1, "1", "North"), (2, "2", "East"), (3, "3", "South"))),
        setting(7, "about", "info", "Lights 1.2"),
        setting(8, "lamp", "status", state),
        setting(9, "events", "notification"),
        setting(10, "toggle", "button", "/plugins/Lights/rpc?command=toggle"),
        setting(11, "Calibrate", "button", "/plugins/Lights/rpc?command=calibrate"),
        '<setting id="12" name="hidden" type="string" value="x" show="false" enable="true"/>',
    ])
    bays = setting(13, "Bay 1", "sensitbay", "12-7") + setting(14, "Bay 2", "sensitbay", "")
    maintenance = setting(21, "interval", "integer", lights["values"][7]["interval"], ' min="1" max="60"')
    return ('<settings name="Lights"><group id="3" name="General"><subgroup id="1" name="Lamp">%s'
            '</subgroup><subgroup id="2" name="Parking">%s</subgroup></group><group id="7" name="Maintenance">'
            '<subgroup id="1" name="Service">%s</subgroup></group></settings>' % (general, bays, maintenance))


def rogue_settings():
    buttons = "".join(setting(30 + i, name, "button", path) for i, (name, path) in enumerate([
        ("far", "https://evil.example/x"), ("authority", "//evil/x"), ("up", "../x"), ("deep", "/plugins/Rogue/deep"),
        ("errorcode", "/plugins/Rogue/errorcode"), ("flood", "/plugins/Rogue/rpc?command=flood")]))
    texts = (setting(40, "<b>Bold</b>", "info", '<a href="https://evil.example/">click</a>') +
             setting(41, "state", "status", "<i>fine</i>") + setting(42, "events", "notification"))
    return ('<settings name="Rogue"><group id="1" name="&lt;h1&gt;Rogue&lt;/h1&gt;"><subgroup id="1" '
            'name="&lt;img src=x&gt;">%s%s</subgroup></group></settings>' % (texts, buttons))


PLUGINS = {
    3: ("Lights", "1.2", "/plugins/Lights/getsettings", '<command type="settings"/><command type="actions"/>'),
    4: ("voverir", "2.0", "/plugins/voverir/getsettings", '<command type="calendar"/><command type="settings"/>'),
    9: ("Rogue", "6.6", "https://evil.example/x", '<command type="settings"/>'),
}


def installed():
    return "<installedplugins>%s</installedplugins>" % "".join(
        '<p id="%d" name="%s" enabled="%s" version="%s"/>' % (i, n, "true" if enabled[i] else "false", v)
        for i, (n, v, _, _) in sorted(PLUGINS.items()))


def plugin_record(ident):
    name, version, path, commands = PLUGINS[ident]
    return ('<plugin name="%s" version="%s" settingspath="%s"><commandlist>%s</commandlist></plugin>'
            % (name, version, xml_text(path), commands))


def notification(kind, message, color="", value=0, sender="Lights"):
    return ('<result><notifications><notification sender="%s" type="%s" message="%s" color="%s" value="%d" '
            'dateTime="2026-12-20 10:00:00"/></notifications></result>'
            % (xml_text(sender), kind, xml_text(message), xml_text(color), value))


async def push(data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    part = (("--%s\r\nContent-Type: text/xml\r\nContent-Length: %d\r\n\r\n" % (BOUNDARY, len(data))).encode("ascii")
            + data + b"\r\n")
    sent = 0
    for stream in list(streams):
        try:
            # In pieces, as a server streams a long part: each write goes out as one chunk.
            for start in range(0, len(part), 1 << 16):
                await stream.write(part[start:start + (1 << 16)])
            sent += 1
        except (ConnectionResetError, RuntimeError):
            streams.remove(stream)
    return sent


def xml(body, status=200):
    return web.Response(status=status, body=body.encode("utf-8"), content_type="text/xml")


def form_fields(body):
    # Names are sent as they are, values percent-encoded: split first, then decode each value.
    fields = []
    for pair in body.decode("utf-8", "replace").split("&"):
        name, _, value = pair.partition("=")
        fields.append((name, urllib.parse.unquote_plus(value)))
    return fields


async def calendar(request, operation, body):
    if operation == "getcalendar":
        items = "".join(
            "<event><id>%d</id><summary>%s</summary><starttime>%s</starttime><endtime>%s</endtime><rule>"
            "<frequency>%s</frequency><pattern>%s</pattern><interval>%s</interval><until>%s</until><count>%s</count>"
            "</rule></event>" % (i, xml_text(e.get("summary", "")), e.get("starttime", ""), e.get("endtime", ""),
                                 e.get("frequency", ""), e.get("pattern", ""), e.get("interval", "0"),
                                 "" if e.get("until", "0") == "0" else e.get("until"), e.get("count", "0"))
            for i, e in sorted(events.items()))
        return xml("<calendar>%s</calendar>" % items)
    fields = dict(form_fields(body))
    ident = int(fields.get("id", "0") or "0")
    if operation == "addevent":
        events[next_event[0]] = fields
        next_event[0] += 1
    elif operation == "updateevent" and ident in events:
        events[ident] = fields
    elif operation == "deleteevent" and ident in events:
        del events[ident]
    else:
        return xml("<result/>", 404)
    return xml("<result/>")


async def command(name, query):
    what = query.get("command", "")
    if name == "Lights" and what == "toggle":
        lights["on"] = not lights["on"]
        state = "on" if lights["on"] else "off"
        await push(notification("status", "lamp " + state, "#00ff00" if lights["on"] else "#ff0000"))
        await push(notification("enable", "Calibrate", value=1 if lights["on"] else 0))
    elif name == "Lights" and what == "reload":
        await push(notification("Reload", "schema changed"))
    elif name == "Rogue" and what == "flood":
        filler = b"<result><notifications>" + b" " * (20 << 20) + b"</notifications></result>"
        await push(filler)
        await push(notification("status", "<b>owned</b>", "expression(alert(1))", sender="Rogue"))
    return xml("<result/>")


async def handle(request):
    body = await request.read()
    path = request.path
    if path == "/_requests":
        return web.json_response(received)
    if path == "/_push":
        return web.json_response({"sockets": await push(json.loads(body or b"{}").get("text", ""))})
    if path == "/_state":
        return web.json_response({"lights": {"on": lights["on"], "values": {str(k): v for k, v in
                                                                          lights["values"].items()}},
                                  "events": [dict(v, id=k) for k, v in sorted(events.items())],
                                  "enabled": {str(k): v for k, v in enabled.items()}})
    record(request, body)
    query = request.query
    if path == "/command" and query.get("command") == "notifications":
        stream = web.StreamResponse(status=200)
        stream.content_type = "multipart/x-mixed-replace"
        stream.headers["Content-Type"] = "multipart/x-mixed-replace; boundary=" + BOUNDARY
        await stream.prepare(request)
        streams.append(stream)
        try:
            while True:
                await asyncio.sleep(3600)
        finally:
            if stream in streams:
                streams.remove(stream)
    if path in ("/plugins", "/plugins/"):
        return xml("<pluginlist>%s</pluginlist>" % "".join(
            '<plugin name="%s" version="%s"/>' % (n, v) for n, v, _, _ in PLUGINS.values()))
    if path == "/kovamanager/installedplugins":
        ident = int(query.get("id", "0")) if query.get("id", "0").lstrip("-").isdigit() else 0
        if "enable" in query:
            if ident not in enabled:
                return xml('<result errorcode="3"/>')
            enabled[ident] = query["enable"] == "true"
            return xml("<result/>")
        if "plugin" in query:
            if ident not in PLUGINS:
                return xml('<result errorcode="3"/>')
            return xml("<result>%s%s</result>" % (installed(), plugin_record(ident)))
        return xml("<result>%s</result>" % installed())
    parts = path.split("/")
    if len(parts) == 4 and parts[1] == "plugins":
        name, operation = parts[2], parts[3]
        if name == "voverir" and operation in ("getcalendar", "addevent", "updateevent", "deleteevent"):
            return await calendar(request, operation, body)
        if operation == "rpc":
            return await command(name, query)
        if name == "Lights" and operation == "getsettings":
            return xml(lights_settings())
        if name == "Lights" and operation == "updatesettings":
            fields = form_fields(body)
            group = int(fields[0][1]) if fields and fields[0][0] == "groupid" and fields[0][1].isdigit() else -1
            if group not in lights["values"]:
                return xml('<result errorcode="3"/>', 404)
            if group == 7:
                return xml("<result>locked</result>", 409)
            lights["values"][group].update(dict(fields[1:]))
            return xml("<result/>")
        if name == "voverir" and operation == "getsettings":
            return xml('<settings name="voverir"/>')
        if name == "Rogue" and operation == "getsettings":
            return xml(rogue_settings())
        if name == "Rogue" and operation == "deep":
            return xml("<a>" * 100000 + "</a>" * 100000)
        if name == "Rogue" and operation == "errorcode":
            return xml('<result errorcode="3"><plugin name="x"/></result>')
    return web.Response(status=404, text="no such route")


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    parser.add_argument("--plugins", default="")
    args, _ = parser.parse_known_args()
    if args.plugins:
        kept = set(args.plugins.split(","))
        for ident in [i for i, plugin in PLUGINS.items() if plugin[0] not in kept]:
            del PLUGINS[ident]
            del enabled[ident]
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
    port = site._server.sockets[0].getsockname()[1]
    plain = web.TCPSite(runner, "127.0.0.1", 0)
    await plain.start()
    print("CONTROL %d" % plain._server.sockets[0].getsockname()[1], flush=True)
    print("PORT %d" % port, flush=True)
    await asyncio.Event().wait()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
