#include "client/export/status/export_status_dialog.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/system/datetime/date_time.h"

#include "ui_export_status_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <string>

namespace {

// The text shown when a step starts, translated in context "Export"; null for steps without one.
const char* exportStatusStepText(int32_t stepId)
{
    switch (stepId) {
    case 2:
        return QT_TRANSLATE_NOOP("Export", "Setup Location");
    case 3:
        return QT_TRANSLATE_NOOP("Export", "Exporting Player");
    case 5:
        return QT_TRANSLATE_NOOP("Export", "Copy data to location");
    case 8:
        return QT_TRANSLATE_NOOP("Export", "Copy data");
    case 9:
        return QT_TRANSLATE_NOOP("Export", "Compressing data");
    case 10:
        return QT_TRANSLATE_NOOP("Export", "Creating pdf");
    default:
        return nullptr;
    }
}

QString exportStatusMebibytes(uint64_t bytes)
{
    return QString::number(bytes >> 20);
}

}  // namespace

TfoExportStatus::TfoExportStatus(QWidget* parent) : QCustomDialog(parent), ui_(new Ui_foExportStatus)
{
    ui_->setupUi(this);
    new DragEventFilter(ui_->laTitleBar, this);
}

TfoExportStatus::~TfoExportStatus()
{
    delete ui_;
}

void TfoExportStatus::init()
{
    setWindowFlags(Qt::FramelessWindowHint);
}

void TfoExportStatus::setExportRange(const kova::TDateTime& start, const kova::TDateTime& end)
{
    const std::string text = start.utcToLocal().toString(0) + " - " + end.utcToLocal().toString(0);
    ui_->laExportRangeValue->setText(QString::fromStdString(text));
}

void TfoExportStatus::setDestinationDrive(const std::string& destination)
{
    ui_->laDestinationDriveValue->setText(QString::fromStdString(destination));
}

void TfoExportStatus::setMediumType(const std::string& medium)
{
    ui_->laMediumTypeValue->setText(QString::fromStdString(medium));
}

void TfoExportStatus::setTotalDataSize(uint64_t bytes)
{
    ui_->laTotalDatasizeValue->setText(exportStatusMebibytes(bytes));
}

void TfoExportStatus::setTotalSpace(uint64_t bytes)
{
    ui_->laTotalDiskSizeValue->setText(exportStatusMebibytes(bytes));
}

void TfoExportStatus::setAvailableSpace(uint64_t bytes)
{
    ui_->laFreeSpaceValue->setText(exportStatusMebibytes(bytes));
}

void TfoExportStatus::setUsedSpace(uint64_t bytes)
{
    ui_->laUsedSpaceValue->setText(exportStatusMebibytes(bytes));
}

void TfoExportStatus::onExportMessage(int32_t stepId, int32_t code, int32_t value)
{
    QProgressBar* bar = ui_->progressBar;
    switch (code) {
    case StepStarted:
        setStepText(stepId, value);
        break;
    case StepRange:
        bar->setRange(0, value);
        bar->setValue(0);
        if (stepId == 1 || stepId == 7) {
            stepCount_ = value;
        }
        break;
    case RunStopped:
    case StepProgress:
        // A value outside the bar's range leaves the bar as it is.
        bar->setValue(value);
        break;
    case StepFinished:
        bar->setValue(bar->maximum());
        break;
    case StepFailed:
        bar->setValue(0);
        break;
    default:
        break;
    }
}

void TfoExportStatus::setStepText(int32_t stepId, int32_t runningNumber)
{
    const char* source = exportStatusStepText(stepId);
    if (source == nullptr) {
        return;
    }
    const QString text = QCoreApplication::translate("Export", source);
    if (text.isEmpty()) {
        return;
    }
    // The trailing blank belongs to the label's text.
    ui_->stepStatus->setText(QStringLiteral("%1 (%2/%3) ").arg(text).arg(runningNumber).arg(stepCount_));
}

void TfoExportStatus::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The step label and the figures are not translated texts of the form: they keep what the run set
        // (the step label changes with the next step).
        ui_->retranslateUi(this);
        return;
    }
    QCustomDialog::changeEvent(event);
}

void TfoExportStatus::on_btAbort_clicked()
{
    if (abortHandler) {
        abortHandler();
    }
}

void TfoExportStatus::on_btClose_clicked()
{
    done(0);
}
