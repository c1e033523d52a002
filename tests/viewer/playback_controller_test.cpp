/*
 * Drives the playback controller together with real forms, timelines and a real synchroniser,
 * while the clocks, the remote and the UI dispatcher are under the tests' control. An operator's
 * action enters through a view's callback, passes the controller and the synchroniser, and comes
 * out as an "action=value" line in RemoteActions. Engine reports travel the other way: a playing
 * state waits in UiQueue until deliver(), and a position waits for updateForms() or the timer's
 * tick. A test must therefore take that step before it looks at a form. Clearing remote.sent after
 * the preparation leaves just the lines of the action under test.
 */
#include "client/viewer/controllers/playback_controller.h"

#include "client/viewer/controls/playback_form.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "common/recorded_video/playback/playback_remote.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/recording_log_sink.h"
#include "tests/recorded_video/playback_sync_support.h"
#include "tests/viewer/layouts_test_support.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace link = vms_common::kova_core_client;
namespace pb = vexor::test::playback;
using layouts_test::WithApp;

// 2024-06-01 12:00 UTC: the present moment of the controller's and the forms' clocks.
constexpr double kNow = 45444.5;
// Time is counted in days, so an hour is 1/24 and the .5 in kNow is noon; kNow - 3 * kHour is
// 09:00 on the same day.
constexpr double kHour = 1.0 / 24.0;

// The application's dispatcher as far as the controller sees it: posted functions (code 112) wait in a queue
// of our own (a std::mutex, which the thread sanitizer sees) until deliver() runs them on the test's thread.
class UiQueue : public MessagePoster {
public:
    // The queue registers itself as the global message poster and takes itself out again on
    // destruction, so that a later post cannot reach a dead object. A second queue alive at the
    // same time would take over the first one's messages.
    UiQueue() { setMessagePoster(this); }
    ~UiQueue() override { setMessagePoster(nullptr); }

    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        // Any other code is refused, because the cast below is unchecked: it relies on this code
        // carrying a std::function<void()> and nothing else.
        if (code != kPlaybackPostFunction) {
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::static_pointer_cast<std::function<void()>>(object));
        }
        posted_.notify_all();
        return true;
    }
    // Runs what waits, in posting order; the number run.
    size_t deliver()
    {
        // The waiting functions are swapped out under the lock and run after it is released. A
        // function that posts again would otherwise block on the mutex its own thread holds; this
        // way its message waits for the next deliver().
        std::deque<std::shared_ptr<std::function<void()>>> taken;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            taken.swap(queue_);
        }
        for (const auto& function : taken) {
            (*function)();
        }
        return taken.size();
    }
    size_t waiting() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::shared_ptr<std::function<void()>>> queue_;
};

// The remote layout's side of the playback remote: every action it would send, as "action=value".
class RemoteActions : public link::IRemoteActionSender {
public:
    void sendRemoteAction(const std::string& action, const std::string& value) override
    {
        if (throwNext) {
            // The flag is cleared before the throw, so exactly one action fails, and the failed
            // action is not recorded in sent.
            throwNext = false;
            throw std::runtime_error("remote gone");
        }
        sent.push_back(action + "=" + value);
    }
    std::vector<std::string> sent;
    bool throwNext = false;
};

// Sections given as "[Name]\n"; each gets a value, as the user server's texts have.
link::OperatorRights playbackRights(const std::string& sections)
{
    // Each line of the argument becomes a section with one value: "[PlaybackControl]\n" turns into
    // "[PlaybackControl]\nEnabled=1\n". Text after the last line break is dropped, so the final
    // section needs its "\n" too; an empty argument gives empty rights.
    std::string text;
    size_t from = 0;
    for (size_t end = sections.find('\n'); end != std::string::npos; end = sections.find('\n', from)) {
        text += sections.substr(from, end - from) + "\nEnabled=1\n";
        from = end + 1;
    }
    return link::OperatorRights(text, "", 0);
}

const link::OperatorRights& allRights()
{
    static const link::OperatorRights rights =
        playbackRights("[PlaybackControl]\n[ExportControl]\n[ExportImageControl]\n");
    return rights;
}

class PlaybackControllerTest : public ::testing::Test, public WithApp {
protected:
    PlaybackControllerTest()
    {
        // The controller and both forms get the same fixed clock, so that "now" can be compared
        // exactly and does not move on while a test runs.
        controller.clock = [] { return kova::TDateTime(kNow); };
        controller.setPlaybackSynchronizer(sync);
        // The remote keeps a plain pointer to the fixture's recorder, which therefore has to
        // outlive the controller and the synchroniser.
        controller.setRemote(std::make_shared<link::PlaybackRemote>(&remote));
        // Counts how often the owner is told of a new position. Tests set it back to zero after
        // their preparation.
        controller.onPositionChanged = [this] { ++positionChanges; };
        sync->setUserName("anna");
        for (auto& form : forms) {
            form = std::make_unique<TfoPlayback>();
            form->clock = [] { return kova::TDateTime(kNow); };
        }
    }
    ~PlaybackControllerTest() override
    {
        // The synchroniser outlives the controller in some tests; its callbacks must not reach a freed queue.
        ui.deliver();
    }

    // The synchroniser's playing-state report as the engine sends it, then the UI thread's turn.
    void reportPlaying(bool value)
    {
        // Calls the synchroniser's callback directly, so no camera or recording is needed to bring
        // the controller into the playing state.
        sync->playingChanged(value);
        ui.deliver();
    }
    QPushButton* button(TfoPlayback& form, const char* name) { return form.findChild<QPushButton*>(name); }
    int sliderSpeed(TfoPlayback& form) { return form.findChild<QSlider*>("tbSpeed")->value(); }
    std::vector<std::string> auditLines()
    {
        std::vector<std::string> lines;
        for (const auto& line : capture->lines()) {
            if (line.kind == "user") {
                lines.push_back(line.text);
            }
        }
        return lines;
    }
    std::vector<std::string> debugLines(const std::string& start)
    {
        std::vector<std::string> lines;
        for (const auto& line : capture->lines()) {
            // rfind() with position 0 looks at the very start of the line only, which makes it a
            // test for a prefix.
            if (line.kind == "debug" && line.text.rfind(start, 0) == 0) {
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    // The order of these members matters, as they are destroyed from the last to the first. The
    // controller goes while the forms, the synchroniser, the recorder and the queue it works with
    // still exist, and the log capture stays until the end.
    vexor::test::ScopedLogCapture capture;
    UiQueue ui;
    RemoteActions remote;
    std::shared_ptr<pb::ManualClock> engineClock = std::make_shared<pb::ManualClock>(kNow);
    std::shared_ptr<link::TPlaybackSynchronizer> sync =
        std::make_shared<link::TPlaybackSynchronizer>(nullptr, engineClock);
    std::unique_ptr<TfoPlayback> forms[2];
    TCtrlPlayback controller;
    int positionChanges = 0;
};

TEST_F(PlaybackControllerTest, ActivatedControllerPlaysAtNormalSpeedWithAudioAndTicksEvery100Ms)
{
    EXPECT_EQ(controller.speed(), 0);
    EXPECT_FALSE(controller.audio());
    EXPECT_FALSE(controller.timer()->isActive());

    // Before this call the controller is idle: speed 0, no audio, no timer. Activating it sets all
    // three, and the remote hears of the speed before the audio.
    controller.activate();

    EXPECT_EQ(controller.speed(), 2);
    EXPECT_TRUE(controller.audio());
    EXPECT_EQ(sync->speed(), 2);
    EXPECT_TRUE(controller.timer()->isActive());
    EXPECT_EQ(controller.timer()->interval(), 100);
    EXPECT_EQ(remote.sent, (std::vector<std::string>{"setplaybackspeed=2", "setAudioPlaybackActive=1"}));
}

// Audio and speed follow each other both ways, and every form's audio button shows the outcome.
struct CouplingCase {
    const char* name;
    // The starting speed also sets the starting audio state: 2 switches it on, other speeds switch
    // it off.
    int startSpeed;  // set after activate
    std::function<void(TCtrlPlayback&)> operation;
    int speed;
    bool audio;
};

void PrintTo(const CouplingCase& c, std::ostream* out)
{
    *out << c.name;
}

// The fixture is already a gtest Test, so the parameter comes in through WithParamInterface.
// TestWithParam would add a second Test base and make the class ambiguous.
class PlaybackCouplingTest : public PlaybackControllerTest, public ::testing::WithParamInterface<CouplingCase> {};

TEST_P(PlaybackCouplingTest, SpeedAndAudioFollowEachOther)
{
    const CouplingCase& c = GetParam();
    controller.activate();
    controller.addFormPlayback(forms[0].get());
    controller.addFormPlayback(forms[1].get());
    // Set after the forms have joined, so that they too hold the starting state and the checks
    // below see a change rather than a first value.
    controller.setPlaybackSpeed(c.startSpeed);

    c.operation(controller);

    EXPECT_EQ(controller.speed(), c.speed);
    EXPECT_EQ(sync->speed(), c.speed);
    EXPECT_EQ(controller.audio(), c.audio);
    for (auto& form : forms) {
        EXPECT_EQ(button(*form, "btAudio")->isChecked(), c.audio);
        // The slider has no gap for standing still: forward speeds sit one step lower, so 1 is at
        // 0, 2 at 1 and 3 at 2, while a backward speed stands at its own number, -4 at -4.
        EXPECT_EQ(sliderSpeed(*form), c.speed > 0 ? c.speed - 1 : c.speed);
    }
}

// Audio belongs to speed 2. Reaching that speed switches it on, leaving it switches it off, and
// switching audio on pulls the speed from -4 to 2. Switching it off is the one direction without
// an effect on the speed, so 2 stays 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackCouplingTest,
    ::testing::Values(
        CouplingCase{"speed3UnchecksAudio", 2, [](TCtrlPlayback& c) { c.setPlaybackSpeed(3); }, 3, false},
        CouplingCase{"speed2ChecksAudio", 5, [](TCtrlPlayback& c) { c.setPlaybackSpeed(2); }, 2, true},
        CouplingCase{"audioOnAtMinus4SetsSpeed2", -4, [](TCtrlPlayback& c) { c.setAudio(true); }, 2, true},
        CouplingCase{"audioOffKeepsSpeed2", 2, [](TCtrlPlayback& c) { c.setAudio(false); }, 2, false},
        CouplingCase{"audioIfChangedSame", 3, [](TCtrlPlayback& c) { c.setAudioIfChanged(false); }, 3, false}),
    [](const ::testing::TestParamInfo<CouplingCase>& info) { return std::string(info.param.name); });

// The shuttle: value +- 1, scaled by 7/127 towards zero; zero stops.
struct JogCase {
    int value;
    int speed;  // the speed afterwards (5 = unchanged from the start)
    bool startsPlayback;
    bool stopsPlayback;
    int logged;
};

void PrintTo(const JogCase& c, std::ostream* out)
{
    *out << "jog " << c.value;
}

class PlaybackJogTest : public PlaybackControllerTest, public ::testing::WithParamInterface<JogCase> {};

TEST_P(PlaybackJogTest, ShuttleValueGivesSpeed)
{
    const JogCase& c = GetParam();
    // None of the cases ends at speed 5 by its own calculation, so a 5 afterwards shows that the
    // shuttle left the speed alone.
    controller.setPlaybackSpeed(5);
    reportPlaying(true);
    ASSERT_TRUE(controller.playing());
    // Started anew only after a stop: a playing controller is not started again.
    if (c.startsPlayback) {
        controller.stopPlayback();
    }
    // Drops the stop sent during the preparation, which would otherwise be taken for one caused by
    // the shuttle.
    remote.sent.clear();

    controller.jog(c.value);

    EXPECT_EQ(controller.speed(), c.speed);
    const bool started = std::find(remote.sent.begin(), remote.sent.end(), "startplayback=") != remote.sent.end();
    const bool stopped = std::find(remote.sent.begin(), remote.sent.end(), "stopplayback=") != remote.sent.end();
    EXPECT_EQ(started, c.startsPlayback);
    EXPECT_EQ(stopped, c.stopsPlayback);
    // The log names the scaled speed, including the 0 that means stop, and the comparison allows
    // one such line per shuttle movement.
    EXPECT_EQ(debugLines("Playbackspeed: "), std::vector<std::string>{"Playbackspeed: " + std::to_string(c.logged)});
}

// The cases sit at the threshold. 17 becomes 18 * 7 / 127 = 0.99, cut to 0, which stops; 18
// becomes 19 * 7 / 127 = 1.05, cut to 1, which plays. At the end, 128 * 7 / 127 = 7.06 gives 7.
// Negative values move away from zero before scaling, so -17 stops as well and -127 gives -7.
INSTANTIATE_TEST_SUITE_P(Cases, PlaybackJogTest,
                         ::testing::Values(JogCase{0, 5, false, true, 0}, JogCase{1, 5, false, true, 0},
                                           JogCase{-1, 5, false, true, 0}, JogCase{17, 5, false, true, 0},
                                           JogCase{-17, 5, false, true, 0}, JogCase{18, 1, true, false, 1},
                                           JogCase{127, 7, true, false, 7}, JogCase{-127, -7, true, false, -7}));

TEST_F(PlaybackControllerTest, ChoosingTheCurrentMomentChangesNothing)
{
    controller.activate();
    // Puts the controller on the moment that is chosen again below. Only a different moment may
    // stop playback, switch the audio off and notify the owner.
    controller.setPlaybackDateTime(kova::TDateTime(kNow - kHour), "");
    remote.sent.clear();
    positionChanges = 0;

    controller.selectDateTime(kova::TDateTime(kNow - kHour));

    EXPECT_TRUE(controller.audio());
    EXPECT_TRUE(remote.sent.empty());
    EXPECT_EQ(positionChanges, 0);
}

TEST_F(PlaybackControllerTest, ChoosingAMomentStopsSwitchesAudioOffAndMovesEveryView)
{
    controller.activate();
    controller.addFormPlayback(forms[0].get());
    reportPlaying(true);
    // The button is pressed by hand, so that its release further down is visible as a change.
    button(*forms[0], "btPlayForward")->setChecked(true);
    remote.sent.clear();
    positionChanges = 0;
    capture->clear();

    controller.selectDateTime(kova::TDateTime(kNow - kHour));

    EXPECT_FALSE(controller.playing());
    EXPECT_FALSE(controller.audio());
    EXPECT_FALSE(button(*forms[0], "btPlayForward")->isChecked());
    EXPECT_DOUBLE_EQ(controller.playbackDateTime().value(), kNow - kHour);
    EXPECT_DOUBLE_EQ(forms[0]->playbackPosition().value(), kNow - kHour);
    EXPECT_EQ(positionChanges, 1);
    ASSERT_GE(remote.sent.size(), 2u);
    // Playback has to stop before the position moves, so the stop must come first and the new
    // moment last. What is sent between the two is left open.
    EXPECT_EQ(remote.sent.front(), "stopplayback=");
    EXPECT_EQ(remote.sent.back(),
              "setplaybackdatetime=" + kova::TDateTime(kNow - kHour).format("yyyy-mm-dd hh:nn:ss.zzz"));
    const std::vector<std::string> audit = auditLines();
    ASSERT_FALSE(audit.empty());
    // Compared up to the equals sign only, which leaves the formatted time out of the check.
    EXPECT_EQ(audit.back().rfind("anna;SetPlaybackDateTime;Operator;Live;DateTime=", 0), 0u) << audit.back();
}

TEST_F(PlaybackControllerTest, StartWithoutAnyCameraLeavesTheControllerStopped)
{
    controller.activate();
    controller.addFormPlayback(forms[0].get());

    // The attempt is written to the audit log even though no camera is there to play, and the
    // controller is not playing afterwards.
    controller.startPlayback();

    EXPECT_FALSE(controller.playing());
    EXPECT_FALSE(button(*forms[0], "btPlayForward")->isChecked());
    const std::vector<std::string> audit = auditLines();
    ASSERT_FALSE(audit.empty());
    EXPECT_EQ(audit.back().rfind("anna;StartPlayback;Operator;Live;DateTime=", 0), 0u) << audit.back();
}

// A refresh before anything was sought: without a camera nothing happens and nothing is written; with one
// the camera is loaded at the controller's position (the moment its timelines show), and the audit line
// names that moment, never the null date.
TEST_F(PlaybackControllerTest, ARefreshBeforeAnySeekLoadsTheCamerasAtTheControllersPosition)
{
    controller.refreshIfStopped();
    EXPECT_TRUE(auditLines().empty());
    EXPECT_EQ(sync->playbackDateTime().value(), 0.0);

    pb::ScriptedRecording recording;
    std::unique_ptr<link::TDeviceViewer> viewer = pb::makePlaybackViewer(2, 7, 1);
    recording.addCamera(1, pb::recordedFrames(kNow - 0.01, 1000, 3, 1), viewer.get(), {sync});
    sync->addDeviceSync(viewer.get(), recording);
    // Read before the refresh, since this is the moment that the request to the recording has to
    // carry.
    const kova::TDateTime position = controller.playbackDateTime();
    controller.refreshIfStopped();
    const auto sent = recording.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_DOUBLE_EQ(sent[0].request.dateTime.value(), position.value());
    const std::string shown = kova::TDateTime(position.value()).utcToLocal().format("");
    // One line for the command and one more, ending in "executed", after it was carried out. Both
    // name the moment in local time, while the position itself is in UTC.
    EXPECT_EQ(auditLines(),
              (std::vector<std::string>{"anna;SetPlaybackDateTime;Operator;Live;DateTime=" + shown,
                                        "anna;SetPlaybackDateTime;Operator;Live;DateTime=" + shown + " executed"}));
    // The viewer and the recording are local to this test, whereas the synchroniser lives in the
    // fixture. Without this line it would keep a pointer to a viewer that is gone.
    sync->clearDeviceSyncs();
}

struct RangeCase {
    const char* name;
    double start;
    double end;
    double shownStart;
    double shownEnd;
};

void PrintTo(const RangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlaybackRangeTest : public PlaybackControllerTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PlaybackRangeTest, RangeReachesTheFormsAtTheNextTick)
{
    const RangeCase& c = GetParam();
    controller.activate();
    controller.addFormPlayback(forms[0].get());
    // Gives the form a range that no case uses. If the controller passed nothing on, these hours
    // would still be there and the comparison would fail.
    forms[0]->setRecordingsRange(kova::TDateTime(kNow - 9 * kHour), kova::TDateTime(kNow - 8 * kHour));
    positionChanges = 0;

    controller.setRecordingsRange(kova::TDateTime(c.start), kova::TDateTime(c.end));
    EXPECT_DOUBLE_EQ(forms[0]->recordingsStartTime().value(), kNow - 9 * kHour);  // not before the tick
    controller.updateForms();

    EXPECT_DOUBLE_EQ(forms[0]->recordingsStartTime().value(), c.shownStart);
    EXPECT_DOUBLE_EQ(forms[0]->recordingsEndTime().value(), c.shownEnd);
    // A form whose position moved into the range reports it without the owner hearing of it.
    EXPECT_EQ(positionChanges, 0);
}

// A range counts when both ends are set and the start lies before the end. Otherwise both ends are
// shown as the present: from kNow - 1 h to kNow - 3 h is reversed, so the form gets kNow twice.
// Equal ends are treated the same way.
INSTANTIATE_TEST_SUITE_P(Cases, PlaybackRangeTest,
                         ::testing::Values(RangeCase{"valid", kNow - 3 * kHour, kNow - kHour, kNow - 3 * kHour,
                                                     kNow - kHour},
                                           RangeCase{"startZero", 0, kNow - kHour, kNow, kNow},
                                           RangeCase{"endZero", kNow - kHour, 0, kNow, kNow},
                                           RangeCase{"reversed", kNow - kHour, kNow - 3 * kHour, kNow, kNow},
                                           RangeCase{"empty", kNow - kHour, kNow - kHour, kNow, kNow}),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST_F(PlaybackControllerTest, AFormJoinsOnce)
{
    controller.activate();
    controller.addFormPlayback(forms[0].get());
    controller.addFormPlayback(forms[0].get());
    controller.addFormPlayback(nullptr);
    ASSERT_EQ(controller.forms().size(), 1u);

    // One reaction per operator action: a second registration would not double it, but a second entry in the
    // list would make the controller push twice; the list is what counts.
    remote.sent.clear();
    forms[0]->onNextFrame();
    EXPECT_EQ(remote.sent, std::vector<std::string>{"playframeforward="});
}

TEST_F(PlaybackControllerTest, OnlyTheLayoutVideoTagsUsesTheSecondController)
{
    EXPECT_EQ(TCtrlPlayback::indexForLayout("Video Tags"), 1);
    EXPECT_EQ(TCtrlPlayback::indexForLayout("video tags"), 0);
    EXPECT_EQ(TCtrlPlayback::indexForLayout("Video Tags "), 0);
    EXPECT_EQ(TCtrlPlayback::indexForLayout(""), 0);
}

TEST_F(PlaybackControllerTest, AFormJoiningWhilePlayingStopsPlaybackAndShowsThePresent)
{
    controller.activate();
    // Five hours back, so that the jump to the present when the form joins cannot be missed.
    controller.setPlaybackDateTime(kova::TDateTime(kNow - 5 * kHour), "");
    reportPlaying(true);
    remote.sent.clear();

    controller.addFormPlayback(forms[0].get());

    EXPECT_FALSE(controller.playing());
    EXPECT_DOUBLE_EQ(controller.playbackDateTime().value(), kNow);
    EXPECT_DOUBLE_EQ(forms[0]->playbackPosition().value(), kNow);
    EXPECT_NE(std::find(remote.sent.begin(), remote.sent.end(), "stopplayback="), remote.sent.end());
}

TEST_F(PlaybackControllerTest, EnginePositionsReachTheViewsAtTheTickWithTheLatestValue)
{
    controller.activate();
    controller.addFormPlayback(forms[0].get());
    const double before = forms[0]->playbackPosition().value();
    positionChanges = 0;

    sync->dateTimeChanged(kova::TDateTime(kNow - 3 * kHour));
    sync->dateTimeChanged(kova::TDateTime(kNow - 2 * kHour));
    // The controller knows the newer position immediately, while the form still shows the old one.
    // Of two reports between ticks the later one wins and the earlier is never shown.
    EXPECT_DOUBLE_EQ(controller.playbackDateTime().value(), kNow - 2 * kHour);
    EXPECT_DOUBLE_EQ(forms[0]->playbackPosition().value(), before);  // the UI was busy: nothing yet

    controller.updateForms();
    EXPECT_DOUBLE_EQ(forms[0]->playbackPosition().value(), kNow - 2 * kHour);

    // Nothing pending: a later tick leaves a position the form has since moved to alone.
    forms[0]->setPlaybackDateTime(kova::TDateTime(kNow - kHour));
    controller.updateForms();
    EXPECT_DOUBLE_EQ(forms[0]->playbackPosition().value(), kNow - kHour);
    EXPECT_EQ(positionChanges, 0);
}

TEST_F(PlaybackControllerTest, TheTimerCarriesEnginePositionsToTheForms)
{
    controller.activate();
    controller.addFormPlayback(forms[0].get());
    sync->dateTimeChanged(kova::TDateTime(kNow - 4 * kHour));

    // Waits for the timer's own tick.
    QSignalSpy tick(controller.timer(), &QTimer::timeout);
    // A QTimer fires only while an event loop runs, and wait() runs one until the first tick
    // arrives. The five seconds are an upper limit for a busy machine; the tick is due after 100
    // ms.
    ASSERT_TRUE(tick.wait(5000));
    EXPECT_DOUBLE_EQ(forms[0]->playbackPosition().value(), kNow - 4 * kHour);
}

struct RightsCase {
    const char* sections;
    bool enabled;
    bool exportShown;
    bool imageShown;
};

void PrintTo(const RightsCase& c, std::ostream* out)
{
    *out << '"' << c.sections << '"';
}

class PlaybackRightsTest : public PlaybackControllerTest, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(PlaybackRightsTest, RightsDecideWhatTheFormsOffer)
{
    const RightsCase& c = GetParam();
    // These rights are in place before the forms join, so they are applied on joining. All rights
    // are then given in between, so that the last call has something to take away from forms that
    // are already members.
    controller.setSettings(playbackRights(c.sections));
    controller.addFormPlayback(forms[0].get());
    controller.addFormPlayback(forms[1].get());
    // Later settings reach forms that joined before.
    controller.setSettings(allRights());
    controller.setSettings(playbackRights(c.sections));

    for (auto& form : forms) {
        EXPECT_EQ(form->isEnabled(), c.enabled);
        // The forms are never shown, so isVisible() would be false for every button. isHidden()
        // tells whether the button itself was hidden.
        EXPECT_EQ(!button(*form, "btExportVideo")->isHidden(), c.exportShown);
        EXPECT_EQ(!button(*form, "btShowExportRange")->isHidden(), c.exportShown);
        EXPECT_EQ(!button(*form, "btExportImage")->isHidden(), c.imageShown);
    }
}

// The three rights work independently of each other. Without the playback right the whole form is
// disabled, yet the export buttons are still not hidden if their own rights are there.
INSTANTIATE_TEST_SUITE_P(Cases, PlaybackRightsTest,
                         ::testing::Values(RightsCase{"[PlaybackControl]\n[ExportControl]\n[ExportImageControl]\n",
                                                      true, true, true},
                                           RightsCase{"[ExportControl]\n[ExportImageControl]\n", false, true, true},
                                           RightsCase{"[PlaybackControl]\n[ExportImageControl]\n", true, false, true},
                                           RightsCase{"[PlaybackControl]\n[ExportControl]\n", true, true, false},
                                           RightsCase{"", false, false, false}));

TEST_F(PlaybackControllerTest, PlayingReportIsAppliedOnTheUiThreadNotInsideTheCall)
{
    controller.activate();
    controller.addFormPlayback(forms[0].get());

    sync->playingChanged(true);
    // The report comes from the engine's side, where widgets must not be touched, so it merely
    // queues a function; the state and the buttons change when deliver() runs it.
    EXPECT_FALSE(controller.playing());
    EXPECT_EQ(ui.waiting(), 1u);
    ui.deliver();
    EXPECT_TRUE(controller.playing());

    button(*forms[0], "btPlayForward")->setChecked(true);
    sync->playingChanged(false);
    EXPECT_TRUE(button(*forms[0], "btPlayForward")->isChecked());
    ui.deliver();
    EXPECT_FALSE(controller.playing());
    EXPECT_FALSE(button(*forms[0], "btPlayForward")->isChecked());
}

TEST_F(PlaybackControllerTest, ReportsAfterTheControllerWentAreDropped)
{
    // A second controller on the same synchroniser, which can be destroyed while its report is
    // still waiting in the queue.
    auto gone = std::make_unique<TCtrlPlayback>();
    gone->setPlaybackSynchronizer(sync);
    sync->playingChanged(true);
    gone.reset();
    // The waiting report and later ones find no controller (the sanitizer builds see any touch of freed memory).
    EXPECT_EQ(ui.deliver(), 1u);
    sync->dateTimeChanged(kova::TDateTime(kNow));
    sync->playingChanged(false);
    // A playing report is still posted after the controller has gone, and running it does nothing.
    // The position report before it posts nothing, which keeps the count at 1.
    EXPECT_EQ(ui.deliver(), 1u);
}

TEST_F(PlaybackControllerTest, PositionWithoutNotifyIsQuietAndTheFlagComesBackAfterAnException)
{
    controller.activate();
    controller.setPlaybackDateTimeWithoutNotify(kova::TDateTime(kNow - kHour), "img-7");
    EXPECT_EQ(positionChanges, 0);
    EXPECT_DOUBLE_EQ(controller.playbackDateTime().value(), kNow - kHour);

    // The remote throws in the middle of the quiet call. If the quiet mode were not undone while
    // the exception passes through, the ordinary call below would notify nobody and the count
    // would stay 0.
    remote.throwNext = true;
    EXPECT_THROW(controller.setPlaybackDateTimeWithoutNotify(kova::TDateTime(kNow - 2 * kHour), ""),
                 std::runtime_error);
    controller.setPlaybackDateTime(kova::TDateTime(kNow - 3 * kHour), "");
    EXPECT_EQ(positionChanges, 1);
}

// Each form callback and what reaches the synchroniser's remote or the owner.
struct FormCallbackCase {
    // The remote list is compared in full and in order, so an action sent in addition fails the
    // case just as a missing one does.
    const char* name;
    std::function<void(TfoPlayback&, ExportVideoData*)> fire;
    std::vector<std::string> remote;
    const char* owner;  // the owner callback reached, or ""
};

void PrintTo(const FormCallbackCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlaybackFormCallbackTest : public PlaybackControllerTest,
                                 public ::testing::WithParamInterface<FormCallbackCase> {};

TEST_P(PlaybackFormCallbackTest, FormActionReachesTheController)
{
    const FormCallbackCase& c = GetParam();
    std::string owner;
    ExportVideoData exported;
    // The address is compared, not the content: the owner must receive the very object the form
    // handed over.
    controller.onExportVideo = [&](ExportVideoData* data) { owner = data == &exported ? "exportVideo" : "wrong"; };
    controller.onExportImage = [&] { owner = "exportImage"; };
    controller.onBookmark = [&] { owner = "bookmark"; };
    controller.activate();
    controller.addFormPlayback(forms[0].get());
    // Playback is running in every case, which makes it visible that both exports stop it before
    // they turn to the owner, while a bookmark leaves it running.
    reportPlaying(true);
    remote.sent.clear();

    c.fire(*forms[0], &exported);

    EXPECT_EQ(remote.sent, c.remote);
    EXPECT_EQ(owner, c.owner);
}

// After activate() the speed is 2 with audio on. Speed -3 therefore also sends the audio's
// switching off, and reporting audio as on, which it already is, sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackFormCallbackTest,
    ::testing::Values(
        FormCallbackCase{"stop", [](TfoPlayback& f, ExportVideoData*) { f.onStopPlayback(); }, {"stopplayback="}, ""},
        FormCallbackCase{"speed",
                         [](TfoPlayback& f, ExportVideoData*) { f.onPlaybackSpeedChanged(-3); },
                         {"setplaybackspeed=-3", "setAudioPlaybackActive=0"},
                         ""},
        FormCallbackCase{
            "nextFrame", [](TfoPlayback& f, ExportVideoData*) { f.onNextFrame(); }, {"playframeforward="}, ""},
        FormCallbackCase{
            "previousFrame", [](TfoPlayback& f, ExportVideoData*) { f.onPreviousFrame(); }, {"playframebackward="}, ""},
        FormCallbackCase{
            "nextBlock", [](TfoPlayback& f, ExportVideoData*) { f.onNextBlock(); }, {"playstepforward="}, ""},
        FormCallbackCase{
            "previousBlock", [](TfoPlayback& f, ExportVideoData*) { f.onPreviousBlock(); }, {"playstepbackward="}, ""},
        FormCallbackCase{"exportVideo",
                         [](TfoPlayback& f, ExportVideoData* d) { f.onExportVideo(d); },
                         {"stopplayback="},
                         "exportVideo"},
        FormCallbackCase{"exportImage",
                         [](TfoPlayback& f, ExportVideoData*) { f.onExportImage(); },
                         {"stopplayback="},
                         "exportImage"},
        FormCallbackCase{"bookmark", [](TfoPlayback& f, ExportVideoData*) { f.onBookmark(); }, {}, "bookmark"},
        FormCallbackCase{"audioOff",
                         [](TfoPlayback& f, ExportVideoData*) { f.onAudioChanged(false); },
                         {"setAudioPlaybackActive=0"},
                         ""},
        FormCallbackCase{"audioSame", [](TfoPlayback& f, ExportVideoData*) { f.onAudioChanged(true); }, {}, ""}),
    [](const ::testing::TestParamInfo<FormCallbackCase>& info) { return std::string(info.param.name); });

TEST_F(PlaybackControllerTest, StartFromAFormOnlyWhenStopped)
{
    controller.activate();
    controller.addFormPlayback(forms[0].get());
    remote.sent.clear();
    // Sending the start does not yet make the controller play; it counts as playing once the
    // engine has reported so. That is why the report stands between the two attempts.
    forms[0]->onStartPlayback();
    EXPECT_EQ(remote.sent, std::vector<std::string>{"startplayback="});
    reportPlaying(true);
    remote.sent.clear();
    forms[0]->onStartPlayback();
    EXPECT_TRUE(remote.sent.empty());
}

TEST_F(PlaybackControllerTest, ARemovedFormNoLongerReachesTheController)
{
    controller.setSettings(allRights());
    controller.activate();
    controller.addFormPlayback(forms[0].get());
    controller.removeFormPlayback(forms[0].get());

    EXPECT_TRUE(controller.forms().empty());
    // Removal empties the form's callbacks. They are std::function objects, which read as false
    // when empty, so the form can live on without calling into the controller.
    EXPECT_FALSE(forms[0]->onNextFrame);
    EXPECT_FALSE(forms[0]->onPlaybackSpeedChanged);
    EXPECT_FALSE(forms[0]->onAudioChanged);
    // The export button is hidden although the controller holds all rights: what it offered goes
    // when the form leaves.
    EXPECT_TRUE(button(*forms[0], "btExportVideo")->isHidden());
    controller.removeFormPlayback(forms[0].get());  // absent: nothing
}

TEST_F(PlaybackControllerTest, TimelineCallbacksReachTheController)
{
    controller.activate();
    TfoViewerPanelTimeline timeline;
    controller.addTimelinePanel(&timeline);
    controller.addTimelinePanel(&timeline);
    ASSERT_EQ(controller.timelines().size(), 1u);
    ExportVideoData tag;
    ExportVideoData* exportedTag = nullptr;
    controller.onExportVideoTag = [&](ExportVideoData* data) { exportedTag = data; };

    // Any speed but 2 switches the audio off, here too, so the timeline's control follows the same
    // rule as the forms' slider.
    timeline.speedControl().onSpeed(4);
    EXPECT_EQ(controller.speed(), 4);
    EXPECT_FALSE(controller.audio());

    timeline.onPlaybackDateTime(kova::TDateTime(kNow - 2 * kHour));
    EXPECT_DOUBLE_EQ(controller.playbackDateTime().value(), kNow - 2 * kHour);
    EXPECT_DOUBLE_EQ(timeline.timelineState().currentDateTime, kNow - 2 * kHour);

    timeline.onSelection(kNow - 6 * kHour, kNow - 5 * kHour);
    // A selection on the timeline comes back through the controller as the active export range,
    // with its two ends unchanged.
    EXPECT_TRUE(timeline.timelineState().exportActive);
    EXPECT_DOUBLE_EQ(timeline.timelineState().exportStart, kNow - 6 * kHour);
    EXPECT_DOUBLE_EQ(timeline.timelineState().exportEnd, kNow - 5 * kHour);

    timeline.exportButtons().onCreateVideoTag(&tag);
    EXPECT_EQ(exportedTag, &tag);

    reportPlaying(true);
    EXPECT_TRUE(timeline.playing);
    remote.sent.clear();
    timeline.onStop();
    EXPECT_EQ(remote.sent, std::vector<std::string>{"stopplayback="});

    controller.removeTimelinePanel(&timeline);
    EXPECT_TRUE(controller.timelines().empty());
}

// Eight engine threads report positions and playing states while the UI thread ticks and runs the posted
// reports; run under the thread sanitizer as well.
TEST_F(PlaybackControllerTest, ReportsFromEightThreadsWhileTheTickRuns)
{
    constexpr int kThreads = 8;
    constexpr int kReports = 10000;
    controller.activate();
    controller.addFormPlayback(forms[0].get());
    TfoViewerPanelTimeline timeline;
    controller.addTimelinePanel(&timeline);

    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    std::vector<double> lastValues;
    for (int t = 0; t < kThreads; ++t) {
        // The last position of each thread, worked out by the same expression as in the loop below
        // with i = 9999. The sums must round alike, because the search at the end compares
        // exactly.
        lastValues.push_back(kNow - kHour + t * kHour / 100 + (kReports - 1) * 1e-7);
    }
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &finished] {
            for (int i = 0; i < kReports; ++i) {
                sync->dateTimeChanged(kova::TDateTime(kNow - kHour + t * kHour / 100 + i * 1e-7));
                // Every hundredth report also carries a playing state, 100 per thread. i / 100
                // runs from 0 to 99, so the states alternate from playing to stopped and the last
                // one, at 99, is stopped.
                if (i % 100 == 0) {
                    sync->playingChanged((i / 100) % 2 == 0);
                }
            }
            finished.fetch_add(1);
        });
    }
    while (finished.load() < kThreads) {
        // Lets the controller's timer fire on this thread while the engine threads write. The loop
        // also empties the queue and reads both values, so every access that could collide takes
        // place.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ui.deliver();
        (void)controller.playbackDateTime();
        (void)controller.playing();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // After the join no further report can arrive. This runs the states still waiting, and the
    // next line hands over a position that came after the last tick.
    ui.deliver();
    controller.updateForms();

    const double shown = forms[0]->playbackPosition().value();
    EXPECT_DOUBLE_EQ(controller.playbackDateTime().value(), shown);
    EXPECT_DOUBLE_EQ(timeline.timelineState().currentDateTime, shown);
    // Which thread wrote last is not fixed, but the last write of all is also the last one of its
    // own thread, so the shown value must be in this list.
    EXPECT_NE(std::find(lastValues.begin(), lastValues.end(), shown), lastValues.end()) << shown;
    EXPECT_FALSE(controller.playing());  // every thread's last state report was "stopped"
}

}  // namespace
