// A spin box that keeps a typed value within its range says so under the field: a digit it drops, a value
// short of the range put back when the field is left; a value it takes says nothing, and clears what was
// said.
#include "client/widgets/inputs/spin_box_range_notice.h"

#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// One row drives one run: `typed` replaces the text the box starts with, and `shownValue` and
// `notice` are what must be read afterwards.
struct RangeNoticeCase {
    const char* name;
    bool decimal;
    QString typed;
    // Return pressed after the typing (the field left).
    bool leave;
    QString shownValue;  // what the field shows in the end
    QString notice;  // empty: none
};

// googletest finds this overload by argument lookup and prints the case name; without it a failure
// would dump the raw bytes of the struct.
void PrintTo(const RangeNoticeCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithApp is a base, so it is built before the `form` member, as a QWidget needs a running
// application. The TEST_F below shares this fixture and must not call GetParam(), which has a
// value only inside a TEST_P.
class SpinBoxRangeNotice_typed : protected widgets_test::WithApp, public ::testing::TestWithParam<RangeNoticeCase> {
protected:
    SpinBoxRangeNotice_typed()
    {
        auto* layout = new QVBoxLayout(&form);
        whole = new QSpinBox(&form);
        whole->setLocale(QLocale::c());
        // The range comes before the value: a QSpinBox starts with a maximum of 99 and would clamp
        // 5000 to it.
        whole->setRange(500, 3600000);
        whole->setValue(5000);
        decimal = new QDoubleSpinBox(&form);
        decimal->setLocale(QLocale::c());
        decimal->setRange(0.0, 1.0);
        decimal->setDecimals(2);
        decimal->setValue(0.5);
        layout->addWidget(whole);
        layout->addWidget(decimal);
        form.resize(300, 120);
        form.show();
        // Runs once both boxes are in the form. Each box then holds its notice as a child object,
        // which is how the tests reach it.
        SpinBoxRangeNotice::watchAll(&form);
    }

    QWidget form;
    QSpinBox* whole = nullptr;
    QDoubleSpinBox* decimal = nullptr;
};

TEST_P(SpinBoxRangeNotice_typed, SaysTheRangeOnlyWhenItKeepsTheValueInIt)
{
    const RangeNoticeCase& c = GetParam();
    QAbstractSpinBox* box = c.decimal ? static_cast<QAbstractSpinBox*>(decimal) : whole;
    auto* notice = box->findChild<SpinBoxRangeNotice*>();
    ASSERT_NE(notice, nullptr);
    // With the old text selected, the first key replaces it. Of eight nines six are taken; a
    // seventh would make 9999999, beyond 3600000, so it and the eighth are dropped.
    box->selectAll();
    QTest::keyClicks(box, c.typed);
    if (c.leave) {
        QTest::keyClick(box, Qt::Key_Return);
        // Sent straight to the box, so the test does not depend on the window really holding the
        // keyboard focus.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box, &out);
    }
    EXPECT_EQ(box->text().toStdString(), c.shownValue.toStdString());
    EXPECT_EQ(notice->shown().toStdString(), c.notice.toStdString());
    if (!c.notice.isEmpty()) {
        // Just under the field, over the form.
        ASSERT_NE(notice->label(), nullptr);
        EXPECT_TRUE(notice->label()->isVisible());
        // QRect::bottom() is the last row inside the box, so the first row below it is one more.
        EXPECT_EQ(notice->label()->geometry().top(), box->geometry().bottom() + 1);
        EXPECT_EQ(notice->label()->geometry().left(), box->geometry().left());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpinBoxRangeNotice_typed,
                         ::testing::Values(RangeNoticeCase{"DigitsBeyondTheMaximum", false, "99999999", false, "999999",
                                                           "The value must be between 500 and 3600000"},
                                           RangeNoticeCase{"AValueInTheRange", false, "7000", true, "7000", ""},
                                           RangeNoticeCase{"ShortOfTheMinimumWhenLeft", false, "5", true, "5000",
                                                           "The value must be between 500 and 3600000"},
                                           RangeNoticeCase{"ShortOfTheMinimumWhileTyping", false, "5", false, "5", ""},
                                           RangeNoticeCase{"NoNumberAtAll", false, "abc", false, "5000", ""},
                                           RangeNoticeCase{"ADecimalBeyondTheMaximum", true, "5", false, "0.50",
                                                           "The value must be between 0.00 and 1.00"},
                                           RangeNoticeCase{"ADecimalInTheRange", true, "0.75", true, "0.75", ""}),
                         [](const ::testing::TestParamInfo<RangeNoticeCase>& info) {
                             // This becomes part of the test's name, so case names must be unique
                             // and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(SpinBoxRangeNotice_typed, AKeyTakenClearsTheNoticeAndEachBoxGetsOneNoticeOnly)
{
    // The constructor has already watched this form; a second pass must not add a second notice to
    // a box.
    SpinBoxRangeNotice::watchAll(&form);
    EXPECT_EQ(whole->findChildren<SpinBoxRangeNotice*>().size(), 1);
    auto* notice = whole->findChild<SpinBoxRangeNotice*>();
    whole->selectAll();
    QTest::keyClicks(whole, "9999999");
    ASSERT_FALSE(notice->shown().isEmpty());
    QTest::keyClick(whole, Qt::Key_Backspace);
    // Backspace leaves 99999 and the new digit makes 999991, within the range, so the key is taken
    // and the notice goes.
    QTest::keyClicks(whole, "1");
    EXPECT_TRUE(notice->shown().isEmpty());
    EXPECT_EQ(whole->text().toStdString(), "999991");
    // Shown again, then the field hides with its page: the notice goes with it.
    QTest::keyClicks(whole, "9");
    // Another 9 would make 9999919, beyond the maximum, so the key is dropped and the notice is
    // back.
    ASSERT_FALSE(notice->shown().isEmpty());
    form.hide();
    EXPECT_TRUE(notice->shown().isEmpty());
}

}  // namespace
