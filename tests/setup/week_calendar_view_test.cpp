// The week calendar of profiles as the calendar page drives it (the page's real controller over the real
// model, the view made by the page's factory): the form's named widgets, the cell texts, the painted cells
// and hour lines read back from the window's pixels, strokes and right clicks with the mouse, the colour
// and the enable switch, one profile only, and read-only.
#include "client/admin/calendar/calendar_ctrl.h"
#include "client/setup/calendar/week_calendar_view.h"
#include "client/views/calendar/calendar_model.h"
#include "client/widgets/base/custom_widget.h"
#include "client/widgets/controls/custom_frame.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/controls/custom_table_widget.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "tests/common/client_style_sheet.h"
#include "tests/setup/profiles_admin_fakes.h"
#include "tests/widgets/widgets_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TProfile;
using vms_common::kova_core::TProfileList;

// Red, green and blue in the core's 0x00BBGGRR order.
constexpr int32_t kCalendarRed = 0x0000FF;
constexpr int32_t kCalendarGreen = 0x00FF00;
constexpr int32_t kCalendarBlue = 0xFF0000;

std::shared_ptr<TProfileList> weekProfiles(int count = 3)
{
    auto list = std::make_shared<TProfileList>(true);
    const std::vector<std::tuple<int32_t, std::string, int32_t>> all = {
        {1, "Default Profile", kCalendarBlue}, {4, "Night", kCalendarRed}, {6, "Weekend", kCalendarGreen}};
    for (int i = 0; i < count; ++i) {
        auto* profile = new TProfile("");
        profile->setId(std::get<0>(all[static_cast<size_t>(i)]));
        profile->setName(std::get<1>(all[static_cast<size_t>(i)]));
        profile->setColor(std::get<2>(all[static_cast<size_t>(i)]));
        list->Add(profile);
    }
    return list;
}

// Every slot of Monday and Tuesday holds Night (4), Wednesday 09:15 Weekend (6); the rest the default.
std::string weekText()
{
    std::string text = "[Settings]\r\nEnabled=1\r\n";
    for (const char* day : {"Monday", "Tuesday"}) {
        text += std::string("[") + day + "]\r\n";
        for (int slot = 0; slot < 96; ++slot) {
            char key[8];
            std::snprintf(key, sizeof(key), "%02d%02d", slot / 4, (slot % 4) * 15);
            text += std::string(key) + "=4\r\n";
        }
    }
    text += "[Wednesday]\r\n0915=6\r\n";
    return text;
}

// The view is looked at as the program shows it: with the program's style sheet, whose item rules would
// cover the cells' own colours.
struct WeekCalendarStyleSheet {
    WeekCalendarStyleSheet() { qApp->setStyleSheet(vexor::test::clientStyleSheet()); }
    ~WeekCalendarStyleSheet() { qApp->setStyleSheet(QString()); }
    WeekCalendarStyleSheet(const WeekCalendarStyleSheet&) = delete;
    WeekCalendarStyleSheet& operator=(const WeekCalendarStyleSheet&) = delete;
};

class WeekCalendar : public ::testing::Test, public widgets_test::WithApp {
protected:
    WeekCalendar()
        : page([this](CalendarModel& model) {
              auto made = std::make_unique<WeekCalendarView>(nullptr, &model);
              view = made.get();
              return made;
          })
    {
        page.modifiedChanged = [this](bool on) { modified.push_back(on); };
        page.profileSelected = [this](int index) { selected.push_back(index); };
        page.activate();
        page.setProfiles(weekProfiles());
        page.setCalendarText(weekText());
        page.calendarModel().setCurrentProfile(4);
        // 96 quarter hours of at least 11 pixels: the form's own width (the X server's screen holds it at
        // twice the scale as well).
        view->resize(1280, 500);
        page.setActive(true);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
    }

    QCustomTableWidget* table() { return view->findChild<QCustomTableWidget*>("tableWidget"); }
    CalendarModel& model() { return page.calendarModel(); }
    QPoint cellCentre(int row, int column)
    {
        return table()->visualRect(table()->model()->index(row, column)).center();
    }
    // The window's pixels of the table's viewport, in device pixels.
    QImage gridPixels()
    {
        QCoreApplication::processEvents();
        return widgets_test::grabWindowPixels(*table()->viewport());
    }
    QColor pixelAt(const QImage& image, QPoint logical)
    {
        const double ratio = table()->devicePixelRatioF();
        return image.pixelColor(static_cast<int>(logical.x() * ratio), static_cast<int>(logical.y() * ratio));
    }

    WeekCalendarStyleSheet styleSheet;
    WeekCalendarView* view = nullptr;
    CalendarCtrl page;
    std::vector<bool> modified;
    std::vector<int> selected;
};

TEST_F(WeekCalendar, TheFormCarriesItsNamedWidgetsAndTexts)
{
    struct Named {
        const char* name;
        const char* className;
    };
    const std::vector<Named> widgets = {
        {"gridFrame_2", "QCustomFrame"},
        {"frCalendarSettings", "QFrame"},
        {"laEnabledCalendar", "QCustomLabel"},
        {"cxCalendarEnabled", "QCheckBox"},
        {"laCurrentProfile", "QCustomLabel"},
        {"cbProfiles", "QComboBox"},
        {"laCurrentProfileColor", "QCustomLabel"},
        {"paProfileColor", "QPushButton"},
        {"frCalendar", "QFrame"},
        {"pbCalendar", "QCustomWidget"},
        {"tableWidget", "QCustomTableWidget"},
        {"frCalendarButtons", "QFrame"},
        {"laTimeString", "QCustomLabel"},
        {"laExplainRightClick", "QCustomLabel"},
        {"btClearProfile", "QCustomPushButton"},
        {"btClearCalendar", "QCustomPushButton"},
        {"laMonday", "QCustomLabel"},
        {"laSunday", "QCustomLabel"},
        {"la0200", "QCustomLabel"},
        {"la2200", "QCustomLabel"},
    };
    for (const Named& named : widgets) {
        QWidget* widget = view->findChild<QWidget*>(named.name);
        ASSERT_NE(widget, nullptr) << named.name;
        EXPECT_STREQ(widget->metaObject()->className(), named.className) << named.name;
    }
    EXPECT_EQ(view->objectName(), "CalendarView");
    EXPECT_EQ(view->windowTitle(), "Calendar");
    EXPECT_EQ(table()->rowCount(), 7);
    EXPECT_EQ(table()->columnCount(), 96);
    EXPECT_TRUE(table()->hasMouseTracking());
    EXPECT_EQ(table()->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(table()->horizontalHeader()->isVisible());
    EXPECT_EQ(table()->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_EQ(view->findChild<QLabel*>("la1400")->text(), "14:00");
    EXPECT_EQ(view->findChild<QLabel*>("laTimeString")->text(), "Day, Time");
    EXPECT_EQ(view->findChild<QPushButton*>("btClearCalendar")->text(), "Clear All");
    EXPECT_EQ(view->findChild<QWidget*>("paProfileColor")->focusPolicy(), Qt::ClickFocus);

    // The texts follow a change of language, in the form's own context.
    const profiles_test::ProfilesTestTranslator german(
        {{"CalendarView", "Monday", "Montag"}, {"CalendarView", "Clear All", "Alles leeren"}});
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(view, &change);
    EXPECT_EQ(view->findChild<QLabel*>("laMonday")->text(), "Montag");
    EXPECT_EQ(view->findChild<QPushButton*>("btClearCalendar")->text(), "Alles leeren");
}

TEST_F(WeekCalendar, ACellNamesItsDayTimeAndProfile)
{
    EXPECT_EQ(view->cellText(2, 37).toStdString(), "Wednesday, 09:15, Profile: Weekend");
    EXPECT_EQ(view->cellText(6, 0).toStdString(), "Sunday, 00:00, Profile: Default profile");
    EXPECT_EQ(view->cellText(0, 95).toStdString(), "Monday, 23:45, Profile: Night");
    EXPECT_TRUE(view->cellText(7, 0).isEmpty());
    EXPECT_TRUE(view->cellText(0, 96).isEmpty());
    // Moving the mouse shows the text of the cell under it.
    widgets_test::move(table()->viewport(), cellCentre(2, 37));
    EXPECT_EQ(view->findChild<QLabel*>("laTimeString")->text().toStdString(), "Wednesday, 09:15, Profile: Weekend");
    // Another week from the server: the text names what the cell pointed at holds now.
    page.setCalendarText("[Settings]\r\nEnabled=1\r\n[Wednesday]\r\n0915=4\r\n");
    EXPECT_EQ(view->findChild<QLabel*>("laTimeString")->text().toStdString(), "Wednesday, 09:15, Profile: Night");
}

TEST_F(WeekCalendar, CellsArePaintedWithTheirProfilesAndHourLinesFromFourToNinetyTwo)
{
    QTableWidget* grid = table();
    int heights = 0;
    for (int row = 0; row < 7; ++row) {
        heights += grid->rowHeight(row);
    }
    EXPECT_EQ(heights, grid->height());
    int widths = 0;
    for (int column = 0; column < 96; ++column) {
        widths += grid->columnWidth(column);
    }
    EXPECT_EQ(widths, view->findChild<QWidget*>("pbCalendar")->width());

    ASSERT_FALSE(qApp->styleSheet().isEmpty()) << "the program's style sheet is applied";
    const QImage pixels = gridPixels();
    widgets_test::saveScreenshot(pixels, "week_calendar_scale_" + std::to_string(grid->devicePixelRatioF()), "setup");
    const QColor base = view->findChild<QWidget*>("pbCalendar")->palette().color(QPalette::Window);
    // Monday holds the current profile: its own red.
    const QColor monday = pixelAt(pixels, cellCentre(0, 10));
    EXPECT_EQ(monday, QColor(255, 0, 0)) << monday.name().toStdString();
    // Tuesday: 0.8 of red over the window colour.
    const QColor tuesday = pixelAt(pixels, cellCentre(1, 10));
    EXPECT_NEAR(tuesday.red(), static_cast<int>(base.red() * 0.2 + 255 * 0.8), 2);
    EXPECT_NEAR(tuesday.green(), static_cast<int>(base.green() * 0.2), 2);
    // Another profile (the default, blue): 0.4 on Wednesday, 0.6 on Thursday.
    const QColor wednesday = pixelAt(pixels, cellCentre(2, 10));
    EXPECT_NEAR(wednesday.blue(), static_cast<int>(base.blue() * 0.6 + 255 * 0.4), 2);
    EXPECT_NEAR(wednesday.red(), static_cast<int>(base.red() * 0.6), 2);
    const QColor thursday = pixelAt(pixels, cellCentre(3, 10));
    EXPECT_NEAR(thursday.blue(), static_cast<int>(base.blue() * 0.4 + 255 * 0.6), 2);
    EXPECT_NEAR(thursday.red(), static_cast<int>(base.red() * 0.4), 2);

    for (const int column : {4, 92}) {
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        EXPECT_EQ(pixelAt(pixels, QPoint(cell.left(), cell.center().y())), QColor(0, 0, 0)) << column;
        // Only the line: the cell beside it is the profile's.
        EXPECT_EQ(pixelAt(pixels, QPoint(cell.left() + 2, cell.center().y())), QColor(255, 0, 0)) << column;
    }
    const QRect first = grid->visualRect(grid->model()->index(0, 0));
    EXPECT_EQ(pixelAt(pixels, QPoint(first.left(), first.center().y())), QColor(255, 0, 0));
    // The lines come from the grid's one style sheet: no cell parses a sheet of its own.
    int ownSheets = 0;
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 96; ++column) {
            ownSheets += grid->cellWidget(row, column)->styleSheet().isEmpty() ? 0 : 1;
        }
    }
    EXPECT_EQ(ownSheets, 0);
    const QRect fifth = grid->visualRect(grid->model()->index(0, 5));
    EXPECT_EQ(pixelAt(pixels, QPoint(fifth.left(), fifth.center().y())), QColor(255, 0, 0));
}

// A page narrower than 96 quarter hours of the header's usual least width (twice the scale on a full HD
// screen): the grid still spans the page, so the cell under each hour label is that hour and 23:45 is there.
TEST_F(WeekCalendar, OnANarrowPageTheCellUnderEachHourLabelIsThatHour)
{
    view->resize(900, 500);
    QCoreApplication::processEvents();
    QTableWidget* grid = table();
    const int width = grid->viewport()->width();
    ASSERT_GT(width, 0);
    const int lastEnd = grid->columnViewportPosition(95) + grid->columnWidth(95);
    EXPECT_LE(lastEnd, width + 1) << "23:45 within the page";
    EXPECT_GE(lastEnd, width - 1);
    for (int hour = 2; hour <= 22; hour += 2) {
        char name[8];
        std::snprintf(name, sizeof(name), "la%02d00", hour);
        auto* label = view->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        const int x = grid->viewport()->mapFromGlobal(label->mapToGlobal(label->rect().center())).x();
        const int column = grid->columnAt(x);
        EXPECT_LE(std::abs(column - hour * 4), 1) << name << " over column " << column;
        char time[8];
        std::snprintf(time, sizeof(time), "%02d:00", hour);
        EXPECT_TRUE(view->cellText(0, hour * 4).contains(QString::fromLatin1(time))) << name;
    }
}

TEST_F(WeekCalendar, AStrokePaintsTheCurrentProfileOnceAndNeverOverCellsAlreadyPainted)
{
    int changes = 0;
    view->changed = [&changes] { ++changes; };
    QWidget* cells = table()->viewport();
    QTest::mousePress(cells, Qt::LeftButton, Qt::NoModifier, cellCentre(3, 10));
    for (int column = 11; column <= 20; ++column) {
        QMouseEvent move(QEvent::MouseMove, cellCentre(3, column), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(cells, &move);
    }
    // While the button is down the stroke is seen: its cells in the selection colour, the others in their
    // profile's.
    const QImage stroke = gridPixels();
    const QColor selected = pixelAt(stroke, cellCentre(3, 15));
    const QColor outside = pixelAt(stroke, cellCentre(3, 30));
    EXPECT_EQ(selected, table()->palette().color(QPalette::Active, QPalette::Highlight))
        << selected.name().toStdString();
    EXPECT_GT(outside.blue(), outside.red() + 60) << outside.name().toStdString() << ": the default profile is blue";
    QTest::mouseRelease(cells, Qt::LeftButton, Qt::NoModifier, cellCentre(3, 20));
    EXPECT_EQ(changes, 1);
    for (int column = 10; column <= 20; ++column) {
        EXPECT_EQ(model().getValue(3, column), 4) << column;
    }
    EXPECT_EQ(model().getValue(3, 21), 1);
    EXPECT_EQ(model().getValue(3, 9), 1);
    EXPECT_TRUE(table()->selectedItems().isEmpty());

    // Monday already holds the current profile everywhere: a stroke there changes nothing.
    QTest::mousePress(cells, Qt::LeftButton, Qt::NoModifier, cellCentre(0, 30));
    QTest::mouseRelease(cells, Qt::LeftButton, Qt::NoModifier, cellCentre(0, 30));
    EXPECT_EQ(changes, 1);
}

TEST_F(WeekCalendar, ARightClickPicksTheProfileOfTheCell)
{
    QTest::mousePress(table()->viewport(), Qt::RightButton, Qt::NoModifier, cellCentre(2, 37));
    QTest::mouseRelease(table()->viewport(), Qt::RightButton, Qt::NoModifier, cellCentre(2, 37));
    EXPECT_EQ(model().currentProfile, 6);
    EXPECT_EQ(selected, std::vector<int>{2});
    EXPECT_EQ(view->findChild<QComboBox*>("cbProfiles")->currentText(), "Weekend");
    EXPECT_TRUE(modified.empty());
}

TEST_F(WeekCalendar, TheColourAndTheSwitchChangeTheModelAndMarkThePage)
{
    view->chooseColor = [](const QColor& current) {
        EXPECT_EQ(current, QColor(255, 0, 0));
        return QColor(0, 128, 255);
    };
    QTest::mouseClick(view->findChild<QPushButton*>("paProfileColor"), Qt::LeftButton);
    EXPECT_EQ(model().profileColor(4), 0 + 128 * 256 + 255 * 65536);
    EXPECT_EQ(modified, std::vector<bool>{true});
    EXPECT_TRUE(view->findChild<QPushButton*>("paProfileColor")->styleSheet().contains("#0080ff"));

    auto* enabled = view->findChild<QCheckBox*>("cxCalendarEnabled");
    ASSERT_TRUE(enabled->isChecked());
    QTest::mouseClick(enabled, Qt::LeftButton, Qt::NoModifier, QPoint(5, enabled->height() / 2));
    EXPECT_FALSE(model().enabled);
    EXPECT_EQ(modified.size(), 3u);

    // Clear All gives every cell the default profile.
    QTest::mouseClick(view->findChild<QPushButton*>("btClearCalendar"), Qt::LeftButton);
    EXPECT_TRUE(model().isCalendarClear());
}

TEST_F(WeekCalendar, OneProfileHidesTheGridAndReadOnlyAllowsNoSelection)
{
    EXPECT_TRUE(view->findChild<QWidget*>("frCalendar")->isVisible());
    EXPECT_TRUE(view->findChild<QWidget*>("btClearProfile")->isEnabled());
    page.setProfiles(weekProfiles(1));
    model().setCurrentProfile(1);
    EXPECT_FALSE(view->findChild<QWidget*>("frCalendar")->isVisible());
    EXPECT_FALSE(view->findChild<QWidget*>("frCalendarButtons")->isVisible());
    EXPECT_FALSE(view->findChild<QWidget*>("btClearProfile")->isEnabled());

    page.setProfiles(weekProfiles());
    model().reload();
    view->setReadOnly(true);
    view->setServerConnected(true);
    EXPECT_TRUE(view->isEnabled());
    EXPECT_TRUE(view->findChild<QWidget*>("frCalendar")->isVisible());
    EXPECT_FALSE(view->findChild<QWidget*>("frCalendarSettings")->isEnabled());
    EXPECT_FALSE(view->findChild<QWidget*>("frCalendarButtons")->isEnabled());
    EXPECT_EQ(table()->selectionMode(), QAbstractItemView::NoSelection);
}

}  // namespace
