/*
 * Turns every playback command into a named text action with one string value and hands it to the
 * remote action sender. All commands go through send(), the one place that checks for a missing
 * sender.
 */
#include "common/recorded_video/playback/playback_remote.h"

#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client {

void PlaybackRemote::send(const char* action, const std::string& value)
{
    if (remote_ == nullptr) {
        return;
    }
    remote_->sendRemoteAction(action, value);
}

void PlaybackRemote::startPlayback()
{
    send("startplayback", std::string());
}

void PlaybackRemote::stopPlayback()
{
    send("stopplayback", std::string());
}

void PlaybackRemote::setPlaybackSpeed(int32_t speed)
{
    // std::to_string of an integer never groups digits or uses the locale's signs.
    send("setplaybackspeed", std::to_string(speed));
}

void PlaybackRemote::setAudioPlaybackActive(bool active)
{
    send("setAudioPlaybackActive", active ? "1" : "0");
}

void PlaybackRemote::setPlaybackDateTime(const kova::TDateTime& time)
{
    // In this pattern nn is the minutes, because mm is already the month; zzz keeps the
    // milliseconds, without which neighbouring frames of one second could not be told apart.
    send("setplaybackdatetime", time.format("yyyy-mm-dd hh:nn:ss.zzz"));
}

void PlaybackRemote::playFrameForward()
{
    send("playframeforward", std::string());
}

void PlaybackRemote::playFrameBackward()
{
    send("playframebackward", std::string());
}

void PlaybackRemote::playStepForward()
{
    send("playstepforward", std::string());
}

void PlaybackRemote::playStepBackward()
{
    send("playstepbackward", std::string());
}

}  // namespace vms_common::kova_core_client
