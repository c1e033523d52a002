#include "client/app/live_layout_editor.h"

#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/name_entry_dialog.h"
#include "client/viewer/editor/event_history_dialog.h"
#include "client/viewer/editor/layout_manager_view.h"
#include "client/viewer/editor/new_layout_dialog.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "common/base/models/generic_model.h"

#include <memory>

LiveLayoutEditor::LiveLayoutEditor(TCtrlLayout& layouts)
{
    auto manager = std::make_unique<TfoLayoutManagerView>();
    manager_ = manager.get();
    auto newLayout = std::make_unique<TfoNewLayoutDialog>();
    newLayout_ = newLayout.get();
    newLayout_->init();
    auto nameDialog = std::make_unique<TfoAddItemDialog>();
    nameDialog_ = nameDialog.get();
    auto eventHistory = std::make_unique<TfoEventHistorySettingsDialog>();
    eventHistory_ = eventHistory.get();
    eventHistory_->setWindowFlags(eventHistory_->windowFlags() | Qt::FramelessWindowHint);

    // The manager reads its layout list from the layout model it observes.
    manager_->observe(layouts.layoutModel);
    registrations_.emplace_back(&layouts.layoutModel, manager_);
    if (layouts.osdStyleCtrl) {
        watch(layouts.osdStyleCtrl->styles, manager_);
    }
    if (layouts.osmCtrl) {
        watch(layouts.osmCtrl->model, manager_);
    }
    watch(layouts.layoutModel, newLayout_);

    layouts.layoutManager = std::move(manager);
    layouts.newLayoutDialog = std::move(newLayout);
    layouts.nameDialog = std::move(nameDialog);
    layouts.eventHistorySettings = std::move(eventHistory);
}

LiveLayoutEditor::~LiveLayoutEditor()
{
    for (auto it = registrations_.rbegin(); it != registrations_.rend(); ++it) {
        it->first->removeView(it->second);
    }
}

void LiveLayoutEditor::observeMonitors(MonitorsModel* monitors)
{
    if (monitors == nullptr) {
        return;
    }
    newLayout_->monitorsOf = [monitors](const GenericModel* model, std::vector<NewLayoutMonitor>& list) {
        if (model != monitors) {
            return false;
        }
        for (TKovaMonitor* monitor : monitors->monitors) {
            list.push_back({monitor->name(), monitor->tag(), monitor->kind(), monitor->isActive()});
        }
        return true;
    };
    watch(*monitors, newLayout_);
    // The monitors already there: the model tells only later changes.
    newLayout_->update(monitors);
}

void LiveLayoutEditor::watch(GenericModel& model, GenericView* view)
{
    model.addView(view);
    registrations_.emplace_back(&model, view);
}
