#include "client/search/persons/person_database_layout.h"

#include "client/search/persons/add_person_dialog.h"
#include "client/search/persons/database_image_full_screen.h"
#include "client/search/persons/layout_database_view.h"
#include "client/search/persons/person_csv.h"
#include "client/viewer/layouts/layout_tag.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/base/strings/string_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include "ui_layout_database_view.h"

#include <QByteArray>
#include <QDir>
#include <QFileDialog>
#include <QObject>

using vms_common::kova_core::TDatabaseImage;
using vms_common::kova_core::TPerson;
using vms_common::kova_core::TPersonList;

namespace {

constexpr int kCurrentPersonChanged = 1;
constexpr int kRowsChanged = 3;

void personLayoutGuard(const char* name, const std::function<void()>& handler)
{
    vms_common::logger::guardedCall(name, handler);
}

}  // namespace

PersonDatabaseLayout::PersonDatabaseLayout()
    : ownedView_(std::make_unique<LayoutDatabaseView>()), dialog_(std::make_unique<TfoAddPerson>()),
      fullScreen_(std::make_unique<TfoDatabaseImageFullScreen>())
{
    view_ = ownedView_.get();
    shownImage_.setParentWidget(view_->referenceImageWidget());
    chooseOpenFile = [this](const QString& caption, const QString& filter) {
        return QFileDialog::getOpenFileName(view_, caption, QDir::homePath(), filter);
    };
    chooseSaveFile = [](const QString& caption) {
        return QFileDialog::getSaveFileName(nullptr, caption, QDir::homePath(), QString());
    };
}

PersonDatabaseLayout::~PersonDatabaseLayout()
{
    model_.removeView(dialog_.get());
    model_.removeView(view_);
}

void PersonDatabaseLayout::init()
{
    model_.addView(view_);
    model_.addView(dialog_.get());
    view_->init();
    dialog_->init();
    fullScreen_->init();
    bindView();
    layout_.callbacks().onShown = [this] {
        personLayoutGuard("PersonDatabaseLayout::layoutShown", [this] { layoutShown(); });
    };
    layout_.callbacks().onHidden = [this] {
        personLayoutGuard("PersonDatabaseLayout::layoutHidden", [this] { layoutHidden(); });
    };
    layout_.sectionName = kLayoutName;
    layout_.version = 2;
    layout_.panelsLoaded = true;
    layout_.reloadOnShow = false;
    layout_.unloadWhenHidden = false;
    const QByteArray tag = QByteArray::fromBase64(QByteArray::fromStdString(layoutNameTag(kLayoutName)));
    if (tag.size() == static_cast<int>(layout_.tag.size())) {
        TLayout::Tag bytes{};
        std::copy(tag.begin(), tag.end(), bytes.begin());
        layout_.tag = bytes;
    }
    if (onLayoutCreated) {
        onLayoutCreated(&layout_);
    }
    // From here on the layout's content owns the view.
    layout_.setContentWidget(ownedView_.release());
}

void PersonDatabaseLayout::bindView()
{
    LayoutDatabaseView& v = *view_;
    v.onKeyPressed = [this](int key) { forwardKey(key); };
    v.onPersonSelectionChanged = [this] { selectionChanged(); };
    v.onFilterTextEdited = [this] { filterEdited(); };
    v.onAddPerson = [this] { addPerson(); };
    v.onEditPerson = [this] { editPerson(); };
    v.onDeletePerson = [this] { deletePerson(); };
    v.onAddReferenceImage = [this] { addReferenceImage(); };
    v.onRemoveReferenceImage = [this] { removeReferenceImage(); };
    v.onRotateReferenceImage = [this] { rotateReferenceImage(); };
    v.onReferenceImageClicked = [this] { showFullScreen(); };
    v.onImport = [this] { importPersons(); };
    v.onChooseImportFile = [this] { chooseImportFile(); };
    v.onExport = [this] { exportPersons(); };
    v.onServerActivated = [this] { serverChosen(); };
}

void PersonDatabaseLayout::notify(int code)
{
    model_.notifyViews(code);
}

int PersonDatabaseLayout::ask(QMessageBox::Icon icon, const QString& title, const QString& text,
                              QMessageBox::StandardButtons buttons)
{
    QCustomMessageBox box(icon, title, text, buttons);
    return modal_dialogs::runModal(box);
}

void PersonDatabaseLayout::resetImage()
{
    shownImage_.clear();
    shownImage_.hide();
    view_->disableReferenceImageButtons();
    fullScreen_->clearImage();
}

bool PersonDatabaseLayout::isLayoutVisible() const
{
    return view_->isVisible();
}

void PersonDatabaseLayout::reloadLayouts(bool setup)
{
    view_->setVisible(!setup);
}

bool PersonDatabaseLayout::forwardKey(int key)
{
    if (isLayoutVisible() && key == kDeleteKey && view_->personListHasFocus()) {
        deletePerson();
    }
    return false;
}

void PersonDatabaseLayout::layoutShown()
{
    resetImage();
    view_->setAddReferenceImageEnabled(false);
    view_->setDeleteReferenceImageEnabled(false);
    view_->setRotateReferenceImageEnabled(false);
    view_->clearPersonData();
    view_->setVisible(true);
    view_->setServers(serverNames_);
    view_->setCurrentServerIndex(serverIndex);
    if (onServerSelected) {
        onServerSelected(view_->currentServerIndex());
    }
    selectionChanged();
}

void PersonDatabaseLayout::layoutHidden()
{
    view_->clearImportCsvFields();
    view_->clearExportCsvFields();
}

void PersonDatabaseLayout::selectionChanged()
{
    model_.select(view_->currentPersonId());
    resetImage();
    if (onRequestReferenceImage) {
        onRequestReferenceImage(model_.currentId());
    }
    notify(kCurrentPersonChanged);
}

void PersonDatabaseLayout::filterEdited()
{
    if (view_->personMatchesFilter(model_.current())) {
        notify(kRowsChanged);
        return;
    }
    // A person the filter hides is current no more. The rows are filtered first, so the view's own choice
    // of a row (the last one shown, reported as a selection) can only fall on a person that stays visible.
    model_.select(-1);
    notify(kRowsChanged);
    if (model_.currentId() == -1) {
        selectionChanged();
    }
}

void PersonDatabaseLayout::serverChosen()
{
    model_.select(-1);
    resetImage();
    view_->setAddReferenceImageEnabled(false);
    view_->setDeleteReferenceImageEnabled(false);
    view_->setRotateReferenceImageEnabled(false);
    view_->clearPersonData();
    view_->clearPersonList();
    if (onServerSelected) {
        onServerSelected(view_->currentServerIndex());
    }
    selectionChanged();
}

void PersonDatabaseLayout::setPersonList(TPersonList* persons)
{
    persons_ = persons;
    model_.reload(persons);
    if (onRequestReferenceImage) {
        onRequestReferenceImage(model_.currentId());
    }
    notify(kRowsChanged);
}

void PersonDatabaseLayout::addPerson()
{
    dialog_->setTitle(QObject::tr("Add person").toStdString());
    dialog_->clearFields();
    dialog_->presetExpiration(client_ != nullptr ? client_->expirationDays() : 0);
    if (!dialog_->run()) {
        return;
    }
    const std::unique_ptr<TPerson> person = dialog_->toPerson(0);
    if (client_ != nullptr) {
        client_->addPerson(*person);
    }
    resetImage();
}

void PersonDatabaseLayout::editPerson()
{
    dialog_->setTitle(QObject::tr("Edit person").toStdString());
    dialog_->presetExpiration(client_ != nullptr ? client_->expirationDays() : 0);
    notify(kRowsChanged);
    if (!dialog_->run() || client_ == nullptr) {
        return;
    }
    const int32_t id = model_.currentId();
    // The edit starts from the stored person, so what the form has no field for (the last-name prefix)
    // stays as the server holds it.
    TPerson edited;
    edited.setId(id);
    if (persons_ != nullptr) {
        kova::TReadLocker reader(*persons_->lock);
        if (const TPerson* stored = persons_->findById(id)) {
            for (int index = 0; index < TPerson::FieldCount; ++index) {
                edited.setField(index, stored->field(index));
            }
        }
    }
    dialog_->fillPerson(&edited);
    client_->updatePerson(edited);
}

void PersonDatabaseLayout::deletePerson()
{
    const int32_t id = model_.currentId();
    // Nobody current: nothing to ask about and nothing to send.
    if (id == -1) {
        return;
    }
    if (ask(QMessageBox::Warning, QString(), QObject::tr("Are you sure you want to delete this person?"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    if (onDiscardReferenceImage) {
        onDiscardReferenceImage(id);
    }
    if (client_ != nullptr) {
        client_->removePerson(id);
    }
}

void PersonDatabaseLayout::referenceImageReceived(const std::shared_ptr<TDatabaseImage>& image)
{
    if (persons_ == nullptr || image == nullptr) {
        return;
    }
    kova::TReadLocker reader(*persons_->lock);
    const TPerson* person = persons_->findById(model_.currentId());
    if (person == nullptr || image->secondNumber != person->id()) {
        return;
    }
    if (image->jpegData().size() <= 0) {
        resetImage();
        return;
    }
    const int32_t angle = image->rotation % 360;
    TDatabaseImageViewer received;
    received.setJpegData(image->jpegData().memory(), static_cast<int32_t>(image->jpegData().size()));
    received.secondNumber = image->secondNumber;
    received.rotation = angle;
    fullImage_.rotation = angle;
    shownImage_.rotation = angle;
    fullImage_.assign(&received);
    shownImage_.setParentWidget(view_->referenceImageWidget());
    shownImage_.setImage(&received);
    view_->enableReferenceImageButtons();
}

void PersonDatabaseLayout::addReferenceImage()
{
    if (model_.currentId() != -1) {
        const QString file = chooseOpenFile(QObject::tr("Open Image"), QObject::tr("JPEG Image Files (*.jpg *.JPG)"));
        if (Persona* row = model_.currentItem()) {
            row->referenceImageFile = file.toStdString();
        }
        notify(kRowsChanged);
    }
    const Persona& row = model_.current();
    if (persons_ == nullptr || row.referenceImageFile.empty()) {
        return;
    }
    kova::TReadLocker reader(*persons_->lock);
    const TPerson* person = persons_->findById(row.id);
    if (person == nullptr) {
        return;
    }
    TDatabaseImageViewer picked;
    picked.secondNumber = person->id();
    if (!picked.loadFromFile(row.referenceImageFile) || !picked.loadPixmap() || picked.pixmap().width() <= 0 ||
        picked.pixmap().height() <= 0) {
        vms_common::logger::Logger::instance().warningf("Person database: the image file '%s' does not decode",
                                                        row.referenceImageFile.c_str());
        return;
    }
    picked.rotation = 0;
    if (onStoreReferenceImage) {
        onStoreReferenceImage(&picked);
    }
}

void PersonDatabaseLayout::removeReferenceImage()
{
    if (ask(QMessageBox::Warning, QObject::tr("Warning"), QObject::tr("Are you sure you want to remove this image?"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    if (Persona* row = model_.currentItem()) {
        row->referenceImageFile.clear();
    }
    if (persons_ == nullptr) {
        return;
    }
    kova::TReadLocker reader(*persons_->lock);
    if (const TPerson* person = persons_->findById(model_.currentId())) {
        resetImage();
        if (onDiscardReferenceImage) {
            onDiscardReferenceImage(person->id());
        }
    }
}

void PersonDatabaseLayout::rotateReferenceImage()
{
    shownImage_.rotation = (shownImage_.rotation + 90) % 360;
    shownImage_.showImage();
    TDatabaseImage turned;
    turned.secondNumber = model_.currentId();
    turned.setJpegData(shownImage_.jpegData().memory(), static_cast<int32_t>(shownImage_.jpegData().size()));
    turned.rotation = shownImage_.rotation;
    if (onStoreReferenceImage) {
        onStoreReferenceImage(&turned);
    }
}

void PersonDatabaseLayout::showFullScreen()
{
    fullScreen_->showModal(fullImage_);
}

void PersonDatabaseLayout::chooseImportFile()
{
    const QString file = chooseOpenFile(QObject::tr("Open CSV"), QObject::tr("CSV Files (*.csv *.CSV)"));
    if (!file.isEmpty() && !person_csv::isTextFile(file.toStdString())) {
        ask(QMessageBox::Warning, QString(), QObject::tr("Import file is not valid!"), QMessageBox::Ok);
        view_->setImportFileName(std::string());
        return;
    }
    view_->setImportFileName(file.toStdString());
}

void PersonDatabaseLayout::importPersons()
{
    const std::string file = view_->importFileName();
    if (file == "-") {
        ask(QMessageBox::Warning, QString(),
            QObject::tr("There is no file selected. \n Please select a file to import!"), QMessageBox::Ok);
        return;
    }
    kova::StringList fieldNames = view_->importFieldNames();
    if (fieldNames.lines.empty()) {
        ask(QMessageBox::Information, QString(),
            QObject::tr("There are no fieldnames selected. \n Please select the fieldnames which correspond to the "
                        "fields in the CSV file."),
            QMessageBox::Ok);
        return;
    }
    const bool overwrite = view_->overwriteExistingData();
    if (overwrite && ask(QMessageBox::Warning, QString(),
                         QObject::tr("Are you sure you want to delete all person records before importing?"),
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::No) {
        return;
    }
    kova::StringList lines = person_csv::importLines(file);
    if (lines.lines.empty() || !onImportPersons) {
        return;
    }
    onImportPersons(lines, fieldNames, view_->importDelimiter(), overwrite);
}

void PersonDatabaseLayout::exportPersons()
{
    const kova::StringList fieldNames = view_->exportFieldNames();
    if (fieldNames.lines.empty()) {
        ask(QMessageBox::Information, QString(),
            QObject::tr("There are no fieldnames selected. \n Please select the fieldnames which correspond to the "
                        "fields in the CSV file."),
            QMessageBox::Ok);
        return;
    }
    const QString chosen = chooseSaveFile(QObject::tr("Select Export Location"));
    if (chosen.isEmpty()) {
        return;
    }
    const std::string path = person_csv::exportFileName(chosen.toStdString());
    TPersonList none(false);
    const TPersonList& persons = persons_ != nullptr ? *persons_ : none;
    if (!person_csv::saveCsvFile(path, person_csv::exportLines(persons, fieldNames, view_->exportDelimiter()))) {
        vms_common::logger::Logger::instance().errorf("Person database: the export file '%s' could not be written",
                                                      path.c_str());
        ask(QMessageBox::Warning, QString(),
            QObject::tr("The export file could not be written:\n%1").arg(QString::fromStdString(path)),
            QMessageBox::Ok);
    }
}

void PersonDatabaseLayout::hideAll()
{
    view_->setVisible(false);
    dialog_->setVisible(false);
    fullScreen_->setVisible(false);
    resetImage();
}

void PersonDatabaseLayout::clear()
{
    view_->clearPersonList();
    view_->clearServers();
}
