// The searchable list of recording servers on the left of the servers page. It mirrors the controller's
// server info list (row i shows info i) and reports the operator's actions through five callbacks; it holds
// no server state of its own. Rows are rebuilt on every per-item notification of the info list, reusing row
// widgets by position, and filtered by the search text (host or description, case-insensitive).
//
//   ServerListView view;
//   view.onBeforeServerChange = [&] { return askSaveChanges(); };   // installed before the list is shown
//   view.onCurrentServerChanged = [&] { controller.model().select(view.currentRow()); };
//   serverInfos.addView(&view);
//   serverInfos.notifyViews(3);                                     // the rows appear
//
// UI thread only.
#pragma once

#include "client/widgets/base/held_view_updates.h"
#include "client/widgets/lists/custom_list_widget.h"
#include "common/base/models/generic_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QListWidgetItem;

namespace Ui {
class ServerListView;
class ServerListItem;
}  // namespace Ui
namespace vms_common::kova_core {
struct KovaServerInfo;
}

// One row: the status icon, the description and the address with the status text.
class ServerListItem : public QCustomListWidgetItem {
    Q_OBJECT

public:
    explicit ServerListItem(QWidget* parent = nullptr);
    ~ServerListItem() override;
    ServerListItem(const ServerListItem&) = delete;
    ServerListItem& operator=(const ServerListItem&) = delete;

    void setStatusOk(bool ok);
    bool statusOk() const { return statusOk_; }
    void setDescription(const std::string& text);
    void setAddressAndStatus(const std::string& text);
    void setServerInfo(const vms_common::kova_core::KovaServerInfo* info);
    const std::string& uniqueId() const { return uniqueId_; }
    // Connected, logged in, not restarting and of a version this client works with.
    static bool isServerOk(const vms_common::kova_core::KovaServerInfo* info);
    // The second line: the host, and what is wrong with the server.
    static std::string addressAndStatus(const vms_common::kova_core::KovaServerInfo& info);

    Ui::ServerListItem* form() const { return form_.get(); }

private:
    std::unique_ptr<Ui::ServerListItem> form_;
    bool statusOk_ = true;
    std::string uniqueId_;
};

class ServerListView : public QWidget, public GenericView {
    Q_OBJECT

public:
    explicit ServerListView(QWidget* parent = nullptr);
    ~ServerListView() override;
    ServerListView(const ServerListView&) = delete;
    ServerListView& operator=(const ServerListView&) = delete;

    // -1 when none is current.
    int currentRow() const;
    // Makes the row current without reporting it; -1 clears the current row.
    void selectRow(int row);
    ServerListItem* addItem();
    void applySearchFilter(ServerListItem* item, const vms_common::kova_core::KovaServerInfo* info);

    // Full refreshes change nothing; a per-item notification of a server info list rebuilds the rows.
    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    Ui::ServerListView* form() const { return form_.get(); }
    ServerListItem* rowWidget(int row) const;
    // On, the rows wait while the list is hidden and are built when it shows.
    HeldViewUpdates& heldUpdates() { return held_; }

    // While true, double-clicks and Delete or Backspace do nothing.
    bool readOnly = false;
    std::function<void()> onSearchTextChanged;
    std::function<void()> onItemDoubleClicked;
    // After the current row changed and onBeforeServerChange did not answer Cancel; read currentRow().
    std::function<void()> onCurrentServerChanged;
    std::function<void()> onDeleteKeyPressed;
    // Before the current row may change; a QMessageBox::StandardButton code. Installed by the owner before
    // the list is shown; a change is refused only by Cancel.
    std::function<int()> onBeforeServerChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_lwServerList_itemDoubleClicked(QListWidgetItem* item);
    void on_lwServerList_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void on_edSearchBox_textChanged(const QString& text);
    void on_edSearchBox_pressed(QMouseEvent* event);

private:
    int askBeforeChange();

    std::unique_ptr<Ui::ServerListView> form_;
    HeldViewUpdates held_{*this, *this};
};
