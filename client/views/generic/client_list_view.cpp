#include "client/views/generic/client_list_view.h"

#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/config_ctrl.h"
#include "client/views/views_resources.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/views/filter_item_delegate.h"
#include "client/widgets/views/resource_list_view.h"
#include "common/system/logger/logger_exception.h"
#include "ui_client_list_view.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>
#include <QStringListModel>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core_client::status::Status;

constexpr int kListPopupRowHeight = 25;  // the unit of popupRows
constexpr int kListPopupValueHeight = 26;  // height taken per offered value
constexpr int kListPopupRowInset = 12;  // pop-up width minus the rows' width
constexpr int kListPopupRight = 10;
constexpr int kListPopupUp = 50;
constexpr int kListDevicesType = 3;

QIcon listClearSearchIcon()
{
    const QString file = QStringLiteral(":/images/clear_search.png");
    QIcon icon;
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        icon.addFile(file, QSize(16, 16), mode);
    }
    return icon;
}

void listPreparePopup(QCustomWidget& popup, QListView& list, QWidget* owner, const char* name)
{
    auto* layout = new QGridLayout(&popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&list);
    popup.setParent(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    popup.setObjectName(QString::fromLatin1(name));
}

}  // namespace

ClientListView::ClientListView(QWidget* parent) : ClientMasterView(parent), ui(std::make_unique<Ui_ClientListView>())
{
    // The form's button icons are in this library's resources.
    views::ensureResources();
    ui->setupUi(this);
    ui->frSpacer->hide();
    ui->pbFilter->hide();
    ui->pbSort->hide();

    ryx::view::ListView* list = ui->clientList;
    connect(list, &ryx::view::ListView::scrollFinished, this, &ClientListView::scrollFinished);
    connect(list, &ryx::view::ListView::dragStarted, this, &ClientListView::dragStarted);
    connect(list, &ryx::view::ListView::dragFinished, this, &ClientListView::dragFinished);
    // The list announces a key before it moves its current index: the row is read once it has.
    connect(list, &ryx::view::ListView::keyPressed, this, &ClientListView::keyPressed, Qt::QueuedConnection);
    connect(this, &ClientListView::listClicked, this, &ClientListView::selectListItem, Qt::QueuedConnection);

    setMinimumWidth(10);
    setMinimumHeight(10);

    if (auto* clearAction = ui->search->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        clearAction->setIcon(listClearSearchIcon());
    }

    listPreparePopup(filterPopup, filterList, this, "filterListWidget");
    connect(&filterPopup, &QCustomWidget::closed, this, &ClientListView::filterClosed);
    listPreparePopup(sortPopup, sortList, this, "sortListWidget");
    connect(&sortPopup, &QCustomWidget::closed, this, &ClientListView::sortClosed);
}

ClientListView::~ClientListView()
{
    unsubscribeAll();
    // The list would otherwise outlive the proxy it shows, a member of the base.
    ui->clientList->setModel(nullptr);
}

void ClientListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}

void ClientListView::setModel(QAbstractItemModel* model)
{
    setSourceModel(qobject_cast<AbstractBaseModel*>(model));
    ui->clientList->setModel(&proxyModel);
    ui->clientList->setModelColumn(columnIndex(&proxyModel, nameColumn));
}

void ClientListView::applyParentFilter()
{
    ClientMasterView::applyParentFilter();
    proxyModel.setBoolFilter(columnIndex(proxyModel.sourceModel(), QStringLiteral("Name")), false);
}

void ClientListView::setListDelegate(QAbstractItemDelegate* delegate)
{
    ui->clientList->setItemDelegate(delegate);
}

bool ClientListView::hasCurrentItem() const
{
    return ui->clientList->currentIndex().isValid();
}

QWidget* ClientListView::addButton() const
{
    return ui->btAdd;
}

QWidget* ClientListView::copyButton() const
{
    return ui->btCopy;
}

QWidget* ClientListView::removeButton() const
{
    return ui->btDelete;
}

QWidget* ClientListView::buttonFrame() const
{
    return ui->frButtons;
}

QWidget* ClientListView::searchFrame() const
{
    return ui->frListFilter;
}

void ClientListView::currentUidChanged(const QString& previous, const QString& current)
{
    if (listCurrentUid() != currentUid()) {
        // The view's current index is the row's "Uid" cell; the list shows and selects the row through the
        // cell of its own column, which it also needs to draw the row as current.
        const QModelIndex index = currentIndex();
        const QSignalBlocker blocker(ui->clientList);
        ui->clientList->setCurrentIndex(index.isValid() ? index.siblingAtColumn(ui->clientList->modelColumn())
                                                        : QModelIndex());
    }
    ClientMasterView::currentUidChanged(previous, current);
}

QString ClientListView::listCurrentUid() const
{
    const QString uid = columnData(ui->clientList->currentIndex(), QStringLiteral("Uid")).toString();
    return uid.isEmpty() ? QStringLiteral("-") : uid;
}

void ClientListView::selectFromList()
{
    setCurrentUid(listCurrentUid());
    emit currentIndexChanged();
}

void ClientListView::selectListItem()
{
    vms_common::logger::guardedCall("ClientListView::selectListItem", [this] { selectFromList(); });
}

void ClientListView::keyPressed()
{
    vms_common::logger::guardedCall("ClientListView::keyPressed", [this] { selectFromList(); });
}

void ClientListView::on_clientList_clicked(const QModelIndex& /*index*/)
{
    emit listClicked();
}

void ClientListView::on_clientList_doubleClicked(const QModelIndex& index)
{
    if (doubleClickCallback) {
        vms_common::logger::guardedCall("ClientListView double-click callback", [&] { doubleClickCallback(index); });
    }
}

void ClientListView::on_clientList_activated(const QModelIndex& /*index*/)
{
}

void ClientListView::on_btAdd_clicked()
{
    on_add_clicked();
}

void ClientListView::on_btDelete_clicked()
{
    on_remove_clicked();
}

void ClientListView::on_btCopy_clicked()
{
    on_copy_clicked();
}

void ClientListView::on_search_textChanged(const QString& text)
{
    proxyModel.setFilterRegularExpression(QRegularExpression(text, QRegularExpression::CaseInsensitiveOption));
}

void ClientListView::setFilterColumn(const std::string& header)
{
    filterColumn = header;
    ui->frSpacer->show();
    ui->pbFilter->show();
}

void ClientListView::resetFilter()
{
    ui->frSpacer->hide();
    ui->pbFilter->hide();
    proxyModel.clearFilters();
    ui->search->clear();
    // An empty search field sends no change, and the cleared filters must still let every row in.
    proxyModel.invalidateFilter();
}

void ClientListView::addSortOption(const std::string& header)
{
    ui->frSpacer->show();
    ui->pbSort->show();
    sortOptions.append(QString::fromStdString(header));
}

void ClientListView::clearSortOptions()
{
    ui->frSpacer->hide();
    ui->pbSort->hide();
    sortOptions.clear();
}

void ClientListView::setSearchPlaceholder(const std::string& text)
{
    ui->search->setPlaceholderText(QString::fromStdString(text));
}

void ClientListView::setListDragEnabled(bool enabled)
{
    ui->clientList->setDragEnabled(enabled);
    ui->clientList->setDropIndicatorShown(enabled);
}

void ClientListView::setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    ui->clientList->setHorizontalScrollBarPolicy(policy);
}

void ClientListView::setSelectionMode(QAbstractItemView::SelectionMode mode)
{
    ui->clientList->setSelectionMode(mode);
}

void ClientListView::setUniformItemSizes(bool uniform)
{
    ui->clientList->setUniformItemSizes(uniform);
}

void ClientListView::setIconPath(const QString& path)
{
    ui->clientList->iconFolder = path;
}

void ClientListView::setIconName(const QString& name)
{
    ui->clientList->iconName = name;
}

void ClientListView::showPopup(QCustomWidget& popup, QListView& list, const QStringList& values, bool& mayOpen,
                               void (ClientListView::*onPick)(const QModelIndex&))
{
    if (popup.isVisible() || !mayOpen) {
        mayOpen = true;
        popup.hide();
        return;
    }
    const bool empty = values.isEmpty();
    const QStringList shown = empty && &list == &filterList
                                  ? QStringList{QCoreApplication::translate("ClientListView", "No items found")}
                                  : values;

    QAbstractItemModel* oldModel = list.model();
    list.setModel(new QStringListModel(shown, &list));
    delete oldModel;
    if (empty) {
        // Nothing to pick: "No items found" is a message, not a value.
        list.setSelectionMode(QAbstractItemView::NoSelection);
        disconnect(&list, &QListView::clicked, this, onPick);
    } else {
        list.setSelectionMode(QAbstractItemView::SingleSelection);
        connect(&list, &QListView::clicked, this, onPick, Qt::UniqueConnection);
    }

    const int width = ui->searchIcon->width() + ui->search->width();
    const int limit = popupRows != 0 ? kListPopupRowHeight * popupRows : ui->clientList->height();
    const int height = std::min(kListPopupValueHeight * static_cast<int>(shown.size()), limit);
    popup.resize(width, height);
    popup.move(ui->clientList->mapToGlobal(ui->clientList->pos()) + QPoint(kListPopupRight, -kListPopupUp));

    QFont font(QStringLiteral("Avenir Book"));
    font.setKerning(true);
    font.setPixelSize(12);
    QAbstractItemDelegate* oldDelegate = list.itemDelegate();
    list.setItemDelegate(new FilterItemDelegate(QSize(width - kListPopupRowInset, kListPopupRowHeight), font, &list));
    delete oldDelegate;
    popup.show();
}

void ClientListView::on_pbFilter_clicked()
{
    vms_common::logger::guardedCall("ClientListView::on_pbFilter_clicked", [this] {
        QStringList values;
        if (!filterPopup.isVisible() && filterMayOpen) {
            // Every row of the source, also those the search or the parent filter hide.
            const QAbstractItemModel* source = proxyModel.sourceModel();
            const int column = columnIndex(&proxyModel, filterColumn);
            QSet<QString> seen;
            const int rows = source != nullptr ? source->rowCount() : 0;
            for (int row = 0; row < rows; ++row) {
                const QString text = source->index(row, column).data(Qt::DisplayRole).toString();
                if (!text.isEmpty() && !seen.contains(text)) {
                    seen.insert(text);
                    values.append(text);
                }
            }
            values.sort();
        }
        showPopup(filterPopup, filterList, values, filterMayOpen, &ClientListView::filter);
    });
}

void ClientListView::on_pbSort_clicked()
{
    vms_common::logger::guardedCall("ClientListView::on_pbSort_clicked", [this] {
        showPopup(sortPopup, sortList, sortOptions, sortMayOpen, &ClientListView::applySort);
    });
}

void ClientListView::closedByButton(QWidget* button, bool& mayOpen)
{
    // The click on the button that closed the pop-up must not open it again at once.
    if (button->rect().contains(button->mapFromGlobal(QCursor::pos()))) {
        mayOpen = false;
    }
}

void ClientListView::filterClosed(QCloseEvent* /*event*/)
{
    closedByButton(ui->pbFilter, filterMayOpen);
}

void ClientListView::sortClosed(QCloseEvent* /*event*/)
{
    closedByButton(ui->pbSort, sortMayOpen);
}

void ClientListView::filter(const QModelIndex& index)
{
    ui->search->setText(index.data(Qt::DisplayRole).toString());
    filterPopup.hide();
}

void ClientListView::applySort(const QModelIndex& index)
{
    vms_common::logger::guardedCall("ClientListView::applySort", [&] {
        unsubscribeAll();
        sortBy(index.data(Qt::DisplayRole).toString().toStdString());
        sortPopup.hide();
        subscribeIndexes(ui->clientList->collectVisibleRows());
    });
}

void ClientListView::scrollFinished(const QModelIndexList& indexes)
{
    vms_common::logger::guardedCall("ClientListView::scrollFinished", [&] {
        unsubscribeAll();
        subscribeIndexes(indexes);
    });
}

void ClientListView::subscribeIndexes(const QModelIndexList& indexes)
{
    if (configType != kListDevicesType) {
        return;
    }
    // Every uid first: a status written while subscribing may re-sort the proxy and move the indexes.
    std::vector<std::string> uids;
    uids.reserve(static_cast<size_t>(indexes.size()));
    for (const QModelIndex& index : indexes) {
        uids.push_back(columnData(index, QStringLiteral("Uid")).toString().toStdString());
    }
    for (const std::string& uid : uids) {
        subscribe(kListDevicesType, uid);
    }
}

void ClientListView::onStatusChanged(const Status* status)
{
    if (status == nullptr || configCtrl == nullptr) {
        return;
    }
    vms_common::logger::guardedCall("ClientListView::onStatusChanged", [&] {
        configCtrl->setData(QString::fromStdString(status->uniqueId), "status", QString::fromStdString(status->value),
                            false, false);
    });
}
