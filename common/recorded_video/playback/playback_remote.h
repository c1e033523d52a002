// Playback commands mirrored onto a remote layout: when a layout is shown on another client's monitor,
// each playback control of this client also becomes a named action that the other client's macro action
// handler executes (it compares names without regard to case).
//
//   PlaybackRemote remote(&layoutRemote);   // the layout remote outlives the playback remote
//   remote.setPlaybackSpeed(-3);            // sends ("setplaybackspeed", "-3")
//
// Threads: called on the UI thread by the playback controllers after they performed the command locally.
#pragma once

#include <cstdint>
#include <string>

namespace kova {
class TDateTime;
}

namespace vms_common::kova_core_client {

// The one operation of the remote layout that the playback remote needs. The remote layout sends the
// action (one parameter "value" of type "string") only while it is bound to a remote monitor, and does
// nothing otherwise.
class IRemoteActionSender {
public:
    virtual ~IRemoteActionSender() = default;
    virtual void sendRemoteAction(const std::string& action, const std::string& value) = 0;
};

class IPlaybackRemote {
public:
    virtual ~IPlaybackRemote() = default;
    virtual void startPlayback() = 0;
    virtual void stopPlayback() = 0;
    virtual void setPlaybackSpeed(int32_t speed) = 0;
    virtual void setAudioPlaybackActive(bool active) = 0;
    virtual void setPlaybackDateTime(const kova::TDateTime& time) = 0;
    virtual void playFrameForward() = 0;
    virtual void playFrameBackward() = 0;
    virtual void playStepForward() = 0;
    virtual void playStepBackward() = 0;
};

class PlaybackRemote : public IPlaybackRemote {
public:
    // remote: not owned, may be null (then every command does nothing); it must outlive this object.
    explicit PlaybackRemote(IRemoteActionSender* remote) : remote_(remote) {}

    void startPlayback() override;
    void stopPlayback() override;
    // The speed step in decimal, with a minus sign when negative.
    void setPlaybackSpeed(int32_t speed) override;
    // "1" or "0".
    void setAudioPlaybackActive(bool active) override;
    // "yyyy-mm-dd hh:nn:ss.zzz", digits whatever the user's locale.
    void setPlaybackDateTime(const kova::TDateTime& time) override;
    void playFrameForward() override;
    void playFrameBackward() override;
    void playStepForward() override;
    void playStepBackward() override;

private:
    void send(const char* action, const std::string& value);

    IRemoteActionSender* remote_;  // Not owned.
};

}  // namespace vms_common::kova_core_client
