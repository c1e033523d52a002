#include "tests/peers/demo_site/demo_site_texts.h"

#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/demo_site/demo_site_full_hd.h"
#include "tests/peers/demo_site/demo_site_pictures.h"
#include "tests/peers/demo_site/demo_site_services.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <cstdio>
#include <ctime>
#include <sstream>

namespace vexor::demo {

namespace {

constexpr int kTextsCameras = 4;
constexpr const char* kTextsZeroTag = "AAAAAAAAAAAAAAAAAAAAAA==";
// The map panel's tag ("demo-map-panel-1"), which its maps name as their parent.
constexpr const char* kTextsMapPanelTag = "ZGVtby1tYXAtcGFuZWwtMQ==";
constexpr const char* kTextsMapUid = "demo-floor-plan";
// The floor plan's picture, whose width and height the map items' points are parts of.
constexpr int kTextsPlanWidth = 1280;
constexpr int kTextsPlanHeight = 720;
// The event types the site sends (DemoEvents), and the client's own of its connection to the recording server.
constexpr const char* kTextsEnabledEvents = "CamAlarmInputHigh,CamAlarmInputLow,Motion,LicensePlateFound,"
                                            "POS.FillingStarted,ServerConnectionLost,ServerConnectionRestored";

// "Demo 2x2": designed for 1280x1024 with the height less 42 shared by its panels, as it always was.
constexpr int kTexts2x2Width = 1280;
constexpr int kTexts2x2Height = 1024;
// The other layouts are designed for a 1920x1080 screen.
constexpr int kTextsWideWidth = 1920;
constexpr int kTextsWideHeight = 1080;
constexpr int kTextsWideShownHeight = kTextsWideHeight - 42;
// "Demo map"'s right column: camera 3 at 16:9 and the live PTZ controls under it.
constexpr int kTextsDomeCamera = 3;
constexpr int kTextsDomeColumnWidth = 720;
constexpr int kTextsDomeControlsHeight = 125;

using TextsPanel = DemoLayoutPanel;

void textsLayout(std::ostringstream& text, const std::string& name, int width, int height,
                 const std::vector<TextsPanel>& panels, const std::string& serverId)
{
    text << "[" << name << "]\n"
         << "PanelCount=" << panels.size() << "\n"
         << "Version=2\n"
         << "GridSize=10\n"
         << "Width=" << width << "\n"
         << "Height=" << height << "\n"
         << "SnapToGrid=0\n"
         << "FixedResolution=0\n"
         << "HasTargetMode=1\n"
         << "tag=" << kTextsZeroTag << "\n";
    int n = 0;
    for (const TextsPanel& panel : panels) {
        const std::string key = "Panel." + std::to_string(++n) + ".";
        text << key << "Left=" << panel.left << "\n"
             << key << "Top=" << panel.top << "\n"
             << key << "Width=" << panel.width << "\n"
             << key << "Height=" << panel.height << "\n"
             << key << "Type=" << panel.type << "\n"
             << key << "Name=" << panel.name << "\n"
             << key << "Id=" << n << "\n";
        if (panel.device > 0) {
            text << key << "ServerId=" << serverId << "\n"
                 << key << "DeviceId=" << panel.device << "\n"
                 << key << "FitToWindow=2\n";
        }
        for (const auto& [name, value] : panel.keys) {
            text << key << name << "=" << value << "\n";
        }
    }
}

// The map panel's keys: one map, the floor plan, with the four cameras placed on it (each icon a small
// square of points relative to the picture, drawn opaque: the scene draws an item at "Transparency" percent
// of full opacity, so 0 would hide it).
std::vector<std::pair<std::string, std::string>> textsMapKeys(const std::string& serverId)
{
    std::vector<std::pair<std::string, std::string>> keys{
        {"tag", kTextsMapPanelTag},
        {"Version", "2"},
        {"MapCount", "1"},
        {"Map.1.Uid", kTextsMapUid},
        {"Map.1.Tag", kTextsMapUid},
        {"Map.1.Name", "Ground floor"},
        {"Map.1.File", kDemoFloorPlanFile},
        {"Map.1.IsHome", "1"},
        {"Map.1.IconCount", std::to_string(kTextsCameras)},
        {"Map.1.PolygonCount", "0"},
        {"Map.1.TextCount", "0"},
    };
    // Where the cameras hang: the corridor, the door, the yard (the dome), the gate.
    const double places[kTextsCameras][2] = {{0.20, 0.30}, {0.48, 0.70}, {0.70, 0.25}, {0.88, 0.78}};
    for (int camera = 1; camera <= kTextsCameras; ++camera) {
        const std::string icon = "Map.1.Icon." + std::to_string(camera) + ".";
        const double x = places[camera - 1][0];
        const double y = places[camera - 1][1];
        // A square on the screen: a twentieth of the plan's width both ways.
        const double halfX = 0.025;
        const double halfY = halfX * kTextsPlanWidth / kTextsPlanHeight;
        const double corners[4][2] = {
            {x - halfX, y - halfY}, {x + halfX, y - halfY}, {x + halfX, y + halfY}, {x - halfX, y + halfY}};
        keys.insert(keys.end(), {{icon + "Id", std::to_string(camera)},
                                 {icon + "Name", demoCameraName(camera)},
                                 {icon + "Transparency", "100"},
                                 {icon + "Angle", "0"},
                                 {icon + "Uid", "demo-map-camera-" + std::to_string(camera)},
                                 {icon + "Tag", "demo-map-camera-" + std::to_string(camera)},
                                 {icon + "SubType", "1"},
                                 {icon + "Reference", ""},
                                 {icon + "DeviceId", std::to_string(camera)},
                                 {icon + "ServerId", serverId},
                                 {icon + "DeviceUid", "uid-" + std::to_string(camera)},
                                 {icon + "IconType", camera == 3 ? "dome" : "camera"},
                                 {icon + "IdleColor", "#3C8D2F"},
                                 {icon + "Highlight1Color", "#FF0000"},
                                 {icon + "Highlight2Color", "#FFA500"},
                                 {icon + "Highlight3Color", "#FFFF00"},
                                 {icon + "DisconnectColor", "#808080"},
                                 {icon + "PointCount", "4"}});
        for (int j = 0; j < 4; ++j) {
            char x[32];
            char y[32];
            std::snprintf(x, sizeof(x), "%.3f", corners[j][0]);
            std::snprintf(y, sizeof(y), "%.3f", corners[j][1]);
            keys.emplace_back(icon + "Points." + std::to_string(j + 1) + ".x", x);
            keys.emplace_back(icon + "Points." + std::to_string(j + 1) + ".y", y);
        }
    }
    return keys;
}

void textsFill(std::vector<uint8_t>& rgb, int width, int left, int top, int w, int h, uint8_t grey)
{
    const int height = static_cast<int>(rgb.size() / 3) / width;
    for (int y = std::max(0, top); y < std::min(height, top + h); ++y) {
        for (int x = std::max(0, left); x < std::min(width, left + w); ++x) {
            uint8_t* pixel = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
            pixel[0] = grey;
            pixel[1] = grey;
            pixel[2] = grey;
        }
    }
}

}  // namespace

std::string demoLayoutSection(const std::string& name, int width, int height,
                              const std::vector<DemoLayoutPanel>& panels, const std::string& serverId)
{
    std::ostringstream text;
    textsLayout(text, name, width, height, panels, serverId);
    return text.str();
}

const std::vector<DemoUser>& demoUsers()
{
    static const std::vector<DemoUser> users{{"demo", "demo", "uid-demo", false, false},
                                             {"demo-admin", "demo-admin", "uid-demo-admin", true, false},
                                             {"guard", "guard", "uid-guard", false, true}};
    return users;
}

const DemoUser* demoUserNamed(const std::string& name)
{
    for (const DemoUser& user : demoUsers()) {
        if (name == user.name) {
            return &user;
        }
    }
    return nullptr;
}

const DemoUser* demoUserWithId(const std::string& userId)
{
    for (const DemoUser& user : demoUsers()) {
        if (userId == user.userId) {
            return &user;
        }
    }
    return nullptr;
}

std::string demoCameraName(int camera)
{
    return "Demo camera " + std::to_string(camera);
}

std::string demoLayoutsText(const std::string& serverId)
{
    std::ostringstream text;
    // "Demo 2x2": camera n in panel n, two rows and two columns, each picture stretched over its panel.
    {
        std::vector<TextsPanel> panels;
        const int width = kTexts2x2Width / 2;
        const int height = (kTexts2x2Height - 42) / 2;
        for (int n = 1; n <= kTextsCameras; ++n) {
            panels.push_back(
                {((n - 1) % 2) * width, ((n - 1) / 2) * height, width, height, 1, demoCameraName(n), n, {}});
        }
        textsLayout(text, "Demo 2x2", kTexts2x2Width, kTexts2x2Height, panels, serverId);
    }
    // "Demo timeline": recorded video at the top left (camera 1 at first, an event's camera once the event is
    // chosen in the list: an event playback panel), the event list beside it, the timeline below both. An
    // event list shows only the event types its panel enables: the site's own.
    {
        std::vector<TextsPanel> panels{{0, 0, 1280, 720, 6, demoCameraName(1), 1, {}},
                                       {1280, 0, 640, 720, 3, "Events", 0, {{"EnabledEvents", kTextsEnabledEvents}}},
                                       {0, 720, kTextsWideWidth, kTextsWideShownHeight - 720, 28, "Timeline", 0, {}}};
        textsLayout(text, "Demo timeline", kTextsWideWidth, kTextsWideHeight, panels, serverId);
    }
    // "Demo map": the floor plan, and beside it the dome of the yard live with its PTZ controls under it (the
    // controls steer the camera of the selected live panel). The column is wide enough for the controls'
    // strip at its designed size. Below them the target panel, where a camera chosen on the plan (its icon
    // double-clicked) shows live.
    {
        const int column = kTextsWideWidth - kTextsDomeColumnWidth;
        const int domeHeight = kTextsDomeColumnWidth * 9 / 16;
        const int targetTop = domeHeight + kTextsDomeControlsHeight;
        std::vector<TextsPanel> panels{
            {0, 0, column, kTextsWideShownHeight, 11, "Ground floor", 0, textsMapKeys(serverId)},
            {column, 0, kTextsDomeColumnWidth, domeHeight, 1, demoCameraName(kTextsDomeCamera), kTextsDomeCamera, {}},
            {column, domeHeight, kTextsDomeColumnWidth, kTextsDomeControlsHeight, 7, "Dome controls", 0, {}},
            {column, targetTop, kTextsDomeColumnWidth, kTextsWideShownHeight - targetTop, 4, "Chosen camera", 0, {}}};
        textsLayout(text, "Demo map", kTextsWideWidth, kTextsWideHeight, panels, serverId);
    }
    // "Demo 16": four rows of four live panels, the four cameras in turn.
    {
        std::vector<TextsPanel> panels;
        const int width = kTextsWideWidth / 4;
        const int height = kTextsWideShownHeight / 4;
        for (int n = 0; n < 16; ++n) {
            const int camera = n % kTextsCameras + 1;
            panels.push_back({(n % 4) * width, (n / 4) * height, width, height, 1, demoCameraName(camera), camera, {}});
        }
        textsLayout(text, "Demo 16", kTextsWideWidth, kTextsWideHeight, panels, serverId);
    }
    // "Demo wall": the event looked at in the event list plays at the top left; below them a wall of four
    // event-history panels, one chain: the first takes the picture of each motion of camera 1 looked at and
    // hands the one it showed to the next.
    {
        const int half = kTextsWideWidth / 2;
        const int top = 540;
        std::vector<TextsPanel> panels{{0, 0, half, top, 6, demoCameraName(1), 1, {}},
                                       {half, 0, half, top, 3, "Events", 0, {{"EnabledEvents", kTextsEnabledEvents}}}};
        const int width = kTextsWideWidth / 4;
        for (int n = 1; n <= 4; ++n) {
            panels.push_back({(n - 1) * width,
                              top,
                              width,
                              kTextsWideShownHeight - top,
                              18,
                              "History " + std::to_string(n),
                              0,
                              {{"EventHistoryId", std::to_string(n)},
                               {"EventHistoryLinkId", std::to_string(n - 1)},
                               {"EventHistoryServerIds", serverId},
                               {"EventHistoryDeviceIds", "1"},
                               {"EventHistoryEnabledEvents", "Motion"}}});
        }
        textsLayout(text, kDemoWallLayout, kTextsWideWidth, kTextsWideHeight, panels, serverId);
    }
    // "Demo yard audio": the door camera live, and beside it the two audio panels of it, live and recorded,
    // which switch the camera's sound on and off at a click.
    {
        const int half = kTextsWideShownHeight / 2;
        std::vector<TextsPanel> panels{
            {0, 0, 1280, 720, 1, demoCameraName(2), 2, {}},
            {1280, 0, 640, half, 21, "Door sound", 2, {}},
            {1280, half, 640, kTextsWideShownHeight - half, 22, "Door sound recorded", 2, {}}};
        textsLayout(text, kDemoAudioLayout, kTextsWideWidth, kTextsWideHeight, panels, serverId);
    }
    // "Demo yard street map": the street map around the cameras (their pins where their settings place them),
    // and beside it the gate camera live.
    {
        const int column = kTextsWideWidth - 640;
        char latitude[32];
        char longitude[32];
        std::snprintf(latitude, sizeof(latitude), "%.6f", kDemoLatitude);
        std::snprintf(longitude, sizeof(longitude), "%.6f", kDemoLongitude);
        std::vector<TextsPanel> panels{
            {0,
             0,
             column,
             kTextsWideShownHeight,
             31,
             "Street",
             0,
             {{"centerLatitude", latitude}, {"centerLongitude", longitude}, {"zoomlevel", "18"}}},
            {column, 0, 640, 360, 1, demoCameraName(4), 4, {}}};
        textsLayout(text, kDemoStreetLayout, kTextsWideWidth, kTextsWideHeight, panels, serverId);
    }
    return text.str();
}

std::string demoMultiLayoutsText()
{
    return "[Demo start]\nid=demo-start\nview.1.LayoutName=Demo 2x2\n";
}

std::string demoFullHdLayoutsText(const std::string& serverId, int panels)
{
    std::ostringstream text;
    text << demoLayoutsText(serverId);
    std::vector<TextsPanel> shown;
    int camera = 0;
    for (const auto& [left, top, width, height] : demoFullHdPanels(panels)) {
        ++camera;
        shown.push_back({left, top, width, height, 1, demoCameraName(camera), camera, {}});
    }
    textsLayout(text, kDemoFullHdLayout, kDemoFullHdDesignWidth, kDemoFullHdDesignHeight, shown, serverId);
    return text.str();
}

std::string demoFullHdMultiLayoutsText()
{
    return std::string("[Demo start]\nid=demo-start\nview.1.LayoutName=") + kDemoFullHdLayout + "\n";
}

std::string demoRightsText(const DemoUser& user)
{
    static const char* const kOperator[] = {
        "Live", "Close", "TreeviewLayouts", "TreeviewCameras", "TreeviewCameraSequence", "PTZControl",
        "PTZStorePresetControl", "PlaybackControl", "EventListControl", "ExportControl", "ExportImageControl",
        // The Tools menu's search (motion, events, plates, POS), person database and matches, and the edge
        // recordings view.
        "Vexor Search", "Database", "Vexor Match", "Edge Recordings"};
    static const char* const kAdministrator[] = {
        "ServerManagement",    "ViewerManagement", "TreeviewMultiLayouts",   "PTZToursControl",
        "PTZTraceControl",     "AudioControl",     "KeepLayoutState",        "CounterPanelControl",
        "ExportPathSelection", "LiftPrivacyMask",  "RestoreVideoWallLayout", "AllowEmptyVideoExportComment",
        "DeleteVideoTag",      "UpdateVideoTag"};
    std::string text;
    for (const char* right : kOperator) {
        text += std::string("[") + right + "]\nOn=1\n";
    }
    // The operator "demo" has the video tags' layout, where the recordings' tags are looked at and edited.
    if (std::string(user.name) == "demo") {
        text += "[Video Tags]\nOn=1\n";
    }
    if (user.administrator) {
        for (const char* right : kAdministrator) {
            text += std::string("[") + right + "]\nOn=1\n";
        }
    }
    return text;
}

std::string demoUserSettingsText(const DemoUser& user)
{
    // The operator's own settings: a text with a section gives the operator the Tools mode.
    if (std::string(user.name) != "demo") {
        return std::string();
    }
    return "[Tools]\nSearch=1\n";
}

std::string demoServerListText(const std::string& host, const std::string& serverId, const std::string& description,
                               uint16_t commandPort, uint16_t streamPort)
{
    std::ostringstream text;
    text << "[" << host << "]\n"
         << "id=" << serverId << "\n"
         << "Description=" << description << "\n"
         << "CommandPort=" << commandPort << "\n"
         << "LoginAs=0\n"
         << "StreamPort=" << streamPort << "\n";
    return text.str();
}

std::string demoDeviceGroupsText(const std::string& serverId)
{
    std::ostringstream text;
    const auto group = [&](const std::string& id, const std::string& name, int interval, std::vector<int> cameras) {
        text << "[" << name << "]\nid=" << id << "\nname=" << name << "\ninterval=" << interval
             << "\ncount=" << cameras.size() << "\n";
        for (size_t i = 0; i < cameras.size(); ++i) {
            text << "device." << i << ".deviceid=" << cameras[i] << "\n"
                 << "device." << i << ".serverid=" << serverId << "\n";
        }
    };
    group("demo-tour", "Demo tour", 5, {1, 2, 3, 4});
    group("demo-entrance", "Entrance", 10, {2, 3});
    return text.str();
}

std::string demoMonitorsText(const std::vector<std::pair<std::string, std::string>>& monitors)
{
    std::ostringstream text;
    for (const auto& [name, address] : monitors) {
        text << "[" << name << " @ " << address << "]\n"
             << "startup=0\nactive=1\nprimary=0\ntype=2\nscreenindex=0\n"
             << "name=" << name << "\n"
             << "address=" << address << "\n";
    }
    return text.str();
}

std::string demoVideoWallText(const std::vector<std::pair<std::string, std::string>>& cells)
{
    std::ostringstream text;
    text << "[Videowall]\nRows=1\nColumns=" << cells.size() << "\n";
    for (size_t n = 0; n < cells.size(); ++n) {
        text << "Monitor." << n << ".Id=\n"
             << "Monitor." << n << ".Name=" << cells[n].first << "\n"
             << "Monitor." << n << ".Address=" << cells[n].second << "\n"
             << "Monitor." << n << ".ScreenIndex=0\n";
    }
    return text.str();
}

std::vector<std::pair<std::string, std::string>> demoCameraSettings(int camera)
{
    const char* locations[] = {"Corridor", "Door", "Yard", "Gate"};
    std::vector<std::pair<std::string, std::string>> settings{
        {"CameraUid", "uid-" + std::to_string(camera)},
        {"CameraName", demoCameraName(camera)},
        {"LocationName", locations[(camera - 1) % 4]},
        // The recording server plays the cameras: they are found at its host, not at the user server's.
        {"CameraAddress", kDemoRecorderHost},
        // The dome is an Axis camera too: its dome is the matrix type below.
        {"CameraType", "Axis"},
        {"CameraPort", "80"},
        {"CameraWidth", "640"},
        {"CameraHeight", "360"},
        {"VcaActive", "0"},
        {"MivelActive", "0"},
    };
    if (camera == 3) {
        settings.emplace_back("MatrixType", "IP Axis");
        // Preset 1 is the dome's home: the whole yard.
        settings.emplace_back("DomePresetList", "Yard,Middle,Gate");
        settings.emplace_back("HomePreset", "1");
    }
    return settings;
}

std::string demoCalendarText()
{
    std::ostringstream text;
    text << "[Settings]\nEnabled=1\n";
    // A calendar names the profile of each quarter hour ("hhmm"); one it leaves out is the default profile.
    const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int day = 0; day < 7; ++day) {
        text << "[" << days[day] << "]\n";
        for (int slot = 0; slot < 96; ++slot) {
            const bool night = day < 5 && (slot < 7 * 4 || slot >= 19 * 4);
            char key[8];
            std::snprintf(key, sizeof(key), "%02d%02d", slot / 4, (slot % 4) * 15);
            text << key << "=" << (night ? kDemoNightProfile : kDemoAlwaysProfile) << "\n";
        }
    }
    text << "[profile1]\nid=" << kDemoAlwaysProfile << "\nname=Always\ncolor=" << kDemoAlwaysColour << "\n";
    text << "[profile2]\nid=" << kDemoNightProfile << "\nname=Night\ncolor=" << kDemoNightColour << "\n";
    return text.str();
}

std::string demoPosText()
{
    return "[POSConnection]\r\nActive=1\r\nHost=127.0.0.1\r\nPort=7600\r\nUsername=pos\r\nPassword=pos\r\n\r\n"
           "[PumpSetting1]\r\nDeviceId.0=2\r\nPreset1.0=1\r\nPreset2.0=2\r\nGrabImageTime.0=5\r\n"
           "TimeToPreset2.0=6\r\nTimeToHomePreset.0=7\r\n\r\n";
}

std::string demoFtpText()
{
    return "[FTP]\r\nFTPActive=0\r\nFTPHost=127.0.0.1\r\nFTPPort=21\r\nFTPUserName=demo\r\nFTPPassword=demo\r\n"
           "FTPPath=/demo\r\n\r\n";
}

std::string demoFloorPlanJpeg()
{
    // The building's walls, its rooms and the yard, in greys.
    constexpr int width = kTextsPlanWidth;
    constexpr int height = kTextsPlanHeight;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 0);
    textsFill(rgb, width, 0, 0, width, height, 236);
    textsFill(rgb, width, 780, 60, 460, 600, 210);  // the yard
    const int wall = 12;
    textsFill(rgb, width, 40, 60, 740, wall, 60);
    textsFill(rgb, width, 40, 648, 740, wall, 60);
    textsFill(rgb, width, 40, 60, wall, 600, 60);
    textsFill(rgb, width, 768, 60, wall, 250, 60);
    textsFill(rgb, width, 768, 400, wall, 260, 60);  // the door's gap between them
    textsFill(rgb, width, 40, 340, 500, wall, 60);
    textsFill(rgb, width, 400, 60, wall, 180, 60);
    textsFill(rgb, width, 1100, 560, 140, 100, 120);  // the gate's house
    std::string error;
    const std::optional<DemoBlockPicture> picture = DemoBlockPicture::encode(rgb.data(), width, height, &error);
    return picture ? picture->jpeg() : std::string();
}

std::string demoSystemStatusText(const std::string& serverId, double firstDayCount, double lastDayCount,
                                 const std::vector<std::pair<int, std::string>>& cameras)
{
    const auto dateText = [](double dayCount) {
        const auto seconds = static_cast<time_t>((dayCount - 25569.0) * 86400.0);
        struct tm utc {};
        gmtime_r(&seconds, &utc);
        // Room for any int the fields may hold, so the text is never cut.
        char text[80];
        std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.000", utc.tm_year + 1900, utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        return std::string(text);
    };
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("systemstatus");
    root.append_child("id").text().set(serverId.c_str());
    pugi::xml_node devices = root.append_child("devicestatuslist");
    devices.append_attribute("count") = static_cast<unsigned>(cameras.size());
    const double hours = (lastDayCount - firstDayCount) * 24.0;
    char retention[32];
    std::snprintf(retention, sizeof(retention), "P%dD%dH%dM", static_cast<int>(hours / 24),
                  static_cast<int>(hours) % 24, static_cast<int>(hours * 60) % 60);
    for (const auto& [id, name] : cameras) {
        pugi::xml_node device = devices.append_child("devicestatus");
        device.append_child("id").text().set(id);
        device.append_child("name").text().set(name.c_str());
        device.append_child("state").text().set("Recording");
        device.append_child("storageretentiontime").text().set(retention);
        device.append_child("retentiontimereached").text().set("false");
        device.append_child("firstrecordedimage").text().set(dateText(firstDayCount).c_str());
        device.append_child("lastrecordedimage").text().set(dateText(lastDayCount).c_str());
        device.append_child("storagestatus").text().set("Active");
    }
    pugi::xml_node storage = root.append_child("storage");
    storage.append_child("info").text().set("Demonstration storage (pictures made on request)");
    storage.append_child("storagesize").text().set("1099511627776");
    storage.append_child("freespace").text().set("824633720832");
    storage.append_child("usedspace").text().set("274877906944");
    storage.append_child("blocksize").text().set("67108864");
    storage.append_child("status").text().set("OK");
    pugi::xml_node health = root.append_child("health");
    pugi::xml_node cpu = health.append_child("cpu");
    cpu.append_child("cores").text().set("2");
    cpu.append_child("load").text().set("3");
    pugi::xml_node memory = health.append_child("memory");
    memory.append_child("info").text().set("Demonstration");
    memory.append_child("load").text().set(20);
    // Megabytes, as a server counts them.
    memory.append_child("totalphys").text().set(16384);
    memory.append_child("availphys").text().set(13107);
    health.append_child("processmemory").append_child("workingsetsize").text().set(412);
    pugi::xml_node network = health.append_child("network");
    network.append_child("inputbandwidth").text().set("0");
    network.append_child("outputbandwidth").text().set("2");
    // Bytes a second: the recordings written, nothing read.
    pugi::xml_node disk = health.append_child("harddisk");
    disk.append_child("readbandwidth").text().set("0");
    disk.append_child("writebandwidth").text().set("1250000");
    pugi::xml_node system = root.append_child("systeminfo");
    system.append_child("numofprocessors").text().set(2);
    root.append_child("serversettings").append_child("managementserveraddress").text().set("127.0.0.1");
    // "OK" is what a server reports while its link to the management server is up; any other text is shown
    // to the administrator as the link's fault.
    root.append_child("statusevents").append_child("managementconnectionstatus").text().set("OK");
    root.append_child("kovaconnections");
    pugi::xml_node tagged = root.append_child("taggedvideo");
    tagged.append_child("percentage").text().set(0);
    tagged.append_child("status").text().set("OK");
    root.append_child("database").append_child("status").text().set("Connected");
    std::ostringstream text;
    document.save(text, "\t", pugi::format_default | pugi::format_no_declaration);
    return text.str();
}

std::string demoUserManagementSeed(const std::string& serverId)
{
    nlohmann::json seed;
    nlohmann::json users = nlohmann::json::array();
    for (const DemoUser& user : demoUsers()) {
        users.push_back({{"id", user.userId},
                         {"username", user.name},
                         {"foreignKey", ""},
                         {"name", std::string(user.name) == "demo-admin" ? "Demo administrator"
                                  : std::string(user.name) == "guard"    ? "Night guard"
                                                                         : "Demo operator"},
                         {"email", ""},
                         {"isAdmin", user.administrator},
                         {"firstLogin", user.firstLogin}});
    }
    seed["collections"]["/usermanagement/v1/users"] = {{"type", "user"}, {"items", users}};
    const auto entry = [](const std::string& id, const std::string& name) {
        return nlohmann::json{{"id", id}, {"name", name}};
    };
    const auto role = [&](const std::string& id, const std::string& name, int ptz, const nlohmann::json& members) {
        nlohmann::json record{
            {"id", id}, {"name", name}, {"ptzPriority", ptz}, {"userScheme", "scheme-day"}, {"defaultMultiLayout", ""}};
        for (const char* list :
             {"servers", "monitors", "layouts", "fixedLayouts", "viewerMacros", "functions", "multiLayouts"}) {
            record[list] = nlohmann::json::array();
        }
        record["servers"] = nlohmann::json::array({entry("server-" + serverId, "Demonstration site")});
        record["deviceGroups"] =
            nlohmann::json::array({entry("demo-tour", "Demo tour"), entry("demo-entrance", "Entrance")});
        record["users"] = members;
        return record;
    };
    seed["collections"]["/usermanagement/v1/roles"] = {
        {"type", "role"},
        {"items",
         {role("role-operators", "Operators", 1, {entry("uid-demo", "demo"), entry("uid-guard", "guard")}),
          role("role-administrators", "Administrators", 10, {entry("uid-demo-admin", "demo-admin")})}}};
    const auto devices = [&](std::vector<int> cameras) {
        nlohmann::json list = nlohmann::json::array();
        for (int camera : cameras) {
            list.push_back({{"id", serverId + ":" + std::to_string(camera)},
                            {"serverId", serverId},
                            {"deviceId", camera},
                            {"name", demoCameraName(camera)}});
        }
        return list;
    };
    seed["collections"]["/usermanagement/v1/devicegroups"] = {{"type", "devicegroup"},
                                                              {"items",
                                                               {{{"id", "demo-tour"},
                                                                 {"name", "Demo tour"},
                                                                 {"sequence", true},
                                                                 {"interval", 5},
                                                                 {"devices", devices({1, 2, 3, 4})}},
                                                                {{"id", "demo-entrance"},
                                                                 {"name", "Entrance"},
                                                                 {"sequence", true},
                                                                 {"interval", 10},
                                                                 {"devices", devices({2, 3})}}}}};
    seed["collections"]["/usermanagement/v1/userschemes"] = {
        {"type", "userscheme"},
        {"items",
         {{{"id", "scheme-day"}, {"name", "Day"}, {"alarm", "#FF4040"}, {"motion", "#40A0FF"}, {"exportpath", ""}}}}};
    seed["collections"]["/usermanagement/v1/passwordhistories"] = {
        {"type", "passwordhistory"}, {"items", {{{"id", "history"}, {"enabled", false}, {"count", 0}}}}};
    seed["collections"]["/usermanagement/v1/providers"] = {{"type", "provider"}, {"items", nlohmann::json::array()}};
    seed["resets"] = nlohmann::json::object();
    return seed.dump();
}

}  // namespace vexor::demo
