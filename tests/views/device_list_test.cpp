// The device list models (search hints, drag text, adding and removing devices) and the decoder device
// text.
#include "client/views/devices/decoder_device.h"
#include "client/views/devices/device_list_models.h"
#include "tests/common/test_support.h"
#include "tests/views/views_test_support.h"

#include <QImage>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QSize>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using views_test::camera;
using vms_common::kova_core::TDeviceSettings;

namespace {

QStringList shownTexts(const QAbstractItemModel& model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        texts << model.index(row, 0).data().toString();
    }
    return texts;
}

class DeviceListPanel : public ::testing::Test, public views_test::WithApp {
protected:
    DeviceListPanel()
    {
        list().addDevice(camera(1, 1, "Cam 1", "u1", "10.0.0.1", "Yard", "Axis"));
        list().addDevice(camera(1, 2, "Door", "u2", "cam-gw", "Main Hall East", "Bosch"));
        list().addDevice(camera(2, 1, "", "u3", "10.0.0.9", "Roof", "Axis"));
        listWatch = std::make_unique<views_test::ModelWatch>(&list());
        panelWatch = std::make_unique<views_test::ModelWatch>(&panel);
    }

    ViewerPanelDeviceListModel& list() { return panel.listModel(); }

    DeviceListPanelModel panel;
    std::unique_ptr<views_test::ModelWatch> listWatch;
    std::unique_ptr<views_test::ModelWatch> panelWatch;
};

}  // namespace

TEST_F(DeviceListPanel, SearchShowsWhyADeviceWasFound)
{
    panel.setSearchText("CAM");
    // "Cam 1" by its name (no brackets); "Door" by its address, shown in its own case.
    EXPECT_EQ(shownTexts(panel), (QStringList{"Cam 1", "Door (cam-gw)"}));
    panel.setSearchText("axis");
    EXPECT_EQ(shownTexts(panel), (QStringList{"Cam 1 (Axis)", "10.0.0.9 (Axis)"}));
    panel.setSearchText("nothing");
    EXPECT_EQ(panel.rowCount(), 0);
    // Clearing the search clears every hint at the next filtering.
    panel.setSearchText("");
    EXPECT_EQ(shownTexts(panel), (QStringList{"Cam 1", "Door", "10.0.0.9"}));
}

TEST_F(DeviceListPanel, ALocationFilterDecidesAloneAndShowsItself)
{
    panel.setSearchText("cam");
    panel.setLocationFilter("HALL");
    EXPECT_EQ(shownTexts(panel), QStringList{"Door (hall)"});
    panel.setLocationFilter("");
    panel.setSearchText("");
    EXPECT_EQ(shownTexts(panel), (QStringList{"Cam 1", "Door", "10.0.0.9"}));
}

TEST_F(DeviceListPanel, RefillReplacesTheRowsAndTheirKeysInOneReset)
{
    panel.setSearchText("gate");
    QSignalSpy resets(&list(), &QAbstractItemModel::modelReset);
    list().refill([](vms_common::kova_core_client::TDeviceSettingsList& devices) {
        devices.clear();
        devices.add(camera(3, 1, "Gate", "u9", "10.0.0.7", "Harbour", "Axis").release());
        devices.add(camera(1, 1, "Cam 1", "u1", "10.0.0.1", "Yard", "Axis").release());
    });
    EXPECT_EQ(resets.count(), 1);
    // The proxy follows without being told: the reset re-filters with the search text it holds.
    EXPECT_EQ(shownTexts(panel), QStringList{"Gate"});
    EXPECT_FALSE(list().addDevice(camera(3, 1, "Gate again", "u9", "", "", ""))) << "the refilled key is known";
    EXPECT_TRUE(list().addDevice(camera(1, 2, "Door", "u2", "", "", ""))) << "the replaced device's key is gone";
    EXPECT_EQ(list().rowCount(), 3);
    EXPECT_EQ(listWatch->complaints(), 0);
    EXPECT_EQ(panelWatch->complaints(), 0);
}

TEST_F(DeviceListPanel, FiltersFoldAsciiLettersOnly)
{
    list().addDevice(camera(4, 1,
                            "\xC3\x89"
                            "cluse",
                            "u4", "10.0.0.4", "K\xC3\x96LN Hafen", "Axis"));
    // ASCII letters fold both ways; other letters only match as they are written, whatever the locale.
    panel.setSearchText("\xC3\x89"
                        "CLUSE");
    EXPECT_EQ(shownTexts(panel), QStringList{QString::fromUtf8("\xC3\x89"
                                                               "cluse")});
    panel.setSearchText("\xC3\xA9"
                        "cluse");
    EXPECT_EQ(panel.rowCount(), 0);
    panel.setSearchText("");
    panel.setLocationFilter("k\xC3\x96ln");
    EXPECT_EQ(shownTexts(panel), QStringList{QString::fromUtf8("\xC3\x89"
                                                               "cluse (k\xC3\x96ln)")});
    panel.setLocationFilter("k\xC3\xB6ln");
    EXPECT_EQ(panel.rowCount(), 0);
}

TEST_F(DeviceListPanel, RowsAre34PixelsHighAndDragEnabled)
{
    const QModelIndex first = list().index(0, 0);
    EXPECT_EQ(first.data(Qt::SizeHintRole).toSize(), QSize(0, 34));
    EXPECT_FALSE(first.data(Qt::ToolTipRole).isValid());
    EXPECT_TRUE(list().flags(first) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(list().flags(QModelIndex()) & Qt::ItemIsDragEnabled);
    EXPECT_EQ(list().mimeTypes(), QStringList{"text/x-ryx-device"});
}

TEST_F(DeviceListPanel, DragTextKeepsOneDeviceAsItWasAndSeparatesSeveral)
{
    std::unique_ptr<QMimeData> one(list().mimeData({list().index(1, 0)}));
    EXPECT_EQ(one->text(), "Device;u2;Door;0");
    EXPECT_FALSE(one->hasFormat("text/x-ryx-device"));

    panel.setSearchText("hall");  // a hint changes the shown name, never the dragged one
    std::unique_ptr<QMimeData> two(list().mimeData({list().index(0, 0), list().index(1, 0), QModelIndex()}));
    EXPECT_EQ(two->text(), "Device;u1;Cam 1;0/n/rDevice;u2;Door;0");
    EXPECT_EQ(two->text().split("/n/r").size(), 2);
}

TEST_F(DeviceListPanel, AddRefusesDuplicatesAndRemoveFindsByIds)
{
    QSignalSpy inserted(&list(), &QAbstractItemModel::rowsInserted);
    EXPECT_FALSE(list().addDevice(camera(1, 2, "Other name", "u9")));
    EXPECT_EQ(list().rowCount(), 3);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_TRUE(list().addDevice(camera(3, 2, "Third server", "u4")));
    EXPECT_EQ(list().rowCount(), 4);
    EXPECT_FALSE(list().addDevice(nullptr));

    // The export dialog removes the proxy's own device object.
    panel.setSearchText("door");
    TDeviceSettings* door = panel.deviceAt(panel.index(0, 0));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->CameraUid->getText(), "u2");
    EXPECT_EQ(panel.deviceAt(panel.index(5, 0)), nullptr);
    EXPECT_TRUE(list().removeDevice(*door));
    EXPECT_EQ(panel.rowCount(), 0);
    EXPECT_EQ(list().rowCount(), 3);
    EXPECT_FALSE(list().removeDevice(*camera(9, 9, "absent", "x")));
    // A removed device's ids are free again.
    EXPECT_TRUE(list().addDevice(camera(1, 2, "Door again", "u2")));
    EXPECT_FALSE(list().addDevice(camera(1, 2, "Door twice", "u2")));
}

// A large site: 10,000 devices of 10 servers fill the list without a scan per device (a scan took a second
// for the whole list), and the duplicates among them are still refused.
TEST(DeviceListLargeSite, TenThousandDevicesAreAddedInLinearTime)
{
    views_test::app();
    ViewerPanelDeviceListModel list;
    std::vector<std::unique_ptr<TDeviceSettings>> devices;
    for (int i = 0; i < 10000; ++i) {
        devices.push_back(camera(static_cast<uint64_t>(i % 10), i / 10, "Cam", "u"));
    }
    devices.push_back(camera(3, 7, "Duplicate", "d"));

    const double start = vexor::test::threadCpuSeconds();
    int added = 0;
    for (std::unique_ptr<TDeviceSettings>& device : devices) {
        added += list.addDevice(std::move(device)) ? 1 : 0;
    }
    const double seconds = vexor::test::threadCpuSeconds() - start;
    EXPECT_EQ(added, 10000);
    EXPECT_EQ(list.rowCount(), 10000);
    // Thread CPU time, so a loaded machine does not count; the work itself takes milliseconds.
    EXPECT_LT(seconds, 0.3);
}

// Keys that land on the same hash are still told apart by both ids.
TEST(DeviceListLargeSite, KeysOfTheSameHashAreDifferentDevices)
{
    views_test::app();
    ViewerPanelDeviceListModel list;
    struct Case {
        uint64_t serverId;
        int32_t id;
        bool added;
    };
    const Case cases[] = {
        {1, 0, true}, {0, 1000003, true}, {1, 0, false},       {0, 1000003, false},
        {2, 0, true}, {0, 2000006, true}, {0, 2000006, false}, {0, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.addDevice(camera(c.serverId, c.id, "Cam", "u")), c.added) << c.serverId << "/" << c.id;
    }
    EXPECT_EQ(list.rowCount(), 5);
}

TEST_F(DeviceListPanel, ScreenshotOfAFilteredList)
{
    panel.setSearchText("a");
    QListView view;
    view.setModel(&panel);
    view.resize(260, 140);
    view.show();
    const QImage shot = view.grab().toImage();
    EXPECT_FALSE(views_test::saveScreenshot(shot, "device_list_search_hints").empty());
}

// ---------------------------------------------------------------------------------------------------------
// Decoder device text

TEST(DecoderDevice_parser, WritesFourFieldsAndReadsNameAndAddressExchanged)
{
    decoder::Device source;
    source.number = 0;
    source.address = "A";
    source.name = "N";
    source.streamUri = "S";
    EXPECT_EQ(source.toText(), "0;A;N;S");

    // The view port shows its address field: after a drop that is the source device's name.
    decoder::Device port;
    port.fromText(source.toText());
    EXPECT_EQ(port.number, 0);
    EXPECT_EQ(port.name, "A");
    EXPECT_EQ(port.address, "N");
    EXPECT_EQ(port.streamUri, "S");
}

TEST(DecoderDevice_parser_numbers, OnlyFourFieldsChangeTheRecord)
{
    struct Case {
        const char* text;
        bool changes;
        int32_t number;
    };
    const Case cases[] = {
        {"7;a;n;rtsp://x", true, 7}, {"x7;a;n;s", true, 0},       {";;;", true, 0}, {"12abc;a;n;s", true, 12},
        {"1;a;n", false, 5},         {"1;a;n;s;extra", false, 5}, {"", false, 5},
    };
    for (const Case& c : cases) {
        decoder::Device device;
        device.number = 5;
        device.name = "before";
        device.fromText(c.text);
        EXPECT_EQ(device.number, c.number) << c.text;
        EXPECT_EQ(device.name == "before", !c.changes) << c.text;
    }
}
