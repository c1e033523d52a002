#include "client/search/persons/match_view.h"

#include "client/search/persons/person_model.h"
#include "client/widgets/controls/custom_date_time_edit.h"
#include "common/base/strings/string_list.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/system/datetime/date_time.h"

#include "ui_match_view.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QTableWidgetItem>

using vms_common::kova_core::TPerson;

Q_DECLARE_METATYPE(const vms_common::kova_core::TKovaMatch*)

TfoMatch::TfoMatch(QWidget* parent) : QCustomWidget(parent), form_(std::make_unique<Ui_foMatch>())
{
    form_->setupUi(this);
}

TfoMatch::~TfoMatch() = default;

void TfoMatch::update(const GenericModel* model)
{
    const auto* persons = dynamic_cast<const PersonModel*>(model);
    if (persons == nullptr || persons->items.empty()) {
        return;
    }
    // Only the suspension flag is touched; the model's data stays as it is.
    auto* suspended = const_cast<PersonModel*>(persons);
    suspended->notificationsBlocked = true;
    showPerson(*persons);
    suspended->notificationsBlocked = false;
}

void TfoMatch::showPerson(const PersonModel& model)
{
    const Persona& person = model.current();
    form_->laIdValue_2->setText(QString::number(person.id));
    const std::pair<QLineEdit*, const std::string*> texts[] = {
        {form_->edFirstName_2, &person.firstName},
        {form_->edLastName_2, &person.lastName},
        {form_->edAddress_2, &person.address},
        {form_->edPostalCode_2, &person.postalCode},
        {form_->edCity_2, &person.city},
        {form_->edPhone_2, &person.phone},
        {form_->edFax_2, &person.fax},
        {form_->edMobile_2, &person.mobile},
        {form_->edLicensePlate_2, &person.licensePlate},
        {form_->edReference_2, &person.reference},
    };
    for (const auto& [edit, text] : texts) {
        edit->setText(QString::fromStdString(*text));
    }
    form_->cxEnableExpirationDate_2->setChecked(person.expirationEnabled);
    form_->cxEnableExpirationDate_2->setEnabled(false);
    form_->expirationDate_2->setDateTime(toQDateTime(kova::TDateTime(person.expirationDate)));
    form_->meNotes_2->setPlainText(QString::fromStdString(person.notes));
}

QWidget* TfoMatch::fieldWidget(int index) const
{
    switch (index) {
    case TPerson::FieldId:
        return form_->laIdValue_2;
    case TPerson::FieldFirstName:
        return form_->edFirstName_2;
    case TPerson::FieldLastName:
        return form_->edLastName_2;
    case TPerson::FieldAddress:
        return form_->edAddress_2;
    case TPerson::FieldPostalCode:
        return form_->edPostalCode_2;
    case TPerson::FieldCity:
        return form_->edCity_2;
    case TPerson::FieldPhone:
        return form_->edPhone_2;
    case TPerson::FieldFax:
        return form_->edFax_2;
    case TPerson::FieldMobile:
        return form_->edMobile_2;
    case TPerson::FieldLicensePlate:
        return form_->edLicensePlate_2;
    case TPerson::FieldNotes:
        return form_->meNotes_2;
    case TPerson::FieldReference:
        return form_->edReference_2;
    case TPerson::FieldExpirationDate:
        return form_->expirationDate_2;
    case TPerson::FieldEnableExpirationDate:
        return form_->cxEnableExpirationDate_2;
    default:
        return nullptr;
    }
}

void TfoMatch::clearPersonData()
{
    for (int index = 0; index < TPerson::FieldCount; ++index) {
        QWidget* widget = fieldWidget(index);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->clear();
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->clear();
        } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            box->setChecked(false);
        } else if (auto* notes = qobject_cast<QPlainTextEdit*>(widget)) {
            notes->clear();
        } else if (auto* date = qobject_cast<QDateTimeEdit*>(widget)) {
            date->setDateTime(toQDateTime(kova::TDateTime(0)));
        }
    }
}

QWidget* TfoMatch::scanImageWidget() const
{
    return form_->paLiveImage;
}

QWidget* TfoMatch::referenceImageWidget() const
{
    return form_->paRefImage;
}

void TfoMatch::addMatchRow(const kova::StringList& texts, const vms_common::kova_core::TKovaMatch* match,
                           int32_t matchId)
{
    QTableWidget* table = form_->lvMatchList;
    const QSignalBlocker blocker(table);
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    for (int column = 0; column < texts.count() && column < table->columnCount(); ++column) {
        auto* item = new QTableWidgetItem(QString::fromStdString(texts.lines[static_cast<size_t>(column)]));
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        if (column == 0) {
            item->setData(Qt::UserRole, QVariant::fromValue(match));
            item->setData(Qt::UserRole + 1, matchId);
        }
        table->setItem(row, column, item);
    }
}

void TfoMatch::clearMatchList()
{
    const QSignalBlocker blocker(form_->lvMatchList);
    form_->lvMatchList->setRowCount(0);
}

void TfoMatch::selectRow(int row)
{
    QTableWidget* table = form_->lvMatchList;
    if (row >= 0 && row < table->rowCount()) {
        table->setCurrentCell(row, 0);
    }
}

int TfoMatch::currentRow() const
{
    return form_->lvMatchList->currentRow();
}

int TfoMatch::rowCount() const
{
    return form_->lvMatchList->rowCount();
}

const vms_common::kova_core::TKovaMatch* TfoMatch::selectedMatch()
{
    QTableWidget* table = form_->lvMatchList;
    const int row = table->currentRow();
    if (row < 0 || row >= table->rowCount() || table->item(row, 0) == nullptr) {
        return nullptr;
    }
    table->setCurrentCell(row, 0);
    return table->item(row, 0)->data(Qt::UserRole).value<const vms_common::kova_core::TKovaMatch*>();
}

int32_t TfoMatch::selectedMatchId() const
{
    const QTableWidget* table = form_->lvMatchList;
    const int row = table->currentRow();
    if (row < 0 || row >= table->rowCount() || table->item(row, 0) == nullptr) {
        return 0;
    }
    return table->item(row, 0)->data(Qt::UserRole + 1).toInt();
}

void TfoMatch::setServers(const std::vector<std::string>& names)
{
    form_->cbServers->clear();
    for (const std::string& name : names) {
        form_->cbServers->addItem(QString::fromStdString(name));
    }
}

void TfoMatch::clearServers()
{
    form_->cbServers->clear();
}

void TfoMatch::setCurrentServerIndex(int index)
{
    if (index == -1 || index >= form_->cbServers->count()) {
        index = 0;
    }
    form_->cbServers->setCurrentIndex(index);
}

int TfoMatch::currentServerIndex() const
{
    return form_->cbServers->currentIndex();
}

void TfoMatch::on_lvMatchList_itemSelectionChanged()
{
    if (onMatchSelectionChanged) {
        onMatchSelectionChanged();
    }
}

void TfoMatch::on_cbServers_activated(int)
{
    if (onServerActivated) {
        onServerActivated();
    }
}

void TfoMatch::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QCustomWidget::changeEvent(event);
}
