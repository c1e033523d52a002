// The modal dialog in which the operator makes, changes or deletes one event of the calendar plug-in:
// summary, start and end, recurrence (frequency, interval, weekdays of a weekly event), the end of the
// recurrence, and the buttons that open the event's four macros. It validates live: after every change it
// asks its validator for a message, shows it and enables Save only without one.
//
//   PluginCalendarEventDialog dialog(macroCtrl);
//   dialog.validator = [&] { return controller.check(dialog.values()); };
//   dialog.setModel(&event);                  // fills the fields from the model
//   if (dialog.execute(event.id == 0)) use(dialog.values());   // Save (action 1) or Delete (action 2)
//   dialog.setModel(nullptr);                 // back to the defaults
//
// Frameless, dragged by its title; closed only by its buttons and Escape (which cancels). UI thread only.
#pragma once

#include <QDateTime>

#include <functional>
#include <string>

#include "client/plugins/calendar/plugin_calendar_macro_ctrl.h"
#include "client/plugins/calendar/plugin_calendar_models.h"
#include "client/widgets/base/custom_dialog.h"
#include "common/base/models/generic_model.h"

class QCheckBox;
class Ui_PluginCalendarEventDialog;

class PluginCalendarEventDialog : public QCustomDialog, public GenericView {
    Q_OBJECT

public:
    // The message that also disables the macro buttons: their names would be another event's.
    static constexpr const char* kDuplicateSummary = "Summary name already exists";

    // A top-level dialog. The macro controller is not owned and outlives the dialog.
    explicit PluginCalendarEventDialog(IPluginCalendarMacroCtrl& macroCtrl);
    ~PluginCalendarEventDialog() override;

    // Leaves the previous model's observers, observes this one (not owned; null: none) and refreshes; a
    // null model therefore puts every field back to its default.
    void setModel(PluginCalendarEventModel* model);
    void update(const GenericModel* model) override;
    using GenericView::update;

    // Runs the dialog modally (Delete enabled only when the event is not new); true for Save or Delete.
    bool execute(bool isNew);
    // The fields as an event model, with the action of the last close; the observed model is not touched.
    PluginCalendarEventModel values() const;
    // Every field to its default.
    void reset();
    // Asks the validator and shows its message; Save is enabled only without one.
    void refreshValidation();

    // 0 cancel, 1 save, 2 delete.
    int action() const { return action_; }
    Ui_PluginCalendarEventDialog* form() const { return form_; }

    // The current validation message; empty: the event is valid. Unset: always valid.
    std::function<std::string()> validator;

public slots:
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btSave_clicked();
    void on_btCancel_clicked();
    void on_btDelete1_clicked();
    void on_btServerMacroStart_clicked();
    void on_btServerMacroEnd_clicked();
    void on_btViewerMacroStart_clicked();
    void on_btViewerMacroEnd_clicked();
    void on_cbFrequency_currentIndexChanged(int index);
    void on_rbRangeEndNever_toggled(bool checked);
    void on_rbRangeEndBy_toggled(bool checked);
    void on_rbRangeEndAfter_toggled(bool checked);
    void on_edSummary_textChanged(const QString& text);
    void on_sbInterval_valueChanged(int value);
    void on_sbCount_valueChanged(int value);
    void onCheckBoxChanged(bool checked);
    void onDateTimeChanged(const QDateTime& value);

private:
    // The weekday boxes with their weekday numbers, Monday first.
    std::vector<std::pair<QCheckBox*, int>> weekdayBoxes() const;
    std::string summaryText() const;

    IPluginCalendarMacroCtrl& macroCtrl_;
    Ui_PluginCalendarEventDialog* form_;  // Owned; its widgets are the dialog's children.
    PluginCalendarEventModel* model_ = nullptr;  // Not owned.
    int action_ = 0;
};
