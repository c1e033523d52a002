// Models whose rows each point at a camera: the parking-sensor bays and the intercom stations with their
// filter proxy, over a private copy of the camera list.
#include "client/views/devices/sensit_bay_model.h"
#include "client/views/intercom/intercom_station_model.h"
#include "common/model/devices/device_settings_list.h"
#include "tests/common/recording_log_sink.h"
#include "tests/views/views_test_support.h"

#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QSize>
#include <QTableView>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using views_test::camera;
using vms_common::kova_core::IntercomStation;
using vms_common::kova_core_client::TDeviceSettingsList;

namespace {

// Cameras of two servers; the private copy of a model is taken from it.
void fillCameras(TDeviceSettingsList& cameras)
{
    cameras.add(camera(12, 7, "Entrance", "uid-entrance", "10.0.0.7").release());
    cameras.add(camera(12, 8, "", "uid-noname", "10.0.0.8").release());
    cameras.add(camera(3, 7, "Other server", "uid-other", "10.1.0.7").release());
}

class SensitBay : public ::testing::Test, public views_test::WithApp {
protected:
    SensitBay()
    {
        fillCameras(cameras);
        bays.setDeviceList(&cameras);
        watch = std::make_unique<views_test::ModelWatch>(&bays);
        bays.addBay({1, "Bay A", "12-7", ""});
        bays.addBay({2, "Bay B", "abc", ""});
    }

    TDeviceSettingsList cameras{true, true};
    SensitBayModel bays;
    std::unique_ptr<views_test::ModelWatch> watch;
};

}  // namespace

TEST(SensitBay_parser_numbers, CameraKeysReadServerThenDevice)
{
    struct Case {
        const char* key;
        uint64_t server;
        int32_t device;
    };
    const Case cases[] = {
        {"12-7", 12, 7},
        {"abc", 0, 0},
        {"", 0, 0},
        {"12", 12, 12},  // no '-': the whole text for both
        {"12-", 12, 0},
        {"12-x", 12, 0},
        {"-7", 0, 0},
        {" 12- 7", 12, 7},
        {"18446744073709551615-2147483647", 18446744073709551615ULL, 2147483647},
        {"18446744073709551616-5", 0, 0},  // beyond 64 bits
        {"5-2147483648", 5, 0},  // beyond the device id's range
        {"5--3", 5, -3},
        {"5-3-4", 5, 3},
    };
    for (const Case& c : cases) {
        const SensitBayCameraKey key = SensitBayModel::readCameraKey(c.key);
        EXPECT_EQ(key.serverId, c.server) << c.key;
        EXPECT_EQ(key.deviceId, c.device) << c.key;
    }
}

TEST_F(SensitBay, RowsShowTheKeysCameraAndItsUid)
{
    EXPECT_EQ(bays.index(0, 0).data().toString(), "Bay A");
    EXPECT_EQ(bays.index(0, 1).data().toString(), "Entrance");
    EXPECT_EQ(bays.index(0, 1).data(Qt::EditRole).toString(), "uid-entrance");
    EXPECT_EQ(bays.index(1, 1).data().toString(), "");
    EXPECT_EQ(bays.index(1, 1).data(Qt::EditRole).toString(), "");
    EXPECT_EQ(bays.index(1, 0).data(Qt::SizeHintRole).toSize(), QSize(0, 34));
    EXPECT_EQ(bays.index(1, 1).data(Qt::SizeHintRole).toSize(), QSize(0, 34));
    const QPixmap arrow = bays.index(0, 1).data(Qt::DecorationRole).value<QPixmap>();
    EXPECT_FALSE(arrow.isNull());
    EXPECT_FALSE(bays.index(0, 0).data(Qt::DecorationRole).isValid());
}

TEST_F(SensitBay, OnlyTheDeviceColumnOfExistingRowsIsEditable)
{
    EXPECT_TRUE(bays.flags(bays.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(bays.flags(bays.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(bays.flags(bays.index(2, 1)) & Qt::ItemIsEditable);

    QSignalSpy changed(&bays, &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(bays.setData(bays.index(0, 0), "uid-other", Qt::EditRole));
    EXPECT_FALSE(bays.setData(bays.index(0, 1), "uid-other", Qt::DisplayRole));
    EXPECT_EQ(bays.bays()[0].deviceKey, "12-7");
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(SensitBay, ChoosingACameraStoresItsKeyAndAnUnknownOneClearsIt)
{
    QSignalSpy changed(&bays, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(bays.setData(bays.index(1, 1), "uid-other", Qt::EditRole));
    EXPECT_EQ(bays.bays()[1].deviceKey, "3-7");
    EXPECT_EQ(bays.bays()[1].cameraUid, "uid-other");
    EXPECT_EQ(bays.index(1, 1).data().toString(), "Other server");

    // The delegate's "-" entry (an empty uid) and an unknown uid both clear the camera, and still report.
    for (const char* uid : {"", "uid-missing"}) {
        EXPECT_TRUE(bays.setData(bays.index(0, 1), uid, Qt::EditRole)) << uid;
        EXPECT_EQ(bays.bays()[0].deviceKey, "") << uid;
        EXPECT_EQ(bays.bays()[0].cameraUid, "") << uid;
        EXPECT_EQ(bays.index(0, 1).data().toString(), "") << uid;
    }
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(SensitBay, HeadersAndClear)
{
    EXPECT_EQ(bays.headerData(0, Qt::Horizontal).toString(), "Bay");
    EXPECT_EQ(bays.headerData(1, Qt::Horizontal).toString(), "Camera");
    EXPECT_FALSE(bays.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(bays.headerData(2, Qt::Horizontal).isValid());
    {
        views_test::GermanCatalogue german;
        ASSERT_TRUE(german.loaded());
        EXPECT_EQ(bays.headerData(0, Qt::Horizontal).toString(), "Stellplatz");
    }
    bays.clear();
    EXPECT_EQ(bays.rowCount(), 0);
}

TEST_F(SensitBay, TheCameraListIsAPrivateCopy)
{
    cameras.lock();
    cameras.find(12, 7)->CameraName->setText("Renamed");
    cameras.unlock();
    EXPECT_EQ(bays.index(0, 1).data().toString(), "Entrance");
    bays.setDeviceList(&cameras);
    EXPECT_EQ(bays.index(0, 1).data().toString(), "Renamed");
    bays.setDeviceList(nullptr);
    EXPECT_EQ(bays.deviceList().count(), 0);
    EXPECT_EQ(bays.index(0, 1).data().toString(), "");

    // A list without a lock is copied as it is, and that is logged.
    vexor::test::ScopedLogCapture log;
    TDeviceSettingsList unlocked(true, false);
    fillCameras(unlocked);
    bays.setDeviceList(&unlocked);
    EXPECT_EQ(bays.deviceList().count(), 3);
    EXPECT_TRUE(log->contains("warning", "has no lock"));
}

TEST(SensitBayThreads, CopyingWhileTheSourceIsWrittenUnderItsLock)
{
    views_test::app();
    TDeviceSettingsList cameras(true, true);
    fillCameras(cameras);
    SensitBayModel bays;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int round = 0; !stop.load(); ++round) {
            cameras.lock();
            if (round % 2 == 0) {
                cameras.add(camera(40, round, "extra", "uid-extra").release());
            } else if (cameras.count() > 3) {
                cameras.remove(cameras.get(cameras.count() - 1));
            }
            cameras.find(12, 7)->CameraName->setText(round % 2 == 0 ? "Even" : "Odd");
            cameras.unlock();
        }
    });
    for (int i = 0; i < 300; ++i) {
        bays.setDeviceList(&cameras);
        EXPECT_GE(bays.deviceList().count(), 3);
    }
    stop = true;
    writer.join();
}

// ---------------------------------------------------------------------------------------------------------
// Intercom stations

namespace {

IntercomStation station(const std::string& call, const std::string& name, const std::string& mac,
                        const std::string& rtp, uint64_t server = 0, int32_t device = 0,
                        const std::string& uid = std::string())
{
    IntercomStation record;
    record.callNumber = call;
    record.name = name;
    record.macAddress = mac;
    record.rtpPort = rtp;
    record.cameraServerId = server;
    record.cameraDeviceId = device;
    record.cameraUid = uid;
    return record;
}

class IntercomStations : public ::testing::Test, public views_test::WithApp {
protected:
    IntercomStations()
    {
        fillCameras(cameras);
        model().setDeviceList(&cameras);
        modelWatch = std::make_unique<views_test::ModelWatch>(&model());
        proxyWatch = std::make_unique<views_test::ModelWatch>(&proxy);
        IntercomStation lobby = station("101", "Lobby", "00:11:AbC:44", "5004", 12, 7, "uid-entrance");
        IntercomStation gate = station("102", "Gate", "00:22:33:44", "5006");
        std::vector<IntercomStation*> given = {&lobby, &gate};
        model().setStations(given);
        lobby.name = "changed after the copy";
    }

    IntercomStationModel& model() { return proxy.stationModel(); }

    TDeviceSettingsList cameras{true, true};
    IntercomStationProxyModel proxy;
    std::unique_ptr<views_test::ModelWatch> modelWatch;
    std::unique_ptr<views_test::ModelWatch> proxyWatch;
};

}  // namespace

TEST_F(IntercomStations, CellsByRole)
{
    ASSERT_EQ(model().rowCount(), 2);
    EXPECT_EQ(model().index(0, 0).data().toString(), "101");
    EXPECT_EQ(model().index(0, 1).data().toString(), "Lobby");
    EXPECT_EQ(model().index(0, 2).data().toString(), "Entrance");
    EXPECT_EQ(model().index(0, 2).data(Qt::EditRole).toString(), "uid-entrance");
    EXPECT_EQ(model().index(0, 3).data(Qt::EditRole).toString(), "5004");
    EXPECT_EQ(model().index(1, 2).data().toString(), "");
    EXPECT_EQ(model().index(0, 0).data(Qt::ToolTipRole).toString(), "Device id:7 - Server id:12");
    EXPECT_FALSE(model().index(1, 3).data(Qt::ToolTipRole).isValid());
    for (int row = 0; row < 2; ++row) {
        EXPECT_FALSE(model().index(row, 2).data(Qt::DecorationRole).value<QPixmap>().isNull()) << row;
        EXPECT_FALSE(model().index(row, 1).data(Qt::DecorationRole).isValid()) << row;
        EXPECT_EQ(model().index(row, 3).data(Qt::SizeHintRole).toSize(), QSize(0, 34));
    }
    EXPECT_EQ(model().headerData(0, Qt::Horizontal).toString(), "callNumber");
    EXPECT_EQ(model().headerData(3, Qt::Horizontal).toString(), "RTP Port");
    EXPECT_FALSE(model().headerData(4, Qt::Horizontal).isValid());
    {
        views_test::GermanCatalogue german;
        ASSERT_TRUE(german.loaded());
        EXPECT_EQ(model().index(0, 1).data(Qt::ToolTipRole).toString(), "Geräte-ID:7 - Server id:12");
    }
}

TEST_F(IntercomStations, EditingCameraAndPort)
{
    EXPECT_TRUE(model().flags(model().index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model().flags(model().index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model().flags(model().index(0, 1)) & Qt::ItemIsEditable);

    QSignalSpy passedOn(&proxy, &IntercomStationProxyModel::modelDataChanged);
    EXPECT_FALSE(model().setData(model().index(0, 3), "5004", Qt::EditRole));  // the same port
    EXPECT_EQ(passedOn.count(), 0);
    EXPECT_TRUE(model().setData(model().index(0, 3), "6000", Qt::EditRole));
    EXPECT_EQ(model().stationAt(0)->rtpPort, "6000");
    EXPECT_EQ(passedOn.count(), 1);

    EXPECT_TRUE(model().setData(model().index(1, 2), "uid-other", Qt::EditRole));
    const IntercomStation* gate = model().stationAt(1);
    EXPECT_EQ(gate->cameraServerId, 3u);
    EXPECT_EQ(gate->cameraDeviceId, 7);
    EXPECT_EQ(gate->cameraAddress, "10.1.0.7");
    EXPECT_EQ(model().index(1, 2).data().toString(), "Other server");

    // An unknown camera clears the station's camera and its tooltip.
    EXPECT_TRUE(model().setData(model().index(0, 2), "uid-missing", Qt::EditRole));
    const IntercomStation* lobby = model().stationAt(0);
    EXPECT_EQ(lobby->cameraUid, "");
    EXPECT_EQ(lobby->cameraAddress, "");
    EXPECT_EQ(lobby->cameraServerId, 0u);
    EXPECT_EQ(lobby->cameraDeviceId, 0);
    EXPECT_FALSE(model().index(0, 0).data(Qt::ToolTipRole).isValid());

    EXPECT_FALSE(model().setData(model().index(0, 1), "Renamed", Qt::EditRole));
    EXPECT_FALSE(model().setData(model().index(0, 3), "7000", Qt::DisplayRole));
    EXPECT_EQ(passedOn.count(), 3);
}

TEST_F(IntercomStations, FilterSearchesFiveTextsWithoutCase)
{
    proxy.setFilterText("ABC");  // the lobby's MAC address holds AbC
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.index(0, 1).data().toString(), "Lobby");
    proxy.setFilterText("5006");
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.index(0, 1).data().toString(), "Gate");
    proxy.setFilterText("10.0.0.7");  // the camera address is set only once a camera is chosen
    EXPECT_EQ(proxy.rowCount(), 0);
    proxy.setFilterText("");
    EXPECT_EQ(proxy.rowCount(), 2);
}

TEST_F(IntercomStations, EmptyStationListsChangeNothingAndClearResets)
{
    QSignalSpy inserted(&model(), &QAbstractItemModel::rowsInserted);
    model().setStations({});
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model().rowCount(), 2);
    model().clear();
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_EQ(model().stationAt(0), nullptr);
}

TEST_F(IntercomStations, ScreenshotOfTheStationTable)
{
    QTableView view;
    view.setModel(&proxy);
    view.horizontalHeader()->setStretchLastSection(true);
    view.resize(460, 130);
    view.show();
    const QImage shot = view.grab().toImage();
    EXPECT_FALSE(views_test::saveScreenshot(shot, "intercom_stations").empty());
}
