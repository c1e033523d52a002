// The layout's own keys in its layouts ini section, the creation of its panels from that section, and the
// JPEG layout text of its live panels. Layouts ini texts come from the user server: reads are bounded and a
// stored tag is taken only when it is exactly 16 bytes of base64.
#include "client/viewer/layouts/layout.h"

#include "client/viewer/layouts/layout_map_writer.h"
#include "client/viewer/layouts/layout_tag.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/media_service/media_service.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <algorithm>
#include <optional>
#include <set>

namespace {

namespace engine = vms_common::kova_core_client;
using vms_common::logger::ExceptionLogLevel;
using vms_common::logger::logCaughtException;

// The most panels a layouts ini section may declare.
constexpr int kIniMostPanels = 1024;
// Viewer flag bit that keeps the privacy masks drawn.
constexpr int kIniPrivacyMaskFlag = 32;
// A remote display always gets this many JPEG slots; more live panels all get one.
constexpr int kJpegSlots = 16;
// The stored tag that stands for "derive it from the layout's name".
constexpr const char* kZeroTagText = "AAAAAAAAAAAAAAAAAAAAAA==";

// Panel kinds that show a camera of their own at run time (the target of a choice, an event's camera): they
// store the binding their layout gave them, never the camera they show.
bool savesWithoutDevice(int code)
{
    return code == vms_common::kova_core_types::Target || code == vms_common::kova_core_types::EventLive ||
           code == vms_common::kova_core_types::EventPlayback;
}

std::optional<TLayout::Tag> exactTag(const std::string& text)
{
    const std::optional<std::string> bytes = vms_common::core::base64DecodeExact(text);
    if (!bytes || bytes->size() != TLayout::Tag().size()) {
        return std::nullopt;
    }
    TLayout::Tag tag{};
    std::copy(bytes->begin(), bytes->end(), tag.begin());
    return tag;
}

}  // namespace

void TLayout::saveToIni(const std::shared_ptr<kova::TIniFile>& ini)
{
    if (!ini) {
        return;
    }
    try {
        if (panels.Count() == 0) {
            ini->writeString(sectionName, "name", sectionName);
        }
        ini->writeInteger(sectionName, "PanelCount", panels.Count());
        saveHeaderToIni(*ini);
    } catch (...) {
        logCaughtException("saveToIni", ExceptionLogLevel::Critical);
    }
    for (int i = 0; i < panels.Count(); ++i) {
        TfoViewerPanel* panel = panels[static_cast<size_t>(i)];
        auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        if (video != nullptr && savesWithoutDevice(panel->getPanelType())) {
            const uint64_t serverId = video->serverId;
            const int32_t deviceId = video->deviceId;
            video->serverId = video->storedServerId;
            video->deviceId = video->storedDeviceId;
            panel->saveToIni(*ini, sectionName, i + 1);
            video->serverId = serverId;
            video->deviceId = deviceId;
        } else {
            panel->saveToIni(*ini, sectionName, i + 1);
        }
        if (panel->getPanelType() == vms_common::kova_core_types::Map) {
            if (mapConfig) {
                mapConfig->writePanelMaps(ini, sectionName, i + 1, panel->getTagText().toStdString());
            } else {
                vms_common::logger::Logger::instance().debugf(
                    "saveToIni: no map writer; the maps of panel %d of \"%s\" are not written", i + 1,
                    sectionName.c_str());
            }
        }
    }
    iniFile = ini;
}

bool TLayout::keepsSectionAsRead() const
{
    if (panelsLoaded || !iniFile || version < 2 || !iniFile->sectionExists(sectionName)) {
        return false;
    }
    // Loading and saving would change the panels' keys of a section whose panels lack their type or tag
    // (a tag is made and from then on stored).
    const int count = iniFile->readInteger(sectionName, "PanelCount", 0);
    if (count < 0 || count > kIniMostPanels) {
        return false;
    }
    for (int i = 1; i <= count; ++i) {
        if (!iniFile->valueExists(sectionName, panelKey(i, "Type")) ||
            !iniFile->valueExists(sectionName, panelKey(i, "tag"))) {
            return false;
        }
    }
    return true;
}

void TLayout::saveHeaderToIni(kova::TIniFile& ini) const
{
    if (!id.empty()) {
        ini.writeString(sectionName, "id", id);
    }
    ini.writeInteger(sectionName, "Version", 2);
    ini.writeInteger(sectionName, "GridSize", gridSize);
    ini.writeInteger(sectionName, "Width", width);
    ini.writeInteger(sectionName, "Height", height);
    ini.writeBool(sectionName, "SnapToGrid", snapToGrid);
    ini.writeBool(sectionName, "FixedResolution", fixedResolution);
    ini.writeBool(sectionName, "HasTargetMode", hasTargetMode);
    ini.writeString(sectionName, "tag", getTagText().toStdString());
}

void TLayout::loadFromIni(const std::shared_ptr<kova::TIniFile>& ini)
{
    if (!ini) {
        return;
    }
    iniFile = ini;
    clearPanels();
    deselectAll();
    try {
        version = ini->readInteger(sectionName, "Version", 0);
        id = ini->readString(sectionName, "id", std::string());
        setSnapToGrid(ini->readBool(sectionName, "SnapToGrid", false));
        setGridSize(ini->readInteger(sectionName, "GridSize", 10));
        fixedResolution = ini->readBool(sectionName, "FixedResolution", false);
        width = ini->readInteger(sectionName, "Width", 800);
        height = ini->readInteger(sectionName, "Height", 600);
        hasTargetMode = ini->readInteger(sectionName, "HasTargetMode", 1) != 0;
        readTag(*ini);
        if (version >= 2) {
            const QSize design = sizing_.designSize();
            if (background != nullptr) {
                background->setGeometry(0, 0, design.width(), design.height());
            } else {
                pending_.geometry = QRect(0, 0, design.width(), design.height());
            }
        }
    } catch (...) {
        logCaughtException("loadFromIni", ExceptionLogLevel::Critical);
    }
}

void TLayout::readTag(kova::TIniFile& ini)
{
    if (!ini.valueExists(sectionName, "tag")) {
        // A layout without a tag keeps the random one it was made with, from now on stored.
        ini.writeString(sectionName, "tag", getTagText().toStdString());
        return;
    }
    const std::string text = ini.readString(sectionName, "tag", std::string());
    if (text.empty()) {
        tag.fill(0);
        return;
    }
    // Every client derives the same tag from the layout's name.
    const std::optional<Tag> decoded = exactTag(text == kZeroTagText ? layoutNameTag(sectionName) : text);
    if (!decoded) {
        vms_common::logger::Logger::instance().debugf(
            "TLayout: the stored tag \"%s\" of \"%s\" is not 16 bytes of base64; the layout keeps its own tag",
            text.substr(0, 64).c_str(), sectionName.c_str());
        return;
    }
    tag = *decoded;
}

void TLayout::releaseHeldViewersOfOtherCameras()
{
    const std::shared_ptr<engine::IMediaService> service = mediaService.lock();
    if (!service || !iniFile) {
        return;
    }
    // The devices the stored panels name; a panel that restores another camera only costs that viewer
    // being made again.
    std::set<int32_t> devices;
    const int count = std::min(iniFile->readInteger(sectionName, "PanelCount", 0), kIniMostPanels);
    for (int i = 1; i <= count; ++i) {
        devices.insert(iniFile->readInteger(sectionName, panelKey(i, "DeviceId"), 0));
    }
    service->keepHeldViewersOf(devices);
}

void TLayout::loadPanelsFromIni(bool restoreContent)
{
    if (!iniFile) {
        return;
    }
    const int count = std::min(iniFile->readInteger(sectionName, "PanelCount", 0), kIniMostPanels);
    for (int i = 1; i <= count; ++i) {
        // The count comes from outside: a section that declares more panels than it holds ends here.
        if (!iniFile->valueExists(sectionName, panelKey(i, "Type"))) {
            break;
        }
        const int code = iniFile->readInteger(sectionName, panelKey(i, "Type"), 0);
        TfoViewerPanel* panel = createPanel(static_cast<DisplayType>(code));
        panel->layoutId = id;
        panel->loadFromIni(*iniFile, sectionName, i);
        const bool restores = qobject_cast<TfoViewerPanelVideo*>(panel) != nullptr ||
                              qobject_cast<TfoViewerPanelEventList*>(panel) != nullptr ||
                              qobject_cast<TfoViewerPanelButton*>(panel) != nullptr;
        if (restores && restoreContent && !editMode && (hasRight("KeepLayoutState") || forceContentRestore)) {
            panel->loadTag(*iniFile, sectionName, i);
        }
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
            video->setViewerFlag(kIniPrivacyMaskFlag, !hasRight("LiftPrivacyMask"));
        }
        panel->storedSelected = iniFile->readBool(sectionName, panelKey(i, "Selected"), false);
        if (!addPanel(panel)) {
            delete panel;
        }
    }
    panelsLoaded = true;
}

std::string TLayout::jpegLayoutText(const std::string& context)
{
    const bool fromState =
        engine::ClientEnvironment::instance().options.getBool(engine::ClientOption::LoadViewerPanelFromStatus);
    std::string text;
    int slot = 0;
    for (TfoViewerPanel* panel : panels) {
        auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        if (video == nullptr || panel->getPanelType() != vms_common::kova_core_types::Live) {
            continue;
        }
        const QRect stored = panel->scaled ? panel->unscaledGeometry : panel->geometry();
        uint64_t serverId = video->serverId;
        int32_t deviceId = video->deviceId;
        if (fromState) {
            const auto& states = PanelStateCache::instance().videoPanels;
            const auto found = states.find(panel->tag);
            if (found != states.end()) {
                serverId = found->second.serverId;
                deviceId = found->second.deviceId;
            }
        }
        const std::string address =
            callbacks_.serverAddressQuery ? callbacks_.serverAddressQuery(serverId, context) : std::string();
        const std::string prefix = "jpeglayout.panel[" + std::to_string(slot) + "].";
        text += prefix + "active=1\n";
        text += prefix + "left=" + std::to_string(stored.x()) + "\n";
        text += prefix + "top=" + std::to_string(stored.y()) + "\n";
        text += prefix + "right=" + std::to_string(stored.x() + stored.width()) + "\n";
        text += prefix + "bottom=" + std::to_string(stored.y() + stored.height()) + "\n";
        text += prefix + "transfer=set\n";
        text += prefix + "device_id=" + std::to_string(deviceId) + "\n";
        text += prefix + "server_ip=\"" + address + "\"\n";
        text += prefix + "fittopanel=" + std::string(video->fitToWindow != 0 ? "1" : "0") + "\n";
        ++slot;
    }
    for (; slot < kJpegSlots; ++slot) {
        const std::string prefix = "jpeglayout.panel[" + std::to_string(slot) + "].";
        text += prefix + "active=0\n";
        text += prefix + "server_ip=\"0.0.0.0\"\n";
    }
    return text;
}
