// The event-history panel's settings dialog: the form filled from a panel's record, the record read back on
// Ok, and the device rows standing for the devices they were filled from.
#include "client/viewer/editor/event_history_dialog.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "tests/viewer/layouts_test_support.h"

#include "ui_event_history_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace layouts_test;

namespace {

class EventHistoryDialogTest : public ::testing::Test, public WithApp {
protected:
    EventHistoryDialogTest()
    {
        for (auto [server, device] : std::vector<std::pair<uint64_t, int>>{{12, 7}, {12, 8}, {13, 7}}) {
            auto* record = new vms_common::kova_core_client::TDeviceSettings();
            record->serverId = server;
            record->id->setValue(device);
            record->CameraName->setText("cam " + std::to_string(server) + "/" + std::to_string(device));
            devices.add(record);
        }
        dialog.setDeviceList(&devices);
    }

    // Runs the dialog; the answer acts on it before Ok or Cancel.
    bool run(const std::function<void(TfoEventHistorySettingsDialog&)>& answer)
    {
        modal_dialogs::ScopedModalRunner runner([&](QDialog& shown) {
            answer(static_cast<TfoEventHistorySettingsDialog&>(shown));
            return shown.result();
        });
        return dialog.execute();
    }

    static EventHistorySettings withEvents(std::initializer_list<const char*> names)
    {
        EventHistorySettings settings;
        for (const char* name : names) {
            settings.enabledEvents.add(name);
        }
        return settings;
    }

    vms_common::kova_core_client::TDeviceSettingsList devices{true, true};
    TfoEventHistorySettingsDialog dialog;
};

TEST_F(EventHistoryDialogTest, FormHasItsTitleBoxesAndOrder)
{
    EXPECT_EQ(dialog.objectName(), "foEventHistorySettings");
    EXPECT_EQ(dialog.windowTitle(), "Enabled events");
    EXPECT_EQ(dialog.form().laTitleBar->text(), "Event history settings");
    EXPECT_EQ(dialog.form().edId->minimumSize(), QSize(200, 25));
    EXPECT_EQ(dialog.form().btOk->text(), "OK");
    EXPECT_EQ(dialog.form().lwEnabledDevices->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_TRUE(dialog.form().lwEnabledDevices->alternatingRowColors());
    const std::vector<std::string> boxes = {"Motion",
                                            "Quiro",
                                            "Face Found",
                                            "Face Match",
                                            "License Plate Found",
                                            "License Plate Match",
                                            "License Plate Not Read",
                                            "License Plate Not Found",
                                            "License Plate Speed",
                                            "Sarnel",
                                            "Generic Event",
                                            "Dorsk",
                                            "Citilog"};
    std::vector<std::string> shown;
    for (QCheckBox* box : dialog.form().frame->findChildren<QCheckBox*>()) {
        shown.push_back(box->text().toStdString());
    }
    EXPECT_EQ(shown, boxes);
    const char* order[] = {"edId", "cbLinkTo", "btOk", "btCancel"};
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget* next = dialog.findChild<QWidget*>(order[i])->nextInFocusChain();
        while ((next->focusPolicy() & Qt::TabFocus) == 0) {
            next = next->nextInFocusChain();
        }
        EXPECT_EQ(next->objectName().toStdString(), order[i + 1]);
    }
}

TEST_F(EventHistoryDialogTest, ABoxOpensCheckedByEitherNameAndOkWritesItsWholeGroup)
{
    struct Row {
        std::vector<const char*> stored;
        const char* box;
        bool checked;
        std::vector<std::string> written;
    };
    const std::vector<Row> rows = {
        {{"LicensePlateFound"}, "cxPlavikLicensePlateFound", true, {"PlavikLicensePlateFound", "LicensePlateFound"}},
        {{"QuiroRule2"}, "cxQuiro", false, {}},
        {{"CitilogVehicle"},
         "cxCitilog",
         true,
         {"CitilogAlarm", "CitilogMeasure", "CitilogVehicle", "CitilogConnection"}},
        {{"Motion", "Unknown"}, "cxMotion", true, {"Motion"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        EventHistorySettings settings;
        for (const char* name : row.stored) {
            settings.enabledEvents.add(name);
        }
        dialog.setSettings(settings);
        bool checked = !row.checked;
        EXPECT_TRUE(run([&](TfoEventHistorySettingsDialog& shown) {
            checked = shown.findChild<QCheckBox*>(row.box)->isChecked();
            shown.form().btOk->click();
        }));
        EXPECT_EQ(checked, row.checked);
        EXPECT_EQ(dialog.settings().enabledEvents.lines, row.written);
    }
}

TEST_F(EventHistoryDialogTest, NumbersThatAreNoneStoreZero)
{
    EventHistorySettings settings;
    settings.historyId = 4;
    settings.linkId = 9;
    dialog.setSettings(settings);
    dialog.setLinkTargets({"2", "3"});
    run([](TfoEventHistorySettingsDialog& shown) {
        EXPECT_EQ(shown.form().edId->text(), "4");
        ASSERT_EQ(shown.form().cbLinkTo->count(), 3);
        EXPECT_EQ(shown.form().cbLinkTo->itemText(0), "0");
        // A stored link that is not listed shows no entry.
        EXPECT_EQ(shown.form().cbLinkTo->currentIndex(), -1);
        shown.form().edId->setText("12ab");
        shown.form().btOk->click();
    });
    EXPECT_EQ(dialog.settings().historyId, 0);
    EXPECT_EQ(dialog.settings().linkId, 0);

    dialog.setSettings(settings);
    run([](TfoEventHistorySettingsDialog& shown) {
        shown.form().edId->setText("12");
        shown.form().cbLinkTo->setCurrentIndex(2);
        shown.form().btOk->click();
    });
    EXPECT_EQ(dialog.settings().historyId, 12);
    EXPECT_EQ(dialog.settings().linkId, 3);
}

TEST_F(EventHistoryDialogTest, DeviceRowsKeepTheDevicesTheyWereFilledFrom)
{
    EventHistorySettings settings;
    settings.serverIds = {12, 13, 99};
    settings.deviceIds = {8, 7, 1};
    dialog.setSettings(settings);
    run([this](TfoEventHistorySettingsDialog& shown) {
        QListWidget& rows = *shown.form().lwEnabledDevices;
        ASSERT_EQ(rows.count(), 3);
        EXPECT_EQ(rows.item(0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(rows.item(1)->checkState(), Qt::Checked);
        EXPECT_EQ(rows.item(2)->checkState(), Qt::Checked);
        EXPECT_FALSE(shown.form().cbSelectAll->isChecked());
        // The first device goes from the list while the dialog is open.
        vms_common::kova_core::TDeviceSettings* first = devices.get(0);
        devices.remove(first);
        shown.form().btOk->click();
    });
    EXPECT_EQ(dialog.settings().serverIds, (std::vector<uint64_t>{12, 13}));
    EXPECT_EQ(dialog.settings().deviceIds, (std::vector<int>{8, 7}));
}

TEST_F(EventHistoryDialogTest, SelectAllChecksAndUnchecksEveryRow)
{
    dialog.setSettings(EventHistorySettings());
    run([](TfoEventHistorySettingsDialog& shown) {
        shown.form().cbSelectAll->click();
        EXPECT_TRUE(shown.form().cbSelectAll->isChecked());
        shown.form().cbSelectAll->click();
        for (int row = 0; row < shown.form().lwEnabledDevices->count(); ++row) {
            EXPECT_EQ(shown.form().lwEnabledDevices->item(row)->checkState(), Qt::Unchecked);
        }
        shown.form().cbSelectAll->click();
        shown.form().btOk->click();
    });
    EXPECT_EQ(dialog.settings().deviceIds.size(), 3u);

    // Without devices "Select all" shows checked and Ok stores none; Cancel keeps the record as given.
    vms_common::kova_core_client::TDeviceSettingsList none(true, true);
    dialog.setDeviceList(&none);
    EventHistorySettings given = withEvents({"Motion"});
    given.serverIds = {12};
    given.deviceIds = {7};
    dialog.setSettings(given);
    EXPECT_FALSE(run([](TfoEventHistorySettingsDialog& shown) {
        EXPECT_TRUE(shown.form().cbSelectAll->isChecked());
        shown.form().btCancel->click();
    }));
    EXPECT_EQ(dialog.settings().deviceIds, std::vector<int>{7});
    EXPECT_TRUE(run([](TfoEventHistorySettingsDialog& shown) { shown.form().btOk->click(); }));
    EXPECT_TRUE(dialog.settings().deviceIds.empty());
    dialog.setDeviceList(&devices);
}

}  // namespace
