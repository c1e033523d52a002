#include "client/export/tags/add_video_tag_dialog.h"

#include "client/widgets/controls/custom_date_time_edit.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/model/functions/model_functions.h"
#include "common/system/datetime/date_time.h"

#include "ui_add_video_tag_dialog.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QPalette>

TfoAddVideotagDlg::TfoAddVideotagDlg(QWidget* parent) : QCustomDialog(parent), ui_(new Ui_foAddVideotagDlg)
{
    ui_->setupUi(this);
    ui_->laTitleBar->setText(windowTitle());
    const QColor valueColour(163, 160, 157);
    for (QLabel* label : {ui_->laCameraNameValue, ui_->laServerNameValue}) {
        QPalette palette = label->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::WindowText, valueColour);
        }
        label->setPalette(palette);
    }
    new DragEventFilter(ui_->laTitleBar, this);
}

TfoAddVideotagDlg::~TfoAddVideotagDlg()
{
    delete ui_;
}

void TfoAddVideotagDlg::init()
{
    setWindowFlags(Qt::FramelessWindowHint);
    // The system's date-time pattern; without a readable locale the form's own pattern stays.
    const std::string date = kova::localeInfo(kova::LOCALE_ITEM_SHORT_DATE);
    const std::string time = kova::localeInfo(kova::LOCALE_ITEM_TIME_FORMAT);
    if (!date.empty() && !time.empty() && date != "----" && time != "----") {
        std::string format = date + " " + time;
        vms_common::kova_core::toQtTimeFormat(format);
        ui_->dtStartTime->setDisplayFormat(QString::fromStdString(format));
        ui_->dtEndTime->setDisplayFormat(QString::fromStdString(format));
    }
}

void TfoAddVideotagDlg::clear()
{
    ui_->laCameraNameValue->clear();
    ui_->laServerNameValue->clear();
    ui_->dtStartTime->clear();
    ui_->dtEndTime->clear();
    ui_->edTitle->clear();
    ui_->meComments->clear();
    ui_->cxIncludeBookmark->setChecked(false);
    ui_->laDateTimeWarning->setText(QString());
}

void TfoAddVideotagDlg::setStartDateTime(const kova::TDateTime& utc)
{
    ui_->dtStartTime->setDateTime(toQDateTime(utc.utcToLocal()));
}

void TfoAddVideotagDlg::setEndDateTime(const kova::TDateTime& utc)
{
    ui_->dtEndTime->setDateTime(toQDateTime(utc.utcToLocal()));
}

void TfoAddVideotagDlg::setCameraName(const std::string& name)
{
    ui_->laCameraNameValue->setText(QString::fromStdString(name));
}

void TfoAddVideotagDlg::setServerName(const std::string& name)
{
    ui_->laServerNameValue->setText(QString::fromStdString(name));
}

kova::TDateTime TfoAddVideotagDlg::getStartDateTime() const
{
    return toTDateTime(ui_->dtStartTime->dateTime()).localToUtc();
}

kova::TDateTime TfoAddVideotagDlg::getEndDateTime() const
{
    return toTDateTime(ui_->dtEndTime->dateTime()).localToUtc();
}

std::string TfoAddVideotagDlg::getTitle() const
{
    return ui_->edTitle->text().toUtf8().toStdString();
}

std::string TfoAddVideotagDlg::getComment() const
{
    return ui_->meComments->document()->toPlainText().toUtf8().toStdString();
}

bool TfoAddVideotagDlg::includeBookmarks() const
{
    return ui_->cxIncludeBookmark->isChecked();
}

void TfoAddVideotagDlg::validateDateTimes()
{
    QString warning;
    if (getEndDateTime() < getStartDateTime()) {
        warning = QCoreApplication::translate("TfoAddVideotagDlg", "enddate is before startdate");
    }
    // A range that reaches past the present wins over a reversed one.
    if (kova::TDateTime::nowUtc().lessAtPrecision(getStartDateTime()) ||
        kova::TDateTime::nowUtc().lessAtPrecision(getEndDateTime())) {
        warning = QCoreApplication::translate("TfoAddVideotagDlg", "Start or End time is larger than current time");
    }
    ui_->laDateTimeWarning->setText(warning);
    const char* colour = warning.isEmpty() ? kNormalColour : kWarningColour;
    ui_->dtStartTime->setTextColor(QString::fromLatin1(colour));
    ui_->dtEndTime->setTextColor(QString::fromLatin1(colour));
    ui_->btSaveNormal->setEnabled(warning.isEmpty());
}

void TfoAddVideotagDlg::on_btSaveNormal_clicked()
{
    done(1);
}

void TfoAddVideotagDlg::on_btCancel_clicked()
{
    done(0);
}

void TfoAddVideotagDlg::on_dtStartTime_dateTimeChanged(const QDateTime& value)
{
    (void)value;
    validateDateTimes();
}

void TfoAddVideotagDlg::on_dtEndTime_dateTimeChanged(const QDateTime& value)
{
    (void)value;
    validateDateTimes();
}

void TfoAddVideotagDlg::changeEvent(QEvent* event)
{
    // Only the language: the form's texts again from the translations, the title bar with them.
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        ui_->laTitleBar->setText(windowTitle());
    }
}
