// The base of the generic item views over one configuration controller's records (layouts, panels,
// devices, map images, map items...): a QAbstractItemView that paints nothing itself and owns a sort and
// filter proxy over the controller's record model. It tracks two records by their uid texts, the current
// record and the parent whose children it shows; "-" stands for no record. Subclasses put real widgets on
// the proxy: a list (ClientListView), a combo box (ClientComboboxView) or a mapped form (ClientDetailView).
//
//   ClientListView panels;
//   panels.filterByParent = true;            // before binding
//   panels.setConfigCtrl(configCtrlOfKind(2));
//   panels.init();
//   panels.setParentUid(layoutUid);          // shows that layout's panels
//   panels.addCurrentUidCallback([](const QString& uid) { ... });
//
// Records are never addressed by row: a record's uid is the display text of its cell in the column headed
// "Uid", its parent's in the column headed "ParentUid", both looked up by header text on every use.
//
// UI thread only.
#pragma once

#include "client/views/proxies/client_sort_filter_proxy_model.h"

#include <QAbstractItemView>
#include <QString>
#include <QVariant>

#include <string>

class IConfigCtrl;

class ClientView : public QAbstractItemView {
    Q_OBJECT

public:
    explicit ClientView(QWidget* parent = nullptr);
    ~ClientView() override;

    // Nothing is drawn here, so these answer as for an empty view.
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    // Called once by the owner after constructing and configuring the view; subclasses connect there.
    virtual void init();
    // Makes the model the proxy's source and the proxy this view's model. Subclasses route their setModel
    // here.
    virtual void setSourceModel(QAbstractItemModel* model);
    // With filterByParent: keeps only the rows whose "ParentUid" contains the parent uid (ignoring case).
    // An empty uid, or a model without that column, leaves the previous parent filter in force.
    virtual void applyParentFilter();
    // Drops the proxy's sub-type filters and empties its search pattern.
    virtual void resetFilters();
    // Tests every row against the filters again, its texts read anew (records changed in place).
    virtual void refreshFilter();

    // Binds the view to the controller (not owned; it outlives the view): its type number, then its record
    // model through setModel, then the parent filter.
    void setConfigCtrl(IConfigCtrl* controller);

    QString currentUid() const { return currentUid_; }
    QString parentUid() const { return parentUid_; }
    // Makes the first proxy row holding the uid current, or clears the current record for "-" or a uid no
    // row holds. An unchanged uid does nothing; otherwise currentUidChanged runs with the old and the new
    // uid, a second time when a record was cleared (so a move from a record to an absent uid reports the
    // pair twice).
    void setCurrentUid(const QString& uid);
    // A different text (case-sensitive) is stored and reported to parentUidChanged.
    void setParentUid(const QString& uid);
    void clearParentUid();
    void clearCurrentUid();
    void clearCurrent();

    // Sorts the proxy ascending by the column with that header; a header the model lacks returns the rows
    // to the source order.
    void sortBy(const std::string& header);

    QModelIndex firstUidIndex() const;
    QString firstUid() const;  // "-" without rows
    QModelIndex lastUidIndex() const;
    QString lastUid() const;  // "-" without rows
    // The row below the (last) row holding the current uid, or the row above when that is the last row;
    // invalid with fewer than two rows or no such row.
    QModelIndex neighbourUidIndex() const;
    // "-" without rows; the empty text when there is no neighbour.
    QString neighbourUid() const;

    // The member's value of the current record, in the status model when status; invalid without a
    // controller or a current record.
    QVariant currentValue(const std::string& member, bool status) const;
    void setCurrentValue(const std::string& member, const QVariant& value, bool status);
    QVariant indexValue(const QModelIndex& index, const std::string& member, bool status) const;

    // When true the proxy keeps only the children of the parent uid. Set by the owner before binding.
    bool filterByParent = false;

protected slots:
    virtual void handleModelReset();
    virtual void handleRowsInserted(const QModelIndex& parent, int start, int end);
    virtual void handleRowsRemoved(const QModelIndex& parent, int start, int end);
    virtual void handleRowsAboutToBeRemoved(const QModelIndex& parent, int start, int end);
    // Calls cellChanged for every cell of the changed range.
    virtual void settingsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

protected:
    // Subclasses enable their widgets here.
    virtual void updateActions();
    virtual void cellChanged(const QModelIndex& index);
    virtual void currentUidChanged(const QString& previous, const QString& current);
    virtual void parentUidChanged(const QString& previous, const QString& current);

    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

    // The proxy's "Uid" cell of the row and its text.
    QModelIndex uidIndexAt(int row) const;
    QString uidAt(int row) const;

    // Has no Qt parent: it goes with the view.
    ClientSortFilterProxyModel proxyModel;
    IConfigCtrl* configCtrl = nullptr;  // Not owned.
    int configType = 0;

private:
    // Sets the parent filter to the text (ignored when empty or without a "ParentUid" column).
    void filterByParentUid(const QString& uid);

    QString currentUid_;
    QString parentUid_;
};
