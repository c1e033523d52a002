/*
 * Shows one row widget per server record and turns what the user does in the list into callbacks.
 * The info list drives it: update() matches the rows to the records, fills them through
 * setServerInfo() and applySearchFilter(), then marks the current record's row with selectRow().
 * In the other direction, a new current row first passes askBeforeChange(), and the change is
 * either reported or taken back. The list's signals are blocked while the code itself changes rows
 * or the selection, since they would otherwise count as the user's choice.
 */
#include "client/admin/servers/server_list_view.h"

#include "client/widgets/base/widget_style.h"
#include "common/model/server/server_info_list.h"
#include "common/server_link/server/server_connection_status.h"
#include "common/system/logger/logger_exception.h"
#include "ui_server_list_item.h"
#include "ui_server_list_view.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>

// Q_INIT_RESOURCE must be used outside any namespace. The admin pages' collection is linked from a static
// library, so it is registered by name before a row names its error icon.
static void serverListInitAdminResources()
{
    Q_INIT_RESOURCE(admin);
}

namespace {

void serverListEnsureResources()
{
    static const bool registered = (serverListInitAdminResources(), true);
    (void)registered;
}

QString serverListTr(const char* text)
{
    return QCoreApplication::translate("ServerListView", text);
}

}  // namespace

// ---- ServerListItem

ServerListItem::ServerListItem(QWidget* parent)
    : QCustomListWidgetItem(parent), form_(std::make_unique<Ui::ServerListItem>())
{
    serverListEnsureResources();
    form_->setupUi(this);
    setObjectName("ServerListItem");
}

ServerListItem::~ServerListItem() = default;

void ServerListItem::setStatusOk(bool ok)
{
    // The pixmap is loaded only when the flag flips, so the flag's initial value has to agree with
    // the icon the form starts with.
    if (ok == statusOk_) {
        return;
    }
    statusOk_ = ok;
    form_->statusIcon->setPixmap(QPixmap(ok ? ":/images/ServerIcon.png" : ":/images/ServerIcon_error.png"));
}

void ServerListItem::setDescription(const std::string& text)
{
    form_->laServerDescription->setText(QString::fromStdString(text));
}

void ServerListItem::setAddressAndStatus(const std::string& text)
{
    form_->laServerAddressAndStatus->setText(QString::fromStdString(text));
}

bool ServerListItem::isServerOk(const vms_common::kova_core::KovaServerInfo* info)
{
    // The info's login flag is the one the connection reports: the login was accepted and confirmed.
    return info != nullptr && info->authenticated && info->connected && !info->restarting &&
           vms_common::kova_core_client::isCompatibleServerVersion(info->version);
}

std::string ServerListItem::addressAndStatus(const vms_common::kova_core::KovaServerInfo& info)
{
    // A restarting server says so whatever its login; a refused login is named even while disconnected.
    const char* status = nullptr;
    // The first match wins: a server both logged out and disconnected reads "Server is not
    // authenticated". An incompatible version adds no text and shows only in the icon. Host alpha,
    // logged in but disconnected, gives "alpha - Server disconnected".
    if (info.restarting) {
        status = "Server is restarting...";
    } else if (!info.authenticated) {
        status = "Server is not authenticated";
    } else if (!info.connected) {
        status = "Server disconnected";
    }
    if (status == nullptr) {
        return info.host;
    }
    return info.host + " - " + serverListTr(status).toStdString();
}

void ServerListItem::setServerInfo(const vms_common::kova_core::KovaServerInfo* info)
{
    // A null record still gets the error icon, while the id and texts of the last record stay.
    setStatusOk(isServerOk(info));
    if (info == nullptr) {
        return;
    }
    // update() finds the row's server again by this id, so it must be the field compared there,
    // not info->uniqueId.
    uniqueId_ = info->id;
    setDescription(info->description);
    setAddressAndStatus(addressAndStatus(*info));
}

// ---- ServerListView

ServerListView::ServerListView(QWidget* parent) : QWidget(parent), form_(std::make_unique<Ui::ServerListView>())
{
    form_->setupUi(this);
}

ServerListView::~ServerListView() = default;

int ServerListView::currentRow() const
{
    return form_->lwServerList->currentRow();
}

ServerListItem* ServerListView::rowWidget(int row) const
{
    return qobject_cast<ServerListItem*>(form_->lwServerList->itemWidgetAt(row));
}

// Makes the row current without reporting a change; -1 leaves none selected. The row widgets carry
// their own selected mark, so it is set besides the list's current row.
void ServerListView::selectRow(int row)
{
    // The row named is one of the list as the model has it now.
    held_.release();
    QCustomListWidget* list = form_->lwServerList;
    const bool blocked = list->blockSignals(true);
    for (int index = 0; index < list->count(); ++index) {
        if (ServerListItem* item = rowWidget(index)) {
            const bool selected = index == row;
            if (item->selected() != selected) {
                item->setSelected(selected);
                refreshStyle(item);
            }
        }
    }
    list->setCurrentRow(row);
    list->blockSignals(blocked);
}

ServerListItem* ServerListView::addItem()
{
    auto* item = new ServerListItem(nullptr);
    form_->lwServerList->addItemWidget(item);
    return item;
}

void ServerListView::applySearchFilter(ServerListItem* item, const vms_common::kova_core::KovaServerInfo* info)
{
    if (item == nullptr || info == nullptr) {
        return;
    }
    // The search matches part of the host or the description in any case: "LOB" finds "Lobby". An
    // empty box shows the row.
    const QString search = form_->edSearchBox->text().toLower();
    bool shown = search.isEmpty();
    if (!shown) {
        shown = QString::fromStdString(info->host).toLower().contains(search) ||
                QString::fromStdString(info->description).toLower().contains(search);
    }
    item->setHidden(!shown);
}

void ServerListView::update(const GenericModel* /*model*/)
{
    // Full refreshes do not concern the list: the info list reports its changes per item.
}

void ServerListView::update(const GenericModel* model, int code)
{
    if (held_.hold(model, code)) {
        return;
    }
    QCustomListWidget* list = form_->lwServerList;
    const bool blocked = list->blockSignals(true);
    const auto* infos = dynamic_cast<const vms_common::kova_core::TKovaServerInfoList*>(model);
    if (infos == nullptr) {
        list->clear();
        list->blockSignals(blocked);
        return;
    }
    const kova::TSharedSafeTypedList<vms_common::kova_core::KovaServerInfo*>& items = *infos->items;
    // From the end, so that removing a row does not shift those still to be checked. Rows without
    // a ServerListItem go too, so the loop below finds a usable widget in the rows that are left.
    for (int row = list->count() - 1; row >= 0; --row) {
        ServerListItem* item = rowWidget(row);
        bool listed = false;
        if (item != nullptr) {
            for (const vms_common::kova_core::KovaServerInfo* info : items) {
                if (info != nullptr && info->id == item->uniqueId()) {
                    listed = true;
                    break;
                }
            }
        }
        if (!listed) {
            list->removeRow(row);
        }
    }
    if (list->count() == 0) {
        list->clear();
    }
    // Null records get no row, so rows and indexes can differ: for A, null, B with B current, B
    // has index 2 but row 1, and currentIndex is 1.
    int row = 0;
    int currentIndex = -1;
    for (int index = 0; index < items.Count(); ++index) {
        const vms_common::kova_core::KovaServerInfo* info = items[static_cast<size_t>(index)];
        if (info == infos->current && info != nullptr) {
            currentIndex = row;
        }
        if (info == nullptr) {
            continue;
        }
        // Rows are reused by position: after a reorder the widget at a row takes over another
        // server's record instead of moving. A new one is needed only past the end.
        ServerListItem* item = row < list->count() ? rowWidget(row) : nullptr;
        if (item == nullptr) {
            item = addItem();
        }
        item->setServerInfo(info);
        applySearchFilter(item, info);
        // A screen reader reads the row as it is drawn: the row's widget is not read.
        if (QListWidgetItem* entry = list->item(row)) {
            entry->setData(Qt::AccessibleTextRole, QString::fromStdString(info->description));
            entry->setData(Qt::AccessibleDescriptionRole,
                           QString::fromStdString(ServerListItem::addressAndStatus(*info)));
        }
        ++row;
    }
    // Without a current record the selection is left alone; a current record missing from the
    // items gives -1 and clears it. selectRow() restores the blocking it found, so signals stay
    // blocked.
    if (infos->current != nullptr) {
        selectRow(currentIndex);
    }
    list->blockSignals(blocked);
}

void ServerListView::keyPressEvent(QKeyEvent* event)
{
    // Keys pressed in the list go no further than the view.
    const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (deleteKey && onDeleteKeyPressed && !readOnly) {
        vms_common::logger::guardedCall("ServerListView::keyPressEvent", [this] { onDeleteKeyPressed(); });
    }
}

void ServerListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Emptying a filled box emits textChanged, so onSearchTextChanged() runs on a language
        // change as well.
        form_->edSearchBox->clear();
        form_->edSearchBox->setPlaceholderText(serverListTr("Search"));
    }
}

void ServerListView::on_lwServerList_itemDoubleClicked(QListWidgetItem* /*item*/)
{
    if (!readOnly && onItemDoubleClicked) {
        vms_common::logger::guardedCall("ServerListView::itemDoubleClicked", [this] { onItemDoubleClicked(); });
    }
}

// Returns the callback's answer. No callback, or one that gave no answer, yields 0, which is not
// QMessageBox::Cancel and so lets the change go on.
int ServerListView::askBeforeChange()
{
    int answer = 0;
    if (!onBeforeServerChange) {
        return answer;
    }
    vms_common::logger::guardedCall("ServerListView::onBeforeServerChange",
                                    [this, &answer] { answer = onBeforeServerChange(); });
    return answer;
}

void ServerListView::on_lwServerList_currentItemChanged(QListWidgetItem* /*current*/, QListWidgetItem* previous)
{
    // The list has already moved to the new row, so the handler can read currentRow(). On Cancel,
    // or with no handler, selectRow() puts the previous row back with signals blocked, which keeps
    // the question from being asked twice.
    if (askBeforeChange() != QMessageBox::Cancel && onCurrentServerChanged) {
        vms_common::logger::guardedCall("ServerListView::currentItemChanged", [this] { onCurrentServerChanged(); });
        return;
    }
    selectRow(previous != nullptr ? form_->lwServerList->row(previous) : -1);
}

void ServerListView::on_edSearchBox_textChanged(const QString& /*text*/)
{
    // Nothing is filtered here: applySearchFilter() runs only in update(), so the text takes
    // effect when the handler leads to a new notification.
    if (onSearchTextChanged) {
        vms_common::logger::guardedCall("ServerListView::searchTextChanged", [this] { onSearchTextChanged(); });
    }
}

void ServerListView::on_edSearchBox_pressed(QMouseEvent* /*event*/)
{
    // A press in the search box puts the save question once; its answer changes nothing in the view, since
    // searching does not change the selected server.
    askBeforeChange();
}
