// The data the site's setup pages read beside the live mode's: each user's viewer macros and the sources of
// a role's rights.
// - Viewer macros: the viewer macro store (UserServerMacros) keeps each user's macros apart, by the user of
//   the user-server link a request comes on; after a user's authorization the site pushes that user's list
//   (0x40110173), as a user server does.
// - The user management's rights source collections (servers, device groups are the seed's; multi-layouts,
//   layouts, fixed layouts, monitors, viewer macros, functions) hold what the site itself holds: its
//   recording server, every layout and multi-layout of its users, the fixed layouts every client has, the
//   monitors, every user's viewer macros (kept in step with the store: a stored or deleted macro changes the
//   collection, whose subscribers hear of it) and the rights the site grants. The server, layout and
//   multi-layout collections are put again from the live records whenever one is stored (`putRecords`), so
//   a renamed layout or server shows under its new name; a layout or multi-layout is known by its "id" key,
//   which the client keeps across a rename (`withIds` gives every record one).
//
//   DemoSetupData data(viewerMacros, standin, [&](uint32_t client) { return userOfClient(client); });
//   if (!data.start(sources)) { ... the user management did not take the collections ... }
//   if (auto list = data.viewerMacroList(user.userId)) push(*list);   // after the authorization
//   data.control("viewer-macros", words, reply);                       // "OK [{"id":1,...}]"
//
// Its control commands (demo_site_control.h), for the roads that check what the pages show against it:
// - "viewer-macros": "OK " and every user's viewer macros as JSON ([{"id", "owner", "name", "text"}]);
// - "withhold-viewer-macros-once none|garbage": the next push after an authorization is left out, or is a
//   list packet without its text (one the client cannot read); a list request is still answered;
// - "refuse-collection-once <collection>": the next GET of "/usermanagement/v1/<collection>" answers 200
//   with a body that is no JSON.
//
// Every function may be called from any thread.
#pragma once

#include "tests/peers/user_server_macros.h"

#include <cstdint>
#include <istream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vexor::test {
class HttpStandin;
}

namespace vexor::demo {

class DemoSetupData {
public:
    // What the collections are made of.
    struct Sources {
        std::string serverId;
        std::string serverName;
        // The ini texts of the site's layouts and multi-layouts: a section per record, under its name, with
        // its "id" key. A record in several texts (one of each user) is listed once, by its last name.
        std::string layoutsText;
        std::string multiLayoutsText;
        // The administrator's rights text: a section per function granted.
        std::string rightsText;
        std::vector<std::string> monitors;
        // Viewer macros (id, name) the site gives a user beside those of the store (a layout's own button
        // macro), which a role can be given as well.
        std::vector<std::pair<std::string, std::string>> grantedViewerMacros;
    };

    // Neither is owned; both outlive this object. The store gets its owners and its change hook here.
    DemoSetupData(vexor::test::UserServerMacros& viewerMacros, vexor::test::HttpStandin& standin,
                  vexor::test::UserServerMacros::OwnerOf userOf);
    ~DemoSetupData();
    DemoSetupData(const DemoSetupData&) = delete;
    DemoSetupData& operator=(const DemoSetupData&) = delete;

    // Puts the collections into the user management; false when it did not take one.
    bool start(const Sources& sources);
    // Puts the server, layout and multi-layout collections again, from the records as they are now.
    bool putRecords(const Sources& sources);
    // The user's viewer macro list as the user server pushes it; none when withheld.
    std::optional<std::vector<uint8_t>> viewerMacroList(const std::string& userId);
    // One control command (the line's first word, the rest in words); false when it is not one of these.
    bool control(const std::string& command, std::istream& words, std::string& reply);

    // The (id, name) of every section of an ini text, in order: the section's "id" key, else its name made
    // into an id (lower case, every run of other characters than letters and digits one "-").
    static std::vector<std::pair<std::string, std::string>> sectionsOf(const std::string& text);
    // The text with an "id" key under every section that has none, as the user server gives a new record
    // one: the section's name made into an id, with "-2", "-3" ... while another record holds it (`taken`,
    // and the text's own ids). Other lines stay as they are.
    static std::string withIds(const std::string& text, const std::set<std::string>& taken);
    // Every "id" of the sections of an ini text.
    static std::set<std::string> idsOf(const std::string& text);
    // The fixed layouts every client has.
    static const std::vector<std::string>& fixedLayouts();

private:
    bool putViewerMacros();

    vexor::test::UserServerMacros& viewerMacros_;
    vexor::test::HttpStandin& standin_;
    std::mutex mutex_;
    std::string withheld_;  // "", "none" or "garbage"; guarded by mutex_
    std::vector<std::pair<std::string, std::string>> grantedViewerMacros_;  // guarded by mutex_
};

}  // namespace vexor::demo
