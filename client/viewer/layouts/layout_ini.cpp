// The layout's own keys in its layouts ini section and the creation of its panels from that section.
#include "client/viewer/layouts/layout.h"

#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/ini/ini_file.h"

#include <algorithm>

namespace {

// The most panels a layouts ini section may declare; the text comes from the user server.
constexpr int kMostPanels = 1024;
// Viewer flag bit that keeps the privacy masks drawn.
constexpr int kPrivacyMaskFlag = 32;

}  // namespace

void TLayout::saveToIni(const std::shared_ptr<kova::TIniFile>& ini)
{
    if (!ini) {
        return;
    }
    if (panels.Count() == 0) {
        ini->writeString(sectionName, "name", sectionName);
    }
    if (!id.empty()) {
        ini->writeString(sectionName, "id", id);
    }
    ini->writeInteger(sectionName, "PanelCount", panels.Count());
    ini->writeInteger(sectionName, "Version", 2);
    ini->writeInteger(sectionName, "GridSize", gridSize);
    ini->writeInteger(sectionName, "Width", width);
    ini->writeInteger(sectionName, "Height", height);
    ini->writeBool(sectionName, "SnapToGrid", snapToGrid);
    ini->writeBool(sectionName, "FixedResolution", fixedResolution);
    ini->writeBool(sectionName, "HasTargetMode", hasTargetMode);
    ini->writeString(sectionName, "tag", getTagText().toStdString());
    for (int i = 0; i < panels.Count(); ++i) {
        panels[static_cast<size_t>(i)]->saveToIni(*ini, sectionName, i + 1);
    }
    iniFile = ini;
}

void TLayout::loadFromIni(const std::shared_ptr<kova::TIniFile>& ini)
{
    if (!ini) {
        return;
    }
    iniFile = ini;
    clearPanels();
    deselectAll();
    version = ini->readInteger(sectionName, "Version", 0);
    id = ini->readString(sectionName, "id", std::string());
    setSnapToGrid(ini->readBool(sectionName, "SnapToGrid", false));
    setGridSize(ini->readInteger(sectionName, "GridSize", 10));
    fixedResolution = ini->readBool(sectionName, "FixedResolution", false);
    width = ini->readInteger(sectionName, "Width", 800);
    height = ini->readInteger(sectionName, "Height", 600);
    hasTargetMode = ini->readInteger(sectionName, "HasTargetMode", 1) != 0;
    if (!ini->valueExists(sectionName, "tag")) {
        ini->writeString(sectionName, "tag", getTagText().toStdString());
    }
    if (version >= 2) {
        const QSize design = designSize();
        background->setGeometry(0, 0, design.width(), design.height());
    }
}

void TLayout::loadPanelsFromIni(bool restoreContent)
{
    if (!iniFile) {
        return;
    }
    const int count = std::min(iniFile->readInteger(sectionName, "PanelCount", 0), kMostPanels);
    for (int i = 1; i <= count; ++i) {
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
            video->setViewerFlag(kPrivacyMaskFlag, !hasRight("LiftPrivacyMask"));
        }
        panel->storedSelected = iniFile->readBool(sectionName, panelKey(i, "Selected"), false);
        if (!addPanel(panel)) {
            delete panel;
        }
    }
    panelsLoaded = true;
}
