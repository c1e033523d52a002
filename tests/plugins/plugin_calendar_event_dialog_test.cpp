// The calendar event dialog offscreen: its defaults, the panels and editors its choices enable, the
// validation message with the buttons it disables, the four ways it closes, its macro buttons, and the
// round trip of an event model through its fields.
#include "client/plugins/calendar/plugin_calendar_event_dialog.h"
#include "tests/plugins/plugins_test_app.h"

#include "ui_plugin_calendar_event_dialog.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct PcedRecordingMacros : IPluginCalendarMacroCtrl {
    void editServerMacro(int kind, const std::string& summary) override { calls.emplace_back(kind, summary); }
    void editViewerMacro(int kind, const std::string& summary) override { calls.emplace_back(kind, summary); }
    std::vector<std::pair<int, std::string>> calls;
};

class PluginCalendarEventDialogTest : public ::testing::Test {
protected:
    Ui_PluginCalendarEventDialog& ui() { return *dialog.form(); }

    QApplication& app = plugins_test::application();  // before any widget
    PcedRecordingMacros macros;
    PluginCalendarEventDialog dialog{macros};
};

TEST_F(PluginCalendarEventDialogTest, FreshDialogShowsTheDefaults)
{
    EXPECT_EQ(ui().edSummary->text(), "Event Summary");
    EXPECT_EQ(ui().dpStartDate->date(), QDate::currentDate());
    EXPECT_EQ(ui().dpEndDate->date(), QDate::currentDate());
    EXPECT_EQ(ui().dpUntil->date(), QDate::currentDate());
    EXPECT_EQ(ui().dpStartTime->time(), QTime(0, 0));
    EXPECT_EQ(ui().dpEndTime->time(), QTime(0, 0));
    EXPECT_EQ(ui().cbFrequency->currentIndex(), 0);
    EXPECT_EQ(ui().sbInterval->value(), 0);
    EXPECT_TRUE(ui().rbRangeEndNever->isChecked());
    EXPECT_FALSE(ui().rbRangeEndBy->isChecked());
    EXPECT_FALSE(ui().rbRangeEndAfter->isChecked());
    EXPECT_TRUE(ui().paWeekdays->isHidden());
    EXPECT_FALSE(ui().dpUntil->isEnabled());
    EXPECT_FALSE(ui().sbCount->isEnabled());
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.minimumSize(), QSize(500, 400));
    EXPECT_EQ(dialog.action(), 0);
    // Without a validator everything is valid.
    EXPECT_TRUE(ui().btSave->isEnabled());
    EXPECT_TRUE(ui().laError->isHidden());

    const PluginCalendarEventModel values = dialog.values();
    EXPECT_EQ(values.summary, "Event Summary");
    EXPECT_EQ(values.frequency, 1);
    EXPECT_EQ(values.rangeEnd, 1);
    EXPECT_TRUE(values.weekdays.empty());
    EXPECT_TRUE(values.start == values.end);
}

TEST_F(PluginCalendarEventDialogTest, DatesOutsideTheStoredRangeCannotBeEntered)
{
    for (QDateEdit* edit : {ui().dpStartDate, ui().dpEndDate, ui().dpUntil}) {
        edit->setDate(QDate(1969, 12, 31));
        EXPECT_EQ(edit->date(), QDate(1970, 1, 1)) << edit->objectName().toStdString();
        edit->setDate(QDate(2038, 1, 19));
        EXPECT_EQ(edit->date(), QDate(2038, 1, 18)) << edit->objectName().toStdString();
    }
}

TEST_F(PluginCalendarEventDialogTest, WeeklyShowsTheWeekdaysAndDailyHidesAndClearsThem)
{
    dialog.show();
    ui().cbFrequency->setCurrentIndex(1);
    EXPECT_TRUE(ui().paWeekdays->isVisible());
    ui().cxMonday->setChecked(true);
    ui().cxSunday->setChecked(true);
    EXPECT_EQ(dialog.values().weekdays, (std::vector<int>{2, 1}));
    ui().cbFrequency->setCurrentIndex(0);
    EXPECT_FALSE(ui().paWeekdays->isVisible());
    EXPECT_FALSE(ui().cxMonday->isChecked());
    EXPECT_FALSE(ui().cxSunday->isChecked());
    EXPECT_TRUE(dialog.values().weekdays.empty());
    dialog.hide();
}

TEST_F(PluginCalendarEventDialogTest, EachRangeEndEnablesExactlyItsOwnEditor)
{
    struct Step {
        QRadioButton* button;
        bool until;
        bool count;
        int rangeEnd;
    };
    const Step steps[] = {
        {ui().rbRangeEndBy, true, false, 2},    {ui().rbRangeEndAfter, false, true, 3},
        {ui().rbRangeEndBy, true, false, 2},    {ui().rbRangeEndNever, false, false, 1},
        {ui().rbRangeEndAfter, false, true, 3}, {ui().rbRangeEndNever, false, false, 1},
    };
    for (const Step& step : steps) {
        step.button->click();
        const std::string name = step.button->objectName().toStdString();
        EXPECT_EQ(ui().dpUntil->isEnabled(), step.until) << name;
        EXPECT_EQ(ui().sbCount->isEnabled(), step.count) << name;
        EXPECT_EQ(dialog.values().rangeEnd, step.rangeEnd) << name;
    }
}

TEST_F(PluginCalendarEventDialogTest, ValidationMessageDisablesSaveAndADuplicateSummaryTheMacrosToo)
{
    std::string message = PluginCalendarEventDialog::kDuplicateSummary;
    int asked = 0;
    dialog.validator = [&] {
        ++asked;
        return message;
    };
    ui().edSummary->setText("Opening");
    EXPECT_GT(asked, 0) << "an edit asks the validator again";
    EXPECT_FALSE(ui().btSave->isEnabled());
    EXPECT_FALSE(ui().laError->isHidden());
    EXPECT_EQ(ui().laError->text(), "Summary name already exists");
    for (QPushButton* button :
         {static_cast<QPushButton*>(ui().btServerMacroStart), static_cast<QPushButton*>(ui().btServerMacroEnd),
          static_cast<QPushButton*>(ui().btViewerMacroStart), static_cast<QPushButton*>(ui().btViewerMacroEnd)}) {
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    }

    // Any other message, even one that differs only in case, leaves the macros usable.
    for (const char* other : {"Please specify a summary", "summary name already exists"}) {
        message = other;
        ui().sbInterval->setValue(ui().sbInterval->value() + 1);
        EXPECT_FALSE(ui().btSave->isEnabled()) << other;
        EXPECT_TRUE(ui().btServerMacroStart->isEnabled()) << other;
        EXPECT_TRUE(ui().btViewerMacroEnd->isEnabled()) << other;
        EXPECT_EQ(ui().laError->text().toStdString(), other);
    }

    message.clear();
    ui().cxFriday->setChecked(true);
    EXPECT_TRUE(ui().btSave->isEnabled());
    EXPECT_TRUE(ui().laError->isHidden());
}

TEST_F(PluginCalendarEventDialogTest, MacroButtonsOpenTheFourMacrosOfTheSummaryAsTyped)
{
    dialog.validator = [] { return std::string("Please specify a valid frequency pattern"); };
    ui().edSummary->setText(QString::fromUtf8("Öffnung 1"));
    ui().btServerMacroStart->click();
    ui().btServerMacroEnd->click();
    ui().btViewerMacroStart->click();
    ui().btViewerMacroEnd->click();
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "Öffnung 1"}, {2, "Öffnung 1"}, {3, "Öffnung 1"}, {4, "Öffnung 1"}};
    EXPECT_EQ(macros.calls, expected);
}

TEST_F(PluginCalendarEventDialogTest, ClosingWaysGiveTheirResultAndAction)
{
    struct Case {
        const char* name;
        bool isNew;
        std::function<void(PluginCalendarEventDialog&)> close;
        bool accepted;
        int action;
    };
    const Case cases[] = {
        {"save", true, [](PluginCalendarEventDialog& d) { d.form()->btSave->click(); }, true, 1},
        {"delete", false, [](PluginCalendarEventDialog& d) { d.form()->btDelete1->click(); }, true, 2},
        {"cancel after save", false, [](PluginCalendarEventDialog& d) { d.form()->btCancel->click(); }, false, 0},
        {"save again", false, [](PluginCalendarEventDialog& d) { d.form()->btSave->click(); }, true, 1},
        {"escape after save", false, [](PluginCalendarEventDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false,
         0},
    };
    for (const Case& c : cases) {
        bool deleteEnabled = true;
        QTimer::singleShot(0, &dialog, [&] {
            deleteEnabled = ui().btDelete1->isEnabled();
            c.close(dialog);
        });
        EXPECT_EQ(dialog.execute(c.isNew), c.accepted) << c.name;
        EXPECT_EQ(dialog.action(), c.action) << c.name;
        EXPECT_EQ(dialog.values().action, c.action) << c.name;
        EXPECT_EQ(deleteEnabled, !c.isNew) << c.name;
    }
}

TEST_F(PluginCalendarEventDialogTest, ModelFillsTheFieldsAndANullModelRestoresTheDefaults)
{
    PluginCalendarEventModel event;
    event.summary = "Night shift";
    event.start.encodeDateTime(2024, 5, 6, 22, 30, 0, 0);
    event.end.encodeDateTime(2024, 5, 7, 6, 0, 0, 0);
    event.until.encodeDate(2024, 8, 1);
    event.frequency = 2;
    event.weekdays = {2, 4, 6};
    event.interval = 3;
    event.rangeEnd = 2;
    event.count = 7;
    event.action = 2;  // never written into the dialog
    dialog.setModel(&event);
    EXPECT_EQ(event.registeredViews().size(), 1u);
    PluginCalendarEventModel shown = dialog.values();
    EXPECT_EQ(shown.action, 0);
    shown.action = 2;
    EXPECT_TRUE(shown == event);
    EXPECT_TRUE(ui().dpUntil->isEnabled());
    EXPECT_FALSE(ui().sbCount->isEnabled());

    // A notified change is written; weekdays listed are checked, the others keep their state.
    event.summary = "Late shift";
    event.weekdays = {7};
    event.notifyViews();
    EXPECT_EQ(ui().edSummary->text(), "Late shift");
    EXPECT_EQ(dialog.values().weekdays, (std::vector<int>{2, 4, 6, 7}));

    dialog.setModel(nullptr);
    EXPECT_TRUE(event.registeredViews().empty());
    EXPECT_EQ(ui().edSummary->text(), "Event Summary");
    EXPECT_EQ(dialog.values().frequency, 1);
    EXPECT_TRUE(dialog.values().weekdays.empty());
    EXPECT_TRUE(ui().rbRangeEndNever->isChecked());
}

}  // namespace
