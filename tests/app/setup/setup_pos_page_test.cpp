// The setup mode over the real "POS" page: the page the client installs holds the POS setup controller,
// the setup-mode controller wires its owner callbacks, the page area gets a host of the POS page and either
// may go first; and the settings bar's save and cancel of that page against the recording-server stand-in.
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_pos_page.h"
#include "client/app/setup/setup_server_event_router.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/setup/pos/add_pump_settings_dlg.h"
#include "client/setup/pos/pump_device_settings_view.h"
#include "client/setup/pos/pump_over_view.h"
#include "common/devices/dome/dome_base.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/pos/pos_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/os/os_utilities.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/post_recorder.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/recording_pos.h"
#include "tests/server_link/standin_session_support.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vms_common::kova_core_client::TKovaServer;

// A preview without video: the pump dialog's link settings need one, the page's wiring none.
class StillPumpPreview : public IPumpPreview {
public:
    // The widget is a member, so a parent that takes it in must not be destroyed before the
    // preview: Qt would then delete an object that was never allocated on its own.
    QWidget* widget() override { return &widget_; }
    void deactivate() override {}
    void showDevice(uint64_t, int32_t) override {}
    void clearDevice(const QString&) override {}
    void closePreview() override {}
    // Without a dome there is nothing to move or to give a home preset to; DomePumpPreview below
    // overrides this for the test that needs one.
    std::shared_ptr<vms_common::dome::TDomeBase> dome() override { return nullptr; }
    bool reverseControls() override { return false; }
    int32_t homePreset() override { return 0; }

private:
    QWidget widget_;
};

// Builds the setup-mode controller with the fakes for the other pages and the real POS page, and
// runs its init, so each test starts with the page already wired and hidden.
class SetupPosPage_real : public ::testing::Test {
protected:
    SetupPosPage_real()
    {
        SetupPageFactories factories = fakes.factories();
        // The fakes bring a POS maker of their own; setting another under the same key replaces
        // it.
        factories.set<ISetupPosCtrl>([this](const SetupPageContext&) {
            std::unique_ptr<ISetupPosCtrl> made = makeSetupPosPageWithPreview(std::make_unique<StillPumpPreview>());
            page = made.get();
            return made;
        });
        admin = std::make_unique<TCtrlMainAdmin>(SetupPageFactories::Media(), SetupPageFactories::Thumbnails(),
                                                 std::move(factories));
        admin->init();
    }

    // As the first member this runs before the others are constructed, so the application exists
    // before any widget is made. Moving it down or into the constructor's body would be too late.
    struct App {
        App() { setup_test::setupTestApp(); }
    } app;
    setup_test::Journal journal;
    // Takes the journal by reference and so has to be declared after it.
    setup_test::FakeSetupPages fakes{journal};
    // Borrowed from the controller, which owns the page: null if the maker was never called,
    // dangling once the controller is gone.
    ISetupPosCtrl* page = nullptr;
    // Declared last so that it is destroyed first, while the fakes and the journal its pages write
    // to still exist.
    std::unique_ptr<TCtrlMainAdmin> admin;
};

TEST_F(SetupPosPage_real, TheSetupModeHoldsTheRealPageWiredToItsOwners)
{
    ASSERT_NE(page, nullptr);
    SetupPosCtrl* ctrl = setupPosPageCtrl(page);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(admin->pages().get<ISetupPosCtrl>(), page);
    SettingsBarPages pages;
    admin->fillSettingsBarPages(pages);
    EXPECT_EQ(pages.get<ISetupPosCtrl>(), page);
    // The setup mode set the owner callbacks before the controller's init, which put the pump overview
    // into the POS page; the area places a host holding the POS page.
    EXPECT_TRUE(ctrl->onHomePresetSet);
    EXPECT_TRUE(ctrl->onAccepted);
    EXPECT_TRUE(ctrl->onPresetImageRequested);
    QWidget* placed = page->pageWidget();
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->isAncestorOf(&ctrl->page));
    EXPECT_TRUE(ctrl->page.isAncestorOf(&ctrl->pumpCtrl.view()));
    EXPECT_TRUE(ctrl->page.isHidden()) << "hidden until the settings bar shows it";
    // The POS page is what gets shown and hidden, not its host. isHidden reads the widget's own
    // flag, so this can be tested although no window is on the screen.
    page->showPage(true);
    EXPECT_FALSE(ctrl->page.isHidden());
    page->showPage(false);
    EXPECT_TRUE(ctrl->page.isHidden());
    // No dialog open: no preview images are wanted and no preset is chosen.
    EXPECT_FALSE(page->processRequestEnabled());
    EXPECT_EQ(page->selectedPreset(), 0);
}

TEST_F(SetupPosPage_real, AnEditMarksThePageChangedAndTellsTheBar)
{
    std::vector<bool> told;
    page->setChangeCallback([&](bool changed) { told.push_back(changed); });
    SetupPosCtrl& ctrl = *setupPosPageCtrl(page);
    auto* host = ctrl.page.findChild<QLineEdit*>(QStringLiteral("edPOSHost"));
    ASSERT_NE(host, nullptr);
    host->setText(QStringLiteral("kasse.lan"));
    // Setting the text from code does not emit editingFinished, which is the signal the page takes
    // an edit on, so it is raised by hand.
    QMetaObject::invokeMethod(host, "editingFinished");
    EXPECT_TRUE(page->isChanged());
    EXPECT_EQ(told, std::vector<bool>({true}));
    // The flag is cleared silently: the callback list keeps its single entry from the edit, where
    // a revert in the bar's tests below does report false.
    page->reset(0);
    EXPECT_FALSE(page->isChanged());
    EXPECT_EQ(told.size(), 1u) << "a reset raises no callback";
}

TEST_F(SetupPosPage_real, APresetImageReachesTheOpenDialogOnlyForItsShownDome)
{
    SetupPosCtrl& ctrl = *setupPosPageCtrl(page);
    PumpsModel pumps;
    // One pump with one link: device 20 with presets 2 and 3. The image made below has id 2, so it
    // belongs in the frame of the link's first preset.
    pumps.pumps.push_back({0, 3, {}});
    PumpDeviceModel link;
    link.deviceId = 20;
    link.preset1 = 2;
    link.preset2 = 3;
    pumps.pumps[0].devices.devices.push_back(link);
    ctrl.pumps = pumps;
    ctrl.pumpCtrl.setPumps(ctrl.pumps);
    vms_common::kova_core::TDatabaseImage image;
    QImage picture(180, 145, QImage::Format_RGB32);
    picture.fill(QColor(0, 160, 0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&buffer, "JPEG"));
    // The length is passed along because JPEG data may contain zero bytes and cannot be measured
    // as a string.
    image.setJpegData(jpeg.constData(), jpeg.size());
    image.id = 2;
    image.width = 180;
    image.height = 145;

    // Closed: nothing to show it in.
    page->addPumpProcessItem(20, image);
    // Set only when the inner steps have run to their end; without it the test would pass if the
    // dialog never opened or showed another link.
    bool checked = false;
    // editPumpSettings does not return until the dialog is closed, so the steps are queued
    // beforehand and run from the dialog's own event loop.
    QTimer::singleShot(0, &ctrl.pumpDetailCtrl.dialog(), [&] {
        PumpDeviceSettingsCtrl& settings = ctrl.pumpDetailCtrl.pumpList().devices().settings();
        auto* noImage = settings.view().findChild<QWidget*>(QStringLiteral("laNoPreset1"));
        EXPECT_TRUE(page->processRequestEnabled()) << "the open dialog wants images";
        // If the dialog shows something else, the steps are skipped and the flag stays false,
        // which fails the test after the dialog has closed instead of crashing inside it.
        if (noImage != nullptr && settings.deviceId == 20) {
            // What the link's view does once it shows a camera of the device list: asks for the images.
            settings.refreshPreview();
            EXPECT_FALSE(noImage->isHidden()) << "awaiting preset 1's image";
            page->addPumpProcessItem(21, image);
            EXPECT_FALSE(noImage->isHidden()) << "another dome's image";
            page->addPumpProcessItem(20, image);
            EXPECT_TRUE(noImage->isHidden()) << "the shown dome's image is in its frame";
            checked = true;
        }
        // Has to be reached on every path through the lambda: while the dialog stays open,
        // editPumpSettings does not return and the test hangs.
        ctrl.pumpDetailCtrl.dialog().findChild<QPushButton*>(QStringLiteral("btClose"))->click();
    });
    ctrl.editPumpSettings();
    EXPECT_TRUE(checked) << "the dialog showed the link of device 20";
    EXPECT_FALSE(page->processRequestEnabled());
}

TEST_F(SetupPosPage_real, ThePageAreaMayGoBeforeTheSetupMode)
{
    QWidget area;
    auto* layout = new QVBoxLayout(&area);
    layout->addWidget(page->pageWidget());
    // A QPointer turns null when its widget is destroyed, which lets the test ask about the page
    // after its owner has gone.
    QPointer<QWidget> posPage = &setupPosPageCtrl(page)->page;
    {
        // The area's end takes the host but not the POS page, which the controller still owns.
        QWidget doomed;
        // Moves the host out of the area and into a widget that ends with this block; Qt deletes
        // children with their parent, so the host goes with it.
        page->pageWidget()->setParent(&doomed);
    }
    ASSERT_FALSE(posPage.isNull());
    // The page was taken out of its host before the host was deleted; had it still been a child,
    // it would have been deleted too.
    EXPECT_EQ(posPage->parentWidget(), nullptr);
    // Ends the controller and with it the POS page, so the fixture's page pointer must not be used
    // after this.
    admin.reset();
    EXPECT_TRUE(posPage.isNull());
}

const char* kBarPosIni = "[POSConnection]\r\nActive=1\r\nHost=kasse.lan\r\nPort=7600\r\nUsername=till\r\nPassword=p@ss"
                         "\r\n\r\n[PumpSetting4]\r\nDeviceId.0=5\r\nPreset1.0=3\r\nPreset2.0=4\r\nGrabImageTime.0=5\r\n"
                         "TimeToPreset2.0=6\r\nTimeToHomePreset.0=7\r\n\r\n";
// The FTP half, sent as a text of its own; its path /p is what a revert has to bring back.
const char* kBarFtpIni =
    "[FTP]\r\nFTPActive=1\r\nFTPHost=ftp.lan\r\nFTPPort=2121\r\nFTPUserName=up\r\nFTPPassword=f\r\nFTPPath=/p\r\n\r\n";
// A marker command the tests send themselves. It must be a number that neither the page nor the
// bar sends, or the spans between two fences would be cut in the wrong place.
constexpr uint32_t kPosFence = 0x40119997;

// The settings bar over the real POS page and a session logged in to the stand-in, whose POS side answers
// the page's three requests; the page is loaded from the session's records as the setup mode does on the
// replies.
class SetupPosBar_peer : public ::testing::Test {
protected:
    // The page is initialised and entered in the bar's record before the bar's own init. No
    // session exists yet: a test has to call start before it edits or saves.
    SetupPosBar_peer()
    {
        // Set before a connection is made; it is not set back, so it also holds for tests that run
        // later in the same process.
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        page = makeSetupPosPageWithPreview(std::make_unique<StillPumpPreview>());
        page->init();
        bar.pages.set<ISetupPosCtrl>(page.get());
        bar.init();
    }
    ~SetupPosBar_peer() override
    {
        // The session is missing if a test ended before start made one. Stopping it here, before
        // the members are destroyed, keeps it from posting to a recorder that is already gone.
        if (recording.session) {
            recording.session->Connection().Stop();
        }
    }

    // Logs in and loads the page in the order the setup mode needs: device list first, then the
    // three POS requests, and the page is filled only when their replies are in. A failed ASSERT
    // leaves just this helper, not the test that called it.
    void start()
    {
        ASSERT_TRUE(recording.start(posts, 1));
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostDeviceList, 1, 20s));
        TKovaServer& session = *recording.session;
        bar.setServer(&session);
        page->setServerId(session.ServerId());
        page->setDeviceList(session.Lists().devices.get());
        // The requests go out in the order F5, F3, F4; the cancel test compares a later round with
        // the same order.
        session.Commands().requestCommandF5();
        session.Commands().requestCommandF3();
        session.Commands().requestCommandF4();
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostServerFlag, 1, 20s));
        ASSERT_TRUE(posts.waitFor(35, 1, 20s));
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostFtpSettings, 1, 20s));
        // The state comes from the session's own record, which holds the server's answer only
        // after the server flag post awaited above.
        page->setPosState(session.serverFlag.load());
        page->reloadPumps(&session);
        page->reloadPumpDevices(&session);
        ASSERT_FALSE(page->isChanged()) << "loading is no edit";
    }
    // Types a host and finishes the edit. The text has to differ from the loaded kasse.lan, since
    // typing the same value is no change and the checks below would fail.
    void editHost(const char* text)
    {
        auto* host = setupPosPageCtrl(page.get())->page.findChild<QLineEdit*>(QStringLiteral("edPOSHost"));
        ASSERT_NE(host, nullptr);
        host->setText(QString::fromUtf8(text));
        QMetaObject::invokeMethod(host, "editingFinished");
        ASSERT_TRUE(page->isChanged());
        ASSERT_TRUE(bar.isModified()) << "the page told the bar";
    }
    // The stand-in holds everything sent so far once it holds a new fence; the commands since the last one.
    std::vector<uint32_t> sinceLastFence()
    {
        // Counted before sending, so the wait below is for this new fence and not satisfied by an
        // earlier one.
        const size_t before = recording.server.received(kPosFence).size();
        recording.session->Commands().SendCommand(kPosFence);
        EXPECT_TRUE(recording.server.waitForPacketCount(kPosFence, before + 1, 20s));
        // Begins with one span, and each fence opens another. Received A, fence, B, C, fence gives
        // {A}, {B, C}, {}: the last span is what follows the newest fence, so the answer is the
        // one before it, {B, C}.
        std::vector<std::vector<uint32_t>> spans(1);
        for (const NvRecordingServer::ReceivedPacket& packet : recording.server.received()) {
            // Packets of other channels and HTTP requests are left out, as they are not part of
            // the sequence the tests compare.
            if (packet.channel != NvRecordingServer::Channel::Command ||
                packet.command == vms_common::network::kCmdHttpRequest) {
                continue;
            }
            if (packet.command == kPosFence) {
                spans.emplace_back();
            } else {
                spans.back().push_back(packet.command);
            }
        }
        // Fewer than two spans means no fence arrived at all; the result is then empty.
        return spans.size() >= 2 ? spans[spans.size() - 2] : std::vector<uint32_t>();
    }
    // Counts the operator-facing log lines that name a POS save. The total runs from the start of
    // the capture, so callers compare it with a running number.
    size_t auditLines()
    {
        const std::vector<vexor::test::RecordingLogSink::Line> lines = log->lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const auto& line) {
            return line.kind == "user" && line.text.find("PosSaved") != std::string::npos;
        }));
    }

    // First member for the same reason as in the fixture above: the application has to exist
    // before the page and the bar are constructed.
    struct App {
        App() { setup_test::setupTestApp(); }
    } app;
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys{folder};
    vexor::test::PostRecorder posts;
    vexor::test::StandInSession recording{"4242"};
    // Adds the POS answers to the session's server and refers to it, so it follows the session in
    // the declaration order.
    vexor::test::RecordingPos pos{recording.server, 1, kBarPosIni, kBarFtpIni};
    vexor::test::ScopedLogCapture log;
    std::unique_ptr<ISetupPosCtrl> page;
    // Holds a plain pointer to the page and is declared after it, so that the bar is destroyed
    // first.
    SettingsBarCtrl bar;
};

// A save sends the texts that hold an edit and no other: a POS field or its pumps the POS text, an FTP field
// the FTP text, both when both were edited; then it audits once and the page is no longer modified.
TEST_F(SetupPosBar_peer, SaveSendsOnlyTheEditedTextsThenAuditsOnceAndClearsTheFlag)
{
    // One save: the fields typed into, the commands expected between two fences, and one line to
    // look for in each text sent. The last list has one entry per text, so its length is also the
    // number of saves awaited.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> edits;  // field, text
        std::vector<uint32_t> sent;
        std::vector<const char*> carried;  // a line of each text sent, in its order
    };
    // The cases run on one page and build on each other. In the second, the host is still
    // kasse-2.lan, but it was saved by the first, so only the FTP text 0x401100FD goes out. When
    // both are edited, the POS text 0x401100FE comes first; 0x401100CC closes each save.
    const Case cases[] = {
        {"POS host", {{"edPOSHost", "kasse-2.lan"}}, {0x401100FE, 0x401100CC}, {"Host=kasse-2.lan\r\n"}},
        {"FTP port", {{"edFTPPort", "2122"}}, {0x401100FD, 0x401100CC}, {"FTPPort=2122\r\n"}},
        {"both",
         {{"edPOSHost", "kasse-3.lan"}, {"edFTPPath", "/q"}},
         {0x401100FE, 0x401100FD, 0x401100CC},
         {"Host=kasse-3.lan\r\n", "FTPPath=/q\r\n"}},
    };
    start();
    EXPECT_EQ(setupPosPageCtrl(page.get())->page.getPosHost(), "kasse.lan") << "the reply filled the page";
    size_t audits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called for its fence alone: what was sent before this case, such as the start-up
        // requests, falls into an earlier span.
        sinceLastFence();
        for (const auto& [name, text] : c.edits) {
            auto* field = setupPosPageCtrl(page.get())->page.findChild<QLineEdit*>(QString::fromUtf8(name));
            ASSERT_NE(field, nullptr) << name;
            field->setText(QString::fromUtf8(text));
            QMetaObject::invokeMethod(field, "editingFinished");
        }
        ASSERT_TRUE(bar.isModified()) << "the page told the bar";
        const size_t before = pos.saves().size();
        bar.save();
        EXPECT_EQ(sinceLastFence(), c.sent);
        ASSERT_TRUE(pos.waitForSaves(before + c.carried.size(), 20s));
        const std::vector<vexor::test::RecordingPos::Save> all = pos.saves();
        const std::vector<vexor::test::RecordingPos::Save> saves(all.begin() + static_cast<long>(before), all.end());
        // An ASSERT, because the loop below uses the same index for both lists.
        ASSERT_EQ(saves.size(), c.carried.size());
        for (size_t i = 0; i < saves.size(); ++i) {
            ASSERT_TRUE(saves[i].deciphered);
            EXPECT_NE(saves[i].plainText.find(c.carried[i]), std::string::npos) << saves[i].plainText;
        }
        // In the case of the FTP port the first and only text is the FTP one, which carries no
        // pumps.
        if (saves.front().command == 0x401100FE) {
            // The pumps go with the POS connection.
            EXPECT_NE(saves.front().plainText.find("[PumpSetting4]\r\nDeviceId.0=5\r\n"), std::string::npos);
        }
        // One audit line per save, also where two texts were sent, so the running count rises by
        // one in each case.
        EXPECT_EQ(auditLines(), ++audits);
        EXPECT_FALSE(page->isChanged()) << "saved: the page is no longer modified";
        EXPECT_FALSE(bar.isModified());
    }

    // Saved and unmodified: a further save sends nothing more of the POS page.
    const size_t saved = pos.saves().size();
    // Raises the bar's flag without any edit in the page, so the save has no POS text to send and
    // ends in the closing command alone, with no audit line.
    bar.setModified(true);
    bar.save();
    EXPECT_EQ(sinceLastFence(), std::vector<uint32_t>({0x401100CC}));
    EXPECT_EQ(auditLines(), audits);
    EXPECT_EQ(pos.saves().size(), saved);
}

TEST_F(SetupPosBar_peer, WithoutASiteKeyNothingOfThePageIsSentAndItsEditsStay)
{
    start();
    sinceLastFence();
    editHost("kasse-2.lan");
    std::vector<std::string> told;
    // Takes the place of the message to the operator, so that the text can be read and no box
    // waits for an answer.
    bar.showSaveFailure = [&told](const QString& text) { told.push_back(text.toStdString()); };
    {
        // Rewrites the key file without the site key for this block only. Enciphering then fails,
        // and the page must withhold its text rather than send it empty or readable.
        vexor::test::ScopedTestKeyFile withoutSite(folder, true, false);
        bar.save();
        // The closing command still goes out, since the other settings of the bar's save do not
        // depend on the page's failure.
        EXPECT_EQ(sinceLastFence(), std::vector<uint32_t>({0x401100CC}))
            << "neither an empty nor a plain text goes to the server";
    }
    EXPECT_TRUE(log->contains("no site key"));
    ASSERT_EQ(told.size(), 1u) << "the operator is told once";
    EXPECT_NE(told[0].find("the POS settings"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("Your changes are kept"), std::string::npos) << told[0];
    EXPECT_EQ(auditLines(), 0u) << "nothing was saved";
    EXPECT_TRUE(page->isChanged());
    EXPECT_TRUE(bar.isModified()) << "the bar still offers the save";
    EXPECT_TRUE(pos.saves().empty());

    // With the site set back, the kept edit is saved (the POS text: the FTP connection was not edited).
    vexor::test::ScopedTestKeyFile siteAgain(folder);
    bar.save();
    // The text goes out without a second edit: the failed save had left the changed flag and the
    // typed host in place.
    EXPECT_EQ(sinceLastFence(), std::vector<uint32_t>({0x401100FE, 0x401100CC}));
    ASSERT_TRUE(pos.waitForSaves(1, 20s));
    EXPECT_NE(pos.saves()[0].plainText.find("Host=kasse-2.lan\r\n"), std::string::npos);
    EXPECT_EQ(auditLines(), 1u);
    EXPECT_EQ(told.size(), 1u) << "a save that stored everything tells nothing";
}

TEST_F(SetupPosBar_peer, CancelAsksTheServerAgainAndItsRepliesOverwriteTheEdits)
{
    start();
    sinceLastFence();
    editHost("kasse-2.lan");
    // The flags are cleared at once, before the server has answered; the checks after it do not
    // wait.
    bar.revert(false);
    EXPECT_FALSE(page->isChanged());
    EXPECT_FALSE(bar.isModified());
    // The device list (start-up request 0), then the POS status, settings and FTP settings, then "reverted".
    const std::vector<uint32_t> sent = sinceLastFence();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), 0x401100CDu);
    // Three requests come from start and three from the revert. Those of start are skipped below,
    // so only the second round is compared.
    ASSERT_TRUE(pos.waitForRequests(6, 20s));
    const std::vector<uint32_t> requests = pos.requests();
    EXPECT_EQ(std::vector<uint32_t>(requests.begin() + 3, requests.end()),
              std::vector<uint32_t>({0x400300F5, 0x400300F3, 0x400300F4}));
    // The second post of this code belongs to the reply to the revert; waiting for one would be
    // met by the reply during start.
    ASSERT_TRUE(posts.waitFor(35, 2, 20s));
    // No setup mode runs in this fixture, so the test itself loads the page from the session's
    // records, as start does.
    page->reloadPumps(recording.session.get());
    EXPECT_EQ(setupPosPageCtrl(page.get())->page.getPosHost(), "kasse.lan");
    EXPECT_FALSE(page->isChanged());
    EXPECT_TRUE(pos.saves().empty());
}

// A field left as it was, or typed back to what the server sent, is no change: nothing asks for a save.
TEST_F(SetupPosBar_peer, AFieldLeftUnchangedOrTypedBackIsNoChange)
{
    start();
    std::vector<bool> told;
    // The page holds one callback, so setting the test's own pushes out the bar's. It is fetched
    // first and called from the new one, or the bar would no longer hear of edits.
    const ChangeCallback barCallback = bar.changeCallback();
    page->setChangeCallback([&](bool changed) {
        told.push_back(changed);
        barCallback(changed);
    });
    SetupPosCtrl& ctrl = *setupPosPageCtrl(page.get());
    const QList<QLineEdit*> fields = ctrl.page.findChildren<QLineEdit*>(QRegularExpression("^ed(POS|FTP)"));
    // Stops the test if the pattern no longer finds the nine POS and FTP fields; with none found
    // the loop would pass without checking anything.
    ASSERT_EQ(fields.size(), 9);
    for (QLineEdit* field : fields) {
        // Leaves the field without typing, as when an operator tabs through the page.
        QMetaObject::invokeMethod(field, "editingFinished");
        EXPECT_FALSE(page->isChanged()) << field->objectName().toStdString();
    }
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(bar.isModified());
    {
        // Stands ready to answer a box that should not appear. askSave gives Yes in either case,
        // so the count of boxes answered is what tells that nobody was asked.
        setup_test::AnswerNextBox answer(QMessageBox::Yes);
        EXPECT_EQ(bar.askSave(), QMessageBox::Yes);
        EXPECT_EQ(answer.asked(), 0) << "leaving the page asks nothing";
    }

    auto* host = ctrl.page.findChild<QLineEdit*>(QStringLiteral("edPOSHost"));
    host->setText(QStringLiteral("kasse-2.lan"));
    QMetaObject::invokeMethod(host, "editingFinished");
    EXPECT_TRUE(page->isChanged());
    EXPECT_TRUE(bar.isModified());
    // Back to the loaded value: the page compares with what the server sent, not with the previous
    // text, so the flag falls and false is reported. The two edits together give {true, false}.
    host->setText(QStringLiteral("kasse.lan"));
    QMetaObject::invokeMethod(host, "editingFinished");
    EXPECT_FALSE(page->isChanged());
    EXPECT_FALSE(bar.isModified());
    EXPECT_EQ(told, std::vector<bool>({true, false}));
}

// Revert puts the server's values back on the page at once, a refused text among them, and writes nothing.
TEST_F(SetupPosBar_peer, RevertShowsWhatTheServerSentAtOnceARefusedTextToo)
{
    start();
    sinceLastFence();
    SetupPosCtrl& ctrl = *setupPosPageCtrl(page.get());
    editHost("kasse-2.lan");
    bar.revert(false);
    // Nothing has been waited for or reloaded since the revert, so the value comes from what the
    // page kept of the server's last answer.
    EXPECT_EQ(ctrl.page.getPosHost(), "kasse.lan") << "before the server's replies";
    EXPECT_FALSE(page->isChanged());

    // A text the page refuses is typed: it never reaches the model, yet Revert is offered and takes it back.
    auto* path = ctrl.page.findChild<QLineEdit*>(QStringLiteral("edFTPPath"));
    ASSERT_NE(path, nullptr);
    // Pasted at once: no shorter text of it was taken on the way.
    QApplication::clipboard()->setText(QString(300, QLatin1Char('x')));
    // The paste has to replace the loaded /p; without the selection the field would hold 302
    // characters and not 300.
    path->selectAll();
    QTest::keyClick(path, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(path->text().size(), 300);
    ASSERT_FALSE(bar.refusal().isEmpty()) << "the field refuses the text";
    // A refused text is not taken over as an edit, so the page's flag stays down. The bar
    // therefore has to look at the refusal as well to offer Revert.
    EXPECT_FALSE(page->isChanged());
    EXPECT_TRUE(bar.form().button(5)->isEnabled()) << "Revert stays offered while a refused text stands";
    bar.revert(false);
    EXPECT_EQ(path->text().toStdString(), "/p");
    EXPECT_TRUE(bar.refusal().isEmpty());
    const std::vector<uint32_t> sent = sinceLastFence();
    // Counts the two save commands instead of comparing the whole list, because the reverts send
    // requests of their own in this span.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x401100FEu), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x401100FDu), 0);
    EXPECT_TRUE(pos.saves().empty());
}

}  // namespace

namespace {

// The server's still images of a device (one per preset and size) reach the page whose size they have: the
// pump dialog's 180 x 145 the POS page, the profiles page's 381 x 215 the profiles page (its JPEG bytes);
// the others are no page's.
TEST(SetupPosPage, ADevicesImagesGoToThePageOfTheirSize)
{
    setup_test::setupTestApp();
    setup_test::Journal journal;
    setup_test::FakeSetupPages fakes(journal);
    TCtrlMainAdmin admin(SetupPageFactories::Media(), SetupPageFactories::Thumbnails(), fakes.factories());
    admin.init();
    TKovaServer server;
    struct Held {
        int id, width, height;
        const char* jpeg;
    };
    // Builds a device with its images and adds it to the server's list. The raw pointers are
    // handed over and not deleted here.
    const auto addDevice = [&server](int id, const std::vector<Held>& images) {
        auto* device = new vms_common::kova_core::TDeviceSettings();
        device->id->setValue(id);
        for (const Held& held : images) {
            auto* image = new vms_common::kova_core::TDatabaseImage();
            image->id = held.id;
            image->width = held.width;
            image->height = held.height;
            // The bytes are short words, not pictures: they are never decoded here and serve to
            // recognise an image in the journal.
            image->setJpegData(held.jpeg, static_cast<int32_t>(std::string(held.jpeg).size()));
            device->images->Add(image);
        }
        server.Lists().devices->lock();
        server.Lists().devices->add(device);
        server.Lists().devices->unlock();
    };
    // Two images have the pump dialog's size and two the profiles page's. The two with width and
    // height swapped fit no page, which shows that both sides are compared and not, say, the area.
    addDevice(5, {{3, 180, 145, "p3"},
                  {2, 381, 215, "profile-a"},
                  {0, 180, 145, "p0"},
                  {4, 145, 180, "turned"},
                  {6, 215, 381, "turned-too"},
                  {7, 381, 215, "profile-b"}});
    // Has the pump dialog's size too, but must not turn up when the change of device 5 is
    // reported.
    addDevice(6, {{1, 180, 145, "p1"}});

    // Picks the image calls of both pages out of the journal, in their order; rfind from position
    // 0 tests for a prefix.
    const auto handed = [&journal] {
        std::vector<std::string> out;
        for (const std::string& call : journal.calls) {
            if (call.rfind("pos.addPumpProcessItem", 0) == 0 || call.rfind("profiles.showPreviewImage", 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    };
    // Without a current server nothing is read.
    journal.clear();
    admin.events().deviceProcessesChanged(5);
    EXPECT_TRUE(handed().empty());

    admin.selectServer(&server);
    // Selecting a server also makes pages write to the journal; those calls are dropped so that
    // only the effect of the event is compared.
    journal.clear();
    admin.events().deviceProcessesChanged(5);
    // The POS page's images come before those of the profiles page although they are mixed in the
    // device, and within a page the device's order is kept: 3 before 0, profile-a before
    // profile-b.
    EXPECT_EQ(handed(), std::vector<std::string>(
                            {"pos.addPumpProcessItem(5,3,180x145)", "pos.addPumpProcessItem(5,0,180x145)",
                             "profiles.showPreviewImage(5,profile-a)", "profiles.showPreviewImage(5,profile-b)"}));
    // The devices page still hears of the device; a device the server does not hold gives nothing.
    EXPECT_TRUE(journal.contains("devices.processesChanged(5)"));
    journal.clear();
    admin.events().deviceProcessesChanged(9);
    EXPECT_TRUE(handed().empty());
}

// The pump dialog's preset images on the road: the dialog showing a link asks the server through the setup
// mode for its three images (0x400300E6 at 180 x 145), the stand-in answers with pictures ffmpeg made, the
// session keeps them with the device and the setup mode hands them to the open dialog.
TEST(SetupPosImages_peer, TheDialogsImageRequestsComeBackAsPicturesInItsFrames)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    setenv("VEXOR_DISABLE_TLS", "true", 1);
    setup_test::setupTestApp();
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys{folder};
    const std::string path = folder.file("preset.jpg");
    // Makes a single frame of ffmpeg's test pattern in exactly the size the dialog asks for, so
    // that the returned image matches the POS page's size.
    ASSERT_EQ(kova::executeProcessAndWait(ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                   "testsrc=s=180x145:d=1", "-frames:v", "1", path}),
              0);
    const std::string jpeg = vexor::test::readFile(path);
    ASSERT_FALSE(jpeg.empty());
    vexor::test::PostRecorder posts;
    vexor::test::StandInSession recording{"4242"};
    // Set before the session starts. The handler keeps its own copy of the picture, as it is
    // called later for each request.
    recording.server.respond(0x400300E6, [jpeg](const NvRecordingServer::ReceivedPacket& received) {
        const vms_common::network::TNVPacket request = received.packet();
        int32_t device = 0;
        int32_t preset = 0;
        int32_t width = 0;
        int32_t height = 0;
        request.getValue(0x110003, device);
        request.getValue(0x40010029, preset);
        request.getValue(0x401100F2, width);
        request.getValue(0x401100F3, height);
        // The answer repeats device, preset and size from the request; with them the session can
        // file the picture under the right device, and the setup mode can match its size.
        vms_common::network::TNVPacket picture(0x40010028);
        vexor::test::RecordingServerLink::addInt(picture, 0x110003, device);
        vexor::test::RecordingServerLink::addInt(picture, 0x40010029, preset);
        picture.addField(0x00090001, jpeg.data(), static_cast<int32_t>(jpeg.size()),
                         vms_common::network::NVKind::Field);
        vexor::test::RecordingServerLink::addInt(picture, 0x401100F2, width);
        vexor::test::RecordingServerLink::addInt(picture, 0x401100F3, height);
        return std::vector<NvRecordingServer::Answer>{
            {NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(picture)}};
    });
    ASSERT_TRUE(recording.start(posts, 1));
    ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostDeviceList, 1, 20s));

    setup_test::Journal journal;
    setup_test::FakeSetupPages fakes(journal);
    SetupPageFactories factories = fakes.factories();
    ISetupPosCtrl* page = nullptr;
    factories.set<ISetupPosCtrl>([&page](const SetupPageContext&) {
        std::unique_ptr<ISetupPosCtrl> made = makeSetupPosPageWithPreview(std::make_unique<StillPumpPreview>());
        page = made.get();
        return made;
    });
    TCtrlMainAdmin admin(SetupPageFactories::Media(), SetupPageFactories::Thumbnails(), std::move(factories));
    admin.init();
    TKovaServer& session = *recording.session;
    admin.selectServer(&session);
    page->setServerId(session.ServerId());
    page->setDeviceList(session.Lists().devices.get());
    SetupPosCtrl& ctrl = *setupPosPageCtrl(page);
    PumpsModel pumps;
    pumps.pumps.push_back({0, 4, {}});
    PumpDeviceModel link;
    link.deviceId = 5;
    link.preset1 = 2;
    link.preset2 = 3;
    pumps.pumps[0].devices.devices.push_back(link);
    ctrl.pumps = pumps;
    ctrl.pumpCtrl.setPumps(ctrl.pumps);

    std::vector<std::array<int32_t, 4>> asked;
    bool shown = false;
    // Runs inside the dialog's event loop, as editPumpSettings blocks until the dialog closes.
    // Opening the dialog on this link is what sends the requests, so none is triggered here.
    QTimer::singleShot(0, &ctrl.pumpDetailCtrl.dialog(), [&] {
        // The shown link of a camera the server holds asked for its images; three pictures come back.
        if (recording.server.waitForPacketCount(0x400300E6, 3, 20s) && posts.waitFor(31, 3, 20s)) {
            for (const NvRecordingServer::ReceivedPacket& received : recording.server.received(0x400300E6)) {
                const vms_common::network::TNVPacket request = received.packet();
                // Zero-filled, so a field missing from a request shows as 0 and not as a leftover
                // value.
                std::array<int32_t, 4> fields{};
                request.getValue(0x110003, fields[0]);
                request.getValue(0x40010029, fields[1]);
                request.getValue(0x401100F2, fields[2]);
                request.getValue(0x401100F3, fields[3]);
                asked.push_back(fields);
            }
            PumpDeviceSettingsView& view = ctrl.pumpDetailCtrl.pumpList().devices().settings().view();
            // The recorder only takes note of the session's posts, so the test reports the
            // device's change itself; this is the step that hands the stored pictures to the open
            // dialog.
            admin.events().deviceProcessesChanged(5);
            shown = view.findChild<QWidget*>(QStringLiteral("laNoPreset1"))->isHidden() &&
                    view.findChild<QWidget*>(QStringLiteral("laNoPreset2"))->isHidden() &&
                    view.findChild<QWidget*>(QStringLiteral("laNoHomePreset"))->isHidden();
        }
        // Outside the condition, so that the dialog also closes when the pictures did not arrive
        // in time.
        ctrl.pumpDetailCtrl.dialog().findChild<QPushButton*>(QStringLiteral("btClose"))->click();
    });
    ctrl.editPumpSettings();
    // Stopped before the results are checked, so no further packet comes in while the objects of
    // the test are taken down.
    session.Connection().Stop();
    EXPECT_EQ(asked, (std::vector<std::array<int32_t, 4>>{{5, 2, 180, 145}, {5, 3, 180, 145}, {5, 0, 180, 145}}));
    EXPECT_TRUE(shown) << "each frame holds its picture instead of its \"No image\"";
}

// A dome that only records its home-preset commands.
class HomeRecordingDome : public vms_common::dome::TDomeBase {
public:
    HomeRecordingDome() : TDomeBase(0) {}
    int32_t initCapabilities() override { return 0; }
    void moveToPreset(int32_t) override {}
    int32_t storePreset(int32_t) override { return 0; }
    int32_t move(int32_t, int32_t, vms_common::dome::TZoom) override { return 0; }
    // Notes preset and timeout in the order of the calls; 0 is the same answer the other commands
    // give.
    int32_t setHomePreset(int32_t preset, int32_t timeout) override
    {
        homes.push_back({preset, timeout});
        return 0;
    }
    int32_t startHomeReturn() override { return 0; }
    int32_t stopHomeReturn() override { return 0; }

    std::vector<std::array<int32_t, 2>> homes;
};

// The still preview with a dome behind it. The dome is shared, so the test can keep hold of it
// after the preview has gone to the page.
class DomePumpPreview : public StillPumpPreview {
public:
    std::shared_ptr<vms_common::dome::TDomeBase> dome() override { return dome_; }
    std::shared_ptr<HomeRecordingDome> dome_ = std::make_shared<HomeRecordingDome>();
};

// The home preset set in the pump dialog: the dome takes it, and the setup mode stores it in the camera's
// settings at the server, enciphered, followed by "apply" (0x401100CC).
TEST(SetupPosHomePreset_peer, TheDialogsHomePresetReachesTheServerWithItsTwoLines)
{
    setenv("VEXOR_DISABLE_TLS", "true", 1);
    setup_test::setupTestApp();
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys{folder};
    vexor::test::PostRecorder posts;
    vexor::test::StandInSession recording{"4242"};
    ASSERT_TRUE(recording.start(posts, 1));
    ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostDeviceList, 1, 20s));

    setup_test::Journal journal;
    setup_test::FakeSetupPages fakes(journal);
    SetupPageFactories factories = fakes.factories();
    ISetupPosCtrl* page = nullptr;
    std::shared_ptr<HomeRecordingDome> dome;
    factories.set<ISetupPosCtrl>([&page, &dome](const SetupPageContext&) {
        auto preview = std::make_unique<DomePumpPreview>();
        // Copied before the preview is moved away on the next line; afterwards the local pointer
        // is empty.
        dome = preview->dome_;
        std::unique_ptr<ISetupPosCtrl> made = makeSetupPosPageWithPreview(std::move(preview));
        page = made.get();
        return made;
    });
    TCtrlMainAdmin admin(SetupPageFactories::Media(), SetupPageFactories::Thumbnails(), std::move(factories));
    admin.init();
    TKovaServer& session = *recording.session;
    admin.selectServer(&session);
    page->setServerId(session.ServerId());
    page->setDeviceList(session.Lists().devices.get());
    SetupPosCtrl& ctrl = *setupPosPageCtrl(page);
    PumpsModel pumps;
    pumps.pumps.push_back({0, 4, {}});
    PumpDeviceModel link;
    link.deviceId = 5;
    pumps.pumps[0].devices.devices.push_back(link);
    ctrl.pumps = pumps;
    ctrl.pumpCtrl.setPumps(ctrl.pumps);
    // The closing command may have been sent before, so the wait below is for one more than have
    // arrived by now.
    const size_t applied = recording.server.received(0x401100CC).size();

    bool sent = false;
    QTimer::singleShot(0, &ctrl.pumpDetailCtrl.dialog(), [&] {
        PumpDeviceSettingsView& view = ctrl.pumpDetailCtrl.pumpList().devices().settings().view();
        auto* presets = view.findChild<QComboBox*>(QStringLiteral("cbPresets"));
        auto* timeout = view.findChild<QLineEdit*>(QStringLiteral("edHomePresetTimeout"));
        auto* set = view.findChild<QPushButton*>(QStringLiteral("btSetHomePreset"));
        // With a control missing or fewer than two presets on offer, nothing is clicked and sent
        // stays false, which fails the test after the dialog has closed.
        if (presets != nullptr && timeout != nullptr && set != nullptr && presets->count() >= 2) {
            // The second entry of the list, which is preset 2: the dome is expected to receive {2,
            // 30}, with the timeout typed below.
            presets->setCurrentIndex(1);
            timeout->setText(QStringLiteral("30"));
            set->click();
            // The settings go out before this closing command, so once it has arrived the stored
            // packet read after the dialog is there as well.
            sent = recording.server.waitForPacketCount(0x401100CC, applied + 1, 20s);
        }
        ctrl.pumpDetailCtrl.dialog().findChild<QPushButton*>(QStringLiteral("btClose"))->click();
    });
    ctrl.editPumpSettings();
    session.Connection().Stop();
    ASSERT_TRUE(sent) << "presets were offered and the home preset was sent";
    EXPECT_EQ(dome->homes, (std::vector<std::array<int32_t, 2>>{{2, 30}}));
    const std::vector<NvRecordingServer::ReceivedPacket> stored = recording.server.received(0x401100CA);
    // One packet for both values: preset and timeout are not sent separately.
    ASSERT_EQ(stored.size(), 1u);
    const vms_common::network::TNVPacket packet = stored.back().packet();
    int32_t device = 0;
    packet.getValue(0x110003, device);
    EXPECT_EQ(device, 5);
    // Deciphering with the site key needs the key file from the start of the test. The timeout's
    // line comes before the preset's, and each ends in a line feed.
    EXPECT_EQ(crypto::decrypt(setup_test::countedText(packet), crypto::KeySet::site),
              "name=HomePresetTimeout;value=30\nname=HomePreset;value=2\n");
}

}  // namespace
