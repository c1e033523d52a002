// What a screen reader sees of a running program: its accessible objects as the AT-SPI registry of the
// session bus in DBUS_SESSION_BUS_ADDRESS holds them, written as one JSON document a line. The roads read
// the client's windows through it (the names, texts and places of its controls), so that they click what a
// person sees by its name and check that every input has a name a screen reader says.
//
//   road_accessible_reader PID          the tree of the program with that process id: windows and what
//                                       they show ("showing" objects only), each node
//                                       {"role", "name", "description", "states", "x", "y", "w", "h",
//                                        "text", "children"}
//   road_accessible_reader PID --all    every object, shown or not
//   road_accessible_reader --serve      a read per line of the standard input ("PID" or "PID --all"), its
//                                       document one line of the standard output; ends at the input's end
//
// Exits 0 with {"found": false} when no such program is registered (yet), 2 when the bus cannot be read
// (served: {"found": false, "error": ...}, and the buses are connected again for the next read).
//
// Nothing read is kept from one read to the next: every read asks the registry for its programs and each
// object for its properties again, so a served read sees a name or a state as it is at that read. Only the
// connections to the buses are kept. The objects are asked a level of the tree at a time, with every
// question of the level sent before the first answer is awaited: a program answers in microseconds, but a
// round trip through the bus costs far more on a busy machine, and a page is a thousand objects. A road
// reads the tree at every step, so the reader's own cost per question is much of what a road costs: the
// questions go out and their answers come back on one thread, through libdbus, with no main loop between.
#include <atspi/atspi-constants.h>
#include <dbus/dbus.h>
#include <glib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

extern "C" {
// libatspi's name of a role ("push button", "page tab"), as screen readers say it.
gchar* atspi_role_get_name(AtspiRole role);
}

namespace {

using Json = nlohmann::json;

// Objects below this depth or beyond this count are not read: a program's tree is a few thousand objects,
// and a list view with a large model must not keep the road waiting.
constexpr int kMaxDepth = 60;
constexpr int kMaxNodes = 20000;
constexpr size_t kMaxChildren = 400;
constexpr int32_t kMaxText = 400;
// Each question's own limit: a batch whose answers stop coming for this long fails its questions left.
constexpr int kCallTimeoutMs = 30000;

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// The states a node lists, by their nicks, in this order.
const std::pair<AtspiStateType, const char*> kStates[] = {
    {ATSPI_STATE_SHOWING, "showing"},     {ATSPI_STATE_VISIBLE, "visible"},   {ATSPI_STATE_FOCUSED, "focused"},
    {ATSPI_STATE_FOCUSABLE, "focusable"}, {ATSPI_STATE_SELECTED, "selected"}, {ATSPI_STATE_CHECKED, "checked"},
    {ATSPI_STATE_ENABLED, "enabled"},     {ATSPI_STATE_EDITABLE, "editable"}, {ATSPI_STATE_ACTIVE, "active"},
    {ATSPI_STATE_SENSITIVE, "sensitive"}, {ATSPI_STATE_MODAL, "modal"},
};

using Address = std::pair<std::string, std::string>;

const std::string& roleName(uint32_t role)
{
    static std::map<uint32_t, std::string> names;
    auto found = names.find(role);
    if (found == names.end()) {
        gchar* name = atspi_role_get_name(static_cast<AtspiRole>(role));
        found = names.emplace(role, name != nullptr ? name : "unknown").first;
        g_free(name);
    }
    return found->second;
}

// ---- Reading answers: each reader takes the message's first argument of its type; false when it is not.

bool readVariantString(DBusMessage* reply, std::string& out)
{
    DBusMessageIter args;
    DBusMessageIter inner;
    if (!dbus_message_iter_init(reply, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_VARIANT) {
        return false;
    }
    dbus_message_iter_recurse(&args, &inner);
    if (dbus_message_iter_get_arg_type(&inner) != DBUS_TYPE_STRING) {
        return false;
    }
    const char* value = nullptr;
    dbus_message_iter_get_basic(&inner, &value);
    out = value != nullptr ? value : "";
    return true;
}

bool readVariantInt(DBusMessage* reply, int32_t& out)
{
    DBusMessageIter args;
    DBusMessageIter inner;
    if (!dbus_message_iter_init(reply, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_VARIANT) {
        return false;
    }
    dbus_message_iter_recurse(&args, &inner);
    if (dbus_message_iter_get_arg_type(&inner) != DBUS_TYPE_INT32) {
        return false;
    }
    dbus_message_iter_get_basic(&inner, &out);
    return true;
}

bool readUint(DBusMessage* reply, uint32_t& out)
{
    DBusMessageIter args;
    if (!dbus_message_iter_init(reply, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32) {
        return false;
    }
    dbus_message_iter_get_basic(&args, &out);
    return true;
}

bool readString(DBusMessage* reply, std::string& out)
{
    DBusMessageIter args;
    if (!dbus_message_iter_init(reply, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_STRING) {
        return false;
    }
    const char* value = nullptr;
    dbus_message_iter_get_basic(&args, &value);
    out = value != nullptr ? value : "";
    return true;
}

// The two words of a state set, as one number.
uint64_t readStateBits(DBusMessage* reply)
{
    DBusMessageIter args;
    DBusMessageIter words;
    if (reply == nullptr || !dbus_message_iter_init(reply, &args) ||
        dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(&args) != DBUS_TYPE_UINT32) {
        return 0;
    }
    dbus_message_iter_recurse(&args, &words);
    uint64_t bits = 0;
    for (int i = 0; i < 2 && dbus_message_iter_get_arg_type(&words) == DBUS_TYPE_UINT32; ++i) {
        uint32_t word = 0;
        dbus_message_iter_get_basic(&words, &word);
        bits |= static_cast<uint64_t>(word) << (32 * i);
        dbus_message_iter_next(&words);
    }
    return bits;
}

bool showing(uint64_t bits)
{
    return (bits & (uint64_t{1} << ATSPI_STATE_SHOWING)) != 0;
}

// Whether the array of strings holds the text.
bool readStringsHold(DBusMessage* reply, const char* wanted)
{
    DBusMessageIter args;
    DBusMessageIter names;
    if (reply == nullptr || !dbus_message_iter_init(reply, &args) ||
        dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY) {
        return false;
    }
    dbus_message_iter_recurse(&args, &names);
    for (; dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_STRING; dbus_message_iter_next(&names)) {
        const char* name = nullptr;
        dbus_message_iter_get_basic(&names, &name);
        if (name != nullptr && std::strcmp(name, wanted) == 0) {
            return true;
        }
    }
    return false;
}

// The (name, path) pairs of an array of them.
std::vector<Address> readAddresses(DBusMessage* reply)
{
    std::vector<Address> found;
    DBusMessageIter args;
    DBusMessageIter items;
    if (reply == nullptr || !dbus_message_iter_init(reply, &args) ||
        dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY) {
        return found;
    }
    dbus_message_iter_recurse(&args, &items);
    for (; dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&items)) {
        DBusMessageIter fields;
        dbus_message_iter_recurse(&items, &fields);
        const char* name = nullptr;
        const char* path = nullptr;
        if (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_STRING) {
            continue;
        }
        dbus_message_iter_get_basic(&fields, &name);
        dbus_message_iter_next(&fields);
        if (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_OBJECT_PATH) {
            continue;
        }
        dbus_message_iter_get_basic(&fields, &path);
        found.emplace_back(name, path);
    }
    return found;
}

bool readExtents(DBusMessage* reply, int32_t (&place)[4])
{
    DBusMessageIter args;
    DBusMessageIter fields;
    if (!dbus_message_iter_init(reply, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_STRUCT) {
        return false;
    }
    dbus_message_iter_recurse(&args, &fields);
    for (int32_t& each : place) {
        if (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_INT32) {
            return false;
        }
        dbus_message_iter_get_basic(&fields, &each);
        dbus_message_iter_next(&fields);
    }
    return true;
}

// ---- Questions

// Questions sent at once over the bus; run() reads the answers as they come. An answer's handler may ask more.
class Batch {
public:
    using Answer = std::function<void(DBusMessage* reply)>;  // null: the question failed

    explicit Batch(DBusConnection* bus) : bus_(bus) {}

    // The question's arguments are appended by `fill`, when given.
    void ask(const Address& at, const char* interface, const char* method,
             const std::function<void(DBusMessage*)>& fill, Answer answer)
    {
        DBusMessage* question = dbus_message_new_method_call(at.first.c_str(), at.second.c_str(), interface, method);
        if (question == nullptr) {
            answer(nullptr);
            return;
        }
        dbus_message_set_auto_start(question, FALSE);
        if (fill) {
            fill(question);
        }
        dbus_uint32_t serial = 0;
        if (!dbus_connection_send(bus_, question, &serial)) {
            dbus_message_unref(question);
            answer(nullptr);
            return;
        }
        dbus_message_unref(question);
        pending_.emplace(serial, std::move(answer));
    }

    void run()
    {
        auto lastAnswer = std::chrono::steady_clock::now();
        while (!pending_.empty()) {
            dbus_connection_flush(bus_);
            if (!dbus_connection_read_write(bus_, 1000)) {
                break;  // disconnected
            }
            bool answered = false;
            while (DBusMessage* message = dbus_connection_pop_message(bus_)) {
                const int type = dbus_message_get_type(message);
                if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) {
                    const auto found = pending_.find(dbus_message_get_reply_serial(message));
                    if (found != pending_.end()) {
                        Answer answer = std::move(found->second);
                        pending_.erase(found);
                        answer(type == DBUS_MESSAGE_TYPE_METHOD_RETURN ? message : nullptr);
                        answered = true;
                    }
                }
                dbus_message_unref(message);
            }
            const auto now = std::chrono::steady_clock::now();
            if (answered) {
                lastAnswer = now;
            } else if (now - lastAnswer > std::chrono::milliseconds(kCallTimeoutMs)) {
                break;
            }
        }
        // What is left is never answered: those questions failed.
        auto left = std::move(pending_);
        pending_.clear();
        for (auto& [serial, answer] : left) {
            answer(nullptr);
        }
    }

private:
    DBusConnection* bus_;
    std::unordered_map<dbus_uint32_t, Answer> pending_;
};

std::function<void(DBusMessage*)> twoStrings(const char* first, const char* second)
{
    return [first, second](DBusMessage* question) {
        dbus_message_append_args(question, DBUS_TYPE_STRING, &first, DBUS_TYPE_STRING, &second, DBUS_TYPE_INVALID);
    };
}

// A node while it is read: its address, what was read, and its place in the document.
struct Entry {
    Address at;
    Json* node = nullptr;
    bool gone = false;
    uint64_t bits = 0;
    bool hasText = false;
    std::vector<Address> children;
};

// Reads the level's entries and returns the next level.
std::deque<Entry> readLevel(DBusConnection* bus, std::deque<Entry>& level, int& counter, int depth, bool every)
{
    {
        Batch batch(bus);
        for (Entry& entry : level) {
            Entry* e = &entry;
            // One property a question: the program's bridge answers Get only (a GetAll ends it).
            batch.ask(e->at, kProperties, "Get", twoStrings(kAccessible, "Name"), [e](DBusMessage* reply) {
                std::string name;
                if (reply == nullptr) {
                    e->gone = true;
                    return;
                }
                readVariantString(reply, name);
                (*e->node)["name"] = name;
            });
            batch.ask(e->at, kProperties, "Get", twoStrings(kAccessible, "Description"), [e](DBusMessage* reply) {
                std::string description;
                if (reply != nullptr) {
                    readVariantString(reply, description);
                }
                (*e->node)["description"] = description;
            });
            batch.ask(e->at, kAccessible, "GetRole", {}, [e](DBusMessage* reply) {
                uint32_t role = 0;
                (*e->node)["role"] =
                    reply != nullptr && readUint(reply, role) ? roleName(role) : std::string("unknown");
            });
            batch.ask(e->at, kAccessible, "GetState", {}, [e](DBusMessage* reply) { e->bits = readStateBits(reply); });
            batch.ask(e->at, kAccessible, "GetInterfaces", {},
                      [e](DBusMessage* reply) { e->hasText = readStringsHold(reply, kText); });
            batch.ask(e->at, kAccessible, "GetChildren", {}, [e](DBusMessage* reply) {
                e->children = readAddresses(reply);
                if (e->children.size() > kMaxChildren) {
                    e->children.resize(kMaxChildren);
                }
            });
        }
        batch.run();
    }
    {
        // The places and texts, which only some objects have.
        Batch batch(bus);
        for (Entry& entry : level) {
            if (entry.gone) {
                continue;
            }
            Entry* e = &entry;
            Json& node = *e->node;
            // Every object is asked its place, whether or not it lists the component interface (table headers
            // have one but do not say so); one without a place (the program itself) stands at 0,0 with no size.
            node["x"] = 0;
            node["y"] = 0;
            node["w"] = 0;
            node["h"] = 0;
            const auto onTheScreen = [](DBusMessage* question) {
                const dbus_uint32_t screen = ATSPI_COORD_TYPE_SCREEN;
                dbus_message_append_args(question, DBUS_TYPE_UINT32, &screen, DBUS_TYPE_INVALID);
            };
            batch.ask(e->at, kComponent, "GetExtents", onTheScreen, [e](DBusMessage* reply) {
                int32_t place[4] = {};
                if (reply != nullptr && readExtents(reply, place)) {
                    Json& placed = *e->node;
                    placed["x"] = place[0];
                    placed["y"] = place[1];
                    placed["w"] = place[2];
                    placed["h"] = place[3];
                }
            });
            if (e->hasText) {
                Batch* asking = &batch;
                batch.ask(e->at, kProperties, "Get", twoStrings(kText, "CharacterCount"),
                          [e, asking](DBusMessage* reply) {
                              int32_t count = 0;
                              if (reply == nullptr || !readVariantInt(reply, count)) {
                                  return;
                              }
                              const int32_t end = std::min(count, kMaxText);
                              const auto range = [end](DBusMessage* question) {
                                  const dbus_int32_t start = 0;
                                  const dbus_int32_t stop = end;
                                  dbus_message_append_args(question, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &stop,
                                                           DBUS_TYPE_INVALID);
                              };
                              asking->ask(e->at, kText, "GetText", range, [e](DBusMessage* text) {
                                  std::string got;
                                  if (text != nullptr && readString(text, got)) {
                                      (*e->node)["text"] = got;
                                  }
                              });
                          });
            }
        }
        batch.run();
    }

    // The children to read: those of shown objects (and the program's windows), shown themselves.
    struct Candidate {
        Json* parent;
        Address at;
        bool shown = false;
    };
    std::vector<Candidate> candidates;
    for (Entry& entry : level) {
        Json& node = *entry.node;
        if (entry.gone) {
            node = Json{{"role", "gone"}, {"name", ""}, {"error", "the object went while it was read"}};
            continue;
        }
        Json states = Json::array();
        for (const auto& [state, nick] : kStates) {
            if ((entry.bits & (uint64_t{1} << state)) != 0) {
                states.push_back(nick);
            }
        }
        node["states"] = std::move(states);
        node["children"] = Json::array();
        if (depth < kMaxDepth && (every || showing(entry.bits) || depth < 2)) {
            for (const Address& child : entry.children) {
                candidates.push_back({&node, child});
            }
        }
    }
    if (every) {
        for (Candidate& candidate : candidates) {
            candidate.shown = true;
        }
    } else {
        // A child's states decide whether it is read at all; the children keep their order.
        Batch batch(bus);
        for (Candidate& candidate : candidates) {
            Candidate* c = &candidate;
            batch.ask(c->at, kAccessible, "GetState", {},
                      [c](DBusMessage* reply) { c->shown = reply != nullptr && showing(readStateBits(reply)); });
        }
        batch.run();
    }
    // The parents' children arrays are filled first and only then pointed into: a JSON array's elements move
    // while it grows.
    std::vector<std::pair<Json*, Address>> kept;
    for (const Candidate& candidate : candidates) {
        if (!candidate.shown) {
            continue;
        }
        if (counter >= kMaxNodes) {
            break;
        }
        ++counter;
        candidate.parent->at("children").push_back(Json::object());
        kept.emplace_back(candidate.parent, candidate.at);
    }
    std::deque<Entry> following;
    std::map<Json*, size_t> filled;
    for (auto& [parent, at] : kept) {
        Entry child;
        child.at = at;
        child.node = &parent->at("children")[filled[parent]++];
        following.push_back(std::move(child));
    }
    return following;
}

// One question answered before the next is asked; null when it failed (the reason in `why`).
DBusMessage* askAndWait(DBusConnection* bus, const char* name, const char* path, const char* interface,
                        const char* method, const std::function<void(DBusMessage*)>& fill, std::string& why)
{
    DBusMessage* question = dbus_message_new_method_call(name, path, interface, method);
    if (question == nullptr) {
        why = "out of memory";
        return nullptr;
    }
    if (fill) {
        fill(question);
    }
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, question, kCallTimeoutMs, &error);
    dbus_message_unref(question);
    if (reply == nullptr) {
        why = error.message != nullptr ? error.message : "no answer";
    }
    dbus_error_free(&error);
    return reply;
}

// The session bus and the accessibility bus it names, connected on the first read and kept for the next.
class Buses {
public:
    Buses() = default;
    ~Buses() { drop(); }
    Buses(const Buses&) = delete;
    Buses& operator=(const Buses&) = delete;

    DBusConnection* accessibilityBus(std::string& why)
    {
        if (session_ == nullptr || !dbus_connection_get_is_connected(session_)) {
            close(session_);
            session_ = nullptr;
            DBusError error;
            dbus_error_init(&error);
            session_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
            if (session_ == nullptr) {
                why = error.message != nullptr ? error.message : "no session bus";
                dbus_error_free(&error);
                drop();
                return nullptr;
            }
            dbus_connection_set_exit_on_disconnect(session_, FALSE);
        }
        // Asked at every read: an accessibility bus started again has another address.
        DBusMessage* reply =
            askAndWait(session_, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", {}, why);
        std::string address;
        const bool read = reply != nullptr && readString(reply, address);
        if (reply != nullptr) {
            dbus_message_unref(reply);
        }
        if (!read) {
            drop();
            return nullptr;
        }
        if (bus_ == nullptr || !dbus_connection_get_is_connected(bus_) || address != address_) {
            close(bus_);
            bus_ = nullptr;
            DBusError error;
            dbus_error_init(&error);
            bus_ = dbus_connection_open_private(address.c_str(), &error);
            if (bus_ != nullptr) {
                dbus_connection_set_exit_on_disconnect(bus_, FALSE);
                if (!dbus_bus_register(bus_, &error)) {
                    close(bus_);
                    bus_ = nullptr;
                }
            }
            if (bus_ == nullptr) {
                why = error.message != nullptr ? error.message : "the accessibility bus cannot be reached";
                dbus_error_free(&error);
                drop();
                return nullptr;
            }
            address_ = address;
        }
        return bus_;
    }

    // After a failed read: both connected again at the next.
    void drop()
    {
        close(bus_);
        close(session_);
        bus_ = session_ = nullptr;
        address_.clear();
    }

private:
    static void close(DBusConnection* connection)
    {
        if (connection != nullptr) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
    }

    DBusConnection* session_ = nullptr;
    DBusConnection* bus_ = nullptr;
    std::string address_;
};

// The document of the program with the process id, and whether the buses could be read.
std::pair<Json, bool> readProgram(Buses& buses, int64_t pid, bool every)
{
    std::string why;
    DBusConnection* bus = buses.accessibilityBus(why);
    if (bus == nullptr) {
        return {Json{{"found", false}, {"error", why}}, false};
    }
    DBusMessage* programs = askAndWait(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", kAccessible,
                                       "GetChildren", {}, why);
    if (programs == nullptr) {
        buses.drop();
        return {Json{{"found", false}, {"error", why}}, false};
    }
    const std::vector<Address> addresses = readAddresses(programs);
    dbus_message_unref(programs);
    for (const Address& program : addresses) {
        const char* name = program.first.c_str();
        DBusMessage* owner = askAndWait(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
            [name](DBusMessage* question) {
                dbus_message_append_args(question, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
            },
            why);
        uint32_t ownerPid = 0;
        const bool known = owner != nullptr && readUint(owner, ownerPid);
        if (owner != nullptr) {
            dbus_message_unref(owner);
        }
        if (!known || ownerPid != pid) {
            continue;
        }
        int counter = 1;
        Json document{{"found", true}, {"tree", Json::object()}};
        std::deque<Entry> level(1);
        level.front().at = program;
        level.front().node = &document["tree"];
        for (int depth = 0; !level.empty(); ++depth) {
            level = readLevel(bus, level, counter, depth, every);
        }
        document["nodes"] = counter;
        return {std::move(document), true};
    }
    return {Json{{"found", false}}, true};
}

// Names and texts come from the program as they are: a byte that is not UTF-8 is replaced, never a reason to
// answer nothing.
std::string documentText(const Json& document)
{
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int serve()
{
    Buses buses;
    for (std::string line; std::getline(std::cin, line);) {
        Json document;
        char* end = nullptr;
        const long long pid = std::strtoll(line.c_str(), &end, 10);
        if (end == line.c_str()) {
            document = Json{{"found", false}, {"error", "not a request: " + line}};
        } else {
            document = readProgram(buses, pid, line.find("--all") != std::string::npos).first;
        }
        std::cout << documentText(document) << '\n' << std::flush;
    }
    return 0;
}

int runReader(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "--serve") {
        return serve();
    }
    char* end = nullptr;
    const long long pid = args.empty() ? 0 : std::strtoll(args[0].c_str(), &end, 10);
    if (args.empty() || end == args[0].c_str()) {
        std::cerr << "usage: road_accessible_reader PID [--all] | road_accessible_reader --serve\n";
        return 2;
    }
    Buses buses;
    const auto [document, readable] =
        readProgram(buses, pid, std::find(args.begin(), args.end(), "--all") != args.end());
    std::cout << documentText(document) << '\n';
    return readable ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return runReader(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "road_accessible_reader: " << error.what() << '\n';
        return 2;
    }
}
