// The video-tag list's filter widgets: the range picker's OK rule, the multi-select combo box's toggling and
// label, and the icon button's two kinds of press.
#include "client/widgets/pickers/date_time_range_picker.h"
#include "client/widgets/pickers/multi_select_combo_box.h"

#include "common/system/datetime/date_time.h"
#include "tests/widgets/widgets_test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <cmath>

using namespace widgets_test;

namespace {

// Every value lies on the same fixed day, so two of them differ only in their time of day.
// TDateTime counts in days, so a test that needs the next day adds 1.0 to the result.
kova::TDateTime at(int hour, int minute, int second, int millisecond)
{
    kova::TDateTime value;
    value.encodeDateTime(2026, 5, 17, static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
                         static_cast<uint16_t>(second), static_cast<uint16_t>(millisecond));
    return value;
}

// WithApp is a base and picker a member, so WithApp's constructor has run before the picker, a
// widget, is built.
class RangePickerTest : public ::testing::Test, public WithApp {
protected:
    template <typename T>
    T* child(const char* name) const
    {
        // The lookup goes by type and object name together and gives null when no child matches.
        // Callers use the result unchecked, so the names here have to stay equal to those the
        // picker gives its children.
        return picker.findChild<T*>(QString::fromLatin1(name));
    }
    QPushButton* ok() const { return child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok); }
    DateTimeRangePicker picker;
};

TEST_F(RangePickerTest, OkNeedsTheEndAfterTheStart)
{
    EXPECT_TRUE(picker.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(child<QTimeEdit>("teStartTime")->displayFormat(), QStringLiteral("hh:mm:ss.zzz"));
    // OK needs an end strictly later than the start, and one millisecond is enough. In the last
    // case the end's time of day, 10:00, is earlier than 23:59:59.999, but it falls on the next
    // day, so comparing times without their dates would give the wrong answer.
    const struct {
        kova::TDateTime start;
        kova::TDateTime end;
        bool ok;
    } cases[] = {
        {at(10, 0, 0, 0), at(10, 0, 0, 0), false},
        {at(10, 0, 0, 0), at(10, 0, 0, 1), true},
        {at(10, 0, 0, 1), at(10, 0, 0, 0), false},
        {at(23, 59, 59, 999), at(10, 0, 0, 0) + 1.0, true},
    };
    // One picker goes through all the cases, so OK also has to change back: off, on, off, on.
    for (const auto& c : cases) {
        picker.setStart(c.start);
        picker.setEnd(c.end);
        EXPECT_EQ(ok()->isEnabled(), c.ok) << c.start.dateTimeStringMs() << " .. " << c.end.dateTimeStringMs();
        // Both ends must come back unchanged to the millisecond; comparing them as text leaves out
        // any finer rounding.
        EXPECT_EQ(picker.start().dateTimeStringMs(), c.start.dateTimeStringMs());
        EXPECT_EQ(picker.end().dateTimeStringMs(), c.end.dateTimeStringMs());
    }
}

TEST_F(RangePickerTest, AnUnsetStartShowsTheCalendarsDayAndTheTimeNow)
{
    // Read before setStart, since the unset value, 0.0, must leave the calendar's selection where
    // it was.
    const QDate shownDay = child<QCalendarWidget>("cwStartDate")->selectedDate();
    picker.setStart(kova::TDateTime(0.0));
    EXPECT_EQ(child<QCalendarWidget>("cwStartDate")->selectedDate(), shownDay);
    // The five seconds allow for the time that passes between setStart and this check.
    EXPECT_LE(std::abs(child<QTimeEdit>("teStartTime")->time().secsTo(QTime::currentTime())), 5);
}

TEST_F(RangePickerTest, CancelEndsWithResultZero)
{
    // A valid range comes first because click() does nothing on a disabled button, and the OK
    // click below has to take effect.
    picker.setStart(at(1, 0, 0, 0));
    picker.setEnd(at(2, 0, 0, 0));
    child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(picker.result(), QDialog::Rejected);
    ok()->click();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
}

class MultiSelectTest : public ::testing::Test, public WithApp {
protected:
    void SetUp() override
    {
        for (const char* text : {"A", "B", "C", "D"}) {
            // The model takes ownership of the item.
            rows.appendRow(new QStandardItem(QString::fromLatin1(text)));
        }
        box.setSourceModel(&rows);
        box.resize(240, 28);
        box.show();
    }
    // A release over the row of the open list (or below it for -1).
    void releaseOnRow(int row)
    {
        auto* list = qobject_cast<QListView*>(box.view());
        // Row -1 gives a point two pixels above the viewport's lower edge. That is empty space
        // only while the list is taller than its rows, so the caller enlarges the view first.
        const QPoint point = row >= 0 ? list->visualRect(box.model()->index(row, 0)).center()
                                      : QPoint(5, list->viewport()->height() - 2);
        release(list->viewport(), point);
    }
    // Declared before box, so the box is destroyed first and its source model outlives it.
    QStandardItemModel rows;
    MultiSelectComboBox box;
};

TEST_F(MultiSelectTest, ClicksToggleRowsAndTheListStaysOpen)
{
    EXPECT_EQ(box.view()->objectName(), QStringLiteral("lwMultiSelectComboBox"));
    QSignalSpy closed(&box, &MultiSelectComboBox::popupClosed);
    box.showPopup();
    ASSERT_TRUE(box.view()->isVisible());
    releaseOnRow(1);
    EXPECT_EQ(box.model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(box.view()->isVisible());
    // Row 2 is ticked before row 0, yet the text reads "A, B, C": it follows the order of the
    // rows, not of the clicks.
    releaseOnRow(2);
    releaseOnRow(0);
    EXPECT_EQ(box.checkedText(), QStringLiteral("A, B, C"));
    releaseOnRow(1);
    EXPECT_EQ(box.checkedText(), QStringLiteral("A, C"));
    box.view()->resize(box.view()->width(), 400);  // room below the last row
    releaseOnRow(-1);
    EXPECT_EQ(box.checkedText(), QStringLiteral("A, C"));
    // Five releases have gone to the list by now, one of them below the rows, and none closed it.
    // Only hidePopup below brings the signal.
    EXPECT_EQ(closed.count(), 0);
    box.hidePopup();
    EXPECT_EQ(closed.count(), 1);
    // Standard items are not user-checkable by default and the source's were never made so; the
    // flag comes from the box's own model.
    EXPECT_TRUE(box.model()->flags(box.model()->index(0, 0)).testFlag(Qt::ItemIsUserCheckable));

    // The label shows the joined texts.
    const QImage picture = box.grab().toImage();
    saveScreenshot(picture, "multi_select_combo_box");
}

TEST_F(MultiSelectTest, CheckMarksBelongToRowNumbers)
{
    CheckableProxyModel* proxy = box.checkableModel();
    QSignalSpy changed(proxy, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(proxy->setData(proxy->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(changed.count(), 1);
    // Argument 2 of dataChanged is the list of changed roles; naming the check state alone spares
    // views from refreshing anything else.
    EXPECT_EQ(changed[0][2].value<QVector<int>>(), QVector<int>{Qt::CheckStateRole});
    // The tick was set on row 1, then "B". The insertion moves "A" to row 1 and "B" to row 2, and
    // the tick stays with the number.
    rows.insertRow(0, new QStandardItem(QStringLiteral("new")));
    EXPECT_EQ(box.checkedText(), QStringLiteral("A"));  // row 1 is now "A"
    QStandardItemModel other;
    other.appendRow(new QStandardItem(QStringLiteral("x")));
    other.appendRow(new QStandardItem(QStringLiteral("y")));
    // Ticks also outlive a change of source: row 1 is still ticked and now reads "y".
    box.setSourceModel(&other);
    EXPECT_EQ(box.checkedText(), QStringLiteral("y"));
    // Other roles go to the source.
    EXPECT_TRUE(proxy->setData(proxy->index(0, 0), QStringLiteral("z"), Qt::EditRole));
    EXPECT_EQ(other.item(0)->text(), QStringLiteral("z"));
}

TEST(ButtonIconRightTest, APressOnTheIconIsOnlyAnIconClick)
{
    WithApp withApp;
    // The empty text is tried too: the icon's area takes presses whether or not the button has a
    // label.
    for (const QString& text : {QStringLiteral("Date filter"), QString()}) {
        ButtonIconRight button;
        button.setText(text);
        button.resize(200, 30);
        button.show();
        QSignalSpy icon(&button, &ButtonIconRight::iconClicked);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        const QRect rect = button.iconPressRect();
        // In a 200 by 30 button the last column is 199 and the middle row 14, from (0 + 29) / 2.
        // The left edge is 199 - 16 - 10 = 173 and the top 14 - 8 = 6, so the area spans columns
        // 173 to 188 and rows 6 to 21, a square of 16 pixels.
        EXPECT_EQ(rect, QRect(QPoint(199 - 16 - 10, 14 - 8), QPoint(188, 14 - 8 + 15)));
        press(&button, rect.center());
        release(&button, rect.center());
        EXPECT_EQ(icon.count(), 1) << text.toStdString();
        EXPECT_EQ(clicked.count(), 0);
        // Column 20 is far left of the icon's area. The spies keep counting, so an icon count
        // still at 1 shows that this press raised clicked alone.
        press(&button, QPoint(20, 15));
        release(&button, QPoint(20, 15));
        EXPECT_EQ(icon.count(), 1);
        EXPECT_EQ(clicked.count(), 1);
    }
}

TEST(ButtonIconRightTest, TheIconIsDrawnOnlyWithAText)
{
    WithApp withApp;
    ButtonIconRight withText;
    withText.setText(QStringLiteral("x"));
    ButtonIconRight empty;
    // Equal sizes let the two pictures be compared pixel by pixel at the same coordinates.
    for (ButtonIconRight* button : {&withText, &empty}) {
        button->resize(200, 30);
        button->show();
    }
    const QImage a = withText.grab().toImage();
    const QImage b = empty.grab().toImage();
    saveScreenshot(a, "button_icon_right");
    // Counting only inside the icon's square keeps out any difference the label makes elsewhere on
    // the button.
    const QRect iconArea = withText.iconPressRect();
    int differing = 0;
    for (int y = iconArea.top(); y <= iconArea.bottom(); ++y) {
        for (int x = iconArea.left(); x <= iconArea.right(); ++x) {
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    // The square has 16 * 16 = 256 pixels; a low bound is enough, since an icon need not fill its
    // square.
    EXPECT_GT(differing, 20);
}

}  // namespace
