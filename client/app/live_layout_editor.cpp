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

LiveLayoutEditor::LiveLayoutEditor(TCtrlLayout& layouts) : layouts_(layouts)
{
    auto newLayout = std::make_unique<TfoNewLayoutDialog>();
    newLayout_ = newLayout.get();
    newLayout_->init();
    auto nameDialog = std::make_unique<TfoAddItemDialog>();
    nameDialog_ = nameDialog.get();
    auto eventHistory = std::make_unique<TfoEventHistorySettingsDialog>();
    eventHistory_ = eventHistory.get();
    eventHistory_->setWindowFlags(eventHistory_->windowFlags() | Qt::FramelessWindowHint);
    watch(layouts.hooks().layoutModel, newLayout_);

    LayoutEditorFormSet forms;
    forms.makeLayoutManager = [this] { return std::unique_ptr<TfoLayoutManager>(makeManager()); };
    forms.newLayoutDialog = std::move(newLayout);
    forms.nameDialog = std::move(nameDialog);
    forms.eventHistorySettings = std::move(eventHistory);
    layouts.setEditorForms(std::move(forms));
}

LiveLayoutEditor::~LiveLayoutEditor()
{
    layouts_.dropLayoutManagerMaker();
    for (auto it = registrations_.rbegin(); it != registrations_.rend(); ++it) {
        it->first->removeView(it->second);
    }
}

std::unique_ptr<TfoLayoutManagerView> LiveLayoutEditor::makeManager()
{
    auto manager = std::make_unique<TfoLayoutManagerView>();
    manager_ = manager.get();
    // The manager reads its layout list from the layout model it observes; made late, it takes what the
    // three models hold now.
    manager_->observe(layouts_.hooks().layoutModel);
    registrations_.emplace_back(&layouts_.hooks().layoutModel, manager_);
    manager_->update(&layouts_.hooks().layoutModel);
    if (layouts_.hooks().osdStyleCtrl) {
        watch(layouts_.hooks().osdStyleCtrl->styles, manager_);
        manager_->update(&layouts_.hooks().osdStyleCtrl->styles);
    }
    if (layouts_.hooks().osmCtrl) {
        watch(layouts_.hooks().osmCtrl->model, manager_);
        manager_->update(&layouts_.hooks().osmCtrl->model);
    }
    for (const auto& made : managerMade_) {
        made(*manager_);
    }
    return manager;
}

void LiveLayoutEditor::whenManagerMade(std::function<void(TfoLayoutManagerView& manager)> made)
{
    if (!made) {
        return;
    }
    if (manager_ != nullptr) {
        made(*manager_);
    }
    managerMade_.push_back(std::move(made));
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
