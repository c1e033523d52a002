// The layout with its control, device list, analytics and geographic map panels: the kinds the factory makes
// for their codes and how they are bound, the registration of the control panels' strips with the owner
// (the right applied first, the owner letting go before the strips are deleted), the tab the combined panel
// shows after a target action, the device list's and the map's callbacks, and the maps' refresh.
#include "client/viewer/layouts/layout.h"

#include "ui_viewer_panel_controls_live_playback.h"

#include "client/viewer/controls/live_controls_form.h"
#include "client/viewer/controls/playback_form.h"
#include "client/viewer/panels/viewer_panel_controls.h"
#include "client/viewer/panels/viewer_panel_device_list.h"
#include "client/viewer/panels/viewer_panel_geo_map.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/string_list.h"
#include "common/media_service/media_service.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/server_link/rights/operator_rights.h"
#include "tests/common/post_recorder.h"
#include "tests/viewer/layouts_test_support.h"

#include <QObject>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace layouts_test;
namespace kct = vms_common::kova_core_types;
using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::OperatorRights;
using vms_common::kova_core_client::TDeviceSettingsList;

namespace {

using Code = TLayout::DisplayType;

// The application with Qt Quick drawing through the raster engine (the map panel's page; no GPU here), and
// map tiles asked of a closed port on the loopback, so that no test reaches beyond the machine.
struct LayoutQuickApp : WithApp {
    LayoutQuickApp()
    {
        // The scene graph backend has to be chosen before the first QQuickWindow is created. The
        // function-local static makes the choice once per process, however many tests construct
        // this base.
        static const bool software = [] {
            QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
            return true;
        }();
        (void)software;
        // The environment is shared by the whole process, so the host is written at each
        // construction instead of once. A map panel made later in the test then finds it already
        // in place.
        vms_common::kova_core_client::ClientEnvironment::instance().options.setString(
            vms_common::kova_core_client::ClientOption::GeoMapTileHost, "http://127.0.0.1:9/");
    }
};

std::shared_ptr<const OperatorRights> rights(bool playbackControl)
{
    // Only the playback right is set; the other rights stay as the constructor leaves them.
    auto settings = std::make_shared<OperatorRights>(std::string(), std::string(), 0);
    settings->playbackControl = playbackControl;
    return settings;
}

// A media service that is never asked for anything here; the video kinds only keep a reference to it.
class IdleMediaService : public vms_common::kova_core_client::IMediaService {
public:
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> start(vms_common::kova_core::StreamRequest&) override
    {
        // An empty viewer pointer: no stream is ever started for the video kinds.
        return {};
    }
    void releaseDevice(uint64_t, int32_t, int32_t) override {}
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>&) override {}
    void setPlaybackAudio(bool) override {}
    vms_common::kova_core_client::DateTimeRange getDateTimeRange() override { return {}; }
    void beginUpdate() override {}
    void endUpdate(vms_common::kova_core_client::StreamRequestServerMap&) override {}
};

// A layout named Lobby whose owner records, in order, what it is told about control strips, and when the
// strips are deleted.
class LayoutControlsTest : public ::testing::Test, public LayoutQuickApp {
protected:
    LayoutControlsTest()
    {
        layout.sectionName = "Lobby";
        layout.sizing().setFixedResolution(true);
        layout.sizing().setResolution(QSize(1920, 1080));
        // The callbacks are installed before a test adds any panel, because the attach callbacks
        // are copied when a panel is bound. Each one notes the event together with the strip it
        // was handed.
        layout.callbacks().onPlaybackControlsAttach = [this](TfoPlayback* strip) {
            record("attach playback", strip);
            // The enabled state is sampled inside the callback, not after it. That shows the right
            // was already applied when the owner first saw the strip.
            playbackEnabled.push_back(strip->isEnabled());
        };
        layout.callbacks().onLiveControlsAttach = [this](TfoLiveControls* strip) { record("attach live", strip); };
        layout.callbacks().onPlaybackControlsDetach = [this](TfoPlayback* strip) {
            record("detach playback", strip);
            playbackEnabled.push_back(strip->isEnabled());
        };
        layout.callbacks().onLiveControlsDetach = [this](TfoLiveControls* strip) { record("detach live", strip); };
    }

    // A bound panel of the code, placed and added to the layout; its strips report their deletion.
    TfoViewerPanel* add(Code code, QRect geometry = QRect(0, 0, 700, 200))
    {
        // Creating binds the panel to the layout but does not add it, so addPanel() is needed
        // before it counts among layout.panels.
        TfoViewerPanel* panel = layout.createPanel(code);
        panel->setGeometry(geometry);
        EXPECT_TRUE(layout.addPanel(panel));
        watchDeletion(panel);
        return panel;
    }

    void watchDeletion(TfoViewerPanel* panel)
    {
        // Panels of other kinds have no strips, and the cast gives null for them, so add() can be
        // used for any code.
        auto* controls = qobject_cast<TfoViewerPanelControls*>(panel);
        if (controls == nullptr) {
            return;
        }
        // A panel may have one strip or both, and the missing one is null. The lambda has no
        // context object and stays connected until the strip dies, so the events vector must still
        // exist then.
        if (QObject* live = controls->liveControlsForm()) {
            QObject::connect(live, &QObject::destroyed, [this] { events.emplace_back("deleted live"); });
        }
        if (QObject* playback = controls->playbackForm()) {
            QObject::connect(playback, &QObject::destroyed, [this] { events.emplace_back("deleted playback"); });
        }
    }

    void record(const std::string& what, QObject* strip)
    {
        // Attach and detach calls add to both vectors, while deletions add to events only. After a
        // removal events can therefore be longer than strips.
        events.push_back(what);
        strips.push_back(strip);
    }

    // Before the layout: it tells the owner about its strips until it is gone.
    std::vector<std::string> events;
    std::vector<QObject*> strips;
    // One entry for each attach or detach of a playback strip, in order; live strips add nothing.
    std::vector<bool> playbackEnabled;
    TLayout layout;
};

// ---- The factory: the kinds of the control, device list, analytics and map codes

struct KindCase {
    int code;
    // Kept apart from the code because the two can differ: code 30 gives a panel that reports 1.
    int reportedType;
    const char* className;
    bool video;
};

// GoogleTest finds this overload by the argument's type and uses it to describe the case in its
// output.
void PrintTo(const KindCase& c, std::ostream* out)
{
    *out << "code " << c.code;
}

class LayoutKindTest : public LayoutControlsTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(LayoutKindTest, MakesTheKindOfTheCodeAndNeverBindsItAsALivePanel)
{
    const KindCase& c = GetParam();
    auto service = std::make_shared<IdleMediaService>();
    layout.mediaService = service;
    int liveAdded = 0;
    // Set before createPanel() so that a panel bound as live would have the callback to use; the
    // count staying at zero then means something.
    layout.callbacks().onLivePanelAdded = [&](TfoViewerPanelVideo*) { ++liveAdded; };
    // The panel is not added to the layout, so the test owns it. Being a local, it is deleted
    // before the fixture's layout, and its destructor takes it out of its Qt parent.
    std::unique_ptr<TfoViewerPanel> panel(layout.createPanel(static_cast<Code>(c.code)));
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->metaObject()->className(), c.className);
    EXPECT_EQ(panel->getPanelType(), c.reportedType);
    EXPECT_EQ(panel->parentWidget(), layout.background);
    EXPECT_EQ(layout.panels.Count(), 0) << "the factory does not add";
    EXPECT_EQ(liveAdded, 0);
    // The reported type is not enough to rule out a live panel, as the analytics kind also reports
    // 1; the class is checked as well.
    EXPECT_EQ(qobject_cast<TfoViewerPanelLive*>(panel.get()), nullptr);
    auto* video = qobject_cast<TfoViewerPanelVideo*>(panel.get());
    // A fatal check, so that the block below runs exactly for the cases marked as video.
    ASSERT_EQ(video != nullptr, c.video);
    if (video != nullptr) {
        // The panel holds the service weakly, and lock() yields it only while something owns it.
        // The local pointer does so for the length of the test.
        EXPECT_EQ(video->mediaService.lock(), service) << "video kinds get the layout's media service";
        EXPECT_TRUE(video->onTargetAction) << "bound as a video panel";
    }
    // The remaining checks apply by class: each kind must come out of the factory with its own
    // callback already bound.
    if (auto* controls = qobject_cast<TfoViewerPanelControls*>(panel.get())) {
        EXPECT_TRUE(controls->onControlsRemoved);
    }
    if (auto* list = qobject_cast<TfoViewerPanelDeviceList*>(panel.get())) {
        EXPECT_TRUE(list->onDeviceActivated);
    }
    if (auto* map = qobject_cast<TfoViewerPanelGeoMap*>(panel.get())) {
        EXPECT_TRUE(map->onFillDevices);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, LayoutKindTest,
                         ::testing::Values(KindCase{7, 7, "TfoViewerPanelControlsLive", false},
                                           KindCase{8, 8, "TfoViewerPanelControlsPlayback", false},
                                           KindCase{9, 9, "TfoViewerPanelControlsLivePlayback", false},
                                           KindCase{24, 24, "TfoViewerPanelDeviceList", false},
                                           // Made for 30, reports itself as live.
                                           KindCase{30, 1, "TfoViewerPanelVca", true},
                                           KindCase{31, 31, "TfoViewerPanelGeoMap", false}));

// ---- Registration of the control strips

struct RegistrationCase {
    Code code;
    bool playbackControl;
    // Expected events right after adding the panel; for the combined panel playback comes before
    // live.
    std::vector<std::string> attached;
    std::vector<std::string> removed;  // detach calls and deletions, in order
    std::vector<bool> playbackEnabled;  // at attach and at detach
};

void PrintTo(const RegistrationCase& c, std::ostream* out)
{
    *out << "code " << static_cast<int>(c.code) << (c.playbackControl ? " with" : " without") << " the right";
}

class LayoutRegistrationTest : public LayoutControlsTest, public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(LayoutRegistrationTest, StripsAreRegisteredWithTheRightAppliedAndReleasedBeforeTheyAreDeleted)
{
    const RegistrationCase& c = GetParam();
    // The rights must be in place before add(), since the playback strip's enabled state is
    // settled by the time the owner is told of it.
    layout.userSettings = rights(c.playbackControl);
    TfoViewerPanel* panel = add(c.code);
    auto* controls = qobject_cast<TfoViewerPanelControls*>(panel);
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(events, c.attached);
    if (TfoLiveControls* live = controls->liveControlsForm()) {
        EXPECT_TRUE(live->isEnabled()) << "the live strip does not depend on the right";
    }
    // The owner is handed the panel's own strips.
    std::vector<QObject*> own;
    // Playback goes first, then live, because the vectors are compared element by element and the
    // combined panel attaches in that order.
    if (controls->playbackForm() != nullptr) {
        own.push_back(controls->playbackForm());
    }
    if (controls->liveControlsForm() != nullptr) {
        own.push_back(controls->liveControlsForm());
    }
    EXPECT_EQ(strips, own);

    // The editor deletes the panel: the owner lets go of the strips while they still exist.
    events.clear();
    // playbackEnabled is deliberately not cleared: its expected value covers attach and detach
    // together, such as {true, true} for a playback panel with the right.
    strips.clear();
    // Removing also deletes the panel, so panel and controls must not be used after this. The
    // pointers in own are compared as addresses and not followed.
    layout.panels.Remove(panel);
    EXPECT_EQ(events, c.removed);
    EXPECT_EQ(strips, own);
    EXPECT_EQ(playbackEnabled, c.playbackEnabled);
}

// In the combined case the strips are released playback first but deleted live first. What matters
// is that both detach calls come before either deletion. The live-only case expects no enabled
// states, as its callbacks sample none.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LayoutRegistrationTest,
    ::testing::Values(
        RegistrationCase{kct::ControlsLive, true, {"attach live"}, {"detach live", "deleted live"}, {}},
        RegistrationCase{
            kct::ControlsPlayback, true, {"attach playback"}, {"detach playback", "deleted playback"}, {true, true}},
        RegistrationCase{
            kct::ControlsPlayback, false, {"attach playback"}, {"detach playback", "deleted playback"}, {false, false}},
        RegistrationCase{kct::ControlsLivePlayback,
                         false,
                         {"attach playback", "attach live"},
                         {"detach playback", "detach live", "deleted live", "deleted playback"},
                         {false, false}}));

TEST_F(LayoutControlsTest, WithoutASettingsRecordThePlaybackStripIsDisabled)
{
    auto* panel = qobject_cast<TfoViewerPanelControls*>(add(kct::ControlsLivePlayback));
    // No userSettings were given, and that counts as not having the right; the live strip is not
    // affected.
    EXPECT_EQ(playbackEnabled, std::vector<bool>{false});
    EXPECT_FALSE(panel->playbackForm()->isEnabled());
    EXPECT_TRUE(panel->liveControlsForm()->isEnabled());
}

TEST_F(LayoutControlsTest, TheRightIsAppliedAgainWhenTheStripIsReleased)
{
    layout.userSettings = rights(false);
    auto* panel = qobject_cast<TfoViewerPanelControls*>(add(kct::ControlsPlayback));
    TfoPlayback* strip = panel->playbackForm();
    EXPECT_FALSE(strip->isEnabled());
    // The right changes while the panel exists. The strip was attached disabled, and the release
    // applies the new record, which gives false at attach and true at detach.
    layout.userSettings = rights(true);
    // The enabled state is set before the owner sees the strip going.
    layout.clearPanels();
    EXPECT_EQ(playbackEnabled, (std::vector<bool>{false, true}));
}

TEST_F(LayoutControlsTest, ClearingPanelsReleasesEveryStripOnceAndBeforeAnyIsDeleted)
{
    add(kct::ControlsLive, QRect(0, 0, 700, 200));
    // A live panel between the two control panels shows that the release pass goes through the
    // panels in order, whatever their kind.
    add(kct::Live, QRect(0, 300, 200, 150));
    add(kct::ControlsLivePlayback, QRect(0, 500, 700, 200));
    layout.callbacks().onLivePanelRemoved = [&](TfoViewerPanelVideo*) { events.emplace_back("live panel removed"); };
    // Drops the attach events from the three add() calls, leaving only what clearing causes.
    events.clear();
    layout.clearPanels();
    // Two passes can be read from this. The first releases panel by panel: the live strip, the
    // live panel, then both strips of the combined one. Only then are the panels deleted, which
    // gives the three deletions at the end.
    EXPECT_EQ(events, (std::vector<std::string>{"detach live", "live panel removed", "detach playback", "detach live",
                                                "deleted live", "deleted live", "deleted playback"}));
    EXPECT_EQ(layout.panels.Count(), 0);
}

TEST_F(LayoutControlsTest, TheOwnersDetachCallbacksAreTheOnesSetWhenThePanelGoes)
{
    // Unlike the owner's other callbacks, releasing is not copied at binding: the owner may replace it later.
    auto* panel = add(kct::ControlsLive);
    std::vector<std::string> later;
    // Replaced after the panel was bound with the fixture's callback. The new one being called
    // shows that the layout looks it up at the time of release.
    layout.callbacks().onLiveControlsDetach = [&](TfoLiveControls*) { later.emplace_back("later detach"); };
    layout.panels.Remove(panel);
    EXPECT_EQ(later, std::vector<std::string>{"later detach"});
}

TEST_F(LayoutControlsTest, HidingOutsideEditModeReleasesTheStripsAndEditModeKeepsThem)
{
    add(kct::ControlsPlayback);
    layout.setEditMode(true);
    // Forgets the attach event, so that an empty list means hiding released nothing.
    events.clear();
    layout.setLayoutVisible(false);
    EXPECT_TRUE(events.empty()) << "in edit mode the panels stay";
    layout.setEditMode(false);
    // The same call as before, with only the edit mode changed. It still releases the panels even
    // though the layout was already told to hide.
    layout.setLayoutVisible(false);
    EXPECT_EQ(events, (std::vector<std::string>{"detach playback", "deleted playback"}));
}

TEST_F(LayoutControlsTest, DestroyingTheLayoutReleasesTheStripsOnceAndReleaseDropsTheCallbacks)
{
    // A layout of its own, because the fixture's is destroyed only after the test body, when its
    // events could no longer be checked here.
    auto owned = std::make_unique<TLayout>();
    std::vector<std::string> calls;
    owned->callbacks().onPlaybackControlsAttach = [&](TfoPlayback*) { calls.emplace_back("attach playback"); };
    owned->callbacks().onLiveControlsAttach = [&](TfoLiveControls*) { calls.emplace_back("attach live"); };
    owned->callbacks().onPlaybackControlsDetach = [&](TfoPlayback*) { calls.emplace_back("detach playback"); };
    owned->callbacks().onLiveControlsDetach = [&](TfoLiveControls*) { calls.emplace_back("detach live"); };
    TfoViewerPanel* panel = owned->createPanel(kct::ControlsLivePlayback);
    panel->setGeometry(0, 0, 700, 200);
    ASSERT_TRUE(owned->addPanel(panel));
    auto* controls = qobject_cast<TfoViewerPanelControls*>(panel);
    // Only the live strip's deletion is watched, so the expected list ends with one deletion
    // although the panel has two strips.
    QObject::connect(controls->liveControlsForm(), &QObject::destroyed, [&] { calls.emplace_back("deleted live"); });
    // The layout is destroyed here, while calls still exists, since the callbacks write into it
    // during destruction.
    owned.reset();
    EXPECT_EQ(calls, (std::vector<std::string>{"attach playback", "attach live", "detach playback", "detach live",
                                               "deleted live"}));

    TLayout other;
    other.callbacks().onPlaybackControlsAttach = [](TfoPlayback*) {};
    other.callbacks().onPlaybackControlsDetach = [](TfoPlayback*) {};
    other.callbacks().onLiveControlsAttach = [](TfoLiveControls*) {};
    other.callbacks().onLiveControlsDetach = [](TfoLiveControls*) {};
    // No panels are involved in this part: release() has to empty the four callbacks by itself,
    // and an empty std::function tests as false.
    other.release();
    EXPECT_FALSE(other.callbacks().onPlaybackControlsAttach);
    EXPECT_FALSE(other.callbacks().onPlaybackControlsDetach);
    EXPECT_FALSE(other.callbacks().onLiveControlsAttach);
    EXPECT_FALSE(other.callbacks().onLiveControlsDetach);
}

TEST_F(LayoutControlsTest, AStoredPlaybackControlsPanelComesBackWithTheBaseKeysOnly)
{
    // Gives the right before the panel is created from the text, so its strip is attached enabled.
    layout.userSettings = rights(true);
    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    ini->setText("[Lobby]\nPanelCount=1\nVersion=2\nWidth=1920\nHeight=1080\nFixedResolution=1\n"
                 "Panel.1.Type=8\nPanel.1.Left=10\nPanel.1.Top=20\nPanel.1.Width=700\nPanel.1.Height=200\n"
                 "Panel.1.Name=Transport\nPanel.1.Id=3\n");
    layout.loadFromIni(ini);
    layout.showPanels();
    ASSERT_EQ(layout.panels.Count(), 1);
    // The cast to the concrete class shows that the stored type 8 went through the same choice of
    // kind as a panel made by code.
    auto* panel = qobject_cast<TfoViewerPanelControlsPlayback*>(layout.getPanel(0));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(10, 20, 700, 200));
    EXPECT_EQ(panel->name, "Transport");
    EXPECT_EQ(panel->id, 3);
    // The panel did not come through add(), but the attach is recorded all the same, because the
    // callbacks belong to the layout.
    EXPECT_EQ(events, std::vector<std::string>{"attach playback"});
    EXPECT_EQ(playbackEnabled, std::vector<bool>{true});

    kova::TIniFile saved(nullptr, false);
    // The index 1 becomes part of the key names, as in Panel.1.Left. A fresh ini object is used so
    // that only keys written by this call can appear.
    panel->saveToIni(saved, "Lobby", 1);
    kova::StringList section;
    saved.readSection("Lobby", section);
    std::vector<std::string> keys = section.lines;
    // Sorted so that the order of writing does not matter. Capitals sort before small letters,
    // which puts Panel.1.tag last.
    std::sort(keys.begin(), keys.end());
    // The exact list matters: an extra key from the playback kind would fail it. The tag key is
    // written although the text loaded above had none.
    EXPECT_EQ(keys, (std::vector<std::string>{"Panel.1.Height", "Panel.1.Id", "Panel.1.Left", "Panel.1.Name",
                                              "Panel.1.Top", "Panel.1.Type", "Panel.1.Width", "Panel.1.tag"}));
    EXPECT_EQ(saved.readString("Lobby", "Panel.1.Type", ""), "8");
}

// ---- The tab of the combined panel after a target action

struct TabCase {
    int typeCode;
    // Both combined panels start on this tab, and the second must still be on it afterwards.
    int startTab;
    int firstTab;
};

void PrintTo(const TabCase& c, std::ostream* out)
{
    *out << "type " << c.typeCode << " from tab " << c.startTab;
}

class LayoutTabTest : public LayoutControlsTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(LayoutTabTest, OnlyTheFirstLiveAndPlaybackPanelFollows)
{
    const TabCase& c = GetParam();
    // A controls panel without the combined tabs stands first in the layout, so the search has to
    // pass over it to reach the first combined one.
    add(kct::ControlsLive, QRect(0, 0, 700, 200));
    auto* first =
        qobject_cast<TfoViewerPanelControlsLivePlayback*>(add(kct::ControlsLivePlayback, QRect(0, 250, 700, 200)));
    auto* second =
        qobject_cast<TfoViewerPanelControlsLivePlayback*>(add(kct::ControlsLivePlayback, QRect(0, 500, 700, 200)));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->setCurrentTab(c.startTab);
    second->setCurrentTab(c.startTab);
    layout.panelOperations().selectControlsTab(c.typeCode);
    EXPECT_EQ(first->tabsForm()->tabWidget->currentIndex(), c.firstTab);
    EXPECT_EQ(second->tabsForm()->tabWidget->currentIndex(), c.startTab);
}

// Types 1 and 5 bring up tab 0, types 2 and 6 tab 1; these cases start on the opposite tab, so a
// call that did nothing would fail. Type 4 is tried from both tabs and keeps each, and type 17
// also leaves the tab alone.
INSTANTIATE_TEST_SUITE_P(Types, LayoutTabTest,
                         ::testing::Values(TabCase{1, 1, 0}, TabCase{5, 1, 0}, TabCase{2, 0, 1}, TabCase{6, 0, 1},
                                           TabCase{4, 1, 1}, TabCase{4, 0, 0}, TabCase{17, 0, 0}));

// ---- The device list

TEST_F(LayoutControlsTest, TheDeviceListTakesTheOwnersCallbacksAndHandsTargetActionsToTheLayout)
{
    std::vector<std::string> calls;
    // Server and device are joined into one string, so a swapped pair would show: 9 and 3 must
    // give "chosen 9/3".
    layout.callbacks().onDeviceListDeviceChosen = [&](uint64_t server, int device) {
        calls.push_back("chosen " + std::to_string(server) + "/" + std::to_string(device));
    };
    TDeviceSettingsList* requested = nullptr;
    layout.callbacks().onDeviceListRequest = [&](TDeviceSettingsList* list) { requested = list; };
    int handled = 0;
    layout.callbacks().onTargetAction = [&](TLayout::TargetActionInfo&) { ++handled; };
    auto* list = qobject_cast<TfoViewerPanelDeviceList*>(add(kct::DeviceList, QRect(0, 0, 300, 400)));
    ASSERT_NE(list, nullptr);
    // Set after binding: the panel keeps the copy it was given.
    layout.callbacks().onDeviceListDeviceChosen = [&](uint64_t, int) { calls.emplace_back("later"); };

    list->onDeviceSelected(9, 3);
    EXPECT_EQ(calls, std::vector<std::string>{"chosen 9/3"});
    TDeviceSettingsList own(true, false);
    list->onFillDeviceList(&own);
    // The owner receives the caller's own list object and is expected to fill it in place.
    EXPECT_EQ(requested, &own);

    // The recorder has to exist before the activation, or the post would not be captured.
    vexor::test::PostRecorder posts;
    TLayout::TargetActionInfo info;
    info.deviceId = 3;
    list->onDeviceActivated(info);
    // The tag is written into the caller's structure, so it can be read here as well as by whoever
    // receives the post.
    EXPECT_EQ(info.layoutTag, layout.tag);
    EXPECT_EQ(handled, 0) << "only the special layouts hand target actions to the owner";
    const auto sent = posts.posts(116);
    // Fatal, because front() below needs an element.
    ASSERT_EQ(sent.size(), 1U);
    // The posted object is cast back without a runtime check, so it must really be a
    // TargetActionInfo. Device 3 shows that the action's data travelled with it.
    EXPECT_EQ(std::static_pointer_cast<TLayout::TargetActionInfo>(sent.front().object)->deviceId, 3);
}

TEST_F(LayoutControlsTest, ADeviceListWithoutOwnerCallbacksDoesNothing)
{
    auto* list = qobject_cast<TfoViewerPanelDeviceList*>(add(kct::DeviceList, QRect(0, 0, 300, 400)));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->onDeviceSelected);
    EXPECT_FALSE(list->onFillDeviceList);
    // With target mode off the action is not posted, yet the tag is filled in before it is
    // dropped.
    layout.hasTargetMode = false;
    vexor::test::PostRecorder posts;
    TLayout::TargetActionInfo info;
    list->onDeviceActivated(info);
    EXPECT_EQ(info.layoutTag, layout.tag) << "tagged even when dropped";
    EXPECT_EQ(posts.count(116), 0U);
}

// ---- The geographic map

TDeviceSettings* geoCamera(const char* uid)
{
    // With the uid, the map flag and a position set, one such device is enough for the map to
    // report its pins as loaded.
    auto* device = new TDeviceSettings();
    device->CameraUid->setText(uid);
    device->GeoMapEnabled->setValue(true);
    device->Latitude->setValue(51.4779);
    device->Longitude->setValue(-0.0010);
    return device;
}

TEST_F(LayoutControlsTest, TheMapFillsItselfThroughTheOwnerAndReportsClickedPins)
{
    int fills = 0;
    bool withCamera = false;
    layout.callbacks().onDeviceListRequest = [&](TDeviceSettingsList* list) {
        ++fills;
        // The same list is refilled on every request, so it is emptied first; otherwise devices
        // from an earlier fill would stay in it.
        list->clear();
        if (withCamera) {
            list->add(geoCamera("cam-east"));
        }
    };
    std::vector<std::string> clicked;
    layout.callbacks().onGeoMapDeviceClicked = [&](const std::string& uid) { clicked.push_back(uid); };
    auto* map = qobject_cast<TfoViewerPanelGeoMap*>(add(kct::GeoMap, QRect(0, 0, 400, 300)));
    ASSERT_NE(map, nullptr);
    // A panel that is not a map: the refresh must skip it, and the fill count then speaks for the
    // map alone.
    auto* other = add(kct::Clock, QRect(500, 0, 200, 200));
    ASSERT_NE(other, nullptr);

    map->itemClicked(QStringLiteral("cam-\u00e9"));
    // The uid is handed over as UTF-8: the single character U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(clicked, std::vector<std::string>{"cam-\xc3\xa9"});

    // Without pins every refresh fills the map again; once pins are placed it keeps them.
    layout.panelOperations().refreshGeoMaps();
    // A count of one also shows that adding the panel did not fill the map. The owner returned no
    // devices, so no pins are loaded and the next refresh asks again.
    EXPECT_EQ(fills, 1);
    EXPECT_FALSE(map->pinsLoaded());
    withCamera = true;
    layout.panelOperations().refreshGeoMaps();
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(map->devices().count(), 1);
    EXPECT_TRUE(map->pinsLoaded());
    layout.panelOperations().refreshGeoMaps();
    // The camera is still offered, but the loaded pins stop the third refresh before it reaches
    // the owner, and the count stays at two.
    EXPECT_EQ(fills, 2);
}

// ---- Restarting the panels of a list's devices

// A device list restarts the video panels that show one of its devices, once each time the list holds the
// device, and leaves the other panels alone; a layout without video panels restarts nothing.
TEST(LayoutDevices, AListRestartsThePanelsOfItsDevicesOnly)
{
    // This test has no fixture, so the application is made here, before the layout and its
    // widgets, and is destroyed after them.
    WithApp app;
    TLayout layout;
    std::vector<std::string> restarted;
    const auto addVideo = [&](uint64_t serverId, int deviceId) {
        TfoViewerPanel* panel = layout.createPanel(kct::Live);
        // An ASSERT inside the lambda leaves only the lambda, so the test body checks for a fatal
        // failure after the calls.
        ASSERT_TRUE(layout.addPanel(panel));
        auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        ASSERT_NE(video, nullptr);
        video->setDeviceId(serverId, deviceId);
        // In the edit mode a restart names the panel's device again.
        video->editMode = true;
        // The caption lookup serves as the probe: each restart asks for the caption once, which
        // leaves one entry. The empty caption returned is not examined.
        video->captionForDevice = [&restarted](uint64_t server, int device) {
            restarted.push_back(std::to_string(server) + "/" + std::to_string(device));
            return std::string();
        };
    };
    TDeviceSettingsList devices(true, false);
    const auto addDevice = [&devices](uint64_t serverId, int deviceId) {
        auto* device = new TDeviceSettings();
        device->id->setValue(deviceId);
        device->serverId = serverId;
        devices.add(device);
    };
    addDevice(5, 2);
    addDevice(6, 9);
    addDevice(5, 7);
    // The same device a second time, on purpose: the list is not reduced to distinct devices.
    addDevice(5, 2);
    layout.panelOperations().restartDevicesOfList(&devices);
    EXPECT_TRUE(restarted.empty());

    addVideo(5, 2);
    // Shares its device number with 5/2 and its server with 6/9 but equals neither. Both parts
    // must match, so this panel is left alone, as is 7/9 below.
    addVideo(6, 2);
    addVideo(5, 7);
    addVideo(7, 9);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // Drops anything recorded while the panels were being set up.
    restarted.clear();
    layout.panelOperations().restartDevicesOfList(&devices);
    // The order is that of the list, not of the panels: 5/2 matches, 6/9 has no panel, 5/7
    // matches, and the repeated 5/2 restarts its panel again.
    EXPECT_EQ(restarted, (std::vector<std::string>{"5/2", "5/7", "5/2"}));
}

}  // namespace
