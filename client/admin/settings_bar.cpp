#include "client/admin/settings_bar.h"

#include "client/admin/admin_callbacks.h"
#include "client/widgets/dialogs/custom_message_box.h"

#include "ui_settings_bar.h"

#include <QEvent>
#include <QKeyEvent>

TfoSettings::TfoSettings(QWidget* parent) : QCustomWidget(parent), form_(std::make_unique<Ui::foSettings>())
{
    form_->setupUi(this);
}

TfoSettings::~TfoSettings() = default;

QPushButton* TfoSettings::button(int index) const
{
    switch (index) {
    case 0:
        return form_->btAdd;
    case 1:
        return form_->btDelete;
    case 2:
        return form_->btCopy;
    case 3:
        return form_->btEdit;
    case 4:
        return form_->btApply;
    case 5:
        return form_->btRevert;
    case 6:
        return form_->btSave;
    case 7:
        return form_->btFindTovan;
    case 8:
        return form_->btVideowallEdit;
    case 10:
        return form_->btFindDevices;
    default:
        return nullptr;
    }
}

void TfoSettings::setModified(bool modified)
{
    form_->btRevert->setEnabled(modified);
    form_->btSave->setEnabled(modified);
    modified_ = modified;
}

void TfoSettings::setApplyEnabled(bool enabled)
{
    form_->btApply->setEnabled(enabled);
}

void TfoSettings::setButtonsVisible(uint16_t mask)
{
    for (int index = 0; index <= 10; ++index) {
        if (QPushButton* b = button(index)) {
            b->setVisible((mask & (1U << index)) != 0);
        }
    }
}

void TfoSettings::setButtonsEnabled(uint16_t mask)
{
    for (int index : {0, 1, 2, 3, 10}) {
        button(index)->setEnabled((mask & (1U << index)) != 0);
    }
}

void TfoSettings::reset()
{
    form_->btRevert->setEnabled(false);
    form_->btSave->setEnabled(false);
    form_->btApply->setEnabled(false);
    modified_ = false;
    show();
    hideButtons();
}

void TfoSettings::hideButtons()
{
    setButtonsVisible(0);
}

void TfoSettings::setFindDevicesText(const QString& text)
{
    form_->btFindDevices->setText(text);
}

void TfoSettings::setButtonToolTip(int index, const QString& text)
{
    if (QPushButton* b = button(index)) {
        b->setToolTip(text);
    }
}

void TfoSettings::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        runAdminCallback(__func__, onDelete);
    }
    event->accept();
}

void TfoSettings::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        const QString findText = form_->btFindDevices->text();
        form_->retranslateUi(this);
        form_->btFindDevices->setText(findText);  // the owner's text, not the form's
    }
    QCustomWidget::changeEvent(event);
}

void TfoSettings::on_btAdd_clicked()
{
    runAdminCallback(__func__, onAdd);
}

void TfoSettings::on_btDelete_clicked()
{
    runAdminCallback(__func__, onDelete);
}

void TfoSettings::on_btCopy_clicked()
{
    runAdminCallback(__func__, onCopy);
}

void TfoSettings::on_btEdit_clicked()
{
    runAdminCallback(__func__, onEdit);
}

void TfoSettings::on_btApply_clicked()
{
    runAdminCallback(__func__, onApply);
}

void TfoSettings::on_btRevert_clicked()
{
    QCustomMessageBox box(QMessageBox::Warning, QString(), tr("Revert all changes. \n\n Are you sure?"),
                          QMessageBox::Yes | QMessageBox::No, nullptr, Qt::FramelessWindowHint);
    if (box.exec() == QMessageBox::Yes) {
        runAdminCallback(__func__, onRevert, false);
    }
}

void TfoSettings::on_btSave_clicked()
{
    runAdminCallback(__func__, onSave);
}

void TfoSettings::on_btFindTovan_clicked()
{
    runAdminCallback(__func__, onFindRemoteStations);
}

void TfoSettings::on_btVideowallEdit_clicked()
{
    runAdminCallback(__func__, onEditVideoWall);
}

void TfoSettings::on_btFindDevices_clicked()
{
    runAdminCallback(__func__, onFindDevices);
}
