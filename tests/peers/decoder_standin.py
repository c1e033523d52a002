#!/usr/bin/python3
"""Stand-in of a Pelmar hardware decoder's REST API, for the decoder tests.

Listens on 127.0.0.1 (port 80 unless --port says otherwise; 0 picks one) and prints "PORT <n>" once it
accepts connections. HTTP/1.1 with keep-alive, as the decoder speaks it.

The decoder:
  POST /rest/login                     {"UserName", "Password"}: 200 with "Set-Cookie: session=<token>; Path=/"
                                       when both are the decoder's (--user, --password), else 401
  GET  /rest/monitors                  the monitors, [{"Key": n, "Value": {..., "Layout": {"Kind": k}}}]
  GET  /rest/monitors/<n>/viewports    the monitor's viewports, [{"Key": i, "Value": {"ConnectionUri": u}}]
  PUT  /rest/monitors/<n>              {"Layout": {"Kind": 11 | 22 | 33}}: the monitor's layout of 1, 4 or 9
                                       viewports (the addresses of the first ones kept)
  PUT  /rest/monitors/<n>/viewports/<i> {"ConnectionUri": u}: that viewport's address
Every /rest request other than the login needs the cookie of the last login ("Cookie: session=<token>"),
else 401.

The test's own requests (not logged, no cookie needed):
  POST /_refuse_once                   the next /rest request other than a login is answered 401 and the
                                       session ends
  POST /_delay                         {"ms": n}: every /rest reply from now on waits n milliseconds first
  POST /_monitors_body                 {"body": text or null}: GET /rest/monitors answers that text from now
                                       on (null: the monitors again)
  GET  /_requests                      every /rest request so far: {"line", "headers" (names in order), "body"}
"""

import argparse
import json
import re
import secrets
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

KINDS = {11: 1, 22: 4, 33: 9}


class Decoder:
    def __init__(self, user, password, monitors, token):
        self.lock = threading.Lock()
        self.user = user
        self.password = password
        self.fixed_token = token
        self.token = None
        self.refuse_once = False
        self.monitors_body = None
        self.delay = 0.0
        self.requests = []
        self.monitors = []
        for key in range(monitors):
            self.monitors.append({"key": key, "kind": 11, "viewports": [""]})

    def monitors_json(self):
        out = []
        for monitor in self.monitors:
            out.append({"Key": monitor["key"], "Value": {
                "HasViewportInFullScreen": False,
                "FullScreenViewportIndex": 0,
                "NumberOfConnectedViewports": len(monitor["viewports"]),
                "AudioRendererFriendlyName": "HDMI",
                "Layout": {"Kind": monitor["kind"], "Areas": []}}})
        return json.dumps(out)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # The head and the body go out as two writes: without this the second waits for the client's delayed
    # acknowledgement (40 ms a reply).
    disable_nagle_algorithm = True
    decoder = None

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def do_GET(self):
        self.handle_request("GET")

    def do_POST(self):
        self.handle_request("POST")

    def do_PUT(self):
        self.handle_request("PUT")

    def handle_request(self, method):
        body = self.body()
        decoder = self.decoder
        if not self.path.startswith("/_") and decoder.delay > 0:
            time.sleep(decoder.delay)
        with decoder.lock:
            if self.path.startswith("/_"):
                self.control(method, body)
                return
            decoder.requests.append({"line": self.requestline, "headers": list(self.headers.keys()),
                                     "body": body.decode("utf-8", "replace")})
            if method == "POST" and self.path == "/rest/login":
                self.login(body)
                return
            cookie = self.headers.get("Cookie") or ""
            if decoder.token is None or ("session=" + decoder.token) not in [c.strip() for c in cookie.split(";")]:
                self.reply(401)
                return
            if decoder.refuse_once:
                decoder.refuse_once = False
                decoder.token = None
                self.reply(401)
                return
            self.rest(method, body)

    def login(self, body):
        decoder = self.decoder
        try:
            sent = json.loads(body.decode("utf-8"))
        except ValueError:
            self.reply(400)
            return
        if not isinstance(sent, dict) or sent.get("UserName") != decoder.user or \
                sent.get("Password") != decoder.password:
            self.reply(401)
            return
        decoder.token = decoder.fixed_token or secrets.token_hex(8)
        self.reply(200, headers=[("Set-Cookie", "session=%s; Path=/" % decoder.token)])

    def monitor(self, text):
        number = int(text)
        return self.decoder.monitors[number] if 0 <= number < len(self.decoder.monitors) else None

    def rest(self, method, body):
        decoder = self.decoder
        path = self.path
        if method == "GET" and path == "/rest/monitors":
            self.reply(200, decoder.monitors_json() if decoder.monitors_body is None else decoder.monitors_body)
            return
        match = re.fullmatch(r"/rest/monitors/(\d+)/viewports", path)
        if method == "GET" and match:
            monitor = self.monitor(match.group(1))
            if monitor is None:
                self.reply(404)
                return
            self.reply(200, json.dumps([{"Key": i, "Value": {"ConnectionUri": uri}}
                                        for i, uri in enumerate(monitor["viewports"])]))
            return
        try:
            sent = json.loads(body.decode("utf-8")) if method == "PUT" else None
        except ValueError:
            self.reply(400)
            return
        match = re.fullmatch(r"/rest/monitors/(\d+)", path)
        if method == "PUT" and match:
            monitor = self.monitor(match.group(1))
            kind = sent.get("Layout", {}).get("Kind") if isinstance(sent, dict) else None
            if monitor is None or kind not in KINDS:
                self.reply(400 if monitor is not None else 404)
                return
            monitor["kind"] = kind
            count = KINDS[kind]
            monitor["viewports"] = (monitor["viewports"] + [""] * count)[:count]
            self.reply(200)
            return
        match = re.fullmatch(r"/rest/monitors/(\d+)/viewports/(\d+)", path)
        if method == "PUT" and match:
            monitor = self.monitor(match.group(1))
            index = int(match.group(2))
            uri = sent.get("ConnectionUri") if isinstance(sent, dict) else None
            if monitor is None or index >= len(monitor["viewports"]) or not isinstance(uri, str):
                self.reply(400 if monitor is not None else 404)
                return
            monitor["viewports"][index] = uri
            self.reply(200)
            return
        self.reply(404)

    def control(self, method, body):
        decoder = self.decoder
        if method == "POST" and self.path == "/_refuse_once":
            decoder.refuse_once = True
            self.reply(200)
        elif method == "POST" and self.path == "/_delay":
            decoder.delay = json.loads(body.decode("utf-8")).get("ms", 0) / 1000.0
            self.reply(200)
        elif method == "POST" and self.path == "/_monitors_body":
            decoder.monitors_body = json.loads(body.decode("utf-8")).get("body")
            self.reply(200)
        elif method == "GET" and self.path == "/_requests":
            self.reply(200, json.dumps(decoder.requests))
        else:
            self.reply(404)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=80)
    parser.add_argument("--user", default="Admin")
    parser.add_argument("--password", default="4716")
    parser.add_argument("--monitors", type=int, default=1)
    parser.add_argument("--token", default="", help="the session every login hands out (default: a new one)")
    arguments = parser.parse_args()
    Handler.decoder = Decoder(arguments.user, arguments.password, arguments.monitors, arguments.token)
    server = ThreadingHTTPServer(("127.0.0.1", arguments.port), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
