// PersonDatabaseLayout: the live-mode layout "Database" that shows and maintains the person database of the
// current recording server: the filtered person list, the current person's data and ID image, adding,
// editing and deleting persons, and the CSV import and export. It never writes person data itself: every
// change goes to the server through the person database client or the owner's callbacks, and the server's
// next person list (setPersonList) redraws the layout.
//
//   PersonDatabaseLayout database;
//   database.setClient(&client);
//   database.onRequestReferenceImage = [&](int personId) { ... };
//   database.setServerNames(descriptions);
//   database.setPersonList(persons);
//   database.init();
//   database.layout().callbacks().onShown();   // the layout controller shows the layout
//
// UI thread only: the owner hands person lists and reference images over from the network threads.
#pragma once

#include "client/search/persons/person_model.h"
#include "client/viewer/layouts/layout.h"
#include "client/widgets/pictures/database_image_viewer.h"

#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class LayoutDatabaseView;
class TfoAddPerson;
class TfoDatabaseImageFullScreen;

namespace kova {
class StringList;
}

namespace vms_common::kova_core {
class TDatabaseImage;
class TPerson;
class TPersonList;
}  // namespace vms_common::kova_core

// What the layout needs of the live mode's person database client: the person commands to the current
// server and the server's expiration period.
class PersonDatabaseClient {
public:
    virtual ~PersonDatabaseClient() = default;
    virtual void addPerson(const vms_common::kova_core::TPerson& person) = 0;
    virtual void updatePerson(const vms_common::kova_core::TPerson& person) = 0;
    // Sends nothing for an id the person list does not hold.
    virtual void removePerson(int32_t personId) = 0;
    // The server's person expiration period in days (0: none).
    virtual int expirationDays() const = 0;
};

class PersonDatabaseLayout {
public:
    static constexpr const char* kLayoutName = "Database";
    static constexpr int kDeleteKey = Qt::Key_Delete;

    PersonDatabaseLayout();
    ~PersonDatabaseLayout();
    PersonDatabaseLayout(const PersonDatabaseLayout&) = delete;
    PersonDatabaseLayout& operator=(const PersonDatabaseLayout&) = delete;

    // The views registered and initialised, their callbacks bound, the fixed layout set up and announced.
    void init();
    // Not owned; null skips the person commands.
    void setClient(PersonDatabaseClient* client) { client_ = client; }
    // The descriptions of the owner's servers, in list order, for the server box.
    void setServerNames(std::vector<std::string> names) { serverNames_ = std::move(names); }
    // A new person list of the current server (not owned): the rows are rebuilt, the current person kept.
    void setPersonList(vms_common::kova_core::TPersonList* persons);
    // The server's reference image; used only for the current person.
    void referenceImageReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>& image);
    bool isLayoutVisible() const;
    // Setup mode hides the view, live mode shows it.
    void reloadLayouts(bool setup);
    // The Delete-key rule of the layout controller's input; never consumes the event.
    bool forwardKey(int key);
    void hideAll();
    void clear();

    TLayout& layout() { return layout_; }
    LayoutDatabaseView& view() { return *view_; }
    PersonModel& model() { return model_; }
    TfoAddPerson& dialog() { return *dialog_; }
    TfoDatabaseImageFullScreen& fullScreen() { return *fullScreen_; }
    const TDatabaseImageViewer& shownImage() const { return shownImage_; }

    // The owner's; each may be empty.
    std::function<void(vms_common::kova_core::TDatabaseImage* image)> onStoreReferenceImage;
    std::function<void(int personId)> onRequestReferenceImage;
    std::function<void(int personId)> onDiscardReferenceImage;
    std::function<void(kova::StringList& lines, kova::StringList& fieldNames, int delimiter, bool overwrite)>
        onImportPersons;
    std::function<void(int index)> onServerSelected;
    std::function<void(TLayout* layout)> onLayoutCreated;
    // The server box index restored when the layout is shown; the owner's handler of onServerSelected
    // writes it.
    int serverIndex = 0;

    // File choosers, QFileDialog starting in the home folder unless a test sets its own: caption and
    // filter -> the chosen file ("" when cancelled).
    std::function<QString(const QString& caption, const QString& filter)> chooseOpenFile;
    std::function<QString(const QString& caption)> chooseSaveFile;

private:
    void bindView();
    void resetImage();
    int ask(QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons);
    void notify(int code);

    void layoutShown();
    void layoutHidden();
    void selectionChanged();
    void filterEdited();
    void serverChosen();
    void addPerson();
    void editPerson();
    void deletePerson();
    void addReferenceImage();
    void removeReferenceImage();
    void rotateReferenceImage();
    void showFullScreen();
    void chooseImportFile();
    void importPersons();
    void exportPersons();

    PersonModel model_;
    LayoutDatabaseView* view_ = nullptr;  // Owned until init, then by the layout's content.
    std::unique_ptr<LayoutDatabaseView> ownedView_;
    TLayout layout_;
    vms_common::kova_core::TPersonList* persons_ = nullptr;  // Not owned.
    PersonDatabaseClient* client_ = nullptr;  // Not owned.
    std::unique_ptr<TfoAddPerson> dialog_;
    TDatabaseImageViewer shownImage_;
    TDatabaseImageViewer fullImage_;
    std::unique_ptr<TfoDatabaseImageFullScreen> fullScreen_;
    std::vector<std::string> serverNames_;
};
