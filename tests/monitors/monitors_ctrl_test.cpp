// The monitors controller over the screens Qt reports: start-up (a monitor per screen, the primary one,
// the selection and its audit line), the windows (hidden until shown, full screen on their own screens,
// the pictures checked on the screens themselves), the relays of the windows' requests, the close request,
// the time pass and the user's monitors text. MonitorScreens runs offscreen (one screen) and on Xvfb with
// two screens (VEXOR_TEST_TWO_SCREENS=1), at 100 % and 200 %.
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/menu/live_menu_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/layouts/layout.h"
#include "client/widgets/controls/custom_label.h"
#include "common/server_link/rights/user_profile.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/recording_log_sink.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kSelectLine = ";SelectMonitor;Operator;Live;MonitorTag=";

std::vector<std::string> userLines(const vexor::test::RecordingLogSink& sink)
{
    std::vector<std::string> lines;
    for (const auto& line : sink.lines()) {
        if (line.kind == "user") {
            lines.push_back(line.text);
        }
    }
    return lines;
}

bool twoScreensExpected()
{
    const char* value = std::getenv("VEXOR_TEST_TWO_SCREENS");
    return value != nullptr && std::string(value) == "1";
}

// A model view that keeps the codes it was told.
class CodeRecorder : public GenericView {
public:
    void update(const GenericModel*) override { codes.push_back(0); }
    void update(const GenericModel*, int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

class MonitorsCtrlTest : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    void TearDown() override { monitors.model().removeView(&recorder); }

    vexor::test::ScopedLogCapture log;
    MonitorsCtrl monitors;
    CodeRecorder recorder;
};

TEST_F(MonitorsCtrlTest, ConstructionMakesNoWindowAndNoMonitor)
{
    const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
    MonitorsCtrl another;
    EXPECT_EQ(another.model().getMonitorCount(), 0);
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);
    EXPECT_EQ(another.getPrimaryMonitor(), nullptr);
    EXPECT_EQ(another.getActiveLayout(), nullptr);
    EXPECT_EQ(another.windows().primaryMonitorBar(), nullptr);
    EXPECT_FALSE(another.windows().isMonitorWindowVisible());
    EXPECT_TRUE(userLines(log.sink()).empty());
}

TEST_F(MonitorsCtrlTest, StartUpSelectsThePrimaryMonitorOnceAndTellsTheOwner)
{
    int listChanges = 0;
    int monitorsChanged = 0;
    int selected = 0;
    monitors.monitorListChanged = [&] { ++listChanges; };
    monitors.onMonitorsChanged = [&] { ++monitorsChanged; };
    monitors.onMonitorSelected = [&] { ++selected; };
    monitors.model().addView(&recorder);
    monitors.init({});
    EXPECT_EQ(listChanges, 1);
    EXPECT_EQ(monitorsChanged, 1);
    EXPECT_EQ(selected, 1);
    // The notifications are held during the start-up: the views hear the end of it.
    EXPECT_EQ(recorder.codes, std::vector<int>{MonitorsModel::kMonitorDataChanged});
    EXPECT_EQ(userLines(log.sink()), std::vector<std::string>{std::string(kSelectLine) + "0"});
    TKovaMonitor* primary = monitors.getPrimaryMonitor();
    ASSERT_NE(primary, nullptr);
    EXPECT_TRUE(primary->isSelected());
    EXPECT_EQ(monitors.windows().primaryMonitorBar(), primary->screenWindow().monitorBar());
    EXPECT_TRUE(log->contains("debug", "loadFromScreen"));
}

TEST_F(MonitorsCtrlTest, SelectingWritesTheUsersAuditLineOnlyForAChange)
{
    monitors.init({});
    log->clear();
    std::string user = "anna;LoggedOut";
    monitors.currentUserName = [&] { return user; };
    EXPECT_TRUE(monitors.selectMonitor("0"));
    EXPECT_FALSE(monitors.selectMonitor("no such monitor"));
    EXPECT_FALSE(monitors.selectMonitorByIndex(-1));
    EXPECT_FALSE(monitors.selectMonitorByIndex(monitors.model().getMonitorCount()));
    EXPECT_TRUE(userLines(log.sink()).empty());

    // A name cannot add fields to the audit line.
    monitors.model().clearSelection();
    EXPECT_TRUE(monitors.selectMonitor("0"));
    EXPECT_EQ(userLines(log.sink()),
              std::vector<std::string>{"anna LoggedOut;SelectMonitor;Operator;Live;MonitorTag=0"});

    // An unknown tag text leaves nothing selected; as nothing was selected, nothing is written.
    log->clear();
    monitors.selectMonitorByTagText(QStringLiteral("9;x"));
    EXPECT_EQ(monitors.model().getSelectedMonitor(), nullptr);
    EXPECT_TRUE(userLines(log.sink()).empty());
}

TEST_F(MonitorsCtrlTest, TheActiveLayoutIsTheSelectedMonitors)
{
    monitors.init({});
    TLayout layout;
    layout.sectionName = "Lobby";
    TKovaMonitor* primary = monitors.getPrimaryMonitor();
    primary->setLayout(&layout);
    EXPECT_EQ(monitors.getActiveLayout(), &layout);
    EXPECT_EQ(monitors.findMonitorShowingLayout("Lobby"), primary);
    EXPECT_EQ(monitors.findMonitorShowingLayout("lobby"), nullptr);
    monitors.model().clearSelection();
    EXPECT_EQ(monitors.getActiveLayout(), nullptr);
    primary->setLayout(nullptr);
}

TEST_F(MonitorsCtrlTest, LocalMonitorsAnswerTheLiveModesQuestions)
{
    monitors.init({});
    const int screens = static_cast<int>(QGuiApplication::screens().size());
    EXPECT_EQ(monitors.locals().count(), screens);
    EXPECT_EQ(monitors.monitorNames(ILayoutMonitorView::kLocalScreen).count(), screens);
    EXPECT_EQ(monitors.monitorNames(ILayoutMonitorView::kDecoder).count(), 0);
    EXPECT_FALSE(monitors.hasNonLocalMonitors());
    const std::vector<ILayoutMonitorView*> list = monitors.monitors();
    ASSERT_EQ(static_cast<int>(list.size()), screens);
    EXPECT_EQ(list[0], monitors.model().getMonitor(0));
    // A screen of this client has no remote layout text and asks no peer.
    EXPECT_EQ(monitors.remoteLayoutText(list[0]), "");
    monitors.requestLayouts(list[0]);
    EXPECT_EQ(monitors.locals().findByName("MONITOR 1"), monitors.model().getMonitor(0));
    EXPECT_EQ(monitors.locals().findByName("Monitor"), nullptr);

    monitors.getPrimaryMonitor()->setActive(false);
    EXPECT_EQ(monitors.locals().names(true).count(), screens - 1);
    EXPECT_EQ(monitors.locals().names(false).lines[0], "Monitor 1");
}

TEST_F(MonitorsCtrlTest, TheWindowsRequestsAreRelayedToTheOwner)
{
    std::vector<std::string> calls;
    monitors.relay().onShowLayout = [&](const QString& tag, const QString& uid) {
        calls.push_back("layout " + tag.toStdString() + " " + uid.toStdString());
    };
    monitors.relay().onShowMultiLayout = [&](const QString& uid) { calls.push_back("multi " + uid.toStdString()); };
    monitors.relay().onShowDevice = [&](const QString& name) { calls.push_back("device " + name.toStdString()); };
    monitors.relay().onShowDeviceGroup = [&](const QString& name) { calls.push_back("group " + name.toStdString()); };
    monitors.relay().onShowSystemEvents = [&](const QString& text) { calls.push_back("events " + text.toStdString()); };
    monitors.relay().menuItemChosen = [&](const QString& item) { calls.push_back("menu " + item.toStdString()); };
    monitors.init({});
    TKovaMonitor* monitor = monitors.model().getMonitor(0);
    BasicLayoutPanelView* view = monitor->screenWindow().panelView();
    monitors.model().clearSelection();
    // Without a selected monitor a layout that does not ask to select goes nowhere.
    view->showLayout(QStringLiteral("u1"), false);
    view->showLayout(QStringLiteral("u2"), true);
    EXPECT_TRUE(monitor->isSelected());
    view->showMultiLayout(QStringLiteral("m1"), false);
    view->showDevice(QStringLiteral("Cam 1"));
    view->showDeviceGroup(QStringLiteral("Hall"));
    view->showSystemEvents(QStringLiteral("System Events"));
    EXPECT_EQ(calls, (std::vector<std::string>{"layout 0 u2", "multi m1", "device Cam 1", "group Hall",
                                               "events System Events", "menu System Events"}));

    // A click on the window's layout area selects its monitor.
    monitors.model().clearSelection();
    view->onLayoutClick(view);
    EXPECT_TRUE(monitor->isSelected());
}

TEST_F(MonitorsCtrlTest, AChangeOfAMonitorReachesTheViewsAndTheSettings)
{
    int settings = 0;
    monitors.onSettingsChanged = [&](bool changed) { settings += changed ? 1 : 100; };
    monitors.init({});
    monitors.model().addView(&recorder);
    monitors.model().getMonitor(0)->setStartup(true);
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(recorder.codes, std::vector<int>{MonitorsModel::kMonitorDataChanged});
    monitors.notifyModel(MonitorsCtrl::kMonitorLayoutChanged);
    EXPECT_EQ(recorder.codes.back(), MonitorsModel::kSelectionChanged);
}

TEST_F(MonitorsCtrlTest, TheTimePassReachesTheBarsOfTheMonitorsInUse)
{
    monitors.init({});
    kova::TDateTime noon;
    noon.encodeDateTime(2026, 12, 19, 12, 34, 56, 0);
    monitors.windows().updateTime(noon);
    MonitorBarView* bar = monitors.getPrimaryMonitor()->screenWindow().monitorBar();
    const QString shown = bar->form()->laTime->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("12:34"))) << shown.toStdString();

    // A monitor not in use keeps its clock.
    monitors.getPrimaryMonitor()->setActive(false);
    kova::TDateTime morning;
    morning.encodeDateTime(2026, 12, 19, 8, 5, 0, 0);
    monitors.windows().updateTime(morning);
    EXPECT_EQ(bar->form()->laTime->text(), shown);
}

TEST_F(MonitorsCtrlTest, TheUsersMonitorsArriveAfterTheSelectionWasCleared)
{
    monitors.init({});
    monitors.model().addView(&recorder);
    int changed = 0;
    monitors.onMonitorsChanged = [&] { ++changed; };
    monitors.setMonitorsSource("[Version]\r\nValue=3\r\n[Wall @ 10.0.0.9]\r\ntype=2\r\nname=Wall\r\ntag=w\r\n");
    ASSERT_EQ(monitors.model().getMonitorCount(), 2);
    EXPECT_EQ(monitors.model().getMonitor(1)->name(), "Wall");
    // The selection is cleared for the user's settings; the owner and the views hear of it.
    EXPECT_EQ(monitors.model().getSelectedMonitor(), nullptr);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(recorder.codes, (std::vector<int>{MonitorsModel::kMonitorsAdded, MonitorsModel::kMonitorDataChanged}));
    // The windows may be shown from now on.
    EXPECT_TRUE(monitors.model().getMonitor(0)->screenWindow().isWindowAllowed());
    // Another text replaces the user's monitors.
    monitors.setMonitorsSource("[Version]\r\nValue=3\r\n");
    EXPECT_EQ(monitors.model().getMonitorCount(), 1);
}

// A layout sent to a decoder is shown again by the list's views; it changes no setting, so the settings
// stay unchanged (a login with decoders once had every logout ask to save settings nobody changed). A
// setter of the same monitor still marks them changed.
TEST_F(MonitorsCtrlTest, ALayoutShownOnADecoderIsNoSettingsChange)
{
    monitors.init({});
    monitors.setMonitorsSource("[Version]\r\nValue=3\r\n[Dec @ 10.0.0.1]\r\ntype=1\r\nname=Dec\r\n"
                               "address=10.0.0.1\r\ntag=d1\r\n");
    ASSERT_EQ(monitors.model().getMonitorCount(), 2);
    TKovaMonitor* decoder = monitors.model().getMonitor(1);
    ASSERT_EQ(decoder->kind(), ILayoutMonitorView::kDecoder);
    std::vector<bool> settingsChanges;
    monitors.onSettingsChanged = [&](bool changed) { settingsChanges.push_back(changed); };
    monitors.model().addView(&recorder);

    static_cast<ILayoutMonitorView*>(decoder)->reportChanged();
    EXPECT_EQ(recorder.codes, std::vector<int>{MonitorsModel::kMonitorDataChanged});
    EXPECT_TRUE(settingsChanges.empty());
    EXPECT_FALSE(monitors.isModified());

    decoder->setName("Decoder hall");
    EXPECT_EQ(settingsChanges, std::vector<bool>{true});
    EXPECT_TRUE(monitors.isModified());
}

TEST_F(MonitorsCtrlTest, ALogoutClearsTheSelectionAndKeepsTheScreens)
{
    int listChanges = 0;
    monitors.init({});
    monitors.monitorListChanged = [&] { ++listChanges; };
    monitors.model().addView(&recorder);
    monitors.clearMonitors();
    EXPECT_EQ(monitors.model().getSelectedMonitor(), nullptr);
    EXPECT_EQ(monitors.locals().count(), static_cast<int>(QGuiApplication::screens().size()));
    EXPECT_EQ(recorder.codes, std::vector<int>{MonitorsModel::kMonitorRemoved});
    // No monitor was deleted.
    EXPECT_EQ(listChanges, 0);
}

TEST_F(MonitorsCtrlTest, StoppingDropsTheFullScreenLayoutsAndTheFirstCallbacks)
{
    monitors.init({});
    int calls = 0;
    monitors.onMonitorsChanged = [&] { ++calls; };
    monitors.relay().onShowDevice = [&](const QString&) { ++calls; };
    monitors.stop();
    EXPECT_EQ(monitors.model().getMonitor(0)->fullScreenLayout(), nullptr);
    EXPECT_FALSE(monitors.onMonitorsChanged);
    // The relays of the windows stay.
    monitors.model().getMonitor(0)->screenWindow().panelView()->showDevice(QStringLiteral("Cam"));
    EXPECT_EQ(calls, 1);
}

TEST_F(MonitorsCtrlTest, LeavingTheSetupModeSelectsThePrimaryMonitorAgain)
{
    monitors.init({});
    monitors.setSetupMode(true);
    monitors.model().clearSelection();
    monitors.setSetupMode(true);
    EXPECT_EQ(monitors.model().getSelectedMonitor(), nullptr);
    monitors.setSetupMode(false);
    EXPECT_EQ(monitors.model().getSelectedMonitor(), monitors.getPrimaryMonitor());
}

TEST_F(MonitorsCtrlTest, TheBarsHideAndShowWithTheirLiveMenus)
{
    monitors.init({});
    monitors.windows().showMonitorWindows(true);
    MonitorBarView* bar = monitors.getPrimaryMonitor()->screenWindow().monitorBar();
    ASSERT_TRUE(bar->isVisible());
    monitors.windows().setMonitorBarsHidden(true);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(monitors.getPrimaryMonitor()->screenWindow().isMonitorBarHidden());
    // A layout placed later keeps the bar hidden.
    monitors.getPrimaryMonitor()->layoutChanged();
    EXPECT_FALSE(bar->isVisible());
    monitors.windows().setMonitorBarsHidden(false);
    EXPECT_TRUE(bar->isVisible());
    monitors.windows().showMonitorWindows(false);
}

// ---- Every screen of the desktop

// The mean absolute difference per channel between two pictures of one size (the largest of the three).
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    if (first.size() != second.size() || first.isNull()) {
        return 1e9;
    }
    double sums[3] = {0, 0, 0};
    for (int y = 0; y < first.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x) {
            sums[0] += std::abs(qRed(p[x]) - qRed(q[x]));
            sums[1] += std::abs(qGreen(p[x]) - qGreen(q[x]));
            sums[2] += std::abs(qBlue(p[x]) - qBlue(q[x]));
        }
    }
    const double count = static_cast<double>(first.width()) * first.height();
    return std::max({sums[0], sums[1], sums[2]}) / count;
}

// Saves under <build>/screenshots/monitors/<name>.png (<name>_x2.png at ratio 2).
void saveScreenshot(const QImage& image, const std::string& name)
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder =
        QString::fromUtf8(binary != nullptr ? binary : ".") + QStringLiteral("/screenshots/monitors");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString suffix = image.devicePixelRatio() > 1.5 ? QStringLiteral("_x2") : QString();
    const QString platform = QGuiApplication::platformName();
    ASSERT_TRUE(image.save(folder + QLatin1Char('/') + QString::fromStdString(name) + QLatin1Char('_') + platform +
                           suffix + QStringLiteral(".png")));
}

// The picture of a whole screen as it is shown (what a person in front of it sees).
QImage screenPicture(QScreen* screen)
{
    QCoreApplication::processEvents();
    const QRect area(QPoint(0, 0), screen->geometry().size());
    QImage picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    picture.setDevicePixelRatio(screen->devicePixelRatio());
    return picture;
}

class MonitorScreens : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    void SetUp() override
    {
        screens = QGuiApplication::screens();
        ASSERT_FALSE(screens.isEmpty());
        if (twoScreensExpected()) {
            ASSERT_EQ(screens.size(), 2) << "the X server was started with two screens";
            // 1280 x 1024 and 1024 x 768 device pixels: the windows' sizes tell the screens apart.
            ASSERT_NE(screens.at(0)->geometry().size(), screens.at(1)->geometry().size());
        }
        monitors.relay().onMonitorWindowClosed = [this] { exitRequests.push_back(0); };
    }

    QList<QScreen*> screens;
    vexor::test::ScopedLogCapture log;
    MonitorsCtrl monitors;
    std::vector<int> exitRequests;
};

TEST_F(MonitorScreens, EveryScreenBecomesANumberedMonitorAndQtsPrimaryScreenIsPrimary)
{
    monitors.init({});
    ASSERT_EQ(monitors.model().getMonitorCount(), screens.size());
    for (int i = 0; i < screens.size(); ++i) {
        TKovaMonitor* monitor = monitors.model().getMonitor(i);
        EXPECT_EQ(monitor->name(), "Monitor " + std::to_string(i + 1));
        EXPECT_EQ(monitor->tag(), std::to_string(i));
        EXPECT_EQ(monitor->screenIndex(), i);
        EXPECT_EQ(monitor->number(), i + 1);
        EXPECT_EQ(monitor->kind(), ILayoutMonitorView::kLocalScreen);
        EXPECT_TRUE(monitor->isActive());
        EXPECT_EQ(monitor->identifier().size(), 32U);
        EXPECT_EQ(monitor->screenIdentity().plugName, screens.at(i)->name().toStdString());
        EXPECT_EQ(monitor->isPrimary(), screens.at(i) == QGuiApplication::primaryScreen()) << i;
        EXPECT_EQ(monitor->screenWindow().monitorBar()->isPrimary(), monitor->isPrimary()) << i;
    }
    const std::vector<std::string> expectedNames = screens.size() == 2
                                                       ? std::vector<std::string>{"Monitor 1", "Monitor 2"}
                                                       : std::vector<std::string>{"Monitor 1"};
    EXPECT_EQ(monitors.locals().names(false).lines, expectedNames);
    TKovaMonitor* primary = monitors.getPrimaryMonitor();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(screens.indexOf(QGuiApplication::primaryScreen()), primary->screenIndex());
    // Before a login: no user name in the audit line.
    std::vector<std::string> lines;
    for (const auto& line : log->lines()) {
        if (line.kind == "user") {
            lines.push_back(line.text);
        }
    }
    EXPECT_EQ(lines, std::vector<std::string>{std::string(kSelectLine) + primary->tag()});
    EXPECT_EQ(primary->tag(), "0");
}

TEST_F(MonitorScreens, TheWindowsStayHiddenUntilShownAndThenFillTheirOwnScreens)
{
    monitors.init({});
    monitors.setMonitorsSource("");
    QCoreApplication::processEvents();
    for (TKovaMonitor* monitor : monitors.model().monitors) {
        EXPECT_FALSE(monitor->window()->isVisible()) << monitor->name();
    }
    EXPECT_FALSE(monitors.windows().isMonitorWindowVisible());
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Nothing of a monitor window on the screens yet (the bare X screens show their root background).
        for (QScreen* screen : screens) {
            const QImage before = screenPicture(screen);
            ASSERT_FALSE(before.isNull());
            EXPECT_NE(mainwindow_test::colorAt(before, QPoint(screen->geometry().width() / 2, 20)),
                      QColor(0x20, 0x20, 0x20));
            EXPECT_NE(mainwindow_test::colorAt(before, QPoint(10, 60)), QColor(0x32, 0x32, 0x32));
        }
    }

    monitors.windows().showMonitorWindows(true);
    EXPECT_TRUE(monitors.windows().isMonitorWindowVisible());
    for (int i = 0; i < screens.size(); ++i) {
        QWidget* window = monitors.model().getMonitor(i)->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->windowHandle(), 20000)) << i;
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == screens.at(i)->geometry(); }, 20000))
            << i << ": " << window->geometry().x() << "," << window->geometry().y() << " " << window->geometry().width()
            << "x" << window->geometry().height();
        EXPECT_TRUE(window->isFullScreen()) << i;
        EXPECT_EQ(window->windowHandle()->screen(), screens.at(i)) << i;
    }
    for (int i = 0; i < screens.size(); ++i) {
        QWidget* window = monitors.model().getMonitor(i)->window();
        const QImage shown = screenPicture(screens.at(i));
        saveScreenshot(shown, "screen_" + std::to_string(i + 1));
        const QImage own = window->grab().toImage();
        const QSize logical = screens.at(i)->geometry().size();
        ASSERT_EQ(shown.size(), own.size()) << i;
        // The screen shows its monitor's window edge to edge: its bar on top, the layout area below.
        EXPECT_LT(meanDifference(shown, own), 1.0) << i;
        EXPECT_EQ(mainwindow_test::colorAt(shown, QPoint(logical.width() / 2, 20)), QColor(0x20, 0x20, 0x20)) << i;
        EXPECT_EQ(mainwindow_test::colorAt(shown, QPoint(logical.width() / 2, 40)), QColor(0xc2, 0xcd, 0x23)) << i;
        for (const QPoint at : {QPoint(10, 60), QPoint(logical.width() / 2, logical.height() / 2),
                                QPoint(logical.width() - 2, logical.height() - 2)}) {
            EXPECT_EQ(mainwindow_test::colorAt(shown, at), QColor(0x32, 0x32, 0x32))
                << i << " " << at.x() << "," << at.y();
        }
    }

    monitors.windows().showMonitorWindows(false);
    EXPECT_FALSE(monitors.windows().isMonitorWindowVisible());
    for (TKovaMonitor* monitor : monitors.model().monitors) {
        EXPECT_FALSE(monitor->window()->isVisible()) << monitor->name();
        EXPECT_TRUE(monitor->isHidden());
    }
}

// Two screens side by side on one X desktop (Xinerama over a real X server of two heads,
// VEXOR_TEST_SIDE_BY_SIDE=1): one picture of the whole desktop shows each monitor's window filling its own
// screen's region, the two meeting at the seam, and the corner of the desktop's box that no screen covers
// holding no window.
TEST_F(MonitorScreens, SideBySideEachWindowFillsItsOwnScreenOfOneDesktop)
{
    const char* wanted = std::getenv("VEXOR_TEST_SIDE_BY_SIDE");
    const bool required = wanted != nullptr && std::string(wanted) == "1";
    if (screens.size() < 2 || screens.at(0)->virtualSiblings().size() < 2) {
        ASSERT_FALSE(required) << "the X server was started with two screens on one desktop";
        GTEST_SKIP() << "no two screens on one desktop here";
    }
    if (screens.at(0)->devicePixelRatio() != 1.0) {
        // Qt 5 keeps each screen's native origin under a scale factor: the logical screens do not tile.
        GTEST_SKIP() << "the desktop is pictured at 100 %";
    }
    const QRect left = screens.at(0)->geometry();
    const QRect right = screens.at(1)->geometry();
    ASSERT_EQ(right.topLeft(), left.topRight() + QPoint(1, 0));
    ASSERT_LT(right.height(), left.height());
    const QRect desktop = screens.at(0)->virtualGeometry();
    ASSERT_EQ(desktop, left.united(right));

    monitors.init({});
    monitors.setMonitorsSource("");
    monitors.windows().showMonitorWindows(true);
    for (int i = 0; i < 2; ++i) {
        QWidget* window = monitors.model().getMonitor(i)->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->windowHandle(), 20000)) << i;
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == screens.at(i)->geometry(); }, 20000)) << i;
    }
    QCoreApplication::processEvents();
    // The root window of the desktop, from its top left corner (grabWindow counts from the screen's).
    QImage whole =
        screens.at(0)
            ->grabWindow(0, desktop.x() - left.x(), desktop.y() - left.y(), desktop.width(), desktop.height())
            .toImage();
    whole.setDevicePixelRatio(screens.at(0)->devicePixelRatio());
    ASSERT_EQ(whole.width(), qRound(desktop.width() * whole.devicePixelRatio()));
    saveScreenshot(whole, "desktop_side_by_side");
    const QColor bar(0x20, 0x20, 0x20);
    const QColor line(0xc2, 0xcd, 0x23);
    const QColor area(0x32, 0x32, 0x32);
    for (const QRect& screen : {left, right}) {
        const int middle = screen.x() + screen.width() / 2;
        EXPECT_EQ(mainwindow_test::colorAt(whole, QPoint(middle, 20)), bar) << screen.x();
        EXPECT_EQ(mainwindow_test::colorAt(whole, QPoint(middle, 40)), line) << screen.x();
        for (const QPoint at : {QPoint(screen.x() + 10, 60), QPoint(middle, screen.height() / 2),
                                QPoint(screen.right() - 2, screen.bottom() - 2)}) {
            EXPECT_EQ(mainwindow_test::colorAt(whole, at), area) << at.x() << "," << at.y();
        }
    }
    // The seam: the left window's last column and the right window's first, both layout area.
    const int seamY = right.height() / 2;
    EXPECT_EQ(mainwindow_test::colorAt(whole, QPoint(left.right(), seamY)), area);
    EXPECT_EQ(mainwindow_test::colorAt(whole, QPoint(right.left(), seamY)), area);
    // Below the smaller screen no screen and no window.
    for (const QPoint at :
         {QPoint(right.x() + 10, right.bottom() + 10), QPoint(desktop.right() - 2, desktop.bottom() - 2)}) {
        const QColor seen = mainwindow_test::colorAt(whole, at);
        EXPECT_NE(seen, area) << at.x() << "," << at.y();
        EXPECT_NE(seen, bar) << at.x() << "," << at.y();
    }
    monitors.windows().showMonitorWindows(false);
}

// The main controller's mode switch reaches every screen's window: the live menu appears at the left edge
// of each (with the buttons the user's rights allow, also where the bar has no mode buttons), a second Live
// hides it, Tools shows the tools' page, Setup and no mode hide it.
TEST_F(MonitorScreens, TheModeSwitchShowsTheLiveMenuOnEveryScreen)
{
    monitors.init({});
    monitors.setMonitorsSource("");
    std::string rights;
    for (const char* section : {"Live", "TreeviewLayouts", "TreeviewCameras"}) {
        rights += std::string("[") + section + "]\nGranted=1\n";
    }
    monitors.windows().setUserProfile(vms_common::kova_core_client::UserProfile(rights, "[Own]\nA=1\n", 0, false, {}));
    monitors.windows().showMonitorWindows(true);
    for (int i = 0; i < screens.size(); ++i) {
        QWidget* window = monitors.model().getMonitor(i)->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->windowHandle(), 20000)) << i;
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == screens.at(i)->geometry(); }, 20000)) << i;
    }
    const QColor area(0x32, 0x32, 0x32);
    // What each screen shows at the left edge, under the bar.
    const auto leftEdge = [&](int i) { return mainwindow_test::colorAt(screenPicture(screens.at(i)), QPoint(10, 60)); };
    const auto menuOf = [&](int i) { return monitors.model().getMonitor(i)->screenWindow().panelView()->liveMenu(); };
    for (int i = 0; i < screens.size(); ++i) {
        EXPECT_FALSE(menuOf(i)->isVisible()) << i;
        EXPECT_EQ(leftEdge(i), area) << i;
    }

    monitors.windows().setLiveMenuMode(1);
    for (int i = 0; i < screens.size(); ++i) {
        LiveMenuView* menu = menuOf(i);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible() && leftEdge(i) != area; }, 20000)) << i;
        EXPECT_EQ(menu->form()->stackedWidget->currentWidget(), menu->form()->liveMenu) << i;
        EXPECT_TRUE(menu->form()->pbLayouts->isVisible()) << i;
        EXPECT_TRUE(menu->form()->pbDevices->isVisible()) << i;
        EXPECT_FALSE(menu->form()->pbMultiLayout->isVisible()) << i;
        EXPECT_FALSE(menu->form()->pbDeviceSequense->isVisible()) << i;
        saveScreenshot(screenPicture(screens.at(i)), "live_menu_screen_" + std::to_string(i + 1));
        // Only the primary bar offers the modes.
        TKovaMonitor* monitor = monitors.model().getMonitor(i);
        EXPECT_EQ(monitor->screenWindow().monitorBar()->form()->btLive->isVisible(), monitor->isPrimary()) << i;
    }

    // Live again: the menus go, and the layout area fills the left edge once more.
    monitors.windows().setLiveMenuMode(1);
    for (int i = 0; i < screens.size(); ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menuOf(i)->isVisible() && leftEdge(i) == area; }, 20000)) << i;
    }
    monitors.windows().setLiveMenuMode(3);
    for (int i = 0; i < screens.size(); ++i) {
        LiveMenuView* menu = menuOf(i);
        EXPECT_TRUE(menu->isVisible()) << i;
        EXPECT_EQ(menu->form()->stackedWidget->currentWidget(), menu->form()->investigateMenu) << i;
    }
    for (int mode : {2, 1, 4}) {
        monitors.windows().setLiveMenuMode(mode);
        for (int i = 0; i < screens.size(); ++i) {
            EXPECT_EQ(menuOf(i)->isVisible(), mode == 1) << mode << " " << i;
        }
    }
    monitors.windows().showMonitorWindows(false);
}

TEST_F(MonitorScreens, ThePlayerShowsTheFirstScreenOnly)
{
    int listChanges = 0;
    monitors.monitorListChanged = [&] {
        ++listChanges;
        // Raised when the list is complete and in its order.
        EXPECT_EQ(monitors.model().getMonitorCount(), 1);
        EXPECT_EQ(monitors.model().getMonitor(0)->number(), 1);
    };
    monitors.locals().setPlayerMode(true);
    monitors.init({});
    EXPECT_EQ(listChanges, 1);
    ASSERT_EQ(monitors.model().getMonitorCount(), 1);
    TKovaMonitor* only = monitors.model().getMonitor(0);
    EXPECT_EQ(only->name(), "Monitor 1");
    EXPECT_EQ(only->tag(), "0");
    EXPECT_TRUE(only->isPrimary());
    EXPECT_TRUE(only->isSelected());
    EXPECT_EQ(QRect(only->left(), only->top(), only->width(), only->height()), screens.at(0)->geometry());
}

TEST_F(MonitorScreens, ClosingAnyMonitorWindowIsAnExitRequestAndTheWindowStays)
{
    monitors.init({});
    monitors.windows().showMonitorWindows(true);
    for (int i = 0; i < screens.size(); ++i) {
        QWidget* window = monitors.model().getMonitor(i)->window();
        EXPECT_FALSE(window->close()) << i;
        EXPECT_TRUE(window->isVisible()) << i;
    }
    EXPECT_EQ(exitRequests, std::vector<int>(static_cast<size_t>(screens.size()), 0));
}

}  // namespace
