// LayoutPlaybackButtons: the keyboard's and the macros' playback commands, to the playback controller that
// serves the active layout (the second one for the layout "Video Tags", else the first).
//
//   std::array<TCtrlPlayback, 2> playbacks;
//   LayoutPlaybackButtons buttons(playbacks, screens);
//   buttons.playbackFaster(4);          // the active layout's controller plays at speed 4
//
// Without an active layout every command does nothing. UI thread only.
#pragma once

#include "client/viewer/controllers/playback_controller.h"

#include <array>
#include <string>

class LayoutScreens;

class LayoutPlaybackButtons {
public:
    LayoutPlaybackButtons(std::array<TCtrlPlayback, 2>& playbacks, const LayoutScreens& screens)
        : playbacks_(playbacks), screens_(screens)
    {
    }

    // The playback controller 0 or 1; null for any other index.
    TCtrlPlayback* getPlayback(int index);
    // The controller that serves a layout of that name ("Video Tags": the second).
    TCtrlPlayback& playbackForLayout(const std::string& layoutName);
    // Null without an active layout.
    TCtrlPlayback* currentPlayback();

    void playbackJog(int value);
    void playbackStep(int value);
    void playbackFaster(int value);
    void playbackSlower(int value);
    void playbackStart();
    void playbackStop();

private:
    std::array<TCtrlPlayback, 2>& playbacks_;
    const LayoutScreens& screens_;
};
