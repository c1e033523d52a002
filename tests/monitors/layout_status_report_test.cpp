// The layout status report of two local monitors and another client's monitor: read back by Python's
// ElementTree (a reader that is not ours), and the panel cases: no viewer and no device, no viewer with a
// device, a viewer whose condition has a word or none, storage off, and panels that are not video.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/layout_status_report.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/panel_status_display.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/base/xml/xml_document.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QRect>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class LayoutStatusReportTest : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    LayoutStatusReportTest()
    {
        first.setType(ILayoutMonitorView::kLocalScreen);
        first.setScreenIndex(0);
        first.setName("Monitor 1");
        first.setId(std::string(32, 'a'));
        // Only the first monitor is made active; the second must therefore be reported as inactive
        // and without a layout, even when it has one.
        first.setActive(true);
        second.setType(ILayoutMonitorView::kLocalScreen);
        second.setScreenIndex(1);
        second.setName("Monitor 2");
        second.setId(std::string(32, 'b'));
        remote.setType(ILayoutMonitorView::kRemoteClient);
        remote.setName("Wall");
        layout.sectionName = "Lobby";
        layout.id = "lobby-id";
    }
    // The layout is the last member and so is destroyed before the monitors. Taking it away from
    // both first keeps them from holding a pointer to a layout that is gone.
    ~LayoutStatusReportTest() override
    {
        first.setLayout(nullptr);
        second.setLayout(nullptr);
    }

    // The code selects the panel's display type; those passed here have to yield a video panel, or
    // the cast gives null. Tests go on setting up the panel through the returned pointer after it
    // was added.
    TfoViewerPanelVideo* addVideo(int code, const std::string& name)
    {
        auto* panel = dynamic_cast<TfoViewerPanelVideo*>(
            layout.createPanel(static_cast<vms_common::kova_core_types::TDisplayType>(code)));
        EXPECT_NE(panel, nullptr);
        panel->setGeometry(QRect(0, 0, 100, 100));
        panel->name = name;
        EXPECT_TRUE(layout.addPanel(panel));
        return panel;
    }

    std::string report()
    {
        LayoutStatusReport status("42", "Desk", "10.0.0.5");
        // The remote monitor stands between the two local ones, so it has to be skipped in the
        // middle of the list. Two monitors are reported out of three.
        return status.toXml(std::vector<ILayoutMonitorView*>{&first, &remote, &second});
    }

    TKovaMonitor first{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    TKovaMonitor second{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    TKovaMonitor remote{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    TLayout layout;
};

TEST_F(LayoutStatusReportTest, TwoLocalMonitorsAreReportedAndReadByAnotherReader)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    TfoViewerPanelVideo* empty = addVideo(1, "Empty");
    empty->selected = true;
    first.setLayout(&layout);
    // In use only when active: the second monitor shows the layout but is not active.
    second.setLayout(&layout);
    vexor::test::TempDir dir;
    vexor::test::writeFile(dir.file("layoutstatus.xml"), report());
    // Comparing lists of tags checks the order of the elements as well as their presence. The
    // count is the first child of monitors but the last child of panels. ElementTree gives None,
    // not an empty string, as the text of an empty element, hence the test on deviceuid.
    const std::string check = R"(
import sys, xml.etree.ElementTree as E
r = E.parse(sys.argv[1]).getroot()
assert r.tag == 'layoutstatus'
assert r.find('kovas/count').text == '1'
k = r.find('kovas/kova')
assert [c.tag for c in k] == ['kovaid', 'name', 'addresses', 'monitors'], [c.tag for c in k]
assert k.find('kovaid').text == '42' and k.find('name').text == 'Desk' and k.find('addresses').text == '10.0.0.5'
m = k.find('monitors')
assert m[0].tag == 'count' and m.find('count').text == '2'
ms = m.findall('monitor')
assert len(ms) == 2
assert [c.tag for c in ms[0]] == ['index', 'monitorid', 'name', 'active', 'layout'], [c.tag for c in ms[0]]
assert ms[0].find('index').text == '0' and ms[0].find('monitorid').text == 'a' * 32
assert ms[0].find('active').text == 'true'
assert ms[1].find('active').text == 'false' and ms[1].find('layout') is None
l = ms[0].find('layout')
assert l.find('layoutid').text == 'lobby-id' and l.find('name').text == 'Lobby'
ps = l.find('panels')
assert ps[-1].tag == 'count' and ps[-1].text == '1'
p = ps.find('panel')
assert [c.tag for c in p] == ['panelid', 'name', 'deviceuid', 'serverid', 'deviceid', 'status']
assert p.find('name').text == 'Empty' and p.find('deviceuid').text is None
assert p.find('serverid').text == '0' and p.find('deviceid').text == '0'
assert p.find('status/selected').text == 'true'
assert p.find('status/video').text == 'NoVideo' and p.find('status/storagestatus').text == 'Active'
)";
    vexor::test::writeFile(dir.file("check.py"), check);
    // A failed assert makes Python exit with a code other than 0 and print a traceback, so the
    // exit code alone carries the verdict.
    vexor::test::ChildProgram reader(python, {python, dir.file("check.py"), dir.file("layoutstatus.xml")}, {});
    const auto end = reader.wait(60s);
    // The exit code counts only if the reader ended within the minute.
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0) << reader.output() << report();
}

TEST_F(LayoutStatusReportTest, PanelCases)
{
    // The panel's own ids, 5 and 7, are not what the report shows: it writes 0 for both as there
    // is no viewer. They do change the video word, which is ConnectionLost here and NoVideo for
    // the panel without a device in the test above.
    TfoViewerPanelVideo* unviewed = addVideo(2, "Device, no viewer");
    unviewed->serverId = 5;
    unviewed->deviceId = 7;
    TfoViewerPanelVideo* ok = addVideo(1, "Ok");
    ok->deviceViewer = std::make_shared<vms_common::kova_core_client::TDeviceViewer>(1);
    // The largest unsigned 64-bit value. Written through a signed type it would come out as -1,
    // and a narrower type would cut it.
    ok->deviceViewer->serverId = 18446744073709551615ULL;
    ok->deviceViewer->settings->findByName("id")->setInteger(9);
    ok->deviceViewer->settings->findByName("CameraUid")->setText("cam-9");
    // Turns the storage word into NotActive. The viewer of the third panel is left as created and
    // is reported as Active.
    ok->deviceViewer->processSettings->findByName("StorageActive")->setBool(false);
    // The condition is translated, not copied: CameraNormal becomes Ok, while NoRecording has no
    // word and leaves the element empty.
    ok->statusDisplay().setCurrentStatus("CameraNormal");
    TfoViewerPanelVideo* noRecording = addVideo(1, "No recording");
    noRecording->deviceViewer = std::make_shared<vms_common::kova_core_client::TDeviceViewer>(1);
    noRecording->statusDisplay().setCurrentStatus("NoRecording");
    // Not a live or playback panel: left out.
    layout.addPanel([&] {
        // The layout now holds four panels, yet the count in the report must be 3.
        TfoViewerPanel* clock = layout.createPanel(static_cast<vms_common::kova_core_types::TDisplayType>(19));
        clock->setGeometry(QRect(0, 0, 50, 50));
        return clock;
    }());
    first.setLayout(&layout);

    PugiXmlDocument document;
    ASSERT_TRUE(document.loadString(report()));
    // select_node returns the first match in document order. Only the first monitor was given a
    // layout, so the match is that monitor's.
    const pugi::xml_node panels =
        document.currentRoot().select_node("kovas/kova/monitors/monitor/layout/panels").node();
    // A node that was not found converts to false, which tells a wrong path apart from a layout
    // with no panels.
    ASSERT_TRUE(panels);
    EXPECT_STREQ(panels.last_child().name(), "count");
    EXPECT_STREQ(panels.last_child().child_value(), "3");
    struct Want {
        const char* name;
        const char* deviceUid;
        const char* serverId;
        const char* deviceId;
        const char* video;
        const char* storage;
    };
    // In the order in which the panels were added, which the report has to keep.
    const std::vector<Want> wants = {
        {"Device, no viewer", "", "0", "0", "ConnectionLost", "Active"},
        {"Ok", "cam-9", "18446744073709551615", "9", "Ok", "NotActive"},
        {"No recording", "", "0", "0", "", "Active"},
    };
    size_t at = 0;
    // Asking for "panel" by name passes over the count element that closes the list.
    for (pugi::xml_node panel = panels.child("panel"); panel; panel = panel.next_sibling("panel"), ++at) {
        // Stops before wants is read past its end if the report has a panel too many; the check
        // after the loop catches one too few.
        ASSERT_LT(at, wants.size());
        const Want& want = wants[at];
        SCOPED_TRACE(want.name);
        // child_value() gives an empty string, not null, for a missing element, so the comparison
        // is safe but cannot tell a missing element from an empty one.
        EXPECT_STREQ(panel.child("name").child_value(), want.name);
        EXPECT_STREQ(panel.child("deviceuid").child_value(), want.deviceUid);
        EXPECT_STREQ(panel.child("serverid").child_value(), want.serverId);
        EXPECT_STREQ(panel.child("deviceid").child_value(), want.deviceId);
        EXPECT_STREQ(panel.child("status").child("video").child_value(), want.video);
        EXPECT_STREQ(panel.child("status").child("storagestatus").child_value(), want.storage);
    }
    EXPECT_EQ(at, wants.size());
}

TEST_F(LayoutStatusReportTest, ALayoutWithoutVideoPanelsHasOnlyItsCount)
{
    // No panel was added. The panels element must still be written, with a count of 0, so a reader
    // finds the same structure.
    first.setLayout(&layout);
    PugiXmlDocument document;
    ASSERT_TRUE(document.loadString(report()));
    const pugi::xml_node panels =
        document.currentRoot().select_node("kovas/kova/monitors/monitor/layout/panels").node();
    ASSERT_TRUE(panels);
    // Counts children of every name, so 1 means that nothing stands beside the count.
    EXPECT_EQ(std::distance(panels.begin(), panels.end()), 1);
    EXPECT_STREQ(panels.child("count").child_value(), "0");
}

}  // namespace
