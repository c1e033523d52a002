// The devices page over its real views against the recording-server stand-in with a real session: the page
// frame, the intercom and I/O module lists and details and the discovery dialog, driven by the page
// controller (the camera tab's views are recording fakes). A copied intercom and a deleted module reach the
// server as typed into the forms; devices the server finds are ticked in the dialog and added, one of them
// refused because a module already has its address; the views are refreshed while the server's network
// thread replaces its lists. Where a person looks (the intercom tab, the dialog with its refused row) the
// screenshots are checked at their pixels under the program's style sheet.
#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/setup/devices/device_discovery_dialog.h"
#include "client/setup/devices/setup_device_list_rows.h"
#include "client/setup/devices/setup_devices_ctrl.h"
#include "client/setup/devices/setup_devices_intercoms_ctrl.h"
#include "client/setup/devices/setup_devices_intercoms_detail_view.h"
#include "client/setup/devices/setup_devices_io_devices_ctrl.h"
#include "client/setup/devices/setup_devices_io_devices_detail_view.h"
#include "client/setup/devices/setup_devices_module_list_views.h"
#include "client/setup/devices/setup_devices_onvif_audio_views.h"
#include "client/setup/devices/setup_devices_view.h"
#include "client/widgets/lists/custom_list_widget.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/discovery/device_description.h"
#include "common/model/options/client_options.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/post_recorder.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/recording_devices.h"
#include "tests/peers/recording_server_link.h"
#include "tests/setup/devices_tabs_fakes.h"
#include "tests/widgets/widgets_test_support.h"
#include "ui_device_discovery_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace devices_tabs_test;
using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;

// The "uid-1" and "op" of this single account are repeated in the authenticator that SetUp logs in
// with, so the two places have to be changed together.
NvRecordingServer::Options devicesViewsRoadOptions()
{
    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

// The stand-in's answer to the search 0x401100EF: a camera, an I/O module at the address module M1 already
// has, and an intercom server.
std::vector<uint8_t> devicesViewsRoadFound()
{
    using Link = vexor::test::RecordingServerLink;
    vms_common::network::TNVPacket packet(0x4001002A);
    // The packet is captured by reference, so the three calls below fill one answer. Each call
    // appends one device as the same six fields in the same order, with the kind after the four
    // texts.
    const auto add = [&packet](int32_t kind, const char* model, const char* address, const char* brand) {
        Link::addText(packet, 0x40010005, model);
        Link::addText(packet, 0x40010006, address);
        Link::addText(packet, 0x400102CB, brand);
        Link::addText(packet, 0x4001002B, "");
        Link::addInt(packet, 0x40010023, kind);
        Link::addCounted(packet, "");
    };
    add(1, "S5110", "10.0.0.3", "Verint");
    // The refusal in the discovery test rests on this address: SetUp gives module M1 the same
    // 10.0.0.4. The addresses of the other two devices must stay free.
    add(3, "6050", "10.0.0.4", "Adam");
    add(2, "GE300", "10.0.0.5", "GE300");
    return NvRecordingServer::packetBytes(packet);
}

// The sheet belongs to the whole application, not to one window, so a test that switches it on
// would change how later tests in the same process are drawn; TearDown switches it off. The
// function returns void because ASSERT_TRUE needs that, and a failed open leaves only this
// function, not the calling test.
void devicesViewsRoadStyleSheet(bool on)
{
    if (!on) {
        qApp->setStyleSheet(QString());
        return;
    }
    QFile css(QString::fromStdString(vexor::test::dataDir() + "/../../resources/kova.css"));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
}

// The brightest of a rectangle's pixels (the text drawn in it), by the sum of the channels.
int devicesViewsRoadBrightest(const QImage& shot, const QRect& area)
{
    // Sums run from 0 for black to 765 for white. An empty rectangle skips the loops and gives 0.
    int brightest = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops. The rectangle must be in image pixels, not widget coordinates.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            brightest = std::max(brightest, c.red() + c.green() + c.blue());
        }
    }
    return brightest;
}

// Fixture that joins the real controller and views to a logged-in session. The constructor wires
// views and controller without a server, SetUp connects and hands over the session once its lists
// have arrived, and the tests then act through buttons, forms and controller calls. The order of
// the members matters, because they are built from top to bottom and destroyed in reverse.
class DevicesViewsRoad_peer : public TabsFixture {
protected:
    DevicesViewsRoad_peer()
        : page(nullptr, &options), cameraList(log), cameraDetail(log), vca(log), dorsk(log), privacy(log),
          configObjects(log), groups(log)
    {
        SetupDevicesViews views;
        views.page = &page;
        views.discovery = &discovery;
        views.cameras.list = &cameraList;
        views.cameras.detail = &cameraDetail;
        views.cameras.geoLocation = &geo;
        views.cameras.vca = &vca;
        views.cameras.dorsk = &dorsk;
        views.cameras.privacyMask = &privacy;
        views.cameras.configObjects = &configObjects;
        views.cameras.deviceGroups = &groups;
        views.cameras.previews = &previews;
        views.intercomList = &intercomList;
        views.intercomDetail = &intercomDetail;
        views.ioList = &ioList;
        views.ioDetail = &ioDetail;
        views.onvifList = &onvifList;
        views.onvifAdd = &onvifAdd;
        views.onvifEdit = &onvifEdit;
        // Adding a widget to the layout of a panel makes the panel its parent, and a parent
        // deletes its children. The views are members declared after page, so they are destroyed
        // first and detach themselves; declared before it, they would be deleted a second time by
        // the page.
        for (QWidget* list : std::initializer_list<QWidget*>{&intercomList, &ioList, &onvifList}) {
            page.getListPanel()->layout()->addWidget(list);
        }
        for (QWidget* detail : std::initializer_list<QWidget*>{&intercomDetail, &ioDetail, &onvifEdit}) {
            page.getDetailPanel()->layout()->addWidget(detail);
        }
        // The controller gets its views through this struct, so it is created only after the
        // struct is filled and the widgets sit in their panels.
        devices = std::make_unique<SetupDevicesCtrl>(views);
        devices->init();
        devices->cameras().setServerId(42);
    }

    void SetUp() override
    {
        link.state.uniqueId = "42";
        link.state.intercoms = {7, 8};
        link.state.ioModules = {{1, "M1", "6050", "10.0.0.4", "Hall", true}};
        link.answerStartupRequests();
        session = std::make_unique<vms_common::kova_core_client::TKovaServer>();
        session->SetHost("127.0.0.1");
        session->SetPorts(server.commandPort(), server.streamPort());
        session->SetClientIdentity(77, "Test desk");
        session->Connection().Client().setConnectTimeoutMs(15000);
        ASSERT_TRUE(
            session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                          vms_common::network::NVMessageClient::LoggedIn));
        // The lists arrive on the network thread, so each request is followed by a wait for the
        // post that announces its list. Without the waits the controller could be given a session
        // whose lists are still empty, and the title checks would depend on timing.
        session->Commands().SendStartupRequest(vms_common::kova_core_client::KovaServerCommands::StartupServerSettings);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostIntercomList, 1, 15s));
        session->Commands().SendStartupRequest(vms_common::kova_core_client::KovaServerCommands::StartupIoDeviceList);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostIoDeviceList, 1, 15s));
        devices->setSendPacket(
            [this](vms_common::network::TNVPacket* packet) { session->Connection().SendPacket(packet); });
        devices->setServer(session.get());
        devices->setActive(true);
    }
    // Runs even when an ASSERT in SetUp failed, hence the check for a session. The connection is
    // stopped here, while all members are still alive, and not left to their destruction.
    void TearDown() override
    {
        if (session) {
            session->Connection().Stop();
        }
        devicesViewsRoadStyleSheet(false);
    }
    // Members are destroyed in reverse order, so without this reset the session, declared last,
    // would go before the controller that was given a raw pointer to it. The reset ends the
    // controller while session and views still exist.
    ~DevicesViewsRoad_peer() override { devices.reset(); }

    // Looks a widget up by the object name it has in its form, at any depth. The result is null
    // when the name or type does not match, and most callers use it unchecked, so renaming a
    // widget in a form means changing the name here as well.
    template <typename T>
    static T* child(QWidget& owner, const char* name)
    {
        return owner.findChild<T*>(QString::fromLatin1(name));
    }
    // Sends real key events instead of calling setText, so validators and the textEdited signal
    // take part as they do for a person. Selecting everything first makes the typed text replace
    // the old value rather than extend it.
    static void type(QLineEdit* edit, const char* text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Reads the titles from the row widgets from top to bottom, so a comparison also checks the
    // order. Row must be the class the list really holds: for another one dynamic_cast gives null,
    // which is dereferenced here.
    template <typename Row>
    static std::vector<std::string> titles(QWidget& list)
    {
        std::vector<std::string> rows;
        auto* widget = child<QCustomListWidget>(list, "listWidget");
        for (int i = 0; i < widget->count(); ++i) {
            rows.push_back(dynamic_cast<Row*>(widget->itemWidgetAt(i))->getTitle());
        }
        return rows;
    }

    // Stands before page, whose constructor is given its address.
    vms_common::kova_core_client::VexorClientOptions options;
    TSetupDevicesView_ page;
    DeviceDiscoveryView discovery{&page};
    // Stands before the fakes, which are constructed with it.
    camera_setup_test::CallLog log;
    camera_setup_test::FakeCameraList cameraList;
    camera_setup_test::FakeCameraDetail cameraDetail;
    camera_setup_test::FakeGeoLocation geo;
    camera_setup_test::FakeVca vca;
    camera_setup_test::FakeDorsk dorsk;
    camera_setup_test::FakePrivacy privacy;
    camera_setup_test::FakeConfigObjects configObjects;
    camera_setup_test::FakeDeviceGroups groups;
    camera_setup_test::FakePreviews previews{log};
    TSetupDevicesIntercomsListView_ intercomList;
    TSetupDevicesIntercomsDetailView_ intercomDetail;
    TSetupDevicesIODevicesListView_ ioList;
    TSetupDevicesIODevicesDetailView_ ioDetail;
    SetupDevicesOnvifAudioListView onvifList;
    OnvifAudioAddView onvifAdd;
    OnvifAudioEditView onvifEdit;
    std::unique_ptr<SetupDevicesCtrl> devices;

    // Stands before server and session, so the variable is set before either is constructed and
    // stays set until both are gone.
    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
    // Exists before the session does, so it is there for the posts of the startup requests SetUp
    // waits for.
    vexor::test::PostRecorder posts;
    NvRecordingServer server{devicesViewsRoadOptions()};
    vexor::test::RecordingServerLink link{server};
    vexor::test::RecordingDevices standinDevices{server, {}};
    std::unique_ptr<vms_common::kova_core_client::TKovaServer> session;
};

TEST_F(DevicesViewsRoad_peer, AnIntercomCopiedInTheFormAndAModuleDeletedFromTheListReachTheServer)
{
    child<QPushButton>(page, "pbIntercom")->click();
    ASSERT_TRUE(devices->intercoms().isActive());
    ASSERT_EQ(titles<SetupIntercomDevicesListItem>(intercomList), (std::vector<std::string>{"Door 7", "Door 8"}));
    // Row 0 is "Door 7", the record that copyDevice then takes as its source.
    child<QCustomListWidget>(intercomList, "listWidget")->setCurrentRow(0);
    devices->copyDevice();
    type(child<QLineEdit>(intercomDetail, "edAddress"), "10.0.0.9");
    type(child<QLineEdit>(intercomDetail, "edName"), "Door 9");
    EXPECT_TRUE(devices->isChanged());
    devices->saveActivePage();
    ASSERT_TRUE(standinDevices.waitForCommands(1, 15s));

    child<QPushButton>(page, "pbDevicesIO")->click();
    ASSERT_EQ(titles<SetupIODevicesListItem>(ioList), std::vector<std::string>{"M1"});
    // No row was clicked: opening the tab already shows M1 in the detail form, and that is the
    // module deleteDevice works on.
    EXPECT_EQ(ioDetail.address(), "10.0.0.4");
    // The answer is prepared before the call, because the question is asked inside deleteDevice
    // and nobody is there to press a button.
    boxes.answerNext(QMessageBox::Yes);
    devices->deleteDevice();
    ASSERT_TRUE(standinDevices.waitForCommands(2, 15s));

    const std::vector<vexor::test::RecordingDevices::Command> commands = standinDevices.commands();
    ASSERT_EQ(commands.size(), 2u);
    // The kinds are those of the search answer above: 2 for an intercom, 3 for an I/O module. The
    // discovery test expects this same command number for devices it adds.
    EXPECT_EQ(commands[0].command, 0x401100C9u);
    EXPECT_EQ(commands[0].kind, 2);
    EXPECT_NE(commands[0].plainText.find("IpAddress=10.0.0.9"), std::string::npos) << commands[0].plainText;
    EXPECT_NE(commands[0].plainText.find("DeviceName=Door 9"), std::string::npos) << commands[0].plainText;
    EXPECT_EQ(commands[1].command, 0x401100CFu);
    EXPECT_EQ(commands[1].kind, 3);
    // The id M1 was given in SetUp, which shows that the delete names the module by its id.
    EXPECT_EQ(commands[1].deviceId, 1);
}

TEST_F(DevicesViewsRoad_peer, TheIntercomTabLooksRightUnderTheStyleSheet)
{
    devicesViewsRoadStyleSheet(true);
    child<QPushButton>(page, "pbIntercom")->click();
    // The first intercom is shown as soon as the tab opens, without a click on its row.
    ASSERT_EQ(intercomDetail.name(), "Door 7");
    // The page has not been shown yet, so isVisible() would be false for every widget on it.
    // isHidden() tells whether the label itself was hidden; after show() the test can use
    // isVisible().
    QWidget* warning = child<QWidget>(intercomDetail, "laAddressIsUnique");
    EXPECT_TRUE(warning->isHidden());
    // Another intercom's address: the warning; the next record shown does not keep it.
    type(child<QLineEdit>(intercomDetail, "edAddress"), "10.0.0.8");
    // Ports end at 65535, so 99999 is out of range and the field turns red.
    type(child<QLineEdit>(intercomDetail, "edPort"), "99999");
    EXPECT_FALSE(warning->isHidden());
    EXPECT_TRUE(child<QLineEdit>(intercomDetail, "edPort")->styleSheet().contains("#ff0000"));
    // Neither typed value was saved. Both records share one detail form, so showing Door 8 has to
    // clear the warning and the red port as well as fill in the new values.
    child<QCustomListWidget>(intercomList, "listWidget")->setCurrentRow(1);
    ASSERT_EQ(intercomDetail.name(), "Door 8");
    EXPECT_TRUE(warning->isHidden());
    EXPECT_FALSE(child<QLineEdit>(intercomDetail, "edPort")->styleSheet().contains("#ff0000"));
    // A fixed size keeps the layout, and with it the sampled points, in the same place from run to
    // run.
    page.resize(1308, 708);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QImage shot = page.grab().toImage();
    EXPECT_FALSE(widgets_test::saveScreenshot(shot, "devices_intercom", "setup").empty());
    // The grabbed image is in device pixels while widgets count in logical ones. At a ratio of 2,
    // a point at (50, 40) on the page is read at (100, 80) in the image.
    const qreal ratio = shot.devicePixelRatio();
    const auto colourAt = [&](QWidget* widget, QPoint offset) {
        return shot.pixelColor(widget->mapTo(&page, offset) * ratio);
    };
    // The checked tab button dark, the others in the normal grey (inside the borders, beside the picture).
    EXPECT_EQ(colourAt(child<QWidget>(page, "pbIntercom"), QPoint(4, 15)), QColor("#222222"));
    EXPECT_EQ(colourAt(child<QWidget>(page, "pbCameras"), QPoint(8, 15)), QColor("#393939"));
    // The selected row lighter than the window colour of the other one.
    auto* rows = child<QCustomListWidget>(intercomList, "listWidget");
    // Row 1 is the selected one since setCurrentRow(1) above; row 0 serves as the unselected
    // comparison.
    QWidget* selected = rows->itemWidgetAt(1);
    QWidget* other = rows->itemWidgetAt(0);
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(other, nullptr);
    const QColor selectedColour = colourAt(selected, QPoint(3, selected->height() / 2));
    const QColor otherColour = colourAt(other, QPoint(3, other->height() / 2));
    EXPECT_EQ(selectedColour, QColor("#3a3a3a"));
    EXPECT_EQ(otherColour, QColor("#303030"));
    EXPECT_EQ(child<QLineEdit>(intercomDetail, "edName")->text(), "Door 8");
    EXPECT_TRUE(child<QWidget>(intercomDetail, "edName")->isVisible());
    // A stored address that no other intercom has shows no warning.
    EXPECT_FALSE(warning->isVisible());
    // The I/O list sits in the same panel as the intercom list, so only the tab's own switching
    // keeps it out of sight.
    EXPECT_FALSE(ioList.isVisible());
}

TEST_F(DevicesViewsRoad_peer, DevicesFoundByTheServerAreTickedInTheDialogAndAddedTheRefusedOneGreyed)
{
    server.respond(0x401100EF, [](const NvRecordingServer::ReceivedPacket&) {
        return std::vector<NvRecordingServer::Answer>{{NvRecordingServer::Channel::Command, devicesViewsRoadFound()}};
    });
    // The controller calls this hook to start a search; here it sends the request over the real
    // session, so the result comes back through the network thread.
    devices->findDevicesRequest = [this] {
        vms_common::network::TNVPacket search(0x401100EF);
        session->Connection().SendPacket(&search);
    };
    devices->onTabShown = [this] { devices->setActive(true); };
    // The section carries the brand of the camera in the search answer, so there is an entry for
    // one of the devices that get added.
    vexor::test::writeFile(keyFolder.file("devicedefaults.ini"), "[Verint]\r\nUser=admin\r\n");
    devices->driverDefaultsPath = keyFolder.file("devicedefaults.ini");
    devicesViewsRoadStyleSheet(true);
    Ui_foDeviceList& form = *discovery.dialog().form();
    // Inside the modal run; whatever fails, the run ends.
    const auto whileOpen = [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&discovery.dialog()));
        EXPECT_EQ(form.laSearching->text(), "Searching...");
        ASSERT_TRUE(posts.waitFor(32, 1, 15s));  // the session took the search result
        // The test makes this call itself once the result is in the session's lists; made before
        // the post, it could find them still empty.
        devices->showDiscoveredDevices();
        QTableWidget& table = *form.lvDeviceList;
        ASSERT_EQ(table.rowCount(), 3);
        EXPECT_EQ(form.laSearching->text(), "3 Results");
        form.cxSelectAllCameras->click();
        form.cxSelectAllIntercoms->click();
        // The only I/O module found is the refused one, so this click has a row of its kind to act
        // on and still must not tick it.
        form.cxSelectAllIODevices->click();
        int refused = -1;
        int accepted = -1;
        // Rows are found by address because their order in the table is not part of the test.
        // After the loop accepted is the last of the two other rows; either would do for the
        // comparisons.
        for (int row = 0; row < 3; ++row) {
            if (table.item(row, 0)->text() == "10.0.0.4") {
                refused = row;
            } else {
                accepted = row;
            }
        }
        ASSERT_GE(refused, 0);
        EXPECT_EQ(table.item(refused, 0)->checkState(), Qt::Unchecked);
        EXPECT_FALSE(table.item(refused, 0)->flags() & Qt::ItemIsEnabled);

        const QImage shot = discovery.dialog().grab().toImage();
        EXPECT_FALSE(widgets_test::saveScreenshot(shot, "devices_discovery", "setup").empty());
        // The refused row's address is drawn greyed: dimmer than an accepted row's.
        const qreal ratio = shot.devicePixelRatio();
        // visualItemRect answers in the coordinates of the table's viewport, so the corner is
        // first mapped to the dialog and then scaled to image pixels.
        const auto cell = [&](int row) {
            const QRect rect = table.visualItemRect(table.item(row, 0));
            const QPoint origin = table.viewport()->mapTo(&discovery.dialog(), rect.topLeft());
            return QRect(origin * ratio, rect.size() * ratio);
        };
        // The margin of 60 is on the 0 to 765 scale, so a slight difference in drawing does not
        // count as greyed: with 400 for the refused row the accepted one has to be above 460.
        EXPECT_LT(devicesViewsRoadBrightest(shot, cell(refused)) + 60, devicesViewsRoadBrightest(shot, cell(accepted)));
        // The ticked row shows its box checked, the refused one its disabled empty box.
        const auto indicator = [&](int row) {
            // The leftmost 20 logical pixels of the cell, where the check box is drawn, at the
            // full height of the row.
            const QRect area = cell(row);
            return shot.copy(QRect(area.topLeft(), QSize(int(20 * ratio), area.height())));
        };
        EXPECT_NE(indicator(refused), indicator(accepted));
        EXPECT_TRUE(form.btOk->isEnabled());
        // Ends the modal run with acceptance, so findDevices can go on to add the ticked devices.
        form.btOk->click();
    };
    // findDevices blocks in the dialog's event loop, so the steps are queued first and run once
    // that loop is turning; called directly they would run before the dialog opens. An ASSERT that
    // fails in whileOpen returns only from that lambda, and the isOpen check then closes the
    // dialog, without which findDevices would not return. The captured locals stay valid because
    // findDevices returns before the test does.
    QMetaObject::invokeMethod(
        &discovery.dialog(),
        [&] {
            whileOpen();
            if (discovery.isOpen()) {
                discovery.closeRejected();
            }
        },
        Qt::QueuedConnection);
    devices->findDevices();
    // Three devices were found and one is refused, which leaves the camera and the intercom.
    ASSERT_TRUE(standinDevices.waitForCommands(2, 15s));
    const std::vector<vexor::test::RecordingDevices::Command> commands = standinDevices.commands();
    ASSERT_EQ(commands.size(), 2u);
    std::vector<int32_t> kinds{commands[0].kind, commands[1].kind};
    // Sorted because the order in which the two are added is not part of the test.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 2}));
    for (const auto& command : commands) {
        EXPECT_EQ(command.command, 0x401100C9u);
        // The refused address must not appear in either command.
        EXPECT_EQ(command.plainText.find("10.0.0.4"), std::string::npos);
    }
}

// The server's network thread replaces its discovered, intercom and I/O lists while the real views show
// them: every refresh shows whole lists.
TEST_F(DevicesViewsRoad_peer, TheViewsAreRefreshedWhileTheNetworkThreadReplacesTheServersLists)
{
    child<QPushButton>(page, "pbIntercom")->click();
    vms_common::kova_core_client::TKovaServer& shared = *session;
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread network([&shared, &stop, &rounds] {
        // The round number becomes the type text of the devices, so each round writes different
        // content and not the same list again.
        for (int round = 0; !stop.load(); ++round) {
            {
                // The lock is held from Clear to the last Add. A reader that takes it sees three
                // devices, not an empty or half-filled list.
                kova::TWriteLocker writer(*shared.Lists().discoveredDevices->lock);
                shared.Lists().discoveredDevices->Clear();
                for (int i = 0; i < 3; ++i) {
                    auto* device = new vms_common::kova_core::TDeviceDescription("", "10.1.0." + std::to_string(i + 1));
                    // Gives the kinds 1, 2 and 3, one device of each, which is why the dialog has
                    // to count exactly one intercom.
                    device->kind = 1 + i;
                    device->setType(std::to_string(round));
                    shared.Lists().discoveredDevices->Add(device);
                }
            }
            {
                // Each list has its own lock, released at the end of its block before the next is
                // taken, so this thread holds one at a time. A refresh may therefore meet lists of
                // different rounds, and the checks below look at each list by itself.
                kova::TWriteLocker writer(*shared.Lists().intercoms->lock);
                shared.Lists().intercoms->clear();
                shared.Lists().intercoms->items->Add(makeIntercom("7", "Door", "10.0.0.7"));
                shared.Lists().intercoms->items->Add(makeIntercom("8", "Gate", "10.0.0.9"));
            }
            {
                kova::TWriteLocker writer(*shared.Lists().ioDevices->lock);
                shared.Lists().ioDevices->clear();
                shared.Lists().ioDevices->items->Add(makeModule(1, "M1", "10.0.0.8"));
            }
            // Counted only after all three lists were replaced and their locks released.
            rounds.fetch_add(1);
        }
    });
    // Until the first round is complete the session still holds the startup lists, with "Door 7"
    // and "Door 8" instead of "Door" and "Gate", and the checks below would fail on them.
    while (rounds.load() == 0) {
        std::this_thread::yield();
    }
    QTableWidget& table = *discovery.dialog().form()->lvDeviceList;
    // Runs at least 100 refreshes, and more if the thread has not finished 20 rounds by then, so
    // reading and replacing overlap however the two threads are scheduled.
    for (int i = 0; i < 100 || rounds.load() < 20; ++i) {
        devices->showDiscoveredDevices();
        ASSERT_EQ(table.rowCount(), 3);
        EXPECT_EQ(discovery.dialog().form()->cxSelectAllIntercoms->text(), "Select all Intercoms (1)");
        // Giving the same session again makes the pages take its current lists; the tab is then
        // switched on each pass so that both lists are read in turn.
        devices->setServer(session.get());
        devices->setCurrentTab(i % 2 == 0 ? SetupDevicesModel::Intercoms : SetupDevicesModel::IoDevices);
        if (i % 2 == 0) {
            ASSERT_EQ(titles<SetupIntercomDevicesListItem>(intercomList), (std::vector<std::string>{"Door", "Gate"}));
        } else {
            ASSERT_EQ(titles<SetupIODevicesListItem>(ioList), std::vector<std::string>{"M1"});
        }
    }
    // The flag has to be set before join, since the thread's loop ends only on it. The thread uses
    // locals of this test by reference, so it must be finished before they go.
    stop = true;
    network.join();
    EXPECT_GE(rounds.load(), 20);
}

}  // namespace
