// The "System Events" dialog of live mode: a table of the system signals that recording servers raised
// about themselves and that no operator handled yet, the details of the selected one, and Acknowledge,
// Dismiss and Close. A passive view: its controller keeps the signals (row n is its signal n), fills the
// table and the details and answers the three callbacks.
//
//   dialog.setHeaderLabels();
//   dialog.onSelectionChanged = [&] { showDetails(); };
//   dialog.clearWarnings();
//   for (const Signal& s : signals) dialog.addWarning(s.name, s.value, s.time);
//   dialog.showDialog();
//
// Selection queries read the table's list of selected items (one per cell). UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"

#include <functional>
#include <memory>
#include <string>

class QTableWidgetItem;

namespace Ui {
class foSystemWarnings;
}

class TfoSystemWarnings : public QCustomDialog {
    Q_OBJECT

public:
    explicit TfoSystemWarnings(QWidget* parent = nullptr);
    ~TfoSystemWarnings() override;

    // Re-parents the dialog as a frameless window of that widget.
    virtual void setParentWindow(QWidget* parent);
    // Closes a visible dialog with result 1 and shows it again (to the front), without a modal loop.
    bool showDialog();

    void setHeaderLabels();
    // Appends a row: the name and the value translated in the context "Signal", the time as given (UTF-8).
    void addWarning(const std::string& name, const std::string& value, const std::string& time);
    void clearWarnings();
    void removeRow(int row);
    // Nothing for -1.
    void selectRow(int row);
    // Nothing for null.
    void selectItem(QTableWidgetItem* item);

    // Null without a selection.
    QTableWidgetItem* firstSelectedItem() const;
    // -1 without a selection.
    int firstSelectedRow() const;
    // The selected item after the last one in the item's row; null when none follows. From
    // firstSelectedItem, visits one item of every selected row.
    QTableWidgetItem* nextSelectedItem(QTableWidgetItem* item) const;
    // -1 for null or an item of no table.
    static int rowOf(QTableWidgetItem* item);
    int selectedRowCount() const;

    void setEventName(const std::string& text);
    // Translated in the context "Signal".
    void setEventValue(const std::string& text);
    void setServerName(const std::string& text);
    void setFollowup(const std::string& text);
    void setAcknowledgeEnabled(bool enabled);
    void setDismissEnabled(bool enabled);

    Ui::foSystemWarnings& form() const { return *form_; }

    // Each may be empty.
    std::function<void()> onDelete;
    std::function<void()> onAcknowledge;
    std::function<void()> onSelectionChanged;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btClose_clicked();
    void on_btAcknowledge_clicked();
    void on_btDelete1_clicked();
    void on_lbWarnings_itemSelectionChanged();

private:
    std::unique_ptr<Ui::foSystemWarnings> form_;
};
