#!/usr/bin/python3
"""Independent implementation of the stored form of encrypted settings values, for cross-checks.

Uses only hashlib and the 'cryptography' package, so a fault in the C++ code cannot hide on both sides.

  ryxenc_check.py decrypt    KEYFILE SET IN OUT   stored form -> plain value (exit 1 when it fails)
  ryxenc_check.py encrypt    KEYFILE SET IN OUT   plain value -> version-2 stored form
  ryxenc_check.py encrypt-v1 KEYFILE SET IN OUT   plain value -> version-1 stored form (AES-256-CBC)
"""
import hashlib
import os
import sys

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

PREFIX = b"RYXENC_"
SIZES = {"block": 48, "key": 32, "iv": 16, "aad": 128}


def read_key_set(path, wanted):
    sets = {}
    current = None
    with open(path, "r", encoding="ascii") as f:
        for raw in f:
            line = raw.strip()
            if not line or line[0] in "#;":
                continue
            if line.startswith("[") and line.endswith("]"):
                current = sets.setdefault(line[1:-1], {})
                continue
            if current is not None and "=" in line:
                name, value = line.split("=", 1)
                current[name.strip()] = bytes.fromhex(value.strip())
    s = sets[wanted]
    for name, size in SIZES.items():
        if len(s[name]) != size:
            raise SystemExit("bad %s in set %s" % (name, wanted))
    return s


def pass_phrase(s):
    block = s["block"][::-1]
    d = Cipher(algorithms.AES(s["key"]), modes.CBC(s["iv"])).decryptor()
    return d.update(block) + d.finalize()


def key_iv(pp, salt):
    out = hashlib.pbkdf2_hmac("sha256", pp, salt, 1111, 48)
    return out[:32], out[32:]


def decrypt(s, stored):
    if not stored.startswith(PREFIX) or len(stored) < 8:
        raise SystemExit("no stored form")
    salt = stored[8:16]
    key, iv = key_iv(pass_phrase(s), salt)
    if stored[7] == 2:
        tag, ct = stored[16:32], stored[32:]
        return AESGCM(key).decrypt(iv, ct + tag, s["aad"])
    if stored[7] == 1:
        d = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
        padded = d.update(stored[16:]) + d.finalize()
        u = padding.PKCS7(128).unpadder()
        return u.update(padded) + u.finalize()
    raise SystemExit("unknown version")


def encrypt_v2(s, plain):
    salt = os.urandom(8)
    key, iv = key_iv(pass_phrase(s), salt)
    sealed = AESGCM(key).encrypt(iv, plain, s["aad"])
    ct, tag = sealed[:-16], sealed[-16:]
    return PREFIX + b"\x02" + salt + tag + ct


def encrypt_v1(s, plain):
    salt = os.urandom(8)
    key, iv = key_iv(pass_phrase(s), salt)
    p = padding.PKCS7(128).padder()
    padded = p.update(plain) + p.finalize()
    e = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return PREFIX + b"\x01" + salt + e.update(padded) + e.finalize()


def main():
    mode, keyfile, wanted, src, dst = sys.argv[1:6]
    s = read_key_set(keyfile, wanted)
    with open(src, "rb") as f:
        data = f.read()
    try:
        if mode == "decrypt":
            out = decrypt(s, data)
        elif mode == "encrypt":
            out = encrypt_v2(s, data)
        elif mode == "encrypt-v1":
            out = encrypt_v1(s, data)
        else:
            raise SystemExit("unknown mode " + mode)
    except (InvalidTag, ValueError) as e:
        sys.stderr.write("failed: %r\n" % (e,))
        return 1
    with open(dst, "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
