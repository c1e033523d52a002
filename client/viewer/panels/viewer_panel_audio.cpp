#include "client/viewer/panels/viewer_panel_audio.h"

#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_service/media_service.h"

#include <QMouseEvent>
#include <QSize>

#include <string>
#include <utility>

namespace {

namespace engine = vms_common::kova_core_client;

// The panel's edit-frame icon file; neither kind's is among the panel icons, so the frame shows none.
constexpr const char* kLiveIcon = "mic.bmp";
constexpr const char* kPlaybackIcon = "mic.png";

void setUpAudioPanel(TfoViewerPanelVideo& panel, int32_t displayType, const std::string& icon)
{
    panel.streamDisplayType = displayType;
    panel.setIcon(icon);
    panel.positioning.minimumSize = QSize(50, 50);
    panel.alwaysSelectable = true;
    panel.allowsMultiple = true;
}

// The new state goes to the handler, when there is one, and is kept either way, so a handler installed later
// starts from it.
void toggleAudio(TfoViewerPanelVideo& panel, bool& audioOn, const AudioToggleHandler& handler)
{
    const bool enable = !audioOn;
    if (handler) {
        const uint64_t server = panel.serverId;
        const int device = panel.deviceId;
        const int type = panel.getPanelType();
        handler(server, device, type, enable);
    }
    audioOn = enable;
}

}  // namespace

// ---- Live audio

TfoViewerPanelAudioLive::TfoViewerPanelAudioLive(QWidget* parent, std::weak_ptr<engine::IMediaService> mediaService)
    : TfoViewerPanelVideo(parent, std::move(mediaService))
{
    setUp();
}

TfoViewerPanelAudioLive::TfoViewerPanelAudioLive(QWidget* parent) : TfoViewerPanelVideo(parent)
{
    setUp();
}

TfoViewerPanelAudioLive::~TfoViewerPanelAudioLive() = default;

void TfoViewerPanelAudioLive::setUp()
{
    setUpAudioPanel(*this, 1, kLiveIcon);
}

// The viewer draws the audio state for this panel's window instead of pictures; its audio stays off until the
// layout switches it on.
void TfoViewerPanelAudioLive::markAudio()
{
    if (!deviceViewer) {
        return;
    }
    deviceViewer->setAudioPanel(true);
    deviceViewer->setAudioEnabled(false);
    withDisplayContext([](engine::TDisplayContextItem& context) { context.audioOnly = true; });
}

void TfoViewerPanelAudioLive::setDevice(const DeviceViewerPtr& viewer)
{
    TfoViewerPanelVideo::setDevice(viewer);
    markAudio();
}

void TfoViewerPanelAudioLive::mouseReleaseEvent(QMouseEvent* event)
{
    TfoViewerPanelVideo::mouseReleaseEvent(event);
    pressed = false;
    resizing = false;
    toggleAudio(*this, audioOn, onAudioToggled);
}

// ---- Recorded audio

TfoViewerPanelAudioPlayback::TfoViewerPanelAudioPlayback(QWidget* parent,
                                                         std::weak_ptr<engine::IMediaService> mediaService)
    : TfoViewerPanelVideo(parent, std::move(mediaService))
{
    setUp();
}

TfoViewerPanelAudioPlayback::TfoViewerPanelAudioPlayback(QWidget* parent) : TfoViewerPanelVideo(parent)
{
    setUp();
}

TfoViewerPanelAudioPlayback::~TfoViewerPanelAudioPlayback() = default;

void TfoViewerPanelAudioPlayback::setUp()
{
    setUpAudioPanel(*this, 2, kPlaybackIcon);
}

void TfoViewerPanelAudioPlayback::markAudio()
{
    if (!deviceViewer) {
        return;
    }
    deviceViewer->setAudioPanel(true);
    deviceViewer->setAudioEnabled(false);
    withDisplayContext([](engine::TDisplayContextItem& context) { context.audioOnly = true; });
}

void TfoViewerPanelAudioPlayback::setDevice(const DeviceViewerPtr& viewer)
{
    TfoViewerPanelVideo::setDevice(viewer);
    markAudio();
}

void TfoViewerPanelAudioPlayback::mouseReleaseEvent(QMouseEvent* event)
{
    TfoViewerPanelVideo::mouseReleaseEvent(event);
    pressed = false;
    resizing = false;
    toggleAudio(*this, audioOn, onAudioToggled);
}
