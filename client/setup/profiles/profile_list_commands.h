// The four operations on the profile list of the "Profiles" page: add and rename (with the name dialog and
// its check), copy and delete (with the question about the macros linked to the profile). Each changes the
// page's entries at once and sends its command to the server, which owns the profiles: its next profile
// list replaces the entries. Each writes an audit line at the user level, first field the operator's name.
//
//   ProfileListCommands list(profiles, form, server, send, rowsChanged);
//   list.countLinkedMacros = [&](const std::string& name, int& s, int& v) { ... };
//   list.addProfile();                            // asks for a name, sends 0x401100D0
//
// Names compare without regard to case; "Default Profile" (also as translated in "Settings") is reserved.
// UI thread only; the server's profile list is read under its lock, released before any dialog runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ProfilesAdminModel;
class TfoAddItem;
class TfoProfilesAdmin;

namespace vms_common::network {
class TNVPacket;
}
namespace vms_common::kova_core_client {
class TKovaServer;
}

// True for "Default Profile" and for its translation in the context "Settings", without regard to case.
bool isDefaultProfileName(const std::string& name);

class ProfileListCommands {
public:
    static constexpr uint32_t kAddProfile = 0x401100D0;
    static constexpr uint32_t kRenameProfile = 0x401100D1;
    static constexpr uint32_t kDeleteProfile = 0x401100D2;
    static constexpr uint32_t kCopyProfile = 0x401100D3;
    static constexpr uint32_t kProfileIdField = 0x40010009;
    static constexpr uint32_t kProfileNameField = 0x110006;
    // The page lists at most this many profiles of a server.
    static constexpr int kMaxProfiles = 64;

    // The entries, the form and the server pointer are the page's and outlive the commands; send hands a
    // packet to the selected server, rowsChanged is told after the entries changed.
    ProfileListCommands(ProfilesAdminModel& profiles, TfoProfilesAdmin& form,
                        vms_common::kova_core_client::TKovaServer* const& server,
                        std::function<void(vms_common::network::TNVPacket&)> send, std::function<void()> rowsChanged);

    // ---- Hooks, set by the owner; an empty one is skipped.
    std::function<void(const std::string& name, int& serverMacros, int& viewerMacros)> countLinkedMacros;
    std::function<void(const std::string& name, int serverMacros, int viewerMacros)> removeProfileFromMacros;
    // The name dialog of add and rename; TfoAddItemDialog unless a test gives its own.
    std::function<std::unique_ptr<TfoAddItem>()> makeNameDialog;

    void addProfile();
    void renameProfile();
    void copyProfile();
    void deleteProfile();
    // The name dialog's check: true with the message emptied, or false with the translated reason.
    bool validateProfileName(const std::string& name, std::string& message) const;

private:
    bool runNameDialog(const std::string& caption, const std::string& name, std::string& entered);
    void sendName(uint32_t command, const int32_t* profileId, const std::string& name);
    void sendId(uint32_t command, int32_t profileId);
    static void audit(const char* format, const std::string& name);

    ProfilesAdminModel& profiles_;
    TfoProfilesAdmin& form_;
    vms_common::kova_core_client::TKovaServer* const& server_;
    std::function<void(vms_common::network::TNVPacket&)> send_;
    std::function<void()> rowsChanged_;
};
