#!/usr/bin/python3
# What a screen reader sees of a running program: its accessible objects as the AT-SPI registry of the
# session bus in DBUS_SESSION_BUS_ADDRESS holds them, written as one JSON document on the standard output.
# The roads read the client's windows through it (the names, texts and places of its controls), so that
# they click what a person sees by its name and check that every input has a name a screen reader says.
#
#   road_accessible.py PID            the tree of the program with that process id: windows and what they
#                                     show ("showing" objects only), each node
#                                     {"role", "name", "description", "states", "x", "y", "w", "h",
#                                      "text", "children"}
#   road_accessible.py PID --all      every object, shown or not
#   road_accessible.py --serve        a read per line of the standard input ("PID" or "PID --all"), its
#                                     document one line of the standard output; ends at the input's end
#
# Exits 0 with {"found": false} when no such program is registered (yet), 2 when the bus cannot be read
# (served: {"found": false, "error": ...}, and the buses are connected again for the next read).
# Debian's python3-gi and gir1.2-atspi-2.0.
#
# Nothing read is kept from one read to the next: every read asks the registry for its programs and each
# object for its properties again (raw calls over the bus; Atspi's own object cache is never used), so a
# served read sees a name or a state as it is at that read. Only the connections to the buses are kept: a
# road's reader pays python's start and the imports once, not at every look.
#
# The objects are asked over the accessibility bus itself, a level of the tree at a time with every question
# of the level sent before the first answer is awaited: a program answers a question in a few microseconds,
# but each round trip through the bus costs far more on a busy machine, and a page is a thousand objects.
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# Objects below this depth or beyond this count are not read: a program's tree is a few thousand objects,
# and a list view with a large model must not keep the road waiting.
MAX_DEPTH = 60
MAX_NODES = 20000
MAX_CHILDREN = 400
MAX_TEXT = 400
# Each question's own limit, in milliseconds.
CALL_TIMEOUT = 30000

ACCESSIBLE = "org.a11y.atspi.Accessible"
COMPONENT = "org.a11y.atspi.Component"
TEXT = "org.a11y.atspi.Text"
PROPERTIES = "org.freedesktop.DBus.Properties"

STATES = [Atspi.StateType.SHOWING, Atspi.StateType.VISIBLE, Atspi.StateType.FOCUSED,
          Atspi.StateType.FOCUSABLE, Atspi.StateType.SELECTED, Atspi.StateType.CHECKED,
          Atspi.StateType.ENABLED, Atspi.StateType.EDITABLE, Atspi.StateType.ACTIVE,
          Atspi.StateType.SENSITIVE, Atspi.StateType.MODAL]
SHOWING = int(Atspi.StateType.SHOWING)
STATE_BITS = [(1 << int(state), state.value_nick) for state in STATES]
# A role's name by its number, asked of Atspi once a role.
ROLE_NAMES = {}

# The questions' fixed arguments, made once: a variant made in python costs more than the question.
NAME = GLib.Variant("(ss)", (ACCESSIBLE, "Name"))
DESCRIPTION = GLib.Variant("(ss)", (ACCESSIBLE, "Description"))
CHARACTER_COUNT = GLib.Variant("(ss)", (TEXT, "CharacterCount"))
ON_THE_SCREEN = GLib.Variant("(u)", (int(Atspi.CoordType.SCREEN),))
TEXT_RANGES = {}


def text_range(count):
    if count not in TEXT_RANGES:
        TEXT_RANGES[count] = GLib.Variant("(ii)", (0, count))
    return TEXT_RANGES[count]


# An answer's values as GLib.Variant.unpack() gives them, taken without its walk through every value for the
# answers of the types the bridge gives; another type is unpacked.
def string_in_variant(result):
    inner = result.get_child_value(0).get_variant() if result.get_type_string() == "(v)" else None
    if inner is None or inner.get_type_string() != "s":
        return result.unpack()
    return (inner.get_string(),)


def number(result):
    if result.get_type_string() != "(u)":
        return result.unpack()
    return (result.get_child_value(0).get_uint32(),)


def numbers(result):
    if result.get_type_string() != "(au)":
        return result.unpack()
    values = result.get_child_value(0)
    return ([values.get_child_value(i).get_uint32() for i in range(values.n_children())],)


def strings(result):
    if result.get_type_string() != "(as)":
        return result.unpack()
    return (result.get_child_value(0).get_strv(),)


def string(result):
    if result.get_type_string() != "(s)":
        return result.unpack()
    return (result.get_child_value(0).get_string(),)


def child_addresses(result):
    if result.get_type_string() != "(a(so))":
        return result.unpack()
    values = result.get_child_value(0)
    found = []
    for i in range(values.n_children()):
        address = values.get_child_value(i)
        found.append((address.get_child_value(0).get_string(), address.get_child_value(1).get_string()))
    return (found,)


class Batch:
    """Questions sent at once over the bus; run() waits for every answer."""

    def __init__(self, bus):
        self.bus = bus
        self.pending = 0
        self.loop = GLib.MainLoop()

    def ask(self, name, path, interface, method, arguments, answer, values=GLib.Variant.unpack):
        """Sends the question; answer(result) gets the result's values (taken by values), or None when it
        failed."""
        def done(connection, result):
            try:
                value = values(connection.call_finish(result))
            except GLib.Error:
                value = None
            try:
                answer(value)
            finally:
                self.pending -= 1
                if self.pending == 0:
                    self.loop.quit()

        self.pending += 1
        self.bus.call(name, path, interface, method, arguments, None, Gio.DBusCallFlags.NO_AUTO_START,
                      CALL_TIMEOUT, None, done)

    def run(self):
        if self.pending > 0:
            self.loop.run()


def states_of(bits):
    value = bits[0] | (bits[1] << 32) if len(bits) >= 2 else (bits[0] if bits else 0)
    return [nick for bit, nick in STATE_BITS if value & bit]


def role_name(number):
    if number not in ROLE_NAMES:
        ROLE_NAMES[number] = Atspi.role_get_name(Atspi.Role(number))
    return ROLE_NAMES[number]


def shown(bits):
    return bool(bits) and bool(bits[0] & (1 << SHOWING))


def read_level(bus, level, counter, depth, every):
    """Fills the level's entries (each a dict with its "_at" address) and returns the next level."""
    batch = Batch(bus)
    for entry in level:
        name, path = entry.pop("_at")
        entry["_name"], entry["_path"] = name, path

        def name_of(value, entry=entry):
            if value is None:
                entry["_gone"] = True
                return
            entry["name"] = value[0] or ""

        def description_of(value, entry=entry):
            entry["description"] = (value[0] or "") if value is not None else ""

        def role(value, entry=entry):
            entry["role"] = role_name(value[0]) if value is not None else "unknown"

        def state(value, entry=entry):
            entry["_bits"] = list(value[0]) if value is not None else []

        def interfaces(value, entry=entry):
            entry["_interfaces"] = list(value[0]) if value is not None else []

        def children(value, entry=entry):
            entry["_children"] = list(value[0])[:MAX_CHILDREN] if value is not None else []

        # One property a question: the program's bridge answers Get only (a GetAll ends it).
        batch.ask(name, path, PROPERTIES, "Get", NAME, name_of, string_in_variant)
        batch.ask(name, path, PROPERTIES, "Get", DESCRIPTION, description_of, string_in_variant)
        batch.ask(name, path, ACCESSIBLE, "GetRole", None, role, number)
        batch.ask(name, path, ACCESSIBLE, "GetState", None, state, numbers)
        batch.ask(name, path, ACCESSIBLE, "GetInterfaces", None, interfaces, strings)
        batch.ask(name, path, ACCESSIBLE, "GetChildren", None, children, child_addresses)
    batch.run()

    # The places and texts, which only some objects have.
    batch = Batch(bus)
    for entry in level:
        if entry.get("_gone"):
            continue
        name, path = entry["_name"], entry["_path"]
        # Every object is asked its place, whether or not it lists the component interface (table headers
        # have one but do not say so); one without a place (the program itself) stands at 0,0 with no size.
        entry.update({"x": 0, "y": 0, "w": 0, "h": 0})

        def extents(value, entry=entry):
            if value is not None:
                x, y, w, h = value[0]
                entry.update({"x": x, "y": y, "w": w, "h": h})

        batch.ask(name, path, COMPONENT, "GetExtents", ON_THE_SCREEN, extents)
        if TEXT in entry["_interfaces"]:
            def count(value, entry=entry, name=name, path=path):
                if value is None:
                    return

                def text(got, entry=entry):
                    if got is not None:
                        entry["text"] = got[0]

                batch.ask(name, path, TEXT, "GetText", text_range(min(int(value[0]), MAX_TEXT)), text, string)

            batch.ask(name, path, PROPERTIES, "Get", CHARACTER_COUNT, count)
    batch.run()

    # The children to read: those of shown objects (and the program's windows), shown themselves.
    candidates = []
    for entry in level:
        if entry.get("_gone"):
            gone = {"role": "gone", "name": "", "error": "the object went while it was read"}
            entry.clear()
            entry.update(gone)
            continue
        entry["states"] = states_of(entry.pop("_bits"))
        entry.pop("_interfaces", None)
        entry.pop("_name", None)
        entry.pop("_path", None)
        addresses = entry.pop("_children", [])
        entry["children"] = []
        if depth < MAX_DEPTH and (every or "showing" in entry["states"] or depth < 2):
            for address in addresses:
                candidates.append((entry, tuple(address)))
    if every:
        kept = candidates
    else:
        # A child's states decide whether it is read at all; the children keep their order.
        showing = [False] * len(candidates)
        batch = Batch(bus)
        for index, (parent, (name, path)) in enumerate(candidates):
            def child_state(value, index=index):
                showing[index] = value is not None and shown(list(value[0]))

            batch.ask(name, path, ACCESSIBLE, "GetState", None, child_state, numbers)
        batch.run()
        kept = [candidate for candidate, show in zip(candidates, showing) if show]
    following = []
    for parent, address in kept:
        if counter[0] >= MAX_NODES:
            break
        counter[0] += 1
        child = {"_at": address}
        parent["children"].append(child)
        following.append(child)
    return following


class Buses:
    """The session bus and the accessibility bus it names, connected on the first read and kept for the next."""

    def __init__(self):
        self.session = None
        self.address = None
        self.bus = None

    def accessibility_bus(self):
        if self.session is None or self.session.is_closed():
            # A connection of the reader's own, not the process's shared one (which ends the process when
            # its bus goes): a failed read closes it, and the next read connects again.
            self.session = self.connect(Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None))
        # Asked at every read: an accessibility bus started again has another address.
        address = self.session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                         GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, CALL_TIMEOUT,
                                         None).unpack()[0]
        if self.bus is None or self.bus.is_closed() or address != self.address:
            self.close(self.bus)
            self.bus = self.connect(address)
            self.address = address
        return self.bus

    @staticmethod
    def connect(address):
        return Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    @staticmethod
    def close(connection):
        if connection is not None and not connection.is_closed():
            try:
                connection.close_sync(None)
            except GLib.Error:
                pass

    def drop(self):
        """After a failed read: both connected again at the next."""
        self.close(self.bus)
        self.close(self.session)
        self.session = self.bus = self.address = None


def read(buses, pid, every):
    """The document of the program with the process id: (document, whether the buses could be read)."""
    try:
        bus = buses.accessibility_bus()
        applications = bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", ACCESSIBLE,
                                     "GetChildren", None, None, Gio.DBusCallFlags.NONE, CALL_TIMEOUT,
                                     None).unpack()[0]
    except GLib.Error as error:
        buses.drop()
        return {"found": False, "error": str(error)}, False
    for name, path in applications:
        try:
            owner = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), None,
                                  Gio.DBusCallFlags.NONE, CALL_TIMEOUT, None).unpack()[0]
        except GLib.Error:
            continue
        if owner != pid:
            continue
        counter = [1]
        tree = {"_at": (name, path)}
        level = [tree]
        depth = 0
        while level:
            level = read_level(bus, level, counter, depth, every)
            depth += 1
        return {"found": True, "nodes": counter[0], "tree": tree}, True
    return {"found": False}, True


def serve():
    buses = Buses()
    for line in iter(sys.stdin.readline, ""):
        words = line.split()
        try:
            pid = int(words[0])
        except (IndexError, ValueError):
            document = {"found": False, "error": "not a request: " + line.strip()}
        else:
            try:
                document, _ = read(buses, pid, "--all" in words[1:])
            except Exception as error:  # noqa: BLE001 - the next read must still be answered
                buses.drop()
                document = {"found": False, "error": repr(error)}
        sys.stdout.write(json.dumps(document) + "\n")
        sys.stdout.flush()
    return 0


def main():
    if sys.argv[1:2] == ["--serve"]:
        return serve()
    if len(sys.argv) < 2:
        print("usage: road_accessible.py PID [--all] | road_accessible.py --serve", file=sys.stderr)
        return 2
    document, readable = read(Buses(), int(sys.argv[1]), "--all" in sys.argv[2:])
    print(json.dumps(document))
    return 0 if readable else 2


if __name__ == "__main__":
    sys.exit(main())
