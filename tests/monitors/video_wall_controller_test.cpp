// The video wall controller over the monitors model and a recording dialog: placing and removing monitors
// with their video-wall flags, shrinking the grid, remote control with its warnings, the setup dialog's OK and
// Cancel, and the user's text enciphered with the site set, committed and reverted.
#include "client/monitors/videowall/video_wall_controller.h"

#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/ini/ini_file.h"
#include "common/model/functions/peer_text_cipher.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The dialog as the controller drives it; run() answers as told.
class VideoWallRecordingView : public IVideoWallView, public GenericView {
public:
    GenericView* gridView() override { return this; }
    void update(const GenericModel*) override { ++redraws; }
    void buildFrame() override { ++frames; }
    void hideView() override {}
    void setEditMode(bool setup) override { setupShown = setup; }
    void setMonitorChoices(const Choices& choices) override { monitors = choices; }
    void setLayoutChoices(const Choices& choices) override { layouts = choices; }
    void setCounts(int r, int c) override
    {
        rows = r;
        columns = c;
    }
    void setLiveSize(int w, int h) override
    {
        liveWidth = w;
        liveHeight = h;
    }
    int currentWidth() const override { return 640; }
    int currentHeight() const override { return 480; }
    bool run() override
    {
        if (whileRunning) {
            whileRunning();
        }
        return accept;
    }

    Choices monitors;
    Choices layouts;
    int rows = -1;
    int columns = -1;
    int liveWidth = 0;
    int liveHeight = 0;
    int redraws = 0;
    int frames = 0;
    bool setupShown = false;
    bool accept = true;
    std::function<void()> whileRunning;
};

class VideoWallControllerTest : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    VideoWallControllerTest()
    {
        add("Screen", ILayoutMonitorView::kLocalScreen, "s0", true);
        for (int i = 1; i <= 4; ++i) {
            add("Client " + std::to_string(i), ILayoutMonitorView::kRemoteClient, "c" + std::to_string(i), true);
        }
        add("Station", ILayoutMonitorView::kDecoder, "d1", true);
        add("Pelmar", ILayoutMonitorView::kUnsupportedDecoder, "p1", true);
        add("Idle", ILayoutMonitorView::kRemoteClient, "i1", false);
        wall.setMonitorsModel(&monitors);
        wall.setPrimaryBar(&bar);
        wall.showWarning = [this](const QString& text) { warnings.push_back(text.toStdString()); };
        wall.init();
    }
    TKovaMonitor* add(const std::string& name, int kind, const std::string& id, bool active)
    {
        auto* monitor = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        monitor->setNotify(false);
        monitor->setName(name);
        monitor->setAddress("10.0.0." + std::to_string(monitors.getMonitorCount() + 1));
        monitor->setId(id);
        monitor->setType(kind);
        monitor->setActive(active);
        monitors.monitors.Add(monitor);
        return monitor;
    }
    TKovaMonitor* byId(const std::string& id)
    {
        return monitors.findMonitorIf([&](TKovaMonitor* m) { return m->id() == id; });
    }
    // A 2 x 3 wall with c1, c2, c3 in the first row and the others in the second.
    void fillWall()
    {
        view.onRowsChanged(2);
        view.onColumnsChanged(3);
        const std::vector<std::string> ids = {"c1", "c2", "c3", "d1", "p1", "i1"};
        for (size_t i = 0; i < ids.size(); ++i) {
            view.onRemoteMonitorSelected(static_cast<int>(i / 3), static_cast<int>(i % 3), ids[i]);
        }
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    MonitorsModel monitors;
    MonitorBarView bar;
    VideoWallRecordingView view;
    VideoWallController wall{view};
    std::vector<std::string> warnings;
};

TEST_F(VideoWallControllerTest, PlacingAndEmptyingACellMovesTheVideoWallFlag)
{
    EXPECT_EQ(view.frames, 1);
    view.onRowsChanged(1);
    view.onColumnsChanged(2);
    view.onRemoteMonitorSelected(0, 1, "c2");
    EXPECT_TRUE(byId("c2")->isInVideoWall());
    EXPECT_EQ(wall.model().rows[0][1].name, "Client 2");
    EXPECT_EQ(wall.model().rows[0][1].id, "c2");
    EXPECT_EQ(wall.model().rows[0][1].caption, byId("c2")->peer().caption());
    EXPECT_TRUE(bar.form()->laVideoWall->isVisibleTo(&bar));
    // The choices are the clients' monitors not yet placed.
    std::vector<std::string> offered;
    for (const auto& [id, caption] : view.monitors) {
        offered.push_back(id);
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"c1", "c3", "c4", "i1"}));
    // A local screen is never placed.
    view.onRemoteMonitorSelected(0, 0, "s0");
    EXPECT_TRUE(wall.model().rows[0][0].id.empty());
    // "No monitor" empties the cell and frees its monitor.
    view.onRemoteMonitorSelected(0, 1, "-1");
    EXPECT_FALSE(byId("c2")->isInVideoWall());
    EXPECT_TRUE(wall.model().rows[0][1].id.empty());
    wall.updateVideoWallButton();
    EXPECT_FALSE(bar.form()->laVideoWall->isVisibleTo(&bar));
}

TEST_F(VideoWallControllerTest, ShrinkingTheGridTakesItsMonitorsOutOfTheWall)
{
    fillWall();
    view.onColumnsChanged(1);
    EXPECT_EQ(wall.model().columnCount(), 1);
    EXPECT_TRUE(byId("c1")->isInVideoWall());
    for (const char* gone : {"c2", "c3", "p1", "i1"}) {
        EXPECT_FALSE(byId(gone)->isInVideoWall()) << gone;
    }
    EXPECT_TRUE(byId("d1")->isInVideoWall());
    view.onRowsChanged(1);
    EXPECT_FALSE(byId("d1")->isInVideoWall());
    EXPECT_TRUE(byId("c1")->isInVideoWall());
}

TEST_F(VideoWallControllerTest, RemoteControlOfACellByItsMonitorsKind)
{
    fillWall();
    view.onRowsChanged(3);
    std::vector<std::string> calls;
    bool controlFree = true;
    wall.onRemoteControl = [&](TKovaMonitor* m) {
        calls.push_back("remote " + m->id());
        return controlFree;
    };
    wall.onDecoderControl = [&](TKovaMonitor* m) { calls.push_back("decoder " + m->id()); };
    struct Case {
        int row;
        int column;
        bool free;
        std::vector<std::string> calls;
        std::vector<std::string> warnings;
    };
    const std::string notActive = "Warning: Remote layout for monitor is not active.";
    const std::string station = "Warning: Remote decoder control is not possible.";
    const std::string busy =
        "Warning: Control of another monitor is already active.\nOnly one monitor can be controlled.";
    const std::vector<Case> cases = {
        {0, 0, true, {"remote c1"}, {}},
        {0, 1, false, {"remote c2"}, {busy}},
        {1, 0, true, {}, {station}},
        {1, 1, true, {"decoder p1"}, {}},
        {1, 2, true, {}, {notActive}},
        {2, 0, true, {}, {}},
        {7, 7, true, {}, {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        warnings.clear();
        controlFree = c.free;
        view.onCellDoubleClicked(c.row, c.column);
        EXPECT_EQ(calls, c.calls) << c.row << "," << c.column;
        EXPECT_EQ(warnings, c.warnings) << c.row << "," << c.column;
    }
    // An inactive decoder station: the first warning only.
    byId("d1")->setActive(false);
    warnings.clear();
    view.onCellDoubleClicked(1, 0);
    EXPECT_EQ(warnings, (std::vector<std::string>{notActive}));
}

TEST_F(VideoWallControllerTest, InSetupOkStoresTheGridAndTheDialogSizeAndCancelRestoresIt)
{
    wall.setEditMode(true);
    EXPECT_TRUE(view.setupShown);
    std::vector<bool> changed;
    wall.onSettingsChanged = [&](bool on) { changed.push_back(on); };
    view.whileRunning = [&] { fillWall(); };
    wall.showVideoWall();
    EXPECT_TRUE(wall.isModified());
    EXPECT_EQ(changed, (std::vector<bool>{true}));
    const kova::TIniFile& ini = wall.workingIni();
    EXPECT_EQ(ini.readInteger("Videowall", "DlgWidth", 0), 640);
    EXPECT_EQ(ini.readInteger("Videowall", "DlgHeight", 0), 480);
    EXPECT_EQ(ini.readString("Videowall", "Monitor.4.Id", ""), "p1");

    view.accept = false;
    view.whileRunning = [&] {
        view.onColumnsChanged(1);
        view.onRemoteMonitorSelected(0, 0, "c4");
    };
    wall.showVideoWall();
    EXPECT_EQ(view.rows, 2);
    EXPECT_EQ(view.columns, 3);
    EXPECT_EQ(wall.model().columnCount(), 3);
    EXPECT_EQ(wall.model().rows[0][0].id, "c1");
    EXPECT_TRUE(byId("c3")->isInVideoWall());
    EXPECT_FALSE(byId("c4")->isInVideoWall());
}

TEST_F(VideoWallControllerTest, TheUsersTextIsEncipheredCommittedAndReverted)
{
    wall.setEditMode(true);
    view.whileRunning = [&] { fillWall(); };
    wall.showVideoWall();
    const std::string stored = wall.commitSettings();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("Videowall"), std::string::npos);
    const std::optional<std::string> plain = vms_common::kova_core::decipherFromPeer(stored, "test");
    ASSERT_TRUE(plain);
    EXPECT_NE(plain->find("[Videowall]"), std::string::npos);

    // Another session of the same user: the grid and the live size come back, the flags follow the cells.
    VideoWallRecordingView otherView;
    VideoWallController other(otherView);
    other.setMonitorsModel(&monitors);
    other.setPrimaryBar(&bar);
    other.init();
    for (int i = 0; i < monitors.getMonitorCount(); ++i) {
        monitors.getMonitor(i)->setInVideoWall(false);
    }
    other.setSettingsText(stored);
    EXPECT_EQ(otherView.liveWidth, 640);
    EXPECT_EQ(other.model().rows[1][2].id, "i1");
    EXPECT_TRUE(byId("i1")->isInVideoWall());
    EXPECT_TRUE(bar.form()->laVideoWall->isVisibleTo(&bar));

    // Changes after the commit go with a revert.
    view.onColumnsChanged(1);
    EXPECT_FALSE(byId("c3")->isInVideoWall());
    wall.revertSettings();
    EXPECT_FALSE(wall.isModified());
    EXPECT_EQ(wall.model().columnCount(), 3);
    EXPECT_TRUE(byId("c3")->isInVideoWall());

    // A text that does not decipher is no wall: one empty cell, defaults for the live size.
    other.setSettingsText("garbage that is not enciphered\n[Videowall]\nRows=3");
    EXPECT_EQ(other.model().rowCount(), 3);
    other.setSettingsText(stored.substr(0, stored.size() / 2));
    EXPECT_EQ(other.model().rowCount(), 1);
    EXPECT_EQ(otherView.liveWidth, VideoWallController::kDefaultLiveWidth);
}

}  // namespace
