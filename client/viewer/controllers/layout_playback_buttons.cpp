// TCtrlLayout's playback buttons: the keyboard's and the macros' playback commands, to the playback
// controller of the active layout.
#include "client/viewer/controllers/layout_controller.h"

#include "client/viewer/controls/playback_form.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "common/base/threads/thread_locks.h"

#include <cstdint>
#include <string>

TCtrlPlayback* TCtrlLayout::currentPlayback()
{
    TLayout* layout = activeLayout();
    return layout != nullptr ? &playbackForLayout(layout->sectionName) : nullptr;
}

void TCtrlLayout::playbackJog(int value)
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->jog(value);
    }
}

void TCtrlLayout::playbackStep(int value)
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->stepFrame(value);
    }
}

void TCtrlLayout::playbackFaster(int value)
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->setPlaybackSpeed(value);
    }
}

void TCtrlLayout::playbackSlower(int value)
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->setPlaybackSpeed(-value);
    }
}

void TCtrlLayout::playbackStart()
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->startIfStopped();
    }
}

void TCtrlLayout::playbackStop()
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->stopIfPlaying();
    }
}
