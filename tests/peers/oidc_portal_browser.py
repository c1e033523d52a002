#!/usr/bin/python3
"""The browser of the enterprise login against a real provider's portal (tests/peers/lemonldap_provider.h),
doing what a person does: it takes the client's one argument ("--app=data:text/html,..." for the login,
"--app=file://<page>" for the logout; oidc_browser_standin.navigation reads both), fetches the provider's
login page, posts the user's credentials to its form with the form's own hidden fields and the portal's
cookies, and follows the redirects until the provider sends it to the client's redirect address, which it
then requests. The logout page's URL is followed, redirects included.

Its settings are the JSON file named by VEXOR_BROWSER_CONFIG, read at each start:
  {"user", "password", "ca": the authority of the provider's certificate, "log": file of its notes,
   "mode": "login" | "wrong-state" | "replay"}
  login        the redirect as the provider made it
  wrong-state  the redirect with another state than the provider sent back
  replay       the code exchanged first at the provider's token endpoint, as a program that caught the
               redirect would (without the client's PKCE verifier), then the redirect as made
Each note is a JSON line of the log: {"step": "redirect", "mode", "status", "page"} (the status and the
heading of the client's answer; "exchange": the status of its own exchange in replay mode), {"step":
"logout", "status"}, or {"step": "failed", "why"}. A note goes out before the redirect is requested too
({"step": "delivering"}, with what was done so far), since the client may end the browser as soon as its
answer is sent.
"""
import html.parser
import http.client
import json
import os
import secrets
import ssl
import sys
import urllib.parse

# The modules beside it are the source tree's: no compiled copies written there.
sys.dont_write_bytecode = True
import oidc_browser_standin  # noqa: E402
import oidc_token_check  # noqa: E402

MOST_REDIRECTS = 10
MOST_BYTES = 1024 * 1024


class FormReader(html.parser.HTMLParser):
    """The forms of a page: action, method and the fields a browser would send."""

    def __init__(self):
        super().__init__()
        self.forms = []
        self._form = None

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if tag == "form":
            self._form = {"action": attributes.get("action") or "", "method": (attributes.get("method") or "get"),
                          "fields": {}}
            self.forms.append(self._form)
        elif tag == "input" and self._form is not None and attributes.get("name"):
            kind = (attributes.get("type") or "text").lower()
            if kind in ("checkbox", "radio") and "checked" not in attributes:
                return
            if kind not in ("submit", "button", "image", "reset"):
                self._form["fields"][attributes["name"]] = attributes.get("value") or ""

    def handle_endtag(self, tag):
        if tag == "form":
            self._form = None


class Browser:
    def __init__(self, cafile):
        self.context = ssl.create_default_context(cafile=cafile)
        self.cookies = {}  # origin -> {name: value}

    def request(self, method, url, form=None):
        """(status, headers with lower-case names, body text) of one request, redirects not followed."""
        parts = urllib.parse.urlsplit(url)
        if parts.scheme == "https":
            connection = http.client.HTTPSConnection(parts.hostname, parts.port, context=self.context, timeout=20)
        else:
            connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=20)
        origin = "%s://%s" % (parts.scheme, parts.netloc)
        headers = {}
        jar = self.cookies.setdefault(origin, {})
        if jar:
            headers["Cookie"] = "; ".join("%s=%s" % item for item in jar.items())
        body = None
        if form is not None:
            body = urllib.parse.urlencode(form)
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        try:
            connection.request(method, parts.path + ("?" + parts.query if parts.query else ""), body=body,
                               headers=headers)
            answer = connection.getresponse()
            data = answer.read(MOST_BYTES)
            names = {}
            for name, value in answer.getheaders():
                if name.lower() == "set-cookie":
                    cookie, _, _ = value.partition(";")
                    key, _, text = cookie.partition("=")
                    jar[key.strip()] = text.strip()
                names[name.lower()] = value
            return answer.status, names, data.decode("utf-8", "replace")
        finally:
            connection.close()


def note(config, record):
    with open(config["log"], "a") as out:
        out.write(json.dumps(record) + "\n")


def heading(page):
    start = page.find("<h2>")
    end = page.find("</h2>", start)
    return page[start + 4:end] if start >= 0 and end > start else ""


def portal_redirect(browser, config, url, redirect_uri):
    """Logs in at the portal from the authorization URL; the redirect address the provider sent it to."""
    status, headers, page = browser.request("GET", url)
    if status != 200:
        raise RuntimeError("the authorization page answered %d" % status)
    reader = FormReader()
    reader.feed(page)
    forms = [form for form in reader.forms if "password" in form["fields"]]
    if not forms:
        raise RuntimeError("the portal's page has no login form")
    form = forms[0]
    fields = dict(form["fields"])
    fields["user"] = config["user"]
    fields["password"] = config["password"]
    target = urllib.parse.urljoin(url, form["action"]).split("#")[0]
    status, headers, page = browser.request(form["method"].upper(), target, fields)
    for _ in range(MOST_REDIRECTS):
        location = headers.get("location")
        if status not in (301, 302, 303, 307) or not location:
            raise RuntimeError("the portal answered %d without sending the browser on (%s)" %
                               (status, heading(page) or page[:200]))
        location = urllib.parse.urljoin(target, location)
        if location.split("?")[0] == redirect_uri:
            return location
        target = location
        status, headers, page = browser.request("GET", target)
    raise RuntimeError("more than %d redirects" % MOST_REDIRECTS)


def follow(browser, url):
    """The status of the last answer to a GET of the URL, redirects followed."""
    for _ in range(MOST_REDIRECTS):
        status, headers, _ = browser.request("GET", url)
        if status not in (301, 302, 303, 307) or not headers.get("location"):
            return status
        url = urllib.parse.urljoin(url, headers["location"])
    raise RuntimeError("more than %d redirects" % MOST_REDIRECTS)


def with_query(url, changes):
    parts = urllib.parse.urlsplit(url)
    query = dict(urllib.parse.parse_qsl(parts.query, keep_blank_values=True))
    query.update(changes)
    return urllib.parse.urlunsplit(parts._replace(query=urllib.parse.urlencode(query)))


def log_in(browser, config, url):
    query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(url).query))
    redirect_uri = query.get("redirect_uri", "")
    location = portal_redirect(browser, config, url, redirect_uri)
    record = {"step": "redirect", "mode": config["mode"]}
    if config["mode"] == "wrong-state":
        location = with_query(location, {"state": secrets.token_urlsafe(32)})
    elif config["mode"] == "replay":
        code = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(location).query)).get("code", "")
        issuer = "%s://%s" % urllib.parse.urlsplit(url)[:2]
        endpoint = oidc_token_check.fetch_json(oidc_token_check.discovery_url(issuer), config["ca"])["token_endpoint"]
        # A fresh browser: the token endpoint takes no requests with the user's portal session.
        status, _, _ = Browser(config["ca"]).request("POST", endpoint, {
            "client_id": query.get("client_id", ""), "grant_type": "authorization_code", "code": code,
            "redirect_uri": redirect_uri, "code_verifier": secrets.token_hex(64)})
        record["exchange"] = status
    note(config, dict(record, step="delivering"))
    status, _, page = browser.request("GET", location)
    record.update({"status": status, "page": heading(page)})
    note(config, record)


def main():
    with open(os.environ["VEXOR_BROWSER_CONFIG"]) as settings:
        config = json.load(settings)
    argument = sys.argv[1] if len(sys.argv) > 1 else ""
    try:
        url, page = oidc_browser_standin.navigation(argument)
        if url is None:
            raise RuntimeError("no page to open in %r" % argument[:80])
        browser = Browser(config["ca"])
        if page is not None:
            status = follow(browser, url)
            note(config, {"step": "logout", "status": status, "path": urllib.parse.urlsplit(url).path})
        else:
            log_in(browser, config, url)
    except Exception as error:  # noted for the test, whatever went wrong
        note(config, {"step": "failed", "why": "%s: %s" % (type(error).__name__, error)})
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
