// The dome driver base: its defaults, capability text and position query, and the timer tasks of a driver
// that calls createTasks, with the preset time-outs from a video-manager ini of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/devices/dome/dome_base.h"
#include "common/platform/platform_folders.h"
#include "tests/common/test_support.h"

namespace {

using vms_common::dome::DomeCapabilities;
using vms_common::dome::TDomeBase;
using vms_common::dome::TZoom;
using Clock = std::chrono::steady_clock;

// A driver that overrides only the plain operations, records what reached it and sends one byte per
// command, so that the base's bookkeeping runs.
class RecordingDome : public TDomeBase {
public:
    RecordingDome() : TDomeBase(7) {}

    int32_t move(int32_t pan, int32_t tilt, TZoom zoom) override
    {
        note("move " + std::to_string(pan) + " " + std::to_string(tilt) + " " +
             std::to_string(static_cast<int32_t>(zoom)));
        return 0;
    }
    int32_t zoomStop() override { return note("zoomStop"); }
    int32_t irisStop() override { return note("irisStop"); }
    int32_t focusStop() override { return note("focusStop"); }
    void moveToPreset(int32_t preset) override { note("moveToPreset " + std::to_string(preset)); }
    int32_t startTour(int32_t tour) override { return note("startTour " + std::to_string(tour)); }
    int32_t initCapabilities() override { return 0; }
    int32_t getPan() override { return axisOnWorker(11); }
    int32_t getTilt() override { return axisOnWorker(12); }
    int32_t getZoom() override { return axisOnWorker(13); }
    int32_t getFocus() override { return 14; }
    int32_t getIris() override { return 15; }

    using TDomeBase::homeReturnMinute;
    using TDomeBase::mutableCapabilities;
    using TDomeBase::setAutomaticFunctionsEnabled;
    using TDomeBase::setHomeReturnMinute;

    std::vector<std::string> calls;
    std::thread::id getterThread;

private:
    int32_t note(const std::string& call)
    {
        calls.push_back(call);
        const uint8_t byte = 0x5A;
        sendCommand(&byte, 1);
        return 0;
    }
    int32_t axisOnWorker(int32_t value)
    {
        getterThread = std::this_thread::get_id();
        return value;
    }
};

TEST(DomeBase, DefaultsCallTheOperationsTheyStandFor)
{
    RecordingDome dome;
    dome.stop();
    dome.zoomInStop();
    dome.zoomOutStop();
    dome.irisOpenStop();
    dome.irisCloseStop();
    dome.focusFarStop();
    dome.focusNearStop();
    EXPECT_EQ(dome.calls, (std::vector<std::string>{"move 0 0 4", "zoomStop", "zoomStop", "irisStop", "irisStop",
                                                    "focusStop", "focusStop"}));
    // Operations the driver does not perform give their default status and reach nothing.
    EXPECT_EQ(dome.flip(), 1);
    EXPECT_EQ(dome.command35(1, 2, 3), -1);
    EXPECT_EQ(dome.extraOperation2(), 0);
    EXPECT_FALSE(dome.getAutoIris());
    EXPECT_EQ(dome.getPanRange(), (std::pair<double, double>{0.0, 0.0}));
    EXPECT_EQ(dome.startHomeReturn(), 1);
    EXPECT_EQ(dome.setHomePreset(3, 0), 1);
    EXPECT_EQ(dome.homePreset(), 3);
    EXPECT_EQ(dome.calls.size(), 7U);
    EXPECT_EQ(dome.driverByte(), 7);
}

TEST(DomeBase, GuardedTourStartsReturnTheOperationsResult)
{
    RecordingDome dome;
    EXPECT_EQ(dome.startTourGuarded(4), 0);
    EXPECT_EQ(dome.startTraceGuarded(4), 1);  // not performed by this driver
    EXPECT_EQ(dome.calls, (std::vector<std::string>{"startTour 4"}));
}

TEST(DomeBase, CapabilityTextAndCopies)
{
    RecordingDome dome;
    EXPECT_EQ(dome.capabilityText(), "pan:false,false,false,false,false;tilt:false,false,false,false,false;"
                                     "zoom:false,false,false,false,false;focus:false,false,false,false,false;"
                                     "iris:false,false,false,false,false");
    DomeCapabilities& caps = dome.mutableCapabilities();
    caps[DomeCapabilities::Tilt].flags[1] = true;
    caps[DomeCapabilities::Iris].flags[4] = true;
    caps[DomeCapabilities::Iris].bound = 99;
    EXPECT_EQ(dome.capabilityText(), "pan:false,false,false,false,false;tilt:false,true,false,false,false;"
                                     "zoom:false,false,false,false,false;focus:false,false,false,false,false;"
                                     "iris:false,false,false,false,true");
    DomeCapabilities copy;
    copy.copyFlags(caps);
    EXPECT_TRUE(copy[DomeCapabilities::Tilt].flags[1]);
    EXPECT_EQ(copy[DomeCapabilities::Iris].bound, 2147483647);  // bounds are not copied
    caps.reset();
    EXPECT_FALSE(caps[DomeCapabilities::Iris].flags[4]);
    EXPECT_EQ(caps[DomeCapabilities::Iris].bound, 2147483647);
}

TEST(DomeBase, QueryPositionAsksOnlyReadableAxesAndReadsPanTiltZoomOnTheWorker)
{
    RecordingDome dome;
    DomeCapabilities& caps = dome.mutableCapabilities();
    int32_t pan = 0;
    int32_t tilt = 0;
    int32_t zoom = 0;
    int32_t focus = 0;
    int32_t iris = 0;
    // Focus readable, pan not: pan, tilt and zoom are -1 without a getter being asked.
    caps[DomeCapabilities::Focus].flags[2] = true;
    caps[DomeCapabilities::Tilt].flags[2] = true;
    caps[DomeCapabilities::Zoom].flags[2] = true;
    dome.queryPosition(pan, tilt, zoom, focus, iris);
    EXPECT_EQ(std::vector<int32_t>({pan, tilt, zoom, focus, iris}), std::vector<int32_t>({-1, -1, -1, 14, -1}));
    EXPECT_EQ(dome.getterThread, std::thread::id());
    // Every axis readable, but no worker yet: the fall-back cannot run, every axis gives -1 at once.
    caps[DomeCapabilities::Pan].flags[2] = true;
    caps[DomeCapabilities::Iris].flags[2] = true;
    dome.queryPosition(pan, tilt, zoom, focus, iris);
    EXPECT_EQ(std::vector<int32_t>({pan, tilt, zoom, focus, iris}), std::vector<int32_t>({-1, -1, -1, 14, 15}));
    // With the worker, the per-axis getters run there while the caller waits.
    dome.createTasks();
    dome.queryPosition(pan, tilt, zoom, focus, iris);
    EXPECT_EQ(std::vector<int32_t>({pan, tilt, zoom, focus, iris}), std::vector<int32_t>({11, 12, 13, 14, 15}));
    EXPECT_NE(dome.getterThread, std::this_thread::get_id());
    EXPECT_NE(dome.getterThread, std::thread::id());
}

// What a dome's callbacks reported, in order, with the time of each.
class DomeReports {
public:
    struct Report {
        std::string event;
        int32_t value = 0;
        Clock::time_point at;
    };

    void attach(RecordingDome& dome, bool confirmOn)
    {
        dome.presetEvent = [this, confirmOn](const std::string& event, int32_t preset) {
            add(event, preset);
            return event == "on" && confirmOn;
        };
        dome.atHomeChanged = [this](bool atHome) { add(atHome ? "home" : "away", 0); };
        dome.homeReturnDue = [this] { add("due", 0); };
    }
    // Waits (at most 20 s) for a report of that event and value; returns it.
    std::optional<Report> waitFor(const std::string& event, int32_t value)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        std::optional<Report> found;
        changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            for (const Report& report : reports_) {
                if (report.event == event && report.value == value) {
                    found = report;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    size_t count(const std::string& event, int32_t value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const Report& report : reports_) {
            n += report.event == event && report.value == value;
        }
        return n;
    }
    std::vector<std::string> presetEvents()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> events;
        for (const Report& report : reports_) {
            if (report.event != "home" && report.event != "away" && report.event != "due") {
                events.push_back(report.event + " " + std::to_string(report.value));
            }
        }
        return events;
    }

private:
    void add(const std::string& event, int32_t value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.push_back({event, value, Clock::now()});
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Report> reports_;
};

class DomeTasks_slow : public ::testing::Test {
protected:
    void SetUp() override
    {
        vexor::platform::setAllUsersDataFolder(allUsers.path());
        const std::string settings = allUsers.path() + "/vexor/vexorvideomanager/settings/";
        std::filesystem::create_directories(settings);
        vexor::test::writeFile(settings + "VexorVideoManager.ini",
                               "[PresetOnTimeOut]\r\nValue=1\r\n\r\n[PresetErrorTimeOut]\r\nValue=1\r\n");
    }
    void TearDown() override { vexor::platform::setAllUsersDataFolder(""); }

    static double secondsSince(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration<double>(to - from).count();
    }

    vexor::test::TempDir allUsers;
};

TEST_F(DomeTasks_slow, UnconfirmedPresetReportsOffThenErrorAfterTheTimeOut)
{
    DomeReports reports;
    RecordingDome dome;
    reports.attach(dome, false);
    dome.createTasks();
    const Clock::time_point start = Clock::now();
    dome.gotoPreset(3);
    EXPECT_EQ(dome.calls.front(), "moveToPreset 3");
    ASSERT_TRUE(reports.waitFor("off", -1));  // a new dome leaves preset -1
    const auto error = reports.waitFor("error", 3);
    ASSERT_TRUE(error);
    // PresetErrorTimeOut of the test's ini: 1 s, not the default 30.
    EXPECT_GE(secondsSince(start, error->at), 0.95);
    EXPECT_LT(secondsSince(start, error->at), 15.0);
    EXPECT_GE(reports.count("on", 3), 1U);  // asked every 500 ms until the end time
    EXPECT_EQ(reports.presetEvents().front(), "off -1");
}

TEST_F(DomeTasks_slow, ConfirmedPresetReportsOnOnceAndNoError)
{
    DomeReports reports;
    RecordingDome dome;
    reports.attach(dome, true);
    dome.createTasks();
    dome.gotoPreset(4);
    ASSERT_TRUE(reports.waitFor("on", 4));
    // A pending error report would be given for preset 4 as the dome leaves it; confirmed, there is none.
    dome.gotoPreset(6);
    ASSERT_TRUE(reports.waitFor("on", 6));
    EXPECT_EQ(reports.presetEvents(), (std::vector<std::string>{"off -1", "on 4", "off 4", "on 6"}));
    EXPECT_EQ(dome.previousPreset(), 4);
    // The same preset again moves the dome but reports nothing.
    dome.gotoPreset(6);
    dome.gotoPreset(2);
    ASSERT_TRUE(reports.waitFor("on", 2));
    EXPECT_EQ(reports.presetEvents(), (std::vector<std::string>{"off -1", "on 4", "off 4", "on 6", "off 6", "on 2"}));
    EXPECT_EQ(dome.calls,
              (std::vector<std::string>{"moveToPreset 4", "moveToPreset 6", "moveToPreset 6", "moveToPreset 2"}));
}

TEST_F(DomeTasks_slow, AnErrorStillPendingIsReportedForThePresetLeft)
{
    DomeReports reports;
    RecordingDome dome;
    reports.attach(dome, false);
    dome.createTasks();
    dome.gotoPreset(8);
    ASSERT_TRUE(reports.waitFor("on", 8));
    dome.gotoPreset(9);
    ASSERT_TRUE(reports.waitFor("error", 8));
    ASSERT_TRUE(reports.waitFor("error", 9));
    EXPECT_EQ(reports.count("error", 8), 1U);
}

TEST_F(DomeTasks_slow, AtHomeIsToldFiveSecondsAfterTheMoveHomeAndClearedByTheNextCommand)
{
    DomeReports reports;
    RecordingDome dome;
    reports.attach(dome, true);
    dome.createTasks();
    dome.setHomePreset(7, 0);
    const Clock::time_point start = Clock::now();
    dome.gotoPreset(7);
    EXPECT_TRUE(dome.atHome());
    const auto home = reports.waitFor("home", 0);
    ASSERT_TRUE(home);
    EXPECT_GE(secondsSince(start, home->at), 4.95);
    dome.zoomInStop();  // any command
    EXPECT_FALSE(dome.atHome());
    EXPECT_EQ(reports.count("away", 0), 2U);  // the move home was a command too
}

TEST_F(DomeTasks_slow, HomeReturnCountdownRestartsWithEveryCommand)
{
    DomeReports reports;
    RecordingDome dome;
    reports.attach(dome, true);
    dome.createTasks();
    dome.setAutomaticFunctionsEnabled(true);
    EXPECT_EQ(dome.homeReturnMinute(), std::chrono::minutes(1));
    // A minute of the countdown lasts 3 s here, so that the case does not wait a real one.
    dome.setHomeReturnMinute(std::chrono::seconds(3));
    dome.setHomePreset(2, 1);
    dome.move(1, 1, TZoom::ZoomIn);  // the first command starts the one-minute countdown
    // A second command a third of a minute later restarts it: the return is due a minute after that one,
    // not the first (which would be two thirds of a minute after it).
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Clock::time_point last = Clock::now();
    dome.move(0, 0, TZoom::ZoomStop);
    std::optional<DomeReports::Report> due;
    for (int i = 0; i < 5 && !due; ++i) {
        due = reports.waitFor("due", 0);
    }
    ASSERT_TRUE(due);
    EXPECT_GE(secondsSince(last, due->at), 2.99);
    EXPECT_EQ(reports.count("due", 0), 1U);
}

}  // namespace
