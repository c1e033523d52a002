/*
 * Shows one event in form fields, checks them after each change and reports how the dialog was
 * closed. setModel() and changes of the model lead to update(), which writes only the fields that
 * differ; the widgets' signals then reach refreshValidation(), which asks the validator and sets
 * the error text and the buttons. The closing buttons store action_ before they end exec(), and
 * values() returns the fields together with that action. Nothing here writes back to the observed
 * model.
 */
#include "client/plugins/calendar/plugin_calendar_event_dialog.h"

#include <QCheckBox>
#include <QEvent>

#include "client/widgets/dialogs/drag_event_filter.h"

#include "ui_plugin_calendar_event_dialog.h"

namespace {

// The date editors take no dates outside the range the plug-in's 32-bit times hold.
const QDate kPcedFirstDate(1970, 1, 1);
// Signed 32-bit seconds since 1970 run out on 19 January 2038 at 03:14:07 UTC, so the 18th is the
// last whole day.
const QDate kPcedLastDate(2038, 1, 18);

// Seconds and milliseconds are set to 0, so a time read from the fields is exact to the minute
// only: 10:00:30 in a model comes back as 10:00:00.
kova::TDateTime pcedDateTime(const QDate& date, const QTime& time)
{
    kova::TDateTime value;
    value.encodeDateTime(static_cast<uint16_t>(date.year()), static_cast<uint16_t>(date.month()),
                         static_cast<uint16_t>(date.day()), static_cast<uint16_t>(time.hour()),
                         static_cast<uint16_t>(time.minute()), 0, 0);
    return value;
}

QDate pcedDate(const kova::TDateTime& value)
{
    return QDate(value.year(), value.month(), value.day());
}

QTime pcedTime(const kova::TDateTime& value)
{
    return QTime(value.hour(), value.minute(), 0);
}

}  // namespace

PluginCalendarEventDialog::PluginCalendarEventDialog(IPluginCalendarMacroCtrl& macroCtrl)
    : QCustomDialog(nullptr), macroCtrl_(macroCtrl), form_(new Ui_PluginCalendarEventDialog)
{
    form_->setupUi(this);
    new DragEventFilter(form_->laTitleBar, this);
    setWindowFlags(Qt::FramelessWindowHint);
    setMinimumSize(500, 400);
    reset();
    for (QDateEdit* edit : {form_->dpStartDate, form_->dpEndDate, form_->dpUntil}) {
        edit->setDateRange(kPcedFirstDate, kPcedLastDate);
    }
    // These editors and the weekday boxes share one slot per kind, which setupUi's connection by
    // object name cannot provide, so they are connected by hand. This comes after reset(), so the
    // defaults do not run these two slots.
    for (QDateTimeEdit* edit :
         {static_cast<QDateTimeEdit*>(form_->dpStartDate), static_cast<QDateTimeEdit*>(form_->dpStartTime),
          static_cast<QDateTimeEdit*>(form_->dpEndDate), static_cast<QDateTimeEdit*>(form_->dpEndTime),
          static_cast<QDateTimeEdit*>(form_->dpUntil)}) {
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, &PluginCalendarEventDialog::onDateTimeChanged);
    }
    for (const auto& box : weekdayBoxes()) {
        connect(box.first, &QCheckBox::toggled, this, &PluginCalendarEventDialog::onCheckBoxChanged);
    }
    refreshValidation();
}

PluginCalendarEventDialog::~PluginCalendarEventDialog()
{
    // The model is still used here, so it must outlive the dialog or be released with
    // setModel(nullptr) first.
    if (model_ != nullptr) {
        model_->removeView(this);
    }
    delete form_;
}

std::vector<std::pair<QCheckBox*, int>> PluginCalendarEventDialog::weekdayBoxes() const
{
    // The numbers follow kova::TDateTime::dayOfWeek, with Sunday as 1, although Sunday stands
    // last. This order is also the order of values().weekdays: Sunday and Monday checked give 2,
    // 1.
    return {{form_->cxMonday, 2}, {form_->cxTuesday, 3},  {form_->cxWednesday, 4}, {form_->cxThursday, 5},
            {form_->cxFriday, 6}, {form_->cxSaturday, 7}, {form_->cxSunday, 1}};
}

std::string PluginCalendarEventDialog::summaryText() const
{
    return form_->edSummary->text().toUtf8().toStdString();
}

void PluginCalendarEventDialog::setModel(PluginCalendarEventModel* model)
{
    if (model_ != nullptr) {
        model_->removeView(this);
    }
    model_ = model;
    if (model_ != nullptr) {
        model_->addView(this);
    }
    update(model_);
}

void PluginCalendarEventDialog::update(const GenericModel*)
{
    // A snapshot taken before any field is written. The fields are compared with it below, not
    // with what the signal handlers change in the meantime.
    const PluginCalendarEventModel current = values();
    if (model_ == nullptr) {
        reset();
        return;
    }
    const PluginCalendarEventModel& model = *model_;
    if (model == current) {
        return;
    }
    if (model.summary != current.summary) {
        form_->edSummary->setText(QString::fromUtf8(model.summary.data(), static_cast<int>(model.summary.size())));
    }
    // Each setter can fire a validation while the fields are half filled, for example with the new
    // start but the old end. Such a message is passing; execute() validates again once the fields
    // are complete.
    if (model.start != current.start) {
        form_->dpStartDate->setDate(pcedDate(model.start));
        form_->dpStartTime->setTime(pcedTime(model.start));
    }
    if (model.end != current.end) {
        form_->dpEndDate->setDate(pcedDate(model.end));
        form_->dpEndTime->setTime(pcedTime(model.end));
    }
    if (model.frequency != current.frequency) {
        // The combo box counts from 0 and the model from 1: weekly is frequency 2 and index 1. An
        // unset frequency of 0 gives index -1, no selection, which values() reads back as 0.
        form_->cbFrequency->setCurrentIndex(model.frequency - 1);
    }
    if (model.interval != current.interval) {
        form_->sbInterval->setValue(model.interval);
    }
    if (model.rangeEnd != current.rangeEnd) {
        // A value other than 2 or 3, including the unset 0, selects Never.
        QRadioButton* button = model.rangeEnd == 2   ? form_->rbRangeEndBy
                               : model.rangeEnd == 3 ? form_->rbRangeEndAfter
                                                     : form_->rbRangeEndNever;
        button->setChecked(true);
    }
    if (model.until != current.until) {
        form_->dpUntil->setDate(pcedDate(model.until));
    }
    if (model.count != current.count) {
        form_->sbCount->setValue(model.count);
    }
    if (model.weekdays != current.weekdays) {
        const auto boxes = weekdayBoxes();
        if (model.weekdays.empty()) {
            for (const auto& box : boxes) {
                box.first->setChecked(false);
            }
        }
        for (int weekday : model.weekdays) {
            for (const auto& box : boxes) {
                if (box.second == weekday) {
                    box.first->setChecked(true);
                }
            }
        }
    }
}

bool PluginCalendarEventDialog::execute(bool isNew)
{
    form_->btDelete1->setEnabled(!isNew);
    // Needed even if no field has changed: the validator may have been set after construction, and
    // setModel() fires no signal when the fields already match.
    refreshValidation();
    // Save and Delete both end with Accepted, so the caller has to look at action() to tell them
    // apart.
    return exec() == QDialog::Accepted;
}

PluginCalendarEventModel PluginCalendarEventDialog::values() const
{
    PluginCalendarEventModel event;
    event.summary = summaryText();
    event.start = pcedDateTime(form_->dpStartDate->date(), form_->dpStartTime->time());
    event.end = pcedDateTime(form_->dpEndDate->date(), form_->dpEndTime->time());
    event.frequency = form_->cbFrequency->currentIndex() + 1;
    event.interval = form_->sbInterval->value();
    event.rangeEnd = form_->rbRangeEndNever->isChecked()   ? 1
                     : form_->rbRangeEndBy->isChecked()    ? 2
                     : form_->rbRangeEndAfter->isChecked() ? 3
                                                           : 0;
    const QDate until = form_->dpUntil->date();
    // Only the date is encoded, so the limit is the beginning of the chosen day, 00:00.
    event.until.encodeDate(static_cast<uint16_t>(until.year()), static_cast<uint16_t>(until.month()),
                           static_cast<uint16_t>(until.day()));
    event.count = form_->sbCount->value();
    for (const auto& box : weekdayBoxes()) {
        if (box.first->isChecked()) {
            event.weekdays.push_back(box.second);
        }
    }
    event.action = action_;
    return event;
}

void PluginCalendarEventDialog::reset()
{
    form_->edSummary->setText(tr("Event Summary"));
    form_->cbFrequency->setCurrentIndex(0);
    const QDate today = QDate::currentDate();
    // Start and end are both today at 00:00, which PluginCalendarEventModel::validate() turns down
    // until the end is moved later.
    form_->dpStartDate->setDate(today);
    form_->dpEndDate->setDate(today);
    form_->dpUntil->setDate(today);
    form_->dpStartTime->setTime(QTime(0, 0));
    form_->dpEndTime->setTime(QTime(0, 0));
    for (const auto& box : weekdayBoxes()) {
        box.first->setChecked(false);
    }
    form_->rbRangeEndBy->setChecked(false);
    form_->rbRangeEndAfter->setChecked(false);
    form_->rbRangeEndNever->setChecked(true);
    form_->sbInterval->setValue(0);
    form_->sbCount->setValue(0);
    // Set directly, since the setters above emit no signal when the value is already the default,
    // and the slots that normally adjust these widgets would then not run.
    form_->paWeekdays->hide();
    form_->dpUntil->setEnabled(false);
    form_->sbCount->setEnabled(false);
}

void PluginCalendarEventDialog::refreshValidation()
{
    const std::string message = validator ? validator() : std::string();
    // The text is compared, so the validator has to return kDuplicateSummary unchanged. With
    // another message, such as an end before the start, Save is disabled but the macros can still
    // be opened.
    const bool macrosUsable = message != kDuplicateSummary;
    for (QPushButton* button :
         {static_cast<QPushButton*>(form_->btServerMacroStart), static_cast<QPushButton*>(form_->btServerMacroEnd),
          static_cast<QPushButton*>(form_->btViewerMacroStart), static_cast<QPushButton*>(form_->btViewerMacroEnd)}) {
        button->setEnabled(macrosUsable);
    }
    form_->btSave->setEnabled(message.empty());
    form_->laError->setVisible(!message.empty());
    form_->laError->setText(QString::fromUtf8(message.data(), static_cast<int>(message.size())));
}

void PluginCalendarEventDialog::reject()
{
    // Escape reaches this override through QDialog, as Cancel does through its slot. Clearing the
    // action keeps the result of an earlier run out of values().
    action_ = 0;
    QCustomDialog::reject();
}

void PluginCalendarEventDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
        return;
    }
    QCustomDialog::changeEvent(event);
}

void PluginCalendarEventDialog::on_btSave_clicked()
{
    action_ = 1;
    accept();
}

void PluginCalendarEventDialog::on_btCancel_clicked()
{
    reject();
}

void PluginCalendarEventDialog::on_btDelete1_clicked()
{
    // Validation does not touch the Delete button, so an existing event can be deleted while its
    // fields are invalid.
    action_ = 2;
    accept();
}

void PluginCalendarEventDialog::on_btServerMacroStart_clicked()
{
    // The macro is named after the text in the field at the moment of the click, saved or not, and
    // the dialog stays open.
    macroCtrl_.editServerMacro(kPluginCalendarServerMacroStart, summaryText());
}

void PluginCalendarEventDialog::on_btServerMacroEnd_clicked()
{
    macroCtrl_.editServerMacro(kPluginCalendarServerMacroEnd, summaryText());
}

void PluginCalendarEventDialog::on_btViewerMacroStart_clicked()
{
    macroCtrl_.editViewerMacro(kPluginCalendarViewerMacroStart, summaryText());
}

void PluginCalendarEventDialog::on_btViewerMacroEnd_clicked()
{
    macroCtrl_.editViewerMacro(kPluginCalendarViewerMacroEnd, summaryText());
}

void PluginCalendarEventDialog::on_cbFrequency_currentIndexChanged(int index)
{
    form_->paWeekdays->setVisible(index == 1);
    // isVisible is also false while the dialog itself is hidden: the weekday list is written after the
    // frequency when the dialog is filled from a model, so nothing is lost then.
    if (!form_->paWeekdays->isVisible()) {
        for (const auto& box : weekdayBoxes()) {
            box.first->setChecked(false);
        }
    }
    refreshValidation();
}

void PluginCalendarEventDialog::on_rbRangeEndNever_toggled(bool checked)
{
    // When Never replaces By, Qt first reports By as unchecked, whose slot enables the count; this
    // slot runs after it and disables both fields. Being unchecked needs no action, as the newly
    // checked button's slot sets the fields.
    if (checked) {
        form_->dpUntil->setEnabled(false);
        form_->sbCount->setEnabled(false);
    }
    refreshValidation();
}

void PluginCalendarEventDialog::on_rbRangeEndBy_toggled(bool checked)
{
    form_->dpUntil->setEnabled(checked);
    form_->sbCount->setEnabled(!checked);
    refreshValidation();
}

void PluginCalendarEventDialog::on_rbRangeEndAfter_toggled(bool checked)
{
    form_->sbCount->setEnabled(checked);
    form_->dpUntil->setEnabled(!checked);
    refreshValidation();
}

void PluginCalendarEventDialog::on_edSummary_textChanged(const QString&)
{
    refreshValidation();
}

void PluginCalendarEventDialog::on_sbInterval_valueChanged(int)
{
    refreshValidation();
}

void PluginCalendarEventDialog::on_sbCount_valueChanged(int)
{
    refreshValidation();
}

void PluginCalendarEventDialog::onCheckBoxChanged(bool)
{
    refreshValidation();
}

void PluginCalendarEventDialog::onDateTimeChanged(const QDateTime&)
{
    refreshValidation();
}
