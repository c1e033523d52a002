// The master list of the generic views: the proxy's rows in the client's thumbnail list, a search field
// above it (matching the "Name" column), optional pop-ups of filter values and of sort columns, and add,
// delete and copy buttons below it. Bound to the device controller (configuration type 3) it follows the
// live status of the devices the list shows and writes each received status text into the record's
// "status" member, for the list's delegate to draw.
//
//   ClientListView cameras;
//   cameras.popupRows = 20;
//   cameras.setConfigCtrl(configCtrlOfKind(3));
//   cameras.setFilterColumn("LocationName");   // shows the filter button
//   cameras.addSortOption("Name");             // shows the sort button
//   cameras.setListDelegate(&resourceDelegate);
//
// A click or a key selects the row the list reaches (read after the list handled the event) and emits
// currentIndexChanged. Status subscriptions cover the rows last reported visible (after every scroll,
// resize, show and sort) and end with the view.
//
// UI thread only.
#pragma once

#include "client/views/generic/client_master_view.h"
#include "client/widgets/base/custom_widget.h"
#include "common/link_records/status/status_list.h"

#include <QCloseEvent>
#include <QListView>
#include <QModelIndexList>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class Ui_ClientListView;

class ClientListView : public ClientMasterView, public vms_common::kova_core_client::status::StatusObserver {
    Q_OBJECT

public:
    explicit ClientListView(QWidget* parent = nullptr);
    ~ClientListView() override;

    // A model that is not an AbstractBaseModel counts as none. The list shows the proxy's column headed
    // nameColumn.
    void setModel(QAbstractItemModel* model) override;
    // The parent filter, and the search field searching the "Name" column.
    void applyParentFilter() override;

    void setListDelegate(QAbstractItemDelegate* delegate) override;
    bool hasCurrentItem() const override;
    QWidget* addButton() const override;
    QWidget* copyButton() const override;
    QWidget* removeButton() const override;
    QWidget* buttonFrame() const override;
    QWidget* searchFrame() const override;

    // Writes the status text into the record's "status" member (the controller's record model, signals
    // not blocked).
    void onStatusChanged(const vms_common::kova_core_client::status::Status* status) override;

    // The column whose values the filter pop-up offers; shows the filter button.
    void setFilterColumn(const std::string& header);
    // Hides the filter button, drops every column filter (the parent filter too) and empties the search.
    void resetFilter();
    // Offers the column in the sort pop-up; shows the sort button.
    void addSortOption(const std::string& header);
    void clearSortOptions();
    void setSearchPlaceholder(const std::string& text);
    void setListDragEnabled(bool enabled);
    // Forwarded to the list.
    void setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy);
    void setSelectionMode(QAbstractItemView::SelectionMode mode);
    // For delegates whose rows are all of one size: the list then lays out its rows from the first row's size
    // instead of asking each row's, so a layout costs the same for ten rows as for twenty thousand.
    void setUniformItemSizes(bool uniform);
    void setIconPath(const QString& path);
    void setIconName(const QString& name);

    // Called with the index of a double-clicked row when set.
    std::function<void(const QModelIndex&)> doubleClickCallback;

signals:
    void dragStarted();
    void dragFinished();
    void listClicked();

private slots:
    void on_btAdd_clicked();
    void on_btDelete_clicked();
    void on_btCopy_clicked();
    void on_clientList_doubleClicked(const QModelIndex& index);
    void on_clientList_activated(const QModelIndex& index);
    void filter(const QModelIndex& index);
    void applySort(const QModelIndex& index);
    void filterClosed(QCloseEvent* event);
    void on_search_textChanged(const QString& text);
    void on_pbFilter_clicked();
    void on_clientList_clicked(const QModelIndex& index);
    void keyPressed();
    void scrollFinished(const QModelIndexList& indexes);
    void on_pbSort_clicked();
    void sortClosed(QCloseEvent* event);
    void selectListItem();

protected:
    // A language change sets the form's texts again; no other change event is passed on.
    void changeEvent(QEvent* event) override;
    void currentUidChanged(const QString& previous, const QString& current) override;

private:
    // The uid in the row of the list's current index; "-" when empty.
    QString listCurrentUid() const;
    void selectFromList();
    // Fills and shows a pop-up below the search bar.
    void showPopup(QCustomWidget& popup, QListView& list, const QStringList& values, bool& mayOpen,
                   void (ClientListView::*onPick)(const QModelIndex&));
    void closedByButton(QWidget* button, bool& mayOpen);
    // Devices only: one status subscription per row, in list order.
    void subscribeIndexes(const QModelIndexList& indexes);

    std::unique_ptr<Ui_ClientListView> ui;

public:
    // Height limit of both pop-ups in rows of 25 pixels; 0: the list's height.
    int popupRows = 0;

private:
    // Each pop-up is declared before its list, which lives inside it: the list goes first.
    QCustomWidget filterPopup;
    QListView filterList;
    std::string filterColumn;
    // False right after the pop-up was closed by a click on its own button.
    bool filterMayOpen = true;
    QCustomWidget sortPopup;
    QStringList sortOptions;
    QListView sortList;
    bool sortMayOpen = true;
};
