#!/usr/bin/python3
"""Stand-in of the browser of the enterprise login: takes the one "--app=data:text/html,..." argument (or
"--app=file://<page>" for the logout page, whose mode it notes), finds the URL the page's script
navigates to, and follows it (redirects included) as a browser would. With VEXOR_BROWSER_LOG set,
appends the URL it followed and the final answer's status to that file. VEXOR_BROWSER_STRAY, a JSON list of
paths, plays other local programs first: each path is requested at the origin of the URL's redirect_uri
while the login waits, and the statuses are noted at once, on a line of their own under "stray" (the
login may end the browser as soon as it has followed the URL)."""
import json
import os
import sys
import urllib.error
import urllib.parse
import urllib.request

PREFIX = "--app=data:text/html,"
FILE_PREFIX = "--app=file://"
HEAD = "window.location="
TAIL = ";</script>"


def navigation(argument):
    """The URL that the page of the client's one argument navigates to, and the local page file it came
    from (None for a data URL); (None, None) for an argument of another form."""
    path = None
    if argument.startswith(FILE_PREFIX):
        path = argument[len(FILE_PREFIX):]
        with open(path) as page_file:
            page = page_file.read()
    elif argument.startswith(PREFIX):
        page = urllib.parse.unquote(argument[len(PREFIX):])
    else:
        return None, None
    start = page.index(HEAD) + len(HEAD)
    return json.loads(page[start:page.index(TAIL, start)]), path


def main():
    argument = sys.argv[1] if len(sys.argv) > 1 else ""
    record = {}
    if argument.startswith(FILE_PREFIX):
        path = argument[len(FILE_PREFIX):]
        record["page"] = path
        record["mode"] = "%o" % (os.stat(path).st_mode & 0o7777)
        record["folder_mode"] = "%o" % (os.stat(os.path.dirname(path)).st_mode & 0o7777)
    url, _ = navigation(argument)
    if url is None:
        return 2
    stray = json.loads(os.environ.get("VEXOR_BROWSER_STRAY", "[]"))
    if stray:
        redirect = urllib.parse.parse_qs(urllib.parse.urlsplit(url).query).get("redirect_uri", [""])[0]
        origin = "%s://%s" % urllib.parse.urlsplit(redirect)[:2]
        note({"stray": [{"path": path, "status": fetch(origin + path)} for path in stray]})
    status = fetch(url)
    record.update({"url": url, "status": status})
    note(record)
    return 0


def note(record):
    """Appends the record to the log file, when there is one."""
    log = os.environ.get("VEXOR_BROWSER_LOG")
    if log:
        with open(log, "a") as out:
            out.write(json.dumps(record) + "\n")


def fetch(url):
    """The status of the final answer to a GET of the URL, redirects followed."""
    try:
        with urllib.request.urlopen(url, timeout=10) as answer:
            return answer.status
    except urllib.error.HTTPError as error:
        return error.code
    except Exception as error:  # the redirect target may close without answering
        return "failed: %s" % error


if __name__ == "__main__":
    sys.exit(main())
