#include "client/admin/usermanagement/user_schemes_add_view.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/base/screen_centring.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/dialogs/drag_event_filter.h"

#include "ui_user_schemes_add_view.h"

#include <QCoreApplication>
#include <QPushButton>

UserSchemesAddView::UserSchemesAddView(QWidget* parent) : FunctionEventReceiver(parent), form(new Ui_UserSchemesAddView)
{
    form->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(form->laTitleBar, this);
    // Plain mode: an okay mark does not make the text the field's stored value, so every change is
    // validated.
    nameField = ValidatorLineEdit(
        form->name, form->nameErr, form->nameOkay, true, [this](const std::string& value) { return checkName(value); },
        0);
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
    return form->name->text().toStdString();
}

QPushButton* UserSchemesAddView::okButton() const
{
    return form->buttonBox->button(QDialogButtonBox::Ok);
}

bool UserSchemesAddView::checkName(const std::string& value)
{
    // Names are not compared with the schemes there are; a name of blanks only is no name.
    const bool named = !QString::fromStdString(value).trimmed().isEmpty();
    postFunction(this, [this, named] { nameField.setOkay(named); });
    return true;
}

void UserSchemesAddView::nameEdited(const QString& text)
{
    const bool named = !text.trimmed().isEmpty();
    okButton()->setEnabled(named);
    if (!text.isEmpty() && !named) {
        // What the validator says of an empty name, for one of blanks.
        form->nameErr->setText(QCoreApplication::translate("QObject", "Input can't be empty"));
        setStyleProperty(form->nameErr, "type", QStringLiteral("error"));
    }
}

void UserSchemesAddView::showEvent(QShowEvent* event)
{
    centerOnActiveScreen(this);
    QDialog::showEvent(event);
    form->name->setFocus(Qt::OtherFocusReason);
    okButton()->setEnabled(false);
}
