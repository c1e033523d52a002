// The playback remote turns each playback command into one named action for the remote layout; the
// values are texts the other client parses, so they must not depend on this client's locale.
#include "common/recorded_video/playback/playback_remote.h"
#include "common/system/datetime/date_time.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kc = vms_common::kova_core_client;

namespace {

// Stands in for the remote layout: records every action it is asked to send.
class RecordingRemoteLayout : public kc::IRemoteActionSender {
public:
    void sendRemoteAction(const std::string& action, const std::string& value) override
    {
        sent.emplace_back(action, value);
    }
    std::vector<std::pair<std::string, std::string>> sent;
};

struct PlaybackRemoteCase {
    const char* name;
    std::function<void(kc::IPlaybackRemote&)> command;
    const char* action;
    const char* value;
};

}  // namespace

TEST(PlaybackRemote_numbers, EachCommandSendsItsActionAndValue)
{
    kova::TDateTime moment;
    moment.encodeDateTime(2024, 2, 29, 23, 5, 9, 7);
    const PlaybackRemoteCase cases[] = {
        {"start", [](kc::IPlaybackRemote& r) { r.startPlayback(); }, "startplayback", ""},
        {"stop", [](kc::IPlaybackRemote& r) { r.stopPlayback(); }, "stopplayback", ""},
        {"negative speed", [](kc::IPlaybackRemote& r) { r.setPlaybackSpeed(-3); }, "setplaybackspeed", "-3"},
        {"speed 12", [](kc::IPlaybackRemote& r) { r.setPlaybackSpeed(12); }, "setplaybackspeed", "12"},
        {"speed 0", [](kc::IPlaybackRemote& r) { r.setPlaybackSpeed(0); }, "setplaybackspeed", "0"},
        {"large speed", [](kc::IPlaybackRemote& r) { r.setPlaybackSpeed(-2147483647 - 1); }, "setplaybackspeed",
         "-2147483648"},
        {"audio on", [](kc::IPlaybackRemote& r) { r.setAudioPlaybackActive(true); }, "setAudioPlaybackActive", "1"},
        {"audio off", [](kc::IPlaybackRemote& r) { r.setAudioPlaybackActive(false); }, "setAudioPlaybackActive", "0"},
        {"date-time", [&moment](kc::IPlaybackRemote& r) { r.setPlaybackDateTime(moment); }, "setplaybackdatetime",
         "2024-02-29 23:05:09.007"},
        {"frame forward", [](kc::IPlaybackRemote& r) { r.playFrameForward(); }, "playframeforward", ""},
        {"frame backward", [](kc::IPlaybackRemote& r) { r.playFrameBackward(); }, "playframebackward", ""},
        {"step forward", [](kc::IPlaybackRemote& r) { r.playStepForward(); }, "playstepforward", ""},
        {"step backward", [](kc::IPlaybackRemote& r) { r.playStepBackward(); }, "playstepbackward", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRemoteLayout layout;
        kc::PlaybackRemote remote(&layout);
        c.command(remote);
        ASSERT_EQ(layout.sent.size(), 1u);
        EXPECT_EQ(layout.sent[0].first, c.action);
        EXPECT_EQ(layout.sent[0].second, c.value);
    }
}

// Viewer controllers of a layout that is not mirrored hold a remote without a layout: every command
// must be safe to call.
TEST(PlaybackRemote, WithoutRemoteLayoutEveryCommandIsSafe)
{
    kc::PlaybackRemote detached(nullptr);
    detached.startPlayback();
    detached.stopPlayback();
    detached.setPlaybackSpeed(5);
    detached.setAudioPlaybackActive(true);
    detached.setPlaybackDateTime(kova::TDateTime(45000.5));
    detached.playFrameForward();
    detached.playFrameBackward();
    detached.playStepForward();
    detached.playStepBackward();
    SUCCEED();
}
