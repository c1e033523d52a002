/*
 * Edits one copy of the event-history settings through a modal form. execute fills the widgets
 * from the copy and runs the dialog; Ok reads the widgets back into the copy before closing, while
 * Cancel leaves it as it was. Two tables tie the widgets to the data: the event groups map check
 * boxes to event names, and rowDevices_ maps list rows to server and device ids. The settings,
 * link targets and device list must therefore be set before execute.
 */
#include "client/viewer/editor/event_history_dialog.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/base/text/text_conversions.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include "ui_event_history_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QListWidgetItem>

#include <algorithm>
#include <initializer_list>

namespace {

// An event box, the names Ok writes for it, and the names that show it checked.
struct HistoryEventGroup {
    // Must equal the object name of a QCheckBox in the form, since fill and read find the box by
    // this text and use the result directly.
    const char* box;
    std::initializer_list<const char*> names;
    std::initializer_list<const char*> shownBy;
};

// The two name lists may differ: cxQuiro is ticked by QuiroRule1 alone, but Ok writes all seven of
// its names. A name that appears in no group is not kept by Ok, because read rebuilds the event
// list from this table.
const HistoryEventGroup kHistoryEventGroups[] = {
    {"cxMotion", {"Motion"}, {"Motion"}},
    {"cxQuiro",
     {"QuiroRule1", "QuiroRule2", "QuiroRule3", "QuiroRule4", "QuiroRule5", "ObservisionEvent", "PelmarVCA"},
     {"QuiroRule1"}},
    {"cxFaceFaceFound", {"MivelFaceFound", "FaceFound"}, {"MivelFaceFound", "FaceFound"}},
    {"cxFaceMatch", {"FaceMatch"}, {"FaceMatch"}},
    {"cxPlavikLicensePlateFound",
     {"PlavikLicensePlateFound", "LicensePlateFound"},
     {"PlavikLicensePlateFound", "LicensePlateFound"}},
    {"cxPlavikMatch", {"PlavikMatch", "LicensePlateMatch"}, {"PlavikMatch", "LicensePlateMatch"}},
    {"cxLicensePlateNotRead", {"LicensePlateNotRead"}, {"LicensePlateNotRead"}},
    {"cxLicensePlateNotFound", {"LicensePlateNotFound"}, {"LicensePlateNotFound"}},
    {"cxSpeed", {"Speed"}, {"Speed"}},
    {"cxSarnel", {"SarnelDetected"}, {"SarnelDetected"}},
    {"cxGenericEvent", {"GenericEvent"}, {"GenericEvent"}},
    {"cxDorsk", {"Dorsk"}, {"Dorsk"}},
    {"cxCitilog",
     {"CitilogAlarm", "CitilogMeasure", "CitilogVehicle", "CitilogConnection"},
     {"CitilogAlarm", "CitilogMeasure", "CitilogVehicle", "CitilogConnection"}},
};

QString historyText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Decimal digits with an optional sign, nothing else; 0 otherwise.
int historyNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

}  // namespace

TfoEventHistorySettingsDialog::TfoEventHistorySettingsDialog(QWidget* parent)
    : QCustomDialog(parent), ui_(std::make_unique<Ui_foEventHistorySettings>())
{
    ui_->setupUi(this);
    new DragEventFilter(ui_->laTitleBar, this);
}

TfoEventHistorySettingsDialog::~TfoEventHistorySettingsDialog() = default;

void TfoEventHistorySettingsDialog::setSettings(const EventHistorySettings& settings)
{
    settings_ = settings;
}

void TfoEventHistorySettingsDialog::setLinkTargets(const std::vector<std::string>& targets)
{
    linkTargets.lines.clear();
    for (const std::string& target : targets) {
        linkTargets.add(target);
    }
}

bool TfoEventHistorySettingsDialog::execute()
{
    // Filling comes first on each run, so edits left in the widgets by a cancelled run are
    // replaced by the stored settings.
    fill();
    return modal_dialogs::runModal(*this) == QDialog::Accepted;
}

void TfoEventHistorySettingsDialog::fill()
{
    ui_->edId->setText(historyText(kova::intToStr(settings_.historyId)));

    ui_->cbLinkTo->clear();
    ui_->cbLinkTo->addItem("0");
    for (const std::string& target : linkTargets.lines) {
        ui_->cbLinkTo->addItem(historyText(target));
    }
    // A link number that is not among the offered texts gives index -1, which leaves no entry
    // selected.
    ui_->cbLinkTo->setCurrentIndex(ui_->cbLinkTo->findText(QString::number(settings_.linkId), Qt::MatchExactly));

    ui_->lwEnabledDevices->clear();
    // Cleared together with the list widget, because entry n of rowDevices_ must describe row n.
    rowDevices_.clear();
    if (devices_ != nullptr) {
        // The list is read under its shared lock, never held across the modal run.
        devices_->lockShared();
        for (int32_t index = 0; index < devices_->count(); ++index) {
            const vms_common::kova_core::TDeviceSettings* device = devices_->get(index);
            // Skipped before either the row or its id pair is added, so that both stay aligned.
            if (device == nullptr) {
                continue;
            }
            // Passing the list widget as parent appends the row and gives the widget ownership;
            // clear() deletes it on the next fill.
            auto* row = new QListWidgetItem(historyText(device->getDisplayName()), ui_->lwEnabledDevices);
            row->setData(Qt::CheckStateRole, Qt::Unchecked);
            rowDevices_.emplace_back(device->serverId, device->id->getValue());
        }
        devices_->unlockShared();
    }
    // The two id vectors are parallel, and entries beyond the shorter one are ignored. With server
    // ids {1, 1} and device ids {7}, only the pair (1, 7) is looked up. A pair that matches no row
    // ticks nothing.
    const size_t pairs = std::min(settings_.serverIds.size(), settings_.deviceIds.size());
    for (size_t i = 0; i < pairs; ++i) {
        for (size_t row = 0; row < rowDevices_.size(); ++row) {
            if (rowDevices_[row] == std::make_pair(settings_.serverIds[i], settings_.deviceIds[i])) {
                ui_->lwEnabledDevices->item(static_cast<int>(row))->setData(Qt::CheckStateRole, Qt::Checked);
            }
        }
    }
    // Starts true, so an empty device list also shows "select all" as checked.
    bool all = true;
    for (int row = 0; row < ui_->lwEnabledDevices->count(); ++row) {
        all = all && ui_->lwEnabledDevices->item(row)->checkState() != Qt::Unchecked;
    }
    ui_->cbSelectAll->setChecked(all);

    // Every box on every run, so nothing is left over from the previous panel.
    for (const HistoryEventGroup& group : kHistoryEventGroups) {
        bool shown = false;
        for (const char* name : group.shownBy) {
            // One matching name is enough to tick the box; indexOf gives a negative result for a
            // name that is not in the list.
            shown = shown || settings_.enabledEvents.indexOf(name) >= 0;
        }
        findChild<QCheckBox*>(group.box)->setChecked(shown);
    }
}

// Rebuilds the device ids and event names from the widgets alone, so a stored device without a row
// is dropped on Ok. Both id vectors are filled in the same step, which keeps them parallel.
// Settings fields that are not assigned here keep their values.
void TfoEventHistorySettingsDialog::read()
{
    settings_.serverIds.clear();
    settings_.deviceIds.clear();
    settings_.enabledEvents.lines.clear();
    settings_.historyId = historyNumber(ui_->edId->text());
    settings_.linkId = historyNumber(ui_->cbLinkTo->currentText());
    // Bounded by both counts, so neither the widget nor rowDevices_ is indexed past its end.
    const size_t rows = std::min(static_cast<size_t>(ui_->lwEnabledDevices->count()), rowDevices_.size());
    for (size_t row = 0; row < rows; ++row) {
        if (ui_->lwEnabledDevices->item(static_cast<int>(row))->data(Qt::CheckStateRole).toInt() == Qt::Checked) {
            settings_.serverIds.push_back(rowDevices_[row].first);
            settings_.deviceIds.push_back(rowDevices_[row].second);
        }
    }
    for (const HistoryEventGroup& group : kHistoryEventGroups) {
        if (findChild<QCheckBox*>(group.box)->isChecked()) {
            for (const char* name : group.names) {
                settings_.enabledEvents.add(name);
            }
        }
    }
}

void TfoEventHistorySettingsDialog::on_btOk_clicked()
{
    // Must run before done, because execute returns true after it and the caller then takes the
    // settings.
    read();
    done(QDialog::Accepted);
}

void TfoEventHistorySettingsDialog::on_btCancel_clicked()
{
    done(QDialog::Rejected);
}

void TfoEventHistorySettingsDialog::on_cbSelectAll_clicked()
{
    // Bound to clicked, which setChecked does not emit, so fill can set this box without
    // overwriting the device ticks it has just restored.
    const Qt::CheckState state = ui_->cbSelectAll->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int row = 0; row < ui_->lwEnabledDevices->count(); ++row) {
        ui_->lwEnabledDevices->item(row)->setData(Qt::CheckStateRole, state);
    }
}

void TfoEventHistorySettingsDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Reloads the Designer texts in the new language while the dialog stays open; fill is not
        // run again, so device ticks made so far remain.
        ui_->retranslateUi(this);
    }
}
