/*
 * Wraps a designer form as a frameless modal dialog whose three layouts are filled by the caller
 * before execute() runs it.
 */
#include "client/setup/pos/add_pump_settings_dlg.h"

#include <QEvent>

#include "client/widgets/dialogs/drag_event_filter.h"
#include "ui_add_pump_settings_dlg.h"

TfoAddPumpSettingsDlg::TfoAddPumpSettingsDlg(QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui_foAddPumpSettingsDlg>())
{
    form_->setupUi(this);
    new DragEventFilter(form_->laTitleBar, this);
    // setWindowFlags hides a window that is already shown, so the frame is removed here, before
    // the first show.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

TfoAddPumpSettingsDlg::~TfoAddPumpSettingsDlg() = default;

QLayout* TfoAddPumpSettingsDlg::pumpListLayout() const
{
    return form_->frPumpList;
}

QLayout* TfoAddPumpSettingsDlg::pumpDeviceListLayout() const
{
    return form_->frDeviceList;
}

QLayout* TfoAddPumpSettingsDlg::detailViewLayout() const
{
    return form_->verticalLayout_5;
}

bool TfoAddPumpSettingsDlg::execute()
{
    return exec() == QDialog::Accepted;
}

void TfoAddPumpSettingsDlg::showEvent(QShowEvent* event)
{
#ifdef _WIN32
    // The native frameless window is only drawn once it is marked mapped there.
    setAttribute(Qt::WA_Mapped);
#endif
    QDialog::showEvent(event);
}

void TfoAddPumpSettingsDlg::changeEvent(QEvent* event)
{
    // setupUi sets the texts once, so a language switched while the dialog exists needs them set
    // again.
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QDialog::changeEvent(event);
}

// Ends the loop started by exec() with the one code that execute() reports as true.
void TfoAddPumpSettingsDlg::on_btClose_clicked()
{
    done(QDialog::Accepted);
}
