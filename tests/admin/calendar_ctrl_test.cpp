// The profile calendar page's controller over the real calendar model and a recording view: the view's
// events and what they change, the settings bar's and the root controller's callbacks, saving, reverting,
// and the saved text when the selected server changes.
#include "client/admin/calendar/calendar_ctrl.h"
#include "client/views/calendar/calendar_model.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/calendar/profile_calendar.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TProfile;
using vms_common::kova_core::TProfileList;
using vms_common::kova_core_client::TKovaServer;

// Monday 13:45 holds profile 4, Tuesday 00:00 profile 6.
constexpr char kCalendarWeek[] = "[Settings]\r\nEnabled=1\r\n[Monday]\r\n1345=4\r\n[Tuesday]\r\n0000=6\r\n";
constexpr char kCalendarOtherWeek[] = "[Settings]\r\nEnabled=0\r\n[Friday]\r\n1200=6\r\n";

// Records what the controller asks of the view and keeps the handlers it installs.
class CalendarRecordingView : public CalendarView {
public:
    explicit CalendarRecordingView(std::vector<std::string>& calls) : calls_(calls) {}
    void show() override { calls_.push_back("show"); }
    void hide() override { calls_.push_back("hide"); }
    void redraw() override { calls_.push_back("redraw"); }
    void setProfileColorChanged(std::function<void(int, int32_t)> handler) override { colorChanged = handler; }
    void setProfileChosen(std::function<void()> handler) override { profileChosen = handler; }
    void setEnabledToggled(std::function<void()> handler) override { enabledToggled = handler; }
    void setClearProfileRequested(std::function<void()> handler) override { clearProfile = handler; }
    void setClearCalendarRequested(std::function<void()> handler) override { clearCalendar = handler; }
    void setCalendarChanged(std::function<void()> handler) override { calendarChanged = handler; }

    std::function<void(int, int32_t)> colorChanged;
    std::function<void()> profileChosen;
    std::function<void()> enabledToggled;
    std::function<void()> clearProfile;
    std::function<void()> clearCalendar;
    std::function<void()> calendarChanged;

private:
    std::vector<std::string>& calls_;
};

std::shared_ptr<TProfileList> calendarProfiles()
{
    auto list = std::make_shared<TProfileList>(true);
    for (const int32_t id : {1, 4, 6}) {
        auto* profile = new TProfile("");
        profile->setId(id);
        profile->setName("P" + std::to_string(id));
        list->Add(profile);
    }
    return list;
}

class CalendarCtrlTest : public ::testing::Test {
protected:
    CalendarCtrlTest()
        : ctrl([this](CalendarModel&) {
              auto made = std::make_unique<CalendarRecordingView>(calls);
              view = made.get();
              return made;
          })
    {
        ctrl.modifiedChanged = [this](bool modified) { reported.push_back(modified); };
        ctrl.profileSelected = [this](int index) { chosen.push_back(index); };
        ctrl.activate();
        ctrl.setProfiles(calendarProfiles());
        ctrl.setCalendarText(kCalendarWeek);
    }
    CalendarModel& model() { return ctrl.calendarModel(); }

    std::vector<std::string> calls;
    CalendarRecordingView* view = nullptr;
    std::vector<bool> reported;
    std::vector<int> chosen;
    CalendarCtrl ctrl;
};

}  // namespace

TEST_F(CalendarCtrlTest, ActivatingHidesTheViewAndShowingTogglesIt)
{
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "hide");
    EXPECT_TRUE(ctrl.isProfilesReady());
    calls.clear();
    ctrl.setActive(true);
    ctrl.setActive(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"show", "redraw", "hide", "redraw"}));
}

TEST_F(CalendarCtrlTest, EveryViewEventMarksTheActivePageAndTheClearsOnlyWhenTheyChangeSomething)
{
    struct Case {
        const char* event;
        std::function<void()> fire;
        bool marks;
    };
    const std::vector<Case> cases = {
        {"colour", [&] { view->colorChanged(1, 0xFF0000); }, true},
        {"enabled", [&] { view->enabledToggled(); }, true},
        {"painted", [&] { view->calendarChanged(); }, true},
        {"clear profile 1", [&] { model().setCurrentProfile(1), view->clearProfile(); }, false},
        {"clear profile 4", [&] { model().setCurrentProfile(4), view->clearProfile(); }, true},
        {"clear profile 4 again", [&] { view->clearProfile(); }, false},
        {"clear all", [&] { view->clearCalendar(); }, true},
        {"clear all again", [&] { view->clearCalendar(); }, false},
    };
    ctrl.setActive(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        ctrl.save();
        reported.clear();
        c.fire();
        EXPECT_EQ(ctrl.isModified(), c.marks);
        EXPECT_EQ(reported, c.marks ? std::vector<bool>{true} : std::vector<bool>{});
    }
    EXPECT_TRUE(model().isCalendarClear());
    // Each change reports again, also while the page is already modified.
    reported.clear();
    view->calendarChanged();
    view->calendarChanged();
    EXPECT_EQ(reported, (std::vector<bool>{true, true}));
}

TEST_F(CalendarCtrlTest, AnInactivePageIsMarkedButReportsNothing)
{
    view->calendarChanged();
    EXPECT_TRUE(ctrl.isModified());
    EXPECT_TRUE(reported.empty());
    view->profileChosen();
    EXPECT_TRUE(chosen.empty());
}

TEST_F(CalendarCtrlTest, AChosenProfileIsReportedByItsIndexInTheList)
{
    ctrl.setActive(true);
    model().setCurrentProfile(6);
    view->profileChosen();
    model().setCurrentProfile(9);
    view->profileChosen();
    EXPECT_EQ(chosen, (std::vector<int>{2, -1})) << "profile 9 is not in the list";
    EXPECT_FALSE(ctrl.isModified());
}

TEST_F(CalendarCtrlTest, RevertBringsBackTheSavedCalendarOnlyWhenModified)
{
    ctrl.setActive(true);
    model().setCurrentProfile(4);
    view->clearProfile();
    EXPECT_EQ(model().getValue(0, 55), 1);
    ctrl.revert();
    EXPECT_EQ(model().getValue(0, 55), 4);
    EXPECT_FALSE(ctrl.isModified());

    // Saved changes are what a later revert returns to.
    view->clearCalendar();
    ctrl.save();
    EXPECT_FALSE(ctrl.isModified());
    model().setValue(2, 10, 6);
    ctrl.revert();  // not modified: nothing happens
    EXPECT_EQ(model().getValue(2, 10), 6);
    view->calendarChanged();
    ctrl.revert();
    EXPECT_EQ(model().getValue(2, 10), 1);
    EXPECT_EQ(model().getValue(1, 0), 1);
}

TEST_F(CalendarCtrlTest, ARevertNeverBringsAnotherServersCalendar)
{
    TKovaServer a;
    TKovaServer b;
    ASSERT_NE(a.Lists().calendar, nullptr);
    a.Lists().calendar->setCalendarIniText(kCalendarWeek);
    ctrl.setServer(&a.Lists());
    EXPECT_EQ(ctrl.savedText(), a.Lists().calendar->getCalendarIniText());
    ctrl.setActive(true);

    // Server B is chosen; its calendar arrives while the page is unmodified and becomes the saved text.
    ctrl.setServer(&b.Lists());
    ctrl.setCalendarText(kCalendarOtherWeek);
    EXPECT_EQ(ctrl.savedText(), kCalendarOtherWeek);
    view->clearCalendar();
    ctrl.revert();
    EXPECT_EQ(model().getValue(4, 48), 6) << "B's Friday noon, not A's week";
    EXPECT_EQ(model().getValue(0, 55), 1);

    // No server, or one without a calendar: nothing saved to go back to.
    ctrl.setServer(nullptr);
    EXPECT_EQ(ctrl.savedText(), "");

    // A calendar that arrives while the page holds unsaved changes leaves them alone.
    ctrl.setServer(&b.Lists());
    view->calendarChanged();
    model().setValue(3, 3, 4);
    ctrl.setCalendarText(kCalendarWeek);
    EXPECT_EQ(model().getValue(3, 3), 4);
    EXPECT_TRUE(ctrl.isModified());
}
