// LayoutDatabaseView: the screen of the person database layout. On the left the person list with its filter
// and the server choice, on the right the read-only data and ID image of the selected person above the CSV
// import and export pages. A passive view: it shows its controller's PersonModel, reports every operator
// action through a callback, and is redrawn by the model's per-item notification (code 1: only the current
// person changed; any other code: the rows or the filter changed).
//
//   LayoutDatabaseView view;
//   model.addView(&view);
//   view.init();
//   view.onAddPerson = [&] { ... };          // an empty callback makes its action do nothing
//   model.notifyViews(3);
//
// UI thread only.
#pragma once

#include "common/base/models/generic_model.h"
#include "common/translator/translator.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEvent;
class QKeyEvent;
class QListWidget;
class QTableWidgetItem;
class Ui_LayoutDatabaseView;
class PersonModel;
struct Persona;

namespace kova {
class StringList;
}

class LayoutDatabaseView : public QWidget, public GenericView {
    Q_OBJECT

public:
    // Delimiter codes of the CSV pages.
    enum Delimiter : int { DelimiterTab = 0, DelimiterSemicolon = 1, DelimiterComma = 2, DelimiterSpace = 3 };

    explicit LayoutDatabaseView(QWidget* parent = nullptr);
    ~LayoutDatabaseView() override;
    LayoutDatabaseView(const LayoutDatabaseView&) = delete;
    LayoutDatabaseView& operator=(const LayoutDatabaseView&) = delete;

    // The date formats, the buttons that need a person disabled, the database-field lists filled. Once.
    void init();

    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    // True when the filter is shorter than 3 characters or occurs, in any case, in one of the person's
    // thirteen texts (never the id).
    bool personMatchesFilter(const Persona& person) const;
    // "Last, First", or the one name that is set.
    static QString personDisplayName(const Persona& person);
    // The person id of the table's current row; -1 when there is none.
    int currentPersonId() const;
    // The person id in that row; -1 outside the rows.
    int personIdAt(int row) const;
    // A negative id clears the selection; else the first row of that id is selected; an id no row holds
    // leaves the selection as it is.
    void selectPerson(int personId);
    void clearPersonList();
    void clearPersonData();

    void setServers(const std::vector<std::string>& names);
    void clearServers();
    int currentServerIndex() const;
    // -1 or an index past the end selects the first server.
    void setCurrentServerIndex(int index);

    void enableReferenceImageButtons();
    void disableReferenceImageButtons();
    void setAddReferenceImageEnabled(bool enabled);
    void setDeleteReferenceImageEnabled(bool enabled);
    void setRotateReferenceImageEnabled(bool enabled);
    // The ID image area; the controller puts its image viewer into it.
    QWidget* referenceImageWidget() const;
    bool personListHasFocus() const;

    void clearImportCsvFields();
    void clearExportCsvFields();
    // The field keys of the CSV lists, top to bottom: the CSV column order.
    kova::StringList importFieldNames() const;
    kova::StringList exportFieldNames() const;
    // The chosen import file; "-" until one was set.
    std::string importFileName() const;
    void setImportFileName(const std::string& fileName);
    // The code of the first checked radio button in the order Tab, Semicolon, Comma, Space; 0 when none is.
    int importDelimiter() const;
    int exportDelimiter() const;
    // ";", ",", " " for codes 1 to 3; a tab for any other code.
    static std::string delimiterCharacter(int code);
    bool overwriteExistingData() const;

    // The widget of person field `index` (the person's field order); null for the id, the last-name prefix
    // and any other index.
    QWidget* fieldWidget(int index) const;

    Ui_LayoutDatabaseView& form() { return *form_; }

    std::function<void(int key)> onKeyPressed;
    std::function<void()> onPersonSelectionChanged;
    std::function<void()> onFilterTextEdited;
    std::function<void()> onAddPerson;
    std::function<void()> onEditPerson;
    std::function<void()> onDeletePerson;
    std::function<void()> onAddReferenceImage;
    std::function<void()> onRemoveReferenceImage;
    std::function<void()> onRotateReferenceImage;
    std::function<void()> onReferenceImageClicked;
    std::function<void()> onImport;
    std::function<void()> onChooseImportFile;
    std::function<void()> onExport;
    std::function<void()> onServerActivated;

public slots:
    void on_lwPersonList_itemSelectionChanged();
    void on_lwPersonList_itemDoubleClicked(QTableWidgetItem* item);
    void on_edFilter_textEdited(const QString& text);
    void on_btAddRefImage_clicked();
    void on_btDeleteRefImage_clicked();
    void on_btRotateRefImage_clicked();
    void on_pbRefImage_clicked();
    void on_btAdd_clicked();
    void on_btEdit_clicked();
    void on_btDelete_clicked();
    void on_btChooseImportFile_clicked();
    void on_btImport_clicked();
    void on_btImportAddField_clicked();
    void on_btImportRemoveField_clicked();
    void on_btExport_clicked();
    void on_btExportAddField_clicked();
    void on_btExportRemoveField_clicked();
    void on_cbServers_activated(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillPersonList(const PersonModel& model);
    void showPerson(const PersonModel& model);
    void restoreSelection(PersonModel& model);
    void fillDatabaseFields(QListWidget* list);
    void addFieldItem(const std::string& key, QListWidget* list);
    void addSelectedFields(QListWidget* target, QListWidget* source);
    static void removeCurrentField(QListWidget* list);
    static kova::StringList fieldNames(const QListWidget* list);
    void setPersonButtonsEnabled(bool enabled);

    std::unique_ptr<Ui_LayoutDatabaseView> form_;
    ryx::Translator translator_;
};
