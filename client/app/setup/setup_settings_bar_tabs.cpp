// The settings bar's preparation of each tab, by the tab's row of the setup page table: page, buttons,
// actions, tooltips and the two frames.
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_page_table.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/widgets/inputs/spin_box_range_notice.h"

#include <QWidget>

void SettingsBarCtrl::onTabShown(const std::string& name, bool message)
{
    if (onTabPrepared) {
        onTabPrepared(name);
    }
    if (const SetupPageRow* row = setupPageRow(name)) {
        row->show(*this);
    }
    // The page's fields are made by now (some pages make theirs when first shown).
    SpinBoxRangeNotice::watchAll(pageArea_);
    typed_.watchAll(pageArea_);
    // A page shown (or shown again after Revert) holds its stored values: a focused box's text is one.
    typed_.rebase();
    updateButtons(message);
    // A refusal of another page is told with that page's name.
    showRefusal();
}

void SettingsBarCtrl::onTabHidden(const std::string& name)
{
    askSave();
    if (const SetupPageRow* row = setupPageRow(name)) {
        row->hide(pages);
    }
    form_.onAdd = nullptr;
    form_.onDelete = nullptr;
    form_.onCopy = nullptr;
    form_.onEdit = nullptr;
    form_.onFindDevices = nullptr;
    form_.onFindRemoteStations = nullptr;
    form_.onEditVideoWall = nullptr;
    form_.hideButtons();
}

void SettingsBarCtrl::updateButtons(bool message)
{
    if (!form_.isVisible()) {
        form_.show();
    }
    const SetupPageRow* row = setupPageRow(currentTab());
    form_.setButtonsEnabled(row && row->buttons ? row->buttons(*this, message) : 0);
    updateSettingsBarFrame();
    updateServerPicker();
}

void SettingsBarCtrl::updateSettingsBarFrame()
{
    if (!menu) {
        return;
    }
    const SetupPageRow* row = setupPageRow(currentTab());
    const SetupSettingsBarFrame frame = row ? row->settingsBarFrame : SetupSettingsBarFrame::ForAdministrator;
    bool show = false;
    if (frame == SetupSettingsBarFrame::Never) {
        show = false;
    } else if (isAdministrator()) {
        show = true;
    } else {
        show = hasViewerManagement() && frame == SetupSettingsBarFrame::ForViewerManagement;
    }
    menu->setSettingsBarVisible(show);
}

void SettingsBarCtrl::updateServerPicker()
{
    if (!menu || !menu->serverPickerFrame()) {
        return;
    }
    const SetupPageRow* row = setupPageRow(currentTab());
    menu->serverPickerFrame()->setVisible(row != nullptr && row->serverPicker);
}
