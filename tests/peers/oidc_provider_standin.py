#!/usr/bin/python3
"""Stand-in of an OpenID Connect identity provider, for the enterprise login tests.

Listens on 127.0.0.1 (port 0 unless given) and prints "PORT <n>" once it accepts connections.

Routes:
  GET  /.well-known/openid-configuration  the four endpoints of this provider
  GET  /authorize       checks the PKCE parameters and redirects (302) to redirect_uri with a code and the
                        request's state (--wrong-state: another one); with --deny it redirects with
                        error=access_denied instead
  POST /token           a form body: answers {"id_token", "access_token", "token_type"} when the code is
                        the one given out and base64url(SHA-256(code_verifier)) equals the challenge (with
                        --no-pkce any verifier will do); 400 otherwise. The ID token is a JWT whose payload
                        carries the authorization request's nonce (--nonce-mismatch: another one).
                        --token-status, --token-body and --token-content-type replace the answer.
  GET  /end_session     200 "signed out"
  GET  /_log            what the provider saw: the authorization query, the last token form, the number of
                        token requests and the ID token given out, as JSON

For the provider requests (discovery, grants, the login walk):
  GET  <prefix>/.well-known/openid-configuration  prefix "/missing" answers 404, "/broken" a text that is
                        no JSON, "/partial" a document without the end-session endpoint
  POST /token           grant_type client_credentials (client "cid", secret "s&=+% x") and password (user
                        "u&1", password "p=+% 2", client "admin-cli") answer {"access_token": ...}
  POST /token-number    {"access_token": 5};  POST /token-401  401
  GET  /walk/start      302 to /walk/page with two cookies; /walk/away and /walk/action-away lead off the
                        provider's origin; /walk/loop redirects to itself
  GET  /walk/page       the login page: HTML with void elements, bare attributes and a FORM whose ACTION
                        is /walk/post (or another host for /walk/action-away's page)
  POST /walk/post       {"access_token": "walk-token"} when authorization is "Negotiate <ticket>"
"""
import argparse
import base64
import hashlib
import json
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CODE = "c0de&=+x"  # separators and a plus, so that encoding faults show

state = {"authorize": None, "token": None, "paths": [], "walk": [], "token_count": 0, "issued_id_token": None}

GRANTS = {"client_credentials": ({"client_id": "cid", "client_secret": "s&=+% x"}, "client-token"),
          "password": ({"username": "u&1", "password": "p=+% 2", "client_id": "admin-cli"}, "password-token")}

LOGIN_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><link rel="stylesheet" href="/s.css">
<title>Sign in</title></head>
<body><FORM id="kc-form" ACTION="%s" method="post"><input type="checkbox" checked name="remember"/>
<option selected value="1">one</option></FORM></body></html>"""
lock = threading.Lock()


def b64url(data):
    return base64.urlsafe_b64encode(data).decode().rstrip("=")


def id_token(nonce):
    """An unsigned JWT of this provider carrying the nonce."""
    header = b64url(json.dumps({"alg": "none", "typ": "JWT"}).encode())
    payload = b64url(json.dumps({"iss": "standin", "sub": "operator", "nonce": nonce}).encode())
    return header + "." + payload + ".c2ln"


def make_handler(args):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def reply(self, status, body, content_type="application/json", headers=None):
            data = body.encode() if isinstance(body, str) else body
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            for name, value in (headers or {}).items():
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(data)

        def base(self):
            return "http://127.0.0.1:%d" % self.server.server_address[1]

        def record_walk(self):
            with lock:
                state["walk"].append({"method": self.command, "path": self.path,
                                      "cookies": self.headers.get_all("cookie") or [],
                                      "authorization": self.headers.get("authorization", ""),
                                      "content_type": self.headers.get("content-type", ""),
                                      "content_length": self.headers.get("content-length", "")})

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
            if url.path != "/_log":
                with lock:
                    state["paths"].append(url.path)
            if url.path.startswith("/walk/"):
                self.record_walk()
            if url.path.endswith("/.well-known/openid-configuration") and url.path != "/.well-known/openid-configuration":
                prefix = url.path[:-len("/.well-known/openid-configuration")]
                document = {"authorization_endpoint": self.base() + prefix + "/auth",
                            "token_endpoint": self.base() + prefix + "/token",
                            "end_session_endpoint": self.base() + prefix + "/logout",
                            "userinfo_endpoint": self.base() + prefix + "/userinfo"}
                if prefix == "/missing":
                    self.reply(404, "{}")
                elif prefix == "/broken":
                    self.reply(200, "<html>not json</html>", "text/html")
                else:
                    if prefix == "/partial":
                        del document["end_session_endpoint"]
                    self.reply(200, json.dumps(document))
            elif url.path == "/walk/start":
                self.reply(302, "", headers={"Location": self.base() + "/walk/page",
                                             "Set-Cookie": "session=abc; Path=/; HttpOnly",
                                             "set-cookie": "AUTH_STATE=x1; Secure"})
            elif url.path == "/walk/away":
                self.reply(302, "", headers={"Location": "http://127.0.0.2:%d/walk/page" % self.server.server_address[1]})
            elif url.path == "/walk/action-away":
                self.reply(200, LOGIN_PAGE % "http://elsewhere.invalid/walk/post", "text/html")
            elif url.path == "/walk/loop":
                self.reply(302, "", headers={"Location": self.base() + "/walk/loop"})
            elif url.path == "/walk/page":
                self.reply(200, LOGIN_PAGE % (self.base() + "/walk/post?a=1&amp;b=2"), "text/html",
                           headers={"Set-Cookie": "page=p2; Path=/walk"})
            elif url.path == "/.well-known/openid-configuration":
                self.reply(200, json.dumps({
                    "issuer": self.base(),
                    "authorization_endpoint": self.base() + "/authorize",
                    "token_endpoint": self.base() + "/token",
                    "end_session_endpoint": self.base() + "/end_session",
                    "userinfo_endpoint": self.base() + "/userinfo"}))
            elif url.path == "/authorize":
                with lock:
                    state["authorize"] = {"raw": url.query, "query": query}
                target = query.get("redirect_uri", "")
                answer_state = query.get("state", "")
                if args.wrong_state:
                    answer_state = "forged-" + answer_state
                if args.deny:
                    location = target + "?" + urllib.parse.urlencode({"error": "access_denied", "state": answer_state})
                else:
                    location = target + "?" + urllib.parse.urlencode({"code": CODE, "session_state": "s",
                                                                      "state": answer_state})
                self.reply(302, "", headers={"Location": location})
            elif url.path == "/end_session":
                with lock:
                    state["end_session"] = {"raw": url.query, "query": query}
                self.reply(200, "signed out", "text/plain")
            elif url.path == "/_log":
                with lock:
                    self.reply(200, json.dumps(state))
            else:
                self.reply(404, "{}")

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length).decode()
            url = urllib.parse.urlsplit(self.path)
            form = dict(urllib.parse.parse_qsl(body, keep_blank_values=True))
            if url.path == "/walk/post":
                self.record_walk()
                if self.headers.get("authorization", "") == "Negotiate ticket-1":
                    self.reply(200, json.dumps({"access_token": "walk-token"}))
                else:
                    self.reply(401, "{}")
                return
            if url.path == "/token-number":
                self.reply(200, json.dumps({"access_token": 5}))
                return
            if url.path == "/token-401":
                self.reply(401, json.dumps({"access_token": "never"}))
                return
            if url.path != "/token":
                self.reply(404, "{}")
                return
            grant = GRANTS.get(form.get("grant_type", ""))
            if grant is not None:
                with lock:
                    state["token"] = {"raw": body, "form": form,
                                      "content_type": self.headers.get("Content-Type", "")}
                expected, token = grant
                if all(form.get(k) == v for k, v in expected.items()):
                    self.reply(200, json.dumps({"access_token": token, "token_type": "Bearer"}))
                else:
                    self.reply(400, json.dumps({"error": "invalid_client"}))
                return
            with lock:
                state["token"] = {"raw": body, "form": form,
                                  "content_type": self.headers.get("Content-Type", "")}
                state["token_count"] += 1
                challenge = (state["authorize"] or {}).get("query", {}).get("code_challenge", "")
                nonce = (state["authorize"] or {}).get("query", {}).get("nonce", "")
            if args.token_status is not None:
                self.reply(args.token_status, args.token_body or "", args.token_content_type)
                return
            computed = b64url(hashlib.sha256(form.get("code_verifier", "").encode()).digest())
            if form.get("code") != CODE or (computed != challenge and not args.no_pkce) or \
                    form.get("grant_type") != "authorization_code":
                self.reply(400, json.dumps({"error": "invalid_grant"}))
                return
            issued = id_token("other-" + nonce if args.nonce_mismatch else nonce)
            with lock:
                state["issued_id_token"] = issued
            self.reply(200, json.dumps({"id_token": issued, "access_token": "the-access-token",
                                        "token_type": "Bearer"}))

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--deny", action="store_true")
    parser.add_argument("--token-status", type=int)
    parser.add_argument("--token-body")
    parser.add_argument("--token-content-type", default="application/json")
    parser.add_argument("--wrong-state", action="store_true")
    parser.add_argument("--no-pkce", action="store_true")
    parser.add_argument("--nonce-mismatch", action="store_true")
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(args))
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
