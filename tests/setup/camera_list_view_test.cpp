// The camera list of the devices page over the registry's device controller: the rows of one server, the
// current camera reported to the camera setup, the search over location names, the thumbnail requests of
// rows without a picture, and the row forms of the intercom and I/O lists.
#include "client/setup/camera/setup_devices_cameras_list_view.h"
#include "client/setup/devices/setup_device_list_rows.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/views/generic/client_list_view.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "tests/widgets/widgets_test_support.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Puts a small set of camera records into the registry's device controller and checks what a real
// camera list widget shows of them. The fixture fills the controller, hooks the report callback
// and then calls init, so a test starts with a filled controller and an initialised list. Tests
// narrow the list with a server filter or search text, read the uids back through the view's model
// and compare them with the reports collected in order. The registry is reached through instance()
// and outlives a test, so TearDown clears it.
struct ListCamera {
    std::string uid;
    std::string name;
    uint64_t server;
    std::string location;
};

// The WithApp base is constructed before the members, so what it sets up is in place when list, a
// widget, is built.
class CameraListView : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override
    {
        setCameras({{"uid-c", "Carport", 1, "Garage"},
                    {"uid-a", "Atrium", 1, "Lobby"},
                    {"uid-b", "Backyard", 1, "Garden"},
                    {"uid-10", "Ten", 10, "Lobby"},
                    {"uid-100", "Hundred", 100, "Lobby"},
                    {"uid-21", "TwentyOne", 21, "Lobby"}});
        // Hooked up before init, so a report made during init would be collected too.
        list.onCurrentCameraChanged = [this](const QString& uid) { reported.push_back(uid.toStdString()); };
        list.init();
    }
    void TearDown() override { ConfigCtrlRegistry::instance().clear(3); }

    static void setCameras(const std::vector<ListCamera>& cameras)
    {
        std::vector<QBaseConfigCtrl::Record> records;
        int id = 1;
        for (const ListCamera& camera : cameras) {
            auto device = std::make_shared<vms_common::config::DeviceConfig>();
            device->uid.value = camera.uid;
            device->name.value = camera.name;
            device->serverId.value = camera.server;
            device->deviceId.value = id++;
            device->locationName.value = camera.location;
            // The id has already moved on here, so the address ends one above the device id:
            // Carport gets device id 1 and 10.1.0.2.
            device->ipAddress.value = "10.1.0." + std::to_string(id);
            device->driver.value = "Axis";
            records.push_back(device);
        }
        ConfigCtrlRegistry::instance().setConfigs(3, records);
    }

    std::vector<std::string> shownUids() const
    {
        std::vector<std::string> uids;
        QAbstractItemModel* model = list.devicesView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            // The value is looked up by header text, so the position of the Uid column does not
            // matter; the row order is the one the model presents.
            uids.push_back(vms_common::kova_core_client::ImageRequester::cellByHeader(model->index(row, 0), "Uid")
                               .toString()
                               .toStdString());
        }
        return uids;
    }

    // Must stay declared before list, whose initialiser takes it: members are built in declaration
    // order.
    std::shared_ptr<vms_common::kova_core_client::ImageRequester> requester =
        std::make_shared<vms_common::kova_core_client::ImageRequester>(nullptr);
    TSetupDevicesCamerasListView_ list{requester};
    std::vector<std::string> reported;
};

TEST_F(CameraListView, TheFormAndTheDelegateAreConfiguredAsTheListNeeds)
{
    EXPECT_EQ(list.objectName(), "SetupDevicesCamerasListView_");
    EXPECT_EQ(list.minimumWidth(), 348);
    EXPECT_EQ(list.maximumWidth(), 348);
    EXPECT_EQ(list.devicesView()->objectName(), "devices");
    // isVisibleTo asks whether the frame would show if the list did, so the check works on a list
    // that was never shown.
    EXPECT_FALSE(list.devicesView()->buttonFrame()->isVisibleTo(&list));
    EXPECT_EQ(list.delegate().separator, "-");
    EXPECT_EQ(list.delegate().detailColumns, (QStringList{"IP address", "Driver"}));
    EXPECT_EQ(list.delegate().imageColumn, "thumbnail");
    EXPECT_TRUE(list.delegate().frameHighlighted);
    EXPECT_TRUE(list.delegate().showStatus);
}

TEST_F(CameraListView, AServerListsOnlyItsOwnCamerasNotThoseOfIdsThatContainIt)
{
    // The records went in as c, a, b, so the expected order also proves the sorting. Matching the
    // id as a piece of text would let 10, 100 and 21 through, since each contains a 1.
    list.setServerFilter(1);
    // Sorted by name; server 1 keeps neither 10, 100 nor 21.
    EXPECT_EQ(shownUids(), (std::vector<std::string>{"uid-a", "uid-b", "uid-c"}));
    EXPECT_EQ(list.currentUid(), "uid-a");
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), "uid-a");

    list.setServerFilter(10);
    EXPECT_EQ(shownUids(), (std::vector<std::string>{"uid-10"}));
    list.setServerFilter(100);
    EXPECT_EQ(shownUids(), (std::vector<std::string>{"uid-100"}));
    EXPECT_EQ(list.currentUid(), "uid-100");
}

TEST_F(CameraListView, AServerWithoutCamerasLeavesTheListEmptyWithNoCurrentCamera)
{
    // Server 1 first makes uid-a current, so the switch to server 7 has a camera to drop and "-"
    // to report.
    list.setServerFilter(1);
    list.setServerFilter(7);
    EXPECT_TRUE(shownUids().empty());
    EXPECT_EQ(list.currentUid(), "-");
    EXPECT_EQ(list.firstUid(), "-");
    EXPECT_EQ(reported.back(), "-");
    list.show();  // an empty list shown keeps "-"
    EXPECT_EQ(list.currentUid(), "-");
}

TEST_F(CameraListView, ShowingTheListReportsTheCurrentCameraEveryTime)
{
    list.setServerFilter(1);
    reported.clear();
    list.devicesView()->clearCurrentUid();
    // Drops whatever clearing the uid may have reported, because the comparison after show is
    // exact.
    reported.clear();
    // First show without a current camera: the first in name order becomes current and is reported.
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_EQ(reported, (std::vector<std::string>{"uid-a"}));
    list.setCurrentUid("uid-c");
    // Without the report of the selection itself, the uid-c expected below can only come from
    // showing the list again.
    reported.clear();
    list.hide();
    list.show();
    // Nothing changed, yet the same uid is reported again for the detail page.
    EXPECT_EQ(reported, (std::vector<std::string>{"uid-c"}));
}

TEST_F(CameraListView, TheSearchFindsALocationThatNoNameAddressOrDriverHolds)
{
    list.setServerFilter(1);
    auto* search = list.devicesView()->findChild<QLineEdit*>("search");
    ASSERT_NE(search, nullptr);
    // Lower case on purpose: it must match the location "Garden" of Backyard, whose name, address
    // and driver lack the word. The location "Garage" shares only its first letters and stays out.
    search->setText("garden");
    EXPECT_EQ(shownUids(), (std::vector<std::string>{"uid-b"}));
    search->setText("axis");  // the driver column is searched too
    EXPECT_EQ(shownUids().size(), 3u);
    // An empty search brings back three rows and not six: the server filter still holds.
    search->setText("");
    EXPECT_EQ(shownUids().size(), 3u);
}

TEST_F(CameraListView, TheControllerInterfaceSelectsAndClearsWithoutAStrayReport)
{
    std::vector<std::string> selected;
    ICameraListView& view = list;
    view.setSelectionCallback([&](const std::string& uid) { selected.push_back(uid); });
    view.setServerId(1);
    EXPECT_EQ(selected, (std::vector<std::string>{"uid-a"}));
    // The controller clears and sets the same camera again when the server's list was replaced.
    view.clearCurrentUid();
    EXPECT_EQ(view.currentUid(), "-");
    view.setCurrentUid("uid-a");
    // The whole list is compared, so a "-" reported by clearCurrentUid would fail here. The
    // repeated uid-a shows that clearing makes the same camera count as a new selection.
    EXPECT_EQ(selected, (std::vector<std::string>{"uid-a", "uid-a"}));
    EXPECT_EQ(view.firstUid(), "uid-a");
}

TEST_F(CameraListView, RowsWithoutAPictureAskTheRequesterOnEachPaintAndNothingOnceItIsGone)
{
    int reads = 0;
    // Counts the lookups and passes them on to cellByHeader.
    requester->setColumnReader([&reads](const QModelIndex& row, const QString& header) {
        ++reads;
        return vms_common::kova_core_client::ImageRequester::cellByHeader(row, header);
    });
    list.setServerFilter(1);
    list.resize(348, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // grab renders the widget at once, so the count can be read right after it.
    list.grab();
    const int afterFirstPaint = reads;
    EXPECT_GE(afterFirstPaint, 3 * 3);  // uid, server and device of each of the three rows
    list.grab();
    EXPECT_GT(reads, afterFirstPaint);
    // Drops the fixture's reference. If the list kept the requester alive itself, the next grab
    // would go on raising the count.
    requester.reset();
    const int beforeGone = reads;
    list.grab();
    EXPECT_EQ(reads, beforeGone);
}

TEST(DeviceListRows, TheRowFormsKeepTheirSizeAndTexts)
{
    widgets_test::app();
    SetupIntercomDevicesListItem intercom;
    SetupIODevicesListItem io;
    EXPECT_EQ(intercom.objectName(), "SetupIntercomDevicesListItem");
    EXPECT_EQ(io.objectName(), "SetupIODevicesListItem");
    EXPECT_EQ(intercom.id, 0);
    EXPECT_EQ(io.id, 0);
    // A property that was never set would give an invalid QVariant, which does not equal false, so
    // this also proves that the property exists.
    EXPECT_EQ(io.property("selected"), QVariant(false));
    intercom.setTitle("Gate station with a very long name that is wider than the row");
    intercom.setInfo("10.0.0.1 - GE800");
    io.setTitle("Süd");
    EXPECT_EQ(intercom.sizeHint(), QSize(314, 48));
    EXPECT_EQ(io.sizeHint(), QSize(314, 48));
    EXPECT_EQ(io.getTitle(), "Süd");
    EXPECT_EQ(intercom.findChild<QLabel*>("laInfo")->text(), "10.0.0.1 - GE800");
    EXPECT_EQ(intercom.findChild<QLabel*>("laTitle")->font().pointSize(), 10);
    EXPECT_EQ(io.findChild<QLabel*>("laInfo")->font().pointSize(), 7);
}

}  // namespace
