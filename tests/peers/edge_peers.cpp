#include "tests/peers/edge_peers.h"

#include "tests/peers/http_peers.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>

namespace vexor::test {

namespace {

using namespace std::chrono_literals;

// Gathers 6 bits a character and writes a byte whenever 8 are there. For "TWE=", the digits 19 and
// 22 give 77 ('M') with 4 bits left, then 4 gives 97 ('a'). The "=" is outside the alphabet and
// ends the decoding, and the 2 bits left over are dropped.
std::string edgePeersBase64Decode(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        const std::size_t digit = alphabet.find(c);
        if (digit == std::string::npos) {
            break;
        }
        // The value may overflow on long texts without harm: it is unsigned, and the bits pushed
        // out at the top were already written.
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return out;
}

}  // namespace

// An option left empty, or a port of 0, adds no argument. If either line does not come in time,
// both ports stay 0 and ok() is false.
EdgeStandin::EdgeStandin(const Options& options)
{
    std::vector<std::string> arguments{peersDir() + "/edge_standin.py"};
    if (!options.certificate.empty()) {
        arguments.insert(arguments.end(), {"--cert", options.certificate, "--key", options.key});
    }
    if (options.port != 0) {
        arguments.insert(arguments.end(), {"--port", std::to_string(options.port)});
    }
    if (!options.user.empty()) {
        arguments.insert(arguments.end(), {"--user", options.user, "--password", options.password});
    }
    if (!options.token.empty()) {
        arguments.insert(arguments.end(), {"--token", options.token});
    }
    process_ = std::make_unique<PeerProcess>("/usr/bin/python3", arguments);
    const std::string control = process_->waitForLine("CONTROL ", 20s);
    const std::string line = control.empty() ? std::string() : process_->waitForLine("PORT ", 20s);
    if (!line.empty()) {
        // The offsets skip the prefixes "CONTROL " (8) and "PORT " (5), so "PORT 8443" gives 8443.
        controlPort_ = static_cast<uint16_t>(std::atoi(control.c_str() + 8));
        port_ = static_cast<uint16_t>(std::atoi(line.c_str() + 5));
    }
}

// The text is sent as it stands, without a check here; anything but status 200 gives false.
bool EdgeStandin::setCamera(const std::string& cameraJson)
{
    int status = 0;
    std::string reply;
    return plainHttpExchange(controlPort_, "POST", "/_camera", cameraJson, status, reply) && status == 200;
}

// The body travels as a JSON string inside the entry, so it need not be JSON itself, but it must
// be valid UTF-8, as dump() throws on other bytes.
bool EdgeStandin::script(const std::string& method, const std::string& path, int status, const std::string& body,
                         int times, int delayMs)
{
    nlohmann::json entry;
    entry["method"] = method;
    entry["path"] = path;
    entry["status"] = status;
    entry["body"] = body;
    entry["times"] = times;
    entry["delay"] = delayMs;
    int replyStatus = 0;
    std::string reply;
    return plainHttpExchange(controlPort_, "POST", "/_script", entry.dump(), replyStatus, reply) && replyStatus == 200;
}

bool EdgeStandin::setCollection(const std::string& path, const std::string& itemsJson)
{
    nlohmann::json entry;
    entry["path"] = path;
    // Parsed here so that the items are nested in the entry as JSON and not as one quoted string.
    // Text that does not parse gives false before anything is sent.
    entry["items"] = nlohmann::json::parse(itemsJson, nullptr, false);
    if (entry["items"].is_discarded()) {
        return false;
    }
    int status = 0;
    std::string reply;
    return plainHttpExchange(controlPort_, "POST", "/_collection", entry.dump(), status, reply) && status == 200;
}

std::string EdgeStandin::collection(const std::string& path)
{
    int status = 0;
    std::string reply;
    // The control port takes the path as one query value.
    std::string query;
    for (const char c : path) {
        // Only the slash is escaped: "/edge/servers" becomes "%2Fedge%2Fservers". A path must
        // therefore hold no other character with a meaning in a query, such as "&" or "#".
        query += c == '/' ? std::string("%2F") : std::string(1, c);
    }
    if (!plainHttpExchange(controlPort_, "GET", "/_collection?path=" + query, "", status, reply) || status != 200) {
        return "[]";
    }
    return reply;
}

std::string EdgeStandin::Recorded::header(const std::string& name) const
{
    for (const auto& pair : headers) {
        if (pair.first == name) {
            return pair.second;
        }
    }
    return std::string();
}

// A failed exchange and a reply that is not an array also give an empty list, so an empty result
// alone does not prove that no request came.
std::vector<EdgeStandin::Recorded> EdgeStandin::requests()
{
    std::vector<Recorded> result;
    int status = 0;
    std::string reply;
    if (!plainHttpExchange(controlPort_, "GET", "/_requests", "", status, reply) || status != 200) {
        return result;
    }
    const nlohmann::json items = nlohmann::json::parse(reply, nullptr, false);
    if (!items.is_array()) {
        return result;
    }
    for (const auto& item : items) {
        Recorded recorded;
        recorded.method = item.value("method", std::string());
        recorded.path = item.value("path", std::string());
        // Headers come as an array of name and value pairs, which keeps their order and any
        // repeated names.
        for (const auto& pair : item.value("headers", nlohmann::json::array())) {
            recorded.headers.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
        }
        recorded.body = edgePeersBase64Decode(item.value("body", std::string()));
        recorded.time = item.value("time", 0.0);
        const auto replied = item.find("replied");
        // A missing or non-number value stands for a reply still under way and is recorded as 0.
        recorded.replied = replied != item.end() && replied->is_number() ? replied->get<double>() : 0.0;
        result.push_back(std::move(recorded));
    }
    return result;
}

// Compares plain text, not path segments: the prefix "/edge/servers/4" also matches
// "/edge/servers/42/devices". An empty prefix matches every path of that method.
std::vector<EdgeStandin::Recorded> EdgeStandin::requests(const std::string& method, const std::string& pathPrefix)
{
    std::vector<Recorded> matching;
    for (Recorded& recorded : requests()) {
        if (recorded.method == method && recorded.path.compare(0, pathPrefix.size(), pathPrefix) == 0) {
            matching.push_back(std::move(recorded));
        }
    }
    return matching;
}

}  // namespace vexor::test
