#include "client/app/setup/setup_neighbour_pages.h"

#include <QLayout>
#include <QWidget>

namespace {

bool neighbourPagePlace(ISetupPage* page, QWidget* area)
{
    if (page == nullptr || area == nullptr || area->layout() == nullptr || page->pageWidget() == nullptr) {
        return false;
    }
    area->layout()->addWidget(page->pageWidget());
    return true;
}

}  // namespace

void placeDeviceGroupPage(ITfoDeviceGroup* editor, QWidget* area)
{
    // Placing neither shows nor hides the editor: a layout would show it with a visible area.
    if (editor == nullptr || editor->pageWidget() == nullptr) {
        return;
    }
    const bool hidden = editor->pageWidget()->isHidden();
    if (neighbourPagePlace(editor, area)) {
        editor->pageWidget()->setHidden(hidden);
    }
}

void hideDeviceGroupPage(ITfoDeviceGroup* editor)
{
    if (editor != nullptr) {
        // The page's hide runs its own stop step.
        editor->showPage(false);
    }
}

void updateDeviceGroupPage(ITfoDeviceGroup* editor, DeviceNameList* devices)
{
    if (editor != nullptr) {
        editor->setCameraNames(devices);
    }
}

void placeUserGroupPage(ITfoUserGroup* page, QWidget* area)
{
    if (neighbourPagePlace(page, area)) {
        page->showPage(false);
    }
}
