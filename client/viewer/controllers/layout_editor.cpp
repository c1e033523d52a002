// LayoutEditor: the edits of layouts and panels that the layout manager and its dialogs ask for, applied to the
// layouts, their configuration records (kinds 1 layout and 2 panel) and the layout model, with the operator's
// audit lines.
#include "client/viewer/controllers/layout_editor.h"

#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_model.h"
#include "client/viewer/maps/map_panel_ctrl.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_map.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "client/widgets/dialogs/delete_question.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/strings/string_list.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kEditLayoutKind = 1;
constexpr int kEditPanelKind = 2;
constexpr int kEditMapImageKind = 10;
constexpr int kEditMapItemKind = 11;
// Without a fixed resolution the layout's container is this much less high than its resolution.
constexpr int kEditBarHeight = 42;

QString editTr(const char* text)
{
    return QCoreApplication::translate("CtrlLayout", text);
}

// Codes 3 to 9 and 28 (event list, target, event panels, the three controls, timeline) occur at most once.
bool editSingleKind(int type)
{
    return (type >= 3 && type <= 9) || type == 28;
}

// The live-and-playback controls (9) also stand for the live (7) and the playback (8) controls.
bool editKindsConflict(int existing, int wanted)
{
    return existing == wanted || (wanted == 9 && (existing == 7 || existing == 8)) ||
           (existing == 9 && (wanted == 7 || wanted == 8));
}

// The position first, then the size, limited to a length: x + w at most the length, x not below 0, w not
// below 1.
void editLimitToLayout(int& position, int& size, int length)
{
    if (position + size > length) {
        position = length - size;
    }
    position = std::max(position, 0);
    if (position + size > length) {
        size = length - position;
    }
    size = std::max(size, 1);
}

QBaseConfigCtrl* editConfigCtrl(int kind)
{
    return ConfigCtrlRegistry::instance().controller(kind);
}

// The layout's height as its configuration record keeps it: 42 less without a fixed resolution.
int editRecordHeight(const TLayout& layout)
{
    return layout.fixedResolution ? layout.height : layout.height - kEditBarHeight;
}

LayoutInfo editLayoutInfo(const TLayout& layout, int resolutionIndex)
{
    LayoutInfo info;
    info.name = layout.sectionName;
    info.id = layout.id;
    info.width = layout.width;
    info.height = layout.height;
    info.gridSize = layout.gridSize;
    info.resolutionIndex = resolutionIndex;
    info.snapToGrid = layout.snapToGrid;
    info.hasTargetMode = layout.hasTargetMode;
    info.fixedResolution = layout.fixedResolution;
    return info;
}

}  // namespace

LayoutEditor::LayoutEditor(Context context, Steps steps) : context_(context), steps_(std::move(steps))
{
}

bool LayoutEditor::panelTypeExists(int type)
{
    TLayout* layout = steps_.activeLayout();
    if (layout == nullptr) {
        return false;
    }
    for (TfoViewerPanel* panel : layout->panels) {
        if (panel == nullptr || panel->selected || panel == layout->selectedPanel) {
            continue;
        }
        if (editKindsConflict(panel->getPanelType(), type)) {
            if (context_.showWarning) {
                context_.showWarning(
                    editTr("A panel of this type already exists. \nIt is not possible to have two panels of "
                           "this type."));
            }
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Layouts

void LayoutEditor::createNewLayout()
{
    if (!context_.newLayoutDialog) {
        return;
    }
    showMonitorResolution();
    if (!context_.newLayoutDialog->execute()) {
        return;
    }
    if (TLayout* current = steps_.activeLayout()) {
        current->deselectAll();
    }
    prepareNewLayout();
    const std::string name = context_.newLayoutDialog->layoutName();
    TLayout* layout = steps_.createLayout(name);
    if (layout == nullptr) {
        return;
    }
    layout->panelsLoaded = true;
    layout->fixedResolution = context_.newLayoutDialog->isFullResolution();
    const int resolutionIndex = context_.newLayoutDialog->resolutionIndex();
    const Resolution* resolution = context_.layoutModel.getResolution(resolutionIndex);
    if (resolution != nullptr) {
        layout->sizing().setResolution(QSize(resolution->width, resolution->height));
    } else {
        layout->sizing().setFixedResolution(layout->fixedResolution);
    }
    vms_common::logger::Logger::instance().userf("%s;CreatedLayout;Operator;Setup;LayoutName=%s",
                                                 kova::auditField(context_.userName).c_str(),
                                                 kova::auditField(name).c_str());
    if (context_.newLayoutDialog->isGenerateLayout()) {
        const bool live = context_.newLayoutDialog->isLive();
        layout->templates().addGridWithBar(
            context_.newLayoutDialog->columnCount(), context_.newLayoutDialog->rowCount(), live,
            context_.newLayoutDialog->includeControls(), !live, context_.newLayoutDialog->videoFit());
    } else if (context_.newLayoutDialog->isFromTemplate()) {
        applyLayoutTemplate(layout, context_.newLayoutDialog->templateId(), context_.newLayoutDialog->templateName());
    }
    const std::string tag = context_.newLayoutDialog->monitorTag();
    for (ILayoutMonitorView* monitor : context_.monitors) {
        if (monitor != nullptr && !tag.empty() && monitor->tag() == tag) {
            steps_.showLayout(layout, monitor, false, true);
            break;
        }
    }
    context_.layouts.Add(layout);
    context_.layoutModel.addLayout(editLayoutInfo(*layout, resolution != nullptr ? resolutionIndex : -1));
    if (QBaseConfigCtrl* records = editConfigCtrl(kEditLayoutKind)) {
        auto record = std::make_shared<vms_common::config::LayoutConfig>();
        record->uid.value = layout->getTagText().toStdString();
        record->name.value = name;
        record->fixedResolution.value = layout->fixedResolution;
        if (resolution != nullptr) {
            record->width.value = layout->width;
            record->height.value = editRecordHeight(*layout);
            record->resolutionIndex.value = resolutionIndex;
        }
        records->add(record);
    }
    steps_.setModified();
}

void LayoutEditor::createLayoutFromDevices(vms_common::kova_core_client::TDeviceSettingsList* devices)
{
    ILayoutMonitorView* monitor = steps_.selectedMonitor();
    if (devices == nullptr || devices->count() == 0 || monitor == nullptr) {
        return;
    }
    const bool player = vms_common::kova_core_client::ClientEnvironment::instance().clientMode == 0;
    auto layout = std::make_unique<TLayout>();
    layout->userSettings = context_.settings;
    layout->userSchemeId = context_.userSchemeId;
    layout->hasTargetMode = true;
    layout->mediaService = context_.mediaService;
    layout->counterStatus = context_.sharedService;
    layout->version = 2;
    // The background takes the size before the grid is made: a panel never reaches past its background, so
    // the grid would otherwise be cut to the background's first size.
    if (QWidget* window = monitor->window()) {
        layout->sizing().setResolution(window->size());
    }
    steps_.wireLayout(layout.get());
    layout->templates().generateGrid(devices->count(), !player, false, false);
    const std::optional<OSMModel> firstMessage = context_.osmCtrl && !context_.osmCtrl->model.items.empty()
                                                     ? std::optional<OSMModel>(context_.osmCtrl->model.items.front())
                                                     : std::nullopt;
    int next = 0;
    for (TfoViewerPanel* panel : layout->panels) {
        auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        if (video == nullptr || next >= devices->count()) {
            continue;
        }
        const vms_common::kova_core_client::TDeviceSettings* device = devices->get(next++);
        if (!player && firstMessage) {
            video->osmId = firstMessage->name;
            video->setOsmConfig(firstMessage);
        }
        video->setDeviceId(device->serverId, device->id->getValue());
    }
    if (QBaseConfigCtrl* records = editConfigCtrl(kEditLayoutKind)) {
        auto record = std::make_shared<vms_common::config::LayoutConfig>();
        record->uid.value = layout->getTagText().toStdString();
        record->name.value = layout->sectionName;
        record->width.value = layout->width;
        record->height.value = layout->height;
        records->add(record);
    }
    TLayout* made = layout.release();
    steps_.showLayout(made, monitor, false, true);
    context_.layouts.Add(made);
    LayoutInfo info;
    info.name = made->sectionName;
    context_.layoutModel.addLayout(info);
}

void LayoutEditor::editLayout()
{
    if (!context_.layoutManager || !context_.nameDialog) {
        return;
    }
    const std::string oldName = context_.layoutManager->getSelectedLayoutName();
    TLayout* layout = context_.layouts.findByName(oldName);
    if (layout == nullptr) {
        return;
    }
    context_.nameDialog->onCheckName = [this](const std::string& name, std::string& message) {
        return validateLayoutName(name, message);
    };
    context_.nameDialog->setLabel(editTr("Edit layout").toStdString());
    context_.nameDialog->setName(oldName);
    if (!context_.nameDialog->execute()) {
        return;
    }
    const std::string newName = context_.nameDialog->name();
    if (newName.empty() || newName == oldName) {
        return;
    }
    renameLayout(oldName, newName);
    if (QBaseConfigCtrl* records = editConfigCtrl(kEditLayoutKind)) {
        records->setData(layout->getTagText(), "Name", QString::fromStdString(newName), false, false);
    }
    vms_common::logger::Logger::instance().userf(
        "%s;ChangedLayoutName;Operator;Setup;OldLayoutName=%s;NewLayoutName=%s",
        kova::auditField(context_.userName).c_str(), kova::auditField(oldName).c_str(),
        kova::auditField(newName).c_str());
    steps_.setModified();
}

void LayoutEditor::renameLayout(const std::string& oldName, const std::string& newName)
{
    TLayout* layout = context_.layouts.findByName(oldName);
    if (layout == nullptr) {
        return;
    }
    layout->sectionName = newName;
    if (ILayoutMonitorView* monitor = steps_.selectedMonitor()) {
        steps_.setMonitorLayout(layout, monitor, true);
    }
    if (context_.onLayoutRenamed) {
        context_.onLayoutRenamed(oldName, newName);
    }
    if (LayoutInfo* record = context_.layoutModel.findByName(oldName)) {
        record->name = newName;
    }
    context_.layoutModel.sortByName();
    context_.layoutModel.selectedIndex = context_.layoutModel.indexOfName(newName);
    context_.layoutModel.notifyViews();
}

void LayoutEditor::deleteLayout(TLayout* layout, bool silent)
{
    if (layout == nullptr || context_.layouts.IndexOf(layout) < 0) {
        return;
    }
    const std::string name = layout->sectionName;
    QString question;
    const kova::StringList macros = context_.macrosUsingLayout ? context_.macrosUsingLayout(name) : kova::StringList();
    if (macros.count() > 0) {
        question = editTr("This layout is in use by the following %1:")
                       .arg(macros.count() == 1 ? QStringLiteral("macro") : QStringLiteral("macros"));
        question += QStringLiteral(" \n");
        question += QStringLiteral("'") + QString::fromStdString(macros.join(", ")) + QStringLiteral("'");
    }
    if (context_.isLayoutInMultiLayout && context_.isLayoutInMultiLayout(name)) {
        question += editTr("Layout is assigned to a multiLayout!");
        question += QStringLiteral(" \n");
    }
    question += editTr("Are you sure you want to delete this layout?");
    if (!silent) {
        const bool yes = context_.askQuestion ? context_.askQuestion(question)
                                              : askToDelete(question, QString(), QMessageBox::Question);
        if (!yes) {
            return;
        }
    }
    if (QBaseConfigCtrl* records = editConfigCtrl(kEditLayoutKind)) {
        records->remove(layout->getTagText(), false, true);
    }
    for (TfoViewerPanel* panel : layout->panels) {
        if (auto* button = qobject_cast<TfoViewerPanelButton*>(panel)) {
            if (context_.onButtonMacroRemoved) {
                context_.onButtonMacroRemoved(button->macroUid);
            }
        }
        if (context_.mapPanelCtrl) {
            context_.mapPanelCtrl->forgetPanel(panel);
        }
    }
    steps_.resetMonitors();
    if (context_.onLayoutDeleted) {
        context_.onLayoutDeleted(name);
    }
    vms_common::logger::Logger::instance().userf("%s;DeletedLayout;Operator;Setup;LayoutName=%s",
                                                 kova::auditField(context_.userName).c_str(),
                                                 kova::auditField(name).c_str());
    context_.layoutModel.removeLayout(name);
    if (context_.lastLayout == layout) {
        context_.lastLayout = nullptr;
    }
    context_.layouts.Remove(layout);
    if (const LayoutInfo* selected = context_.layoutModel.getSelectedLayout()) {
        steps_.selectLayout(selected->name);
    }
    steps_.setModified();
}

void LayoutEditor::deleteCurrentLayout(bool silent)
{
    deleteLayout(steps_.activeLayout(), silent);
}

void LayoutEditor::layoutChoiceChanged()
{
    if (!context_.layoutManager) {
        return;
    }
    const std::string name = context_.layoutManager->getSelectedLayoutName();
    const int index = context_.layoutModel.indexOfName(name);
    if (index == context_.layoutModel.selectedIndex) {
        return;
    }
    showChosenLayout(index, name);
}

bool LayoutEditor::chooseLayout(const std::string& name)
{
    const int index = context_.layoutModel.indexOfName(name);
    if (index < 0) {
        return false;
    }
    showChosenLayout(index, name);
    return true;
}

void LayoutEditor::showChosenLayout(int index, const std::string& name)
{
    context_.layoutModel.selectedIndex = index;
    context_.layoutModel.notifyViews();
    steps_.selectLayout(name);
    if (context_.layoutManager) {
        context_.layoutManager->setPanelType(0);
        context_.layoutManager->clearPanelFields();
        context_.layoutManager->setPanelControlsEnabled(false);
    }
}

void LayoutEditor::revertLayouts(bool keepSelection)
{
    TLayout* current = steps_.activeLayout();
    const std::string name = current != nullptr ? current->sectionName : std::string();
    steps_.reloadLayouts();
    for (const int kind : {kEditLayoutKind, kEditPanelKind, kEditMapImageKind, kEditMapItemKind}) {
        steps_.publishLayoutConfigs(kind);
    }
    if (context_.layoutManager) {
        context_.layoutManager->clearAll();
        context_.layoutManager->setLayoutControlsEnabled(false);
        context_.layoutManager->setPanelControlsEnabled(false);
    }
    if (context_.mapPanelCtrl) {
        context_.mapPanelCtrl->clearViews();
    }
    if (!keepSelection && !name.empty()) {
        context_.layoutModel.selectedIndex = context_.layoutModel.indexOfName(name);
        context_.layoutModel.notifyViews();
        steps_.selectLayout(name);
        if (context_.layoutManager) {
            context_.layoutManager->setPanelType(0);
            context_.layoutManager->clearPanelFields();
            context_.layoutManager->setPanelControlsEnabled(false);
        }
    }
    context_.layoutsChanged = false;
}

void LayoutEditor::setLayoutEditingEnabled(bool on)
{
    if (!on) {
        steps_.resetMonitors();
        if (context_.layoutManager) {
            context_.layoutManager->clearAll();
            context_.layoutManager->setLayoutControlsEnabled(false);
            context_.layoutManager->setPanelControlsEnabled(false);
        }
        if (context_.mapPanelCtrl) {
            context_.mapPanelCtrl->clearViews();
        }
    }
    if (context_.layoutManager) {
        context_.layoutManager->widget()->setEnabled(on);
    }
}

void LayoutEditor::setLayoutManagerMode(bool on)
{
    context_.layoutManagerMode = on;
    if (on) {
        if (context_.mapPanelCtrl) {
            context_.mapPanelCtrl->startEditing();
        }
    } else {
        steps_.resetMonitors();
    }
    showLayoutManager(on);
}

// ---------------------------------------------------------------------------------------------------------
// Panels

std::pair<TLayout*, TfoViewerPanel*> LayoutEditor::activeLayoutPanel() const
{
    TLayout* layout = steps_.activeLayout();
    return {layout, layout != nullptr ? layout->selectedPanel : nullptr};
}

void LayoutEditor::deletePanel()
{
    TfoViewerPanel* panel = activeLayoutPanel().second;
    if (panel == nullptr) {
        return;
    }
    const QString question = editTr("Are you sure you want to delete this panel?");
    const bool yes =
        context_.askQuestion ? context_.askQuestion(question) : askToDelete(question, QString(), QMessageBox::Question);
    if (!yes) {
        return;
    }
    PanelStateCache::instance().videoPanels.erase(panel->tag);
    PanelStateCache::instance().buttons.erase(panel->tag);
    removePanel(panel);
}

void LayoutEditor::removePanel(TfoViewerPanel* panel)
{
    TLayout* layout = steps_.activeLayout();
    if (layout == nullptr || panel == nullptr || layout->panels.IndexOf(panel) < 0) {
        return;
    }
    panel->hide();
    if (context_.mapPanelCtrl) {
        context_.mapPanelCtrl->forgetPanel(panel);
    }
    const QString uid = panel->getTagText();
    if (auto* button = qobject_cast<TfoViewerPanelButton*>(panel)) {
        if (context_.onButtonMacroRemoved) {
            context_.onButtonMacroRemoved(button->macroUid);
        }
    }
    layout->selectedPanel = nullptr;
    layout->binding().releasePanel(panel);
    // The list owns the panel: it goes with its slot.
    layout->panels.Remove(panel);
    steps_.setLastLayout(layout);
    if (context_.layoutManager) {
        context_.layoutManager->setPanelType(0);
        context_.layoutManager->clearPanelFields();
        context_.layoutManager->setPanelControlsEnabled(false);
    }
    if (QBaseConfigCtrl* records = editConfigCtrl(kEditPanelKind)) {
        records->remove(uid, false, true);
    }
    steps_.setModified();
}

void LayoutEditor::changePanelType()
{
    const auto [layout, panel] = activeLayoutPanel();
    if (panel == nullptr || !context_.layoutManager) {
        return;
    }
    const int type = context_.layoutManager->getPanelType();
    if (type == panel->getPanelType()) {
        return;
    }
    if (editSingleKind(type) && panelTypeExists(type)) {
        context_.layoutManager->setPanelType(panel->getPanelType());
        return;
    }
    const int number = panel->id;
    const QRect place = panel->geometry();
    const std::string name = panel->name;
    removePanel(panel);
    TfoViewerPanel* made = createPanel(type);
    if (made == nullptr) {
        return;
    }
    made->id = number;
    made->positioning.move(QPoint(0, 0), Qt::Key_Return);
    made->positioning.resize(place.size(), Qt::Key_Return);
    made->positioning.move(place.topLeft(), Qt::Key_Return);
    made->setName(name);
    layout->templates().registerPanelConfig(made);
    loadPanelIntoManager(made);
}

void LayoutEditor::panelGeometryChanged()
{
    TfoViewerPanel* panel = activeLayoutPanel().second;
    if (panel == nullptr) {
        return;
    }
    if (context_.layoutManager) {
        context_.layoutManager->setPosition(panel->pos());
        context_.layoutManager->setSize(panel->size());
    }
    if (QBaseConfigCtrl* records = editConfigCtrl(kEditPanelKind)) {
        const QString uid = panel->getTagText();
        records->setData(uid, "Top", panel->y(), false, false);
        records->setData(uid, "Left", panel->x(), false, false);
        records->setData(uid, "Width", panel->width(), false, false);
        records->setData(uid, "Height", panel->height(), false, false);
    }
    steps_.setModified();
}

void LayoutEditor::panelGeometryEdited()
{
    const auto [layout, panel] = activeLayoutPanel();
    if (panel == nullptr || !context_.layoutManager) {
        return;
    }
    const QPoint position = context_.layoutManager->getPosition();
    const QSize size = context_.layoutManager->getSize();
    const int layoutHeight = layout->fixedResolution ? layout->height : layout->height - kEditBarHeight;
    int x = position.x();
    int width = size.width();
    editLimitToLayout(x, width, layout->width);
    int y = position.y();
    int height = size.height();
    editLimitToLayout(y, height, layoutHeight);
    // The handler limits a size by the panel's position and a position by its size: from the corner the new
    // size fits whatever the old place was, and the limited place then fits the new size.
    panel->positioning.move(QPoint(0, 0), Qt::Key_Return);
    panel->positioning.resize(QSize(width, height), Qt::Key_Return);
    panel->positioning.move(QPoint(x, y), Qt::Key_Return);
    panelGeometryChanged();
}
