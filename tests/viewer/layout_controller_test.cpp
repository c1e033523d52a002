/*
 * Exercises the viewer's layout controller from outside: it feeds layouts text in, raises layout
 * and panel events, and checks what comes back as written text, monitor contents, audit lines,
 * device packets and calls to the owner's hooks. The fixtures build on one another: the first
 * holds a controller over two playback controllers, the next adds recording monitors and an event
 * log, and later ones add devices, full-screen layouts, styles or a media service. Monitors, hooks
 * and layouts point at each other without owning, so each fixture that adds records the controller
 * points at takes the layouts off the monitors and deletes them before those records go. Reading a
 * layouts text replaces the layouts, so panel and layout pointers are looked up again by name
 * afterwards. Some state is process-wide (client options, the configuration registry, the message
 * poster), and tests that change it put it back or use a scoped object that does.
 */
#include "client/viewer/controllers/layout_controller.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/config/map_records.h"

#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/layouts/layout_show_timing.h"
#include "client/viewer/panels/panel_area_selection.h"
#include "client/viewer/panels/panel_display_settings.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/panel_video_zoom.h"
#include "client/viewer/panels/viewer_panel_audio.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_controls.h"
#include "client/viewer/panels/viewer_panel_html.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/osd/osd_style_xml.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/base/xml/xml_document.h"
#include "common/client_audio/audio_outputs.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/engine_resource.h"
#include "common/media_engine/media_output_task.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/media_service/media_service.h"
#include "common/model/analytics/process/motion_data.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/recorded_video/playback/playback_remote.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/network/nvpacket_golden.h"
#include "tests/recorded_video/playback_sync_support.h"
#include "tests/viewer/layout_controller_test_support.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_namespace_run.h"
#include "ui_viewer_panel_controls_live_playback.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using layouts_test::WithApp;

// Three layouts as the layouts text holds them: one without panels, one with a clock panel, one with a
// live panel showing camera 7 of server 12, each value in the form layouts write it.
const std::string kThreeLayouts = "[Entrance]\r\n"
                                  "id=L-1\r\n"
                                  "PanelCount=1\r\n"
                                  "Version=2\r\n"
                                  "GridSize=10\r\n"
                                  "Width=1920\r\n"
                                  "Height=1080\r\n"
                                  "SnapToGrid=1\r\n"
                                  "FixedResolution=0\r\n"
                                  "HasTargetMode=1\r\n"
                                  "tag=AAECAwQFBgcICQoLDA0ODw==\r\n"
                                  "Panel.1.Left=0\r\n"
                                  "Panel.1.Top=0\r\n"
                                  "Panel.1.Width=400\r\n"
                                  "Panel.1.Height=300\r\n"
                                  "Panel.1.Type=19\r\n"
                                  "Panel.1.Name=Panel1\r\n"
                                  "Panel.1.Id=1\r\n"
                                  "Panel.1.tag=EBESExQVFhcYGRobHB0eHw==\r\n"
                                  "\r\n"
                                  "[Garage]\r\n"
                                  "name=Garage\r\n"
                                  "id=L-2\r\n"
                                  "PanelCount=0\r\n"
                                  "Version=2\r\n"
                                  "GridSize=20\r\n"
                                  "Width=1280\r\n"
                                  "Height=720\r\n"
                                  "SnapToGrid=0\r\n"
                                  "FixedResolution=1\r\n"
                                  "HasTargetMode=0\r\n"
                                  "tag=ICEiIyQlJicoKSorLC0uLw==\r\n"
                                  "\r\n"
                                  "[Lobby]\r\n"
                                  "id=L-3\r\n"
                                  "PanelCount=1\r\n"
                                  "Version=2\r\n"
                                  "GridSize=10\r\n"
                                  "Width=1920\r\n"
                                  "Height=1080\r\n"
                                  "SnapToGrid=1\r\n"
                                  "FixedResolution=1\r\n"
                                  "HasTargetMode=1\r\n"
                                  "tag=MDEyMzQ1Njc4OTo7PD0+Pw==\r\n"
                                  "Panel.1.Left=10\r\n"
                                  "Panel.1.Top=20\r\n"
                                  "Panel.1.Width=640\r\n"
                                  "Panel.1.Height=360\r\n"
                                  "Panel.1.Type=1\r\n"
                                  "Panel.1.Name=Panel1\r\n"
                                  "Panel.1.Id=1\r\n"
                                  "Panel.1.tag=QEFCQ0RFRkdISUpLTE1OTw==\r\n"
                                  "Panel.1.ServerId=12\r\n"
                                  "Panel.1.DeviceId=7\r\n"
                                  "Panel.1.FitToWindow=0\r\n"
                                  "Panel.1.osdstyleid=0\r\n"
                                  "Panel.1.osmid=\r\n"
                                  "Panel.1.pan=0.00000000000000\r\n"
                                  "Panel.1.tilt=0.00000000000000\r\n"
                                  "Panel.1.zoom=1.00000000000000\r\n"
                                  "\r\n";

// The same three layouts in the form the layouts text takes when it is written: sections by name, keys in
// their case-insensitive order, every value as the layouts write it.
const std::string kThreeLayoutsWritten = "[Entrance]\r\n"
                                         "FixedResolution=0\r\n"
                                         "GridSize=10\r\n"
                                         "HasTargetMode=1\r\n"
                                         "Height=1080\r\n"
                                         "id=L-1\r\n"
                                         "Panel.1.Height=300\r\n"
                                         "Panel.1.Id=1\r\n"
                                         "Panel.1.Left=0\r\n"
                                         "Panel.1.Name=Panel1\r\n"
                                         "Panel.1.tag=EBESExQVFhcYGRobHB0eHw==\r\n"
                                         "Panel.1.Top=0\r\n"
                                         "Panel.1.Type=19\r\n"
                                         "Panel.1.Width=400\r\n"
                                         "PanelCount=1\r\n"
                                         "SnapToGrid=1\r\n"
                                         "tag=AAECAwQFBgcICQoLDA0ODw==\r\n"
                                         "Version=2\r\n"
                                         "Width=1920\r\n"
                                         "\r\n"
                                         "[Garage]\r\n"
                                         "FixedResolution=1\r\n"
                                         "GridSize=20\r\n"
                                         "HasTargetMode=0\r\n"
                                         "Height=720\r\n"
                                         "id=L-2\r\n"
                                         "name=Garage\r\n"
                                         "PanelCount=0\r\n"
                                         "SnapToGrid=0\r\n"
                                         "tag=ICEiIyQlJicoKSorLC0uLw==\r\n"
                                         "Version=2\r\n"
                                         "Width=1280\r\n"
                                         "\r\n"
                                         "[Lobby]\r\n"
                                         "FixedResolution=1\r\n"
                                         "GridSize=10\r\n"
                                         "HasTargetMode=1\r\n"
                                         "Height=1080\r\n"
                                         "id=L-3\r\n"
                                         "Panel.1.DeviceId=7\r\n"
                                         "Panel.1.FitToWindow=0\r\n"
                                         "Panel.1.Height=360\r\n"
                                         "Panel.1.Id=1\r\n"
                                         "Panel.1.Left=10\r\n"
                                         "Panel.1.Name=Panel1\r\n"
                                         "Panel.1.osdstyleid=0\r\n"
                                         "Panel.1.osmid=\r\n"
                                         "Panel.1.pan=0.00000000000000\r\n"
                                         "Panel.1.ServerId=12\r\n"
                                         "Panel.1.tag=QEFCQ0RFRkdISUpLTE1OTw==\r\n"
                                         "Panel.1.tilt=0.00000000000000\r\n"
                                         "Panel.1.Top=20\r\n"
                                         "Panel.1.Type=1\r\n"
                                         "Panel.1.Width=640\r\n"
                                         "Panel.1.zoom=1.00000000000000\r\n"
                                         "PanelCount=1\r\n"
                                         "SnapToGrid=1\r\n"
                                         "tag=MDEyMzQ1Njc4OTo7PD0+Pw==\r\n"
                                         "Version=2\r\n"
                                         "Width=1920\r\n"
                                         "\r\n";

// A controller whose layout making fails for the sections named in `failing`, as an unreadable section does.
class FailingLayouts : public TCtrlLayout {
public:
    using TCtrlLayout::TCtrlLayout;
    // Read at each layout making, so a test sets the names before it calls setText; changing the
    // set afterwards has no effect on layouts already made.
    std::set<std::string> failing;

protected:
    // Throws before the base class is called, so no half-made layout exists for a failing section.
    // The controller is expected to catch the exception, log its text, keep the raw section and go
    // on with the next one.
    TLayout* createLayout(const std::string& name) override
    {
        // Names are matched exactly, as the set compares whole strings with their case.
        if (failing.count(name) != 0) {
            throw std::runtime_error("unreadable layout " + name);
        }
        return TCtrlLayout::createLayout(name);
    }
};

// WithApp is a base class, so what it sets up exists before the playback controllers and the
// layout controller are built, and is still there when they are destroyed.
class LayoutControllerTest : public ::testing::Test, public WithApp {
protected:
    // Section names in list order. Tests compare the whole vector, so they check the order and the
    // number of the layouts as well as their names.
    std::vector<std::string> names(const LayoutList& list)
    {
        std::vector<std::string> found;
        for (TLayout* layout : list) {
            found.push_back(layout->sectionName);
        }
        return found;
    }

    // Declared before the controller, which is built from them and hands out the addresses of
    // these very objects, as the tests compare with getPlayback. Members are destroyed in reverse
    // order, so the pair outlives the controller.
    std::array<TCtrlPlayback, 2> playbacks;
    // The braces pass the playback pair to a constructor inherited from TCtrlLayout, so the
    // subclass behaves like the plain controller as long as its failing set is empty.
    FailingLayouts controller{playbacks};
};

// Goes through two cycles. The first text has its keys in another order, so it is compared with
// the sorted form and not with itself: Entrance comes in with id first and goes out with
// FixedResolution first. From then on reading and writing is stable.
TEST_F(LayoutControllerTest, ThreeLayoutsRoundTripByteForByte)
{
    controller.layoutsStore().setText(kThreeLayouts);
    EXPECT_EQ(names(controller.hooks().layouts), (std::vector<std::string>{"Entrance", "Garage", "Lobby"}));
    // Set by hand so that the check after writing means something: producing the layouts text is
    // what clears the mark for unsaved changes.
    controller.hooks().layoutsChanged = true;
    std::string text;
    controller.layoutsText(text);
    EXPECT_EQ(text, kThreeLayoutsWritten);
    EXPECT_FALSE(controller.hooks().layoutsChanged);

    // Written text read again is written again the same, byte for byte, also for layouts never shown.
    controller.layoutsStore().setText(kThreeLayoutsWritten);
    // No layout was put on a monitor in this test, so what is written here comes from layouts that
    // were read but not shown; their panel keys must survive all the same.
    std::string again;
    controller.layoutsText(again);
    EXPECT_EQ(again, kThreeLayoutsWritten);
}

// Two of the three sections fail, and they stand before the one that loads. Lobby can only be in
// the list if the loop goes on after each exception.
TEST_F(LayoutControllerTest, AnUnreadableSectionIsWrittenBackUnchangedAndLaterSectionsStillLoad)
{
    vexor::test::ScopedLogCapture capture;
    // Must be set before setText, because the layouts are made during that call.
    controller.failing = {"Garage", "Entrance"};
    controller.layoutsStore().setText(kThreeLayoutsWritten);
    EXPECT_EQ(names(controller.hooks().layouts), std::vector<std::string>{"Lobby"});
    std::vector<std::string> kept = controller.keptSections().names();
    // Sorted so that the check does not depend on the order in which the kept sections are listed.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"Entrance", "Garage"}));
    EXPECT_TRUE(capture->contains("loadLayouts failed with exception: unreadable layout Garage"));

    // The kept sections come back exactly as they came, tags included, beside the layout that loaded.
    std::string text;
    // Writing merges two sources: Lobby from its layout object, Entrance and Garage from the kept
    // sections. The input was already in written form, so the result has to equal it byte for
    // byte, with the sections in name order again.
    controller.layoutsText(text);
    EXPECT_EQ(text, kThreeLayoutsWritten);
}

// An empty list and a text that was not read yet are different states. After an empty text the
// list has no layouts but layoutsLoaded is true, so code that waits for the layouts can tell that
// they have come.
TEST_F(LayoutControllerTest, AnEmptyTextGivesNoLayoutsAndCountsAsLoaded)
{
    controller.layoutsStore().setText("");
    EXPECT_TRUE(controller.hooks().layouts.empty());
    EXPECT_TRUE(controller.hooks().layoutsLoaded);
    std::string text = "x";
    controller.layoutsText(text);
    // A section header begins with a bracket, so a text without one holds no layout.
    EXPECT_EQ(text.find('['), std::string::npos);
}

// The indexes outside 0 and 1 give null, on both sides of the range, so a caller can pass an index
// from a panel unchecked but must test the result. Choosing by layout name gives a reference and
// falls back to the first controller for other names.
TEST_F(LayoutControllerTest, OnlyTheLayoutVideoTagsPlaysOnTheSecondController)
{
    EXPECT_EQ(controller.playbackButtons().getPlayback(0), &playbacks[0]);
    EXPECT_EQ(controller.playbackButtons().getPlayback(1), &playbacks[1]);
    EXPECT_EQ(controller.playbackButtons().getPlayback(2), nullptr);
    EXPECT_EQ(controller.playbackButtons().getPlayback(-1), nullptr);
    EXPECT_EQ(&controller.playbackButtons().playbackForLayout("Video Tags"), &playbacks[1]);
    EXPECT_EQ(&controller.playbackButtons().playbackForLayout("Lobby"), &playbacks[0]);
}

// The external layout lives on the test's stack and is only lent to the controller, while layouts
// read from the text are made by the controller and go with it.
TEST_F(LayoutControllerTest, ExternalLayoutsAreNotDeletedWithTheController)
{
    TLayout external;
    external.sectionName = "Video Tags";
    {
        // An own pair of playback controllers, so that the inner controller and what it was built
        // from end together at the closing brace while the external layout lives on.
        std::array<TCtrlPlayback, 2> own;
        TCtrlLayout layouts(own);
        layouts.layoutsStore().setText(kThreeLayouts);
        layouts.addExternalLayout(&external);
        // External layouts are counted in a list of their own, apart from the three read from the
        // text.
        EXPECT_EQ(layouts.hooks().externalLayouts.Count(), 1);
    }
    EXPECT_EQ(external.sectionName, "Video Tags");  // still alive: the sanitizer builds would see a double delete
}

}  // namespace

namespace {

using RecordingMonitor = controller_test::ControllerTestMonitor;

// Five layouts L1 to L5 without panels; L3 with a live panel.
std::string fiveLayouts()
{
    // Builds sections such as "[L1]" with name=L1 and Version=2. None of them has an id key, so
    // the tests that use these layouts find them by name or tag.
    std::string text;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "L" + std::to_string(i);
        text += "[" + name + "]\r\nname=" + name + "\r\nVersion=2\r\n";
        // L3 gets one panel of type 1, 320 by 240 at the origin. It is what makes L3 fit for a
        // decoder, and the decoder test expects these numbers again as right=320 and bottom=240.
        if (i == 3) {
            text += "PanelCount=1\r\nPanel.1.Left=0\r\nPanel.1.Top=0\r\nPanel.1.Width=320\r\nPanel.1.Height=240\r\n"
                    "Panel.1.Type=1\r\n";
        }
        text += "\r\n";
    }
    return text;
}

// Adds five recording monitors of four kinds and turns the owner's hooks into one list of strings,
// so a test can check which callbacks ran and in which order. The log capture supplies the audit
// lines in the same way.
class LayoutShowTest : public LayoutControllerTest {
protected:
    // The body runs after the members below are built, so the list of monitors is complete when it
    // is walked here. M1 is marked as selected last, which makes the layout shown on it the active
    // layout for the tests.
    LayoutShowTest()
    {
        controller.hooks().userName = "anna";
        // Layouts are read before the monitors are known, so reading them changes no monitor and
        // raises no event into the list.
        controller.layoutsStore().setText(fiveLayouts());
        // The controller gets plain pointers in the order M1, M2, D1, P1, R1. That order is the
        // monitor index used by calls such as showListLayout, where 1 means M2.
        for (RecordingMonitor* monitor : all) {
            controller.hooks().monitors.push_back(monitor);
        }
        // The callbacks share one vector on purpose: separate lists would lose the order between a
        // monitor's change, the shown layout and a warning.
        controller.hooks().onMonitorLayoutChanged = [this](ILayoutMonitorView* monitor, bool) {
            events.push_back("changed " + monitor->name());
        };
        controller.hooks().onLayoutShown = [this](const std::string& name) { events.push_back("shown " + name); };
        controller.hooks().showWarning = [this](const QString& text) {
            events.push_back("warning " + text.toStdString());
        };
        m1.selected = true;
    }
    // The controller is a base class member and is destroyed after the monitors of this class. The
    // links are therefore cut here, in order: the controller forgets the monitors, the monitors
    // let go of their layouts, and only then are the layouts deleted.
    ~LayoutShowTest() override
    {
        controller.hooks().monitors.clear();
        controller_test::releaseMonitorLayouts(all);
        controller.clearLayouts();
    }
    // The pointer belongs to the controller and is good until the next setText or clearLayouts,
    // which replace or delete the layouts.
    TLayout* layout(const std::string& name) { return controller.hooks().layouts.findByName(name); }
    // Picks the lines of kind user out of the whole captured log, oldest first. Other kinds, such
    // as the info line about the time a layout took, are left out, so tests can compare the
    // complete vector.
    std::vector<std::string> auditLines()
    {
        std::vector<std::string> lines;
        for (const auto& line : capture->lines()) {
            if (line.kind == "user") {
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    vexor::test::ScopedLogCapture capture;
    // Must stand before the monitors: each of them takes this list in its constructor, and members
    // are built in the order they are declared.
    std::vector<RecordingMonitor*> all;
    RecordingMonitor m1{all, "M1", ILayoutMonitorView::kLocalScreen};
    // The extra true sets M2 apart: it is the monitor chosen when a layout is selected and no
    // monitor is marked as selected.
    RecordingMonitor m2{all, "M2", ILayoutMonitorView::kLocalScreen, true};
    RecordingMonitor decoder{all, "D1", ILayoutMonitorView::kDecoder};
    RecordingMonitor pelmar{all, "P1", ILayoutMonitorView::kUnsupportedDecoder};
    RecordingMonitor remote{all, "R1", ILayoutMonitorView::kRemoteClient};
    std::vector<std::string> events;
};

// Showing has three visible effects, the layout on the monitor, one audit line and two events in a
// fixed order. The second, identical call has none of them, so a repeated command does not fill
// the audit log.
TEST_F(LayoutShowTest, ShowingOnAScreenPlacesTheLayoutAndWritesOneAuditLine)
{
    controller.placement().showLayout(layout("L1"), &m1, true, true);
    EXPECT_EQ(m1.layout(), layout("L1"));
    // The layout must also be parented into the monitor's own container; being entered as the
    // monitor's layout alone would not make its panels visible there.
    EXPECT_EQ(layout("L1")->container, m1.layoutContainer());
    EXPECT_EQ(auditLines(), std::vector<std::string>{"anna;ShowLayout;Operator;Live;name=L1&monitorId=M1"});
    EXPECT_EQ(events, (std::vector<std::string>{"changed M1", "shown L1"}));

    controller.placement().showLayout(layout("L1"), &m1, true, true);
    EXPECT_EQ(auditLines().size(), 1u);
    EXPECT_EQ(events.size(), 2u);
}

// Each layout shown on a screen is logged at info level with its panel count and what showing it cost the UI
// thread; a layout already shown, a cleared screen and a decoder log nothing.
TEST_F(LayoutShowTest, ShowingOnAScreenLogsItsUIThreadTimeOnce)
{
    // Searching backwards from position 0 can only match at the very start, so this keeps the
    // lines that begin with the prefix and not those that merely contain it.
    const auto shownLines = [this] {
        std::vector<std::string> lines;
        for (const auto& line : capture->lines()) {
            if (line.kind == "info" && line.text.rfind("Layout shown: ", 0) == 0) {
                lines.push_back(line.text);
            }
        }
        return lines;
    };
    // Of these four calls only the first should be logged: the second finds L3 already on M1, the
    // third goes to a decoder and the fourth clears the screen.
    controller.placement().showLayout(layout("L3"), &m1, true, true);
    controller.placement().showLayout(layout("L3"), &m1, true, true);
    controller.placement().showLayout(layout("L3"), &decoder, true, true);
    controller.placement().showLayout(nullptr, &m1, true, true);
    const std::vector<std::string> lines = shownLines();
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? std::string() : lines.back());
    double cpu = -1;
    double wall = -1;
    // Room for 15 characters and the terminating zero, which is why the scan below limits the name
    // to %15s.
    char name[16] = {};
    int panels = -1;
    // Four is the number of values converted. A line whose wording or order of fields changed
    // gives a smaller count, and the test then prints the line and stops.
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "Layout shown: name=%15s panels=%d uiThreadMs=%lf wallMs=%lf", name,
                          &panels, &cpu, &wall),
              4)
        << lines[0];
    EXPECT_STREQ(name, "L3");
    EXPECT_EQ(panels, 1);
    EXPECT_GE(cpu, 0.0);
    // The two times come from different clocks, so one millisecond of slack is allowed before CPU
    // time above wall time counts as an error.
    EXPECT_LE(cpu, wall + 1.0) << "a thread's CPU time within the wall time";
}

// The UI-thread time is the calling thread's own: another thread's work does not count in it.
TEST(LayoutShowTimingTest, ThreadTimeCountsOnlyTheCallingThread)
{
    // Taken on the test's thread before the other one starts, and used for both checks below.
    const double before = LayoutShowTiming::threadCpuMs();
    std::thread other([] {
        const double start = LayoutShowTiming::threadCpuMs();
        volatile uint64_t spin = 0;
        // The other thread burns 60 ms of its own CPU time, well above the 30 ms limit checked
        // after the join. A clock of the whole process would show those 60 ms to the calling
        // thread and fail the check.
        while (LayoutShowTiming::threadCpuMs() - start < 60.0) {
            spin = spin + 1;
        }
    });
    other.join();
    EXPECT_LT(LayoutShowTiming::threadCpuMs() - before, 30.0);
    // The opposite check: 20 ms of work on the calling thread itself must show up in its time.
    // Without it, a function that stood still would pass the first half.
    volatile uint64_t spin = 0;
    const double start = LayoutShowTiming::threadCpuMs();
    while (LayoutShowTiming::threadCpuMs() - start < 20.0) {
        spin = spin + 1;
    }
    EXPECT_GE(LayoutShowTiming::threadCpuMs() - before, 20.0);
}

// A layout has one container, so it can be on one screen at a time. M1 is emptied first and tells
// its owner, then M2 takes the layout; the name of the layout is reported once, at the end.
TEST_F(LayoutShowTest, ASecondScreenTakesTheLayoutFromTheFirst)
{
    controller.placement().showLayout(layout("L2"), &m1, true, true);
    // Drops the events of the first showing, so that the comparison below holds the move alone.
    events.clear();
    controller.placement().showLayout(layout("L2"), &m2, true, true);
    EXPECT_EQ(m1.layout(), nullptr);
    EXPECT_EQ(m2.layout(), layout("L2"));
    EXPECT_EQ(events, (std::vector<std::string>{"changed M1", "changed M2", "shown L2"}));
}

// The index counts from 0 and wraps around the number of layouts: 7 modulo 5 is 2, the third
// layout. A negative index is refused and not wrapped, and while input is blocked even a valid
// index changes nothing.
TEST_F(LayoutShowTest, LayoutSevenOfFiveIsTheThird)
{
    controller.placement().showLayoutByIndex(7);
    EXPECT_EQ(m1.layout(), layout("L3"));
    controller.hooks().inputBlocked = 1;
    controller.placement().showLayoutByIndex(0);
    EXPECT_EQ(m1.layout(), layout("L3"));
    controller.hooks().inputBlocked = 0;
    controller.placement().showLayoutByIndex(-1);
    EXPECT_EQ(m1.layout(), layout("L3"));
}

// Names are compared with their case, so l2 does not find L2. A miss returns false and leaves the
// monitor and the audit log as they were. External layouts are searched as well as those from the
// text.
TEST_F(LayoutShowTest, SelectingAnUnknownNameShowsNothingAndWritesNothing)
{
    TLayout external;
    external.sectionName = "Video Tags";
    controller.addExternalLayout(&external);
    controller.placement().showLayout(layout("L1"), &m1, true, true);
    // Removes the audit line of the first showing, so that an empty list below proves the two
    // failed selections wrote none.
    capture->clear();

    EXPECT_FALSE(controller.placement().selectLayout("Nowhere"));
    EXPECT_FALSE(controller.placement().selectLayout("l2"));
    EXPECT_EQ(m1.layout(), layout("L1"));
    EXPECT_TRUE(auditLines().empty());

    EXPECT_TRUE(controller.placement().selectLayout("Video Tags"));
    EXPECT_EQ(m1.layout(), &external);
    // Only the first line is compared: selecting writes its own line before the showing that
    // follows from it writes another.
    EXPECT_EQ(auditLines().front(), "anna;SelectLayout;Operator;Live;LayoutName=Video Tags");
    // The external layout is destroyed when this body ends, while the monitors live on until the
    // fixture is torn down. It has to leave M1 and its container before that.
    controller.placement().setMonitorLayout(nullptr, &m1, false);
    external.setContainer(nullptr);
}

// Selecting a layout needs a target monitor. With none marked, M2 is selected first, which is why
// three audit lines appear in this order: the monitor by its tag, the layout by its name, and the
// showing with the monitor's name.
TEST_F(LayoutShowTest, WithoutASelectedMonitorThePrimaryOneIsSelected)
{
    m1.selected = false;
    EXPECT_TRUE(controller.placement().selectLayout("L4"));
    EXPECT_TRUE(m2.selected);
    EXPECT_EQ(m2.layout(), layout("L4"));
    EXPECT_EQ(auditLines(), (std::vector<std::string>{"anna;SelectMonitor;Operator;Live;MonitorTag=tag-M2",
                                                      "anna;SelectLayout;Operator;Live;LayoutName=L4",
                                                      "anna;ShowLayout;Operator;Live;name=L4&monitorId=M2"}));
}

// The third argument decides whether a decoder's refusal is spoken: L1 is refused both times, but
// only the call with true gives a warning. Three calls thus leave two warnings, no audit line and
// no change of a monitor.
TEST_F(LayoutShowTest, DecodersRefuseLayoutsWithoutLivePanels)
{
    controller.placement().showLayout(layout("L1"), &decoder, true, true);
    controller.placement().showLayout(layout("L1"), &decoder, false, true);
    controller.placement().showLayout(layout("L1"), &pelmar, true, true);
    EXPECT_EQ(events, (std::vector<std::string>{"warning Layout is not compatible with the decoder",
                                                "warning Vexor layouts are not supported on a Pelmar decoder"}));
    EXPECT_EQ(decoder.layout(), nullptr);
    EXPECT_TRUE(auditLines().empty());
}

// The decoder's packet as the wire tables give it: the length word (the bytes after it), four reserved words,
// the command item enclosing the one text field (its zero byte, padded to whole words); an item's descriptor
// counts the words after it.
std::vector<uint8_t> decoderPacketBytes(const std::string& text)
{
    // Appends a value with its lowest byte first, whatever the byte order of the machine the test
    // runs on: 36 becomes the bytes 36, 0, 0, 0.
    const auto word = [](std::vector<uint8_t>& out, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    std::vector<uint8_t> field(text.begin(), text.end());
    // The zero byte is added before the padding, so it is there even when the text fills whole
    // words: four characters become five bytes and are padded to eight, giving a field of three
    // words with its id.
    field.push_back(0);
    while (field.size() % 4 != 0) {
        field.push_back(0);
    }
    const auto fieldWords = static_cast<uint32_t>(1 + field.size() / 4);  // the id, then the text
    const uint32_t commandWords = 1 + 1 + fieldWords;  // the command id, then the field with its descriptor
    std::vector<uint8_t> bytes;
    // For an empty text the field is one padded word, so fieldWords is 2, commandWords is 4 and
    // the length is 16 + 4 + 16 = 36. The packet is then 40 bytes long, the length word itself not
    // being counted.
    word(bytes, 16 + 4 + 4 * commandWords);  // length word
    for (int i = 0; i < 4; ++i) {
        word(bytes, 0);  // reserved
    }
    // The word count shares one descriptor with the kind: the kind sits in the upper bits and the
    // count is added with an or, which works while the count stays below them.
    word(bytes, 0x20000000u | commandWords);  // command item: kind 2, enclosing the field
    word(bytes, 0x200C0002);
    word(bytes, 0x20000000u | fieldWords);  // the field: kind 2
    word(bytes, 0x000C0001);
    bytes.insert(bytes.end(), field.begin(), field.end());
    return bytes;
}

// Follows one layout to the decoder twice and then clears it. Unlike a screen, a decoder gets the
// packet again for a layout it already has, and each sending has its own audit line.
TEST_F(LayoutShowTest, ADecoderGetsTheLayoutsDecoderTextEveryTime)
{
    vms_common::kova_core_client::TKovaServerList servers(true);
    auto* recorder = new vms_common::kova_core_client::TKovaServer();
    recorder->SetHost("10.1.2.3");
    recorder->serverId = 12;
    servers.AddServer(recorder);
    // The packet names the recorder by its host, so the controller must be able to look up server
    // 12. The list is a local of this test and is taken back out of the hooks at the end.
    controller.hooks().servers = &servers;
    TLayout* l3 = layout("L3");
    // The panels are made here, before anything is shown, because the test has to put a camera on
    // the live panel first. The text of L3 gives the panel no server or device.
    l3->loadPanelsFromIni(true);
    auto* live = qobject_cast<TfoViewerPanelVideo*>(l3->getPanel(0));
    ASSERT_NE(live, nullptr);
    live->serverId = 12;
    live->deviceId = 7;

    controller.placement().showLayout(l3, &decoder, true, true);
    controller.placement().showLayout(l3, &decoder, true, true);  // sent again: the decoder may have lost it

    // One block of the decoder's keys for the live panel, then the unused slots up to 16.
    std::string text = "jpeglayout.panel[0].active=1\n"
                       "jpeglayout.panel[0].left=0\n"
                       "jpeglayout.panel[0].top=0\n"
                       "jpeglayout.panel[0].right=320\n"
                       "jpeglayout.panel[0].bottom=240\n"
                       "jpeglayout.panel[0].transfer=set\n"
                       "jpeglayout.panel[0].device_id=7\n"
                       "jpeglayout.panel[0].server_ip=\"10.1.2.3\"\n"
                       "jpeglayout.panel[0].fittopanel=0\n";
    // Slots 1 to 15 are filled with inactive blocks, which with the live panel at slot 0 makes
    // sixteen. The decoder is told about unused slots too, so nothing of an earlier layout stays
    // there.
    for (int slot = 1; slot < 16; ++slot) {
        const std::string prefix = "jpeglayout.panel[" + std::to_string(slot) + "].";
        text += prefix + "active=0\n" + prefix + "server_ip=\"0.0.0.0\"\n";
    }
    ASSERT_EQ(decoder.sent.size(), 2u);
    // Compares whole packets, so a changed key, order, line end or padding byte is noticed.
    EXPECT_EQ(decoder.sent[0], decoderPacketBytes(text));
    EXPECT_EQ(decoder.sent[1], decoder.sent[0]);
    EXPECT_EQ(decoder.layout(), l3);
    EXPECT_EQ(decoder.reports, 2);
    EXPECT_EQ(auditLines(), (std::vector<std::string>{"anna;ShowLayout;Operator;Live;name=L3&monitorId=D1",
                                                      "anna;ShowLayout;Operator;Live;name=L3&monitorId=D1"}));

    // Cleared: the decoder is told to show nothing.
    controller.placement().clearAllMonitors();
    ASSERT_EQ(decoder.sent.size(), 3u);
    // Clearing sends the same packet form with an empty text; the decoder is not simply left
    // alone, as it would go on showing the last layout.
    EXPECT_EQ(decoder.sent[2], decoderPacketBytes(""));
    // The server list is destroyed before the fixture's controller, so its pointer must not stay
    // in the hooks.
    controller.hooks().servers = nullptr;
}

// The refusal of this kind of decoder comes before any look at the layout: even a null layout,
// which elsewhere means clearing, gives the warning. The warning also appears with false as the
// third argument, unlike the one about missing live panels.
TEST_F(LayoutShowTest, APelmarDecoderIsRefusedEvenWithoutALayout)
{
    controller.placement().showLayout(nullptr, &pelmar, false, true);
    EXPECT_EQ(events, std::vector<std::string>{"warning Vexor layouts are not supported on a Pelmar decoder"});
    EXPECT_TRUE(pelmar.sent.empty());
    EXPECT_TRUE(auditLines().empty());
}

// A running sequence changes the camera of a panel by itself, so it may not outlive the panel's
// time on the screen. Replacing L3 by L1 on M1 is enough to end it; nobody calls stop.
TEST_F(LayoutShowTest, LeavingTheScreenStopsTheLayoutsSequences)
{
    controller.placement().showLayout(layout("L3"), &m1, true, true);
    controller.hooks().sequences.setGroupsText(
        "[g]\r\nname=G\r\ncount=1\r\ndevice.0.deviceid=7\r\ndevice.0.serverid=12\r\n");
    // Started directly on the sequences object with panel index 0 and the first group, past the
    // checks for an active layout and a selected panel, as only the ending is tested here.
    ASSERT_TRUE(controller.hooks().sequences.start(layout("L3"), layout("L3")->getPanel(0),
                                                   controller.hooks().sequences.deviceSequences()[0]));
    controller.placement().showLayout(layout("L1"), &m1, true, true);
    EXPECT_TRUE(controller.hooks().sequences.panelSequences().empty());
}

}  // namespace

namespace {

// Walks through what a start needs, one condition at a time: an active layout, a selected live
// panel, an exactly spelled group name and an index within the groups. Each failed start must
// leave the list of running sequences empty.
TEST_F(LayoutShowTest, SequencesStartOnTheSelectedLivePanelOfTheActiveLayout)
{
    controller.cameraSequences().setDeviceGroupsText(
        "[a]\r\nname=Gate\r\ncount=2\r\ndevice.0.deviceid=7\r\ndevice.0.serverid=12\r\ndevice.1.deviceid=8\r\n"
        "device.1.serverid=12\r\n");
    controller.cameraSequences().startSequenceByName("Gate");  // no active layout yet
    EXPECT_TRUE(controller.hooks().sequences.panelSequences().empty());

    controller.placement().showLayout(layout("L3"), &m1, true, true);
    controller.cameraSequences().startSequenceByName("Gate");  // no panel selected
    EXPECT_TRUE(controller.hooks().sequences.panelSequences().empty());

    TfoViewerPanel* live = layout("L3")->getPanel(0);
    // Sets the layout's field directly; the panel is not told, so no selection event is raised and
    // only the start of the sequence is under test.
    layout("L3")->selectedPanel = live;
    controller.cameraSequences().startSequenceByName("gate");  // names are exact
    EXPECT_TRUE(controller.hooks().sequences.panelSequences().empty());
    // One group is known, so index 0 is the only valid one. Unlike the index of a layout, an index
    // past the end is not wrapped around.
    controller.cameraSequences().startSequenceByIndex(1);
    EXPECT_TRUE(controller.hooks().sequences.panelSequences().empty());

    controller.cameraSequences().startSequenceByIndex(0);
    ASSERT_EQ(controller.hooks().sequences.panelSequences().size(), 1u);
    // The first camera of the group is on the panel at once, without waiting for the interval of
    // the sequence to pass.
    EXPECT_EQ(qobject_cast<TfoViewerPanelVideo*>(live)->deviceId, 7);

    controller.cameraSequences().stopSelectedPanelSequence();
    EXPECT_TRUE(controller.hooks().sequences.panelSequences().empty());
    layout("L3")->selectedPanel = nullptr;
}

}  // namespace

namespace {

// Takes apart the packet as the receiving client would: the command, the name of the monitor, then
// the enciphered layouts text. Reading it back proves the text holds the one layout that was shown
// and not the other four.
TEST_F(LayoutShowTest, AnotherClientsMonitorGetsTheLayoutEnciphered)
{
    vexor::test::TempDir dir;
    // Puts a key file for the test in place while it lives. The directory is declared before it
    // and is therefore removed after it.
    vexor::test::ScopedTestKeyFile keys(dir);
    controller.placement().showLayout(layout("L3"), &remote, true, true);

    ASSERT_EQ(remote.sent.size(), 1u);
    vms_common::network::TNVPacket packet{vms_common::network::NVStreamHandle()};
    ASSERT_TRUE(packet.setStream(vexor::test::golden::streamOf(remote.sent[0])));
    EXPECT_EQ(packet.commandId(), 0x400300F7u);
    // The other client finds its monitor by the name it gave it.
    std::string name;
    ASSERT_TRUE(packet.hasString(vms_common::network::kNVTextFieldId, name));
    EXPECT_EQ(name, "R1");
    const vms_common::network::NVItem* field = packet.findItem(0x40110014);
    ASSERT_NE(field, nullptr);
    // The field starts with a four-byte length, so anything shorter could not be read safely by
    // the loop below.
    ASSERT_GE(field->size, 4);
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        // Puts the length together from its lowest byte upwards, matching the order on the wire
        // and independent of the machine.
        length |= static_cast<uint32_t>(field->data[i]) << (8 * i);
    }
    // The field may be longer than its content because fields are padded to whole words. The
    // length therefore has to fit inside the field but need not fill it.
    ASSERT_LE(length + 4, static_cast<uint32_t>(field->size));
    const std::string sealed(reinterpret_cast<const char*>(field->data + 4), length);
    EXPECT_TRUE(crypto::hasEncryptedPrefix(sealed));
    // Deciphered with the site keys, the set both clients of a site share. An empty result would
    // mean that the text was sealed with another set or damaged.
    const std::optional<std::string> text = crypto::tryDecrypt(sealed, crypto::KeySet::site);
    ASSERT_TRUE(text.has_value());
    kova::TIniFile ini(nullptr, false);
    ini.setText(*text);
    EXPECT_EQ(ini.getSections(), std::vector<std::string>{"L3"});
    // The type of L3's only panel has to arrive, which shows that the panel keys travel with the
    // section and not only its header.
    EXPECT_EQ(ini.readInteger("L3", "Panel.1.Type", 0), 1);
    EXPECT_EQ(remote.layout(), layout("L3"));
    EXPECT_EQ(auditLines(), std::vector<std::string>{"anna;ShowLayout;Operator;Live;name=L3&monitorId=R1"});
    // The layout still reads from the layouts text.
    EXPECT_EQ(layout("L3")->iniFile, controller.hooks().layoutsIni);
}

// The last two arguments make a key file that lacks the site key. The layout is then held back and
// a log line names the layout and the monitor; it is not sent as plain text instead.
TEST_F(LayoutShowTest, WithoutASiteKeyNothingIsSent)
{
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys(dir, true, false);
    controller.placement().showLayout(layout("L3"), &remote, true, true);
    EXPECT_TRUE(remote.sent.empty());
    EXPECT_TRUE(capture->contains("Layout 'L3' not sent to monitor 'R1': no site key"));
}

// A monitor window's menu and the top bar's monitor selector name the monitor by its tag and the layout by its
// tag text; a decoder still refuses a layout without a live panel.
TEST_F(LayoutShowTest, AChoiceByTagsShowsTheLayoutOnThatMonitor)
{
    // One row per choice: the trace name, the tag that was asked for, the layout, whether M2 is
    // out of use, and the monitor that should end up with the layout, or null for none.
    struct Case {
        const char* name;
        QString monitorTag;
        std::string layoutName;
        bool inactive;
        RecordingMonitor* shownOn;
    };
    // Tag and identifier are different names of a monitor: tag-M2 finds M2 here, id-M2 does not. A
    // tag match alone is not enough either, as a monitor out of use takes nothing.
    const std::vector<Case> cases = {
        {"the monitor's tag", "tag-M2", "L2", false, &m2},
        {"its identifier is no tag", "id-M2", "L2", false, nullptr},
        {"an unknown tag", "tag-M9", "L2", false, nullptr},
        {"a monitor not in use", "tag-M2", "L2", true, nullptr},
        {"a decoder takes a layout with a live panel", "tag-D1", "L3", false, &decoder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties each monitor before the next row. L2 appears in several rows, so a layout left
        // over from an earlier row would otherwise look like a success.
        for (RecordingMonitor* monitor : all) {
            controller.placement().setMonitorLayout(nullptr, monitor, false);
        }
        m2.active = !c.inactive;
        controller.placement().showLayoutOnTaggedMonitor(c.monitorTag, layout(c.layoutName)->getTagText());
        // Looks at every monitor and not just the expected one, so a layout that landed on a wrong
        // monitor is caught too.
        for (RecordingMonitor* monitor : all) {
            EXPECT_EQ(monitor->layout(), monitor == c.shownOn ? layout(c.layoutName) : nullptr) << monitor->name();
        }
    }
    m2.active = true;
    // An unknown layout tag shows nothing; the decoder check refuses a layout without a live panel.
    controller.placement().setMonitorLayout(nullptr, &decoder, false);
    // Emptying the monitors raises events as well; they are dropped here so that the single
    // warning is the whole list.
    events.clear();
    controller.placement().showLayoutOnTaggedMonitor("tag-M2", "no-such-tag");
    controller.placement().showLayoutOnTaggedMonitor("tag-D1", layout("L1")->getTagText());
    EXPECT_EQ(m2.layout(), nullptr);
    EXPECT_EQ(decoder.layout(), nullptr);
    EXPECT_EQ(events, std::vector<std::string>{"warning Layout is not compatible with the decoder"});
}

class LayoutMonitorRemovalRemote : public TLayoutRemote {
public:
    ILayoutMonitorView* remoteMonitor() const override { return mirrored; }
    void relaySelectDevice(uint64_t, int32_t, int, const std::string&) override {}
    void relaySequence(const std::string&, int, const std::string&) override {}
    void relayState(bool) override {}
    void setRemoteKovaMonitor(ILayoutMonitorView* monitor) override { mirrored = monitor; }
    bool isBusy() const override { return false; }
    QWidget* overlayWidget() const override { return nullptr; }
    void sendRemoteAction(const std::string&, const std::string&) override {}

    ILayoutMonitorView* mirrored = nullptr;  // Not owned.
};

// Two independent effects of a monitor's removal are checked: the mirror is dropped only if it
// shows that very monitor, and the owner hears of each removed monitor as its tag and address with
// its identifier.
TEST_F(LayoutShowTest, ARemovedMonitorIsNoLongerMirroredAndTheOwnerHearsItsTitleAndIdentifier)
{
    auto owned = std::make_unique<LayoutMonitorRemovalRemote>();
    // The controller takes over the object below, so the test keeps a plain pointer to look at it.
    // It is good as long as the controller keeps the remote layout.
    LayoutMonitorRemovalRemote* mirror = owned.get();
    controller.setRemoteLayout(std::move(owned));
    std::vector<std::string> removed;
    controller.monitorRemoving(&remote);  // nobody listens yet: only the mirror is checked
    controller.hooks().onMonitorRemoved = [&](const std::string& title, const std::string& monitorId) {
        removed.push_back(title + " | " + monitorId);
    };
    remote.address_ = "10.0.0.12";
    mirror->mirrored = &remote;
    // Removing the decoder must leave the mirror alone, since the mirror shows R1; only the next
    // call, for R1 itself, sets it to null.
    controller.monitorRemoving(&decoder);
    EXPECT_EQ(mirror->mirrored, &remote);
    controller.monitorRemoving(&remote);
    EXPECT_EQ(mirror->mirrored, nullptr);
    // A null monitor is accepted and reported to nobody, so the list below has two entries and not
    // three.
    controller.monitorRemoving(nullptr);
    EXPECT_EQ(removed, (std::vector<std::string>{"tag-D1 @ 10.0.0.9 | id-D1", "tag-R1 @ 10.0.0.12 | id-R1"}));
}

// Reading the layouts again deletes every panel: the owner hears of it first, while the old layouts still exist.
TEST_F(LayoutShowTest, ReadingTheLayoutsAgainTellsTheOwnerBeforeTheLayoutsGo)
{
    controller.placement().showLayout(layout("L3"), &m1, false, false);
    int resets = 0;
    TLayout* shownAtReset = nullptr;
    controller.hooks().layoutsReset = [&] {
        ++resets;
        shownAtReset = m1.layout();
    };
    // Kept only to compare addresses. The layout is deleted by the next line, so the pointer must
    // not be followed after it.
    TLayout* before = layout("L3");
    controller.layoutsStore().setText(fiveLayouts());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(shownAtReset, before);
    EXPECT_EQ(m1.layout(), nullptr);
}

}  // namespace

namespace {

// One panel line set of a layout section: "Panel.<n>.<key>=<value>".
std::string panelKeys(int number, int type)
{
    const std::string p = "Panel." + std::to_string(number) + ".";
    return p + "Left=" + std::to_string(number * 100) + "\r\n" + p + "Top=0\r\n" + p + "Width=90\r\n" + p +
           "Height=90\r\n" + p + "Type=" + std::to_string(type) + "\r\n" + p + "Id=" + std::to_string(number) + "\r\n";
}

// The position in the type list gives the panel number: with {1, 2, 4}, panel 3 has type 4. The
// panel count is taken from the list, so the two cannot disagree.
std::string layoutSection(const std::string& name, const std::string& id, const std::vector<int>& types)
{
    std::string text =
        "[" + name + "]\r\nid=" + id + "\r\nVersion=2\r\nPanelCount=" + std::to_string(types.size()) + "\r\n";
    for (size_t i = 0; i < types.size(); ++i) {
        text += panelKeys(static_cast<int>(i) + 1, types[i]);
    }
    // The closing blank line is two characters long. One test inserts more keys just before those
    // two characters, which keeps them inside this section.
    return text + "\r\n";
}

// Desk (D-1): live, playback, target, timeline, playback. Side (S-1): playback, timeline. Full Screen (F-1):
// playback, timeline. Desk is on M1 (selected), Side on M2; Full Screen is shown by the tests that need it.
class PanelDeviceTest : public LayoutShowTest {
protected:
    // Runs after the base constructor, so the setText call here replaces the five layouts L1 to
    // L5. M1 is still the selected monitor, which makes Desk the active layout.
    PanelDeviceTest()
    {
        controller.layoutsStore().setText(layoutSection("Desk", "D-1", {1, 2, 4, 28, 2}) +
                                          layoutSection("Side", "S-1", {2, 28}) +
                                          layoutSection("Full Screen", "F-1", {2, 28}));
        // Four cameras on two servers, with device 7 on both, so a test can tell whether the
        // server id is honoured. Their order matters too: it is what the camera numbers 1 to 4
        // count.
        for (auto [server, device] : std::vector<std::pair<uint64_t, int>>{{12, 7}, {12, 8}, {12, 9}, {13, 7}}) {
            auto* record = new vms_common::kova_core_client::TDeviceSettings();
            record->serverId = server;
            record->id->setValue(device);
            record->CameraName->setText("cam " + std::to_string(server) + "/" + std::to_string(device));
            devices.add(record);
        }
        controller.hooks().deviceList = &devices;
        controller.placement().showLayout(layout("Desk"), &m1, true, true);
        controller.placement().showLayout(layout("Side"), &m2, true, true);
        // Drops the audit lines of the two showings, so that each test starts with an empty audit
        // log.
        capture->clear();
    }
    // Repeats the steps of the base destructor because the device list belongs to this class and
    // is destroyed before the base destructor runs. The layouts have to be gone while the list
    // still exists; the base then repeats the steps on empty lists.
    ~PanelDeviceTest() override
    {
        controller.hooks().monitors.clear();
        controller_test::releaseMonitorLayouts(all);
        controller.clearLayouts();
    }
    // Finds a panel by its number, which starts at 1, unlike getPanel, which takes an index from
    // 0. The result is null if the panel is of another kind; a target panel counts as a video
    // panel here.
    TfoViewerPanelVideo* video(const std::string& name, int number)
    {
        return qobject_cast<TfoViewerPanelVideo*>(layout(name)->panels.findByNumber(number));
    }
    TfoViewerPanelTimeline* timeline(const std::string& name, int number)
    {
        return qobject_cast<TfoViewerPanelTimeline*>(layout(name)->panels.findByNumber(number));
    }
    // Each row as server and device, in the timeline's own order, so that tests also notice a
    // camera that is listed twice.
    static std::vector<std::string> rows(const TfoViewerPanelTimeline* panel)
    {
        std::vector<std::string> found;
        for (const auto& row : panel->timelineState().cameras) {
            found.push_back(std::to_string(row.serverId) + "/" + std::to_string(row.deviceId));
        }
        return found;
    }
    // Puts a whole new rights record in place, with just this right set as asked; the controller
    // sees the change because it reads the record from the hooks.
    void grantViewerManagement(bool on)
    {
        auto rights = std::make_shared<vms_common::kova_core_client::OperatorRights>(std::string(), std::string(), 0);
        rights->viewerManagement = on;
        controller.hooks().settings = rights;
    }

    vms_common::kova_core_client::TDeviceSettingsList devices{true, true};
};

// The layout is named by its id, not by its section name, and the panel by its number from 1.
struct CameraDropCase {
    const char* what;
    std::string layoutId;
    int panelNumber;
    // Empty: nothing happens.
    std::string auditLine;
};

// The address of a drop must fit exactly: an id in other case, a layout on no screen and a panel
// that does not exist are all passed over silently. A target panel is refused although it is a
// video panel by class, since its camera comes from actions.
TEST_F(PanelDeviceTest, ADroppedCameraGoesOnlyToAVideoPanelOfALayoutShownOnAScreen)
{
    const std::vector<CameraDropCase> cases = {
        {"live panel", "D-1", 1, "anna;SelectDevice;Operator;Live;LayoutId=D-1,PanelId=1,ServerId=12,DeviceId=8"},
        {"playback panel of the other screen", "S-1", 1,
         "anna;SelectDevice;Operator;Live;LayoutId=S-1,PanelId=1,ServerId=12,DeviceId=8"},
        {"ids are exact", "d-1", 1, ""},
        {"a layout on no screen", "F-1", 1, ""},
        {"no such panel", "D-1", 9, ""},
        {"no panel number", "D-1", 0, ""},
        {"target panel", "D-1", 3, ""},
        {"timeline panel", "D-1", 4, ""},
    };
    for (const CameraDropCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the camera of each video panel in all layouts, so that a device 8 found
        // afterwards can only come from the drop of this row.
        for (TLayout* each : controller.hooks().layouts) {
            for (TfoViewerPanel* panel : each->panels) {
                if (auto* v = qobject_cast<TfoViewerPanelVideo*>(panel)) {
                    v->serverId = 0;
                    v->deviceId = 0;
                }
            }
        }
        capture->clear();
        controller.panelDevices().setDeviceOnPanelNumber(c.layoutId, c.panelNumber, 12, 8);
        // Counts over all layouts. One means that the camera reached exactly one panel, which a
        // check of the named panel alone would not show.
        int assigned = 0;
        for (TLayout* each : controller.hooks().layouts) {
            for (TfoViewerPanel* panel : each->panels) {
                auto* v = qobject_cast<TfoViewerPanelVideo*>(panel);
                assigned += v != nullptr && v->deviceId == 8 ? 1 : 0;
            }
        }
        if (c.auditLine.empty()) {
            EXPECT_TRUE(auditLines().empty());
            EXPECT_EQ(assigned, 0);
        } else {
            EXPECT_EQ(auditLines(), std::vector<std::string>{c.auditLine});
            EXPECT_EQ(assigned, 1);
        }
    }
}

// The audit line is left out only when the panel really streams the camera already, which takes
// both the same ids and a viewer. The same ids without a viewer count as a new request and are
// written again.
TEST_F(PanelDeviceTest, TheCameraAPanelAlreadyStreamsWritesNoAuditLine)
{
    TfoViewerPanelVideo* live = video("Desk", 1);
    // The largest 64-bit server id is used to show that it passes through the assignment and the
    // audit text unsigned; a signed conversion would print -1.
    controller.panelDevices().setDeviceOnPanel(UINT64_MAX, 7, 0, 0, "");
    EXPECT_EQ(auditLines(), std::vector<std::string>{"anna;SelectDevice;Operator;Live;LayoutId=D-1,PanelId=1,"
                                                     "ServerId=18446744073709551615,DeviceId=7"});
    EXPECT_EQ(live->serverId, UINT64_MAX);

    // Without a viewer the panel does not stream it yet: asked again, it is asked again.
    controller.panelDevices().setDeviceOnPanel(UINT64_MAX, 7, 0, 0, "");
    EXPECT_EQ(auditLines().size(), 2u);

    // A bare viewer made for display type 1 is enough to make the panel count as streaming. It is
    // removed at the end, since no media service stands behind it.
    live->deviceViewer = std::make_shared<vms_common::kova_core_client::TDeviceViewer>(1);
    controller.panelDevices().setDeviceOnPanel(UINT64_MAX, 7, 0, 0, "");
    EXPECT_EQ(auditLines().size(), 2u);
    live->deviceViewer.reset();
}

// Shows how a panel is chosen: index -1 means the selected panel, an index from 0 names one
// directly, so that 4 is panel number 5, and the number 0 means none was given. An empty layout id
// stands for the active layout.
TEST_F(PanelDeviceTest, TheSelectedPanelOrTheIndexNamesThePanelWhenNoNumberIsGiven)
{
    layout("Desk")->selectedPanel = layout("Desk")->getPanel(1);
    controller.panelDevices().setDeviceOnPanel(12, 9, -1, 0, "");
    EXPECT_EQ(video("Desk", 2)->deviceId, 9);
    controller.panelDevices().setDeviceOnSelectedPanel(13, 7);
    EXPECT_EQ(video("Desk", 2)->serverId, 13u);
    controller.panelDevices().setDeviceOnPanel(12, 8, 4, 0, "D-1");
    EXPECT_EQ(video("Desk", 5)->deviceId, 8);
    layout("Desk")->selectedPanel = nullptr;

    controller.panelDevices().setDeviceOnSelectedPanel(12, 7);  // nothing selected
    EXPECT_EQ(auditLines().size(), 3u);
}

// The synchroniser's reports run at once on the test's thread, which is the one that raises them here.
class InlineReports : public MessagePoster {
public:
    InlineReports() { setMessagePoster(this); }
    ~InlineReports() override { setMessagePoster(nullptr); }
    // Copying is ruled out because the poster is registered by address: a copy's destructor would
    // take the registration away from the original.
    InlineReports(const InlineReports&) = delete;
    InlineReports& operator=(const InlineReports&) = delete;
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        // Answers false for the other message codes, so the caller learns that such a message was
        // not taken.
        if (code != kPlaybackPostFunction) {
            return false;
        }
        (*std::static_pointer_cast<std::function<void()>>(object))();
        return true;
    }
};

// The order of the actions is the point: the stop is sent while the panel still has camera 7 and
// the start when it has camera 9. A start before the change would play the old camera.
TEST_F(PanelDeviceTest, ADropOnAPlaybackPanelWhilePlaybackRunsStopsItAroundTheChangeAndStartsItAgain)
{
    // What the remote saw, with the camera the playback panel had at that moment.
    struct Sent : vms_common::kova_core_client::IRemoteActionSender {
        // Notes the panel's camera at the moment of the call, which turns a list of action names
        // into a record of what happened before and after the change.
        void sendRemoteAction(const std::string& action, const std::string&) override
        {
            actions.push_back(action + " " + std::to_string(panel->deviceId));
        }
        TfoViewerPanelVideo* panel = nullptr;
        std::vector<std::string> actions;
    } sent;
    // Must be set before any action is sent, as the recorder follows this pointer each time.
    sent.panel = video("Desk", 2);
    InlineReports reports;
    auto clock = std::make_shared<vexor::test::playback::ManualClock>(45444.5);
    auto sync = std::make_shared<vms_common::kova_core_client::TPlaybackSynchronizer>(nullptr, clock);
    playbacks[0].setPlaybackSynchronizer(sync);
    playbacks[0].setRemote(std::make_shared<vms_common::kova_core_client::PlaybackRemote>(&sent));
    controller.panelDevices().setDeviceOnPanelNumber("D-1", 2, 12, 7);
    // Reports the playing state by hand, as the synchroniser would when playback has started; the
    // controller then takes playback as running.
    sync->playingChanged(true);
    ASSERT_TRUE(playbacks[0].playing());
    // The first camera may have caused actions of its own. They are dropped, so that the
    // comparison holds only those of the change.
    sent.actions.clear();

    controller.panelDevices().setDeviceOnPanelNumber("D-1", 2, 12, 9);

    EXPECT_EQ(video("Desk", 2)->deviceId, 9);
    EXPECT_EQ(sent.actions, (std::vector<std::string>{"stopplayback 7", "startplayback 9"}));

    // A stopped playback is only refreshed: a new camera does not start it.
    playbacks[0].stopPlayback();
    ASSERT_FALSE(playbacks[0].playing());
    sent.actions.clear();
    controller.panelDevices().setDeviceOnPanelNumber("D-1", 2, 12, 8);
    EXPECT_EQ(video("Desk", 2)->deviceId, 8);
    // Looks for the start alone and allows other actions, since a stopped playback may still be
    // refreshed for the new camera.
    EXPECT_EQ(std::count(sent.actions.begin(), sent.actions.end(), "startplayback 8"), 0);
    // The remote holds a pointer to a local of this test, while the playback controller belongs to
    // the fixture and lives longer.
    playbacks[0].setRemote(nullptr);
}

// The first three flags describe the situation, the last one whether the change has to be marked
// and reported for saving.
struct CameraMarkCase {
    const char* what;
    bool editMode;
    bool viewerManagement;
    bool received;
    bool reported;
};

// A camera choice counts as a change of the layout in edit mode or with the viewer management
// right. For a layout received from another client it does not, even with the right, because that
// layout is not this client's to save.
TEST_F(PanelDeviceTest, AnOperatorsCameraChoiceIsReportedForSavingOnlyWhenLayoutsMayChange)
{
    const std::vector<CameraMarkCase> cases = {
        {"plain operator", false, false, false, false},
        {"viewer management", false, true, false, true},
        {"edit mode", true, false, false, true},
        {"received layout", false, true, true, false},
    };
    for (const CameraMarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        controller.hooks().editMode = c.editMode;
        grantViewerManagement(c.viewerManagement);
        TLayout* desk = layout("Desk");
        if (c.received) {
            // The same object is in two lists for the length of this row. It has to leave the
            // received list again before that list could treat it as its own.
            controller.hooks().receivedLayouts.Add(desk);
        }
        std::vector<bool> reports;
        controller.hooks().onLayoutsChanged = [&reports](bool changed) { reports.push_back(changed); };
        controller.hooks().layoutsChanged = false;
        // Makes the drop below a real change in each row; after the first row the panel would
        // otherwise have camera 12/7 already.
        video("Desk", 1)->serverId = 0;

        controller.panelDevices().setDeviceOnPanelNumber("D-1", 1, 12, 7);

        EXPECT_EQ(controller.hooks().layoutsChanged, c.reported);
        EXPECT_EQ(reports, c.reported ? std::vector<bool>{true} : std::vector<bool>{});
        controller.hooks().onLayoutsChanged = nullptr;
        if (c.received) {
            // Owned by the layouts list: taken back out without deleting it.
            controller.hooks().receivedLayouts.erase(controller.hooks().receivedLayouts.begin() +
                                                     controller.hooks().receivedLayouts.IndexOf(desk));
        }
    }
    controller.hooks().editMode = false;
}

// A timeline lists the playback cameras of one playback controller, over all screens. With Desk's
// panel 5 and Side's timeline moved to controller 1, Desk's timeline shows 12/7 and 12/8, and
// Side's shows 12/8, the latter from Desk's panel.
TEST_F(PanelDeviceTest, TimelinesListThePlaybackCamerasOfTheirControllerFromEveryScreenOnce)
{
    // A video panel keeps its playback controller in viewerId, a timeline keeps its own in
    // playbackGroup. The two have to match for a camera to be listed.
    video("Desk", 5)->viewerId = 1;
    timeline("Side", 2)->playbackGroup = 1;
    controller.panelDevices().setDeviceOnPanelNumber("D-1", 2, 12, 7);  // index 0
    controller.panelDevices().setDeviceOnPanelNumber("D-1", 5, 12, 8);  // index 1
    controller.panelDevices().setDeviceOnPanelNumber("D-1", 1, 12, 9);  // live: on no timeline
    controller.panelDevices().setDeviceOnPanelNumber("S-1", 1, 12, 8);  // index 0, the same camera as Desk's index 1
    EXPECT_EQ(rows(timeline("Desk", 4)), (std::vector<std::string>{"12/7", "12/8"}));
    EXPECT_EQ(rows(timeline("Side", 2)), (std::vector<std::string>{"12/8"}));

    // The timelines' records keep the speed of their own controller.
    playbacks[1].setPlaybackSpeed(5);
    // Moves Side's panel to controller 1. The drop after it rebuilds both timelines: 12/8 leaves
    // Desk's list, and 13/7 joins Side's.
    video("Side", 1)->viewerId = 1;
    controller.panelDevices().setDeviceOnPanelNumber("S-1", 1, 13, 7);
    // The cached record is found by the timeline's tag, and its speed has to come from the
    // controller of that timeline: 5 for Side, while Desk's keeps the speed of controller 0.
    EXPECT_EQ(PanelStateCache::instance().timelines[timeline("Side", 2)->tag].speed, 5);
    EXPECT_EQ(PanelStateCache::instance().timelines[timeline("Desk", 4)->tag].speed, playbacks[0].speed());
    EXPECT_NE(playbacks[0].speed(), 5);
    EXPECT_EQ(rows(timeline("Desk", 4)), (std::vector<std::string>{"12/7"}));
    EXPECT_EQ(rows(timeline("Side", 2)), (std::vector<std::string>{"12/8", "13/7"}));
}

// The rule works in one direction only. The timeline of the layout named Full Screen leaves out
// Desk's camera, but Desk's timeline does list 13/7, the camera of the full-screen layout on the
// other monitor.
TEST_F(PanelDeviceTest, AFullScreenLayoutsTimelineListsOnlyItsOwnPlaybackCameras)
{
    controller.panelDevices().setDeviceOnPanelNumber("D-1", 2, 12, 7);
    controller.placement().showLayout(layout("Full Screen"), &m2, true, true);
    controller.panelDevices().setDeviceOnPanelNumber("F-1", 1, 13, 7);
    EXPECT_EQ(rows(timeline("Full Screen", 2)), (std::vector<std::string>{"13/7"}));
    EXPECT_EQ(rows(timeline("Desk", 4)), (std::vector<std::string>{"12/7", "13/7"}));
}

}  // namespace

namespace {

// The media service as the audio switch sees it: what it was asked to switch.
class AudioSwitchMedia : public vms_common::kova_core_client::IMediaService {
public:
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> start(vms_common::kova_core::StreamRequest&) override
    {
        return {};
    }
    void releaseDevice(uint64_t, int32_t, int32_t) override {}
    // Writes each switch as one string with camera, mode and state, so that a test can compare the
    // whole sequence at once.
    void enableAudio(uint64_t serverId, int32_t deviceId, int32_t displayType, bool on) override
    {
        switched.push_back(std::to_string(serverId) + "/" + std::to_string(deviceId) + " mode " +
                           std::to_string(displayType) + (on ? " on" : " off"));
    }
    void selectAudioViewer(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>&) override {}
    void setPlaybackAudio(bool) override {}
    vms_common::kova_core_client::DateTimeRange getDateTimeRange() override { return {}; }
    void beginUpdate() override {}
    void endUpdate(vms_common::kova_core_client::StreamRequestServerMap&) override {}
    std::vector<std::string> switched;
};

using LayoutEventsTest = PanelDeviceTest;

// Each event a layout raises, as the wired controller answers it.
struct LayoutEventCase {
    const char* what;
    std::function<void(TLayout* desk)> raise;
    std::function<void()> check;
};

// Calls the layout's slots as its panels would and checks the effect in the controller or in the
// owner's hooks. A slot wired to the wrong handler shows up as the wrong effect, which a check for
// a filled slot alone would not reveal.
TEST_F(LayoutEventsTest, EveryWiredEventReachesTheController)
{
    std::vector<std::string> told;
    controller.hooks().onLiveVideoPanelAdded = [&told](TfoViewerPanelVideo* panel) {
        told.push_back("video added " + panel->name);
    };
    controller.hooks().onLiveVideoPanelRemoved = [&told](TfoViewerPanelVideo*) { told.emplace_back("video removed"); };
    controller.hooks().onTargetPanelAdded = [&told](TfoViewerPanelTarget*) { told.emplace_back("target added"); };
    controller.hooks().onTargetPanelRemoved = [&told](TfoViewerPanelTarget*) { told.emplace_back("target removed"); };
    controller.hooks().onViewerAttached = [&told](const TLayout::DeviceViewerPtr& viewer) {
        told.push_back(std::string("attached ") + (viewer ? "viewer" : "none"));
    };
    controller.hooks().onViewerReleased = [&told](const TLayout::DeviceViewerPtr&) { told.emplace_back("released"); };
    std::vector<std::string> macros;
    controller.hooks().executeMacro = [&macros](const std::string& name) { macros.push_back(name); };
    TLayout* desk = layout("Desk");
    controller.assignLayoutEvents(desk);  // a second time changes nothing

    const std::vector<LayoutEventCase> cases = {
        {"device dropped on a panel", [](TLayout* l) { l->callbacks().onDeviceDropped("D-1", 1, 12, 8); },
         [&] { EXPECT_EQ(video("Desk", 1)->deviceId, 8); }},
        {"device dropped for a layout on no screen",
         [](TLayout* l) { l->callbacks().onDeviceDropped("F-1", 1, 12, 9); },
         [&] {
             EXPECT_EQ(video("Desk", 1)->deviceId, 8);
             EXPECT_EQ(video("Full Screen", 1), nullptr);  // never shown, never loaded
         }},
        {"device chosen from a list",
         [&](TLayout* l) {
             // A device chosen from a list goes to the selected panel, so panel 5 is selected just
             // for the call. Desk's panel 1 must keep its camera for the rows that follow.
             l->selectedPanel = l->panels.findByNumber(5);
             l->callbacks().onDeviceListDeviceChosen(13, 7);
             l->selectedPanel = nullptr;
         },
         [&] { EXPECT_EQ(video("Desk", 5)->serverId, 13u); }},
        {"device name", [](TLayout*) {},
         [&] {
             EXPECT_EQ(desk->callbacks().deviceNameQuery(12, 9), "cam 12/9");
             EXPECT_EQ(desk->callbacks().deviceNameQuery(14, 1), "");
         }},
        {"device list filled", [](TLayout*) {},
         [&] {
             vms_common::kova_core_client::TDeviceSettingsList list(true, false);
             desk->callbacks().onDeviceListRequest(&list);
             EXPECT_EQ(list.count(), 0);  // no server is known yet
             // Every device of every server, whatever the merged list holds.
             vms_common::kova_core_client::TKovaServerList servers(true);
             for (uint64_t id : {12u, 13u}) {
                 auto* session = new vms_common::kova_core_client::TKovaServer();
                 session->serverId = id;
                 for (int device = 1; device <= 2; ++device) {
                     auto* record = new vms_common::kova_core_client::TDeviceSettings();
                     record->serverId = id;
                     // Gives devices 13 and 14 on server 12, and 14 and 15 on server 13. Device 14
                     // is on both, so a count of four shows that cameras are told apart by server
                     // and device together.
                     record->id->setValue(device + static_cast<int>(id));
                     session->Lists().devices->add(record);
                 }
                 servers.AddServer(session);
             }
             // The server list is local to this check and is taken out of the hooks again right
             // after the request.
             controller.hooks().servers = &servers;
             desk->callbacks().onDeviceListRequest(&list);
             controller.hooks().servers = nullptr;
             EXPECT_EQ(list.count(), 4);
             EXPECT_NE(list.find(13, 15), nullptr);
         }},
        {"button pressed", [](TLayout* l) { l->callbacks().onButtonPressed("Desk.b1"); },
         [&] {
             EXPECT_EQ(macros, std::vector<std::string>{"Desk.b1"});
             EXPECT_EQ(auditLines().back(), "anna;PressButton;Operator;Live;MacroName=Desk.b1");
         }},
        {"selection allowed while the layout manager is open",
         [&](TLayout*) { controller.hooks().layoutManagerMode = true; },
         [&] {
             EXPECT_TRUE(desk->callbacks().designViewQuery());
             controller.hooks().layoutManagerMode = false;
             EXPECT_FALSE(desk->callbacks().designViewQuery());
         }},
        {"video panel added", [&](TLayout* l) { l->callbacks().onLivePanelAdded(video("Desk", 1)); },
         [&] { EXPECT_EQ(told.back(), "video added " + video("Desk", 1)->name); }},
        {"target panel removed", [](TLayout* l) { l->callbacks().onTargetPanelRemoved(nullptr); },
         [&] { EXPECT_EQ(told.back(), "target removed"); }},
        {"viewer started",
         [](TLayout* l) {
             l->callbacks().onViewerStarted(std::make_shared<vms_common::kova_core_client::TDeviceViewer>(1));
         },
         [&] { EXPECT_EQ(told.back(), "attached viewer"); }},
        {"viewer stopped", [](TLayout* l) { l->callbacks().onViewerStopped(nullptr); },
         [&] { EXPECT_EQ(told.back(), "released"); }},
    };
    for (const LayoutEventCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.raise(desk);
        c.check();
    }

    // Without a macro runner a pressed button does nothing and writes no audit line either, so the
    // log does not claim a macro that did not run. The hook is looked up at the moment of the
    // press.
    controller.hooks().executeMacro = nullptr;
    const size_t lines = auditLines().size();
    desk->callbacks().onButtonPressed("Desk.b2");
    EXPECT_EQ(auditLines().size(), lines);
    // The layouts outlive this test's records: their panels report their removal later.
    controller.hooks().onLiveVideoPanelAdded = nullptr;
    controller.hooks().onLiveVideoPanelRemoved = nullptr;
    controller.hooks().onTargetPanelAdded = nullptr;
    controller.hooks().onTargetPanelRemoved = nullptr;
    controller.hooks().onViewerAttached = nullptr;
    controller.hooks().onViewerReleased = nullptr;
}

// Two slots with different rules. A zoom counts as a change only with the viewer management right,
// while a changed panel is marked in any case; telling the owner needs the right for both.
TEST_F(LayoutEventsTest, ChangesAreReportedForSavingAsTheRightsAllow)
{
    std::vector<bool> reports;
    controller.hooks().onLayoutsChanged = [&reports](bool changed) { reports.push_back(changed); };
    TLayout* desk = layout("Desk");

    desk->callbacks().onVideoPanelChanged();  // a zoom: only with the right
    EXPECT_FALSE(controller.hooks().layoutsChanged);
    desk->callbacks().onPanelChanged();  // always marked; reported only with the right
    EXPECT_TRUE(controller.hooks().layoutsChanged);
    EXPECT_TRUE(reports.empty());

    grantViewerManagement(true);
    // Clears the mark left by the first half, so that the check below shows what the zoom alone
    // does.
    controller.hooks().layoutsChanged = false;
    desk->callbacks().onVideoPanelChanged();
    EXPECT_TRUE(controller.hooks().layoutsChanged);
    EXPECT_EQ(reports, std::vector<bool>{true});
    controller.hooks().onLayoutsChanged = nullptr;
}

// One panel is selected at a time over all screens, although each layout remembers its own
// selected panel. Selecting Side's timeline takes the mark from Desk's live panel, and the owner
// hears an empty viewer as a timeline has no video.
TEST_F(LayoutEventsTest, OnlyTheNewlySelectedPanelStaysMarkedOverAllScreens)
{
    std::vector<TLayout::DeviceViewerPtr> selected;
    controller.hooks().onViewerSelected = [&selected](const TLayout::DeviceViewerPtr& viewer) {
        selected.push_back(viewer);
    };
    TLayout* desk = layout("Desk");
    TLayout* side = layout("Side");
    TfoViewerPanelVideo* deskLive = video("Desk", 1);
    // The viewer is given before the panel is selected, since the report to the owner carries the
    // viewer the panel has at that moment.
    deskLive->deviceViewer = std::make_shared<vms_common::kova_core_client::TDeviceViewer>(1);
    // A video panel selects itself: its layout hears it and reports it.
    deskLive->setSelected(true);
    EXPECT_EQ(desk->selectedPanel, deskLive);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], deskLive->viewer());
    EXPECT_TRUE(deskLive->selected);

    TfoViewerPanel* sideTimeline = side->panels.findByNumber(2);
    sideTimeline->setSelected(true);
    EXPECT_EQ(side->selectedPanel, sideTimeline);
    EXPECT_FALSE(deskLive->selected);
    EXPECT_TRUE(sideTimeline->selected);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[1], nullptr);  // no video: an empty viewer

    // Raised through the slot and not by the panel. The owner gets a third report with an empty
    // viewer, so it can stop what belonged to the earlier selection.
    side->callbacks().onPanelDeselected(sideTimeline);
    EXPECT_FALSE(sideTimeline->selected);
    EXPECT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[2], nullptr);
    desk->selectedPanel = nullptr;
    side->selectedPanel = nullptr;
    deskLive->deviceViewer.reset();
    controller.hooks().onViewerSelected = nullptr;
}

// Only one source is heard at a time: each request first switches off the audio panels on all
// screens and then passes the request on. The display type of the panel becomes the service's
// mode, 21 giving mode 1 and 22 giving mode 2.
TEST_F(LayoutEventsTest, AudioIsSwitchedOffOnEveryScreenBeforeTheNewSourcePlays)
{
    controller.layoutsStore().setText(layoutSection("Desk", "D-1", {1, 21}) + layoutSection("Side", "S-1", {22}));
    controller.placement().showLayout(layout("Desk"), &m1, true, true);
    controller.placement().showLayout(layout("Side"), &m2, true, true);
    auto media = std::make_shared<AudioSwitchMedia>();
    controller.hooks().mediaService = media;
    auto* live = qobject_cast<TfoViewerPanelAudioLive*>(layout("Desk")->panels.findByNumber(2));
    auto* recorded = qobject_cast<TfoViewerPanelAudioPlayback*>(layout("Side")->panels.findByNumber(1));
    ASSERT_NE(live, nullptr);
    ASSERT_NE(recorded, nullptr);
    // Both panels are marked as playing by hand, so that the request from Side has something to
    // switch off on its own screen and on the other.
    live->audioOn = true;
    recorded->audioOn = true;

    layout("Side")->callbacks().onAudioRequest(12, 7, static_cast<TLayout::DisplayType>(22), true);
    EXPECT_FALSE(live->audioOn);
    EXPECT_FALSE(recorded->audioOn);
    layout("Desk")->callbacks().onAudioRequest(12, 8, static_cast<TLayout::DisplayType>(21), false);
    EXPECT_EQ(media->switched, (std::vector<std::string>{"12/7 mode 2 on", "12/8 mode 1 off"}));

    // Dropping the test's reference ends the service, so the controller must cope with a hook
    // whose service has gone. It still has to switch the panels off, as they would otherwise show
    // audio that nobody plays.
    media.reset();  // gone: the panels are still switched off, nothing else happens
    live->audioOn = true;
    layout("Desk")->callbacks().onAudioRequest(12, 8, static_cast<TLayout::DisplayType>(21), true);
    EXPECT_FALSE(live->audioOn);
}

// The first part checks that showing a layout enrols its timeline with a playback controller. The
// second follows a camera chosen on a timeline back to the panels that play it.
TEST_F(LayoutEventsTest, TimelinesJoinTheirPlaybackControllerAndHighlightingMarksTheFirstPlaybackPanel)
{
    const std::vector<TfoViewerPanelTimeline*>& joined = playbacks[0].timelines();
    EXPECT_NE(std::find(joined.begin(), joined.end(), timeline("Desk", 4)), joined.end());
    EXPECT_NE(std::find(joined.begin(), joined.end(), timeline("Side", 2)), joined.end());

    controller.panelDevices().setDeviceOnPanelNumber("D-1", 2, 12, 7);
    // Desk shows the same camera on panels 2 and 5. Only panel 2 may be marked, the first one in
    // the layout.
    controller.panelDevices().setDeviceOnPanelNumber("D-1", 5, 12, 7);
    controller.panelDevices().setDeviceOnPanelNumber("S-1", 1, 12, 7);
    // Each screen's first playback panel of the camera is marked in screen order; as a selected panel keeps
    // its mark on one screen only, the last screen's stays marked.
    std::vector<TfoViewerPanel*> marked;
    for (const char* name : {"Desk", "Side"}) {
        TLayout* shown = layout(name);
        // The old handler is copied into the new one before it is replaced, so the controller's
        // own work still runs after the note is taken. Without the forward call the marks on the
        // other screen would stay.
        shown->callbacks().onPanelSelected = [&marked,
                                              forward = shown->callbacks().onPanelSelected](TfoViewerPanel* panel) {
            marked.push_back(panel);
            forward(panel);
        };
    }
    layout("Side")->callbacks().onTimelineDeviceSelected(12, 7);
    EXPECT_EQ(marked, (std::vector<TfoViewerPanel*>{video("Desk", 2), video("Side", 1)}));
    EXPECT_FALSE(video("Desk", 2)->selected);
    EXPECT_FALSE(video("Desk", 5)->selected);
    EXPECT_TRUE(video("Side", 1)->selected);
}

}  // namespace

namespace {

using LayoutServicesTest = PanelDeviceTest;

// The playback keys follow the active layout: its name picks the controller, compared with its
// case, so "video tags" drives the first one. Faster and slower set a speed and do not add up:
// slower by 2 after 3 gives -2, not 1.
TEST_F(LayoutServicesTest, PlaybackKeysDriveTheControllerOfTheActiveLayout)
{
    struct KeyCase {
        const char* name;
        int driven;
    };
    const std::vector<KeyCase> cases = {{"Video Tags", 1}, {"video tags", 0}, {"Desk", 0}};
    TLayout* desk = layout("Desk");
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Renames the active layout in place, which is enough because the name is looked at for
        // each key. It gets its own name back after the loop.
        desk->sectionName = c.name;
        ASSERT_EQ(controller.playbackButtons().currentPlayback(), &playbacks[static_cast<size_t>(c.driven)]);
        const int before = playbacks[static_cast<size_t>(c.driven)].speed();
        controller.playbackButtons().playbackFaster(3);
        EXPECT_EQ(playbacks[static_cast<size_t>(c.driven)].speed(), 3);
        controller.playbackButtons().playbackSlower(2);
        EXPECT_EQ(playbacks[static_cast<size_t>(c.driven)].speed(), -2);
        // Both speeds are 0 at the start of each row, so this checks that the controller not
        // driven stays at 0.
        EXPECT_EQ(playbacks[static_cast<size_t>(1 - c.driven)].speed(), before == 0 ? 0 : before);
        playbacks[0].setPlaybackSpeed(0);
        playbacks[1].setPlaybackSpeed(0);
    }
    desk->sectionName = "Desk";

    // Without a selected monitor there is no active layout, and so no controller: the lookup gives
    // null and the key is dropped without an error.
    m1.selected = false;  // no active layout: no controller, nothing driven
    EXPECT_EQ(controller.playbackButtons().currentPlayback(), nullptr);
    controller.playbackButtons().playbackFaster(3);
    EXPECT_EQ(playbacks[0].speed(), 0);
}

// Camera numbers count the device list from 1, so with four devices 0 and 5 are refused. The
// number also needs a selected video panel, no edit mode and unblocked input; number 2 would bring
// server 12, so server 13 staying shows that each of these stops it.
TEST_F(LayoutServicesTest, ACameraNumberPutsThatDeviceOfTheListOnTheSelectedVideoPanel)
{
    TLayout* desk = layout("Desk");
    desk->selectedPanel = video("Desk", 1);
    controller.panelDevices().cameraByNumber(0);
    controller.panelDevices().cameraByNumber(5);
    EXPECT_EQ(video("Desk", 1)->deviceId, 0);

    controller.panelDevices().cameraByNumber(1);
    EXPECT_EQ(video("Desk", 1)->serverId, 12u);
    EXPECT_EQ(video("Desk", 1)->deviceId, 7);
    controller.panelDevices().cameraByNumber(4);
    EXPECT_EQ(video("Desk", 1)->serverId, 13u);

    controller.hooks().editMode = true;
    controller.panelDevices().cameraByNumber(2);
    controller.hooks().editMode = false;
    controller.hooks().inputBlocked = 1;
    controller.panelDevices().cameraByNumber(2);
    controller.hooks().inputBlocked = 0;
    EXPECT_EQ(video("Desk", 1)->serverId, 13u);

    desk->selectedPanel = desk->panels.findByNumber(4);  // a timeline
    controller.panelDevices().cameraByNumber(2);
    EXPECT_EQ(video("Desk", 1)->serverId, 13u);
    desk->selectedPanel = nullptr;
}

// Searches go through the monitors in their order and skip those not in use. The index handed back
// is the position in the full monitor list: with M1 out of use, Side's timeline is still found at
// 1 and not at 0.
TEST_F(LayoutServicesTest, SelectedAndTypedPanelsAreFoundOverTheScreensInUseInOrder)
{
    int monitorIndex = -1;
    EXPECT_EQ(controller.screens().findPanelOfType(28, monitorIndex), layout("Desk")->panels.findByNumber(4));
    EXPECT_EQ(monitorIndex, 0);
    m1.active = false;
    EXPECT_EQ(controller.screens().findPanelOfType(28, monitorIndex), layout("Side")->panels.findByNumber(2));
    EXPECT_EQ(monitorIndex, 1);
    EXPECT_EQ(controller.screens().findPanelOfType(10, monitorIndex), nullptr);
    m1.active = true;

    controller.panelDevices().setDeviceOnPanelNumber("S-1", 1, 12, 9);
    // Values no device here has. If they are still 99 after the call, the function wrote nothing,
    // which is how it says that no playback camera is selected.
    uint64_t serverId = 99;
    int32_t deviceId = 99;
    // Marks of both screens' panels (selecting one through the layout would unmark the other screen's).
    video("Desk", 1)->selected = true;  // a live panel comes first: nothing written
    controller.panelDevices().selectedPlaybackDevice(serverId, deviceId);
    EXPECT_EQ(serverId, 99u);
    // The argument is a panel type, 0 meaning any. The live panel is the first selected one, so a
    // search for playback panels finds none until Side's panel is marked as well.
    EXPECT_EQ(controller.screens().firstSelectedPanel(2), nullptr);
    video("Side", 1)->selected = true;
    EXPECT_EQ(controller.screens().firstSelectedPanel(2), video("Side", 1));
    EXPECT_EQ(controller.screens().firstSelectedPanel(0), video("Desk", 1));
    video("Desk", 1)->setSelected(false);
    controller.panelDevices().selectedPlaybackDevice(serverId, deviceId);
    EXPECT_EQ(serverId, 12u);
    EXPECT_EQ(deviceId, 9);
    video("Side", 1)->setSelected(false);
}

// 3D PTZ switched on in the live controls: every video panel of every screen's layout draws rectangles
// instead of steering; a layout on no screen is left as it is.
TEST_F(LayoutServicesTest, RegionDrawingReachesTheVideoPanelsOfEveryScreensLayoutOnly)
{
    TLayout* off = layout("Full Screen");
    // Loads the panels of a layout that is on no screen; otherwise it would have no panels and the
    // check that it is left alone would prove nothing.
    off->loadPanelsFromIni(true);
    // Collects whether rectangle drawing is on for each video panel, in panel order. The length of
    // the result also gives the number of video panels.
    const auto modes = [](TLayout* each) {
        std::vector<bool> found;
        for (TfoViewerPanel* panel : each->panels) {
            if (auto* shown = qobject_cast<TfoViewerPanelVideo*>(panel)) {
                found.push_back(shown->areaSelection().active());
            }
        }
        return found;
    };
    // Desk: live, playback, target and playback; Side and Full Screen: one playback panel each.
    const size_t desk = modes(layout("Desk")).size();
    ASSERT_GE(desk, 3U);
    ASSERT_EQ(modes(layout("Side")).size(), 1U);
    ASSERT_EQ(modes(off).size(), 1U);
    controller.panelDevices().setRegionDrawing(true);
    EXPECT_EQ(modes(layout("Desk")), std::vector<bool>(desk, true));
    EXPECT_EQ(modes(layout("Side")), std::vector<bool>(1, true));
    EXPECT_EQ(modes(off), std::vector<bool>(1, false));
    controller.panelDevices().setRegionDrawing(false);
    EXPECT_EQ(modes(layout("Desk")), std::vector<bool>(desk, false));
    EXPECT_EQ(modes(layout("Side")), std::vector<bool>(1, false));
}

// Only a live or playback panel named correctly is cleared. A target panel keeps its camera, a
// timeline has none, and an id in other case names no layout. The arguments are the layout id, an
// index from 0 or -1, and a number or 0.
TEST_F(LayoutServicesTest, ClearingAPanelLeavesTargetAndOtherPanelsAlone)
{
    controller.panelDevices().setDeviceOnPanelNumber("D-1", 1, 12, 7);
    TfoViewerPanelVideo* target = video("Desk", 3);
    target->serverId = 12;
    target->deviceId = 8;
    controller.panelDevices().clearPanel("D-1", -1, 3);
    EXPECT_EQ(target->deviceId, 8);
    controller.panelDevices().clearPanel("D-1", -1, 4);  // a timeline: nothing to clear
    controller.panelDevices().clearPanel("d-1", -1, 1);
    EXPECT_EQ(video("Desk", 1)->deviceId, 7);
    // An empty id stands for the active layout and index 0 for its first panel, which is panel
    // number 1.
    controller.panelDevices().clearPanel("", 0, 0);
    EXPECT_EQ(video("Desk", 1)->deviceId, 0);
    EXPECT_EQ(target->deviceId, 8);
}

// Received layouts are looked up without regard to case but by their whole name, so Lobby2 is not
// found. Names of cameras come from the device list: one that is not in it loses its old caption,
// as that would name a camera nobody can confirm.
TEST_F(LayoutServicesTest, ReceivedLayoutsAreFoundIgnoringCaseAndCaptionsFollowTheDeviceList)
{
    auto* lobby = new TLayout();
    lobby->sectionName = "Lobby";
    controller.hooks().receivedLayouts.Add(lobby);
    EXPECT_EQ(controller.findReceivedLayout("lobby"), lobby);
    EXPECT_EQ(controller.findReceivedLayout("Lobby2"), nullptr);

    controller.panelDevices().setDeviceOnPanelNumber("D-1", 1, 12, 7);
    controller.panelDevices().setDeviceOnPanelNumber("D-1", 2, 14, 1);  // not in the list
    video("Desk", 2)->setDeviceCaption("old");
    controller.panelDevices().refreshDeviceNames();
    EXPECT_EQ(video("Desk", 1)->deviceCaption(), "cam 12/7");
    EXPECT_EQ(video("Desk", 2)->deviceCaption(), "");
}

}  // namespace

namespace {

// The mouse and wheel events a widget receives: "<type> x,y [delta]".
class MouseRecorder : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            seen.push_back(std::to_string(static_cast<int>(event->type())) + " " + std::to_string(mouse->pos().x()) +
                           "," + std::to_string(mouse->pos().y()) +
                           (mouse->modifiers() == Qt::NoModifier ? "" : " modified"));
            return true;
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            seen.push_back("wheel " + std::to_string(wheel->position().toPoint().x()) + "," +
                           std::to_string(wheel->position().toPoint().y()) + " " +
                           std::to_string(wheel->angleDelta().y()));
            return true;
        }
        // Everything else, such as painting or focus, goes on to the widget.
        default:
            return false;
        }
    }
    std::vector<std::string> seen;
};

using LayoutActionsTest = PanelDeviceTest;

struct ObjectActionCase {
    const char* action;
    std::string event;
};

// The text names the monitor by its tag, then the layout and the panel, followed by x, y and for
// the wheel the turn. The monitor and layout parts are spelled in other case here to show that
// case does not matter for them.
TEST_F(LayoutActionsTest, LayoutObjectActionsReachTheNamedPanelAtThePosition)
{
    TfoViewerPanel* target = layout("Side")->panels.findByNumber(1);
    MouseRecorder recorder;
    target->installEventFilter(&recorder);
    const std::string text = "TAG-m2.side." + target->name + ":120,80,-240";
    const std::vector<ObjectActionCase> cases = {
        {"layoutobjectdblclick", std::to_string(QEvent::MouseButtonDblClick) + " 120,80"},
        {"layoutobjectmousedown", std::to_string(QEvent::MouseButtonPress) + " 120,80"},
        {"layoutobjectmouseup", std::to_string(QEvent::MouseButtonRelease) + " 120,80"},
        {"layoutobjectmousemove", std::to_string(QEvent::MouseMove) + " 120,80"},
        {"layoutobjectmousewheel", "wheel 120,80 -240"},
        {"layoutobjectunknown", ""},
    };
    for (const ObjectActionCase& c : cases) {
        SCOPED_TRACE(c.action);
        recorder.seen.clear();
        // Puts the selection back on M1 before each action, so that M2 being selected afterwards
        // comes from this action, even when its name is unknown and no event is sent.
        m1.select();
        controller.mapActions().layoutObjectAction(text, c.action);
        EXPECT_TRUE(m2.selected);
        EXPECT_EQ(recorder.seen, c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event});
    }
    target->removeEventFilter(&recorder);
}

// How much of the name fits decides what happens. An unknown monitor changes nothing; a known
// layout with an unknown panel is pressed on its background at 0,0, not at the given position; and
// a layout that is not on the named monitor receives nothing.
TEST_F(LayoutActionsTest, WithoutAScreenNothingHappensAndWithoutAPanelTheLayoutAreaIsPressed)
{
    TfoViewerPanel* target = layout("Side")->panels.findByNumber(1);
    MouseRecorder onPanel;
    MouseRecorder onArea;
    target->installEventFilter(&onPanel);
    layout("Side")->background->installEventFilter(&onArea);

    controller.mapActions().layoutObjectAction("tag-M9.Side." + target->name + ":1,1", "layoutobjectmousedown");
    EXPECT_TRUE(m1.selected);
    EXPECT_TRUE(onPanel.seen.empty());

    controller.mapActions().layoutObjectAction("tag-M2.Side.NoSuchPanel:5,5", "layoutobjectmousedown");
    EXPECT_TRUE(m2.selected);
    EXPECT_EQ(onArea.seen, std::vector<std::string>{std::to_string(QEvent::MouseButtonPress) + " 0,0"});
    // Without a panel part a double click is not passed on to the background, so the count stays
    // at the one press from before.
    controller.mapActions().layoutObjectAction("tag-M2.Side:5,5", "layoutobjectdblclick");
    EXPECT_EQ(onArea.seen.size(), 1u);

    // A layout that is not the screen's (Desk is on M1) names nothing; the panel name then finds no layout.
    onArea.seen.clear();
    controller.mapActions().layoutObjectAction("tag-M2.Desk." + target->name + ":5,5", "layoutobjectmousedown");
    EXPECT_TRUE(onPanel.seen.empty());
    EXPECT_TRUE(onArea.seen.empty());
    target->removeEventFilter(&onPanel);
    layout("Side")->background->removeEventFilter(&onArea);
}

// A coordinate of exactly 0 counts as no position, so both calls with one leave the page alone.
// With two HTML panels over the screens, the first one in monitor order opens the map and the
// other stays empty.
TEST_F(LayoutActionsTest, TheWebMapOpensInTheFirstHtmlPanelUnlessACoordinateIsZero)
{
    controller.layoutsStore().setText(layoutSection("Desk", "D-1", {1, 10}) + layoutSection("Side", "S-1", {10}));
    controller.placement().showLayout(layout("Desk"), &m1, true, true);
    controller.placement().showLayout(layout("Side"), &m2, true, true);
    auto& options = vms_common::kova_core_client::ClientEnvironment::instance().options;
    EXPECT_EQ(options.getString(vms_common::kova_core_client::ClientOption::WebMapHost), "https://www.google.com");
    // The options are shared by the whole process, so the default is checked first and put back at
    // the end.
    options.setString(vms_common::kova_core_client::ClientOption::WebMapHost, "http://127.0.0.1:9");
    auto* first = qobject_cast<TfoViewerPanelHTML*>(layout("Desk")->panels.findByNumber(2));
    auto* second = qobject_cast<TfoViewerPanelHTML*>(layout("Side")->panels.findByNumber(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    controller.mapActions().showMapPlace(0.0, 13.4);
    controller.mapActions().showMapPlace(52.5, 0.0);
    EXPECT_EQ(first->url(), "");

    // A selected panel without a viewer has no position to show.
    layout("Desk")->selectedPanel = layout("Desk")->panels.findByNumber(1);
    controller.mapActions().showGpsCoordinates();
    EXPECT_EQ(first->url(), "");
    layout("Desk")->selectedPanel = nullptr;

    controller.mapActions().showMapPlace(52.5, 13.4);
    // The coordinates are written with six decimals, so 52.5 appears as 52.500000.
    EXPECT_EQ(first->url(), "http://127.0.0.1:9/maps/place/52.500000,13.400000");
    EXPECT_EQ(second->url(), "");
    options.setString(vms_common::kova_core_client::ClientOption::WebMapHost, "https://www.google.com");
}

}  // namespace

namespace {

// Wires a single layout to a controller without monitors and asks it for servers, first with no
// list, then with one. The lookups have to answer in both states, since layouts can exist before
// the servers are known.
TEST(LayoutServerLookupTest, ServersAreNamedAndFoundByAddressAsTheLayoutsAsk)
{
    layouts_test::WithApp app;
    std::array<TCtrlPlayback, 2> pair;
    TCtrlLayout controller(pair);
    TLayout layout;
    controller.assignLayoutEvents(&layout);
    // The query answers through its second argument and leaves it alone when nothing fits. The
    // caller's value is therefore the fallback, and 77 still being there means not found.
    uint64_t found = 77;
    layout.callbacks().serverIdByAddressQuery(0x0302010A, found);  // no servers yet
    EXPECT_EQ(found, 77u);
    EXPECT_EQ(layout.callbacks().serverNameQuery(12), "");

    vms_common::kova_core_client::TKovaServerList servers(true);
    auto* recorder = new vms_common::kova_core_client::TKovaServer();
    recorder->SetHost("10.1.2.3");
    recorder->serverId = 12;
    servers.AddServer(recorder);
    // A server that has been added but has no id yet. Asking for the id 0 must not find it, or a
    // panel without a server would be shown with this one's name.
    auto* waiting = new vms_common::kova_core_client::TKovaServer();
    waiting->SetHost("10.1.2.4");
    servers.AddServer(waiting);
    controller.setServer(nullptr);
    EXPECT_EQ(controller.hooks().servers, nullptr);
    controller.setServer(&servers);
    // Setting the servers also switches the device list to the merged list of all of them, so the
    // two cannot drift apart.
    EXPECT_EQ(controller.hooks().deviceList, servers.MergedDevices());

    // 10.1.2.3 as a socket keeps it: the first part in the first byte.
    uint32_t address = 0;
    const unsigned char parts[4] = {10, 1, 2, 3};
    // Copying the bytes gives the value a socket would hold on any machine, which a written number
    // would only do for one byte order.
    std::memcpy(&address, parts, sizeof address);
    layout.callbacks().serverIdByAddressQuery(address, found);
    EXPECT_EQ(found, 12u);
    found = 77;
    const unsigned char other[4] = {10, 1, 2, 9};
    std::memcpy(&address, other, sizeof address);
    layout.callbacks().serverIdByAddressQuery(address, found);
    EXPECT_EQ(found, 77u);

    EXPECT_EQ(layout.callbacks().serverNameQuery(12), recorder->GetDescription());
    EXPECT_FALSE(layout.callbacks().serverNameQuery(12).empty());
    EXPECT_EQ(layout.callbacks().serverNameQuery(13), "");
    EXPECT_EQ(layout.callbacks().serverNameQuery(0), "");  // not the server that has not told its id
}

}  // namespace

namespace {

// What the application's dispatcher does with a layout's target action (object message 116): the layout
// controller handles it on the UI thread, here at once.
class TargetActionDispatch : public MessagePoster {
public:
    explicit TargetActionDispatch(TCtrlLayout& controller) : controller_(controller) { setMessagePoster(this); }
    ~TargetActionDispatch() override { setMessagePoster(nullptr); }
    TargetActionDispatch(const TargetActionDispatch&) = delete;
    TargetActionDispatch& operator=(const TargetActionDispatch&) = delete;
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        if (code != 116) {
            return false;
        }
        // The message carries its record as an untyped pointer; the code 116 is what tells that it
        // holds a target action.
        controller_.handleTargetAction(*std::static_pointer_cast<TLayout::TargetActionInfo>(object));
        return true;
    }

private:
    TCtrlLayout& controller_;
};

// Desk's panels: 1 live, 2 playback, 3 target, 4 timeline, 5 playback; each screen has a full-screen layout.
class TargetActionTest : public PanelDeviceTest {
protected:
    // The full-screen layouts are made by the test and lent to the monitors. Desk's live panel
    // gets camera 12/7, which later tests expect on the target panel or want to find unchanged.
    TargetActionTest()
    {
        for (TFullScreenLayout* layout : {&deskFull, &sideFull}) {
            layout->sectionName = "Full Screen";
            layout->createPanels();
        }
        m1.fullScreen = &deskFull;
        m2.fullScreen = &sideFull;
        m1.window()->resize(800, 400);
        m1.window()->show();
        controller.panelDevices().setDeviceOnPanelNumber("D-1", 1, 12, 7);
        capture->clear();
    }
    // The full-screen layouts are members of this class and end before the base destructors run,
    // so the monitors must have let go of them here. That is why each of the two monitors has its
    // layout set to null as well.
    ~TargetActionTest() override
    {
        controller.hooks().monitors.clear();
        controller_test::releaseMonitorLayouts(all);
        controller.clearLayouts();
        m1.setLayout(nullptr);
        m2.setLayout(nullptr);
    }
    // Builds an action as if a panel of Desk had raised it: the layout tag names Desk and panelId
    // the source panel. Kind 4 asks for full screen in any case; the default leaves the choice to
    // the target panels.
    TLayout::TargetActionInfo action(uint64_t serverId, int deviceId, int displayType, int panelId, int kind = 0)
    {
        TLayout::TargetActionInfo info;
        info.panelType = kind;
        info.serverId = serverId;
        info.deviceId = deviceId;
        info.streamDisplayType = displayType;
        info.panelId = panelId;
        info.layoutTag = layout("Desk")->tag;
        return info;
    }
    TfoViewerPanelTarget* target()
    {
        return qobject_cast<TfoViewerPanelTarget*>(layout("Desk")->panels.findByNumber(3));
    }

    TFullScreenLayout deskFull;
    TFullScreenLayout sideFull;
};

// A server id of 0 means no camera, even though a device id is given. The target panels are
// emptied, and neither the layout nor the source panel nor the audit log is touched.
TEST_F(TargetActionTest, AnActionWithoutACameraOnlyClearsTheTargetPanels)
{
    target()->setDeviceId(12, 9);
    TLayout::TargetActionInfo info = action(0, 7, 1, 1);
    controller.handleTargetAction(info);
    EXPECT_EQ(target()->deviceId, 0);
    EXPECT_EQ(m1.layout(), layout("Desk"));
    EXPECT_EQ(video("Desk", 1)->deviceId, 7);
    EXPECT_TRUE(auditLines().empty());
}

// Decides between two ways to show a camera. A target panel that watches this monitor takes it and
// becomes the selected panel; if the action insists, or if no target panel watches the monitor,
// the monitor goes to its full-screen layout.
TEST_F(TargetActionTest, AWatchingTargetPanelGetsTheCameraUnlessTheActionAsksForFullScreen)
{
    TLayout::TargetActionInfo info = action(12, 8, 1, 1);
    controller.handleTargetAction(info);
    EXPECT_EQ(m1.layout(), layout("Desk"));
    EXPECT_EQ(target()->serverId, 12u);
    EXPECT_EQ(target()->deviceId, 8);
    EXPECT_TRUE(target()->selected);

    // Kind 4 always goes full screen.
    TLayout::TargetActionInfo always = action(12, 8, 1, 1, 4);
    controller.handleTargetAction(always);
    EXPECT_EQ(m1.layout(), &deskFull);
    EXPECT_EQ(deskFull.getServerId(), 12u);
    EXPECT_EQ(deskFull.getDeviceId(), 8);
    EXPECT_EQ(deskFull.selectedPanel, deskFull.livePanel);
    EXPECT_EQ(auditLines().back(), "anna;FullScreen;Operator;Live;MonitorId=M1,ServerId=12,DeviceId=8");
    // Toggling brings the layout behind back, which the next part needs in order to start from
    // Desk again.
    controller.toggleFullScreen(PanelDisplaySettings(), &m1);
    ASSERT_EQ(m1.layout(), layout("Desk"));

    // A target panel that watches other monitors only: full screen instead.
    target()->setSourceEnabled(1, false);
    TLayout::TargetActionInfo other = action(12, 9, 1, 1);
    controller.handleTargetAction(other);
    EXPECT_EQ(m1.layout(), &deskFull);
    EXPECT_EQ(deskFull.getDeviceId(), 9);
}

// In full screen the same action has two meanings. Another camera replaces the picture and stays
// in full screen; the camera already shown works as a switch back to the layout behind, empties
// the full-screen layout and writes audit lines.
TEST_F(TargetActionTest, TheSameCameraAgainReturnsAndAnotherCameraOnlyChangesTheFullScreenView)
{
    layout("Desk")->panels.findByNumber(1)->setSelected(true);
    TLayout::TargetActionInfo first = action(12, 8, 1, 1, 4);
    controller.handleTargetAction(first);
    ASSERT_EQ(m1.layout(), &deskFull);

    TLayout::TargetActionInfo other = action(13, 7, 1, 1, 4);
    controller.handleTargetAction(other);
    EXPECT_EQ(m1.layout(), &deskFull);
    EXPECT_EQ(deskFull.getServerId(), 13u);
    EXPECT_EQ(deskFull.getDeviceId(), 7);

    // The camera shown full screen again: back to the layout behind, with its own audit line.
    capture->clear();
    TLayout::TargetActionInfo again = action(13, 7, 1, 1, 4);
    controller.handleTargetAction(again);
    EXPECT_EQ(m1.layout(), layout("Desk"));
    EXPECT_EQ(deskFull.getDeviceId(), 0);
    EXPECT_EQ(auditLines(), (std::vector<std::string>{"anna;ShowLayout;Operator;Live;name=Desk&monitorId=M1",
                                                      "anna;SelectLayout;Operator;Live;LayoutName=Desk"}));
    // The layout coming back is marked to load its panels again on showing, so pointers to its
    // panels from before the full screen must not be kept.
    EXPECT_TRUE(layout("Desk")->reloadOnShow);
}

// Between going to full screen and coming back the layouts can be replaced. The way back is then
// closed without a layout to show: the camera is dropped, the area is hidden and no showing is
// logged.
TEST_F(TargetActionTest, ALayoutBehindThatWentEndsTheFullScreenOnly)
{
    TLayout::TargetActionInfo info = action(12, 8, 1, 1, 4);
    controller.handleTargetAction(info);
    ASSERT_EQ(m1.layout(), &deskFull);
    // The layout behind is no longer one of the controller's.
    TLayout* desk = layout("Desk");
    // Erasing takes the layout out of the list without deleting it. It is added again at the end,
    // so that clearing the layouts also deletes this one.
    controller.hooks().layouts.erase(controller.hooks().layouts.begin() + controller.hooks().layouts.IndexOf(desk));
    capture->clear();
    controller.toggleFullScreen(PanelDisplaySettings(), &m1);
    EXPECT_EQ(deskFull.getDeviceId(), 0);
    EXPECT_TRUE(deskFull.background->isHidden());
    EXPECT_TRUE(auditLines().empty());
    controller.hooks().layouts.Add(desk);
}

// Going to full screen with a playback display type selects the playback panel there, and the
// running playback is not stopped by the change of layouts.
TEST_F(TargetActionTest, APlaybackActionKeepsPlaybackRunning)
{
    InlineReports reports;
    auto clock = std::make_shared<vexor::test::playback::ManualClock>(45444.5);
    auto sync = std::make_shared<vms_common::kova_core_client::TPlaybackSynchronizer>(nullptr, clock);
    playbacks[0].setPlaybackSynchronizer(sync);
    controller.panelDevices().setDeviceOnPanelNumber("D-1", 2, 12, 8);
    // Playback is reported as running before the action; a controller that had never played would
    // make the last check meaningless.
    sync->playingChanged(true);
    ASSERT_TRUE(playbacks[0].playing());
    TLayout::TargetActionInfo info = action(12, 8, 6, 2, 4);
    controller.handleTargetAction(info);
    EXPECT_EQ(m1.layout(), &deskFull);
    EXPECT_EQ(deskFull.selectedPanel, deskFull.playbackPanel);
    EXPECT_TRUE(playbacks[0].playing());
}

// The number typed by the operator is not the panel's number in the layout. Desk has four video
// panels, so 4 means panel 5, as the timeline is skipped, and 5 wraps around to the first: (5 - 1)
// modulo 4 is 0.
TEST_F(TargetActionTest, APanelNumberCountsTheVisibleVideoPanelsInReadingOrder)
{
    TargetActionDispatch dispatch(controller);
    struct NumberCase {
        int number;
        int panel;  // its number in the layout
    };
    // Reading order: live (1), playback (2), target (3), playback (5); the timeline is no video panel.
    // The panel of the number is selected first; the target panel watching this monitor then gets its
    // camera and the selection.
    std::vector<int> selected;
    TLayout* desk = layout("Desk");
    // Wraps the controller's handler, so that the order of selections can be seen while the
    // selection itself still takes place.
    desk->callbacks().onPanelSelected = [&selected,
                                         forward = desk->callbacks().onPanelSelected](TfoViewerPanel* panel) {
        selected.push_back(panel != nullptr ? panel->id : 0);
        forward(panel);
    };
    for (const NumberCase c : {NumberCase{1, 1}, NumberCase{2, 2}, NumberCase{4, 5}, NumberCase{5, 1}}) {
        SCOPED_TRACE(c.number);
        selected.clear();
        controller.targetPanels().selectPanelByNumber(c.number);
        // The first selection is the panel of the number; the target panel may add a second one
        // after it, so the list can be longer than one.
        ASSERT_FALSE(selected.empty());
        EXPECT_EQ(selected.front(), c.panel);
    }
    // The last number chose the live panel, whose camera 12/7 the target panel has taken over.
    EXPECT_EQ(target()->deviceId, 7);
    controller.hooks().inputBlocked = 1;
    selected.clear();
    controller.targetPanels().selectPanelByNumber(2);
    EXPECT_TRUE(selected.empty());
    controller.hooks().inputBlocked = 0;
}

// Writes down the calls to the map panels and draws nothing. For an image it keeps the name, the
// type of the panel and the number of bytes, which is enough to see where it went.
class FakeMapPanels : public MapPanelCtrl {
public:
    void setMapPanelShown(TfoViewerPanel*, bool shown) override { calls.push_back(shown ? "shown" : "hidden"); }
    void panelDeselected(TfoViewerPanel*) override { calls.emplace_back("deselected"); }
    void clearViews() override { calls.emplace_back("cleared"); }
    void reloadMapItems() override { calls.emplace_back("reloaded"); }
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList*) override { calls.emplace_back("devices"); }
    bool setMapImage(TfoViewerPanel* panel, const std::string& name, const QByteArray& data) override
    {
        calls.push_back("image " + name + " on " + std::to_string(panel->getPanelType()) + " " +
                        std::to_string(data.size()));
        return true;
    }
    std::vector<std::string> calls;
};

// The font size marks a style in these tests: it is read back from a panel to tell which style it
// was given.
vms_common::kova_core_client::osd::Style osdStyle(int id, const std::string& name, int fontSize)
{
    vms_common::kova_core_client::osd::Style style;
    style.id = id;
    style.name = name;
    style.fontSize = fontSize;
    return style;
}

OSMModel messageStyle(const std::string& name)
{
    OSMModel style;
    style.name = name;
    return style;
}

// The styles texts as the user server sends them.
std::string osdStylesTextOf(const std::vector<vms_common::kova_core_client::osd::Style>& styles)
{
    ryx::osd::StyleList list;
    list.items = styles;
    PugiXmlDocument document;
    ryx::osd::StyleXml().write(list, document);
    return document.toString();
}

std::string osmStylesTextOf(const std::vector<OSMModel>& styles)
{
    ryx::mvc::Model<OSMModel> list;
    list.items = styles;
    PugiXmlDocument document;
    writeOsmXml(list, document, "");
    return document.toString();
}

// The layout controller's own style controllers, loaded with the styles texts.
class DisplayStylesTest : public PanelDeviceTest {
protected:
    // Two display styles with the ids 1 and 3 and one message style. The ids leave a gap, so a
    // lookup that took an id for a position would fail.
    DisplayStylesTest()
    {
        controller.hooks().osdStyleCtrl->load(osdStylesTextOf({osdStyle(1, "Default", 9), osdStyle(3, "Night", 20)}));
        controller.hooks().osmCtrl->loadFromXml(osmStylesTextOf({messageStyle("Doors")}));
    }
};

// The two kinds of style treat a missing entry differently. A panel whose display style 7 is gone
// keeps the style it has, while a panel whose message style is gone loses it. The style id 0 gives
// the Default style.
TEST_F(DisplayStylesTest, NewStylesReachEveryPanelAsItsIdAndNameSay)
{
    video("Desk", 1)->osdStyleId = 0;
    video("Desk", 2)->osdStyleId = 3;
    video("Desk", 5)->osdStyleId = 7;  // gone: keeps what it has
    // Gives the panel a style with a size of its own, 14, so that keeping it can be told from
    // falling back to the size 9.
    video("Desk", 5)->setOsdStyle(osdStyle(7, "Old", 14));
    video("Desk", 1)->osmId = "Doors";
    video("Desk", 2)->osmId = "Gone";
    video("Desk", 2)->setOsmConfig(messageStyle("Gone"));

    const std::string osdText =
        osdStylesTextOf({osdStyle(1, "Default", 9), osdStyle(3, "Night", 20), osdStyle(4, "Day", 11)});
    controller.displayStyles().setOsdStyles(osdText);
    ASSERT_EQ(controller.hooks().osdStyleCtrl->styles.items.size(), 3u);
    EXPECT_EQ(video("Desk", 1)->getOsdStyle().fontSize, 9);
    EXPECT_EQ(video("Desk", 2)->getOsdStyle().fontSize, 20);
    EXPECT_EQ(video("Desk", 5)->getOsdStyle().fontSize, 14);
    // The message styles were not sent in this call. Setting the display styles nevertheless
    // brings both kinds up to date on the panels.
    ASSERT_TRUE(video("Desk", 1)->osmConfig.has_value());
    EXPECT_EQ(video("Desk", 1)->osmConfig->name, "Doors");
    EXPECT_FALSE(video("Desk", 2)->osmConfig.has_value());
    // The text handed out equals the one received, so a client that stores it again does not
    // change it.
    EXPECT_EQ(controller.displayStyles().osdStylesText(), osdText);

    OSMModel exit = messageStyle("Exit");
    exit.setBoxCount(2, false);
    controller.displayStyles().setOnScreenMessages(osmStylesTextOf({messageStyle("Doors"), exit}));
    ASSERT_EQ(controller.hooks().osmCtrl->model.items.size(), 2u);
    EXPECT_EQ(controller.hooks().osmCtrl->model.items[1].boxes.size(), 2u);
    // What the settings bar stores reads back as the same styles.
    OSMCtrl readBack;
    // Reads the stored text with a fresh controller, so nothing left in memory can hide a value
    // that was not written. Ids and box counts have to survive as well as the names.
    readBack.loadFromXml(controller.displayStyles().osmStylesText());
    ASSERT_EQ(readBack.model.items.size(), 2u);
    EXPECT_EQ(readBack.model.items[1].name, "Exit");
    EXPECT_EQ(readBack.model.items[1].id, exit.id);
    EXPECT_EQ(readBack.model.items[1].boxes.size(), 2u);
}

// Style names ignore case in both calls, but the layout is named differently: by its id for a
// message style, by its section name for a display style. An unknown style or layout leaves the
// panels as they are.
TEST_F(DisplayStylesTest, MacroActionsPutAStyleOnTheNamedPanelsOrTheLastLayoutsSelectedOne)
{
    controller.displayStyles().applyOnScreenMessage("DOORS", "D-1", 2);
    EXPECT_TRUE(video("Desk", 2)->osmConfig.has_value());
    EXPECT_FALSE(video("Desk", 1)->osmConfig.has_value());
    controller.displayStyles().applyOnScreenMessage("doors", "S-1", 0);
    EXPECT_TRUE(video("Side", 1)->osmConfig.has_value());
    controller.displayStyles().applyOnScreenMessage("Nothing", "D-1", 0);
    controller.displayStyles().applyOnScreenMessage("Doors", "X-9", 0);
    EXPECT_FALSE(video("Desk", 1)->osmConfig.has_value());

    controller.displayStyles().selectOsdStyle("night", "Desk", 5);
    EXPECT_EQ(video("Desk", 5)->getOsdStyle().fontSize, 20);
    EXPECT_EQ(video("Desk", 5)->osdStyleId, 3);
    EXPECT_NE(video("Desk", 1)->getOsdStyle().fontSize, 20);
    controller.displayStyles().selectOsdStyle("Night", "Nowhere", 0);
    controller.displayStyles().selectOsdStyle("Unknown", "Desk", 0);
    EXPECT_NE(video("Desk", 2)->getOsdStyle().fontSize, 20);

    // Without a layout: the last layout's selected video panel.
    ASSERT_EQ(controller.hooks().lastLayout, layout("Side"));
    layout("Side")->selectedPanel = layout("Side")->panels.findByNumber(1);
    controller.displayStyles().selectOsdStyle("Night", "", 0);
    EXPECT_EQ(video("Side", 1)->osdStyleId, 3);
    layout("Side")->selectedPanel = nullptr;
}

// A click on a map camera goes one of two ways, chosen by an option: with it on, the owner is only
// told; with it off, a target action is posted for the active layout. An unknown uid does neither.
TEST_F(DisplayStylesTest, AMapCameraIsSignalledOrShownThroughTheActiveLayoutsTargetAction)
{
    auto* device = devices.get(1);  // 12/8
    device->CameraUid->setText("uid-8");
    std::vector<std::string> signalled;
    controller.hooks().onMapDeviceSignal = [&](uint64_t serverId, int32_t deviceId) {
        signalled.push_back(std::to_string(serverId) + "/" + std::to_string(deviceId));
    };
    auto& options = vms_common::kova_core_client::ClientEnvironment::instance().options;
    options.setBool(vms_common::kova_core_client::ClientOption::EnableOperatorMapSignal, true);
    controller.mapActions().showMapDeviceByUid("uid-8");
    // Switched off right after the call, since the option belongs to the whole process and the
    // second half needs it off.
    options.setBool(vms_common::kova_core_client::ClientOption::EnableOperatorMapSignal, false);
    EXPECT_EQ(signalled, std::vector<std::string>{"12/8"});
    EXPECT_EQ(qobject_cast<TfoViewerPanelTarget*>(layout("Desk")->panels.findByNumber(3))->deviceId, 0);

    // Without the signal: a live target action of the active layout, which its watching target panel takes.
    TargetActionDispatch dispatch(controller);
    controller.mapActions().showMapDeviceByUid("uid-8");
    EXPECT_EQ(qobject_cast<TfoViewerPanelTarget*>(layout("Desk")->panels.findByNumber(3))->deviceId, 8);
    EXPECT_EQ(signalled.size(), 1u);
    controller.mapActions().showMapDeviceByUid("uid-none");
    EXPECT_EQ(signalled.size(), 1u);
}

// The image is offered to each panel of type 11 in all layouts, whether on a screen or not. Plan
// has two such panels around a live one, so two calls are recorded and the live panel gets none.
TEST_F(DisplayStylesTest, MapImagesReachTheMapPanelsOfEveryLayout)
{
    auto maps = std::make_unique<FakeMapPanels>();
    // The controller owns the fake after the move; the plain pointer is for reading its notes.
    FakeMapPanels* recorded = maps.get();
    controller.hooks().mapPanelCtrl = std::move(maps);
    controller.layoutsStore().setText(layoutSection("Plan", "P-1", {11, 1, 11}) + layoutSection("Desk", "D-1", {1}));
    // Neither layout is shown by this test, so their panels have to be loaded by hand before an
    // image can reach them.
    for (TLayout* each : controller.hooks().layouts) {
        each->loadPanelsFromIni(true);
    }
    recorded->calls.clear();
    controller.mapActions().setMapImage("floor", QByteArray("abc"));
    EXPECT_EQ(recorded->calls, (std::vector<std::string>{"image floor on 11 3", "image floor on 11 3"}));
    controller.layoutsStore().setText("");
    EXPECT_EQ(recorded->calls.back(), "reloaded");
}

// Old device icons of the maps get their device uid when a device list comes and after a layouts text was
// read, once the records of its layouts, panels, maps and map items have replaced the controllers' own.
TEST_F(DisplayStylesTest, ANewLayoutsTextBecomesTheRecordsAndItsOldIconsGetTheirDeviceUids)
{
    auto maps = std::make_unique<FakeMapPanels>();
    FakeMapPanels* recorded = maps.get();
    controller.hooks().mapPanelCtrl = std::move(maps);
    QBaseConfigCtrl* items = ConfigCtrlRegistry::instance().controller(11);
    ASSERT_NE(items, nullptr);
    // The icon knows its camera only by server 31 and device 4. The server id is a text in this
    // record, so the match with the device's number has to convert it.
    auto icon = std::make_shared<vms_common::config::MapItemConfig>();
    icon->uid.value = "held-icon";
    icon->subType.value = 1;
    icon->serverId.value = "31";
    icon->deviceId.value = 4;
    items->setConfigs({icon});
    auto* device = new vms_common::kova_core_client::TDeviceSettings();
    device->serverId = 31;
    device->id->setValue(4);
    device->CameraUid->setText("camera-31-4");
    devices.add(device);

    controller.setDeviceList(&devices);
    EXPECT_EQ(icon->deviceUid.value, "camera-31-4");

    // Generation 1 keys: no "DeviceUid". The second icon's device is not in the list.
    const std::string p = "Panel.2.Map.1.";
    std::string text = layoutSection("Plan", "P-1", {1, 11});
    // Inserted before the last two characters, the blank line that ends the section, so the added
    // keys still belong to Plan.
    text.insert(text.size() - 2, "Panel.2.tag=cGxhbi1tYXAtcGFuZWw=\r\nPanel.2.Version=1\r\nPanel.2.MapCount=1\r\n" + p +
                                     "tag=Z3JvdW5kLW1hcA==\r\n" + p + "MapName=Ground\r\n" + p + "IconCount=2\r\n" + p +
                                     "Icon.1.tag=aWNvbi0x\r\n" + p + "Icon.1.ServerId=31\r\n" + p +
                                     "Icon.1.DeviceId=4\r\n" + p + "Icon.2.tag=aWNvbi0y\r\n" + p +
                                     "Icon.2.ServerId=31\r\n" + p + "Icon.2.DeviceId=5\r\n");
    controller.layoutsStore().setText(text);
    EXPECT_EQ(recorded->calls.back(), "reloaded");
    // Kind 1: the text's layout and the five built-in ones after it.
    const std::vector<std::pair<int, size_t>> counts = {{1, 6}, {2, 2}, {10, 1}, {11, 2}};
    for (auto [kind, count] : counts) {
        QBaseConfigCtrl* records = ConfigCtrlRegistry::instance().controller(kind);
        ASSERT_NE(records, nullptr) << kind;
        EXPECT_EQ(records->items(false).size(), count) << kind;
    }
    EXPECT_EQ(ConfigCtrlRegistry::instance().controller(10)->data(QStringLiteral("Z3JvdW5kLW1hcA=="), "Name", false),
              QVariant(QStringLiteral("Ground")));
    EXPECT_EQ(items->data(QStringLiteral("aWNvbi0x"), "DeviceUid", false).toString(), QStringLiteral("camera-31-4"));
    // The second icon names device 5, which no list contains. Its uid stays empty and the icon is
    // kept.
    EXPECT_EQ(items->data(QStringLiteral("aWNvbi0y"), "DeviceUid", false).toString(), QString());
    EXPECT_FALSE(items->index(QStringLiteral("held-icon"), "Uid", false).isValid());

    EXPECT_EQ(ConfigCtrlRegistry::instance().controller(1)->items(false).front()->name.value, "Plan");

    // An empty text takes away the records that came from the one before, with their panels, maps
    // and icons. The five built-in layouts remain.
    controller.layoutsStore().setText("");
    EXPECT_EQ(ConfigCtrlRegistry::instance().controller(1)->items(false).size(), 5u);
    for (int kind : {2, 10, 11}) {
        EXPECT_TRUE(ConfigCtrlRegistry::instance().controller(kind)->items(false).empty()) << kind;
    }
}

}  // namespace

namespace {

// The address a decoder or another client is given for a server, on a machine with two network interfaces
// of its own (a namespace of the test's own: 10.77.0.5/24 and 10.88.0.7/24).
TEST(LayoutServerAddress_netns, AServerOnThisMachineIsGivenByItsAddressInTheHintsSubnet)
{
    layouts_test::WithApp app;
    VEXOR_RUN_INSIDE_NAMESPACE();
    const std::string ip = vexor::test::findProgram("ip");
    ASSERT_FALSE(ip.empty());
    // The order counts: the pair must exist before it can get addresses. Each step is a command of
    // its own, so a failure names the step that went wrong.
    for (const std::string& step :
         {ip + " link add v0 type veth peer name v1", ip + " addr add 10.77.0.5/24 dev v0",
          ip + " addr add 10.88.0.7/24 dev v1", ip + " link set v0 up", ip + " link set v1 up"}) {
        ASSERT_EQ(std::system(step.c_str()), 0) << step;
    }
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout controller(playbacks);
    ASSERT_NE(controller.hooks().localAdapters, nullptr);
    ASSERT_TRUE(controller.hooks().localAdapters->containsAddress("10.88.0.7"));
    const std::string first = controller.hooks().localAdapters->firstAddress();
    // The system decides which interface comes first, so either address is accepted here and the
    // expected value further down is asked for instead of written out.
    ASSERT_TRUE(first == "10.77.0.5" || first == "10.88.0.7") << first;
    vms_common::kova_core_client::TKovaServerList servers(true);
    const auto add = [&servers](uint64_t id, const std::string& host) {
        auto* session = new vms_common::kova_core_client::TKovaServer();
        session->SetHost(host);
        session->serverId = id;
        servers.AddServer(session);
    };
    add(1, "127.0.0.1");
    add(2, "localhost");
    add(3, "10.88.0.7");
    add(4, "10.99.0.1");
    add(5, "recorder.invalid");
    controller.setServer(&servers);

    struct AddressCase {
        uint64_t server;
        std::string hint;
        std::string expected;
    };
    // A server on this machine has to be named by an address the asking device can reach. The hint
    // is that device's address, and the adapter in the same subnet wins. A server elsewhere keeps
    // its own address, and an unknown id gives an empty text.
    const std::vector<AddressCase> cases = {
        {1, "10.77.0.200", "10.77.0.5"},  // loopback: this machine's address the decoder can reach
        {1, "10.88.0.31", "10.88.0.7"},
        {2, "10.88.0.31", "10.88.0.7"},  // a name that resolves to loopback
        {3, "10.77.0.9", "10.77.0.5"},  // one of this machine's addresses: the one in the hint's subnet
        // No adapter in the hint's subnet: the first address, in the system's order of the interfaces.
        {1, "192.168.1.1", controller.hooks().localAdapters->firstAddress()},
        {4, "10.77.0.9", "10.99.0.1"},  // another machine: its own address
        {5, "10.77.0.9", "recorder.invalid"},  // a name nobody resolves stays as it is
        {9, "10.77.0.9", ""},  // no such server
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.server) + " for " + c.hint);
        EXPECT_EQ(controller.serverAddress(c.server, c.hint), c.expected);
    }
    // The layouts ask it through their slot.
    TLayout layout;
    // Checks the same lookup through the wired slot, which is the way a layout reaches it when it
    // writes a decoder's text.
    controller.assignLayoutEvents(&layout);
    EXPECT_EQ(layout.callbacks().serverAddressQuery(3, "10.88.0.1"), "10.88.0.7");
}

}  // namespace

namespace {

// The layout's slots, in the order of the controller's table, and whether the controller fills each: the two
// of the layout editor (deleting a panel, a panel's new geometry) are filled in setup mode by its own wiring.
struct LayoutSlotRow {
    int row;
    const char* slot;
    std::function<bool(const TLayout&)> filled;
    bool filledHere;
};

std::vector<LayoutSlotRow> layoutSlotTable()
{
    // The names in the second column differ from the members in the lambda, so when a row fails,
    // look at the lambda to see which slot is meant. A new slot of the controller needs a row here
    // and a new count in the test.
    return {
        {1, "getServerIdByAddress", [](const TLayout& l) { return bool(l.callbacks().serverIdByAddressQuery); }, true},
        {2, "onDeviceDropped", [](const TLayout& l) { return bool(l.callbacks().onDeviceDropped); }, true},
        {3, "onSequenceIndexChosen", [](const TLayout& l) { return bool(l.callbacks().onPanelAction); }, true},
        {4, "onSequenceDropped", [](const TLayout& l) { return bool(l.callbacks().onPanelTextAction); }, true},
        {5, "onPanelViewChanged", [](const TLayout& l) { return bool(l.callbacks().onVideoPanelChanged); }, true},
        {6, "onTargetAction", [](const TLayout& l) { return bool(l.callbacks().onTargetAction); }, true},
        {7, "onAudioToggled", [](const TLayout& l) { return bool(l.callbacks().onAudioRequest); }, true},
        {8, "getServerName", [](const TLayout& l) { return bool(l.callbacks().serverNameQuery); }, true},
        {9, "getDeviceName", [](const TLayout& l) { return bool(l.callbacks().deviceNameQuery); }, true},
        {10, "onDeviceChosen", [](const TLayout& l) { return bool(l.callbacks().onDeviceListDeviceChosen); }, true},
        {11, "getServerAddress", [](const TLayout& l) { return bool(l.callbacks().serverAddressQuery); }, true},
        {12, "onPanelSelected", [](const TLayout& l) { return bool(l.callbacks().onPanelSelected); }, true},
        {13, "onPanelDeselected", [](const TLayout& l) { return bool(l.callbacks().onPanelDeselected); }, true},
        {14, "fillDeviceList", [](const TLayout& l) { return bool(l.callbacks().onDeviceListRequest); }, true},
        {15, "onPlaybackDeviceHighlighted",
         [](const TLayout& l) { return bool(l.callbacks().onTimelineDeviceSelected); }, true},
        {16, "onLayoutChanged", [](const TLayout& l) { return bool(l.callbacks().onPanelChanged); }, true},
        {17, "onDeletePanel", [](const TLayout& l) { return bool(l.callbacks().onDeletePanelRequest); }, true},
        {18, "onPanelGeometryChanged", [](const TLayout& l) { return bool(l.callbacks().onPanelGeometryChanged); },
         true},
        {19, "isSelectionAllowed", [](const TLayout& l) { return bool(l.callbacks().designViewQuery); }, true},
        {20, "onButtonPressed", [](const TLayout& l) { return bool(l.callbacks().onButtonPressed); }, true},
        {21, "onVideoPanelAdded", [](const TLayout& l) { return bool(l.callbacks().onLivePanelAdded); }, true},
        {22, "onVideoPanelRemoved", [](const TLayout& l) { return bool(l.callbacks().onLivePanelRemoved); }, true},
        {23, "onTargetPanelAdded", [](const TLayout& l) { return bool(l.callbacks().onTargetPanelAdded); }, true},
        {24, "onTargetPanelRemoved", [](const TLayout& l) { return bool(l.callbacks().onTargetPanelRemoved); }, true},
        {25, "onMapPanelShown", [](const TLayout& l) { return bool(l.callbacks().onMapPanelShown); }, true},
        {26, "onViewerAttached", [](const TLayout& l) { return bool(l.callbacks().onViewerStarted); }, true},
        {27, "onViewerReleased", [](const TLayout& l) { return bool(l.callbacks().onViewerStopped); }, true},
        {28, "onShowDeviceByUid", [](const TLayout& l) { return bool(l.callbacks().onGeoMapDeviceClicked); }, true},
        {29, "onPlaybackFormAdded", [](const TLayout& l) { return bool(l.callbacks().onPlaybackControlsAttach); },
         true},
        {30, "onPlaybackFormRemoved", [](const TLayout& l) { return bool(l.callbacks().onPlaybackControlsDetach); },
         true},
        {31, "onTimelinePanelAdded", [](const TLayout& l) { return bool(l.callbacks().onTimelinePanelAdded); }, true},
        {32, "onTimelinePanelRemoved", [](const TLayout& l) { return bool(l.callbacks().onTimelinePanelRemoved); },
         true},
    };
}

// Checks the table twice on one layout: empty before wiring, as the flag says after it. The first
// pass matters, since a slot filled by the layout itself would otherwise seem to be the
// controller's work.
TEST_F(LayoutEventsTest, EverySlotOfTheTableIsFilledAndTheOwnersCallbacksAreCopiedWhenWired)
{
    TLayout fresh;
    const std::vector<LayoutSlotRow> table = layoutSlotTable();
    ASSERT_EQ(table.size(), 32u);
    for (const LayoutSlotRow& row : table) {
        EXPECT_FALSE(row.filled(fresh)) << row.row << " " << row.slot;
    }
    std::vector<std::string> told;
    controller.hooks().findButtonMacro = [&told](const std::string& key) {
        told.push_back("find " + key);
        return QStringLiteral("uid-1");
    };
    controller.hooks().editButtonMacro = [&told](const std::string& key, const QString& current) {
        told.push_back("edit " + key + " " + current.toStdString());
        return QStringLiteral("uid-2");
    };
    controller.hooks().onLivePanelText = [&told](const std::string& text) { told.push_back("text " + text); };
    controller.hooks().onSaveLayouts = [&told] { told.emplace_back("save"); };
    controller.assignLayoutEvents(&fresh);
    for (const LayoutSlotRow& row : table) {
        EXPECT_EQ(row.filled(fresh), row.filledHere) << row.row << " " << row.slot;
    }
    // Copies: what the owner installs later reaches only layouts wired later.
    controller.hooks().findButtonMacro = nullptr;
    controller.hooks().onSaveLayouts = nullptr;
    EXPECT_EQ(fresh.callbacks().buttonCaptionQuery("Desk.b1"), QStringLiteral("uid-1"));
    EXPECT_EQ(fresh.callbacks().buttonTextQuery("Desk.b1", QStringLiteral("old")), QStringLiteral("uid-2"));
    fresh.callbacks().onLiveKey("Desk.Panel1.2");
    fresh.callbacks().onCounterChanged();
    // Four slots lead to four different hooks. The order and the arguments in this list show that
    // none of them were crossed.
    EXPECT_EQ(told, (std::vector<std::string>{"find Desk.b1", "edit Desk.b1 old", "text Desk.Panel1.2", "save"}));
    TLayout later;
    controller.assignLayoutEvents(&later);
    EXPECT_FALSE(later.callbacks().buttonCaptionQuery);
    EXPECT_FALSE(later.callbacks().onCounterChanged);
}

// Covers the slots that start a group on a panel, by name or by index from 0. One panel runs one
// sequence, so a second start replaces the first, and the panel becomes the selected one of its
// layout.
TEST_F(LayoutEventsTest, SequenceSlotsStartTheGroupOnTheNamedPanelOfAShownLayout)
{
    controller.cameraSequences().setDeviceGroupsText(
        "[a]\r\nname=Gate\r\ncount=2\r\ndevice.0.deviceid=7\r\ndevice.0.serverid=12\r\ndevice.1.deviceid=8\r\n"
        "device.1.serverid=12\r\n[b]\r\nname=Yard\r\ncount=1\r\ndevice.0.deviceid=9\r\ndevice.0.serverid=13\r\n");
    TLayout* desk = layout("Desk");
    desk->callbacks().onPanelTextAction("D-1", 1, QStringLiteral("Yard"));
    ASSERT_EQ(controller.hooks().sequences.panelSequences().size(), 1u);
    EXPECT_EQ(video("Desk", 1)->serverId, 13u);
    EXPECT_EQ(video("Desk", 1)->deviceId, 9);
    EXPECT_EQ(desk->selectedPanel, desk->panels.findByNumber(1));
    // By index on the same panel: replaces its sequence.
    desk->callbacks().onPanelAction("D-1", 1, 0);
    ASSERT_EQ(controller.hooks().sequences.panelSequences().size(), 1u);
    EXPECT_EQ(controller.hooks().sequences.panelSequences()[0].groupName, "Gate");
    EXPECT_EQ(video("Desk", 1)->deviceId, 7);
    // A layout on no screen, an index outside the groups, a playback panel: nothing.
    desk->callbacks().onPanelAction("F-1", 1, 1);
    desk->callbacks().onPanelAction("D-1", 1, 2);
    desk->callbacks().onPanelAction("D-1", 2, 1);
    ASSERT_EQ(controller.hooks().sequences.panelSequences().size(), 1u);
    EXPECT_EQ(controller.hooks().sequences.panelSequences()[0].groupName, "Gate");
    // The macro action's name is matched ignoring case; an unknown name selects nothing.
    desk->selectedPanel = nullptr;
    // The selection was cleared just before, so its staying empty shows that an unknown name stops
    // the call before it touches the panel.
    controller.cameraSequences().startSequenceOnPanelByName("unknown", "D-1", 1);
    EXPECT_EQ(desk->selectedPanel, nullptr);
    controller.cameraSequences().startSequenceOnPanelByName("yard", "D-1", 1);
    EXPECT_EQ(controller.hooks().sequences.panelSequences()[0].groupName, "Yard");
    // The camera shown first goes through the device assignment, with its audit line.
    EXPECT_EQ(auditLines().back(), "anna;SelectDevice;Operator;Live;LayoutId=D-1,PanelId=1,ServerId=13,DeviceId=9");
    // A camera chosen by hand ends the sequence.
    desk->callbacks().onDeviceDropped("D-1", 1, 12, 8);
    EXPECT_TRUE(controller.hooks().sequences.panelSequences().empty());
    desk->selectedPanel = nullptr;
}

}  // namespace

namespace {

// Sets one of the process-wide options for the length of a block and puts the old value back at
// its end, also when an assertion leaves the test early.
class ScopedClientOption {
public:
    ScopedClientOption(int option, bool on)
        : option_(option), old_(vms_common::kova_core_client::ClientEnvironment::instance().options.getBool(option))
    {
        // The old value has been read by the member initialiser above, before this line changes
        // the option.
        vms_common::kova_core_client::ClientEnvironment::instance().options.setBool(option, on);
    }
    ~ScopedClientOption()
    {
        vms_common::kova_core_client::ClientEnvironment::instance().options.setBool(option_, old_);
    }
    // A copy would restore the option a second time, possibly after someone else had changed it.
    ScopedClientOption(const ScopedClientOption&) = delete;
    ScopedClientOption& operator=(const ScopedClientOption&) = delete;

private:
    int option_;
    bool old_;
};

// The controller remembers the last layout shown. When another one follows, even on another
// monitor, the earlier one loses its selected panel while it stays on its screen. With the option
// on, the selection stays, and so does the remembered layout, although Full Screen is shown.
TEST_F(LayoutServicesTest, APanelSelectionGoesWithItsLayoutUnlessTheOptionKeepsIt)
{
    controller.placement().clearAllMonitors();
    controller.placement().showLayout(layout("Side"), &m1, false, true);
    ASSERT_EQ(controller.hooks().lastLayout, layout("Side"));
    TfoViewerPanel* sidePanel = layout("Side")->panels.findByNumber(1);
    sidePanel->setSelected(true);
    // Another layout on the other screen: the selection of the one before goes.
    controller.placement().showLayout(layout("Desk"), &m2, false, true);
    EXPECT_EQ(m1.layout(), layout("Side"));
    EXPECT_FALSE(sidePanel->selected);
    EXPECT_EQ(controller.hooks().lastLayout, layout("Desk"));

    ScopedClientOption keep(vms_common::kova_core_client::ClientOption::KeepPanelSelection, true);
    TfoViewerPanel* kept = layout("Desk")->panels.findByNumber(1);
    kept->setSelected(true);
    controller.placement().showLayout(layout("Full Screen"), &m1, false, true);
    EXPECT_TRUE(kept->selected);
    EXPECT_EQ(controller.hooks().lastLayout, layout("Desk"));
}

// Goes through the ways a layout can be named for showing. Each has its own rules for what does
// not exist, and the steps build on one another, so the monitors' contents carry over from one to
// the next.
TEST_F(LayoutServicesTest, LayoutsAreShownByListIndexMonitorIdentifierMultiLayoutAndPreviousLayout)
{
    controller.placement().clearAllMonitors();
    capture->clear();
    EXPECT_TRUE(controller.placement().showListLayout(0, 1));  // Desk on M2, as a command
    EXPECT_EQ(m2.layout(), layout("Desk"));
    // An index past the list is refused here; it is not wrapped around as it is in
    // showLayoutByIndex.
    EXPECT_FALSE(controller.placement().showListLayout(7, 1));
    EXPECT_FALSE(controller.placement().showExternalLayout(0, 0));

    // The monitor is named by its identifier in this call, while showLayoutOnTaggedMonitor takes
    // its tag.
    controller.placement().showLayoutOnNamedMonitor("id-M1", layout("Side")->getTagText(), false);
    EXPECT_EQ(m1.layout(), layout("Side"));
    controller.placement().showLayoutOnNamedMonitor("id-none", layout("Desk")->getTagText(), false);
    controller.placement().showLayoutOnNamedMonitor("id-M1", QStringLiteral("no such tag"), false);
    EXPECT_EQ(m1.layout(), layout("Side"));

    // A multi-layout: one layout per monitor in monitor order; names no layout has are left out.
    controller.placement().applyMultiLayout({"Desk", "Nowhere", "Side"});
    EXPECT_EQ(m1.layout(), layout("Desk"));
    EXPECT_EQ(m2.layout(), nullptr);  // it showed Desk, which went to M1
    // The rows of a multi-layout configuration: monitor identifier and layout tag from their own columns.
    controller.placement().applyMultiLayoutRows(
        {{"id-M2", layout("Side")->getTagText()}, {"", layout("Desk")->getTagText()}, {"id-M1", QString()}});
    EXPECT_EQ(m2.layout(), layout("Side"));
    EXPECT_EQ(m1.layout(), layout("Desk"));

    // The previous layout, while it still exists; else the screen is cleared.
    m1.previous = layout("Side");
    controller.placement().showPreviousLayout();
    EXPECT_EQ(m1.layout(), layout("Side"));
    TLayout gone;
    // A layout that is not in the controller's list stands for one that was deleted since. The
    // pointer is only compared with the known layouts, and the screen is cleared because none
    // fits.
    m1.previous = &gone;
    controller.placement().showPreviousLayout();
    EXPECT_EQ(m1.layout(), nullptr);
    m1.previous = nullptr;

    controller.placement().showLayout(layout("Desk"), &m1, false, true);
    controller.placement().setOriginalLayout();
    EXPECT_EQ(m1.original, layout("Desk"));
}

// Keyboard input goes to the selected panel of the active layout. The window must be visible and
// input not blocked; otherwise the event is not taken, the function returns false and the caller
// can use it elsewhere.
TEST_F(LayoutServicesTest, InputReachesTheActiveLayoutsSelectedPanelOnlyWhileItIsShown)
{
    TLayout* desk = layout("Desk");
    int deletes = 0;
    // Takes the place of the controller's own handler, so the delete key is counted and no panel
    // is deleted.
    desk->callbacks().onDeletePanelRequest = [&deletes] { ++deletes; };
    desk->panels.findByNumber(1)->setSelected(true);
    // The layout's own record of the selected panel is set as well as the panel's mark, since the
    // key has to go through the layout to reach the panel.
    desk->setSelectedPanel(desk->panels.findByNumber(1));
    QKeyEvent remove(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The screen's window is hidden: nothing.
    m1.window()->hide();
    EXPECT_FALSE(controller.forwardInputEvent(&remove));
    m1.window()->show();
    controller.hooks().inputBlocked = 1;
    EXPECT_FALSE(controller.forwardInputEvent(&remove));
    controller.hooks().inputBlocked = 0;
    EXPECT_TRUE(controller.forwardInputEvent(&remove));
    EXPECT_EQ(deletes, 1);
    m1.window()->hide();
    // The handler refers to a counter of this test and must not stay in the layout after the body
    // ends.
    desk->callbacks().onDeletePanelRequest = nullptr;
}

// A removed server takes the caption from its panels but not their camera, so a restart by tag can
// bring the same device back when the server returns.
TEST_F(LayoutServicesTest, PanelServicesRestartAndForgetWhatTheyAreToldTo)
{
    auto* live = video("Desk", 1);
    controller.panelDevices().setDeviceOnPanelNumber("D-1", 1, 12, 7);
    controller.panelDevices().onServerRemoved(12);
    EXPECT_EQ(live->deviceCaption(), "");
    controller.panelDevices().restartPanelByTag(live->getTagText().toStdString());
    EXPECT_EQ(live->deviceId, 7);

    // Viewer macros that are deleted leave the button panels that ran them.
    controller.layoutsStore().setText(layoutSection("Buttons", "B-1", {20, 20}));
    TLayout* buttons = layout("Buttons");
    buttons->loadPanelsFromIni(true);
    auto* first = qobject_cast<TfoViewerPanelButton*>(buttons->getPanel(0));
    auto* second = qobject_cast<TfoViewerPanelButton*>(buttons->getPanel(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->setMacroUid(QStringLiteral("macro-1"));
    second->setMacroUid(QStringLiteral("macro-2"));
    // Cleared here because the next call has to set it: dropping a macro from a button changes
    // what the layout would write.
    controller.hooks().layoutsChanged = false;
    controller.removeButtonMacroReferences(QStringLiteral("macro-1"));
    EXPECT_TRUE(first->macroUid.isEmpty());
    EXPECT_EQ(second->macroUid, QStringLiteral("macro-2"));
    EXPECT_TRUE(controller.hooks().layoutsChanged);
}

// A viewer macro renamed to a button's key ("<layout>.<button>") becomes the macro of that button when it has
// none; a button bound to another macro keeps it, and nothing changes without the macro lookup.
TEST_F(LayoutServicesTest, ARenamedMacroBindsTheButtonWithoutAMacroThatItsNameNames)
{
    controller.layoutsStore().setText(layoutSection("Buttons", "B-1", {20, 20}));
    TLayout* buttons = layout("Buttons");
    buttons->loadPanelsFromIni(true);
    auto* door = qobject_cast<TfoViewerPanelButton*>(buttons->getPanel(0));
    auto* bell = qobject_cast<TfoViewerPanelButton*>(buttons->getPanel(1));
    ASSERT_NE(door, nullptr);
    ASSERT_NE(bell, nullptr);
    door->setName("Door");
    door->setMacroUid(QString());
    bell->setName("Bell");
    bell->setMacroUid(QStringLiteral("macro-bell"));
    // Both keys lead to the same macro, so only the existing binding can explain why Bell does not
    // take it.
    const std::map<std::string, QString> uidsByName{{"Buttons.Door", QStringLiteral("macro-7")},
                                                    {"Buttons.Bell", QStringLiteral("macro-7")}};
    controller.updateButtonPanels(QStringLiteral("macro-7"));
    EXPECT_TRUE(door->macroUid.isEmpty()) << "without the lookup nothing is known";

    controller.hooks().findButtonMacro = [&uidsByName](const std::string& key) {
        const auto found = uidsByName.find(key);
        return found != uidsByName.end() ? found->second : QString();
    };
    controller.hooks().layoutsChanged = false;
    // The lookup gives macro-7 for both buttons, which is not the uid asked for. Nothing may
    // change then, and nothing may be marked for saving.
    controller.updateButtonPanels(QStringLiteral("macro-8"));
    EXPECT_TRUE(door->macroUid.isEmpty());
    EXPECT_FALSE(controller.hooks().layoutsChanged);
    controller.updateButtonPanels(QStringLiteral("macro-7"));
    EXPECT_EQ(door->macroUid, QStringLiteral("macro-7"));
    EXPECT_EQ(bell->macroUid, QStringLiteral("macro-bell"));
    EXPECT_TRUE(controller.hooks().layoutsChanged);
    controller.hooks().findButtonMacro = nullptr;
}

// A server's text for a viewer macro shows on the second line of the buttons that run that macro (the
// layout's name, a dot and the button's name, case ignored), cleaned of control characters and cut to its
// length; other buttons, and layouts whose panels were never loaded, keep theirs.
TEST_F(LayoutServicesTest, AMacrosTextShowsOnTheButtonsThatRunIt)
{
    controller.layoutsStore().setText(layoutSection("Buttons", "B-1", {20, 20}) + layoutSection("Unseen", "U-1", {20}));
    TLayout* buttons = layout("Buttons");
    buttons->loadPanelsFromIni(true);
    auto* gate = qobject_cast<TfoViewerPanelButton*>(buttons->getPanel(0));
    auto* bell = qobject_cast<TfoViewerPanelButton*>(buttons->getPanel(1));
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(bell, nullptr);
    gate->setName("Gate");
    bell->setName("Bell");
    bell->setSubCaption(QStringLiteral("ring"));
    controller.hooks().layoutsChanged = false;

    controller.showMacroText("buttons.GATE", "Gate opened\r\nat 12:00");
    // Carriage return and line feed each become one space, which is why two spaces stand between
    // the words.
    EXPECT_EQ(gate->subCaption, QStringLiteral("Gate opened  at 12:00"));
    EXPECT_EQ(bell->subCaption, QStringLiteral("ring"));
    EXPECT_FALSE(layout("Unseen")->panelsLoaded);
    EXPECT_FALSE(controller.hooks().layoutsChanged) << "a text of the moment, not a change to save";

    // Longer than the limit, so the size afterwards is the limit itself and not the length of the
    // text.
    controller.showMacroText("Buttons.Gate", std::string(500, 'x'));
    EXPECT_EQ(gate->subCaption.size(), TCtrlLayout::kMostMacroText);
    // Shown as text, never as markup of the button's rich text.
    controller.showMacroText("Buttons.Gate", "<b>bold</b> & more");
    const QString rich = gate->findChild<QLabel*>("laScaledLabel")->text();
    // The button draws its caption as rich text, so the signs that start markup must arrive
    // escaped. The label inside the button is searched because only there the final form can be
    // seen.
    EXPECT_NE(rich.indexOf(QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; more")), -1) << rich.toStdString();
    controller.showMacroText("Buttons.Other", "nobody");
    EXPECT_EQ(bell->subCaption, QStringLiteral("ring"));
}

// Edit mode reaches the layouts from the text and the external ones alike. Entering it also ends
// the running sequences, as they would go on changing cameras on panels that are being edited.
TEST_F(LayoutServicesTest, EditModeReachesEveryLayoutAndForgetsTheSequences)
{
    TLayout external;
    external.sectionName = "Video Tags";
    controller.addExternalLayout(&external);
    controller.cameraSequences().setDeviceGroupsText(
        "[g]\r\nname=G\r\ncount=1\r\ndevice.0.deviceid=7\r\ndevice.0.serverid=12\r\n");
    ASSERT_TRUE(controller.hooks().sequences.start(layout("Desk"), layout("Desk")->getPanel(0),
                                                   controller.hooks().sequences.deviceSequences()[0]));
    controller.setEditMode(true);
    EXPECT_TRUE(controller.hooks().editMode);
    EXPECT_TRUE(layout("Desk")->editMode);
    EXPECT_TRUE(external.editMode);
    EXPECT_TRUE(controller.hooks().sequences.panelSequences().empty());
    controller.setEditMode(false);
    EXPECT_FALSE(external.editMode);
    // The external layout is a local of this test, so the controller has to forget it before the
    // body ends. Clearing the list does not delete it.
    controller.hooks().externalLayouts.Clear();

    controller.resetMonitors();
    EXPECT_EQ(m1.layout(), nullptr);
    EXPECT_EQ(m2.layout(), nullptr);
}

}  // namespace

namespace {

// Devices and device groups can be named by the uid of their configuration record. A uid that
// leads to no record, or a single dash, leaves the panel as it is.
TEST_F(LayoutServicesTest, ConfigurationRecordsNameTheDeviceAndTheGroupOfAMonitorsChoice)
{
    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    auto device = std::make_shared<vms_common::config::DeviceConfig>();
    device->uid.value = "cam-x";
    device->serverId.value = 13;
    device->deviceId.value = 7;
    // Kind 3 holds the devices, which here come straight into the registry and not from a device
    // list. Kind 5, used below, is filled by reading the groups text.
    registry.setConfigs(3, {device});
    TLayout* desk = layout("Desk");
    desk->selectedPanel = desk->panels.findByNumber(1);
    controller.panelDevices().setDeviceByUid("-");
    controller.panelDevices().setDeviceByUid("cam-unknown");
    EXPECT_EQ(video("Desk", 1)->serverId, 0u);
    controller.panelDevices().setDeviceByUid("cam-x");
    EXPECT_EQ(video("Desk", 1)->serverId, 13u);
    EXPECT_EQ(video("Desk", 1)->deviceId, 7);

    // Each device group becomes a record; a record's uid starts its group.
    controller.cameraSequences().setDeviceGroupsText(
        "[b]\r\nid=g-2\r\nname=Yard\r\ninterval=9\r\ncount=1\r\ndevice.0.deviceid=9\r\ndevice.0.serverid=13\r\n"
        "[a]\r\nid=g-1\r\nname=Gate\r\ncount=1\r\ndevice.0.deviceid=8\r\ndevice.0.serverid=12\r\n");
    QBaseConfigCtrl* groups = registry.controller(5);
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->configModel()->rowCount(), 2);
    EXPECT_EQ(groups->data(QStringLiteral("g-2"), "Name", false).toString(), QStringLiteral("Yard"));
    EXPECT_EQ(groups->data(QStringLiteral("g-2"), "DeviceSequenceInterval", false).toInt(), 9);
    // An empty uid starts nothing; it must not be taken for the first group or for one without an
    // id.
    controller.cameraSequences().startSequenceByGroupUid("");
    EXPECT_TRUE(controller.hooks().sequences.panelSequences().empty());
    controller.cameraSequences().startSequenceByGroupUid("g-1");
    ASSERT_EQ(controller.hooks().sequences.panelSequences().size(), 1u);
    EXPECT_EQ(controller.hooks().sequences.panelSequences()[0].groupName, "Gate");
    EXPECT_EQ(video("Desk", 1)->deviceId, 8);
    controller.cameraSequences().stopSelectedPanelSequence();
    desk->selectedPanel = nullptr;
    // The registry belongs to the whole process, so the records made here are removed for the
    // tests that follow.
    registry.clear(3);
    registry.clear(5);
}

}  // namespace

namespace {

// A media service that makes plain viewers (no chain), one per camera, display type and playback group, each
// with a display context for every panel window that shows it, as the client's does. It keeps the viewers, so
// that a test can reach a viewer before a panel gets it.
class PanelViewerMedia : public vms_common::kova_core_client::IMediaService {
public:
    using Viewer = std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>;

    // The request's output becomes a further output of the viewer, so panels that share a viewer
    // each have their own display context. The output is moved out of the request, which no longer
    // holds it afterwards.
    Viewer start(vms_common::kova_core::StreamRequest& request) override
    {
        Viewer viewer = viewerFor(request.serverId, request.deviceId, request.displayType, request.id);
        if (request.bitmapOutput) {
            viewer->addOutput(std::move(request.bitmapOutput), request.width, request.height);
        }
        return viewer;
    }
    // Gives the same viewer for the same four values, so two panels with the same camera share
    // one. A test can also call it before the panel does, set flags on the viewer, and know that
    // the panel will get this object.
    Viewer viewerFor(uint64_t serverId, int32_t deviceId, int32_t displayType = 1, int32_t group = 0)
    {
        // Looking up a missing key enters an empty pointer and gives a reference to it, so the new
        // viewer made below is stored in the map without a second lookup.
        Viewer& viewer = viewers[{serverId, deviceId, displayType, group}];
        if (!viewer) {
            viewer = std::make_shared<vms_common::kova_core_client::TDeviceViewer>(displayType);
            viewer->setServerId(serverId);
            viewer->setDeviceId(deviceId);
            viewer->setPlaybackGroup(group);
        }
        return viewer;
    }
    void releaseDevice(uint64_t, int32_t, int32_t) override {}
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const Viewer&) override {}
    void setPlaybackAudio(bool) override {}
    vms_common::kova_core_client::DateTimeRange getDateTimeRange() override { return {}; }

    std::map<std::tuple<uint64_t, int32_t, int32_t, int32_t>, Viewer> viewers;
};

// Desk (D-1) on M1, the selected monitor: live, live, HTML, live-and-playback controls. Side (S-1) on M2:
// live, live-and-playback controls. Both windows are shown, so that the panels ask for their streams.
class PanelViewerTest : public PanelDeviceTest {
protected:
    // The media service is installed before the layouts are shown, and the windows are made
    // visible first, so that the panels find both when they ask for their streams.
    PanelViewerTest()
    {
        controller.hooks().mediaService = media;
        controller.layoutsStore().setText(layoutSection("Desk", "D-1", {1, 1, 10, 9}) +
                                          layoutSection("Side", "S-1", {1, 9}));
        for (RecordingMonitor* monitor : {&m1, &m2}) {
            monitor->window()->resize(800, 400);
            monitor->window()->show();
        }
        controller.placement().showLayout(layout("Desk"), &m1, true, true);
        controller.placement().showLayout(layout("Side"), &m2, true, true);
    }
    // The owner's hook may refer to variables of a finished test. It is removed before the windows
    // are hidden, since hiding can still raise events.
    ~PanelViewerTest() override
    {
        controller.hooks().onViewerSelected = nullptr;
        for (RecordingMonitor* monitor : {&m1, &m2}) {
            monitor->window()->hide();
        }
    }
    // The frame size the display task found for the panel's picture.
    void setFrameSize(TfoViewerPanelVideo* panel, int width, int height)
    {
        ASSERT_TRUE(panel->viewer());
        vms_common::kova_core_client::TDisplayContextList& list = panel->viewer()->displayContexts();
        kova::TReadLocker reader(*list.lock);
        vms_common::kova_core_client::TDisplayContextItem* item = list.find(panel->getWinIdHandle());
        ASSERT_NE(item, nullptr);
        kova::TWriteLocker writer(*item->lock);
        item->sourceWidth = width;
        item->sourceHeight = height;
    }
    TfoViewerPanelHTML* html() { return qobject_cast<TfoViewerPanelHTML*>(layout("Desk")->panels.findByNumber(3)); }
    TfoViewerPanelControlsLivePlayback* controls(const std::string& name, int number)
    {
        return qobject_cast<TfoViewerPanelControlsLivePlayback*>(layout(name)->panels.findByNumber(number));
    }

    std::shared_ptr<PanelViewerMedia> media = std::make_shared<PanelViewerMedia>();
};

// Two separate flags are at work: the mark on the panel and the flag on its viewer. The row gives
// both, the panel selected elsewhere, and what the owner should read in the viewer's flag during
// the call.
struct ViewerFlagCase {
    const char* what;
    bool markedSelected;
    bool ownFlag;
    // Which panel is the selected one of its layout: 0 none, 1 Desk's panel 1 itself, 2 Side's panel 1
    // showing the same camera, 3 Side's panel 1 showing another camera, 4 Desk's HTML panel.
    int selectedElsewhere;
    bool heard;
};

// The owner hears of a panel's new camera with the viewer's selection flag set as the panel's selection
// across the monitors gives it, and the viewer's own flag is back afterwards.
TEST_F(PanelViewerTest, TheOwnerHearsTheViewersSelectionStateAndTheViewerKeepsItsOwn)
{
    const std::vector<ViewerFlagCase> cases = {
        {"not marked selected", false, true, 1, false},
        {"the selected panel itself", true, true, 1, true},
        {"the selected panel itself, viewer unselected", true, false, 1, false},
        {"no selected video panel anywhere", true, false, 0, false},
        {"a selected panel of another kind is passed over", true, false, 4, false},
        {"another monitor's selected panel shares the viewer", true, false, 2, false},
        {"another monitor's selected panel has another viewer", true, false, 3, true},
    };
    int32_t device = 20;
    for (const ViewerFlagCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new device per row gives a viewer that no earlier row has touched, and a real change
        // of camera on the panel.
        ++device;
        TfoViewerPanelVideo* panel = video("Desk", 1);
        TfoViewerPanelVideo* side = video("Side", 1);
        layout("Desk")->selectedPanel = nullptr;
        layout("Side")->selectedPanel = nullptr;
        if (c.selectedElsewhere == 2 || c.selectedElsewhere == 3) {
            // With server 12 Side asks for the very camera that Desk's panel will get, and so
            // shares its viewer; with server 13 the same device number is another camera and
            // another viewer.
            controller.panelDevices().setDeviceOnPanelNumber("S-1", 1, c.selectedElsewhere == 2 ? 12 : 13, device);
            ASSERT_TRUE(side->viewer());
            layout("Side")->selectedPanel = side;
        } else if (c.selectedElsewhere == 1) {
            layout("Desk")->selectedPanel = panel;
        } else if (c.selectedElsewhere == 4) {
            layout("Desk")->selectedPanel = html();
        }
        panel->selected = c.markedSelected;
        const PanelViewerMedia::Viewer viewer = media->viewerFor(12, device);
        // The viewer is made and its flag set before the panel asks for it, because the flag is
        // read during the assignment itself.
        viewer->panelFlag = c.ownFlag;
        std::vector<bool> heard;
        // Installed only after Side has its camera, so the one report counted below belongs to
        // Desk's panel.
        controller.hooks().onViewerSelected = [&](const PanelViewerMedia::Viewer& selected) {
            ASSERT_EQ(selected, viewer);
            heard.push_back(selected->panelFlag);
        };

        controller.panelDevices().setDeviceOnPanelNumber("D-1", 1, 12, device);

        ASSERT_EQ(panel->viewer(), viewer);
        EXPECT_EQ(heard, std::vector<bool>{c.heard});
        EXPECT_EQ(viewer->panelFlag, c.ownFlag);
        controller.hooks().onViewerSelected = nullptr;
        panel->selected = false;
    }
    layout("Desk")->selectedPanel = nullptr;
    layout("Side")->selectedPanel = nullptr;
}

// The flag is changed only for the length of the owner's call. If the owner throws, the exception
// reaches the caller and the flag has to be put back on the way, or the viewer would stay marked
// as selected.
TEST_F(PanelViewerTest, TheViewersFlagComesBackWhenTheOwnerThrows)
{
    video("Desk", 1)->selected = true;
    const PanelViewerMedia::Viewer viewer = media->viewerFor(12, 8);
    viewer->panelFlag = false;
    // Another monitor's selected panel shows another camera: the panel's viewer counts as selected.
    layout("Side")->selectedPanel = video("Side", 1);
    controller.panelDevices().setDeviceOnPanelNumber("S-1", 1, 13, 9);
    controller.hooks().onViewerSelected = [](const PanelViewerMedia::Viewer& selected) {
        // Throws only if the flag is set. The exception arriving therefore also proves that the
        // owner saw the changed value and not the viewer's own false.
        if (selected->panelFlag) {
            throw std::runtime_error("owner failed");
        }
    };
    EXPECT_THROW(controller.panelDevices().setDeviceOnPanelNumber("D-1", 1, 12, 8), std::runtime_error);
    EXPECT_FALSE(viewer->panelFlag);
    layout("Side")->selectedPanel = nullptr;
    video("Desk", 1)->selected = false;
}

// The rectangle is given in thousandths of the picture; the pan values expected are in pixels of a
// 1280 by 720 frame.
struct ZoomCase {
    const char* what;
    // Which panel is selected before the zoom: 1 Desk's live panel, 3 Desk's HTML panel, 0 none, -1 Side's
    // live panel (a monitor that is not the selected one).
    int selected;
    std::array<int, 4> rectangle;  // x, y, width, height in thousandths
    // Desk's live panel afterwards.
    double zoom;
    double panX;
    double panY;
};

// The zoom macro's rectangle reaches only the selected video panel of the selected monitor's layout; the
// whole picture leaves the zoom as it was.
TEST_F(PanelViewerTest, AZoomRectangleReachesTheSelectedVideoPanelOfTheActiveLayoutOnly)
{
    controller.panelDevices().setDeviceOnPanelNumber("D-1", 1, 12, 7);
    controller.panelDevices().setDeviceOnPanelNumber("S-1", 1, 12, 8);
    // The pan is counted in pixels of the frame, so the size has to be known before the first
    // rectangle; both cameras get the same one.
    setFrameSize(video("Desk", 1), 1280, 720);
    setFrameSize(video("Side", 1), 1280, 720);
    const double sideZoom = video("Side", 1)->digitalZoom().state().zoom;
    // In order: each case starts from the zoom the one before left.
    const std::vector<ZoomCase> cases = {
        {"a quarter from the middle", 1, {250, 250, 500, 250}, 2.0, 320.0, 180.0},
        {"the whole picture is ignored", 1, {0, 0, 1000, 1000}, 2.0, 320.0, 180.0},
        {"the larger side makes the square", 1, {500, 0, 100, 250}, 4.0, 640.0, 0.0},
        {"a square past the edge is shortened", 1, {800, 500, 400, 100}, 5.0, 1024.0, 360.0},
        {"a panel of another kind", 3, {0, 0, 500, 500}, 5.0, 1024.0, 360.0},
        {"no selected panel", 0, {0, 0, 500, 500}, 5.0, 1024.0, 360.0},
        {"the panel of a monitor that is not selected", -1, {0, 0, 500, 500}, 5.0, 1024.0, 360.0},
        {"the whole width but not the whole height", 1, {0, 0, 1000, 500}, 1.0, 0.0, 0.0},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A positive number selects a panel of Desk, a negative one selects Side's live panel
        // instead; 0 leaves both layouts without a selection.
        layout("Desk")->selectedPanel = c.selected > 0 ? layout("Desk")->panels.findByNumber(c.selected) : nullptr;
        layout("Side")->selectedPanel = c.selected < 0 ? video("Side", 1) : nullptr;
        controller.panelDevices().zoomSelectedPanel(c.rectangle[0], c.rectangle[1], c.rectangle[2], c.rectangle[3]);
        EXPECT_EQ(video("Desk", 1)->digitalZoom().state().zoom, c.zoom);
        EXPECT_EQ(video("Desk", 1)->digitalZoom().state().panX, c.panX);
        EXPECT_EQ(video("Desk", 1)->digitalZoom().state().panY, c.panY);
    }
    // Side's zoom is compared with its value from the start, as no row may reach the monitor that
    // is not selected, not even the one where its panel is the only one selected.
    EXPECT_EQ(video("Side", 1)->digitalZoom().state().zoom, sideZoom);
    layout("Desk")->selectedPanel = nullptr;
    layout("Side")->selectedPanel = nullptr;
}

// The audio of a position picture, which nobody hears.
class SilentAudio : public vms_common::kova_core_client::IAudioOutput {
public:
    void write(const kova::TDateTime&, const int16_t*, int32_t) override {}
    void play() override {}
    void stop() override {}
    kova::TDateTime getPlaybackTime() override { return kova::TDateTime(0.0); }
    bool isEmpty() override { return true; }
};

// The viewer's chain ends in an output step, as the engine builder makes it; the step drops its kept picture
// when the viewer's engine stops.
std::shared_ptr<vms_common::kova_core_client::MediaOutputTask>
addOutputStep(vms_common::kova_core_client::TDeviceViewer& viewer)
{
    namespace engine = vms_common::kova_core_client;
    // The clock always gives the same time, so presenting a picture does not depend on how fast
    // the test runs.
    auto step = std::make_shared<engine::MediaOutputTask>(nullptr, nullptr, false, std::make_unique<SilentAudio>(),
                                                          [] { return int64_t{1000}; });
    viewer.engine()->updateDeviceSettings(
        [](vms_common::kova_core::TDeviceSettings& device) { device.VideoSmoothing->setValue(false); });
    viewer.engine()->setTasks({step});
    // The callback stays with the engine, which also holds the step in its task list. A weak
    // pointer keeps the callback from holding the step alive after the engine has dropped it.
    std::weak_ptr<engine::MediaOutputTask> weak = step;
    viewer.engine()->setStopCallback([weak] {
        if (std::shared_ptr<engine::MediaOutputTask> task = weak.lock()) {
            task->stop();
        }
    });
    return step;
}

// The output step presents a picture that carries a GPS position (latitude, longitude, count as the camera
// sends them), or none.
void presentPosition(vms_common::kova_core_client::TDeviceViewer& viewer,
                     vms_common::kova_core_client::MediaOutputTask& step, std::optional<std::pair<double, double>> at)
{
    std::shared_ptr<vms_common::kova_core_client::ViewerItem> item = viewer.engine()->createItem();
    ASSERT_TRUE(item);
    item->resource->setReceiveTime(kova::TDateTime(46000.0));
    if (at) {
        // Two doubles of 8 bytes and a 4-byte count make 20. They are copied in one by one, so no
        // gaps of a struct can get between them.
        char bytes[20];
        const int32_t count = 6;
        std::memcpy(bytes, &at->first, 8);
        std::memcpy(bytes + 8, &at->second, 8);
        std::memcpy(bytes + 16, &count, 4);
        auto gps = std::make_shared<vms_common::kova_core::GPSData>();
        ASSERT_TRUE(gps->setData(bytes, 20));
        item->resource->addProcessData(gps);
    }
    // The step is called directly with the finished item, on the test's thread. The check after it
    // makes sure that the picture was kept, as the position is read from the last one presented.
    step.process(item);
    ASSERT_TRUE(step.hasLastResource());
}

// The picture field goes up in stages, each adding one more part of what a position needs, so a
// row that opens nothing shows which part is missing.
struct GpsCase {
    const char* what;
    // 0: the live panel's viewer has no output step; 1: its step presented nothing yet; 2: a picture without
    // a position; 3: a picture with the position.
    int picture;
    double latitude;
    double longitude;
    // Desk's live panel is the selected one; otherwise Side's (on the monitor that is not selected).
    bool deskSelected;
    std::string address;  // empty: the HTML panel keeps what it showed
};

// "showgpscoordinates": the selected panel's viewer is asked for the position of the picture it presented
// last; a position with a coordinate of 0, no position, or no presented picture opens nothing.
TEST_F(PanelViewerTest, TheWebMapOpensAtThePositionOfTheSelectedPanelsLastPicture)
{
    auto& options = vms_common::kova_core_client::ClientEnvironment::instance().options;
    options.setString(vms_common::kova_core_client::ClientOption::WebMapHost, "http://127.0.0.1:9");
    const std::vector<GpsCase> cases = {
        {"a position", 3, 52.5, 13.4, true, "http://127.0.0.1:9/maps/place/52.500000,13.400000"},
        {"south and west", 3, -33.8688, -70.6693, true, "http://127.0.0.1:9/maps/place/-33.868800,-70.669300"},
        {"latitude 0", 3, 0.0, 13.4, true, ""},
        {"longitude 0", 3, 52.5, 0.0, true, ""},
        {"a picture without a position", 2, 0, 0, true, ""},
        {"nothing presented yet", 1, 0, 0, true, ""},
        {"no output step", 0, 0, 0, true, ""},
        {"the selected panel is not on the selected monitor", 3, 52.5, 13.4, false, ""},
    };
    int32_t device = 30;
    for (const GpsCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row takes a new camera, and so a viewer without the output step or the picture of
        // the row before.
        ++device;
        // A known page is set first. A row that expects nothing to open checks that this page is
        // still there, which an empty address could not show as clearly.
        html()->setUrl("http://127.0.0.1:9/start");
        TfoViewerPanelVideo* panel = c.deskSelected ? video("Desk", 1) : video("Side", 1);
        controller.panelDevices().setDeviceOnPanelNumber(c.deskSelected ? "D-1" : "S-1", 1, 12, device);
        ASSERT_TRUE(panel->viewer());
        if (c.picture > 0) {
            std::shared_ptr<vms_common::kova_core_client::MediaOutputTask> step = addOutputStep(*panel->viewer());
            if (c.picture > 1) {
                std::optional<std::pair<double, double>> position;
                // The position stays empty for a picture of stage 2, which is then presented
                // without any position data attached.
                if (c.picture == 3) {
                    position = std::make_pair(c.latitude, c.longitude);
                }
                presentPosition(*panel->viewer(), *step, position);
            }
        }
        // Exactly one layout has a selected panel in each row. When it is Side's, on the monitor
        // that is not selected, the map stays as it was even though the picture carries a valid
        // position.
        layout("Desk")->selectedPanel = c.deskSelected ? panel : nullptr;
        layout("Side")->selectedPanel = c.deskSelected ? nullptr : panel;

        controller.mapActions().showGpsCoordinates();

        EXPECT_EQ(html()->url(), c.address.empty() ? "http://127.0.0.1:9/start" : c.address);
    }
    layout("Desk")->selectedPanel = nullptr;
    layout("Side")->selectedPanel = nullptr;
    options.setString(vms_common::kova_core_client::ClientOption::WebMapHost, "https://www.google.com");
}

}  // namespace

namespace {

// Desk (D-1) on M1: live, playback, target (watching M1), live-and-playback controls. Side (S-1) on M2:
// live-and-playback controls, playback. Each monitor has its full-screen layout.
class TargetControlsTabTest : public TargetActionTest {
protected:
    // Replaces the layouts of the base class and shows the new ones. The full-screen layouts and
    // the links to the monitors are kept from the base, whose destructor also does the clearing
    // up.
    TargetControlsTabTest()
    {
        controller.layoutsStore().setText(layoutSection("Desk", "D-1", {1, 2, 4, 9}) +
                                          layoutSection("Side", "S-1", {9, 2}));
        controller.placement().showLayout(layout("Desk"), &m1, true, true);
        controller.placement().showLayout(layout("Side"), &m2, true, true);
        capture->clear();
    }
    // Looked up for each call, since Desk lets its panels go while the monitor is in full screen
    // and makes new ones afterwards.
    TfoViewerPanelControlsLivePlayback* controls(const std::string& name)
    {
        return qobject_cast<TfoViewerPanelControlsLivePlayback*>(layout(name)->panels.findByType(9));
    }
    // -1 when the layout has no such panel.
    int tab(const std::string& name)
    {
        TfoViewerPanelControlsLivePlayback* panel = controls(name);
        return panel != nullptr ? panel->tabsForm()->tabWidget->currentIndex() : -1;
    }
};

// The two controls fields and the source playback decide who switches; the start tab is there so
// that a panel which stays as it was can be told from one that was set to the same tab.
struct ControlsTabCase {
    const char* what;
    int kind;  // 4: always full screen
    uint64_t serverId;
    int displayType;
    // The Desk panel that raised the action and the playback controller it belongs to.
    int sourcePanel;
    int sourcePlayback;
    // The playback controller each controls panel serves.
    int deskControls;
    int sideControls;
    int startTab;
    int deskTab;
    int sideTab;
};

// After the action's camera is shown, the live-and-playback controls of the action's playback controller, on
// every monitor that shows a layout, switch to the tab of the action's display type.
TEST_F(TargetControlsTabTest, TheControlsOfTheActionsPlaybackControllerShowTheTabOfItsDisplayType)
{
    ASSERT_NE(controls("Desk"), nullptr);
    ASSERT_NE(controls("Side"), nullptr);
    const std::vector<ControlsTabCase> cases = {
        {"live, on the target panel", 0, 12, 1, 1, 0, 0, 0, 1, 0, 0},
        {"event live", 0, 12, 5, 1, 0, 0, 0, 1, 0, 0},
        {"playback", 0, 12, 2, 2, 0, 0, 0, 0, 1, 1},
        {"event playback", 0, 12, 6, 2, 0, 0, 0, 0, 1, 1},
        {"the second playback controller's panel", 0, 12, 6, 2, 1, 0, 1, 0, 0, 1},
        {"the second controller's live view", 0, 12, 5, 2, 1, 1, 0, 1, 0, 1},
        {"a target display type keeps the tabs", 0, 12, 4, 1, 0, 0, 0, 1, 1, 1},
        {"an action without a camera switches nothing", 0, 0, 2, 2, 0, 0, 0, 0, 0, 0},
        {"a source that is no video panel gives the first controller", 0, 12, 2, 4, 1, 0, 1, 0, 1, 0},
        {"a source panel that does not exist gives the first controller", 0, 12, 2, 9, 1, 0, 1, 0, 1, 0},
        // M1 shows its full-screen layout by then: Desk is on no monitor and has let its panels go (-1).
        {"full screen", 4, 12, 2, 1, 0, 0, 0, 0, -1, 1},
    };
    int32_t device = 40;
    for (const ControlsTabCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new camera per row, because the same one again could be taken as the wish to leave
        // full screen.
        ++device;
        // Desk's panels are made again when it comes back from full screen.
        ASSERT_NE(controls("Desk"), nullptr);
        ASSERT_NE(controls("Side"), nullptr);
        controls("Desk")->playbackIndex = c.deskControls;
        controls("Side")->playbackIndex = c.sideControls;
        controls("Desk")->setCurrentTab(c.startTab);
        controls("Side")->setCurrentTab(c.startTab);
        // The source may be a panel of another kind or one that does not exist. The playback
        // controller of the row is then not stored anywhere, and the first controller is expected
        // to apply.
        if (auto* source = video("Desk", c.sourcePanel)) {
            source->viewerId = c.sourcePlayback;
        }
        TLayout::TargetActionInfo info = action(c.serverId, device, c.displayType, c.sourcePanel, c.kind);

        controller.handleTargetAction(info);

        EXPECT_EQ(m1.layout() == &deskFull, c.kind == 4);
        EXPECT_EQ(tab("Desk"), c.deskTab);
        EXPECT_EQ(tab("Side"), c.sideTab);
        if (m1.layout() == &deskFull) {
            // Leaves full screen before the next row, which needs Desk and its controls panel on
            // M1 again.
            controller.toggleFullScreen(PanelDisplaySettings(), &m1);
        }
        ASSERT_EQ(m1.layout(), layout("Desk"));
        if (auto* source = video("Desk", c.sourcePanel)) {
            source->viewerId = 0;
        }
    }
}

// The context a controller is made with: its records are the ones the parts raise and read, and a record or
// value given later through a setter takes the place of the one before for the parts as well.
class LayoutContextTest : public ::testing::Test, public WithApp {
protected:
    // Called while the controller member is being built. The callbacks only keep the pointer to
    // this fixture and use the event list later, when something is shown; the list is declared
    // before the controller and exists by then.
    LayoutControllerContext context()
    {
        LayoutControllerContext made;
        made.live.onMonitorLayoutChanged = [this](ILayoutMonitorView* monitor, bool) {
            events.push_back("changed " + monitor->name());
        };
        made.live.onLayoutShown = [this](const std::string& name) { events.push_back("shown " + name); };
        made.live.layoutStatusText = [](const std::string& id, const std::string& name, const std::string& address,
                                        const std::vector<ILayoutMonitorView*>& monitors) {
            // Joins what the controller passes in, so the status text shows which id, name,
            // address and number of monitors it used.
            return id + "/" + name + "/" + address + "/" + std::to_string(monitors.size());
        };
        made.client.clientId = "7";
        made.client.clientName = "Desk";
        made.client.clientAddress = "10.0.0.7";
        return made;
    }
    // Same order as in the other fixtures: the controller forgets the monitors first, the monitors
    // release their layouts, and then the layouts are deleted.
    ~LayoutContextTest() override
    {
        controller.setLayoutMonitors({});
        controller_test::releaseMonitorLayouts(all);
        controller.clearLayouts();
    }
    std::vector<std::string> auditLines()
    {
        std::vector<std::string> lines;
        for (const auto& line : capture->lines()) {
            if (line.kind == "user") {
                lines.push_back(line.text);
            }
        }
        return lines;
    }
    TLayout* layout(const std::string& name) { return controller.hooks().layouts.findByName(name); }

    vexor::test::ScopedLogCapture capture;
    std::vector<RecordingMonitor*> all;
    RecordingMonitor m1{all, "M1", ILayoutMonitorView::kLocalScreen};
    std::vector<std::string> events;
    std::array<TCtrlPlayback, 2> playbacks;
    // Declared last, because it is built from the playback pair and from the context function and
    // so needs the members above to exist.
    TCtrlLayout controller{playbacks, context()};
};

// The callbacks come from the context and not from hooks set later, and they must still be raised.
// The user name is read for each audit line: the first showing is signed by anna, and the next one
// by ben without anything being wired again.
TEST_F(LayoutContextTest, TheContextsCallbacksAreRaisedAndALaterNameSignsTheNextAuditLine)
{
    controller.setLayoutMonitors({&m1});
    controller.setUserName("anna");
    controller.layoutsStore().setText(fiveLayouts());
    controller.placement().showLayout(layout("L1"), &m1, true, true);
    EXPECT_EQ(events, (std::vector<std::string>{"changed M1", "shown L1"}));

    controller.setUserName("ben");
    controller.placement().showLayout(layout("L2"), &m1, true, true);
    EXPECT_EQ(auditLines(), (std::vector<std::string>{"anna;ShowLayout;Operator;Live;name=L1&monitorId=M1",
                                                      "ben;ShowLayout;Operator;Live;name=L2&monitorId=M1"}));
    EXPECT_EQ(events, (std::vector<std::string>{"changed M1", "shown L1", "changed M1", "shown L2"}));
}

TEST_F(LayoutContextTest, AnIdentityGivenLaterTakesThePlaceOfTheContextsInTheLayoutStatus)
{
    controller.setLayoutMonitors({&m1});
    std::string status;
    controller.layoutStatus(status);
    EXPECT_EQ(status, "7/Desk/10.0.0.7/1");

    LayoutClientIdentity later;
    later.clientId = "8";
    later.clientName = "Wall";
    // The new record has no address. The status then shows an empty address between two slashes,
    // not the one from the context, so a caller has to fill in every field it wants to keep.
    controller.replace(later);
    controller.layoutStatus(status);
    EXPECT_EQ(status, "8/Wall//1") << "the whole record replaced, the address with it";
}

}  // namespace
