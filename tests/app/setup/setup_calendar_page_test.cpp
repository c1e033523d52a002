// The setup mode's "Calendar" page as the client makes it (the page of the composition's factory in the
// setup-mode controller, placed by the settings bar), against the recording-server stand-in: the selected
// server's week schedule is shown in its profiles' colours (read back from the window's pixels), a stroke
// painted with the mouse is saved to the server as its calendar text, a revert brings the saved week back,
// and the profile chosen on the page is activated on the server.
#include "client/admin/calendar/calendar_ctrl.h"
#include "client/app/setup/setup_calendar_page.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_server_event_router.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/setup/calendar/week_calendar_view.h"
#include "client/views/calendar/calendar_model.h"
#include "client/widgets/controls/custom_table_widget.h"
#include "common/base/ini/ini_file.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/calendar/profile_calendar.h"
#include "common/model/environment/client_environment.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/client_style_sheet.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/server_link/standin_session_support.h"

#include "ui_calendar_view.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vexor::test::StandInSession;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::OperatorRights;
using vms_common::kova_core_client::TKovaServer;

constexpr uint32_t kCalendarRequest = 0x400300D9;
constexpr uint32_t kCalendarStore = 0x401100DB;
constexpr uint32_t kProfileStore = 0x401100D1;
constexpr uint32_t kProfileActivation = 0x401100DA;
// What the settings bar sends last on every save.
constexpr uint32_t kSettingsSaved = 0x401100CC;
// Red, green and blue in the core's 0x00BBGGRR order.
constexpr int32_t kCalendarPageRed = 0x0000FF;
constexpr int32_t kCalendarPageGreen = 0x00FF00;
constexpr int32_t kCalendarPageBlue = 0xFF0000;

// Every quarter hour of Monday holds Night (4), Wednesday 09:15 Weekend (6); the rest the default (1).
std::string calendarPageWeek()
{
    std::string text = "[Settings]\r\nEnabled=1\r\n[Monday]\r\n";
    for (int slot = 0; slot < 96; ++slot) {
        char key[8];
        std::snprintf(key, sizeof(key), "%02d%02d", slot / 4, (slot % 4) * 15);
        text += std::string(key) + "=4\r\n";
    }
    return text + "[Wednesday]\r\n0915=6\r\n";
}

std::vector<uint8_t> calendarPageReply(const std::string& plain)
{
    vms_common::network::TNVPacket packet(0x4001000E);
    vms_common::network::NVPacketTextWriter(packet).write(
        vms_common::kova_core::encipherForPeer(plain, "calendar page test"));
    return NvRecordingServer::packetBytes(packet);
}

// The server's profile list: Default Profile (1, active, blue), Night (4, red) and Weekend (6, green), each
// with its id, active flag, colour and name.
std::vector<uint8_t> calendarPageProfiles()
{
    vms_common::network::TNVPacket packet(0x40010138);
    const struct {
        int32_t id;
        uint8_t active;
        int32_t colour;
        const char* name;
    } profiles[] = {{1, 1, kCalendarPageBlue, "Default Profile"},
                    {4, 0, kCalendarPageRed, "Night"},
                    {6, 0, kCalendarPageGreen, "Weekend"}};
    for (const auto& profile : profiles) {
        RecordingServerLink::addInt(packet, 0x40010009, profile.id);
        packet.addField(0x4001000B, &profile.active, 1, vms_common::network::NVKind::Field);
        RecordingServerLink::addInt(packet, 0x4001000D, profile.colour);
        RecordingServerLink::addText(packet, 0x4001000A, profile.name);
    }
    return NvRecordingServer::packetBytes(packet);
}

class SetupCalendarPage_peer : public ::testing::Test {
protected:
    SetupCalendarPage_peer()
    {
        SetupPageFactories factories = fakes.factories();
        factories.set<IBlinkItemExecuteCtrl>([this](const SetupPageContext& context) {
            std::unique_ptr<IBlinkItemExecuteCtrl> made = makeSetupCalendarPage(context);
            blink = made.get();
            return made;
        });
        admin = std::make_unique<TCtrlMainAdmin>(SetupPageFactories::Media(), SetupPageFactories::Thumbnails(),
                                                 std::move(factories));
        panel = std::make_unique<BasicLayoutPanelView>();
        menu.setLayoutPanel(panel.get());
        menu.setTabFrame(panel->tabs());
        menu.setServerPickerFrame(panel->serverPicker());
        menu.setSettingsBarFrame(panel->setupButtons());
        menu.init();
        admin->servers = &servers;
        admin->setupMenu = &menu;
        admin->init();
        // The calendar page alone in the area (the fakes of the other pages hold widgets of their own).
        bar.pages.set<ICtrlServers>(&servers);
        bar.pages.set<ICalendarCtrl>(blink != nullptr ? blink->calendar() : nullptr);
        bar.menu = &menu;
        bar.clientSettingsChanged = [] { return false; };
        bar.attachForm(panel->setupButtons());
        bar.attachPages(panel->layoutArea());
        bar.onTabPrepared = [this](const std::string&) { admin->refreshTab(); };
        bar.init();
    }

    void SetUp() override
    {
        ASSERT_NE(blink, nullptr);
        ASSERT_NE(setupCalendarPageView(blink), nullptr);
        standIn.server.on(0x400300D5, {{calendarPageProfiles()}});
        standIn.server.on(kCalendarRequest, {{calendarPageReply(calendarPageWeek())}});
        ASSERT_TRUE(vexor::test::loginLinkSession(*standIn.session));
        TKovaServer& server = *standIn.session;
        // The week after the profiles: the server's calendar keeps only the profiles its list holds.
        server.Commands().SendStartupRequest(KovaServerCommands::StartupProfileList);
        ASSERT_TRUE(QTest::qWaitFor(
            [&server] {
                kova::TReadLocker reader(*server.Lists().profiles->lock);
                return server.Lists().profiles->Count() == 3;
            },
            20000));
        server.Commands().SendStartupRequest(KovaServerCommands::StartupCalendar);
        ASSERT_TRUE(QTest::qWaitFor([&server] { return server.Lists().calendar->getValue(0, 0) == 4; }, 20000));
        // As the program does on a login of an administrator and the server events that follow.
        const OperatorRights rights("[ServerManagement]\nOn=1\n[ViewerManagement]\nOn=1\n", std::string(), 1);
        bar.setRights(rights);
        menu.setRights(rights);
        vms_common::kova_core_client::ClientEnvironment::instance().setupMode = true;
        admin->selectServer(&server);
        admin->enterSetupMode();
        admin->events().profileListChanged();
        admin->events().calendarChanged();
        admin->events().activeProfileChanged(1);
        bar.setServer(&server);
        panel->resize(1600, 900);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        menu.showMenu();
        selectTab("Calendar");
    }
    void TearDown() override
    {
        vms_common::kova_core_client::ClientEnvironment::instance().setupMode = false;
        // Leaving the tab with unsaved strokes would ask the operator.
        bar.setModified(false);
        menu.stop();
        if (standIn.session) {
            standIn.session->Connection().Stop();
        }
    }

    void selectTab(const std::string& name)
    {
        for (size_t i = 0; i < menu.tabs().size(); ++i) {
            if (menu.tabs()[i].name == name) {
                menu.tabBar()->setCurrentIndex(static_cast<int>(i));
            }
        }
        ASSERT_EQ(menu.currentName(), name);
    }
    WeekCalendarView& view() { return *setupCalendarPageView(blink); }
    CalendarCtrl& calendar() { return *setupCalendarPageCtrl(blink); }
    QCustomTableWidget& table() { return *view().form().tableWidget; }
    // The cell's centre in the panel's device pixels.
    QPoint cellPixel(int row, int column)
    {
        const QPoint centre = table().visualRect(table().model()->index(row, column)).center();
        return table().viewport()->mapTo(panel.get(), centre) * panel->devicePixelRatioF();
    }
    // Paints the cells of one day from the first to the last column with the current profile, as a stroke
    // of the left button ends.
    void paint(int row, int first, int last)
    {
        table().setRangeSelected(QTableWidgetSelectionRange(row, first, row, last), true);
        QTest::mouseRelease(table().viewport(), Qt::LeftButton, Qt::NoModifier,
                            table().visualRect(table().model()->index(row, last)).center());
    }
    // The panel as drawn, in device pixels, kept under the build folder for a person to look at.
    QImage shot(const char* name)
    {
        const QImage image = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const char* binary = std::getenv("VEXOR_BINARY_DIR");
        const QString folder = QDir(QString::fromUtf8(binary != nullptr ? binary : ".")).filePath("screenshots/app");
        QDir().mkpath(folder);
        const int ratio = static_cast<int>(panel->devicePixelRatioF());
        image.save(QDir(folder).filePath(QString::fromUtf8(name) + QStringLiteral("_x%1.png").arg(ratio)));
        return image;
    }
    std::vector<NvRecordingServer::ReceivedPacket> received(uint32_t command, size_t count)
    {
        EXPECT_TRUE(standIn.server.waitForPacketCount(command, count, 20s)) << std::hex << command;
        return standIn.server.received(command);
    }

    struct App {
        App() { setup_test::setupTestApp(); }
    } app;
    // The page is looked at as the program shows it: with the program's style sheet, whose item rules
    // would cover the cells' own colours.
    struct StyleSheet {
        StyleSheet() { qApp->setStyleSheet(vexor::test::clientStyleSheet()); }
        ~StyleSheet() { qApp->setStyleSheet(QString()); }
        StyleSheet(const StyleSheet&) = delete;
        StyleSheet& operator=(const StyleSheet&) = delete;
    } styleSheet;
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    StandInSession standIn{"4242"};
    setup_test::Journal journal;
    setup_test::FakeSetupPages fakes{journal};
    setup_test::FakeServers servers{journal};
    IBlinkItemExecuteCtrl* blink = nullptr;
    std::unique_ptr<BasicLayoutPanelView> panel;
    CtrlMenuSetup menu;
    std::unique_ptr<TCtrlMainAdmin> admin;
    SettingsBarCtrl bar;
};

// The 32-bit item of that id; -1 without one.
int32_t calendarPageInt(const vms_common::network::TNVPacket& packet, uint32_t id)
{
    for (const vms_common::network::NVItem& item : packet.items()) {
        if (item.id == id && item.size == 4) {
            int32_t value = 0;
            std::memcpy(&value, item.data, 4);
            return value;
        }
    }
    return -1;
}

// Dominant channel of a painted cell: the profile's colour mixed with the window's.
bool calendarPageLeans(QColor colour, int red, int green, int blue)
{
    const int channels[] = {colour.red(), colour.green(), colour.blue()};
    const int wanted[] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        if (wanted[i] == 0) {
            continue;
        }
        for (int j = 0; j < 3; ++j) {
            if (j != i && channels[i] < channels[j] + 40) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(SetupCalendarPage_peer, TheServersWeekIsShownInItsProfilesColours)
{
    EXPECT_TRUE(bar.hasPage("Calendar"));
    ASSERT_FALSE(panel->layoutArea()->findChild<QWidget*>(QStringLiteral("SetupCalendarPage"))->isHidden());
    EXPECT_TRUE(view().isVisible());
    EXPECT_TRUE(view().form().frCalendar->isVisible()) << "three profiles: the grid is shown";
    QComboBox& profiles = *view().form().cbProfiles;
    ASSERT_EQ(profiles.count(), 3);
    EXPECT_EQ(profiles.itemText(1), "Night");
    QTest::qWait(0);
    ASSERT_FALSE(qApp->styleSheet().isEmpty()) << "the program's style sheet is applied";

    const QImage shown = shot("setup_calendar_page");
    const QColor monday(shown.pixel(cellPixel(0, 40)));
    const QColor thursday(shown.pixel(cellPixel(3, 40)));
    const QColor weekend(shown.pixel(cellPixel(2, 37)));
    EXPECT_TRUE(calendarPageLeans(monday, 1, 0, 0)) << monday.name().toStdString() << ": Night is red";
    EXPECT_TRUE(calendarPageLeans(thursday, 0, 0, 1)) << thursday.name().toStdString() << ": the default is blue";
    EXPECT_TRUE(calendarPageLeans(weekend, 0, 1, 0)) << weekend.name().toStdString() << ": Weekend is green";
    EXPECT_EQ(view().cellText(2, 37), "Wednesday, 09:15, Profile: Weekend");
}

TEST_F(SetupCalendarPage_peer, APaintedStrokeIsSavedToTheServerAndARevertBringsTheSavedWeekBack)
{
    // Night chosen in the profile choice: the server is asked to activate it.
    QComboBox& profiles = *view().form().cbProfiles;
    profiles.setCurrentIndex(1);
    emit profiles.activated(1);
    const auto activations = received(kProfileActivation, 1);
    EXPECT_EQ(calendarPageInt(activations.back().packet(), 0x40010009), 4);
    ASSERT_EQ(calendar().calendarModel().currentProfile, 4);

    // Thursday 10:00 to 10:45 painted with Night: the page and the bar are changed, the bar's save sends the
    // week.
    EXPECT_FALSE(bar.isModified());
    paint(3, 40, 43);
    EXPECT_TRUE(calendar().isModified());
    EXPECT_TRUE(bar.isModified());
    const QImage painted = shot("setup_calendar_page_painted");
    EXPECT_TRUE(calendarPageLeans(QColor(painted.pixel(cellPixel(3, 41))), 1, 0, 0));
    EXPECT_TRUE(calendarPageLeans(QColor(painted.pixel(cellPixel(3, 44))), 0, 0, 1));
    const size_t profileStores = standIn.server.received(kProfileStore).size();
    bar.save();
    EXPECT_FALSE(bar.isModified());
    EXPECT_FALSE(calendar().isModified());
    const auto stored = received(kCalendarStore, 1);
    ASSERT_EQ(stored.size(), 1u);
    const vms_common::network::TNVPacket packet = stored[0].packet();
    ASSERT_FALSE(packet.items().empty());
    const std::optional<std::string> plain =
        crypto::tryDecrypt(vms_common::network::nvItemText(packet.items()[0]), crypto::KeySet::site);
    ASSERT_TRUE(plain.has_value()) << "the week goes enciphered with the site key set";
    kova::TIniFile week(nullptr, false);
    week.setText(*plain);
    EXPECT_EQ(week.readInteger("Thursday", "0945", -1), 1);
    for (const char* slot : {"1000", "1015", "1030", "1045"}) {
        EXPECT_EQ(week.readInteger("Thursday", slot, -1), 4) << slot;
    }
    EXPECT_EQ(week.readInteger("Thursday", "1100", -1), 1);
    EXPECT_EQ(week.readInteger("Monday", "1200", -1), 4);
    EXPECT_EQ(week.readInteger("Wednesday", "0915", -1), 6);
    // The save's last packet has come, and no profile record before it: the page changed none.
    received(kSettingsSaved, 1);
    EXPECT_EQ(standIn.server.received(kProfileStore).size(), profileStores) << "the profiles are another page's";

    // Friday painted, then the bar's revert: the week is the saved one again and nothing more goes.
    paint(4, 0, 3);
    EXPECT_EQ(calendar().calendarModel().getValue(4, 0), 4);
    EXPECT_TRUE(bar.isModified());
    bar.revert(false);
    EXPECT_FALSE(calendar().isModified());
    EXPECT_EQ(calendar().calendarModel().getValue(4, 0), 1);
    EXPECT_EQ(calendar().calendarModel().getValue(3, 40), 4);
    const QImage reverted = shot("setup_calendar_page_reverted");
    EXPECT_TRUE(calendarPageLeans(QColor(reverted.pixel(cellPixel(4, 1))), 0, 0, 1));
    EXPECT_EQ(standIn.server.received(kCalendarStore).size(), 1u);
}

// The server pushes another week while the page is unchanged: the page shows it; with unsaved strokes the
// operator's week stays.
TEST_F(SetupCalendarPage_peer, AWeekTheServerReportsReplacesOnlyAnUnchangedPage)
{
    const std::string sunday = "[Settings]\r\nEnabled=1\r\n[Sunday]\r\n2300=6\r\n";
    // The server answers later requests with the week it reported, as a real one would: the answer to the
    // calendar tab's own request (the set-up's and the tab's: two) must not bring the old week back after it.
    ASSERT_GE(received(kCalendarRequest, 2).size(), 2u);
    standIn.server.on(kCalendarRequest, {{calendarPageReply(sunday)}});
    standIn.link.push(calendarPageReply(sunday));
    TKovaServer& server = *standIn.session;
    ASSERT_TRUE(QTest::qWaitFor([&server] { return server.Lists().calendar->getValue(6, 92) == 6; }, 20000));
    admin->events().calendarChanged();
    EXPECT_EQ(calendar().calendarModel().getValue(6, 92), 6);
    EXPECT_EQ(calendar().calendarModel().getValue(0, 0), 1) << "Monday is the default again";

    calendar().calendarModel().setCurrentProfile(4);
    paint(1, 0, 0);
    ASSERT_TRUE(calendar().isModified());
    standIn.server.on(kCalendarRequest, {{calendarPageReply(calendarPageWeek())}});
    standIn.link.push(calendarPageReply(calendarPageWeek()));
    ASSERT_TRUE(QTest::qWaitFor([&server] { return server.Lists().calendar->getValue(0, 0) == 4; }, 20000));
    admin->events().calendarChanged();
    EXPECT_EQ(calendar().calendarModel().getValue(0, 0), 1) << "the operator's unsaved week stays";
    EXPECT_TRUE(calendar().isModified());
}

}  // namespace
