/*
 * Shows a single camera over the whole layout area, with a control strip below it where the mode
 * calls for one. createPanels builds the panels once, setView copies a request into them, and
 * setLayoutVisible(true) then runs fitPanels and shows the panels of the mode. The mode field
 * decides which video panel the getters read and the style and message setters write, so it has to
 * be set before them. Whether playback gets the timeline or the playback controls is settled in
 * the constructor, and the later methods follow that choice.
 */
#include "client/viewer/layouts/layout_full_screen.h"

#include "client/viewer/controls/playback_form.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/panel_video_zoom.h"
#include "client/viewer/panels/viewer_panel_controls.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/widgets/controls/custom_label.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"

namespace {

namespace engine = vms_common::kova_core_client;
namespace kct = vms_common::kova_core_types;

// The strips along the bottom: live controls under a dome camera, timeline or playback controls in playback.
constexpr int kFullScreenLiveStrip = 115;
constexpr int kFullScreenTimelineStrip = 214;
constexpr int kFullScreenPlaybackStrip = 175;
// Viewer flag bit that keeps the privacy masks drawn.
constexpr int kFullScreenPrivacyMaskFlag = 32;

// The timeline's remembered speed: the slider position, plus one when not negative.
int32_t timelineSpeedCode(int32_t step)
{
    // Step 0 becomes 1 and step 3 becomes 4, while -2 stays -2, so a stored 0 does not occur.
    return step >= 0 ? step + 1 : step;
}

}  // namespace

TFullScreenLayout::TFullScreenLayout()
{
    editMode = false;
    hasTargetMode = true;
    const engine::ClientEnvironment& environment = engine::ClientEnvironment::instance();
    // Read once here. createPanels picks the strip's kind from this flag and fitPanels its height,
    // so changing it after createPanels would put the two out of step.
    useTimeline = environment.options.getBool(engine::ClientOption::EnableTimelinePanel) && environment.clientMode != 0;
}

TFullScreenLayout::~TFullScreenLayout() = default;

void TFullScreenLayout::createPanels()
{
    // A second call adds nothing, so the pointers and list positions taken by the first call stay
    // valid.
    if (panels.Count() != 0) {
        return;
    }
    TfoViewerPanel* live = createPanel(kct::Live);
    TfoViewerPanel* liveControls = createPanel(kct::ControlsLive);
    TfoViewerPanel* playback = createPanel(kct::Playback);
    TfoViewerPanel* strip = createPanel(useTimeline ? kct::Timeline : kct::ControlsPlayback);
    // qobject_cast gives null when a panel is of another class, which is one reason the other
    // methods test these pointers. At most one of timelinePanel and playbackControlsPanel is set.
    livePanel = qobject_cast<TfoViewerPanelLive*>(live);
    liveControlsPanel = qobject_cast<TfoViewerPanelControlsLive*>(liveControls);
    playbackPanel = qobject_cast<TfoViewerPanelPlayback*>(playback);
    timelinePanel = useTimeline ? qobject_cast<TfoViewerPanelTimeline*>(strip) : nullptr;
    playbackControlsPanel = useTimeline ? nullptr : qobject_cast<TfoViewerPanelControlsPlayback*>(strip);
    // The order is fixed: liveStrip looks up index 1 and playbackStrip index 3, so a panel
    // inserted or moved here would make them return the wrong one.
    for (TfoViewerPanel* panel : {live, liveControls, playback, strip}) {
        panel->hide();
        // The panels are placed by fitPanels; until then each needs a rectangle to be taken.
        if (panel->width() <= 0 || panel->height() <= 0) {
            panel->resize(1, 1);
        }
        addPanel(panel);
    }
    if (livePanel != nullptr) {
        livePanel->fitToWindow = 0;
    }
    if (playbackPanel != nullptr) {
        playbackPanel->fitToWindow = 0;
    }
    panelsLoaded = true;
}

// Modes 1 and 12 give the live panel and mode 2 the playback panel. The result is null in other
// modes and also before createPanels, so callers have to test it.
TfoViewerPanelVideo* TFullScreenLayout::shownPanel() const
{
    if (isLive()) {
        return livePanel;
    }
    if (mode == 2) {
        return playbackPanel;
    }
    return nullptr;
}

// Decides whether the live strip is placed and shown. A viewer or settings not there yet count as
// no dome, and the picture then takes the full height.
bool TFullScreenLayout::showsDome() const
{
    if (livePanel == nullptr) {
        return false;
    }
    const DeviceViewerPtr& viewer = livePanel->viewer();
    return viewer && viewer->settings != nullptr && viewer->settings->getDomeType() != 0;
}

// Both panels lose their device number, but only the one the current mode shows gets the new
// camera. The mode must therefore be set first, as setView does.
void TFullScreenLayout::setDevice(uint64_t serverId, int deviceId)
{
    if (livePanel != nullptr) {
        livePanel->deviceId = 0;
        if (isLive()) {
            livePanel->setDeviceId(serverId, deviceId);
        }
    }
    if (playbackPanel != nullptr) {
        playbackPanel->deviceId = 0;
        if (mode == 2) {
            playbackPanel->setDeviceId(serverId, deviceId);
        }
    }
}

int TFullScreenLayout::getDeviceId() const
{
    const TfoViewerPanelVideo* panel = shownPanel();
    return panel != nullptr ? panel->deviceId : 0;
}

uint64_t TFullScreenLayout::getServerId() const
{
    const TfoViewerPanelVideo* panel = shownPanel();
    return panel != nullptr ? panel->serverId : 0;
}

int TFullScreenLayout::getOsdStyleId() const
{
    const TfoViewerPanelVideo* panel = shownPanel();
    return panel != nullptr ? panel->osdStyleId : 0;
}

std::string TFullScreenLayout::getOnScreenMessageId() const
{
    const TfoViewerPanelVideo* panel = shownPanel();
    return panel != nullptr ? panel->osmId : std::string();
}

TLayout::DeviceViewerPtr TFullScreenLayout::getDeviceViewer() const
{
    const TfoViewerPanelVideo* panel = shownPanel();
    return panel != nullptr ? panel->viewer() : DeviceViewerPtr();
}

// Reaches only the panel shown now and is not remembered by the layout: in a mode that shows
// nothing the style is dropped.
void TFullScreenLayout::setOsdStyle(const engine::osd::Style& style)
{
    if (TfoViewerPanelVideo* panel = shownPanel()) {
        panel->setOsdStyle(style);
    }
}

void TFullScreenLayout::setOnScreenMessage(const std::optional<OSMModel>& settings)
{
    if (TfoViewerPanelVideo* panel = shownPanel()) {
        panel->setOsmConfig(settings);
    }
}

// Set on both panels whatever the mode, so a later switch between live and playback needs no new
// call. Before createPanels there is no panel to take the relay, and it is not kept for later.
void TFullScreenLayout::setMouseRelay(IRelayMouseEvents* relay)
{
    if (livePanel != nullptr) {
        livePanel->relayMouseEvents = relay;
    }
    if (playbackPanel != nullptr) {
        playbackPanel->relayMouseEvents = relay;
    }
}

void TFullScreenLayout::reset()
{
    mode = 0;
    // The casts give both pointers the common base type, since a braced list in a range loop needs
    // a single element type.
    for (TfoViewerPanelVideo* panel :
         {static_cast<TfoViewerPanelVideo*>(livePanel), static_cast<TfoViewerPanelVideo*>(playbackPanel)}) {
        if (panel != nullptr) {
            panel->deactivate();
            panel->digitalZoom().reset();
        }
    }
}

void TFullScreenLayout::setView(const FullScreenRequest& request)
{
    // Must come first: setDevice, setOsdStyle and setOnScreenMessage below all choose their panel
    // by the mode.
    mode = request.mode;
    setDevice(request.serverId, request.deviceId);
    setOsdStyle(request.osdStyle);
    setOnScreenMessage(request.onScreenMessage);
    fitToWindow = request.fitToWindow;
    playbackIndex = request.playbackIndex;
    setFormProperties(livePanel, kct::Live);
    setFormProperties(liveStrip(), kct::ControlsLive);
    setFormProperties(playbackPanel, kct::Playback);
    // A user without the right gets the masks drawn. The flag goes to both video panels, not just
    // the shown one.
    const bool masks = !hasRight("LiftPrivacyMask");
    for (TfoViewerPanelVideo* panel :
         {static_cast<TfoViewerPanelVideo*>(livePanel), static_cast<TfoViewerPanelVideo*>(playbackPanel)}) {
        if (panel != nullptr) {
            panel->setViewerFlag(kFullScreenPrivacyMaskFlag, masks);
        }
    }
    if (!useTimeline) {
        // The strip joins the playback controller of the request when it is bound again.
        if (playbackControlsPanel != nullptr && playbackControlsPanel->playbackForm() != nullptr) {
            playbackControlsPanel->playbackForm()->playbackIndex = request.playbackIndex;
        }
        setFormProperties(playbackStrip(), kct::ControlsPlayback);
        return;
    }
    setFormProperties(playbackStrip(), kct::Timeline);
    if (timelinePanel == nullptr) {
        return;
    }
    // The timeline's state lives in a shared cache under the panel's tag. A first use starts at
    // zoom index 7; an existing record keeps its zoom, and only its speed is replaced below.
    auto& records = PanelStateCache::instance().timelines;
    auto found = records.find(timelinePanel->tag);
    if (found == records.end()) {
        PanelStateCache::TimelineRecord fresh;
        fresh.zoomIndex = 7;
        fresh.speed = 1;
        found = records.emplace(timelinePanel->tag, fresh).first;
    }
    found->second.speed = timelineSpeedCode(request.playbackSpeed);
    // emplace adds an entry only for a camera that has none, so a thumbnail choice already stored
    // for this camera is kept.
    found->second.showThumbnails.emplace(PanelStateCache::Camera{request.serverId, request.deviceId}, false);
}

void TFullScreenLayout::fitPanels()
{
    // The camera goes over the whole layout area. The area's own Qt layout shares its room among every
    // widget placed in it (the other layouts' backgrounds and the setup pages sit there too), so the
    // background takes the area's rectangle itself, as a scaled layout does; a move or resize of the
    // background by that layout brings it back here.
    if (QWidget* area = background->parentWidget()) {
        const QRect whole(QPoint(0, 0), area->size());
        // Set only when it differs, because a move or resize of the background leads back into
        // this method.
        if (background->geometry() != whole) {
            background->setGeometry(whole);
        }
        background->raise();
    }
    const int cw = background->width();
    const int ch = background->height();
    if (isLive()) {
        if (livePanel == nullptr) {
            return;
        }
        livePanel->fitToWindow = fitToWindow;
        livePanel->setSelected(true);
        // With a height of 1080 a dome camera gets the upper 965 pixels and the strip starts at y
        // 965. Any other camera gets all 1080.
        if (showsDome() && liveStrip() != nullptr) {
            livePanel->setGeometry(0, 0, cw, ch - kFullScreenLiveStrip);
            liveStrip()->setGeometry(0, ch - kFullScreenLiveStrip, cw, kFullScreenLiveStrip);
        } else {
            livePanel->setGeometry(0, 0, cw, ch);
        }
        return;
    }
    if (playbackPanel == nullptr) {
        return;
    }
    playbackPanel->fitToWindow = fitToWindow;
    playbackPanel->setSelected(true);
    // This height has to match the strip createPanels made. At a height of 1080 the timeline
    // leaves 866 pixels for the picture, and the playback controls leave 905.
    const int strip = useTimeline ? kFullScreenTimelineStrip : kFullScreenPlaybackStrip;
    playbackPanel->setGeometry(0, 0, cw, ch - strip);
    if (playbackStrip() != nullptr) {
        playbackStrip()->setGeometry(0, ch - strip, cw, strip);
    }
}

void TFullScreenLayout::setLayoutVisible(bool visible)
{
    // The panels live as long as the layout: none of the base's hiding steps (unloading) run here.
    if (!visible) {
        background->hide();
        for (TfoViewerPanel* panel : panels) {
            panel->hide();
        }
        return;
    }
    background->show();
    background->setEnabled(true);
    // Runs before the loop below because it marks the mode's video panel as selected, and the loop
    // hands the first selected panel in list order to setSelectedPanel.
    fitPanels();
    for (TfoViewerPanel* panel : panels) {
        if (panel->selected) {
            setSelectedPanel(panel);
            break;
        }
    }
    if (isLive()) {
        if (livePanel != nullptr) {
            livePanel->show();
        }
        if (liveStrip() != nullptr) {
            // The strip's visibility is set both ways, so it disappears when the camera shown next
            // has no dome.
            liveStrip()->setVisible(showsDome());
        }
    } else if (mode == 2) {
        if (playbackPanel != nullptr) {
            playbackPanel->show();
        }
        if (playbackStrip() != nullptr) {
            playbackStrip()->show();
        }
        // Its views were sized while hidden: their buffers follow the strip's size now.
        if (timelinePanel != nullptr) {
            timelinePanel->resizeViewBuffers();
        }
    }
}
