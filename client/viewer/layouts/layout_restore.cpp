#include "client/viewer/layouts/layout_restore.h"

#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/layouts/layout_monitor.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/logger/logger.h"

#include <cctype>

namespace {

namespace engine = vms_common::kova_core_client;
namespace kct = vms_common::kova_core_types;

constexpr int32_t kLocalMonitor = 0;

bool isFileNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '-';
}

// The four keys of what a live or playback panel shows, after the layout's own keys.
void writeShownDevice(kova::TIniFile& ini, const std::string& section, int number, const TfoViewerPanelVideo& panel)
{
    std::string deviceUid;
    uint64_t serverId = panel.serverId;
    int32_t deviceId = panel.deviceId;
    if (const TLayout::DeviceViewerPtr& viewer = panel.viewer()) {
        deviceUid = viewer->cameraUid();
        serverId = viewer->serverId;
        deviceId = viewer->deviceId();
    }
    ini.writeString(section, panelKey(number, "deviceuid"), deviceUid);
    ini.writeString(section, panelKey(number, "ServerId"), std::to_string(serverId));
    ini.writeInteger(section, panelKey(number, "DeviceId"), deviceId);
    ini.writeBool(section, panelKey(number, "Selected"), panel.selected);
}

void saveRestoreLayout(ILayoutMonitor& monitor, TLayout& layout, const std::string& settingsFolder)
{
    auto& log = vms_common::logger::Logger::instance();
    const std::string path = restoreLayoutPath(settingsFolder, monitor.tag());
    if (path.empty()) {
        log.errorf("saveRestoreLayouts: monitor \"%s\" has no tag usable as a file name; no restore file",
                   monitor.name().c_str());
        return;
    }
    const std::string folder = settingsFolder + "restoreLayouts";
    if (!kova::ForceDirectories(folder)) {
        log.errorf("saveRestoreLayouts: cannot create the folder %s", folder.c_str());
        return;
    }
    std::shared_ptr<kova::TIniFile> remembered = layout.iniFile;
    // Bound to the path but started empty: the file is rewritten from scratch, and the old one stays on disk
    // until the new one replaces it.
    auto file = std::make_shared<kova::TIniFile>(path, crypto::settingsIniCipher(), false);
    file->clear();
    if (engine::ClientEnvironment::instance().options.getBool(engine::ClientOption::LoadViewerPanelFromStatus)) {
        remembered = file;
    }
    const bool reload = layout.reloadOnShow;
    layout.reloadOnShow = false;
    layout.showPanels();
    layout.reloadOnShow = reload;
    layout.saveToIni(file);
    for (int n = 1; n <= layout.panels.Count(); ++n) {
        const auto* video = qobject_cast<const TfoViewerPanelVideo*>(layout.getPanel(n - 1));
        if (video != nullptr && (video->getPanelType() == kct::Live || video->getPanelType() == kct::Playback)) {
            writeShownDevice(*file, layout.sectionName, n, *video);
        }
    }
    if (!file->writeFile()) {
        log.errorf("saveRestoreLayouts: the restore file of monitor \"%s\" was not written; the previous one stays",
                   monitor.name().c_str());
    }
    layout.iniFile = remembered;
}

}  // namespace

std::string restoreLayoutFileName(const std::string& monitorTag)
{
    std::string name;
    for (char c : monitorTag) {
        if (c == '+') {
            c = '-';
        } else if (c == '/') {
            c = '_';
        }
        if (isFileNameCharacter(c) && !(name.empty() && c == '.')) {
            name += c;
        }
    }
    return name;
}

std::string restoreLayoutPath(const std::string& settingsFolder, const std::string& monitorTag)
{
    const std::string name = restoreLayoutFileName(monitorTag);
    if (name.empty()) {
        return std::string();
    }
    return settingsFolder + "restoreLayouts/" + name + ".ini";
}

void saveRestoreLayouts(const std::vector<ILayoutMonitor*>& monitors, const std::string& settingsFolder)
{
    for (ILayoutMonitor* monitor : monitors) {
        if (monitor == nullptr) {
            continue;
        }
        TLayout* layout = monitor->layout();
        if (layout == nullptr || !monitor->isActive() || monitor->kind() != kLocalMonitor ||
            dynamic_cast<TFullScreenLayout*>(layout) != nullptr) {
            continue;
        }
        saveRestoreLayout(*monitor, *layout, settingsFolder);
    }
}
