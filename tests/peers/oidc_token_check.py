#!/usr/bin/python3
"""The user server's check of an enterprise login's ID token, as the authentication service of the tests'
sites makes it (tests/peers/http_standin.py with --oidc-issuer): the token is taken only when it is a JWT
signed with RS256 by a key of the provider's own key set (its discovery document's jwks_uri, fetched over
HTTPS trusting the authority given), its "iss" is the provider, its "aud" holds the client id (and "azp"
names it when other audiences are there too), and its "exp" lies ahead of the checker's clock, which runs
the given number of seconds ahead of the machine's (a server whose clock has moved on past the token's end).
The signature is checked by OpenSSL through python3-cryptography.

As a program it waits until a provider's discovery document answers and prints it:
  oidc_token_check.py --wait-discovery ISSUER --ca FILE [--seconds 60]   prints "DISCOVERY <document>"
"""
import argparse
import base64
import binascii
import json
import re
import ssl
import sys
import threading
import time
import urllib.request

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import padding, rsa

# What a peer's document may hold at most.
MOST_BYTES = 1024 * 1024
BASE64URL = re.compile(r"^[A-Za-z0-9_-]*$")


def fetch_json(url, cafile, timeout=10):
    """The JSON document at the HTTPS address, the server checked against the authority file."""
    if not url.startswith("https://"):
        raise ValueError("not an https address: %s" % url)
    context = ssl.create_default_context(cafile=cafile)
    with urllib.request.urlopen(url, context=context, timeout=timeout) as answer:
        data = answer.read(MOST_BYTES + 1)
    if len(data) > MOST_BYTES:
        raise ValueError("the document at %s is too long" % url)
    return json.loads(data)


def discovery_url(issuer):
    return issuer.rstrip("/") + "/.well-known/openid-configuration"


def b64url_decode(text):
    if not isinstance(text, str) or not BASE64URL.match(text):
        raise ValueError("not base64url")
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def b64url_integer(text):
    return int.from_bytes(b64url_decode(text), "big")


class TokenCheck:
    def __init__(self, issuer, client_id, cafile):
        self.issuer = issuer
        self.client_id = client_id
        self.cafile = cafile
        self.offset = 0  # seconds the checker's clock runs ahead of the machine's
        self.verdicts = []  # {"verdict": "accepted"|"refused", "reason", "sub"}, noted by the caller
        self._lock = threading.Lock()
        self._discovery = None
        self._keys = None

    def discovery(self):
        if self._discovery is None:
            document = fetch_json(discovery_url(self.issuer), self.cafile)
            if not isinstance(document, dict) or document.get("issuer") != self.issuer:
                raise ValueError("the discovery document names another issuer")
            self._discovery = document
        return self._discovery

    def keys(self, refresh=False):
        """The provider's RSA signing keys by key id."""
        if self._keys is None or refresh:
            document = fetch_json(self.discovery()["jwks_uri"], self.cafile)
            keys = {}
            for key in document.get("keys", []) if isinstance(document, dict) else []:
                if isinstance(key, dict) and key.get("kty") == "RSA" and key.get("use", "sig") == "sig":
                    numbers = rsa.RSAPublicNumbers(b64url_integer(key["e"]), b64url_integer(key["n"]))
                    keys[key.get("kid", "")] = numbers.public_key()
            self._keys = keys
        return self._keys

    def now(self):
        return time.time() + self.offset

    def check(self, token):
        """(the token's claims, "taken") when it is taken, else (None, why not)."""
        with self._lock:
            return self._check(token)

    def note(self, accepted, reason, subject):
        """Notes the verdict of a login for the test."""
        self.verdicts.append({"verdict": "accepted" if accepted else "refused", "reason": reason, "sub": subject})

    def _check(self, token):
        parts = token.split(".") if isinstance(token, str) else []
        if len(parts) != 3:
            return None, "not a JWT"
        try:
            header = json.loads(b64url_decode(parts[0]))
            claims = json.loads(b64url_decode(parts[1]))
            signature = b64url_decode(parts[2])
        except (ValueError, binascii.Error, UnicodeDecodeError):
            return None, "not a JWT"
        if not isinstance(header, dict) or not isinstance(claims, dict):
            return None, "not a JWT"
        # Only the provider's own signature counts: "none" and the HMAC kinds, whose key would be the
        # client's, are refused whatever the header says.
        if header.get("alg") != "RS256":
            return None, "signature kind %r not taken" % header.get("alg")
        kid = header.get("kid", "")
        try:
            key = self.keys().get(kid)
            if key is None:
                key = self.keys(refresh=True).get(kid)
        except (OSError, ValueError, KeyError, TypeError) as error:
            return None, "the provider's key set cannot be read: %s" % error
        if key is None:
            return None, "no key %r in the provider's key set" % kid
        try:
            key.verify(signature, (parts[0] + "." + parts[1]).encode("ascii"), padding.PKCS1v15(), hashes.SHA256())
        except InvalidSignature:
            return None, "bad signature"
        if claims.get("iss") != self.issuer:
            return None, "issued by %r" % claims.get("iss")
        audience = claims.get("aud")
        audiences = audience if isinstance(audience, list) else [audience]
        if self.client_id not in audiences:
            return None, "not for this client"
        if len(audiences) > 1 and claims.get("azp") != self.client_id:
            return None, "authorized for another party"
        expires = claims.get("exp")
        if not isinstance(expires, (int, float)) or isinstance(expires, bool):
            return None, "no expiry"
        if self.now() >= expires:
            return None, "expired"
        if not isinstance(claims.get("sub"), str) or not claims["sub"]:
            return None, "no subject"
        return claims, "taken"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wait-discovery", required=True, metavar="ISSUER")
    parser.add_argument("--ca", required=True)
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    deadline = time.monotonic() + args.seconds
    last = "no answer"
    while time.monotonic() < deadline:
        try:
            document = fetch_json(discovery_url(args.wait_discovery), args.ca, timeout=5)
            print("DISCOVERY " + json.dumps(document), flush=True)
            return 0
        except (OSError, ValueError) as error:
            last = str(error)
        # The portal and its front are starting: asked again a moment later, until the deadline.
        time.sleep(0.1)
    print("FAILED " + last, flush=True)
    return 1


if __name__ == "__main__":
    sys.exit(main())
