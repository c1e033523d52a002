#include "client/search/persons/layout_database_view.h"

#include "client/search/persons/person_csv.h"
#include "client/search/persons/person_date_format.h"
#include "client/search/persons/person_model.h"
#include "client/widgets/controls/custom_date_time_edit.h"
#include "common/base/strings/string_list.h"
#include "common/model/analytics/persons/person.h"
#include "common/system/datetime/date_time.h"

#include "ui_layout_database_view.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTableWidgetItem>

using vms_common::kova_core::TPerson;

namespace {

void databaseViewCall(const std::function<void()>& callback)
{
    if (callback) {
        callback();
    }
}

QDateTime databaseViewDate(const std::string& text)
{
    return toQDateTime(kova::TDateTime(text));
}

}  // namespace

LayoutDatabaseView::LayoutDatabaseView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui_LayoutDatabaseView>())
{
    form_->setupUi(this);
}

LayoutDatabaseView::~LayoutDatabaseView() = default;

void LayoutDatabaseView::init()
{
    const QString format = personDateTimeDisplayFormat();
    form_->expirationDate->setDisplayFormat(format);
    form_->accessExpirationDate->setDisplayFormat(format);
    setPersonButtonsEnabled(false);
    form_->pbRefImage->setEnabled(false);
    form_->btDeleteRefImage->setEnabled(false);
    form_->btRotateRefImage->setEnabled(false);
    form_->btAddRefImage->setEnabled(false);
    form_->lwImportDataField->clear();
    fillDatabaseFields(form_->lwImportDataField);
    form_->lwExportDataFields->clear();
    fillDatabaseFields(form_->lwExportDataFields);
}

void LayoutDatabaseView::setPersonButtonsEnabled(bool enabled)
{
    form_->btDelete->setEnabled(enabled);
    form_->btEdit->setEnabled(enabled);
}

void LayoutDatabaseView::update(const GenericModel*)
{
}

void LayoutDatabaseView::update(const GenericModel* model, int code)
{
    // The view only suspends and resumes the model's notifications; it changes none of its data.
    auto* generic = const_cast<GenericModel*>(model);
    if (generic == nullptr) {
        return;
    }
    generic->notificationsBlocked = true;
    {
        const QSignalBlocker blocker(form_->lwPersonList);
        if (auto* persons = dynamic_cast<PersonModel*>(generic)) {
            const bool hasRows = !persons->items.empty();
            if (code != 1) {
                form_->lwPersonList->setRowCount(0);
                if (!hasRows) {
                    setPersonButtonsEnabled(false);
                    form_->btAddRefImage->setEnabled(false);
                    form_->pbRefImage->setEnabled(false);
                    form_->btDeleteRefImage->setEnabled(false);
                    form_->btRotateRefImage->setEnabled(false);
                } else {
                    fillPersonList(*persons);
                    setPersonButtonsEnabled(true);
                    form_->btAddRefImage->setEnabled(true);
                }
            }
            if (hasRows) {
                showPerson(*persons);
            }
            restoreSelection(*persons);
        }
    }
    generic->notificationsBlocked = false;
}

void LayoutDatabaseView::fillPersonList(const PersonModel& model)
{
    std::vector<std::pair<int32_t, QString>> shown;
    for (const Persona& person : model.items) {
        if (personMatchesFilter(person)) {
            shown.emplace_back(person.id, personDisplayName(person));
        }
    }
    QTableWidget* table = form_->lwPersonList;
    table->setRowCount(static_cast<int>(shown.size()));
    table->setSortingEnabled(false);
    for (size_t i = 0; i < shown.size(); ++i) {
        auto* id = new QTableWidgetItem();
        id->setData(Qt::DisplayRole, shown[i].first);
        id->setFlags(id->flags() & ~Qt::ItemIsEditable);
        auto* name = new QTableWidgetItem(shown[i].second);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        table->setItem(static_cast<int>(i), 0, id);
        table->setItem(static_cast<int>(i), 1, name);
    }
    table->setSortingEnabled(true);
}

QString LayoutDatabaseView::personDisplayName(const Persona& person)
{
    const QString first = QString::fromStdString(person.firstName);
    const QString last = QString::fromStdString(person.lastName);
    if (last.isEmpty()) {
        return first;
    }
    if (first.isEmpty()) {
        return last;
    }
    return last + QStringLiteral(", ") + first;
}

bool LayoutDatabaseView::personMatchesFilter(const Persona& person) const
{
    const QString filter = form_->edFilter->text();
    if (filter.size() < 3) {
        return true;
    }
    for (const std::string* text :
         {&person.firstName, &person.lastName, &person.address, &person.postalCode, &person.city, &person.phone,
          &person.mobile, &person.fax, &person.licensePlate, &person.reference, &person.expirationDate,
          &person.accessExpirationDate, &person.notes}) {
        if (QString::fromStdString(*text).contains(filter, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

void LayoutDatabaseView::showPerson(const PersonModel& model)
{
    const Persona& person = model.current();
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
    form_->cxEnableExpirationDate->setChecked(!person.expirationEnabled);
    form_->cxEnableExpirationDate->setEnabled(false);
    form_->expirationDate->setDateTime(databaseViewDate(person.expirationDate));
    form_->cxEnableAccessExpirationDate->setChecked(!person.accessExpirationEnabled);
    form_->cxEnableAccessExpirationDate->setEnabled(false);
    form_->accessExpirationDate->setDateTime(databaseViewDate(person.accessExpirationDate));
    form_->meNotes->setPlainText(QString::fromStdString(person.notes));
}

void LayoutDatabaseView::restoreSelection(PersonModel& model)
{
    QTableWidget* table = form_->lwPersonList;
    const int32_t currentId = model.currentId();
    if (currentId >= 0) {
        selectPerson(currentId);
    } else if (table->rowCount() > 0) {
        table->selectRow(table->rowCount() - 1);
        if (currentPersonId() >= 0 && onPersonSelectionChanged) {
            // The controller makes that person current and notifies code 1: one nested update.
            model.notificationsBlocked = false;
            onPersonSelectionChanged();
        }
    }
    form_->btEdit->setEnabled(!table->selectedItems().isEmpty());
}

int LayoutDatabaseView::currentPersonId() const
{
    return personIdAt(form_->lwPersonList->currentRow());
}

int LayoutDatabaseView::personIdAt(int row) const
{
    const QTableWidget* table = form_->lwPersonList;
    if (row < 0 || row >= table->rowCount()) {
        return -1;
    }
    const QTableWidgetItem* item = table->item(row, 0);
    return item != nullptr ? item->data(Qt::DisplayRole).toInt() : -1;
}

void LayoutDatabaseView::selectPerson(int personId)
{
    QTableWidget* table = form_->lwPersonList;
    if (personId < 0) {
        // No current row either: currentPersonId, which the controller reads on the selection signal, then
        // gives -1 instead of the row that was selected.
        table->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        table->clearSelection();
        return;
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        if (personIdAt(row) == personId) {
            table->selectRow(row);
            return;
        }
    }
}

void LayoutDatabaseView::clearPersonList()
{
    form_->lwPersonList->setRowCount(0);
}

void LayoutDatabaseView::clearPersonData()
{
    for (int index = 0; index < TPerson::FieldCount; ++index) {
        QWidget* widget = fieldWidget(index);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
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

QWidget* LayoutDatabaseView::fieldWidget(int index) const
{
    switch (index) {
    case TPerson::FieldFirstName:
        return form_->edFirstName;
    case TPerson::FieldLastName:
        return form_->edLastName;
    case TPerson::FieldAddress:
        return form_->edAddress;
    case TPerson::FieldPostalCode:
        return form_->edPostalCode;
    case TPerson::FieldCity:
        return form_->edCity;
    case TPerson::FieldPhone:
        return form_->edPhone;
    case TPerson::FieldFax:
        return form_->edFax;
    case TPerson::FieldMobile:
        return form_->edMobile;
    case TPerson::FieldLicensePlate:
        return form_->edLicensePlate;
    case TPerson::FieldNotes:
        return form_->meNotes;
    case TPerson::FieldReference:
        return form_->edReference;
    case TPerson::FieldExpirationDate:
        return form_->expirationDate;
    case TPerson::FieldEnableExpirationDate:
        return form_->cxEnableExpirationDate;
    case TPerson::FieldAccessExpirationDate:
        return form_->accessExpirationDate;
    case TPerson::FieldEnableAccessExpirationDate:
        return form_->cxEnableAccessExpirationDate;
    default:
        return nullptr;
    }
}

void LayoutDatabaseView::setServers(const std::vector<std::string>& names)
{
    form_->cbServers->clear();
    for (const std::string& name : names) {
        form_->cbServers->addItem(QString::fromStdString(name));
    }
}

void LayoutDatabaseView::clearServers()
{
    form_->cbServers->clear();
}

int LayoutDatabaseView::currentServerIndex() const
{
    return form_->cbServers->currentIndex();
}

void LayoutDatabaseView::setCurrentServerIndex(int index)
{
    if (index == -1 || index >= form_->cbServers->count()) {
        index = 0;
    }
    form_->cbServers->setCurrentIndex(index);
}

void LayoutDatabaseView::enableReferenceImageButtons()
{
    form_->pbRefImage->setEnabled(true);
    form_->btDeleteRefImage->setEnabled(true);
    form_->btRotateRefImage->setEnabled(true);
}

void LayoutDatabaseView::disableReferenceImageButtons()
{
    form_->btDeleteRefImage->setEnabled(false);
    form_->btRotateRefImage->setEnabled(false);
    form_->pbRefImage->setEnabled(false);
}

void LayoutDatabaseView::setAddReferenceImageEnabled(bool enabled)
{
    form_->btAddRefImage->setEnabled(enabled);
}

void LayoutDatabaseView::setDeleteReferenceImageEnabled(bool enabled)
{
    form_->btDeleteRefImage->setEnabled(enabled);
}

void LayoutDatabaseView::setRotateReferenceImageEnabled(bool enabled)
{
    form_->btRotateRefImage->setEnabled(enabled);
}

QWidget* LayoutDatabaseView::referenceImageWidget() const
{
    return form_->pbRefImage;
}

bool LayoutDatabaseView::personListHasFocus() const
{
    return form_->lwPersonList->hasFocus();
}

void LayoutDatabaseView::clearImportCsvFields()
{
    form_->lwImportCorField->clear();
}

void LayoutDatabaseView::clearExportCsvFields()
{
    form_->lwExportCorFields->clear();
}

kova::StringList LayoutDatabaseView::fieldNames(const QListWidget* list)
{
    kova::StringList names;
    for (int row = 0; row < list->count(); ++row) {
        names.add(list->item(row)->data(Qt::UserRole).toString().toStdString());
    }
    return names;
}

kova::StringList LayoutDatabaseView::importFieldNames() const
{
    return fieldNames(form_->lwImportCorField);
}

kova::StringList LayoutDatabaseView::exportFieldNames() const
{
    return fieldNames(form_->lwExportCorFields);
}

std::string LayoutDatabaseView::importFileName() const
{
    return form_->laSelectedFileValue->text().toStdString();
}

void LayoutDatabaseView::setImportFileName(const std::string& fileName)
{
    form_->laSelectedFileValue->setText(QString::fromStdString(fileName));
}

int LayoutDatabaseView::importDelimiter() const
{
    const std::pair<const QRadioButton*, int> buttons[] = {{form_->rbImportTab, DelimiterTab},
                                                           {form_->rbImportSemicolon, DelimiterSemicolon},
                                                           {form_->rbImportComma, DelimiterComma},
                                                           {form_->rbImportSpace, DelimiterSpace}};
    for (const auto& [button, code] : buttons) {
        if (button->isChecked()) {
            return code;
        }
    }
    return DelimiterTab;
}

int LayoutDatabaseView::exportDelimiter() const
{
    const std::pair<const QRadioButton*, int> buttons[] = {{form_->rbExportTab, DelimiterTab},
                                                           {form_->rbExportSemicolon, DelimiterSemicolon},
                                                           {form_->rbExportComma, DelimiterComma},
                                                           {form_->rbExportSpace, DelimiterSpace}};
    for (const auto& [button, code] : buttons) {
        if (button->isChecked()) {
            return code;
        }
    }
    return DelimiterTab;
}

std::string LayoutDatabaseView::delimiterCharacter(int code)
{
    return person_csv::delimiterCharacter(code);
}

bool LayoutDatabaseView::overwriteExistingData() const
{
    return form_->cxOverwriteExistingData->isChecked();
}

void LayoutDatabaseView::fillDatabaseFields(QListWidget* list)
{
    for (int index = 0; index < TPerson::FieldCount; ++index) {
        addFieldItem(TPerson::fieldName(index), list);
    }
}

void LayoutDatabaseView::addFieldItem(const std::string& key, QListWidget* list)
{
    auto* item = new QListWidgetItem(QString::fromStdString(translator_.translate("Person", key)));
    item->setData(Qt::UserRole, QString::fromStdString(key));
    list->addItem(item);
}

void LayoutDatabaseView::addSelectedFields(QListWidget* target, QListWidget* source)
{
    for (const QListWidgetItem* selected : source->selectedItems()) {
        bool present = false;
        for (int row = 0; row < target->count() && !present; ++row) {
            present = target->item(row)->text() == selected->text();
        }
        if (!present) {
            addFieldItem(selected->data(Qt::UserRole).toString().toStdString(), target);
        }
    }
}

void LayoutDatabaseView::removeCurrentField(QListWidget* list)
{
    const int row = list->currentRow();
    if (row >= 0 && row < list->count()) {
        delete list->takeItem(row);
    }
}

void LayoutDatabaseView::on_lwPersonList_itemSelectionChanged()
{
    databaseViewCall(onPersonSelectionChanged);
}

void LayoutDatabaseView::on_lwPersonList_itemDoubleClicked(QTableWidgetItem*)
{
    databaseViewCall(onEditPerson);
}

void LayoutDatabaseView::on_edFilter_textEdited(const QString&)
{
    databaseViewCall(onFilterTextEdited);
}

void LayoutDatabaseView::on_btAddRefImage_clicked()
{
    databaseViewCall(onAddReferenceImage);
}

void LayoutDatabaseView::on_btDeleteRefImage_clicked()
{
    databaseViewCall(onRemoveReferenceImage);
}

void LayoutDatabaseView::on_btRotateRefImage_clicked()
{
    databaseViewCall(onRotateReferenceImage);
}

void LayoutDatabaseView::on_pbRefImage_clicked()
{
    databaseViewCall(onReferenceImageClicked);
}

void LayoutDatabaseView::on_btAdd_clicked()
{
    databaseViewCall(onAddPerson);
}

void LayoutDatabaseView::on_btEdit_clicked()
{
    databaseViewCall(onEditPerson);
}

void LayoutDatabaseView::on_btDelete_clicked()
{
    databaseViewCall(onDeletePerson);
}

void LayoutDatabaseView::on_btChooseImportFile_clicked()
{
    databaseViewCall(onChooseImportFile);
}

void LayoutDatabaseView::on_btImport_clicked()
{
    databaseViewCall(onImport);
}

void LayoutDatabaseView::on_btImportAddField_clicked()
{
    addSelectedFields(form_->lwImportCorField, form_->lwImportDataField);
}

void LayoutDatabaseView::on_btImportRemoveField_clicked()
{
    removeCurrentField(form_->lwImportCorField);
}

void LayoutDatabaseView::on_btExport_clicked()
{
    databaseViewCall(onExport);
}

void LayoutDatabaseView::on_btExportAddField_clicked()
{
    addSelectedFields(form_->lwExportCorFields, form_->lwExportDataFields);
}

void LayoutDatabaseView::on_btExportRemoveField_clicked()
{
    removeCurrentField(form_->lwExportCorFields);
}

void LayoutDatabaseView::on_cbServers_activated(int)
{
    databaseViewCall(onServerActivated);
}

void LayoutDatabaseView::keyPressEvent(QKeyEvent* event)
{
    if (onKeyPressed) {
        onKeyPressed(event->key());
    }
}

void LayoutDatabaseView::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::LanguageChange) {
        return;
    }
    form_->retranslateUi(this);
    form_->lwImportDataField->clear();
    fillDatabaseFields(form_->lwImportDataField);
    form_->lwExportDataFields->clear();
    fillDatabaseFields(form_->lwExportDataFields);
}
