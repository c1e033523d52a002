// The multi-layout editor: the list and the monitor rows rebuilt from the models, the layouts each row
// offers, the buttons' states, and which choices reach the owner.
#include "client/viewer/editor/multi_layouts_dialog.h"
#include "client/viewer/layouts/layout_model.h"
#include "client/viewer/layouts/multi_layout_model.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "tests/viewer/layouts_test_support.h"

#include "ui_multi_layouts_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace layouts_test;

namespace {

// Drives the editor dialog against two real models, with no application owner behind it. The
// layout model supplies the names a row may offer; the multi-layout model supplies the list, the
// selection and the monitor rows, and its notification is the one that rebuilds those rows.
// Choices travel the other way, through callbacks that here only record, so a choice leaves both
// models unchanged. Layout names therefore have to be announced before the multi-layouts that use
// them, which the setup does by notifying the layout model first.
class MultiLayoutEditorTest : public ::testing::Test, public WithApp {
protected:
    void SetUp() override
    {
        dialog.init();
        // Each report stores the name and the row current during the callback, so entry i of one
        // vector belongs to entry i of the other. The row has to be read here, as the next choice
        // may move it.
        dialog.onLayoutChosen = [this](const std::string& name) {
            chosen.push_back(name);
            chosenRows.push_back(dialog.currentMonitorRow());
        };
        for (const char* name : {"A", "B", "C"}) {
            LayoutInfo info;
            info.name = name;
            layouts.layouts.push_back(info);
        }
        layouts.addView(&dialog);
        multiLayouts.addView(&dialog);
        // Hands A, B and C to the dialog before any row exists. Without this, rows built later
        // would have no layouts from the model to offer.
        layouts.notifyViews();
    }
    void TearDown() override
    {
        // Detach while dialog and models are all still alive, since both models were given the
        // dialog's address.
        layouts.removeView(&dialog);
        multiLayouts.removeView(&dialog);
    }

    // A multi-layout whose monitors show these layouts, selected.
    void show(const std::vector<std::string>& views)
    {
        MultiLayout record;
        record.name = "Wall";
        for (const std::string& name : views) {
            LayoutInfo view;
            view.name = name;
            record.views.push_back(view);
        }
        // The whole list is replaced by one record, so index 0 is valid even when an earlier call
        // left other content.
        multiLayouts.multiLayouts = {record};
        multiLayouts.selectedIndex = 0;
        multiLayouts.notifyViews();
    }

    // Looked up afresh on each call, because a rebuild may replace the cell widgets; a pointer
    // kept across a notification could dangle. The result is null if the cell holds no combo box.
    QComboBox* rowCombo(int row) { return qobject_cast<QComboBox*>(dialog.form().twLayout->cellWidget(row, 1)); }

    // Texts in display order, blank entry included, so comparisons check order as well as content.
    // The row must exist, as the combo box is used without a null check.
    std::vector<std::string> entries(int row)
    {
        std::vector<std::string> texts;
        QComboBox* combo = rowCombo(row);
        for (int i = 0; i < combo->count(); ++i) {
            texts.push_back(combo->itemText(i).toStdString());
        }
        return texts;
    }

    TfoEditMultiLayoutsDlg dialog;
    LayoutModel layouts;
    MultiLayoutModel multiLayouts;
    std::vector<std::string> chosen;
    std::vector<int> chosenRows;
};

TEST_F(MultiLayoutEditorTest, FormHasItsButtonsTableAndTitle)
{
    // A separate dialog, neither initialised nor attached to a model, shows that these properties
    // come from construction alone.
    TfoEditMultiLayoutsDlg fresh;
    EXPECT_EQ(fresh.objectName(), "foEditMultiLayoutsDlg");
    EXPECT_EQ(fresh.windowTitle(), "Manage Multi Layouts");
    EXPECT_EQ(fresh.form().laTitleBar->text(), "Manage Multi Layouts");
    struct Row {
        const char* name;
        const char* tip;
    };
    for (const Row& row :
         {Row{"btAddMultiLayout", "Add a new multi layout"}, Row{"btDeleteMultiLayout", "Delete selected multi layout"},
          Row{"btEditMultiLayout", "Edit the selected multi layout name"}, Row{"btAddView", "Add additional monitor"},
          Row{"btDeleteView", "Remove monitor"}}) {
        SCOPED_TRACE(row.name);
        QWidget* button = fresh.findChild<QWidget*>(row.name);
        ASSERT_NE(button, nullptr);
        // The lookup accepts any widget with that name, so the concrete class is checked through
        // the meta-object.
        EXPECT_STREQ(button->metaObject()->className(), "QCustomPushButton");
        EXPECT_EQ(button->toolTip().toStdString(), row.tip);
        // Equal minimum and maximum sizes pin the button at 33 by 25.
        EXPECT_EQ(button->minimumSize(), QSize(33, 25));
        EXPECT_EQ(button->maximumSize(), QSize(33, 25));
    }
    QTableWidget& table = *fresh.form().twLayout;
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_TRUE(table.horizontalHeader()->isHidden());
    EXPECT_TRUE(table.verticalHeader()->isHidden());
    EXPECT_EQ(table.horizontalHeader()->defaultSectionSize(), 45);
    EXPECT_TRUE(table.horizontalHeader()->stretchLastSection());
    EXPECT_EQ(table.selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(fresh.form().btClose->text(), "Close");
    EXPECT_TRUE(QFile::exists(":/images/monitor.png"));
}

TEST_F(MultiLayoutEditorTest, WithoutMultiLayoutsOnlyAddIsEnabled)
{
    multiLayouts.notifyViews();
    EXPECT_TRUE(dialog.form().btAddMultiLayout->isEnabled());
    EXPECT_FALSE(dialog.form().btDeleteMultiLayout->isEnabled());
    EXPECT_FALSE(dialog.form().btEditMultiLayout->isEnabled());
    EXPECT_FALSE(dialog.form().btAddView->isEnabled());
    EXPECT_FALSE(dialog.form().btDeleteView->isEnabled());
    EXPECT_EQ(dialog.form().twLayout->rowCount(), 0);

    // Listed but none selected: no rows, a monitor may be added, none removed.
    MultiLayout record;
    record.name = "Wall";
    multiLayouts.multiLayouts = {record};
    multiLayouts.selectedIndex = -1;
    multiLayouts.notifyViews();
    EXPECT_EQ(dialog.form().lwMultiLayouts->count(), 1);
    EXPECT_EQ(dialog.form().twLayout->rowCount(), 0);
    EXPECT_TRUE(dialog.form().btAddView->isEnabled());
    EXPECT_FALSE(dialog.form().btDeleteView->isEnabled());
}

// The client's editor, closed, makes its list and rows when it opens, the notifications in the order of their
// last arrival: its rows offer what those of an editor that followed every change offer.
TEST_F(MultiLayoutEditorTest, ClosedItMakesItsRowsWhenItOpens)
{
    dialog.heldUpdates().setEnabled(true);
    show({"A", "B"});
    // Arrives after the multi-layout notification, so on opening the rows are made first, from the
    // old names A, B, C, and only then does the name list become A, B, D. That is why row 0 below
    // still offers C while layoutNames already holds D.
    layouts.layouts[2].name = "D";
    layouts.notifyViews();
    EXPECT_EQ(dialog.form().lwMultiLayouts->count(), 0);
    EXPECT_EQ(dialog.form().twLayout->rowCount(), 0);
    dialog.show();
    EXPECT_EQ(dialog.form().lwMultiLayouts->count(), 1);
    ASSERT_EQ(dialog.form().twLayout->rowCount(), 2);
    const std::vector<std::string> rowA = {
        "", "Database", "Vexor Match", "Vexor Search", "Edge Request", "Edge Recordings", "A", "C"};
    EXPECT_EQ(entries(0), rowA);
    EXPECT_EQ(rowCombo(1)->currentText(), "B");
    EXPECT_EQ(dialog.layoutNames.lines, (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_TRUE(chosen.empty());
    dialog.hide();
}

TEST_F(MultiLayoutEditorTest, ARowDoesNotOfferTheLayoutOfAnotherMonitor)
{
    // Covers four cases: two existing layouts, a name missing from the model, and no layout. Row 0
    // keeps its own A, loses B to row 1 and may take the unused C; "gone" and the empty name
    // remove nothing from the other rows.
    show({"A", "B", "gone", ""});
    ASSERT_EQ(dialog.form().twLayout->rowCount(), 4);
    const std::vector<std::string> rowA = {
        "", "Database", "Vexor Match", "Vexor Search", "Edge Request", "Edge Recordings", "A", "C"};
    EXPECT_EQ(entries(0), rowA);
    EXPECT_EQ(rowCombo(0)->currentText(), "A");
    const std::vector<std::string> rowB = {
        "", "Database", "Vexor Match", "Vexor Search", "Edge Request", "Edge Recordings", "B", "C"};
    EXPECT_EQ(entries(1), rowB);
    // A layout that no longer exists shows no entry; a monitor without a layout the blank one.
    EXPECT_EQ(rowCombo(2)->currentIndex(), -1);
    EXPECT_EQ(rowCombo(3)->currentIndex(), 0);
    for (int row = 0; row < 4; ++row) {
        QTableWidgetItem* number = dialog.form().twLayout->item(row, 0);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->text(), QString::number(row + 1));
        EXPECT_FALSE(number->icon().isNull());
    }
    // Rebuilding reported nothing.
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(dialog.form().btDeleteView->isEnabled());
}

TEST_F(MultiLayoutEditorTest, AChoiceReportsTheNameForItsRow)
{
    show({"A", "", "gone"});
    rowCombo(2)->setCurrentIndex(rowCombo(2)->findText("C"));
    // Row 1 already stands on the blank entry, so setting index 0 again is no change and adds no
    // report. Four calls thus give three reports: C from row 2, then Database and the empty name
    // from row 1.
    rowCombo(1)->setCurrentIndex(0);
    rowCombo(1)->setCurrentIndex(rowCombo(1)->findText("Database"));
    rowCombo(1)->setCurrentIndex(0);
    EXPECT_EQ(chosen, (std::vector<std::string>{"C", "Database", ""}));
    EXPECT_EQ(chosenRows, (std::vector<int>{2, 1, 1}));
    // A layout model change alone leaves the rows as they are.
    LayoutInfo added;
    added.name = "D";
    layouts.layouts.push_back(added);
    layouts.notifyViews();
    EXPECT_EQ(rowCombo(0)->findText("D"), -1);
    // The rebuild picks up D but must not report while it fills and preselects the combo boxes,
    // hence the count still being three.
    multiLayouts.notifyViews();
    EXPECT_NE(rowCombo(0)->findText("D"), -1);
    EXPECT_EQ(chosen.size(), 3u);
}

TEST_F(MultiLayoutEditorTest, TwentyFourMonitorsStopAddingMore)
{
    int adds = 0;
    dialog.onAddMonitor = [&] { ++adds; };
    show(std::vector<std::string>(23, ""));
    EXPECT_TRUE(dialog.form().btAddView->isEnabled());
    // Calling the slot directly bypasses the button's enabled state. At 23 monitors the request
    // goes through; at 24 the same call must be refused by the slot itself, leaving the counter at
    // 1.
    dialog.on_btAddView_clicked();
    EXPECT_EQ(adds, 1);
    show(std::vector<std::string>(24, ""));
    EXPECT_FALSE(dialog.form().btAddView->isEnabled());
    dialog.on_btAddView_clicked();
    EXPECT_EQ(adds, 1);
}

TEST_F(MultiLayoutEditorTest, ButtonsAndClicksReachTheirCallbacks)
{
    std::vector<std::string> calls;
    dialog.onAddMultiLayout = [&] { calls.push_back("add"); };
    dialog.onDeleteMultiLayout = [&] { calls.push_back("delete"); };
    dialog.onEditMultiLayout = [&] { calls.push_back("edit"); };
    dialog.onRemoveMonitor = [&] { calls.push_back("remove"); };
    dialog.onMultiLayoutClicked = [&] { calls.push_back("click " + std::to_string(dialog.currentMultiLayoutRow())); };
    show({"A", "B"});
    dialog.form().btAddMultiLayout->click();
    dialog.form().btDeleteMultiLayout->click();
    dialog.form().btEditMultiLayout->click();
    dialog.form().btDeleteView->click();
    QListWidgetItem* item = dialog.form().lwMultiLayouts->item(0);
    // Emitted by hand, as no mouse is involved. A single click reports the current list row, 0,
    // and a double click shares the edit callback, which explains the second "edit" in the
    // expected sequence.
    emit dialog.form().lwMultiLayouts->itemClicked(item);
    emit dialog.form().lwMultiLayouts->itemDoubleClicked(item);
    EXPECT_EQ(calls, (std::vector<std::string>{"add", "delete", "edit", "remove", "click 0", "edit"}));
    // Must be in scope before execute() runs: it stands in for the modal loop, presses Close on
    // the dialog it is handed and returns that dialog's result, so the test doesn't wait for a
    // user. The cast relies on this editor being the only dialog run here.
    modal_dialogs::ScopedModalRunner close([](QDialog& shown) {
        static_cast<TfoEditMultiLayoutsDlg&>(shown).form().btClose->click();
        return shown.result();
    });
    EXPECT_TRUE(dialog.execute());
}

}  // namespace
