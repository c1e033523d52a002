/*
 * Turns clicks and two keys into callbacks the owner installs, and decides when Apply, Revert and
 * Save can be used. setModified, setApplyEnabled and setRefusal each store one input and then call
 * applyButtonStates, which derives the three states from all the inputs together, so the order of
 * these calls does not matter. The buttons are addressed by an index that is also their bit number
 * in the masks.
 */
#include "client/admin/settings_bar.h"

#include "client/admin/admin_callbacks.h"
#include "client/widgets/dialogs/delete_question.h"
#include "client/widgets/inputs/error_label.h"

#include "ui_settings_bar.h"

#include <QEvent>
#include <QKeyEvent>

TfoSettings::TfoSettings(QWidget* parent) : QCustomWidget(parent), form_(std::make_unique<Ui::foSettings>())
{
    form_->setupUi(this);
    auto* refusal = new ErrorLabel(this);
    refusal->setObjectName(QStringLiteral("laRefusal"));
    refusal->setAutoHideError(false);
    refusal->setTextFormat(Qt::PlainText);
    refusal->hide();
    // The position is looked up rather than fixed, so the label lands directly before Apply even
    // if the form gains other items. The bar is the label's parent and deletes it.
    form_->horizontalLayout->insertWidget(form_->horizontalLayout->indexOf(form_->btApply), refusal);
    refusalLabel_ = refusal;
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
    // Index 9 is skipped on purpose of the numbering: each index must equal the bit number in the
    // Button enum, and code that walks the indexes has to expect null.
    case 10:
        return form_->btFindDevices;
    default:
        return nullptr;
    }
}

void TfoSettings::setModified(bool modified)
{
    modified_ = modified;
    applyButtonStates();
}

void TfoSettings::setApplyEnabled(bool enabled)
{
    applyWanted_ = enabled;
    applyButtonStates();
}

void TfoSettings::setRefusal(const QString& reason)
{
    refusal_ = reason;
    // The cast holds because the constructor is the only place that sets refusalLabel_, and it
    // stores an ErrorLabel.
    static_cast<ErrorLabel*>(refusalLabel_)->showError(reason);
    form_->btApply->setToolTip(reason);
    form_->btSave->setToolTip(reason);
    applyButtonStates();
}

void TfoSettings::applyButtonStates()
{
    // A refusal masks the stored flags without changing them. With modified_ and applyWanted_ true
    // and a reason set, only Revert is enabled; once the reason is empty, Save and Apply come back
    // by themselves.
    const bool refused = !refusal_.isEmpty();
    // A refused field is an edit too: Revert puts back what the server holds.
    form_->btRevert->setEnabled(modified_ || refused);
    form_->btSave->setEnabled(modified_ && !refused);
    form_->btApply->setEnabled(applyWanted_ && !refused);
}

void TfoSettings::setButtonsVisible(uint16_t mask)
{
    // The bit of the index is tested for each button: mask 0x401 has bits 0 and 10, so Add and
    // Find Devices show and the rest hide.
    for (int index = 0; index <= 10; ++index) {
        if (QPushButton* b = button(index)) {
            b->setVisible((mask & (1U << index)) != 0);
        }
    }
}

void TfoSettings::setButtonsEnabled(uint16_t mask)
{
    // Apply, Revert and Save are left out because applyButtonStates governs them. The result of
    // button() is used without a null check, so an index added here must have a button.
    for (int index : {0, 1, 2, 3, 10}) {
        button(index)->setEnabled((mask & (1U << index)) != 0);
    }
}

void TfoSettings::reset()
{
    modified_ = false;
    applyWanted_ = false;
    applyButtonStates();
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
    // Revert drops every edit of the page: Return keeps them.
    if (askToDelete(tr("Revert all changes. \n\n Are you sure?"))) {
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
