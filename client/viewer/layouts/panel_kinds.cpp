#include "client/viewer/layouts/panel_kinds.h"

#include "client/viewer/layouts/layout_binding.h"
#include "client/viewer/panels/viewer_panel_audio.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_clock.h"
#include "client/viewer/panels/viewer_panel_controls.h"
#include "client/viewer/panels/viewer_panel_counter.h"
#include "client/viewer/panels/viewer_panel_device_list.h"
#include "client/viewer/panels/viewer_panel_dewarping.h"
#include "client/viewer/panels/viewer_panel_event_history.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/viewer/panels/viewer_panel_geo_map.h"
#include "client/viewer/panels/viewer_panel_html.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_map.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/viewer/panels/viewer_panel_vca.h"

#include <QtGlobal>

#include <iterator>

namespace kct = vms_common::kova_core_types;
using vms_common::kova_core_client::IMediaService;

namespace {

using MediaPtr = std::weak_ptr<IMediaService>;

template <typename Panel>
TfoViewerPanel* makePlain(const MediaPtr&, QWidget* parent)
{
    return new Panel(parent);
}

template <typename Panel>
TfoViewerPanel* makeWithMedia(const MediaPtr& media, QWidget* parent)
{
    return new Panel(parent, media);
}

constexpr auto kLive = makeWithMedia<TfoViewerPanelLive>;
#define VEXOR_EDITOR_NAME(text) QT_TRANSLATE_NOOP("TfoLayoutManager", text)

const PanelKind kPanelKinds[] = {
    // code, editor name, maker, binder, settings section, made as
    {kct::NoDisplay, VEXOR_EDITOR_NAME("None"), makePlain<TfoViewerPanel>, nullptr, false, kct::NoDisplay},
    {kct::Live, VEXOR_EDITOR_NAME("Video"), kLive, &LayoutBinding::setLivePanelProperties, true, kct::Live},
    {kct::Playback, VEXOR_EDITOR_NAME("Playback"), makeWithMedia<TfoViewerPanelPlayback>, nullptr, true, kct::Playback},
    {kct::EventList, VEXOR_EDITOR_NAME("Events"), makePlain<TfoViewerPanelEventList>,
     &LayoutBinding::setEventListPanelProperties, false, kct::EventList},
    {kct::Target, VEXOR_EDITOR_NAME("Target"), makeWithMedia<TfoViewerPanelTarget>,
     &LayoutBinding::setTargetPanelProperties, true, kct::Target},
    {kct::EventLive, VEXOR_EDITOR_NAME("EventLive"), makeWithMedia<TfoViewerPanelEventLive>,
     &LayoutBinding::setEventLivePanelProperties, true, kct::EventLive},
    {kct::EventPlayback, VEXOR_EDITOR_NAME("EventPlayback"), makeWithMedia<TfoViewerPanelEventPlayback>, nullptr, true,
     kct::EventPlayback},
    {kct::EventHistory, VEXOR_EDITOR_NAME("EventHistory"), makePlain<TfoViewerPanelEventHistory>,
     &LayoutBinding::setEventHistoryPanelProperties, true, kct::EventHistory},
    {kct::ControlsLive, VEXOR_EDITOR_NAME("ControlsLive"), makePlain<TfoViewerPanelControlsLive>,
     &LayoutBinding::setControlsPanelProperties, false, kct::ControlsLive},
    {kct::ControlsPlayback, VEXOR_EDITOR_NAME("ControlsPlayback"), makePlain<TfoViewerPanelControlsPlayback>,
     &LayoutBinding::setControlsPanelProperties, false, kct::ControlsPlayback},
    {kct::ControlsLivePlayback, VEXOR_EDITOR_NAME("ControlsLivePlayback"),
     makePlain<TfoViewerPanelControlsLivePlayback>, &LayoutBinding::setControlsPanelProperties, false,
     kct::ControlsLivePlayback},
    {kct::Html, VEXOR_EDITOR_NAME("HTMLPanel"), makePlain<TfoViewerPanelHTML>, nullptr, true, kct::Html},
    {kct::Map, VEXOR_EDITOR_NAME("Map"), makePlain<TfoViewerPanelMap>, nullptr, true, kct::Map},
    {kct::Clock, VEXOR_EDITOR_NAME("Clock"), makePlain<TfoViewerPanelClock>, nullptr, false, kct::Clock},
    {kct::Button, VEXOR_EDITOR_NAME("Button"), makePlain<TfoViewerPanelButton>,
     &LayoutBinding::setButtonPanelProperties, true, kct::Button},
    {kct::DeviceList, VEXOR_EDITOR_NAME("DeviceList"), makePlain<TfoViewerPanelDeviceList>,
     &LayoutBinding::setDeviceListPanelProperties, false, kct::DeviceList},
    {kct::Dewarping, VEXOR_EDITOR_NAME("Dewarping"), makeWithMedia<TfoViewerPanelDewarping>,
     &LayoutBinding::setDewarpingPanelProperties, true, kct::Dewarping},
    {kct::GeoMap, VEXOR_EDITOR_NAME("GeoMap"), makePlain<TfoViewerPanelGeoMap>,
     &LayoutBinding::setGeoMapPanelProperties, false, kct::GeoMap},
    {kct::Timeline, VEXOR_EDITOR_NAME("Timeline"), makePlain<TfoViewerPanelTimeline>,
     &LayoutBinding::setTimelinePanelProperties, false, kct::Timeline},
    {kct::Counter, VEXOR_EDITOR_NAME("Counter"), makePlain<TfoViewerPanelCounter>,
     &LayoutBinding::setCounterPanelProperties, true, kct::Counter},
    {kct::AudioLive, VEXOR_EDITOR_NAME("AudioLive"), makeWithMedia<TfoViewerPanelAudioLive>,
     &LayoutBinding::setAudioPanelProperties, true, kct::AudioLive},
    {kct::AudioPlayback, VEXOR_EDITOR_NAME("AudioPlayback"), makeWithMedia<TfoViewerPanelAudioPlayback>,
     &LayoutBinding::setAudioPanelProperties, true, kct::AudioPlayback},
    // Not offered by the manager: made for the layouts the program builds itself, or stream kinds that a
    // stored layout may name and that show as a live panel.
    {kct::EventFound, nullptr, makeWithMedia<TfoViewerPanelEventFound>, nullptr, true, kct::EventFound},
    // Reports itself as live, so that everything that looks for live panels finds it.
    {kct::Vca, nullptr, makeWithMedia<TfoViewerPanelVca>, nullptr, true, kct::Live},
    {kct::Flashback, nullptr, kLive, nullptr, true, kct::Live},
    {kct::ExportDevices, nullptr, kLive, nullptr, true, kct::Live},
    {kct::ExportPictures, nullptr, kLive, nullptr, true, kct::Live},
    {kct::EdgeRecording, nullptr, kLive, nullptr, true, kct::Live},
};

#undef VEXOR_EDITOR_NAME

}  // namespace

PanelKindList panelKinds()
{
    return {kPanelKinds, std::size(kPanelKinds)};
}

const PanelKind& panelKindOf(int32_t code)
{
    for (const PanelKind& kind : kPanelKinds) {
        if (kind.code == code) {
            return kind;
        }
    }
    // Made as a live panel, with only the hooks every panel gets, and shown with the video settings.
    static const PanelKind unknown{kct::Live, nullptr, kLive, nullptr, true, kct::Live};
    return unknown;
}

int32_t panelTypeMadeFor(int32_t storedType)
{
    return panelKindOf(storedType).madeAs;
}
