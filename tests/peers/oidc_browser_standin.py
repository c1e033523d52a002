#!/usr/bin/python3
"""Stand-in of the browser of the enterprise login: takes the one "--app=data:text/html,..." argument,
finds the URL the page's script navigates to, and follows it (redirects included) as a browser would.
With VEXOR_BROWSER_LOG set, appends the URL it followed and the final answer's status to that file."""
import json
import os
import sys
import urllib.error
import urllib.parse
import urllib.request

PREFIX = "--app=data:text/html,"
HEAD = "window.location="
TAIL = ";</script>"


def main():
    argument = sys.argv[1] if len(sys.argv) > 1 else ""
    if not argument.startswith(PREFIX):
        return 2
    page = urllib.parse.unquote(argument[len(PREFIX):])
    start = page.index(HEAD) + len(HEAD)
    url = json.loads(page[start:page.index(TAIL, start)])
    try:
        with urllib.request.urlopen(url, timeout=10) as answer:
            status = answer.status
    except urllib.error.HTTPError as error:
        status = error.code
    except Exception as error:  # the redirect target may close without answering
        status = "failed: %s" % error
    log = os.environ.get("VEXOR_BROWSER_LOG")
    if log:
        with open(log, "a") as out:
            out.write(json.dumps({"url": url, "status": status}) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
