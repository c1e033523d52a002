// The devices page in the setup mode: the real devices page controller behind the page the setup-mode
// controller builds and wires, and the settings bar's save and revert running over it in their fixed order.
#include "client/app/setup/setup_devices_page.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/setup/devices/setup_devices_intercoms_ctrl.h"
#include "client/views/devices/device_choices.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/setup/devices_tabs_fakes.h"
#include "tests/setup/onvif_audio_fakes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using setup_test::Journal;
using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

void addServerCamera(TKovaServer& server, int32_t id, const std::string& name, const std::string& address)
{
    auto* camera = new TDeviceSettings();
    camera->id->setValue(id);
    camera->CameraName->setText(name);
    camera->CameraAddress->setText(address);
    camera->CameraUid->setText("uid-" + std::to_string(server.ServerId()) + "-" + std::to_string(id));
    camera->serverId = server.ServerId();
    server.Lists().devices->lock();
    server.Lists().devices->add(camera);
    server.Lists().devices->unlock();
}

// The choices as one line a camera: server, id, uid, address and display name.
std::vector<std::string> choiceLines(const DeviceChoices& choices)
{
    std::vector<std::string> lines;
    for (int32_t i = 0; i < choices.count(); ++i) {
        const DeviceChoice& choice = choices.at(i);
        lines.push_back(std::to_string(choice.serverId) + " " + std::to_string(choice.deviceId) + " " + choice.uid +
                        " " + choice.address + " " + choice.displayName);
    }
    return lines;
}

class DevicesPageFormFake final : public ISetupDevicesPageView {
public:
    void update(const GenericModel* /*model*/) override {}
    void prepare() override { prepared = true; }
    void setShown(bool on) override { shown = on; }
    void setPageEnabled(bool on) override { enabled = on; }
    void setReadOnly(bool on) override { readOnly = on; }
    std::string searchText() const override { return std::string(); }
    int sortKey() const override { return 0; }
    void setCallbacks(Callbacks given) override { callbacks = std::move(given); }

    Callbacks callbacks;
    bool prepared = false;
    bool shown = false;
    bool enabled = true;
    bool readOnly = false;
};

// The intercom detail view that notes in the journal each record it is told to show.
class JournalIntercomDetail final : public devices_tabs_test::FakeIntercomDetail {
public:
    explicit JournalIntercomDetail(Journal& journal) : journal_(journal) {}
    void update(const GenericModel* model, int code) override
    {
        FakeIntercomDetail::update(model, code);
        journal_.add("devices.shows(" + fields.name + ")");
    }

private:
    Journal& journal_;
};

class SetupDevicesPage_real : public ::testing::Test {
protected:
    SetupDevicesPage_real()
    {
        views.page = &form;
        views.intercomList = &intercomList;
        views.intercomDetail = &intercomDetail;
        views.ioList = &ioList;
        views.ioDetail = &ioDetail;
        views.onvifList = &onvifList;
        views.onvifAdd = &onvifAdd;
        views.onvifEdit = &onvifEdit;
        SetupPageFactories factories = fakes.factories();
        factories.set<ISetupDevicesCtrl>([this](const SetupPageContext&) {
            std::unique_ptr<ISetupDevicesCtrl> made = makeSetupDevicesPage(views);
            page = made.get();
            return made;
        });
        admin = std::make_unique<TCtrlMainAdmin>(SetupPageFactories::Media(), SetupPageFactories::Thumbnails(),
                                                 std::move(factories));
        admin->init();
        devices = setupDevicesPageCtrl(page);
    }

    // The bar over the pages the setup-mode controller built, with the servers page of the test.
    void startBar()
    {
        admin->fillSettingsBarPages(bar.pages);
        bar.pages.set<ICtrlServers>(&servers);
        bar.clientSettingsChanged = [] { return false; };
        bar.init();
        // The server link is the test's: each packet the page sends goes into the journal.
        page->setPacketSender([this](vms_common::network::TNVPacket* packet) {
            char command[16];
            std::snprintf(command, sizeof command, "%08x", packet->commandId());
            journal.add(std::string("devices.sent(") + command + ")");
            return true;
        });
        page->showPage(true);
        devices->setCurrentTab(SetupDevicesModel::Intercoms);
        vms_common::kova_core::IntercomSettingsList list(true, false);
        list.items->Add(devices_tabs_test::makeIntercom("7", "Door", "10.0.0.7"));
        page->setIntercoms(&list);
        intercomDetail.edit([](auto& f) { f.name = "Gate"; });
        for (bool* flag :
             {&servers.changed, &fakes.profiles->changed, &fakes.serverMacros->changed, &fakes.plugins->changed}) {
            *flag = true;
        }
        bar.setModified(true);
        journal.clear();
    }
    std::vector<std::string> steps() const
    {
        std::vector<std::string> out;
        for (const std::string& call : journal.calls) {
            for (const char* what : {".save", ".commitPendingEdits", ".revert", ".reset(", ".applyEdits",
                                     "devices.sent(", "devices.shows("}) {
                if (call.find(what) != std::string::npos) {
                    out.push_back(call);
                    break;
                }
            }
        }
        return out;
    }

    struct App {
        App() { setup_test::setupTestApp(); }
    } app;
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys{folder};
    Journal journal;
    setup_test::FakeSetupPages fakes{journal};
    setup_test::FakeServers servers{journal};
    DevicesPageFormFake form;
    devices_tabs_test::FakeTabList<vms_common::kova_core::IntercomSettingsList> intercomList;
    JournalIntercomDetail intercomDetail{journal};
    devices_tabs_test::FakeTabList<vms_common::kova_core::AdamIOSettingsList> ioList;
    devices_tabs_test::FakeIODetail ioDetail;
    onvif_audio_test::OnvifListView onvifList;
    onvif_audio_test::OnvifAddForm onvifAdd;
    onvif_audio_test::OnvifEditForm onvifEdit;
    SetupDevicesViews views;
    ISetupDevicesCtrl* page = nullptr;
    SetupDevicesCtrl* devices = nullptr;
    std::unique_ptr<TCtrlMainAdmin> admin;
    SettingsBarCtrl bar;
};

TEST_F(SetupDevicesPage_real, TheSetupModeHoldsAndWiresTheRealController)
{
    ASSERT_NE(page, nullptr);
    ASSERT_NE(devices, nullptr) << "the page the factory made is the real controller's";
    EXPECT_EQ(admin->pages().get<ISetupDevicesCtrl>(), page);
    SettingsBarPages pages;
    admin->fillSettingsBarPages(pages);
    EXPECT_EQ(pages.get<ISetupDevicesCtrl>(), page);
    // The setup-mode controller's init reached the controller: its page is prepared and hidden, and the
    // search of the server's network, the export and pump questions are the setup mode's.
    EXPECT_TRUE(form.prepared);
    EXPECT_FALSE(form.shown);
    EXPECT_TRUE(devices->findDevicesRequest);
    EXPECT_TRUE(devices->cameras().exportInProgress);
    EXPECT_TRUE(devices->cameras().pumpAssigned);
    EXPECT_TRUE(devices->deviceLocationNotifier);
    // The bar's page operations reach the controller's tabs.
    page->showPage(true);
    EXPECT_TRUE(form.shown);
    EXPECT_EQ(page->ctrl().currentTab(), SetupDevicesModel::Cameras);
    devices->setCurrentTab(SetupDevicesModel::Intercoms);
    vms_common::kova_core::IntercomSettingsList list(true, false);
    list.items->Add(devices_tabs_test::makeIntercom("7", "Door", "10.0.0.7"));
    list.items->Add(devices_tabs_test::makeIntercom("8", "Hall", "10.0.0.8"));
    page->setIntercoms(&list);
    EXPECT_EQ(page->ctrl().currentTab(), SetupDevicesModel::Intercoms);
    EXPECT_EQ(page->ctrl().itemCount(), 2);
    page->setPageReadOnly(true);
    EXPECT_TRUE(form.readOnly);
    EXPECT_TRUE(intercomDetail.readOnly);
    page->setIntercoms(nullptr);
    EXPECT_EQ(page->ctrl().itemCount(), 0);
}

// The station table offers every server's cameras in server order and each server's list order, the same
// choices as a merged copy of every camera would give, and no server list empties them.
TEST_F(SetupDevicesPage_real, TheIntercomStationsChooseFromEveryServersCameras)
{
    TKovaServerList servers(true);
    auto* first = new TKovaServer();
    first->serverId = 7;
    auto* second = new TKovaServer();
    second->serverId = 3;
    addServerCamera(*first, 2, "Yard", "10.0.0.2");
    addServerCamera(*first, 1, "Gate", "10.0.0.1");
    addServerCamera(*second, 5, "", "10.0.0.5");  // no name: the address is its display name
    servers.AddServer(first);
    servers.AddServer(second);
    page->setIntercomDevices(&servers);
    const std::vector<std::string> expected{"7 2 uid-7-2 10.0.0.2 Yard", "7 1 uid-7-1 10.0.0.1 Gate",
                                            "3 5 uid-3-5 10.0.0.5 10.0.0.5"};
    EXPECT_EQ(choiceLines(intercomDetail.cameras->deviceList()), expected);
    EXPECT_EQ(choiceLines(intercomDetail.stationTable.stationModel().deviceList()), expected);
    DeviceChoices merged;
    merged.assign(servers.GetAllDeviceSettings());
    EXPECT_EQ(choiceLines(merged), expected);
    page->setIntercomDevices(nullptr);
    EXPECT_EQ(intercomDetail.cameras->deviceList().count(), 0);
    EXPECT_EQ(intercomDetail.stationTable.stationModel().deviceList().count(), 0);
}

TEST_F(SetupDevicesPage_real, TheBarSavesTheDevicesPageAfterTheServersAndBeforeTheProfiles)
{
    startBar();
    ASSERT_TRUE(page->isChanged());
    bar.save();
    // The saved intercom is shown again from what was sent, before the next page saves.
    EXPECT_EQ(steps(), std::vector<std::string>({"servers.save", "devices.sent(401100ca)", "devices.shows(Gate)",
                                                 "profiles.commitPendingEdits", "serverMacros.save", "plugins.save"}));
    EXPECT_FALSE(page->isChanged());
    EXPECT_FALSE(devices->intercoms().isModified());
    EXPECT_FALSE(bar.isModified());
}

TEST_F(SetupDevicesPage_real, CamerasEditsLeftAfterTheSaveAreReportedToTheBar)
{
    startBar();
    devices->cameras().setModified(true);
    bar.save();
    EXPECT_EQ(journal.count("devices.sent(401100ca)"), 1u) << "the intercom tab shown is saved";
    EXPECT_TRUE(page->isChanged()) << "the camera tab still holds edits";
    EXPECT_TRUE(bar.isModified());
    // The bar's next revert still reaches the page.
    bar.revert(false);
    EXPECT_FALSE(bar.isModified());
}

TEST_F(SetupDevicesPage_real, TheBarRevertsTheDevicesPageLastWithTheStoredRecordShown)
{
    startBar();
    bar.revert(false);
    const std::vector<std::string> order = steps();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order, std::vector<std::string>({"serverMacros.revert", "servers.revert", "plugins.revert",
                                               "profiles.revert", "devices.shows(Door)"}));
    EXPECT_EQ(intercomDetail.fields.name, "Door");
    EXPECT_FALSE(page->isChanged());
    EXPECT_FALSE(devices->intercoms().isModified());
    EXPECT_EQ(journal.count("devices.sent(401100ca)"), 0u) << "nothing of the dropped edit goes out";
}

}  // namespace
