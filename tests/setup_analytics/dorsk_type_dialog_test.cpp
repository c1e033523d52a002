// The object-type dialog of the counting editor offscreen: preselection from a counter's classes, the
// multi-selection a person clicks through, what OK gives back, how the selection looks (also at ratio 2),
// and the form's contract.
#include "client/setup/analytics/dorsk/dorsk_type_dialog.h"
#include "tests/setup_analytics/vca_editor_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_dorsk_type_dialog.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace dorsk_type_dialog_test {

// Drives the object-type dialog as a person would and compares its selection with class keys
// joined by semicolons. Keys go in through selectTypes, clicks toggle rows, and selectedTypes
// gives the keys back, so the tests tie row numbers to keys: 0 is person, 2 car, 8 backpack, 12
// cell phone. GoogleTest builds a new fixture, and with it a new dialog, for each test. The form
// test at the end does without the fixture and looks at the bare form.
class DorskTypeDialog : public ::testing::Test, protected widgets_test::WithApp {
protected:
    // visualRect answers in viewport coordinates, so the point is right for events sent to the
    // viewport, not to the list or the dialog. The row has to lie in the visible part of the list
    // to be hit.
    QPoint rowCentre(int row)
    {
        QListView* list = dialog.form().listView;
        return list->visualRect(list->model()->index(row, 0)).center();
    }
    void clickRow(int row)
    {
        QTest::mouseClick(dialog.form().listView->viewport(), Qt::LeftButton, {}, rowCentre(row));
    }
    std::vector<int> selectedRows()
    {
        std::vector<int> rows;
        for (const QModelIndex& index : dialog.form().listView->selectionModel()->selectedIndexes()) {
            rows.push_back(index.row());
        }
        // Left in the order the selection model reports, not sorted: "car;unicorn;person" has to
        // give 2 before 0, and sorting here would hide a lost order.
        return rows;
    }

    // Bases are built before members, so what WithApp sets up is in place when this widget is
    // constructed.
    DorskTypeDlg dialog{nullptr};
};

TEST_F(DorskTypeDialog, PreselectsTheCountersClassesAndSkipsUnknownOnes)
{
    struct Case {
        std::string classes;
        std::vector<int> rows;
    };
    // Keys match by exact spelling: "Person" and "CAR" find no row, and the gap between two
    // semicolons selects nothing. An unknown key is passed over and the ones after it still count.
    for (const Case& c : std::vector<Case>{{"person;car", {0, 2}},
                                           {"car;unicorn;person", {2, 0}},
                                           {"cell phone", {12}},
                                           {"Person;;CAR", {}},
                                           {"", {}}}) {
        // Without this, rows chosen by the case before could show up in the next result.
        dialog.form().listView->clearSelection();
        dialog.selectTypes(c.classes);
        EXPECT_EQ(selectedRows(), c.rows) << c.classes;
    }
}

TEST_F(DorskTypeDialog, ClicksToggleRowsAndOkGivesTheKeys)
{
    dialog.selectTypes("person;car");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    clickRow(8);  // backpack
    clickRow(12);  // cell phone
    clickRow(12);  // and off again
    // Row 12 was clicked twice and is gone again, while row 8 joins the two preselected keys. The
    // keys are read before the double click below, whose presses land on row 5 and can change the
    // selection.
    EXPECT_EQ(dialog.selectedTypes(), "person;car;backpack");
    // A double click opens no editor.
    QTest::mouseDClick(dialog.form().listView->viewport(), Qt::LeftButton, {}, rowCentre(5));
    EXPECT_TRUE(dialog.form().listView->findChildren<QLineEdit*>().isEmpty());

    dialog.form().buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());

    DorskTypeDlg empty(nullptr);
    EXPECT_EQ(empty.selectedTypes(), "");
    empty.show();
    empty.form().buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(empty.result(), QDialog::Rejected);
}

// What a person sees: frameless, centred, the chosen classes highlighted and the others not.
TEST_F(DorskTypeDialog, ScreenshotShowsTheChosenClasses)
{
    dialog.selectTypes("person;car");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    QCoreApplication::processEvents();
    const QImage picture = widgets_test::grabWindowPixels(dialog);
    // The picture is in device pixels but widget geometry is logical, so positions are multiplied
    // by this: at ratio 2 the point (100, 50) is read at pixel (200, 100).
    const double ratio = dialog.devicePixelRatioF();
    EXPECT_FALSE(
        widgets_test::saveScreenshot(picture, "dorsk_type_dialog_x" + std::to_string(qRound(ratio)), "setup").empty());
    QListView* list = dialog.form().listView;
    auto rowColour = [&](int row) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        // Right of the text, inside the row.
        const QPoint at = list->viewport()->mapTo(&dialog, QPoint(rect.right() - 4, rect.center().y()));
        return QColor(picture.pixel(qRound(at.x() * ratio), qRound(at.y() * ratio)));
    };
    // Taken from the list's own palette, so the check follows the style in use instead of a fixed
    // colour.
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    for (int row : {0, 2}) {
        const QColor got = rowColour(row);
        // The three channel differences are summed: 8 levels off in red, green and blue still
        // passes. The unselected row has to be more than 60 away, which leaves a clear gap between
        // the two outcomes.
        EXPECT_LE(std::abs(got.red() - highlight.red()) + std::abs(got.green() - highlight.green()) +
                      std::abs(got.blue() - highlight.blue()),
                  24)
            << row << " " << got.name().toStdString();
    }
    // Row 1 lies between the two chosen rows, so a highlight running over its neighbours would
    // show here.
    const QColor plain = rowColour(1);
    EXPECT_GT(std::abs(plain.red() - highlight.red()) + std::abs(plain.green() - highlight.green()) +
                  std::abs(plain.blue() - highlight.blue()),
              60)
        << plain.name().toStdString();
}

// Runs setupUi on a plain QDialog, so what is checked comes from the form and not from code in
// DorskTypeDlg. There is no fixture, hence the call to app() before the first widget.
TEST(DorskTypeForms, DorskTypeDialogForm)
{
    widgets_test::app();
    QDialog dialog;
    Ui_DorskTypeDlg ui;
    ui.setupUi(&dialog);
    EXPECT_EQ(dialog.objectName(), "DorskTypeDlg");
    EXPECT_EQ(dialog.size(), QSize(252, 375));
    EXPECT_EQ(dialog.windowTitle(), "Dorsk types");
    EXPECT_EQ(ui.laTitleBar->text(), "Dorsk types");
    EXPECT_EQ(ui.laTitleBar->minimumHeight(), 30);
    EXPECT_EQ(ui.laTitleBar->maximumHeight(), 30);
    EXPECT_EQ(ui.laTitleBar->alignment(), Qt::AlignCenter);
    EXPECT_EQ(ui.listView->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(ui.listView->showDropIndicator());
    // In this mode a plain click toggles one row and keeps the others, which the click test relies
    // on.
    EXPECT_EQ(ui.listView->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_EQ(ui.listView->resizeMode(), QListView::Adjust);
    EXPECT_EQ(ui.listView->layoutMode(), QListView::SinglePass);
    EXPECT_EQ(ui.buttonBox->orientation(), Qt::Horizontal);
    EXPECT_EQ(ui.buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(ui.verticalLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    // The box closes the dialog both ways.
    dialog.show();
    ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The result still holds Accepted from the first round, so the Rejected below has to come from
    // the Cancel button.
    dialog.show();
    ui.buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace dorsk_type_dialog_test
