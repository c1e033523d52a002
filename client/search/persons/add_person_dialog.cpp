#include "client/search/persons/add_person_dialog.h"

#include "client/search/persons/person_date_format.h"
#include "client/search/persons/person_model.h"
#include "client/widgets/controls/custom_date_time_edit.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/model/analytics/persons/person.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"

#include "ui_add_person_dialog.h"

#include <QEvent>

using vms_common::kova_core::TPerson;

namespace {

std::string addPersonDateText(const QDateTimeEdit* edit)
{
    if (edit->text().isEmpty()) {
        return {};
    }
    return edit->dateTime().toString(QString::fromLatin1(TfoAddPerson::kStoredDateFormat)).toStdString();
}

QDateTime addPersonStoredDate(const std::string& text)
{
    // An unreadable text gives day 0 (1899-12-30), which the form shows as it is.
    return toQDateTime(kova::TDateTime(text));
}

}  // namespace

TfoAddPerson::TfoAddPerson(QWidget* parent) : QCustomDialog(parent), form_(std::make_unique<Ui_foAddPerson>())
{
    form_->setupUi(this);
    new DragEventFilter(form_->laTitleBar, this);
    // Every text may carry a forbidden ";" (the notes also a line break), so every edit re-runs the rules,
    // not only the names.
    for (QLineEdit* edit : {form_->edAddress, form_->edPostalCode, form_->edCity, form_->edPhone, form_->edFax,
                            form_->edMobile, form_->edLicensePlate, form_->edReference}) {
        connect(edit, &QLineEdit::textEdited, this, [this] { validate(); });
    }
    connect(form_->meNotes, &QPlainTextEdit::textChanged, this, [this] { validate(); });
}

TfoAddPerson::~TfoAddPerson() = default;

void TfoAddPerson::init()
{
    setWindowFlags(Qt::FramelessWindowHint);
    const QString format = personDateTimeDisplayFormat();
    form_->dtExpirationDate->setDisplayFormat(format);
    form_->dtAccessExpirationDate->setDisplayFormat(format);
    validate();
}

void TfoAddPerson::setTitle(const std::string& title)
{
    form_->laTitleBar->setText(QString::fromStdString(title));
}

void TfoAddPerson::clearFields()
{
    form_->btOk->setEnabled(false);
    form_->laIdValue->setText(QStringLiteral("-"));
    for (QLineEdit* edit : {form_->edFirstName, form_->edLastName, form_->edAddress, form_->edPostalCode, form_->edCity,
                            form_->edPhone, form_->edFax, form_->edMobile, form_->edLicensePlate, form_->edReference}) {
        edit->clear();
    }
    form_->meNotes->clear();
    const QDateTime tomorrow = now().addDays(1);
    form_->dtExpirationDate->setDateTime(tomorrow);
    form_->dtAccessExpirationDate->setDateTime(tomorrow);
    form_->dtExpirationDate->setEnabled(false);
    form_->cxEnableExpirationDate->setChecked(true);
    form_->dtAccessExpirationDate->setEnabled(false);
    form_->cxEnableAccessExpirationDate->setChecked(true);
    form_->laWarning->setText(translated(kNameWarning));
}

void TfoAddPerson::presetExpiration(int days)
{
    if (days <= 0) {
        return;
    }
    form_->dtExpirationDate->setDateTime(now().addDays(days));
    form_->dtExpirationDate->setEnabled(true);
    form_->cxEnableExpirationDate->setChecked(false);
}

bool TfoAddPerson::run()
{
    form_->edFirstName->setFocus(Qt::OtherFocusReason);
    return modal_dialogs::runModal(*this) == 1;
}

std::string TfoAddPerson::fieldText(int index) const
{
    switch (index) {
    case TPerson::FieldId:
        return form_->laIdValue->text().toStdString();
    case TPerson::FieldFirstName:
        return form_->edFirstName->text().toStdString();
    case TPerson::FieldLastName:
        return form_->edLastName->text().toStdString();
    case TPerson::FieldAddress:
        return form_->edAddress->text().toStdString();
    case TPerson::FieldPostalCode:
        return form_->edPostalCode->text().toStdString();
    case TPerson::FieldCity:
        return form_->edCity->text().toStdString();
    case TPerson::FieldPhone:
        return form_->edPhone->text().toStdString();
    case TPerson::FieldFax:
        return form_->edFax->text().toStdString();
    case TPerson::FieldMobile:
        return form_->edMobile->text().toStdString();
    case TPerson::FieldLicensePlate:
        return form_->edLicensePlate->text().toStdString();
    case TPerson::FieldNotes:
        return form_->meNotes->toPlainText().toStdString();
    case TPerson::FieldReference:
        return form_->edReference->text().toStdString();
    case TPerson::FieldExpirationDate:
        return addPersonDateText(form_->dtExpirationDate);
    case TPerson::FieldEnableExpirationDate:
        return form_->cxEnableExpirationDate->isChecked() ? "false" : "true";
    case TPerson::FieldAccessExpirationDate:
        return addPersonDateText(form_->dtAccessExpirationDate);
    case TPerson::FieldEnableAccessExpirationDate:
        return form_->cxEnableAccessExpirationDate->isChecked() ? "false" : "true";
    default:
        return {};
    }
}

void TfoAddPerson::fillPerson(TPerson* person) const
{
    if (person == nullptr) {
        return;
    }
    for (int index = TPerson::FieldFirstName; index < TPerson::FieldCount; ++index) {
        if (index == TPerson::FieldLastNamePrefix) {
            continue;
        }
        if (!person->setField(index, fieldText(index))) {
            vms_common::logger::Logger::instance().errorf(
                "Add person: the value of field '%s' was refused by the person record",
                TPerson::fieldName(index).c_str());
        }
    }
}

std::unique_ptr<TPerson> TfoAddPerson::toPerson(int32_t id) const
{
    auto person = std::make_unique<TPerson>();
    person->setId(id);
    fillPerson(person.get());
    return person;
}

bool TfoAddPerson::holdsForbiddenText() const
{
    for (int index = TPerson::FieldFirstName; index < TPerson::FieldCount; ++index) {
        if (fieldText(index).find(';') != std::string::npos) {
            return true;
        }
    }
    const std::string notes = fieldText(TPerson::FieldNotes);
    return notes.find_first_of("\r\n") != std::string::npos;
}

bool TfoAddPerson::validate()
{
    const QDate today = now().date();
    const bool expirationOn = !form_->cxEnableExpirationDate->isChecked();
    const bool accessOn = !form_->cxEnableAccessExpirationDate->isChecked();
    const QDate expiration = form_->dtExpirationDate->date();
    const char* warning = nullptr;
    if (expirationOn && expiration < today) {
        warning = kPastWarning;
    } else if (expirationOn && accessOn && expiration < form_->dtAccessExpirationDate->date()) {
        warning = kAccessWarning;
    } else if (holdsForbiddenText()) {
        warning = kSeparatorWarning;
    } else if (form_->edLastName->text().isEmpty() && form_->edFirstName->text().isEmpty()) {
        warning = kNameWarning;
    }
    form_->btOk->setEnabled(warning == nullptr);
    form_->laWarning->setText(warning == nullptr ? QString() : translated(warning));
    return warning == nullptr;
}

void TfoAddPerson::update(const GenericModel*)
{
}

void TfoAddPerson::update(const GenericModel* model, int)
{
    const auto* persons = dynamic_cast<const PersonModel*>(model);
    if (persons == nullptr || isVisible()) {
        return;
    }
    clearFields();
    if (!persons->items.empty()) {
        const Persona& person = persons->current();
        form_->laIdValue->setText(QString::number(person.id));
        const std::pair<QLineEdit*, const std::string*> texts[] = {
            {form_->edFirstName, &person.firstName},
            {form_->edLastName, &person.lastName},
            {form_->edAddress, &person.address},
            {form_->edPostalCode, &person.postalCode},
            {form_->edCity, &person.city},
            {form_->edPhone, &person.phone},
            {form_->edFax, &person.fax},
            {form_->edMobile, &person.mobile},
            {form_->edLicensePlate, &person.licensePlate},
            {form_->edReference, &person.reference},
        };
        for (const auto& [edit, text] : texts) {
            edit->setText(QString::fromStdString(*text));
        }
        form_->meNotes->setPlainText(QString::fromStdString(person.notes));
        form_->dtExpirationDate->setDateTime(addPersonStoredDate(person.expirationDate));
        form_->dtExpirationDate->setEnabled(person.expirationEnabled);
        form_->cxEnableExpirationDate->setChecked(!person.expirationEnabled);
        form_->dtAccessExpirationDate->setDateTime(addPersonStoredDate(person.accessExpirationDate));
        form_->dtAccessExpirationDate->setEnabled(person.accessExpirationEnabled);
        form_->cxEnableAccessExpirationDate->setChecked(!person.accessExpirationEnabled);
    }
    validate();
}

void TfoAddPerson::on_btOk_clicked()
{
    done(1);
}

void TfoAddPerson::on_btCancel_clicked()
{
    done(0);
}

void TfoAddPerson::on_edFirstName_textEdited(const QString&)
{
    validate();
}

void TfoAddPerson::on_edLastName_textEdited(const QString&)
{
    validate();
}

void TfoAddPerson::on_dtExpirationDate_dateChanged(const QDate&)
{
    validate();
}

void TfoAddPerson::on_dtAccessExpirationDate_dateChanged(const QDate&)
{
    validate();
}

void TfoAddPerson::on_cxEnableExpirationDate_clicked(bool checked)
{
    form_->dtExpirationDate->setEnabled(!checked);
    validate();
}

void TfoAddPerson::on_cxEnableAccessExpirationDate_clicked(bool checked)
{
    form_->dtAccessExpirationDate->setEnabled(!checked);
    validate();
}

QString TfoAddPerson::translated(const char* text) const
{
    return QString::fromStdString(translator_.translate(objectName().toStdString(), text));
}

void TfoAddPerson::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QCustomDialog::changeEvent(event);
}
