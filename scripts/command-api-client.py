#!/usr/bin/env python3
"""Steers a running Vexor client through its command API: connects over TLS, authenticates as a user of the
client's user server, and sends one macro action, as any program of the site's own may do.

    python3 scripts/command-api-client.py --authority CA.pem [--host 127.0.0.1] [--port 51413] \\
        --user demo --password demo switchlayout "Demo 16"

The action is the macro action's kind and, optionally, its value ("switchlayout" with a layout's name,
"switchmultilayout" with a multi-layout's). Prints what the client said: its greeting, the authentication's
outcome and any reply to the action ("Error: ..."); ends with 0 when the client took the action, 1 when it
refused the authentication or the action, 2 when it could not be reached.

The messages are NVPackets: 32-bit little-endian words, a length word (the size less 4), four reserved words,
the command item (a descriptor and the command id) and the fields, each a descriptor (kind 2 in the top four
bits, then the count of the words after it), the field's id and its data in whole words.
"""
import argparse
import hashlib
import select
import socket
import ssl
import struct
import sys
import time

AUTHENTICATION_REQUEST = 0x400200C9
AUTHENTICATION_RESPONSE = 0x400200D7
MACRO_ACTION = 0x401100F5
REPLY_TEXT = 0x40030100
GREETING = 0x20020001
FIELD_TEXT = 0x4011000F
# The texts of the client's own messages (greeting, replies).
FIELD_PLAIN_TEXT = 0x00110006
FIELD_INT = 0x40110005
FIELD_UINT64 = 0x40110012
FIELD_ACTION_TEXT = 0x4011000D
FIELD_ACTION_TIME = 0x40110004
KIND_FIELD = 2


def field(field_id, data):
    padded = data + b"\0" * (-len(data) % 4)
    return struct.pack("<II", KIND_FIELD << 28 | (1 + len(padded) // 4), field_id) + padded


def text_field(field_id, text):
    return field(field_id, text.encode("utf-8") + b"\0")


def packet(command, fields):
    body = b"".join(fields)
    command_item = struct.pack("<II", KIND_FIELD << 28 | (1 + len(body) // 4), command) + body
    whole = struct.pack("<4I", 0, 0, 0, 0) + command_item
    return struct.pack("<I", len(whole)) + whole


def parse(data):
    """The command id and the fields (id, bytes) of a packet without its length word."""
    words = data[16:]
    if len(words) < 8:
        return None, []
    _, command = struct.unpack_from("<II", words, 0)
    fields = []
    at = 8
    while at + 8 <= len(words):
        descriptor, field_id = struct.unpack_from("<II", words, at)
        count = descriptor & 0x0FFFFFFF
        fields.append((field_id, words[at + 8:at + 4 + 4 * count]))
        at += 4 + 4 * count
    return command, fields


def texts(fields):
    return [value.split(b"\0", 1)[0].decode("utf-8", "replace") for field_id, value in fields
            if field_id in (FIELD_TEXT, FIELD_PLAIN_TEXT)]


class Link:
    def __init__(self, connection):
        self.connection = connection
        self.buffer = b""

    def send(self, data):
        self.connection.sendall(data)

    def next(self, timeout):
        """The next packet (command, fields), or (None, []) when none came in time."""
        deadline = time.monotonic() + timeout
        while True:
            if len(self.buffer) >= 4:
                (length,) = struct.unpack_from("<I", self.buffer, 0)
                if len(self.buffer) >= 4 + length:
                    data = self.buffer[4:4 + length]
                    self.buffer = self.buffer[4 + length:]
                    return parse(data)
            left = deadline - time.monotonic()
            if left <= 0:
                return None, []
            if not self.connection.pending():
                readable, _, _ = select.select([self.connection], [], [], left)
                if not readable:
                    continue
            chunk = self.connection.recv(65536)
            if not chunk:
                return None, []
            self.buffer += chunk


def hashed_password(password):
    # The user server's hash: SHA-512 of the SHA-512 of the password, in lower-case hexadecimal.
    return hashlib.sha512(hashlib.sha512(password.encode("utf-8")).digest()).hexdigest()


def action_text(kind, value):
    def cdata(text):
        return "<![CDATA[" + text.replace("]]>", "]]]]><![CDATA[>") + "]]>"

    # One action is a whole sequence of its own: the client runs a sequence once its last action came.
    parameters = '<parameter name="endofsequence" type="string">true</parameter>'
    if value is not None:
        parameters += '<parameter name="value" type="string">' + cdata(value) + "</parameter>"
    return "<action><name>" + cdata(kind) + "</name><parameters>" + parameters + "</parameters></action>"


def main():
    parser = argparse.ArgumentParser(description="Sends one macro action to a Vexor client's command API.")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=51413)
    parser.add_argument("--authority", required=True, help="the PEM file of the authority the client's certificate is signed by")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--wait", type=float, default=3.0, help="seconds to wait for an answer to the action")
    parser.add_argument("action")
    parser.add_argument("value", nargs="?")
    arguments = parser.parse_args()

    context = ssl.create_default_context(cafile=arguments.authority)
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    try:
        raw = socket.create_connection((arguments.host, arguments.port), timeout=30)
        connection = context.wrap_socket(raw, server_hostname=arguments.host)
    except (OSError, ssl.SSLError) as error:
        print("cannot reach the command API at %s:%d: %s" % (arguments.host, arguments.port, error))
        return 2
    link = Link(connection)

    link.send(packet(AUTHENTICATION_REQUEST, [
        text_field(FIELD_TEXT, arguments.user),
        text_field(FIELD_TEXT, hashed_password(arguments.password)),
        field(FIELD_INT, struct.pack("<i", 0)),
        field(FIELD_UINT64, struct.pack("<Q", 0)),
        text_field(FIELD_TEXT, "1.0.0"),
        text_field(FIELD_TEXT, "command-api-client.py"),
    ]))
    # The password is checked at the user server: that takes a few seconds at most.
    deadline = time.monotonic() + 30
    while True:
        command, fields = link.next(max(0.0, deadline - time.monotonic()))
        if command is None:
            print("no answer to the authentication")
            return 1
        if command == GREETING:
            said = texts(fields)
            print("greeting: %s" % " ".join(said))
        elif command == AUTHENTICATION_RESPONSE:
            success = bool(fields and fields[0][1][:1] == b"\x01")
            print("authenticated as %s" % arguments.user if success else "authentication refused")
            if not success:
                return 1
            break

    link.send(packet(MACRO_ACTION, [
        text_field(FIELD_ACTION_TEXT, action_text(arguments.action, arguments.value)),
        field(FIELD_ACTION_TIME, struct.pack("<d", 0.0)),
    ]))
    print("sent %s%s" % (arguments.action, "" if arguments.value is None else " " + arguments.value))
    # A refused action is answered with a text; a taken one is not answered at all.
    deadline = time.monotonic() + arguments.wait
    while time.monotonic() < deadline:
        command, fields = link.next(max(0.0, deadline - time.monotonic()))
        if command == REPLY_TEXT:
            print("reply: %s" % " ".join(texts(fields)))
            return 1
    connection.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
