// The layout editor's forms of the live mode's layout controller: the layout manager, the new-layout dialog,
// the name-entry dialog and the event-history settings dialog, each without a parent and owned by the
// controller once handed to it. The three dialogs are made with this; the manager, the largest form of the
// client, is made by the controller when its editor first needs it (TCtrlLayout::layoutManagerForm), through
// the way this gives it. The manager observes the layout model, the OSD style model and the
// on-screen-message model, the new-layout dialog the layout model and the monitors model. The registrations
// are undone when this goes, which must be before the controller goes: the controller deletes its layout
// model before its forms, and its style models after them.
//
//   LiveLayoutEditor editor(*ctrlLayout);
//   editor.observeMonitors(&monitorsCtrl->model());
//   editor.whenManagerMade([&](TfoLayoutManagerView& manager) { multi.setLayoutManager(&manager); });
//   ctrlLayout->init();
//   ...
//   editor.reset() / ~LiveLayoutEditor();   // before ctrlLayout.reset()
//
// UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class GenericModel;
class GenericView;
class MonitorsModel;
class TCtrlLayout;
class TfoAddItemDialog;
class TfoEventHistorySettingsDialog;
class TfoLayoutManagerView;
class TfoNewLayoutDialog;

class LiveLayoutEditor {
public:
    // Makes the three dialogs and hands them to the controller, which must outlive this, with the way to
    // make the manager.
    explicit LiveLayoutEditor(TCtrlLayout& layouts);
    // Removes the forms from every model they were registered with; the controller makes no manager after.
    ~LiveLayoutEditor();
    LiveLayoutEditor(const LiveLayoutEditor&) = delete;
    LiveLayoutEditor& operator=(const LiveLayoutEditor&) = delete;

    // The new-layout dialog offers the local monitors in use of that model; null: no monitors. Once.
    void observeMonitors(MonitorsModel* monitors);

    // Runs with the manager once it is made (at once when it already is); in the order given.
    void whenManagerMade(std::function<void(TfoLayoutManagerView& manager)> made);

    // Owned by the controller; the manager is null until the controller made it.
    TfoLayoutManagerView* manager() const { return manager_; }
    TfoNewLayoutDialog& newLayout() const { return *newLayout_; }
    TfoAddItemDialog& nameDialog() const { return *nameDialog_; }
    TfoEventHistorySettingsDialog& eventHistory() const { return *eventHistory_; }

private:
    std::unique_ptr<TfoLayoutManagerView> makeManager();
    void watch(GenericModel& model, GenericView* view);

    TCtrlLayout& layouts_;
    std::vector<std::function<void(TfoLayoutManagerView& manager)>> managerMade_;

    TfoLayoutManagerView* manager_ = nullptr;
    TfoNewLayoutDialog* newLayout_ = nullptr;
    TfoAddItemDialog* nameDialog_ = nullptr;
    TfoEventHistorySettingsDialog* eventHistory_ = nullptr;
    // Every (model, view) registration made, undone in reverse order.
    std::vector<std::pair<GenericModel*, GenericView*>> registrations_;
};
