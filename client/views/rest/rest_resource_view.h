// The base of the setup screens that list, add, edit and delete the records of one REST collection of the
// unit of work (the edge servers screen, the ONVIF audio devices screen). The subclass builds its list
// view, add form and edit forms, hands them over and fits the generic steps through the hooks:
//
//   class EdgeServersView : public ResourceView {
//   public:
//       EdgeServersView() : ResourceView("edgeservers", nullptr) {
//           setListView(ui.lvServers); setAddView(&addForm); addEditView(&editForm);
//       }
//   };
//   view.init();              // when the screen becomes active; disconnectModel() when it leaves
//
// Showing the view loads the collection, hiding it empties it. An edit form that reports valid input saves
// the current row at once; additions go through a modal add dialog, which stays open with the server's
// reason while the server refuses the record; Delete asks before deleting the selected rows, one request
// each. Requests go through the view's DataService, which logs them; what a refused reload, edit or
// deletion means is handed to showOutcome, which a page with a line for it overrides. UI thread only.
#pragma once

#include "client/views/rest/rest_data_service.h"
#include "client/views/rest/rest_record_forms.h"

#include <QMetaObject>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

class QAbstractItemView;

class ResourceView : public QWidget {
    Q_OBJECT

public:
    ResourceView(const std::string& collection, QWidget* parent);
    // Breaks the connections init made, so nothing reaches a destroyed view.
    ~ResourceView() override;

    // None is owned; each must outlive the view's use of it, and all are handed over before init.
    void setAddView(AddView* view);
    void setListView(QAbstractItemView* view);
    void addEditView(EditView* view);

    // Binds the list view to the collection's model (a proxy set in beforeInit stays), the forms to the list
    // view and to the model, and the unique checks to the collection.
    void init();
    // Undoes init: connections broken, forms and list view without model.
    void disconnectModel();
    // Reloads the collection (no filters).
    void load();
    // Runs the add dialog over a stand-alone model and posts the new record when accepted.
    void add();
    // The first column of the collection's table model (not of a proxy) with that header text; -1 when none
    // or without a repository.
    int columnIndex(const QString& header) const;
    // The server's reason of a refused request in the operator's words: its error record's message, else its
    // status, else that it gave none (DataService::kNoErrorRecord).
    static QString refusalReason(int status, const std::string& message);
    // Makes row 0 current when the list has rows and no selection.
    void selectFirstIfNone();

    virtual void beforeInit() {}
    virtual void afterInit() {}
    virtual void beforeDisconnect() {}
    virtual void afterDisconnect() {}
    virtual void beforeLoad() {}
    virtual void afterLoad() {}
    virtual void beforeHide() {}
    virtual void afterHide() {}
    // After each reload, edit and deletion: what its refusal means, or an empty text after a success.
    virtual void showOutcome(const QString& text) { (void)text; }
    // Saves the row's record (an invalid index sends nothing).
    virtual void edit(const QModelIndex& index);
    // Asks, then deletes: the selected rows, or the current row when nothing is selected.
    virtual void remove();
    virtual bool canRemove() { return true; }
    virtual bool afterRemove() { return true; }
    // The list view's current index; invalid without a list view.
    virtual QModelIndex currentIndex() const;
    // The selected rows of the list view (column 0); empty without a list view.
    virtual QModelIndexList selectedRows() const;

protected:
    // Delete with a selection removes; every key that reaches the view stops here.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    // A row the subclasses keep when they select one; invalid after construction and after init.
    QModelIndex rowIndex;
    // What one record is called in the questions ("edge server"); the collection's name when empty.
    QString recordName;
    DataService service;
    AddDialog addDialog;

private:
    void emitEmptySelectionChange() const;
    void breakConnections();
    // The callback of a request whose refusal showOutcome tells with the text ("%1": the reason).
    DataService::Callback outcomeOf(const QString& refusedText);

    std::vector<QMetaObject::Connection> connections_;
    QPointer<AddView> addView_;
    std::vector<QPointer<EditView>> editViews_;
    QPointer<QAbstractItemView> listView_;
};
