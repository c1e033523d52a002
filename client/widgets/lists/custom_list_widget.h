// A list whose rows are small forms: each row's item widget is a QCustomListWidgetItem. The list reports its
// item signals with the row widgets, hides a row while its widget is hidden (rows added with addItemWidget),
// and keeps three style-sheet properties of every row widget current: "selected", "evenRow" (zebra striping,
// recomputed before rows go) and "evenColumn". UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"

#include <QItemSelectionModel>
#include <QListWidget>

// A row form. Mouse events on it travel on to the list, so clicking a row selects it.
class QCustomListWidgetItem : public QCustomWidget {
    Q_OBJECT
    Q_PROPERTY(bool selected READ selected WRITE setSelected RESET resetSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool evenRow READ evenRow WRITE setEvenRow RESET resetEvenRow NOTIFY evenRowChanged)
    Q_PROPERTY(bool evenColumn READ evenColumn WRITE setEvenColumn RESET resetEvenColumn NOTIFY evenColumnChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered RESET resetHovered NOTIFY hoveredChanged)

public:
    explicit QCustomListWidgetItem(QWidget* parent = nullptr);

    // Each setter stores the value and re-polishes the row; a reset stores false without re-polishing.
    bool selected() const { return selected_; }
    void setSelected(bool value);
    void resetSelected() { selected_ = false; }
    bool evenRow() const { return evenRow_; }
    void setEvenRow(bool value);
    void resetEvenRow() { evenRow_ = false; }
    bool evenColumn() const { return evenColumn_; }
    void setEvenColumn(bool value);
    void resetEvenColumn() { evenColumn_ = false; }
    bool hovered() const { return hovered_; }
    void setHovered(bool value);
    void resetHovered() { hovered_ = false; }

signals:
    void selectedChanged();
    void evenRowChanged();
    void evenColumnChanged();
    void hoveredChanged();

protected:
    // The style always draws the row's background and border.
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
    bool evenRow_ = false;
    bool evenColumn_ = false;
    bool hovered_ = false;
};

class QCustomListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit QCustomListWidget(QWidget* parent = nullptr);
    // Stops following the row widgets first: they are hidden while the list's base classes delete them.
    ~QCustomListWidget() override;

    // The row widget of the current item, of a row, of the item under a viewport position or of an item;
    // null when that row's widget is not a QCustomListWidgetItem.
    QCustomListWidgetItem* currentItemWidget() const;
    QCustomListWidgetItem* itemWidgetAt(int row) const;
    QCustomListWidgetItem* itemWidgetAt(const QPoint& position) const;
    QCustomListWidgetItem* itemWidgetAt(int x, int y) const;
    QCustomListWidgetItem* itemWidget(QListWidgetItem* item) const;

    // The first item whose row widget is the widget; null when none.
    QListWidgetItem* itemForWidget(const QCustomListWidgetItem* widget) const;
    // -1 when the widget is not in the list.
    int rowOfItemWidget(const QCustomListWidgetItem* widget) const;
    // Makes the widget's row current; a widget not in the list clears the current item.
    void setCurrentItemWidget(const QCustomListWidgetItem* widget);
    // The same with selection flags; a widget not in the list changes nothing.
    void setCurrentItemWidget(const QCustomListWidgetItem* widget, QItemSelectionModel::SelectionFlags command);
    // Takes the widget off its row (the row stays, without a widget); the widget is released.
    void removeItemWidget(QCustomListWidgetItem* widget);
    using QListWidget::removeItemWidget;

    // Appends a row showing the widget; its row follows the widget's visibility.
    void addItemWidget(QCustomListWidgetItem* widget);
    // Inserts a row showing the widget (its visibility is not followed); returns the new row count.
    int insertItemWidget(int row, QCustomListWidgetItem* widget);
    // Removes the row and hands its widget to the caller, who then owns it (without parent); null when the
    // row has none.
    QCustomListWidgetItem* takeItemWidget(int row);
    // Removes the row and releases its widget.
    void removeRow(int row);
    // The row widgets of the selected items, in selectedItems order.
    QList<QCustomListWidgetItem*> selectedItemWidgets() const;

signals:
    void currentItemChanged(QCustomListWidgetItem* current, QCustomListWidgetItem* previous);
    void itemActivated(QCustomListWidgetItem* item);
    void itemChanged(QCustomListWidgetItem* item);
    void itemClicked(QCustomListWidgetItem* item);
    void itemDoubleClicked(QCustomListWidgetItem* item);
    void itemEntered(QCustomListWidgetItem* item);
    void itemPressed(QCustomListWidgetItem* item);

protected slots:
    // Gives the rows that stay their zebra striping before the rows go.
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    // Marks the top row of each selected range selected and of each deselected range not selected.
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private slots:
    void itemWidgetShown();
    void itemWidgetHidden();
    void onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void onItemActivated(QListWidgetItem* item);
    void onItemChanged(QListWidgetItem* item);
    void onItemClicked(QListWidgetItem* item);
    void onItemDoubleClicked(QListWidgetItem* item);
    void onItemEntered(QListWidgetItem* item);
    void onItemPressed(QListWidgetItem* item);

private:
    QListWidgetItem* newRowItem(QCustomListWidgetItem* widget) const;
    void updateRowProperties(int row);
    void setRowWidgetSelected(int row, bool selected);
    void followWidgetVisibility(bool visible);
};
