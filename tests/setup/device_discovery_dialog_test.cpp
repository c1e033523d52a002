// The device discovery dialog against recording callbacks: its form's contract, the rows it makes of
// discovered devices, the result texts, ticking rows one by one and a kind at a time with the address
// check refusing some, the columns after a resize, a later discovery reply over shown rows, and the
// modal run ended by its buttons.
#include "client/setup/devices/device_discovery_dialog.h"

#include "common/base/strings/string_list.h"
#include "common/model/discovery/device_description.h"
#include "tests/widgets/widgets_test_support.h"
#include "ui_device_discovery_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSizeGrip>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TDeviceDescription;

std::unique_ptr<TDeviceDescription> discovered(const std::string& address, int32_t kind,
                                               const std::string& mac = "00-00-00-00-00-01")
{
    auto device = std::make_unique<TDeviceDescription>("", address);
    device->kind = kind;
    device->setMacAddress(mac);
    device->setType("Brand " + address);
    device->driver = "Model " + address;
    device->setDeviceBrand("Driver " + address);
    return device;
}

class DeviceDiscoveryDialog : public ::testing::Test, public widgets_test::WithApp {
protected:
    DeviceDiscoveryDialog()
    {
        dialog.init();
        dialog.onFind = [this] { ++finds; };
        dialog.onCheckAddress = [this](const std::string& address, bool& ok, bool message) {
            asked.push_back(address + (ok ? " preset" : " cleared") + (message ? " message" : ""));
            if (refused.count(address) != 0) {
                ok = false;
            }
        };
    }

    Ui_foDeviceList& form() { return *dialog.form(); }
    QTableWidget& table() { return *form().lvDeviceList; }

    // One discovery reply, as the page controller hands it over.
    void reply(const std::vector<std::unique_ptr<TDeviceDescription>>& devices)
    {
        dialog.clearRows();
        for (const auto& device : devices) {
            dialog.addDevice(device.get());
        }
        dialog.setSearching(false);
    }
    void reply(std::initializer_list<std::pair<const char*, int32_t>> devices)
    {
        std::vector<std::unique_ptr<TDeviceDescription>> list;
        for (const auto& device : devices) {
            list.push_back(discovered(device.first, device.second));
        }
        reply(list);
    }
    int rowOf(const std::string& address)
    {
        for (int row = 0; row < table().rowCount(); ++row) {
            if (table().item(row, 0)->text().toStdString() == address) {
                return row;
            }
        }
        return -1;
    }
    bool ticked(const std::string& address) { return table().item(rowOf(address), 0)->checkState() == Qt::Checked; }
    // The operator's click on a row's check box.
    void tick(const std::string& address, bool on)
    {
        table().item(rowOf(address), 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    TfoDeviceList dialog;
    std::set<std::string> refused;
    std::vector<std::string> asked;
    int finds = 0;
};

TEST_F(DeviceDiscoveryDialog, TheFormHoldsTheNamedWidgetsWithTheirTextsSizesAndTableSettings)
{
    EXPECT_EQ(dialog.objectName(), "foDeviceList");
    EXPECT_EQ(dialog.windowTitle(), "Device List");
    EXPECT_TRUE(dialog.toolTip().isEmpty());
    EXPECT_EQ(dialog.size(), QSize(815, 520));
    EXPECT_EQ(dialog.minimumSize(), QSize(500, 500));
    // Frameless, but a dialog window that takes the focus.
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
    EXPECT_EQ(form().laTitleBar->text(), "Find devices");
    EXPECT_EQ(form().laTitleBar->maximumHeight(), 30);
    EXPECT_EQ(form().laTitleBar->alignment(), Qt::AlignCenter);
    struct Named {
        QAbstractButton* widget;
        const char* name;
        const char* text;
    };
    for (const Named& expected : {Named{form().cxSelectAllCameras, "cxSelectAllCameras", "Select all cameras"},
                                  Named{form().cxSelectAllIntercoms, "cxSelectAllIntercoms", "Select all Intercoms"},
                                  Named{form().cxSelectAllIODevices, "cxSelectAllIODevices", "Select all IO devices"},
                                  Named{form().btFind, "btFind", "Find"}, Named{form().btOk, "btOk", "Add"},
                                  Named{form().btCancel, "btCancel", "Cancel"}}) {
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(expected.widget->objectName(), expected.name);
        EXPECT_EQ(expected.widget->text(), expected.text);
        EXPECT_EQ(expected.widget->parentWidget()->objectName(),
                  expected.name[0] == 'c' ? "frSelectDevices" : "paButtons");
        if (expected.name[0] == 'b') {
            EXPECT_EQ(expected.widget->minimumSize(), QSize(75, 25));
            EXPECT_EQ(expected.widget->maximumSize(), QSize(75, 25));
        }
    }
    EXPECT_FALSE(form().btOk->isEnabled());
    EXPECT_FALSE(form().btFind->isEnabled());
    EXPECT_TRUE(form().btCancel->isEnabled());
    EXPECT_EQ(form().laSearching->text(), "Searching...");
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(form().laSearching->palette().color(group, QPalette::WindowText), QColor("#C0C0C0")) << group;
    }
    EXPECT_EQ(form().paButtons->maximumHeight(), 39);
    EXPECT_EQ(form().paResize->maximumWidth(), 16);
    EXPECT_EQ(form().paResize->findChildren<QSizeGrip*>().size(), 1);
    EXPECT_EQ(table().parentWidget()->objectName(), "frame");
    EXPECT_EQ(table().parentWidget()->parentWidget()->objectName(), "paBackground");
    EXPECT_EQ(table().parentWidget()->parentWidget()->parentWidget()->objectName(), "frameBorder");

    EXPECT_EQ(table().focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(table().editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(table().alternatingRowColors());
    EXPECT_EQ(table().selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(table().selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table().verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(table().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(table().horizontalHeader()->highlightSections());
    EXPECT_FALSE(table().verticalHeader()->highlightSections());
    EXPECT_EQ(table().styleSheet(),
              "QTableView::item{ \nborder: 1px solid transparent; \n\n}\nQTableView::item:selected{ "
              "\nbackground-color: #404040; \ncolor: #c2cd23; \nborder: 1px solid #c2cd23;\n "
              "border-left:none; \nborder-right:none\n }");
    ASSERT_EQ(table().columnCount(), 6);
    const char* headers[] = {"Ip Address", "Mac Address", "Device Type", "Brand", "Model", "Driver"};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(table().horizontalHeaderItem(column)->text(), headers[column]);
    }
    EXPECT_EQ(table().horizontalHeader()->defaultAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    // The tab order of the form.
    const std::vector<QWidget*> order{form().cxSelectAllCameras,
                                      form().cxSelectAllIntercoms,
                                      form().cxSelectAllIODevices,
                                      &table(),
                                      form().btFind,
                                      form().btOk,
                                      form().btCancel};
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        while (std::find(order.begin(), order.end(), next) == order.end()) {
            next = next->nextInFocusChain();
        }
        EXPECT_EQ(next, order[i + 1]) << order[i]->objectName().toStdString();
    }
}

TEST_F(DeviceDiscoveryDialog, ARowHoldsTheSixTextsWithTheMacInColonsAndUpperCase)
{
    std::vector<std::unique_ptr<TDeviceDescription>> devices;
    devices.push_back(discovered("10.0.0.5", TDeviceDescription::kindCamera, "00-1a-2b-3c-4d-5e"));
    devices.push_back(discovered("10.0.0.6", TDeviceDescription::kindDecoder));
    reply(devices);
    ASSERT_EQ(table().rowCount(), 2);
    const char* texts[] = {"10.0.0.5",       "00:1A:2B:3C:4D:5E", "camera",
                           "Brand 10.0.0.5", "Model 10.0.0.5",    "Driver 10.0.0.5"};
    const int row = rowOf("10.0.0.5");
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(table().item(row, column)->text(), texts[column]) << column;
    }
    EXPECT_EQ(table().item(row, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(table().item(rowOf("10.0.0.6"), 2)->text(), "Decoder");
    // The address check was asked once per row, with the flag set and no message.
    EXPECT_EQ(asked, (std::vector<std::string>{"10.0.0.5 preset", "10.0.0.6 preset"}));
}

struct ResultCase {
    int rows;
    bool searching;
    const char* text;
};
class DeviceDiscoveryResult : public DeviceDiscoveryDialog, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(DeviceDiscoveryResult, ShowsTheCountOrTheSearchingText)
{
    std::vector<std::unique_ptr<TDeviceDescription>> devices;
    for (int i = 0; i < GetParam().rows; ++i) {
        devices.push_back(discovered("10.0.1." + std::to_string(i + 1), TDeviceDescription::kindCamera));
    }
    reply(devices);
    dialog.setSearching(GetParam().searching);
    EXPECT_EQ(form().laSearching->text(), GetParam().text);
    EXPECT_EQ(form().btFind->isEnabled(), !GetParam().searching);
    EXPECT_EQ(table().isSortingEnabled(), !GetParam().searching);
    EXPECT_EQ(form().cxSelectAllCameras->isEnabled(), !GetParam().searching && GetParam().rows > 0);
    EXPECT_EQ(form().cxSelectAllCameras->text(),
              QString("Select all cameras (%1)").arg(GetParam().rows).toStdString().c_str());
}

INSTANTIATE_TEST_SUITE_P(Counts, DeviceDiscoveryResult,
                         ::testing::Values(ResultCase{0, false, "0 Results"}, ResultCase{1, false, "1 Result"},
                                           ResultCase{2, false, "2 Results"}, ResultCase{2, true, "Searching..."}));

TEST_F(DeviceDiscoveryDialog, SelectAllTicksTheKindsAcceptedRowsAndLeavesRefusedOnesGreyAndUnticked)
{
    refused = {"10.0.0.2"};
    reply({{"10.0.0.1", TDeviceDescription::kindCamera},
           {"10.0.0.2", TDeviceDescription::kindCamera},
           {"10.0.0.3", TDeviceDescription::kindCamera},
           {"10.0.0.9", TDeviceDescription::kindIoDevice},
           {"10.0.0.7", TDeviceDescription::kindDecoder}});
    EXPECT_FALSE(table().item(rowOf("10.0.0.2"), 0)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(table().item(rowOf("10.0.0.1"), 0)->flags() & Qt::ItemIsEnabled);
    // Counts per kind; the decoder is in no box; a kind without rows shows its box checked and disabled.
    EXPECT_EQ(form().cxSelectAllCameras->text(), "Select all cameras (3)");
    EXPECT_EQ(form().cxSelectAllIODevices->text(), "Select all IO devices (1)");
    EXPECT_EQ(form().cxSelectAllIntercoms->text(), "Select all Intercoms (0)");
    EXPECT_FALSE(form().cxSelectAllIntercoms->isEnabled());
    EXPECT_TRUE(form().cxSelectAllIntercoms->isChecked());
    EXPECT_FALSE(form().cxSelectAllCameras->isChecked());

    form().cxSelectAllCameras->click();
    EXPECT_TRUE(ticked("10.0.0.1"));
    EXPECT_FALSE(ticked("10.0.0.2"));
    EXPECT_TRUE(ticked("10.0.0.3"));
    EXPECT_FALSE(ticked("10.0.0.9"));
    EXPECT_FALSE(ticked("10.0.0.7"));
    EXPECT_TRUE(form().cxSelectAllCameras->isChecked());
    EXPECT_FALSE(form().cxSelectAllIODevices->isChecked());
    EXPECT_TRUE(form().btOk->isEnabled());
    const kova::StringList selected = dialog.selectedAddresses();
    std::vector<std::string> expected;
    for (int row = 0; row < table().rowCount(); ++row) {
        const std::string address = table().item(row, 0)->text().toStdString();
        if (address == "10.0.0.1" || address == "10.0.0.3") {
            expected.push_back(address);
        }
    }
    EXPECT_EQ(selected.lines, expected);

    form().cxSelectAllCameras->click();
    EXPECT_FALSE(ticked("10.0.0.1"));
    EXPECT_FALSE(ticked("10.0.0.3"));
    EXPECT_FALSE(form().btOk->isEnabled());
    EXPECT_EQ(dialog.selectedAddresses().count(), 0);
}

TEST_F(DeviceDiscoveryDialog, TickingEveryRowOfAKindChecksItsBoxUntickingOneUnchecksItTheLastDisablesAdd)
{
    reply({{"10.0.0.1", TDeviceDescription::kindIntercom},
           {"10.0.0.2", TDeviceDescription::kindIntercom},
           {"10.0.0.3", TDeviceDescription::kindCamera}});
    tick("10.0.0.1", true);
    EXPECT_FALSE(form().cxSelectAllIntercoms->isChecked());
    EXPECT_TRUE(form().btOk->isEnabled());
    tick("10.0.0.2", true);
    EXPECT_TRUE(form().cxSelectAllIntercoms->isChecked());
    EXPECT_FALSE(form().cxSelectAllCameras->isChecked());
    tick("10.0.0.1", false);
    EXPECT_FALSE(form().cxSelectAllIntercoms->isChecked());
    EXPECT_TRUE(form().btOk->isEnabled());
    tick("10.0.0.2", false);
    EXPECT_FALSE(form().btOk->isEnabled());
}

TEST_F(DeviceDiscoveryDialog, ARowTheCheckRefusesWhenTickedStaysUntickedADecoderRowEnablesAdd)
{
    reply({{"10.0.0.1", TDeviceDescription::kindCamera}, {"10.0.0.4", TDeviceDescription::kindDecoder}});
    // Installed meanwhile: the row was accepted when it was added, its tick is refused now.
    refused = {"10.0.0.1"};
    asked.clear();
    tick("10.0.0.1", true);
    EXPECT_FALSE(ticked("10.0.0.1"));
    EXPECT_EQ(asked, (std::vector<std::string>{"10.0.0.1 preset"}));
    EXPECT_FALSE(form().btOk->isEnabled());
    // A click on a cell of a ticked row asks again.
    tick("10.0.0.4", true);
    EXPECT_TRUE(ticked("10.0.0.4"));
    EXPECT_TRUE(form().btOk->isEnabled());
    refused.insert("10.0.0.4");
    emit table().cellClicked(rowOf("10.0.0.4"), 3);
    EXPECT_FALSE(ticked("10.0.0.4"));
    EXPECT_FALSE(form().btOk->isEnabled());
}

TEST_F(DeviceDiscoveryDialog, WithoutAnAddressCheckEveryRowMayBeTicked)
{
    dialog.onCheckAddress = nullptr;
    reply({{"10.0.0.1", TDeviceDescription::kindCamera}, {"10.0.0.2", TDeviceDescription::kindCamera}});
    form().cxSelectAllCameras->click();
    EXPECT_EQ(dialog.selectedAddresses().count(), 2);
}

TEST_F(DeviceDiscoveryDialog, ALaterReplyOverShownSortedRowsKeepsEachRowWhole)
{
    auto first = std::make_unique<std::vector<std::unique_ptr<TDeviceDescription>>>();
    first->push_back(discovered("10.0.0.1", TDeviceDescription::kindCamera));
    reply(*first);
    tick("10.0.0.1", true);
    // The server empties its list for the next reply: the rows hold no part of the old descriptions.
    first.reset();
    EXPECT_EQ(table().item(0, 3)->text(), "Brand 10.0.0.1");
    ASSERT_TRUE(table().isSortingEnabled());
    table().sortByColumn(0, Qt::AscendingOrder);

    std::vector<std::unique_ptr<TDeviceDescription>> second;
    for (const char* address : {"10.0.0.30", "10.0.0.10", "10.0.0.20"}) {
        second.push_back(discovered(address, TDeviceDescription::kindIoDevice));
    }
    reply(second);
    ASSERT_EQ(table().rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const QString address = table().item(row, 0)->text();
        EXPECT_EQ(table().item(row, 3)->text(), "Brand " + address) << row;
        EXPECT_EQ(table().item(row, 5)->text(), "Driver " + address) << row;
    }
    EXPECT_EQ(table().item(0, 0)->text(), "10.0.0.10");
    // One more row into the sorted table, without a new reply: it takes its place whole.
    const auto late = discovered("10.0.0.15", TDeviceDescription::kindCamera);
    dialog.addDevice(late.get());
    ASSERT_EQ(table().rowCount(), 4);
    EXPECT_EQ(table().item(1, 0)->text(), "10.0.0.15");
    EXPECT_EQ(table().item(1, 3)->text(), "Brand 10.0.0.15");
    EXPECT_EQ(form().cxSelectAllIODevices->text(), "Select all IO devices (3)");
    EXPECT_EQ(form().cxSelectAllCameras->text(), "Select all cameras (0)");
}

TEST_F(DeviceDiscoveryDialog, TheSixColumnsShareTheHeadersWidthAfterAResize)
{
    reply({{"10.0.0.1", TDeviceDescription::kindCamera}});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (const QSize size : {QSize(700, 500), QSize(1003, 640)}) {
        dialog.resize(size);
        const int width = table().horizontalHeader()->width() / 6;
        for (int column = 0; column < 6; ++column) {
            EXPECT_EQ(table().columnWidth(column), width) << size.width() << " " << column;
        }
    }
    dialog.hide();
}

// Frameless: its title moves it, also on a real X server without a window manager's help.
TEST_F(DeviceDiscoveryDialog, DraggingTheTitleMovesTheDialogByTheMouseDistance)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.move(100, 100);
    QApplication::processEvents();
    QLabel* title = form().laTitleBar;
    widgets_test::press(title, QPoint(40, 10), Qt::LeftButton);
    widgets_test::move(title, QPoint(70, 25), Qt::LeftButton);
    widgets_test::release(title, QPoint(70, 25), Qt::LeftButton);
    EXPECT_EQ(dialog.pos(), QPoint(130, 115));
    dialog.hide();
}

TEST_F(DeviceDiscoveryDialog, ALanguageChangeShowsThePlainBoxTextsUntilTheNextResult)
{
    reply({{"10.0.0.1", TDeviceDescription::kindCamera}, {"10.0.0.2", TDeviceDescription::kindCamera}});
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(form().cxSelectAllCameras->text(), "Select all cameras");
    EXPECT_EQ(table().columnCount(), 6);
    EXPECT_EQ(table().horizontalHeaderItem(5)->text(), "Driver");
    dialog.setSearching(false);
    EXPECT_EQ(form().cxSelectAllCameras->text(), "Select all cameras (2)");
}

TEST_F(DeviceDiscoveryDialog, FindRaisesTheCallbackAddAcceptsCancelRejects)
{
    dialog.setSearching(false);
    form().btFind->click();
    EXPECT_EQ(finds, 1);

    // A run ended by "Add" once a row is ticked.
    QMetaObject::invokeMethod(
        &dialog,
        [this] {
            reply({{"10.0.0.1", TDeviceDescription::kindCamera}});
            tick("10.0.0.1", true);
            form().btOk->click();
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(dialog.execSearch());
    EXPECT_EQ(dialog.selectedAddresses().lines, std::vector<std::string>{"10.0.0.1"});

    // Cancelled with a row ticked: the next run starts over an empty list, "Add" still enabled.
    QMetaObject::invokeMethod(
        &dialog,
        [this] {
            EXPECT_EQ(table().rowCount(), 0);
            EXPECT_EQ(form().laSearching->text(), "Searching...");
            EXPECT_FALSE(form().btFind->isEnabled());
            reply({{"10.0.0.2", TDeviceDescription::kindCamera}});
            tick("10.0.0.2", true);
            form().btCancel->click();
        },
        Qt::QueuedConnection);
    EXPECT_FALSE(dialog.execSearch());
    QMetaObject::invokeMethod(
        &dialog,
        [this] {
            EXPECT_EQ(table().rowCount(), 0);
            EXPECT_TRUE(form().btOk->isEnabled());
            form().btOk->click();
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(dialog.execSearch());
    EXPECT_EQ(dialog.selectedAddresses().count(), 0);
}

TEST_F(DeviceDiscoveryDialog, ThePageInterfaceRunsTheDialogAndHandsBackTheTickedAddresses)
{
    DeviceDiscoveryView view;
    view.prepare();
    IDeviceDiscoveryDialog::Callbacks callbacks;
    int finds = 0;
    callbacks.find = [&finds] { ++finds; };
    callbacks.addressCheck = [](const std::string& address, bool& ok, bool) { ok = address != "10.0.0.2"; };
    view.setCallbacks(std::move(callbacks));
    Ui_foDeviceList& viewForm = *view.dialog().form();
    TDeviceDescription camera("", "10.0.0.1");
    camera.kind = TDeviceDescription::kindCamera;
    TDeviceDescription refusedCamera("", "10.0.0.2");
    refusedCamera.kind = TDeviceDescription::kindCamera;
    QMetaObject::invokeMethod(
        &view.dialog(),
        [&] {
            EXPECT_TRUE(view.isOpen());
            view.clearRows();
            view.addRow(camera);
            view.addRow(refusedCamera);
            view.finishSearching();
            viewForm.btFind->click();
            view.showSearching();
            EXPECT_FALSE(viewForm.btFind->isEnabled());
            view.finishSearching();
            viewForm.cxSelectAllCameras->click();
            view.closeRejected();
        },
        Qt::QueuedConnection);
    EXPECT_EQ(view.exec(), 0);
    EXPECT_FALSE(view.isOpen());
    EXPECT_EQ(finds, 1);
    EXPECT_EQ(view.checkedAddresses(), std::vector<std::string>{"10.0.0.1"});
}

}  // namespace
