#include "client/admin/usermanagement/user_schemes_add_view.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/base/screen_centring.h"
#include "client/widgets/dialogs/discard_question.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/framed_title.h"

#include "ui_user_schemes_add_view.h"

#include <QCoreApplication>
#include <QPushButton>

#include <utility>

UserSchemesAddView::UserSchemesAddView(QWidget* parent, ValidatorWidget::UniqueCheck isUnique)
    : FunctionEventReceiver(parent), form(new Ui_UserSchemesAddView), isUnique_(std::move(isUnique))
{
    form->setupUi(this);
    // Escape asks before typed edits are dropped.
    DiscardQuestion::watch(*this);
    // A window manager's dialog with its own title bar, so that it can be moved and closed as any window; the
    // label names it where no frame is drawn.
    useFramedTitle(*this, *form->laTitleBar);
    new DragEventFilter(form->laTitleBar, this);
    // Plain mode: an okay mark does not make the text the field's stored value, so every change is
    // validated.
    nameField = ValidatorLineEdit(
        form->name, form->nameErr, form->nameOkay, true,
        [this](const std::string& value) { return !isUnique_ || isUnique_(value); }, 0);
    nameField.setNameRule(QCoreApplication::translate("UserSchemesView", "Scheme name"));
    nameField.onTextChanged([this](const QVariant& value) { nameEdited(value.toString()); });
    connect(form->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(form->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

UserSchemesAddView::~UserSchemesAddView()
{
    delete form;
}

std::string UserSchemesAddView::name() const
{
    return form->name->text().trimmed().toStdString();
}

QPushButton* UserSchemesAddView::okButton() const
{
    return form->buttonBox->button(QDialogButtonBox::Ok);
}

void UserSchemesAddView::nameEdited(const QString& /*text*/)
{
    // The field has shown the name rule's reason already (its live check runs first).
    const bool taken = !nameField.errorText().isError;
    okButton()->setEnabled(taken);
    postFunction(this, [this, taken] { nameField.setOkay(taken); });
}

void UserSchemesAddView::showEvent(QShowEvent* event)
{
    centerOnActiveScreen(this);
    QDialog::showEvent(event);
    form->name->setFocus(Qt::OtherFocusReason);
    okButton()->setEnabled(false);
}
