// ServerListCtrl: the searchable list of recording servers on the servers page of the setup mode. It holds
// the list view and turns the operator's actions in it into five callbacks that its owner, the servers
// controller, installs: the search text changed, a row double-clicked, Delete or Backspace pressed, the
// current row changed, and the question asked before the current row changes.
//
//   ServerListCtrl list(std::move(view));
//   list.onCurrentServerChanged = [&](int row) { selectServer(row); };
//   list.onConfirmChange = [&] { return askSave(); };
//   list.addTo(page->listWidgetBorder);
//   list.attach(&serverInfos);             // rows appear at the model's next change notification
//
// After attach the view's callbacks hold this object's address: it is neither copied nor moved. UI thread
// only.
#pragma once

#include <functional>
#include <memory>

class GenericModel;
class GenericView;
class QWidget;

// What the holder needs of the server list view of the server administration.
class IServerListView {
public:
    virtual ~IServerListView() = default;
    // Owned by this object.
    virtual QWidget* widget() = 0;
    // The view's side of the model registration.
    virtual GenericView& genericView() = 0;
    // The current row; -1 when none is current.
    virtual int currentRow() = 0;
    // The view's own callbacks, replaced whole (the old function is released).
    virtual void setSearchCallback(std::function<void()> callback) = 0;
    // Only while the view is not read-only.
    virtual void setDoubleClickCallback(std::function<void()> callback) = 0;
    // After the current row changed and the confirm callback did not answer Cancel.
    virtual void setSelectCallback(std::function<void()> callback) = 0;
    // Delete or Backspace while the view is not read-only.
    virtual void setDeleteCallback(std::function<void()> callback) = 0;
    // Before every change of the current row; a QMessageBox button code.
    virtual void setConfirmCallback(std::function<int()> callback) = 0;
};

class ServerListCtrl {
public:
    explicit ServerListCtrl(std::unique_ptr<IServerListView> listView);
    // The five callbacks go first, the last one first; then the view.
    ~ServerListCtrl();
    ServerListCtrl(const ServerListCtrl&) = delete;
    ServerListCtrl& operator=(const ServerListCtrl&) = delete;

    // The view into the container's layout, which must exist.
    void addTo(QWidget* container);
    // The view registered with the model (once), shown, and its callbacks bound.
    void attach(GenericModel* model);
    void connectView();

    // Reached through the view's callbacks only.
    void searchTextChanged();
    void serverDoubleClicked();
    void deleteKeyPressed();
    void currentServerChanged();
    // onConfirmChange's answer; 0 while it is empty.
    int confirmChange();

    const std::unique_ptr<IServerListView> view;
    std::function<void()> onSearchTextChanged;
    std::function<void()> onServerDoubleClicked;
    std::function<void()> onDeleteKey;
    std::function<void(int row)> onCurrentServerChanged;
    std::function<int()> onConfirmChange;
};
