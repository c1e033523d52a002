// The monitor bar: modes, status pages, export and backup progress, rights, selector, logos, exit, and its
// picture with the client's style sheet.
#include "client/app/app_events.h"
#include "client/app/qt_message_poster.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/clips/total_clip_progress_view.h"
#include "client/widgets/buttons/multi_check_button.h"
#include "client/widgets/controls/custom_frame.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_push_button.h"
#include "clip_test_record.h"
#include "common/backup/backup_service.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/rights/user_profile.h"
#include "common/system/datetime/date_time.h"
#include "common/system/messages/message_poster.h"
#include "mainwindow_test_support.h"
#include "tests/common/test_support.h"
#include "tests/screen_walk/screen_walk.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <stdexcept>

#include <string>
#include <vector>

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::SignalViewer;
using vms_common::kova_core_client::UserProfile;

namespace {

// The bar's status page index.
int statusPage(const MonitorBarView& bar)
{
    return bar.form()->statusStackedWidget->currentIndex();
}

// Profiles from rights sections ("[Live]\n[Close]\n"), an own-settings section (Tools) and named features.
UserProfile profileWith(const std::string& sections, bool tools, std::vector<std::string> features = {},
                        bool sudo = false)
{
    std::string rights;
    size_t at = 0;
    while ((at = sections.find('[', at)) != std::string::npos) {
        const size_t end = sections.find(']', at);
        rights += sections.substr(at, end - at + 1) + "\nGranted=1\n";
        at = end;
    }
    return UserProfile(rights, tools ? "[Own]\nA=1\n" : "", 0, sudo, std::move(features));
}

class MonitorBarTest : public ::testing::Test, public mainwindow_test::WithApp {
protected:
    MonitorBarTest()
    {
        bar.onModeSelected = [this](int mode) {
            modes.push_back(mode);
            if (refuseModes) {
                return false;
            }
            bar.mode = mode;
            return true;
        };
        bar.setPrimary(true);
        bar.init();
    }

    ~MonitorBarTest() override
    {
        ClientEnvironment::instance().options.setBool(ClientOption::ShowAlarmStatus, true);
        ClientEnvironment::instance().options.setBool(ClientOption::HideApplicationLogo, false);
        ClientEnvironment::instance().clientMode = 1;
    }

    MonitorBarView bar;
    std::vector<int> modes;
    bool refuseModes = false;
};

TEST_F(MonitorBarTest, ExportProgressFollowsTheCodesAndStepsTable)
{
    struct Post {
        int first;
        int code;
        int second;
    };
    struct Case {
        const char* name;
        std::vector<Post> posts;
        int page;
        const char* text;  // nullptr: not checked
        int value;  // -1: not checked
        int maximum;  // -1: not checked
    };
    const std::vector<Case> cases = {
        {"start shows the page", {{1, 17, 0}}, MonitorBarView::PageExport, "", 0, -1},
        {"range", {{1, 17, 0}, {1, 18, 9}}, MonitorBarView::PageExport, "", 0, 9},
        {"step 3 of 9",
         {{1, 17, 0}, {1, 18, 9}, {3, 17, 3}},
         MonitorBarView::PageExport,
         "Exporting Player (3/9) ",
         -1,
         -1},
        {"step 2", {{1, 17, 0}, {1, 18, 4}, {2, 17, 1}}, MonitorBarView::PageExport, "Setup Location (1/4) ", -1, -1},
        {"step 4",
         {{1, 17, 0}, {1, 18, 4}, {4, 17, 2}},
         MonitorBarView::PageExport,
         "Copy data to temp location (2/4) ",
         -1,
         -1},
        {"step 5",
         {{1, 17, 0}, {1, 18, 4}, {5, 17, 2}},
         MonitorBarView::PageExport,
         "Copy data to location (2/4) ",
         -1,
         -1},
        {"step 6", {{1, 17, 0}, {1, 18, 4}, {6, 17, 4}}, MonitorBarView::PageExport, "Cleaning up (4/4) ", -1, -1},
        {"step 8", {{1, 17, 0}, {1, 18, 5}, {8, 17, 1}}, MonitorBarView::PageExport, "Copy data (1/5) ", -1, -1},
        {"step 9", {{1, 17, 0}, {1, 18, 5}, {9, 17, 2}}, MonitorBarView::PageExport, "Compressing data (2/5) ", -1, -1},
        {"step 10", {{1, 17, 0}, {1, 18, 5}, {10, 17, 3}}, MonitorBarView::PageExport, "Creating pdf (3/5) ", -1, -1},
        {"unknown step", {{1, 17, 0}, {11, 17, 3}}, MonitorBarView::PageExport, "", -1, -1},
        {"value 20", {{1, 17, 0}, {1, 18, 10}, {0, 20, 6}}, MonitorBarView::PageExport, nullptr, 6, -1},
        {"19 ends an export of kind 1",
         {{1, 17, 0}, {1, 18, 10}, {1, 19, 10}},
         MonitorBarView::PageEmpty,
         nullptr,
         10,
         -1},
        {"19 keeps kind 7", {{7, 17, 0}, {7, 18, 10}, {7, 19, 5}}, MonitorBarView::PageExport, nullptr, 5, -1},
        {"21 ends kind 1", {{1, 17, 0}, {1, 18, 10}, {1, 21, 10}}, MonitorBarView::PageEmpty, nullptr, 10, -1},
        {"22 ends kind 7", {{7, 17, 0}, {7, 18, 10}, {7, 22, 10}}, MonitorBarView::PageEmpty, nullptr, 10, -1},
        {"21 of another kind keeps the page",
         {{1, 17, 0}, {1, 18, 10}, {3, 21, 8}},
         MonitorBarView::PageExport,
         nullptr,
         8,
         -1},
        {"other codes ignored",
         {{1, 17, 0}, {1, 18, 10}, {1, 23, 3}, {1, 16, 3}},
         MonitorBarView::PageExport,
         nullptr,
         0,
         10},
        {"total from 18 of another kind is ignored",
         {{1, 17, 0}, {1, 18, 9}, {3, 18, 4}, {3, 17, 1}},
         MonitorBarView::PageExport,
         "Exporting Player (1/9) ",
         -1,
         4},
    };
    for (const Case& c : cases) {
        MonitorBarView own;
        own.setPrimary(true);
        own.init();
        for (const Post& post : c.posts) {
            own.exportProgress(post.first, post.code, post.second);
        }
        EXPECT_EQ(statusPage(own), c.page) << c.name;
        if (c.text != nullptr) {
            EXPECT_EQ(own.form()->laExportStatusValue->text(), QString::fromLatin1(c.text)) << c.name;
        }
        if (c.value >= 0) {
            EXPECT_EQ(own.form()->pbExportProgress->value(), c.value) << c.name;
        }
        if (c.maximum >= 0) {
            EXPECT_EQ(own.form()->pbExportProgress->maximum(), c.maximum) << c.name;
        }
    }
}

TEST_F(MonitorBarTest, ExportStatusClickOnlyForAnExportStartedWithStepOne)
{
    int clicks = 0;
    bar.onExportStatusClicked = [&] { ++clicks; };
    bar.show();
    bar.exportProgress(1, 17, 0);
    QTest::mousePress(bar.form()->paExportStatus, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    bar.exportProgress(1, 21, 0);
    bar.exportProgress(7, 17, 0);
    QTest::mousePress(bar.form()->paExportStatus, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    bar.hide();
}

// The backup service's posts go through the process's poster and the main controller's dispatcher, which
// hands codes 17 to 22 to the primary bar.
class ExportDispatcherStub : public QObject {
public:
    explicit ExportDispatcherStub(MonitorBarView& bar) : bar_(bar) { qApp->installEventFilter(this); }
    ~ExportDispatcherStub() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const int code = static_cast<int>(event->type()) - kPostedEventTypeBase;
        if (watched == qApp && code >= 17 && code <= 22) {
            const auto* posted = static_cast<KovaEvent*>(event);
            bar_.exportProgress(static_cast<int>(posted->value1()), posted->code(), static_cast<int>(posted->value2()));
            seen.push_back(code);
            return true;
        }
        return false;
    }

    std::vector<int> seen;

private:
    MonitorBarView& bar_;
};

TEST_F(MonitorBarTest, BackupPostsShowANotClickablePageThroughTheRealPoster)
{
    namespace backup = vms_common::backup_restore;
    int clicks = 0;
    bar.onExportStatusClicked = [&] { ++clicks; };
    bar.show();
    QtMessagePoster poster;
    setMessagePoster(&poster);
    ExportDispatcherStub dispatcher(bar);

    ASSERT_TRUE(postMessage(backup::kBackupPostStart, backup::kBackupProgressKind, 3));
    ASSERT_TRUE(postMessage(backup::kBackupPostStepLabel, backup::kBackupStepLabelKind, 1));
    ASSERT_TRUE(postMessage(backup::kBackupPostStepValue, 0, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(dispatcher.seen, (std::vector<int>{18, 17, 20}));
    EXPECT_EQ(statusPage(bar), MonitorBarView::PageExport);
    EXPECT_EQ(bar.form()->laExportStatusValue->text(), QStringLiteral("Copy data (1/3) "));
    EXPECT_EQ(bar.form()->pbExportProgress->maximum(), 3);
    EXPECT_EQ(bar.form()->pbExportProgress->value(), 1);
    QTest::mousePress(bar.form()->paExportStatus, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);

    ASSERT_TRUE(postMessage(backup::kBackupPostEnd, backup::kBackupProgressKind, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(statusPage(bar), MonitorBarView::PageEmpty);
    setMessagePoster(nullptr);
    bar.hide();
}

TEST_F(MonitorBarTest, AnAlarmNeverReplacesTheExportOrClipPageAndShowsWhenItHides)
{
    SignalViewer alarm("Alarm");
    bar.exportProgress(1, 17, 0);
    bar.setAlarm(&alarm);
    EXPECT_EQ(statusPage(bar), MonitorBarView::PageExport);
    bar.exportProgress(1, 21, 0);
    EXPECT_EQ(statusPage(bar), MonitorBarView::PageStatus);

    bar.setClipProgressVisible(true);
    EXPECT_EQ(statusPage(bar), MonitorBarView::PageClip);
    bar.setAlarm(&alarm);
    EXPECT_EQ(statusPage(bar), MonitorBarView::PageClip);
    bar.setClipProgressVisible(false);
    EXPECT_EQ(statusPage(bar), MonitorBarView::PageStatus);

    bar.setAlarm(nullptr);
    EXPECT_EQ(statusPage(bar), MonitorBarView::PageEmpty);

    // With "ShowAlarmStatus" off an alarm leaves the area empty.
    ClientEnvironment::instance().options.setBool(ClientOption::ShowAlarmStatus, false);
    bar.setAlarm(&alarm);
    EXPECT_EQ(statusPage(bar), MonitorBarView::PageEmpty);
}

TEST_F(MonitorBarTest, AlarmButtonHandsTheBarsCopyAndANonPrimaryBarIgnoresClipProgress)
{
    SignalViewer alarm("Door");
    std::vector<std::string> clicked;
    bar.onAlarmClicked = [&](SignalViewer* shown) { clicked.push_back(shown->text); };
    bar.setAlarm(&alarm);
    bar.form()->btAlarm->click();
    EXPECT_EQ(clicked, (std::vector<std::string>{"Door"}));
    EXPECT_NE(bar.alarm(), &alarm);

    MonitorBarView other;
    other.init();
    other.setClipProgressVisible(true);
    EXPECT_EQ(statusPage(other), MonitorBarView::PageEmpty);
}

TEST_F(MonitorBarTest, SecondSetupClickOnlyCallsOnSettingsPressed)
{
    int settingsPressed = 0;
    bar.onSettingsPressed = [&] { ++settingsPressed; };
    bar.show();
    bar.form()->btSettings->click();
    EXPECT_EQ(modes, (std::vector<int>{2}));
    EXPECT_EQ(settingsPressed, 1);
    EXPECT_FALSE(bar.form()->monitorStackedWidget->isVisible());
    bar.form()->btSettings->click();
    EXPECT_EQ(modes, (std::vector<int>{2}));
    EXPECT_EQ(settingsPressed, 2);

    // The video wall indicator stays hidden in Setup.
    bar.setVideoWallVisible(true);
    EXPECT_FALSE(bar.form()->laVideoWall->isVisible());
    bar.form()->btLive->click();
    EXPECT_EQ(modes, (std::vector<int>{2, 1}));
    EXPECT_TRUE(bar.form()->monitorStackedWidget->isVisible());
    EXPECT_TRUE(bar.form()->laVideoWall->isVisible());
    bar.hide();
}

// The modes are reached without the mouse: Tab brings the focus to the Setup and Live buttons, the space
// key switches the mode.
TEST_F(MonitorBarTest, TheTabKeyReachesTheModeButtonsAndTheSpaceKeySwitches)
{
    bar.setUserProfile(profileWith("[Live]\n[Close]\n[ServerManagement]\n", true));
    bar.show();
    bar.activateWindow();
    // The keyboard focus moves only in the active window, which the X server makes it some time after the
    // exposure on a busy machine.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar, 30000));
    for (QWidget* button : {static_cast<QWidget*>(bar.form()->btSettings), static_cast<QWidget*>(bar.form()->btLive)}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
        bar.form()->btLogin->setFocus(Qt::OtherFocusReason);
        bool reached = false;
        for (int press = 0; press < 20 && !reached; ++press) {
            QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : &bar;
            QTest::keyClick(focused, Qt::Key_Tab);
            reached = QApplication::focusWidget() == button;
        }
        ASSERT_TRUE(reached);
        QTest::keyClick(button, Qt::Key_Space);
    }
    EXPECT_EQ(modes, (std::vector<int>{2, 1}));
    bar.hide();
}

TEST_F(MonitorBarTest, ARefusedSwitchLeavesTheWidgetsAndRestoreChecksTheCurrentMode)
{
    bar.show();
    bar.form()->btLive->click();
    ASSERT_EQ(bar.mode, MonitorBarView::ModeLive);
    refuseModes = true;
    bar.form()->btSettings->click();
    EXPECT_EQ(bar.mode, MonitorBarView::ModeLive);
    EXPECT_TRUE(bar.form()->monitorStackedWidget->isVisible());
    bar.restoreModeButton();
    EXPECT_EQ(bar.form()->btLive->state, 1);
    EXPECT_EQ(bar.form()->btSettings->state, 0);
    bar.hide();
}

TEST_F(MonitorBarTest, TheProfileGivesButtonsTheTwentySixRightsAndTheStartMode)
{
    const UserProfile profile = profileWith("[Live]\n[Close]\n[TreeviewLayouts]\n[PTZControl]\n[ExportControl]\n", true,
                                            {"Database", "Video Tags"}, true);
    bar.show();
    bar.setUserProfile(profile);
    EXPECT_TRUE(bar.form()->btLive->isVisible());
    EXPECT_TRUE(bar.form()->btInvestigate->isVisible());
    EXPECT_FALSE(bar.form()->btSettings->isVisible());
    EXPECT_TRUE(bar.form()->btLogin->isVisible());
    const std::map<std::string, bool> expected = {
        {"Live", true},
        {"Tools", true},
        {"Setup", false},
        {"MultiLayouts", false},
        {"Layouts", true},
        {"Cameras", false},
        {"Sequences", false},
        {"Server", false},
        {"Viewer", false},
        {"KeepLayoutState", false},
        {"Sudo", true},
        {"PtzControl", true},
        {"PtzPresetControl", false},
        {"PtzToursControl", false},
        {"PtzTraceControl", false},
        {"EventListControl", false},
        {"ExportControl", true},
        {"ExportImageControl", false},
        {"AudioControl", false},
        {"Database", true},
        {"VexorSearch", false},
        {"VexorMatch", false},
        {"EdgeRequests", false},
        {"SystemEvents", false},
        {"VideoTags", true},
        {"EdgeRecordings", false},
    };
    EXPECT_EQ(bar.menuRights(), expected);
    EXPECT_EQ(bar.menuRights().size(), 26u);

    bar.applyStartMode(profile);
    EXPECT_EQ(modes, (std::vector<int>{1}));
    bar.applyStartMode(profile);
    EXPECT_EQ(modes, (std::vector<int>{1}));

    // Setup when Live is not granted.
    MonitorBarView setupBar;
    std::vector<int> setupModes;
    setupBar.onModeSelected = [&](int mode) {
        setupModes.push_back(mode);
        return true;
    };
    setupBar.init();
    setupBar.applyStartMode(profileWith("[ServerManagement]\n", false));
    EXPECT_EQ(setupModes, (std::vector<int>{2}));
    bar.hide();
}

TEST_F(MonitorBarTest, CloseHiddenLeavesLogoutAndLogoutResetsTheBar)
{
    bar.show();
    bar.setUserProfile(profileWith("[Live]\n", false));
    bar.form()->btLogin->click();
    EXPECT_TRUE(bar.exitPopup().isVisible());
    EXPECT_TRUE(bar.exitPopup().form()->btLogout->isVisible());
    EXPECT_FALSE(bar.exitPopup().form()->btCloseClient->isVisible());

    bool allowLogout = false;
    int logouts = 0;
    bar.onLogout = [&] {
        ++logouts;
        return allowLogout;
    };
    bar.exitPopup().form()->btLogout->click();
    EXPECT_TRUE(bar.form()->btLogin->isVisible());
    allowLogout = true;
    bar.exitPopup().form()->btLogout->click();
    EXPECT_EQ(logouts, 2);
    EXPECT_FALSE(bar.form()->btLogin->isVisible());
    EXPECT_FALSE(bar.form()->btLive->isVisible());
    bar.exitPopup().hide();
    bar.hide();
}

// The exit button says what it opens: in the client the popup with Logout, and Close where the user may
// close the program; in the player, which it closes, "Close application".
TEST_F(MonitorBarTest, TheExitButtonsToolTipSaysWhatItOpens)
{
    bar.setUserProfile(profileWith("[Live]\n[Close]\n", false));
    EXPECT_EQ(bar.form()->btLogin->toolTip(), "Logout or close application");
    EXPECT_EQ(bar.form()->btLogin->accessibleName(), "Logout or close application");
    bar.setUserProfile(profileWith("[Live]\n", false));
    EXPECT_EQ(bar.form()->btLogin->toolTip(), "Logout");
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&bar, &change);
    EXPECT_EQ(bar.form()->btLogin->toolTip(), "Logout");

    ClientEnvironment::instance().clientMode = 0;
    MonitorBarView player;
    player.init();
    EXPECT_EQ(player.form()->btLogin->toolTip(), "Close application");
}

TEST_F(MonitorBarTest, PlayerModeExitClosesWithoutPopupAndShowsThePlayerPage)
{
    ClientEnvironment::instance().clientMode = 0;
    MonitorBarView player;
    int closes = 0;
    player.onCloseApplication = [&] { ++closes; };
    player.init();
    player.show();
    EXPECT_EQ(player.form()->stackedWidget->currentWidget(), player.playerPage());
    player.form()->btLogin->show();
    player.form()->btLogin->click();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(player.exitPopup().isVisible());
    player.hide();
}

class FakeSelector : public MonitorDropDownSelector {
public:
    QWidget* widget() override { return &widget_; }
    void setDropForwarders(LayoutDropped layoutDropped, MultiLayoutDropped multiLayoutDropped) override
    {
        layout = std::move(layoutDropped);
        multiLayout = std::move(multiLayoutDropped);
    }
    void showMonitorNumber(int number) override { numbers.push_back(number); }

    QWidget widget_;
    LayoutDropped layout;
    MultiLayoutDropped multiLayout;
    std::vector<int> numbers;
};

class FakeMonitorsModel : public GenericModel, public MonitorsModelState {
public:
    int selectableMonitorCount() const override { return selectable; }
    bool hasSelectedMonitor() const override { return selected > 0; }
    int selectedMonitorNumber() const override { return selected; }
    bool selectedMonitorIsRemote() const override { return remote; }

    int selectable = 1;
    int selected = 0;
    bool remote = false;
};

TEST_F(MonitorBarTest, FewerThanFiveSelectableMonitorsShowTheStripFiveTheDropDown)
{
    FakeSelector strip;
    FakeSelector button;
    bar.setMonitorSelectors(&strip, &button);
    FakeMonitorsModel monitors;
    monitors.addView(&bar);
    struct Case {
        int selectable;
        int code;
        QWidget* page;
    };
    const std::vector<Case> cases = {
        {4, 1, bar.form()->Horizontaal}, {5, 1, bar.form()->DropDown},    {7, 3, bar.form()->DropDown},
        {1, 4, bar.form()->Horizontaal}, {9, 5, bar.form()->Horizontaal},  // code 5 is ignored
        {9, 0, bar.form()->Horizontaal},
    };
    for (const Case& c : cases) {
        monitors.selectable = c.selectable;
        monitors.notifyViews(c.code);
        EXPECT_EQ(bar.form()->monitorStackedWidget->currentWidget(), c.page) << c.selectable << " / " << c.code;
    }
    // Codes 1 and 2 show the selected number; the state follows the selected monitor.
    monitors.selected = 3;
    monitors.remote = true;
    monitors.notifyViews(2);
    monitors.notifyViews(3);
    EXPECT_EQ(button.numbers, (std::vector<int>{3}));
    EXPECT_EQ(button.widget()->property("state").toString(), QStringLiteral("remote"));
    monitors.remote = false;
    monitors.notifyViews(4);
    EXPECT_EQ(button.widget()->property("state").toString(), QStringLiteral("idle"));
    monitors.removeView(&bar);

    // Drops reach the bar's callbacks only while they are set.
    ASSERT_TRUE(strip.layout);
    strip.layout(QStringLiteral("m1"), QStringLiteral("l1"));
    std::vector<QString> dropped;
    bar.onLayoutDropped = [&](const QString& monitor, const QString& layout) {
        dropped.push_back(monitor + "/" + layout);
    };
    bar.onMultiLayoutDropped = [&](const QString& name) { dropped.push_back(name); };
    strip.layout(QStringLiteral("m1"), QStringLiteral("l2"));
    button.multiLayout(QStringLiteral("wall"));
    EXPECT_EQ(dropped, (std::vector<QString>{"m1/l2", "wall"}));
}

TEST_F(MonitorBarTest, OemLogoSkipsAFileThatIsNoPictureAndShowsTheNext)
{
    vexor::test::TempDir settings;
    QDir().mkpath(QString::fromStdString(settings.file("Logo")));
    vexor::test::writeFile(settings.file("Logo/Oem_logo_client.a.png"), "not a picture");
    QImage logo(60, 20, QImage::Format_RGB32);
    logo.fill(QColor(0x12, 0x34, 0x56));
    ASSERT_TRUE(logo.save(QString::fromStdString(settings.file("Logo/OEM_LOGO_CLIENT.b.png")), "PNG"));
    vexor::test::writeFile(settings.file("Logo/other.png"), "ignored");

    ClientEnvironment& environment = ClientEnvironment::instance();
    const std::string previous = environment.directories.settingsDirectory;
    environment.directories.settingsDirectory = settings.path() + "/";
    environment.options.setBool(ClientOption::HideApplicationLogo, true);
    MonitorBarView oem;
    oem.init();
    oem.show();
    EXPECT_FALSE(oem.form()->imKovaLogo->isVisible());
    EXPECT_TRUE(oem.form()->imOemLogo->isVisible());
    const QPixmap shownLogo = oem.form()->imOemLogo->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(shownLogo.isNull());
    EXPECT_EQ(shownLogo.toImage().pixelColor(5, 5), QColor(0x12, 0x34, 0x56));

    // Without the option the product logo stays.
    environment.options.setBool(ClientOption::HideApplicationLogo, false);
    MonitorBarView product;
    product.init();
    product.show();
    EXPECT_TRUE(product.form()->imKovaLogo->isVisible());
    EXPECT_FALSE(product.form()->imOemLogo->isVisible());
    environment.directories.settingsDirectory = previous;
    oem.hide();
    product.hide();
}

TEST_F(MonitorBarTest, DraggingTheBarReportsTheWindowPositionAndAboutHangsBelowItsRightEnd)
{
    std::vector<QPoint> moves;
    bar.onBarDragged = [&](int x, int y) { moves.emplace_back(x, y); };
    bar.resize(1200, 41);
    bar.show();
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(310, 25), QPointF(bar.mapToGlobal(QPoint(310, 25))), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &move);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(310, 25));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], bar.mapToGlobal(QPoint(310, 25)) - QPoint(300, 20));

    // The about page and its credits dialog are made when first asked for, not with the bar.
    const auto windowsOf = [](const char* className) {
        int count = 0;
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            count += window->inherits(className) ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(windowsOf("TfoKovaAbout"), 0);
    bar.setUserProfile(profileWith("[Live]\n", false));
    QTest::mouseClick(bar.form()->imKovaLogo, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(bar.aboutPopup().isVisible(), 5000);
    EXPECT_EQ(windowsOf("TfoKovaAbout"), 1);
    EXPECT_EQ(windowsOf("ufoCreditsDialog"), 0);
    const QPoint topRight = bar.form()->tbMainMenu->mapToGlobal(
        QPoint(bar.form()->tbMainMenu->width(), bar.form()->tbMainMenu->height() + 1));
    EXPECT_EQ(bar.aboutPopup().pos(), topRight - QPoint(bar.aboutPopup().width(), 0));
    EXPECT_EQ(bar.aboutPopup().menuRights, bar.menuRights());
    EXPECT_FALSE(static_cast<bool>(bar.aboutPopup().logoutFunction));
    bar.aboutPopup().hide();

    // A double click on either logo, and a click on the video wall indicator, each report once.
    int doubleClicks = 0;
    int wallClicks = 0;
    bar.onLogoDoubleClicked = [&] { ++doubleClicks; };
    bar.onVideoWallClicked = [&] { ++wallClicks; };
    QTest::mouseDClick(bar.form()->imKovaLogo, Qt::LeftButton);
    bar.form()->imOemLogo->show();
    QTest::mouseDClick(bar.form()->imOemLogo, Qt::LeftButton);
    EXPECT_EQ(doubleClicks, 2);
    bar.setVideoWallVisible(true);
    QTest::mouseClick(bar.form()->laVideoWall, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(wallClicks, 1, 5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(wallClicks, 1);
    bar.aboutPopup().hide();
    bar.hide();
}

TEST_F(MonitorBarTest, MicrophoneDateAndTime)
{
    bar.show();
    EXPECT_FALSE(bar.form()->laMic->isVisible());
    bar.setMicrophoneStatus(true, "Talking to Gate");
    EXPECT_TRUE(bar.form()->laMic->isVisible());
    EXPECT_EQ(bar.form()->laMic->toolTip(), QStringLiteral("Talking to Gate"));
    bar.setMicrophoneStatus(false, "");
    EXPECT_FALSE(bar.form()->laMic->isVisible());

    // From the first paint the clock reads the time of its making, never the form's samples ("12-04-2013",
    // "88:88:88"): the session's tick comes later.
    const kova::TDateTime made = kova::TDateTime::now();
    EXPECT_TRUE(bar.form()->laDate->text().toStdString() == made.toString(2) ||
                bar.form()->laDate->text().toStdString() == made.plusMinutes(-1).toString(2))
        << bar.form()->laDate->text().toStdString();
    EXPECT_FALSE(vexor::test::looksLikePlaceholder(bar.form()->laTime->text()));
    EXPECT_FALSE(bar.form()->laTime->text().isEmpty());
    const kova::TDateTime now = kova::TDateTime::now();
    bar.setDateTime(now);
    EXPECT_EQ(bar.form()->laDate->text().toStdString(), now.toString(2));
    EXPECT_EQ(bar.form()->laTime->text().toStdString(), now.toString(3));
    bar.hide();
}

TEST_F(MonitorBarTest, ScreenshotOfThePrimaryBar)
{
    QWidget window;
    window.setObjectName(QStringLiteral("monitorWindow"));
    window.resize(1200, 41);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    MonitorBarView* shown = new MonitorBarView(&window);
    shown->setFixedHeight(41);
    layout->addWidget(shown);
    shown->onModeSelected = [shown](int mode) {
        shown->mode = mode;
        return true;
    };
    shown->setPrimary(true);
    shown->init();
    shown->setUserProfile(profileWith("[Live]\n[Close]\n[ServerManagement]\n", true));
    shown->applyStartMode(profileWith("[Live]\n", false));
    shown->setDateTime(kova::TDateTime::now());
    shown->setMicrophoneStatus(true, "Talking to Gate");
    SignalViewer alarm("Door");
    shown->setAlarm(&alarm);
    window.show();
    const QImage picture = mainwindow_test::grab(*shown);
    mainwindow_test::saveScreenshot(picture, "monitor_bar");
    ASSERT_EQ(qRound(picture.height() / picture.devicePixelRatio()), 41);

    // The bar's background between the buttons and the date: rows 0 to 39.
    const QRect buttons = shown->form()->paButtons->geometry();
    const int dateLeft = shown->form()->paDateTime->mapTo(shown, QPoint(0, 0)).x();
    const int from = buttons.right() + 40;
    const int to = shown->form()->statusStackedWidget->mapTo(shown, QPoint(0, 0)).x() - 5;
    ASSERT_LT(from, to);
    for (int y = 0; y < 40; ++y) {
        EXPECT_DOUBLE_EQ(mainwindow_test::rowShare(picture, y, from, to, QColor(0x20, 0x20, 0x20)), 1.0) << "row " << y;
    }
    // The bottom border row, across the whole bar.
    EXPECT_DOUBLE_EQ(mainwindow_test::rowShare(picture, 40, 0, shown->width(), QColor(0xc2, 0xcd, 0x23)), 1.0);
    // Date and time sit at the right, before the logos.
    EXPECT_GT(dateLeft, shown->width() / 2);
    EXPECT_LT(dateLeft, shown->form()->frLogos->mapTo(shown, QPoint(0, 0)).x());
    EXPECT_TRUE(shown->form()->laDate->isVisible());
    EXPECT_TRUE(shown->form()->laTime->isVisible());

    // Each shown button draws its state's icon: Live checked in the accent, the others plain; the
    // microphone plain, the alarm in the accent.
    int modeButtons = 0;
    for (QCustomMultiCheckButton* button :
         {shown->form()->btLive, shown->form()->btInvestigate, shown->form()->btSettings, shown->form()->btLogin}) {
        if (button->isVisible()) {
            ++modeButtons;
            EXPECT_TRUE(mainwindow_test::showsIcon(picture, *shown, *button,
                                                   button->state != 0 ? mainwindow_test::kIconChecked
                                                                      : mainwindow_test::kIconPlain));
        }
    }
    EXPECT_GE(modeButtons, 3);
    EXPECT_EQ(shown->form()->btLive->state, 1);
    ASSERT_TRUE(shown->form()->laMic->isVisible());
    EXPECT_TRUE(mainwindow_test::showsIcon(picture, *shown, *shown->form()->laMic, mainwindow_test::kIconPlain));
    ASSERT_TRUE(shown->form()->btAlarm->isVisible());
    EXPECT_TRUE(mainwindow_test::showsIcon(picture, *shown, *shown->form()->btAlarm, mainwindow_test::kIconChecked));
}

TEST_F(MonitorBarTest, EveryStateIconTheButtonsLookUpIsAPicture)
{
    for (QCustomMultiCheckButton* button :
         {bar.form()->btLive, bar.form()->btInvestigate, bar.form()->btSettings, bar.form()->btLogin}) {
        ASSERT_FALSE(button->iconFolder.isEmpty()) << button->objectName().toStdString();
        for (const QString& file : mainwindow_test::stateIconFiles(*button)) {
            EXPECT_FALSE(QImage(file).isNull()) << file.toStdString();
        }
    }
    for (const char* file : {":/TopMenu/images/TopMenu/Microphone.svg", ":/images/alarm-active.svg"}) {
        EXPECT_FALSE(QImage(QString::fromLatin1(file)).isNull()) << file;
    }
}

}  // namespace

namespace {

TEST_F(MonitorBarTest, ACallbackThatThrowsIsLoggedAndRefusesTheSwitch)
{
    bar.onModeSelected = [](int) -> bool { throw std::runtime_error("mode switch failed"); };
    bar.show();
    bar.form()->btLive->click();
    EXPECT_EQ(bar.mode, MonitorBarView::ModeNone);
    EXPECT_FALSE(bar.form()->monitorStackedWidget->isVisible() && bar.form()->laVideoWall->isVisible());
    bar.onVideoWallClicked = [] { throw std::runtime_error("no wall"); };
    bar.setVideoWallVisible(true);
    bar.form()->laVideoWall->show();
    QTest::mouseClick(bar.form()->laVideoWall, Qt::LeftButton);
    QCoreApplication::processEvents();
    bar.hide();
}

}  // namespace

namespace {

TEST(MonitorBarClipsTest, TheOpenClipListFollowsADraggedBarAndClosesWithIt)
{
    mainwindow_test::app();
    mainwindow_test::ClipCtrl clips(12, "eventclip");
    vexor::fakes::ConfigRegistryScope registry({{12, &clips}});
    QWidget window;
    window.resize(1200, 41);
    auto* bar = new MonitorBarView(&window);
    bar->resize(1200, 41);
    bar->onBarDragged = [&window](int x, int y) { window.move(x, y); };
    bar->setPrimary(true);
    bar->init();
    window.show();
    clips.append("clip1", "clip");
    ASSERT_EQ(bar->form()->statusStackedWidget->currentIndex(), MonitorBarView::PageClip);
    TotalClipProgressView* box = bar->form()->paClipStatus;
    box->totalClipProgressViewClicked();
    ASSERT_TRUE(box->popupList().isVisible());

    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    const QPoint target = bar->mapToGlobal(QPoint(340, 45));
    QMouseEvent move(QEvent::MouseMove, QPointF(340, 45), QPointF(target), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(340, 45));
    QFrame* frame = box->form()->frProgressView;
    EXPECT_EQ(box->popupList().pos(), frame->mapToGlobal(QPoint(-5, frame->height() + 3)));

    window.hide();
    EXPECT_FALSE(box->popupList().isVisible());
    EXPECT_FALSE(box->popupShown());
}

}  // namespace
