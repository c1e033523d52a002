// What the demonstration site tells its clients, as texts: the users, their rights and the layouts, the
// server list, the device groups, the cameras' settings, the recording profiles' week, the POS and FTP
// settings, the floor plan of the map layout, the recording server's system status and the user management's
// records. Built here field by field from the protocol's forms, never through the client's records.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexor::demo {

struct DemoUser {
    std::string name;
    std::string password;
    std::string userId;
    bool administrator;
    // The account asks for a new password at its first login.
    bool firstLogin;
};

// "demo" (operator), "demo-admin" (administrator, every right of the setup mode), "guard" (operator whose
// account asks for a new password at its first login).
const std::vector<DemoUser>& demoUsers();
const DemoUser* demoUserNamed(const std::string& name);
const DemoUser* demoUserWithId(const std::string& userId);

// One panel of a layout section: its place and size in the layout's design, its type code, name, camera
// (0: none) and further keys ("Panel.<n>.<key>").
struct DemoLayoutPanel {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int type = 1;
    std::string name;
    int device = 0;
    std::vector<std::pair<std::string, std::string>> keys;
};
// A layout's section as the site's layouts are written: its head, then each panel with its camera of the
// server, its further keys after the base ones.
std::string demoLayoutSection(const std::string& name, int width, int height,
                              const std::vector<DemoLayoutPanel>& panels, const std::string& serverId);

// The layouts text, in this order: "Demo 2x2" (four live panels, as the site always had), "Demo timeline"
// (a playback panel, the event list and the timeline), "Demo map" (a map panel with the floor plan and the
// four cameras on it, beside it camera 3 live and a live controls panel under it) and "Demo 16" (sixteen
// live panels over the four cameras).
std::string demoLayoutsText(const std::string& serverId);
// The multi-layouts: "Demo start", "Demo 2x2" on the first monitor. A client shows the first multi-layout at
// login (its layouts come sorted by name, where "Demo 16" would come first).
std::string demoMultiLayoutsText();
// A full-HD site's layouts: the layouts text with "Demo full HD" of that many panels (0 to 16: a layout
// with no panel) at its end, and the multi-layout "Demo start" naming it.
std::string demoFullHdLayoutsText(const std::string& serverId, int panels);
std::string demoFullHdMultiLayoutsText();
// The rights of the user: an operator's live work; an administrator's every right.
std::string demoRightsText(const DemoUser& user);
// The user's own settings text: "demo"'s has a section (the Tools mode), the others' are empty.
std::string demoUserSettingsText(const DemoUser& user);
// The stored server list: one section, named by its host, for the site's recording server.
std::string demoServerListText(const std::string& host, const std::string& serverId, const std::string& description,
                               uint16_t commandPort, uint16_t streamPort);
// The operator's device groups (the live menu's camera sequences): "Demo tour" (the four cameras, 5 s each)
// and "Entrance" (cameras 2 and 3, 10 s each).
std::string demoDeviceGroupsText(const std::string& serverId);
// The operator's monitors text: one section "<name> @ <address>" per monitor of another client (kind 2).
std::string demoMonitorsText(const std::vector<std::pair<std::string, std::string>>& monitors);
// The video wall: one row, a cell per monitor, found by name and address.
std::string demoVideoWallText(const std::vector<std::pair<std::string, std::string>>& cells);

// Camera n's settings as name and value (the device list's records of the recording server).
std::vector<std::pair<std::string, std::string>> demoCameraSettings(int camera);
std::string demoCameraName(int camera);
// The recording profiles, 1 "Always" (active) and 2 "Night", and their colours (0x00BBGGRR) as the profile
// list and the week carry them.
constexpr int32_t kDemoAlwaysProfile = 1;
constexpr int32_t kDemoNightProfile = 2;
constexpr int32_t kDemoAlwaysColour = 0x20A020;  // green
constexpr int32_t kDemoNightColour = 0xC06020;  // blue
// The recording profiles' week: "Always" all day, "Night" from 19:00 to 07:00 on working days: every quarter
// hour of the week named, and the profiles' colours.
std::string demoCalendarText();
std::string demoPosText();
std::string demoFtpText();
// The floor plan of "Demo map" (a JPEG) and its file name.
constexpr const char* kDemoFloorPlanFile = "demo-floor-plan.jpg";
std::string demoFloorPlanJpeg();
// The recording server's system status document (0x40110132) for its cameras at the present.
std::string demoSystemStatusText(const std::string& serverId, double firstDayCount, double lastDayCount,
                                 const std::vector<std::pair<int, std::string>>& cameras);
// The seed of the user-management service: the three users, their roles, the device groups and a user
// scheme (tests/peers/http_standin.py's collections mode).
std::string demoUserManagementSeed(const std::string& serverId);

}  // namespace vexor::demo
