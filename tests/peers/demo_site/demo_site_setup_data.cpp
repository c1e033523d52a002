#include "tests/peers/demo_site/demo_site_setup_data.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace vexor::demo {

namespace {

// A collection's path is this prefix, its kind and an "s": kind "monitor" is kept under
// "/usermanagement/v1/monitors".
constexpr const char* kSetupDataCollections = "/usermanagement/v1/";

nlohmann::json setupDataItems(const std::vector<std::pair<std::string, std::string>>& entries)
{
    nlohmann::json items = nlohmann::json::array();
    for (const auto& [id, name] : entries) {
        items.push_back({{"id", id}, {"name", name}});
    }
    return items;
}

// Lower-cases letters and digits and turns a run of other characters between them into one dash:
// "Playback 9+1+Controls" becomes "playback-9-1-controls". Runs at the start or end leave nothing,
// and a name without letters or digits gives an empty string.
std::string setupDataSlug(const std::string& name)
{
    std::string slug;
    bool gap = false;
    for (const unsigned char c : name) {
        if (std::isalnum(c) != 0) {
            if (gap && !slug.empty()) {
                slug += '-';
            }
            slug += static_cast<char>(std::tolower(c));
            gap = false;
        } else {
            gap = true;
        }
    }
    return slug;
}

// Dropping "\r" lets lines of a CRLF text compare like those of an LF text. Newlines are not
// trimmed; a text of blanks gives an empty string.
std::string setupDataTrimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r");
    const size_t end = text.find_last_not_of(" \t\r");
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

// One entry per id, at its first place, with the name it has last.
std::vector<std::pair<std::string, std::string>>
setupDataOnce(const std::vector<std::pair<std::string, std::string>>& all)
{
    std::vector<std::pair<std::string, std::string>> once;
    for (const auto& entry : all) {
        const std::string& id = entry.first;
        // For the entries a=One, b=Two, a=Three the result is a=Three, b=Two.
        const auto found = std::find_if(once.begin(), once.end(), [&id](const auto& kept) { return kept.first == id; });
        if (found != once.end()) {
            found->second = entry.second;
        } else {
            once.push_back(entry);
        }
    }
    return once;
}

}  // namespace

DemoSetupData::DemoSetupData(vexor::test::UserServerMacros& viewerMacros, vexor::test::HttpStandin& standin,
                             vexor::test::UserServerMacros::OwnerOf userOf)
    : viewerMacros_(viewerMacros), standin_(standin)
{
    viewerMacros_.setOwners(std::move(userOf));
    // The callback holds this object's address, which is why the destructor takes it back. It is
    // active before start has run; a change in that time puts the macros without the granted ones.
    viewerMacros_.setChanged([this] { putViewerMacros(); });
}

DemoSetupData::~DemoSetupData()
{
    // Without this, the next macro change would call into a destroyed object, since the store is
    // held by reference and can live longer.
    viewerMacros_.setChanged(nullptr);
}

bool DemoSetupData::start(const Sources& sources)
{
    std::vector<std::pair<std::string, std::string>> fixed;
    for (const std::string& name : fixedLayouts()) {
        // Layouts and monitors come as bare names, so the id is derived from the name and a new
        // name means a new id.
        fixed.emplace_back(setupDataSlug(name), name);
    }
    std::vector<std::pair<std::string, std::string>> monitors;
    for (const std::string& name : sources.monitors) {
        monitors.emplace_back(setupDataSlug(name), name);
    }
    std::vector<std::pair<std::string, std::string>> functions;
    for (const auto& [id, name] : sectionsOf(sources.rightsText)) {
        // A function is named by its right, which its display translates.
        functions.emplace_back(name, name);
    }
    if (!putRecords(sources)) {
        return false;
    }
    const std::vector<std::pair<const char*, std::vector<std::pair<std::string, std::string>>>> collections{
        {"fixedlayout", fixed},
        {"monitor", monitors},
        {"function", functions},
    };
    for (const auto& [kind, entries] : collections) {
        if (!standin_.setItems(kSetupDataCollections + std::string(kind) + "s", kind, setupDataItems(entries).dump())) {
            return false;
        }
    }
    {
        // Locked for the assignment alone: putViewerMacros locks the same mutex, and holding it
        // across that call would deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        grantedViewerMacros_ = sources.grantedViewerMacros;
    }
    return putViewerMacros();
}

bool DemoSetupData::putRecords(const Sources& sources)
{
    // The order matters: the role check below picks these entries by position, 0 for servers, 1
    // for multi-layouts and 2 for layouts.
    const std::vector<std::pair<const char*, std::vector<std::pair<std::string, std::string>>>> collections{
        {"server", {{"server-" + sources.serverId, sources.serverName}}},
        {"multilayout", setupDataOnce(sectionsOf(sources.multiLayoutsText))},
        {"layout", setupDataOnce(sectionsOf(sources.layoutsText))},
    };
    for (const auto& [kind, entries] : collections) {
        if (!standin_.setItems(kSetupDataCollections + std::string(kind) + "s", kind, setupDataItems(entries).dump())) {
            return false;
        }
    }
    // A role names what it was given by the record's name: a renamed record is renamed there too, as the
    // user server keeps one record under one name.
    const nlohmann::json state = nlohmann::json::parse(standin_.state(), nullptr, false);
    const std::string rolesPath = std::string(kSetupDataCollections) + "roles";
    // Parsing is told not to throw, so an unreadable state arrives here as a non-object. Without a
    // roles collection there is nothing to rename, which counts as success.
    if (!state.is_object() || !state.contains("collections") || !state["collections"].contains(rolesPath)) {
        return true;
    }
    // A copy, changed in memory and put back as a whole at the end.
    nlohmann::json roles = state["collections"][rolesPath].value("items", nlohmann::json::array());
    bool renamed = false;
    for (nlohmann::json& role : roles) {
        for (const auto& [list, kind] :
             {std::make_pair("servers", 0), std::make_pair("multiLayouts", 1), std::make_pair("layouts", 2)}) {
            if (!role.is_object() || !role.contains(list) || !role[list].is_array()) {
                continue;
            }
            for (nlohmann::json& entry : role[list]) {
                for (const auto& [id, name] : collections[static_cast<size_t>(kind)].second) {
                    // Matched by id, so a layout with id 12 renamed from "Gate" to "North gate"
                    // gets the new name in the roles that list it. Because setupDataOnce left one
                    // name per id, an entry is not renamed twice.
                    if (entry.is_object() && entry.value("id", std::string()) == id &&
                        entry.value("name", std::string()) != name) {
                        entry["name"] = name;
                        renamed = true;
                    }
                }
            }
        }
    }
    // Writes the roles back when a name has changed and leaves the collection untouched otherwise.
    return !renamed || standin_.setItems(rolesPath, "role", roles.dump());
}

std::optional<std::vector<uint8_t>> DemoSetupData::viewerMacroList(const std::string& userId)
{
    std::string withheld;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Takes the armed word and clears it in one step under the lock, so it affects one list
        // and the following one is normal again.
        withheld.swap(withheld_);
    }
    if (withheld == "none") {
        return std::nullopt;
    }
    if (withheld == "garbage") {
        // The list's command with a number where its text belongs.
        vms_common::network::TNVPacket packet(vexor::test::UserServerMacros::kList);
        vexor::test::RecordingServerLink::addInt(packet, 0x40110005, 7);
        return vexor::test::NvRecordingServer::packetBytes(packet);
    }
    return viewerMacros_.listPacket(userId);
}

// Returns true when the command belongs here, even if the reply is an error, and false with the
// reply untouched so that the caller can try elsewhere.
bool DemoSetupData::control(const std::string& command, std::istream& words, std::string& reply)
{
    if (command == "viewer-macros") {
        nlohmann::json list = nlohmann::json::array();
        for (const vexor::test::UserServerMacros::Macro& macro : viewerMacros_.macros()) {
            list.push_back({{"id", macro.id},
                            {"owner", macro.owner},
                            {"name", setupDataTrimmed(vexor::test::UserServerMacros::valueOf(macro.plainText, "name"))},
                            {"text", macro.plainText}});
        }
        // Written without indentation, so the reply stays on one line. Macro text that is not
        // valid UTF-8 gets replacement characters, where the default handling would throw.
        reply = "OK " + list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return true;
    }
    if (command == "withhold-viewer-macros-once") {
        std::string kind;
        words >> kind;
        if (kind != "none" && kind != "garbage") {
            reply = "ERROR withhold-viewer-macros-once none|garbage";
            return true;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Arming again before a list was asked for replaces the earlier choice.
        withheld_ = kind;
        reply = "OK";
        return true;
    }
    if (command == "refuse-collection-once") {
        std::string name;
        words >> name;
        // Lower-case letters only, because the name becomes part of a path: "layouts" passes,
        // while "Layouts", "a/b" and a missing word are refused.
        const bool plain = !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
        reply = !plain ? "ERROR refuse-collection-once <collection>"
                : standin_.fail("GET", kSetupDataCollections + name, 200, "no list", 1)
                    ? "OK"
                    : "ERROR the user management did not take the refusal";
        return true;
    }
    return false;
}

bool DemoSetupData::putViewerMacros()
{
    std::vector<std::pair<std::string, std::string>> entries;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries = grantedViewerMacros_;
    }
    for (const vexor::test::UserServerMacros::Macro& macro : viewerMacros_.macros()) {
        entries.emplace_back(std::to_string(macro.id),
                             setupDataTrimmed(vexor::test::UserServerMacros::valueOf(macro.plainText, "name")));
    }
    return standin_.setItems(std::string(kSetupDataCollections) + "viewermacros", "viewermacro",
                             setupDataItems(entries).dump());
}

// "[Front door]" followed by "id=12" gives the pair 12 and "Front door"; without the id line the
// id is "front-door". If a section has several id lines, the last one counts.
std::vector<std::pair<std::string, std::string>> DemoSetupData::sectionsOf(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> sections;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = setupDataTrimmed(text.substr(start, end - start));
        // The length check passes over "[]", which has no name.
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            const std::string name = line.substr(1, line.size() - 2);
            sections.emplace_back(setupDataSlug(name), name);
        } else if (!sections.empty() && line.rfind("id=", 0) == 0 && line.size() > 3) {
            sections.back().first = line.substr(3);
        }
        start = end + 1;
    }
    return sections;
}

// Collects the ids that are written out, not the ones sectionsOf derives from names. Id lines
// ahead of the first section are ignored, as they are there.
std::set<std::string> DemoSetupData::idsOf(const std::string& text)
{
    std::set<std::string> ids;
    size_t start = 0;
    bool inSection = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = setupDataTrimmed(text.substr(start, end - start));
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            inSection = true;
        } else if (inSection && line.rfind("id=", 0) == 0 && line.size() > 3) {
            ids.insert(line.substr(3));
        }
        start = end + 1;
    }
    return ids;
}

std::string DemoSetupData::withIds(const std::string& text, const std::set<std::string>& taken)
{
    std::set<std::string> used = taken;
    const std::set<std::string> own = idsOf(text);
    // Ids from the whole text are reserved before any is made up, so a new id cannot collide with
    // one written in a later section.
    used.insert(own.begin(), own.end());
    // Each section's lines, to see whether it has an id before it is written.
    std::string out;
    std::string header;
    std::string body;
    bool hasId = false;
    // Writes out the section gathered so far and starts afresh. It runs at each new header and
    // once after the last line; lines ahead of the first header pass through unchanged.
    const auto flush = [&] {
        if (header.empty()) {
            out += body;
        } else {
            out += header;
            if (!hasId) {
                // The name can still end in the closing bracket and line end here; setupDataSlug
                // drops them, so the id equals the one sectionsOf would derive.
                const std::string name = setupDataTrimmed(header).substr(1, setupDataTrimmed(header).size() - 2);
                const std::string base = setupDataSlug(name).empty() ? std::string("record") : setupDataSlug(name);
                std::string id = base;
                // Two sections "[Front door]" without ids get "front-door" and "front-door-2".
                for (int n = 2; used.count(id) != 0; ++n) {
                    id = base + "-" + std::to_string(n);
                }
                used.insert(id);
                // The header ends in a newline by now, so the character before it tells which line
                // ending the new id line should copy.
                const bool crlf = header.size() >= 2 && header[header.size() - 2] == '\r';
                out += "id=" + id + (crlf ? "\r\n" : "\n");
            }
            out += body;
        }
        header.clear();
        body.clear();
        hasId = false;
    };
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        end = last ? text.size() : end;
        // Keeps the line as it was, including a "\r", so existing lines are written back
        // unaltered.
        const std::string raw = text.substr(start, end - start) + (last ? "" : "\n");
        const std::string line = setupDataTrimmed(text.substr(start, end - start));
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            flush();
            // A header that ends the text without a newline gets one, otherwise the id would be
            // joined to it.
            header = raw.back() == '\n' ? raw : raw + "\n";
        } else {
            // An id line ahead of the first header sets this too, but flush resets it before that
            // section begins.
            hasId = hasId || (line.rfind("id=", 0) == 0 && line.size() > 3);
            body += raw;
        }
        start = end + 1;
    }
    flush();
    return out;
}

const std::vector<std::string>& DemoSetupData::fixedLayouts()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<std::string> names{"Live 1+12",
                                                "Live 9+1",
                                                "Live 12+1",
                                                "Playback 1+12",
                                                "Playback 9+1",
                                                "Playback 12+1",
                                                "Playback 9+1+Controls",
                                                "Playback 12+1+Controls",
                                                "Event Live+Playback+Controls"};
    return names;
}

}  // namespace vexor::demo
