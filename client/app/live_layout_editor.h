// The layout editor's forms of the live mode's layout controller: the layout manager, the new-layout dialog,
// the name-entry dialog and the event-history settings dialog. Made once with the controller, each without a
// parent, and handed to it (the controller owns them from then on); the manager observes the layout model,
// the OSD style model and the on-screen-message model, the new-layout dialog the layout model and the
// monitors model. The registrations are undone when this goes, which must be before the controller goes:
// the controller deletes its layout model before its forms, and its style models after them.
//
//   LiveLayoutEditor editor(*ctrlLayout);
//   editor.observeMonitors(&monitorsCtrl->model());
//   ctrlLayout->init();
//   ...
//   editor.reset() / ~LiveLayoutEditor();   // before ctrlLayout.reset()
//
// UI thread only.
#pragma once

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
    // Makes the four forms and hands them to the controller, which must outlive this.
    explicit LiveLayoutEditor(TCtrlLayout& layouts);
    // Removes the forms from every model they were registered with.
    ~LiveLayoutEditor();
    LiveLayoutEditor(const LiveLayoutEditor&) = delete;
    LiveLayoutEditor& operator=(const LiveLayoutEditor&) = delete;

    // The new-layout dialog offers the local monitors in use of that model; null: no monitors. Once.
    void observeMonitors(MonitorsModel* monitors);

    // Owned by the controller.
    TfoLayoutManagerView& manager() const { return *manager_; }
    TfoNewLayoutDialog& newLayout() const { return *newLayout_; }
    TfoAddItemDialog& nameDialog() const { return *nameDialog_; }
    TfoEventHistorySettingsDialog& eventHistory() const { return *eventHistory_; }

private:
    void watch(GenericModel& model, GenericView* view);

    TfoLayoutManagerView* manager_ = nullptr;
    TfoNewLayoutDialog* newLayout_ = nullptr;
    TfoAddItemDialog* nameDialog_ = nullptr;
    TfoEventHistorySettingsDialog* eventHistory_ = nullptr;
    // Every (model, view) registration made, undone in reverse order.
    std::vector<std::pair<GenericModel*, GenericView*>> registrations_;
};
