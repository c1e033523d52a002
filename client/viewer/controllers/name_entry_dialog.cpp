/*
 * Asks the operator for one name and keeps Ok in step with whether that name may be accepted. The
 * caller sets the label, pattern, check and starting name first, then calls execute, which takes
 * the field's text as the reference for "unchanged". From then on edits run through validate,
 * which consults onCheckName where the name differs from that reference. The result is read with
 * name, trimmed, after execute returns true.
 */
#include "client/viewer/controllers/name_entry_dialog.h"

#include "client/widgets/dialogs/discard_question.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/fields/field_rules.h"
#include "common/base/text/text_conversions.h"
#include "common/system/logger/logger.h"

#include "ui_name_entry_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

TfoAddItemDialog::TfoAddItemDialog(QWidget* parent) : QCustomDialog(parent), form_(std::make_unique<Ui_foAddItem>())
{
    form_->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    new DragEventFilter(form_->laTitleBar, this);
    // Escape asks before a typed name is dropped.
    DiscardQuestion::watch(*this);
}

// Defined here because the header only forward-declares Ui_foAddItem, and the unique_ptr needs the
// complete type to delete it.
TfoAddItemDialog::~TfoAddItemDialog() = default;

void TfoAddItemDialog::setLabel(const std::string& caption)
{
    form_->laTitleBar->setText(QString::fromStdString(caption));
}

void TfoAddItemDialog::setName(const std::string& name)
{
    // A field signal raised by the fill finds validation disarmed. The flag starts out false, so
    // edits are not validated before the first setName.
    validationArmed_ = false;
    form_->nameField->setText(QString::fromStdString(name));
    validationArmed_ = true;
}

void TfoAddItemDialog::setValidator(const std::string& pattern)
{
    const QRegularExpression expression(QString::fromStdString(pattern));
    if (!expression.isValid()) {
        vms_common::logger::Logger::instance().errorf(
            "Name entry: the input pattern '%s' does not compile (%s at offset %d); the field stays unrestricted",
            pattern.c_str(), expression.errorString().toStdString().c_str(), expression.patternErrorOffset());
        return;
    }
    // The previous validator goes with the new one's installation; the dialog owns both.
    auto* previous = form_->nameField->validator();
    // The field gets the new validator before the old one is deleted, so it is not left pointing
    // at a destroyed object. On the first call previous may be null, which delete accepts.
    form_->nameField->setValidator(new QRegularExpressionValidator(expression, this));
    delete previous;
}

bool TfoAddItemDialog::execute()
{
    initialName_ = form_->nameField->text().toStdString();
    form_->nameField->setFocus(Qt::OtherFocusReason);
    validate();
    return modal_dialogs::runModal(*this) == 1;
}

std::string TfoAddItemDialog::name() const
{
    return kova::trim(form_->nameField->text().toStdString());
}

bool TfoAddItemDialog::validate(bool typed)
{
    std::string message;
    const std::string candidate = name();
    const std::string reference = kova::trim(initialName_);
    bool valid = false;
    // An unchanged name passes without the caller's check, so renaming "Gate" to "Gate" or "Gate "
    // is not refused as a duplicate of itself. A typed empty name skips this branch when there is
    // a check, which then supplies the reason.
    if (candidate == reference && !(typed && candidate.empty() && onCheckName)) {
        if (candidate.empty()) {
            form_->nameField->setStyleSheet(QString());
            form_->message->clear();
            form_->btOk->setEnabled(false);
            return false;
        }
        valid = true;
    } else if (onCheckName) {
        // The check runs before the emptiness test so that it can fill message; an empty name is
        // refused even if the check accepts it.
        valid = onCheckName(candidate, message) && !candidate.empty();
    } else {
        valid = !candidate.empty();
    }
    if (valid) {
        form_->nameField->setStyleSheet(QString());
        form_->message->clear();
        form_->btOk->setEnabled(true);
        return true;
    }
    form_->nameField->setTextColor(QColor(Qt::red));
    if (!message.empty()) {
        form_->message->setText(QString::fromStdString(message));
    }
    form_->btOk->setEnabled(false);
    return false;
}

void TfoAddItemDialog::showNameValidity(bool valid)
{
    if (valid) {
        form_->message->clear();
    } else {
        form_->message->setText(
            fieldTakenReason(QCoreApplication::translate("TfoAddItem", "Layout name"), QString::fromStdString(name())));
    }
    form_->btOk->setEnabled(valid);
}

// 1 is the result that execute reports as true. setupUi connects these slots by their
// on_object_signal names, so renaming a slot or its widget breaks the connection.
void TfoAddItemDialog::on_btOk_clicked()
{
    done(1);
}

void TfoAddItemDialog::on_btCancel_clicked()
{
    done(0);
}

void TfoAddItemDialog::on_nameField_textEdited(const QString&)
{
    if (validationArmed_) {
        validate(true);
    }
}

void TfoAddItemDialog::on_nameField_editingFinished()
{
    if (validationArmed_) {
        validate();
    }
}

void TfoAddItemDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QCustomDialog::changeEvent(event);
}
