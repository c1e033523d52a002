// The system events dialog headless, driven as its controller drives it: rows, the selection walk, the
// details, Dismiss over handled and unhandled rows with the question answered from timers, and a
// screenshot in the client style.
#include "client/admin/system_warnings_dialog.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "tests/admin/admin_test_app.h"

#include "ui_system_warnings_dialog.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs the dialog against a small driver that keeps its rows in a vector, index for index with the
// table, and removes from both together. A click on the dialog's button reaches the driver through
// the callback it installed, and the driver reads the selection back through the dialog's own
// walk. The tests start from five shown rows, two of them unhandled, so a dismissal can be checked
// for what it asks, removes and leaves. The fixture's member order matters: application, then
// dialog, then the driver that refers to it.
struct WarningsSignal {
    std::string name;
    std::string value;
    bool handled = false;
    int acknowledged = 0;
};

// The controller's part: keeps the rows at the table's indexes and dismisses the selected rows.
class WarningsDriver {
public:
    // Both callbacks capture this driver, so it has to stay at one address for as long as the
    // dialog may call them.
    explicit WarningsDriver(TfoSystemWarnings& dialog) : dialog_(dialog)
    {
        dialog_.setHeaderLabels();
        dialog_.onDelete = [this] { dismiss(); };
        dialog_.onSelectionChanged = [this] { ++selectionChanges; };
    }

    void show()
    {
        // Read before the table is emptied, because the selection goes with the rows. Only the
        // first selected row survives a re-show: with 2 and 4 selected, row 2 comes back alone.
        // With no selection this is -1, and selectRow(-1) leaves nothing selected.
        const int remembered = dialog_.firstSelectedRow();
        dialog_.clearWarnings();
        // Added in vector order, so table row i shows rows[i]; dismiss relies on that when it uses
        // one index for both.
        for (const WarningsSignal& s : rows) {
            dialog_.addWarning(s.name, s.value, "2026-12-18 09:00:00");
        }
        dialog_.selectRow(remembered);
        dialog_.showDialog();
    }

    // The rows come from the selection before any is removed, and are worked from the highest down, so a
    // removal never shifts a row still to do.
    void dismiss()
    {
        // Removing rows changes the selection, so the callback is taken out for the whole run and
        // put back at the end. Every path through the loop reaches that restore, as a refusal only
        // continues.
        const auto selectionCallback = dialog_.onSelectionChanged;
        dialog_.onSelectionChanged = nullptr;
        std::set<int> selected;
        for (QTableWidgetItem* item = dialog_.firstSelectedItem(); item != nullptr;
             item = dialog_.nextSelectedItem(item)) {
            selected.insert(TfoSystemWarnings::rowOf(item));
        }
        // With rows 0 to 3 selected and the answers No, Yes: row 3 is asked about and stays, row 2
        // goes unasked, row 1 is asked about and goes, row 0 goes. The old rows 3 and 4 are left
        // as rows 0 and 1.
        for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
            WarningsSignal& s = rows[static_cast<size_t>(*row)];
            if (!s.handled) {
                // Any answer but Yes keeps the row in both the list and the table, so the two
                // still match for the rows below it.
                if (QCustomMessageBox::question(QString(), "Do you want to acknowledge this unhandled signal?",
                                                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
                    continue;
                }
                ++s.acknowledged;
            }
            // The reference s must not be used after this erase, since the later elements move
            // down. The table loses the same index next, which keeps both sides aligned.
            rows.erase(rows.begin() + *row);
            dialog_.removeRow(*row);
        }
        dialog_.onSelectionChanged = selectionCallback;
    }

    std::vector<WarningsSignal> rows;
    int selectionChanges = 0;

private:
    TfoSystemWarnings& dialog_;
};

class SystemWarningsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        driver.rows = {{"Storage", "Full", true},
                       {"Database", "Lost", false},
                       {"SystemEvent", "Restart", true},
                       {"SystemFailover", "Active", false},
                       {"SystemRestore", "Done", true}};
        driver.show();
    }
    QTableWidget& table() const { return *dialog.form().lbWarnings; }
    void selectRows(std::initializer_list<int> rows)
    {
        // Each select below adds to the selection, so the old one has to be cleared first. The
        // Rows flag widens the index in column 0 to the whole row.
        table().clearSelection();
        for (int row : rows) {
            table().selectionModel()->select(table().model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Reads the text as the table shows it, which can differ from the name the driver keeps.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int row = 0; row < table().rowCount(); ++row) {
            out.push_back(table().item(row, 0)->text().toStdString());
        }
        return out;
    }

    QApplication& app = adminTestApp();  // before the first widget
    TfoSystemWarnings dialog;
    // Declared after the dialog, because its constructor already sets headers and callbacks on it.
    WarningsDriver driver{dialog};
};

TEST_F(SystemWarningsDialog, RowsHeadersAndTheSelectionWalk)
{
    ASSERT_EQ(table().rowCount(), 5);
    EXPECT_EQ(table().horizontalHeaderItem(0)->text(), "Event");
    EXPECT_EQ(table().horizontalHeaderItem(2)->text(), "Timestamp");
    EXPECT_EQ(table().item(1, 1)->text(), "Lost");
    EXPECT_TRUE(dialog.isVisible());
    // The first show had no selection to remember, so nothing may be selected now.
    EXPECT_EQ(dialog.firstSelectedItem(), nullptr);
    EXPECT_EQ(dialog.firstSelectedRow(), -1);
    EXPECT_EQ(dialog.selectedRowCount(), 0);

    selectRows({1, 3, 4});
    ASSERT_EQ(table().selectedItems().size(), 9) << "three cells per row";
    EXPECT_EQ(dialog.selectedRowCount(), 3);
    std::vector<int> walked;
    // Nine cells are selected, but the walk must yield one item per row, in ascending order.
    for (QTableWidgetItem* item = dialog.firstSelectedItem(); item != nullptr; item = dialog.nextSelectedItem(item)) {
        walked.push_back(TfoSystemWarnings::rowOf(item));
    }
    EXPECT_EQ(walked, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(dialog.nextSelectedItem(nullptr), nullptr);
    // An item that was never put into a table has no row, and gives the same -1 as a null item.
    QTableWidgetItem loose("x");
    EXPECT_EQ(TfoSystemWarnings::rowOf(&loose), -1);
    EXPECT_EQ(TfoSystemWarnings::rowOf(nullptr), -1);
}

TEST_F(SystemWarningsDialog, ReShowKeepsTheFirstSelectedRowAndCloseOnlyHides)
{
    selectRows({2, 4});
    driver.show();
    EXPECT_EQ(dialog.firstSelectedRow(), 2);
    EXPECT_EQ(dialog.selectedRowCount(), 1);
    QTest::mouseClick(dialog.form().btClose, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // 1 is the value of QDialog::Accepted.
    EXPECT_EQ(dialog.result(), 1);
    // The list shrinks while the dialog is hidden; the next show must rebuild the table rather
    // than add to the five old rows.
    driver.rows.pop_back();
    driver.show();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(table().rowCount(), 4);
}

TEST_F(SystemWarningsDialog, DismissAsksOncePerUnhandledRow)
{
    selectRows({0, 1, 2, 3});
    // Taken after selectRows, which itself fires the selection callback; only changes made by the
    // dismissal may count.
    const int changesBefore = driver.selectionChanges;
    // Rows worked from the highest: "SystemFailover" (No), then "Database" (Yes).
    AdminBoxAnswers answers({QMessageBox::No, QMessageBox::Yes});
    // The click returns only when dismiss has finished, both questions included, so the answers
    // have to be lined up before it.
    QTest::mouseClick(dialog.form().btDelete1, Qt::LeftButton);
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_EQ(answers.texts()[0], "Do you want to acknowledge this unhandled signal?");
    EXPECT_EQ(names(), (std::vector<std::string>{"System failover", "System restore"})) << "shown translated";
    ASSERT_EQ(driver.rows.size(), 2U);
    EXPECT_EQ(driver.rows[0].name, "SystemFailover") << "list and table stay at equal indexes";
    EXPECT_EQ(driver.selectionChanges, changesBefore) << "no selection callback while dismissing";
}

TEST_F(SystemWarningsDialog, DetailsCallbacksAndEmptiedCallbacks)
{
    dialog.setEventName("Storage");
    dialog.setEventValue("Full");
    dialog.setServerName("Recorder 1");
    dialog.setFollowup("Replace the disk");
    dialog.setAcknowledgeEnabled(false);
    EXPECT_EQ(dialog.form().laName->text(), "Storage");
    EXPECT_EQ(dialog.form().laSignalValue->text(), "Full");
    EXPECT_EQ(dialog.form().laServerNameValue->text(), "Recorder 1");
    EXPECT_FALSE(dialog.form().btAcknowledge->isEnabled());

    int acknowledged = 0;
    dialog.onAcknowledge = [&] { ++acknowledged; };
    dialog.setAcknowledgeEnabled(true);
    QTest::mouseClick(dialog.form().btAcknowledge, Qt::LeftButton);
    EXPECT_EQ(acknowledged, 1);
    // Calling an empty std::function throws, so the dialog has to test each callback before it
    // uses it. The clicks and the selection below go through all three.
    dialog.onAcknowledge = nullptr;
    dialog.onDelete = nullptr;
    dialog.onSelectionChanged = nullptr;
    QTest::mouseClick(dialog.form().btAcknowledge, Qt::LeftButton);
    QTest::mouseClick(dialog.form().btDelete1, Qt::LeftButton);
    selectRows({0});
    EXPECT_EQ(acknowledged, 1);
    EXPECT_EQ(table().rowCount(), 5);

    QWidget parent;
    dialog.setParentWindow(&parent);
    EXPECT_EQ(dialog.parentWidget(), &parent);
    // 0x801 is Qt::Window (0x1) together with Qt::FramelessWindowHint (0x800): given a parent, the
    // dialog must remain a window of its own instead of becoming an embedded child.
    EXPECT_EQ(static_cast<int>(dialog.windowFlags() & (Qt::Window | Qt::FramelessWindowHint)), 0x801);
    dialog.setParentWindow(nullptr);  // the fixture owns the dialog, not this stack widget
}

TEST_F(SystemWarningsDialog, ScreenInTheClientStyle)
{
    const QString css = adminStyleSheet();
    ASSERT_FALSE(css.isEmpty());
    // The style sheet applies to the whole application, so it is taken off again right after the
    // screenshot.
    app.setStyleSheet(css);
    dialog.resize(800, 500);
    selectRows({1});
    dialog.setEventName("Database");
    const QImage shot = adminScreenshot(dialog, "system_events");
    app.setStyleSheet(QString());
    // The first and last cells united cover the full row. Row 1 is the selected one, and row 0
    // serves as the comparison.
    const QRect selected =
        table().visualItemRect(table().item(1, 0)).united(table().visualItemRect(table().item(1, 2)));
    const QRect other = table().visualItemRect(table().item(0, 0)).united(table().visualItemRect(table().item(0, 2)));
    const int area = selected.width() * selected.height();
    // Half the area is enough for the dark grey background, because the text covers part of it.
    EXPECT_GT(adminCountPixels(shot, dialog, *table().viewport(), selected, QColor(0x3a, 0x3a, 0x3a), 1), area / 2);
    EXPECT_GT(adminCountPixels(shot, dialog, *table().viewport(), selected, QColor(0xc2, 0xcd, 0x23), 30), 50);
    // The accent colour must be absent from the unselected row, which ties it to the selection and
    // not to the table's ordinary text.
    EXPECT_EQ(adminCountPixels(shot, dialog, *table().viewport(), other, QColor(0xc2, 0xcd, 0x23), 30), 0);
    // The title bar's accent line along its bottom edge.
    QLabel* title = dialog.form().laTitleBar;
    EXPECT_GT(adminCountPixels(shot, dialog, *title, QRect(0, title->height() - 1, title->width(), 1),
                               QColor(0xc2, 0xcd, 0x23), 4),
              title->width() / 2);
}

}  // namespace
