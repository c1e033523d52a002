/*
 * Turns each playback command into a call on one of the two controllers in the caller's array. The
 * target is looked up again for every command from the selected monitor's layout, so a new
 * selection redirects the next command without any notice to this class.
 */
#include "client/viewer/controllers/layout_playback_buttons.h"

#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/layouts/layout.h"

#include <cstddef>
#include <string>

TCtrlPlayback* LayoutPlaybackButtons::getPlayback(int index)
{
    if (index < 0 || index > 1) {
        return nullptr;
    }
    return &playbacks_[static_cast<size_t>(index)];
}

TCtrlPlayback& LayoutPlaybackButtons::playbackForLayout(const std::string& layoutName)
{
    // operator[] checks no bounds, so this relies on indexForLayout giving 0 or 1 for every name.
    return playbacks_[static_cast<size_t>(TCtrlPlayback::indexForLayout(layoutName))];
}

TCtrlPlayback* LayoutPlaybackButtons::currentPlayback()
{
    TLayout* layout = screens_.activeLayout();
    return layout != nullptr ? &playbackForLayout(layout->sectionName) : nullptr;
}

void LayoutPlaybackButtons::playbackJog(int value)
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->jog(value);
    }
}

void LayoutPlaybackButtons::playbackStep(int value)
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->stepFrame(value);
    }
}

void LayoutPlaybackButtons::playbackFaster(int value)
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->setPlaybackSpeed(value);
    }
}

void LayoutPlaybackButtons::playbackSlower(int value)
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        // The same call as playbackFaster with the sign turned: playbackSlower(4) passes -4, and a
        // negative value here passes a positive speed.
        playback->setPlaybackSpeed(-value);
    }
}

void LayoutPlaybackButtons::playbackStart()
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->startIfStopped();
    }
}

void LayoutPlaybackButtons::playbackStop()
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->stopIfPlaying();
    }
}
