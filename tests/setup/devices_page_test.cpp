// The devices page over its four real tab controllers, with recording fakes of the views: tab switches
// that settle unsaved edits with one real question, the duplicate-address question, what save and Cancel
// do on the tab shown, the item count per tab and the unbinding of the server.
#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/setup/devices/setup_devices_ctrl.h"
#include "client/setup/devices/setup_devices_intercoms_ctrl.h"
#include "client/setup/devices/setup_devices_io_devices_ctrl.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "tests/setup/camera_golden_form.h"
#include "tests/setup/devices_tabs_fakes.h"
#include "tests/setup/onvif_audio_fakes.h"

#include "common/base/threads/thread_locks.h"
#include "common/model/discovery/device_description.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/post_recorder.h"
#include "tests/common/scoped_env.h"
#include "tests/peers/recording_devices.h"
#include "tests/peers/recording_server_link.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace devices_tabs_test;
using camera_setup_test::makeCamera;

// Keeps the last state the controller set, and answers searchText and sortKey from fields the
// tests fill in.
class FakeDevicesPage : public ISetupDevicesPageView {
public:
    void update(const GenericModel* model) override
    {
        // Another kind of model, or null, fails the cast and leaves the tab as it was.
        if (const auto* devices = dynamic_cast<const SetupDevicesModel*>(model)) {
            tab = devices->kind;
        }
    }
    void prepare() override { prepared = true; }
    void setShown(bool on) override { shown = on; }
    void setPageEnabled(bool on) override { enabled = on; }
    void setReadOnly(bool on) override { readOnly = on; }
    std::string searchText() const override { return search; }
    int sortKey() const override { return sort; }
    // Writing to search or sort tells nobody, so a test sets the field first and then calls the
    // matching callback itself.
    void setCallbacks(Callbacks given) override { callbacks = std::move(given); }

    Callbacks callbacks;
    std::string search;
    int sort = 0;
    // No tab has this number, so it shows that no devices model has arrived yet.
    int tab = -1;
    bool prepared = false;
    bool shown = false;
    bool enabled = true;
    bool readOnly = false;
};

// The discovery dialog: rows checked by their address as the real one does; exec runs the test's steps
// (the server's answer, the administrator's ticks) and ends with the test's result.
class FakeDiscoveryDialog : public IDeviceDiscoveryDialog {
public:
    // enabled is the address check's verdict when the row was added; checked is the
    // administrator's tick, which needs a fresh verdict as well.
    struct Row {
        std::string address;
        int kind = 0;
        bool enabled = true;
        bool checked = false;
    };
    void prepare() override {}
    void setShown(bool on) override { open = on; }
    void setCallbacks(Callbacks given) override { callbacks = std::move(given); }
    int exec() override
    {
        open = true;
        // Rows of an earlier run are dropped before the steps run, so the row numbers a test uses
        // start at 0 each time.
        rows.clear();
        searching = true;
        // Stands in for the modal loop: what the test does here happens while the caller is still
        // waiting inside exec.
        if (whileOpen) {
            whileOpen();
        }
        // If closeRejected ran during the steps, open is already false and exec returns 0,
        // whatever result the test had set.
        const bool wasOpen = open;
        open = false;
        return wasOpen ? result : 0;
    }
    bool isOpen() const override { return open; }
    // Counted, so that a close by the controller can be told from exec simply ending, which also
    // clears open.
    void closeRejected() override
    {
        open = false;
        ++rejected;
    }
    void clearRows() override { rows.clear(); }
    void showSearching() override { searching = true; }
    void addRow(const vms_common::kova_core::TDeviceDescription& device) override
    {
        bool ok = true;
        // ok goes in as true and the callback clears it to refuse. The last argument false keeps
        // the check quiet; with true a refusal is also shown in a message box.
        callbacks.addressCheck(device.ipAddress, ok, false);
        rows.push_back(Row{device.ipAddress, device.kind, ok, false});
    }
    void finishSearching() override { searching = false; }
    // Addresses come back in row order, and the tests expect the add packets in that same order.
    std::vector<std::string> checkedAddresses() const override
    {
        std::vector<std::string> out;
        for (const Row& row : rows) {
            if (row.checked) {
                out.push_back(row.address);
            }
        }
        return out;
    }
    // The administrator ticks a row; a refused address leaves it unchecked.
    void check(size_t row)
    {
        bool ok = true;
        // The address is checked again at the tick, because the lists may have changed since the
        // row was added. An index past the last row throws.
        callbacks.addressCheck(rows.at(row).address, ok, false);
        // Both verdicts must agree: a row refused when it was added stays unticked even if its
        // address passes now.
        rows.at(row).checked = ok && rows.at(row).enabled;
    }

    Callbacks callbacks;
    std::vector<Row> rows;
    std::function<void()> whileOpen;
    int result = 1;
    bool open = false;
    bool searching = false;
    int rejected = 0;
};

// The shared ground of the tests below: the real page controller with its real tab controllers,
// fake views, and a recorder in place of the server connection.
class DevicesPage : public TabsFixture {
protected:
    DevicesPage()
        : cameraList(log), cameraDetail(log), vca(log), dorsk(log), privacy(log), configObjects(log), groups(log),
          serverCameras(true, true)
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
        devices = std::make_unique<SetupDevicesCtrl>(views);
        // The callbacks are in place before init, so reports made during start-up are recorded
        // too. Tests therefore look at the last report or compare counts.
        devices->onChanged = [this](bool on) { changes.push_back(on); };
        devices->onTabShown = [this] { ++tabsShown; };
        devices->setSendPacket(recorder());
        devices->init();
        devices->cameras().setServerId(42);
    }

    // Cameras of server 42, the first one picked.
    void cameras(std::vector<vms_common::kova_core::TDeviceSettings*> records)
    {
        // The fake list needs its rows before the pick below. The records are still used after
        // add, and front() needs at least one of them, so do not call this with an empty vector.
        for (auto* camera : records) {
            cameraList.rows.push_back(camera->CameraUid->getText());
            serverCameras.add(camera);
        }
        // This list is a fixture member, so the pointer handed over stays valid for the whole
        // test; a second call adds to the same list.
        devices->cameras().setDeviceList(&serverCameras);
        cameraList.pick(records.front()->CameraUid->getText());
    }
    void intercoms(std::vector<IntercomSettings*> records)
    {
        // The list ends with this helper while tests go on reading its records through the
        // controller, so setList must take what it needs before it returns.
        IntercomSettingsList list(true, false);
        for (IntercomSettings* record : records) {
            list.items->Add(record);
        }
        devices->intercoms().setList(&list);
    }
    void modules(std::vector<AdamIOSettings*> records)
    {
        // A local list under the same rule as the intercoms': nothing may hold on to its address
        // after setList.
        AdamIOSettingsList list(true, false);
        for (AdamIOSettings* record : records) {
            list.items->Add(record);
        }
        devices->ioDevices().setList(&list);
    }

    camera_setup_test::CallLog log;
    FakeDevicesPage page;
    FakeDiscoveryDialog discovery;
    camera_setup_test::FakeCameraList cameraList;
    camera_setup_test::FakeCameraDetail cameraDetail;
    camera_setup_test::FakeGeoLocation geo;
    camera_setup_test::FakeVca vca;
    camera_setup_test::FakeDorsk dorsk;
    camera_setup_test::FakePrivacy privacy;
    camera_setup_test::FakeConfigObjects configObjects;
    camera_setup_test::FakeDeviceGroups groups;
    camera_setup_test::FakePreviews previews{log};
    FakeTabList<IntercomSettingsList> intercomList;
    FakeIntercomDetail intercomDetail;
    FakeTabList<AdamIOSettingsList> ioList;
    FakeIODetail ioDetail;
    onvif_audio_test::OnvifListView onvifList;
    onvif_audio_test::OnvifAddForm onvifAdd;
    onvif_audio_test::OnvifEditForm onvifEdit;
    vms_common::kova_core_client::TDeviceSettingsList serverCameras;
    // Declared after the views and the camera list, so it is destroyed before the objects it
    // points to.
    std::unique_ptr<SetupDevicesCtrl> devices;
    std::vector<bool> changes;
    int tabsShown = 0;
};

TEST_F(DevicesPage, InitPreparesThePageAndShowingOpensTheCameraTab)
{
    EXPECT_TRUE(page.prepared);
    // The page is told its tab during init, before it is shown: tab has left its starting value of
    // -1.
    EXPECT_EQ(page.tab, 0);
    EXPECT_FALSE(page.shown);
    devices->setActive(true);
    EXPECT_TRUE(page.shown);
    EXPECT_TRUE(devices->cameras().isActive());
    EXPECT_FALSE(devices->intercoms().isActive());
    // Intercoms has the number 2 on the page, which is the value checked here and in the discovery
    // tests.
    devices->setCurrentTab(SetupDevicesModel::Intercoms);
    EXPECT_EQ(page.tab, 2);
    EXPECT_FALSE(devices->cameras().isActive());
    EXPECT_TRUE(devices->intercoms().isActive());
    // The switch is reported once; neither init nor the first showing counts as a switch.
    EXPECT_EQ(tabsShown, 1);
    devices->setActive(false);
    EXPECT_FALSE(devices->intercoms().isActive());
    // Showing the page again brings back the tab that was open when it was hidden, not the camera
    // tab.
    devices->setActive(true);
    EXPECT_TRUE(devices->intercoms().isActive());
}

// One answer to the save question and the number of packets it must lead to.
struct DevicesSwitchCase {
    QMessageBox::StandardButton answer;
    size_t packets;
};

// Runs the same body once per answer, so both ways out of the question are held to the same end
// state.
class DevicesPageSwitch : public DevicesPage, public ::testing::WithParamInterface<DevicesSwitchCase> {};

TEST_P(DevicesPageSwitch, LeavingATabWithIntercomEditsAsksOnceAndSwitchesEitherWay)
{
    devices->setActive(true);
    devices->setCurrentTab(SetupDevicesModel::Intercoms);
    intercoms({makeIntercom("7", "Door", "10.0.0.7")});
    intercomDetail.edit([](auto& f) { f.name = "Door 2"; });
    ASSERT_TRUE(devices->isChanged());
    // The question is asked and answered inside setCurrentTab, so the answer has to be queued
    // beforehand.
    boxes.answerNext(GetParam().answer);
    devices->setCurrentTab(SetupDevicesModel::IoDevices);
    // The whole list of texts is compared, so a second question during the same switch would fail
    // here.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Settings have changed, save these settings?"}));
    // Yes sends the one changed intercom, No sends nothing.
    EXPECT_EQ(sent.size(), GetParam().packets);
    EXPECT_TRUE(devices->ioDevices().isActive());
    // No has to drop the edit as well; if it stayed, the next switch would ask about it again.
    EXPECT_FALSE(devices->intercoms().isModified());
    EXPECT_EQ(changes.back(), false);
}

INSTANTIATE_TEST_SUITE_P(Answers, DevicesPageSwitch,
                         ::testing::Values(DevicesSwitchCase{QMessageBox::No, 0},
                                           DevicesSwitchCase{QMessageBox::Yes, 1}));

TEST_F(DevicesPage, SevenDuplicatesAreNamedFiveTimesAndNoSavesNothing)
{
    std::vector<vms_common::kova_core::TDeviceSettings*> records;
    // Eight cameras share one address: the first and seven duplicates of it, more than the text
    // will list.
    for (int id = 1; id <= 8; ++id) {
        records.push_back(makeCamera(id, "Cam " + std::to_string(id), "10.0.0.5"));
    }
    devices->setActive(true);
    cameras(records);
    const std::string text = devices->duplicateAddressText();
    std::vector<std::string> listed;
    size_t start = 0;
    // Cuts the text at each line break. What follows the last break is not looked at, and that is
    // just the closing question, so no list entry is missed.
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        // rfind with position 0 can match at the start alone, which makes it a test for the prefix
        // "- ".
        if (line.rfind("- ", 0) == 0) {
            listed.push_back(line);
        }
    }
    EXPECT_EQ(listed.size(), 5u);
    EXPECT_EQ(text.rfind("The following device(s) in your devicelist already have the same IP-address:\n- ", 0), 0u);
    // 43 is the length of the expected ending, two line breaks and 41 characters, and has to
    // change with the wording.
    EXPECT_EQ(text.substr(text.size() - 43), "\n\nAre you sure you want to add another one?");

    // A copy arms the check: its save asks first, and No sends nothing.
    devices->copyDevice();
    ASSERT_TRUE(devices->cameras().check().duplicateAddressCheck());
    // The form is filled as a whole, then given the shared address. The empty edit below changes
    // no value; it just reports the form as edited, so that there is something to save.
    cameraDetail.form = camera_setup_test::settingsGoldenForm();
    cameraDetail.form.address = "10.0.0.5";
    cameraDetail.edit(devices->cameras(), [](CameraDetailValues&) {});
    boxes.answerNext(QMessageBox::No);
    devices->saveActivePage();
    ASSERT_EQ(boxes.texts.size(), 1u);
    // The question before the save carries the list of names, not just a general warning.
    EXPECT_NE(boxes.texts[0].find("- Cam "), std::string::npos);
    EXPECT_TRUE(sent.empty());
}

TEST_F(DevicesPage, SavingTheIntercomTabStillReportsTheCamerasEdits)
{
    devices->setActive(true);
    devices->setCurrentTab(SetupDevicesModel::Intercoms);
    intercoms({makeIntercom("7", "Door", "10.0.0.7")});
    // The camera edit is set directly, since its tab is not the one shown and its form is not
    // touched.
    devices->cameras().setModified(true);
    intercomDetail.edit([](auto& f) { f.name = "Door 2"; });
    // The result tells whether edits remain on any tab, not whether the save worked: true here
    // because of the camera, false at the end when nothing is left.
    EXPECT_TRUE(devices->saveActivePage());
    ASSERT_EQ(sent.size(), 1u);
    // Saving a known device uses 0x401100CA; the adds in the tests further down use 0x401100C9.
    EXPECT_EQ(sent[0].command, 0x401100CAu);
    EXPECT_FALSE(devices->intercoms().isModified());
    devices->cameras().setModified(false);
    intercomDetail.edit([](auto& f) { f.name = "Door 3"; });
    EXPECT_FALSE(devices->saveActivePage());
}

TEST_F(DevicesPage, TheItemCountIsTheShownTabs)
{
    EXPECT_EQ(devices->itemCount(), 0);  // no tab shown
    // The records are loaded while no tab is shown, so the controllers have to take their lists
    // without being active.
    cameras({makeCamera(1, "A", "10.0.0.1"), makeCamera(2, "B", "10.0.0.2")});
    intercoms({makeIntercom("7", "Door", "10.0.0.7")});
    modules({makeModule(1, "M1", "10.0.1.1"), makeModule(2, "M2", "10.0.1.2"), makeModule(3, "M3", "10.0.1.3")});
    devices->setActive(true);
    // Each tab holds a different number of records, 2, 1, 3 and 0, so a count taken from the wrong
    // tab shows up.
    EXPECT_EQ(devices->itemCount(), 2);
    devices->setCurrentTab(SetupDevicesModel::Intercoms);
    EXPECT_EQ(devices->itemCount(), 1);
    devices->setCurrentTab(SetupDevicesModel::IoDevices);
    EXPECT_EQ(devices->itemCount(), 3);
    devices->setCurrentTab(SetupDevicesModel::OnvifAudioDevices);
    EXPECT_EQ(devices->itemCount(), 0);  // no REST repository before a login
}

TEST_F(DevicesPage, CancelShowsTheStoredValuesAgainWithoutAChangeReport)
{
    devices->setActive(true);
    devices->setCurrentTab(SetupDevicesModel::Intercoms);
    intercoms({makeIntercom("7", "Door", "10.0.0.7")});
    intercomDetail.edit([](auto& f) {
        f.name = "Changed";
        f.address = "10.0.0.77";
    });
    ASSERT_TRUE(devices->isChanged());
    // The edit itself was reported, so the count is taken after it; Cancel must then add no report
    // of its own.
    const size_t reports = changes.size();
    devices->clearChanged();
    EXPECT_FALSE(devices->isChanged());
    EXPECT_FALSE(devices->intercoms().isModified());
    EXPECT_EQ(intercomDetail.fields.name, "Door");
    EXPECT_EQ(intercomDetail.fields.address, "10.0.0.7");
    EXPECT_EQ(changes.size(), reports);
    // Nothing of the dropped edit goes out with the next save.
    intercomDetail.edit([](auto& f) { f.blockNumber = "02"; });
    ASSERT_TRUE(devices->saveActivePage() == false);
    ASSERT_EQ(sent.size(), 1u);
    // The text sent is read back into a fresh record: the name is the stored "Door" again, and the
    // block number comes from the edit made after Cancel.
    IntercomSettings back;
    back.fromIniText(sent[0].text);
    EXPECT_EQ(back.deviceName, "Door");
    EXPECT_EQ(back.blockNumber, "02");

    // The save has left the intercoms without edits, so this switch asks nothing and no answer is
    // queued.
    devices->setCurrentTab(SetupDevicesModel::IoDevices);
    modules({makeModule(1, "M1", "10.0.1.1")});
    ioDetail.edit([](auto& f) { f.name = "Other"; });
    devices->clearChanged();
    EXPECT_EQ(ioDetail.fields.name, "M1");
    EXPECT_FALSE(devices->ioDevices().isModified());
}

TEST_F(DevicesPage, CancelOnTheCameraTabShowsTheStoredCameraAndRevertsTheMasks)
{
    devices->setActive(true);
    cameras({makeCamera(1, "A", "10.0.0.1"), makeCamera(2, "B", "10.0.0.2")});
    cameraDetail.form.name = "Edited";
    cameraDetail.edit(devices->cameras(), [](CameraDetailValues& v) { v.name = "Edited"; });
    ASSERT_TRUE(devices->cameras().isModified());
    // The camera may have been shown before, so the test compares with a count taken now instead
    // of a fixed number.
    const size_t shows = log.count("detail.show 1");
    devices->clearChanged();
    // One more show proves that the stored values were put into the form again, not merely that
    // the edited mark was cleared.
    EXPECT_EQ(log.count("detail.show 1"), shows + 1);
    EXPECT_EQ(cameraDetail.form.name, "A");
    EXPECT_FALSE(cameraDetail.isEdited());
    EXPECT_FALSE(devices->cameras().isModified());
    EXPECT_FALSE(devices->isChanged());
}

TEST_F(DevicesPage, SearchAndSortGoToTheShownTab)
{
    devices->setActive(true);
    devices->setCurrentTab(SetupDevicesModel::IoDevices);
    modules({makeModule(1, "B", "10.0.10.1"), makeModule(2, "A", "10.0.0.9"), makeModule(3, "C", "10.1.0.1")});
    page.sort = 1;
    page.callbacks.sortChosen();
    EXPECT_EQ(ioList.rows, (std::vector<std::string>{"A", "B", "C"}));
    page.search = "10.1";
    // The sort chosen earlier still holds; the search just removes A, whose address lacks "10.1".
    page.callbacks.searchChanged();
    EXPECT_EQ(ioList.rows, (std::vector<std::string>{"B", "C"}));
    // A click reported by the page leads to the same switch as a call of setCurrentTab.
    page.callbacks.tabClicked(SetupDevicesModel::Intercoms);
    EXPECT_TRUE(devices->intercoms().isActive());
}

TEST_F(DevicesPage, UnbindingTheServerClosesAnOpenDiscoveryAsRejectedAndEmptiesTheTabs)
{
    intercoms({makeIntercom("7", "Door", "10.0.0.7")});
    modules({makeModule(1, "M1", "10.0.1.1")});
    // Set by hand, since going through exec would close the dialog again before clearServer could
    // meet it open.
    discovery.open = true;
    devices->clearServer();
    EXPECT_EQ(discovery.rejected, 1);
    EXPECT_FALSE(discovery.open);
    // The records came through setList and not from a server, yet unbinding empties them all the
    // same.
    EXPECT_EQ(devices->intercoms().list().items->Count(), 0);
    EXPECT_EQ(devices->ioDevices().list().items->Count(), 0);
    devices->clearServer();
    EXPECT_EQ(discovery.rejected, 1);  // a closed dialog is left alone
}

TEST_F(DevicesPage, ConnectionStateEnablesTheDetailViewsWithRecords)
{
    intercoms({makeIntercom("7", "Door", "10.0.0.7")});
    // A detail view needs both a connection and at least one record: the intercom view is enabled,
    // the module view without records is not.
    devices->setConnected(true);
    EXPECT_TRUE(intercomDetail.enabled);
    EXPECT_FALSE(ioDetail.enabled);  // no modules
    EXPECT_TRUE(page.enabled);
    devices->setConnected(false);
    EXPECT_FALSE(intercomDetail.enabled);
    EXPECT_FALSE(page.enabled);
    // Read-only is passed on while the page is disconnected, and to the module view that has no
    // records, so it does not depend on the enabled state.
    devices->setReadOnly(true);
    EXPECT_TRUE(page.readOnly);
    EXPECT_TRUE(intercomDetail.readOnly);
    EXPECT_TRUE(ioDetail.readOnly);
}

// ---- Devices found on the server's network

vms_common::kova_core::TDeviceDescription* discovered(int kind, const std::string& address, const std::string& brand,
                                                      const std::string& model, const std::string& driver)
{
    // kind is a number: 1 for a camera, 2 for an intercom server, 3 for an I/O module. The model
    // text goes into type, so type does not tell the kind.
    auto* device = new vms_common::kova_core::TDeviceDescription();
    device->kind = kind;
    device->ipAddress = address;
    device->deviceBrand = brand;
    device->type = model;
    device->driver = driver;
    return device;
}

// Binds the page to a server object that has no connection: its lists are filled by hand and
// packets still go to the recorder.
class DevicesDiscovery : public DevicesPage {
protected:
    DevicesDiscovery()
    {
        // The section name is matched with the driver including its case. The Pelco section sets
        // no ports, and its capital letter matters to the test with the lower-case driver.
        vexor::test::writeFile(
            keyFolder.file("devicedefaults.ini"),
            "[Verint]\r\nUser=admin\r\nPassword=t3st-pass\r\nCameraPort=5510\r\nStreamPort=80\r\n\r\n"
            "[Pelco]\r\nUser=admin\r\nPassword=pelco-pass\r\n\r\n");
        devices->driverDefaultsPath = keyFolder.file("devicedefaults.ini");
        // Searching is reduced to a counter; the results are supplied by reportFound.
        devices->findDevicesRequest = [this] { ++searches; };
        // The settings bar shows the page again when told that another tab is shown.
        devices->onTabShown = [this] { devices->setActive(true); };
        server.Lists().intercoms->items->Add(makeIntercom("7", "Door", "10.0.0.7"));
        server.Lists().ioDevices->items->Add(makeModule(1, "M1", "10.0.0.8"));
        devices->setServer(&server);
        devices->setActive(true);
    }
    // Plays the part of the server's reply: the devices enter its list, then the page is told to
    // show it. Nothing is cleared here, so the devices of several calls add up.
    void reportFound(std::vector<vms_common::kova_core::TDeviceDescription*> found)
    {
        for (auto* device : found) {
            server.Lists().discoveredDevices->Add(device);
        }
        devices->showDiscoveredDevices();
    }

    vms_common::kova_core_client::TKovaServer server;
    int searches = 0;
};

TEST_F(DevicesDiscovery, ThreeCheckedRowsSendThreeAddsAndLeaveTheIntercomTabShown)
{
    // Both tests of this fixture that decipher a camera's text ask for this program first.
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    // These steps run inside findDevices, while the dialog is open, so they have to be set before
    // it is called.
    discovery.whileOpen = [this] {
        reportFound({discovered(1, "10.0.0.3", "Verint", "S5110", "Verint"),
                     discovered(3, "10.0.0.4", "Adam", "6050", ""), discovered(2, "10.0.0.5", "GE300", "", "")});
        // A failed ASSERT leaves this lambda but not the test, so the checks after findDevices
        // still run.
        ASSERT_FALSE(discovery.searching);
        ASSERT_EQ(discovery.rows.size(), 3u);
        for (size_t row = 0; row < 3; ++row) {
            discovery.check(row);
        }
    };
    devices->findDevices();
    EXPECT_EQ(searches, 1);
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& packet : sent) {
        EXPECT_EQ(packet.command, 0x401100C9u);
    }
    // A camera's add carries one field more than the others, 0x40110151 with -1; the field
    // 0x40110005 holds the kind in all three.
    EXPECT_EQ(sent[0].fieldIds, (std::vector<uint32_t>{0x40110014, 0x40110005, 0x40110151}));
    EXPECT_EQ(sent[0].ints.at(0x40110005), 1);
    EXPECT_EQ(sent[0].ints.at(0x40110151), -1);
    EXPECT_EQ(sent[1].fieldIds, (std::vector<uint32_t>{0x40110014, 0x40110005}));
    EXPECT_EQ(sent[1].ints.at(0x40110005), 3);
    EXPECT_EQ(sent[2].ints.at(0x40110005), 2);
    // The camera's text has to be deciphered before it can be compared; the module's and the
    // intercom's below are parsed as they were sent.
    EXPECT_EQ(decipher(sent[0].text),
              vexor::test::readFile(vexor::test::dataDir() + "/setup/new_camera_verint.golden"));
    AdamIOSettings module;
    module.fromIniText(sent[1].text);
    // Discovery gives no name, so the address serves as one, for the intercom too.
    EXPECT_EQ(module.getDeviceName(), "10.0.0.4");
    EXPECT_EQ(module.getDeviceType(), "6050");
    IntercomSettings intercom;
    intercom.fromIniText(sent[2].text);
    EXPECT_EQ(intercom.deviceName, "10.0.0.5");
    EXPECT_EQ(intercom.ipAddress, "10.0.0.5");
    // An intercom's type is taken from the brand, as its model is empty here, while the module's
    // type above came from its model "6050".
    EXPECT_EQ(intercom.deviceType, "GE300");
    // The test supplies no port, so 17600 is filled in while the intercom is added.
    EXPECT_EQ(intercom.port, 17600);
    // The rows are added in the order camera, module, intercom, and the tab of the last one stays
    // shown.
    EXPECT_EQ(devices->currentTab(), SetupDevicesModel::Intercoms);
    EXPECT_EQ(page.tab, 2);
    EXPECT_TRUE(devices->intercoms().isActive());
    EXPECT_TRUE(intercomDetail.enabled);
    // The password from the defaults file goes into the camera's text, and it must not appear in
    // any log line on the way.
    for (const vexor::test::RecordingLogSink::Line& line : sink->lines()) {
        EXPECT_EQ(line.text.find("t3st-pass"), std::string::npos) << line.text;
    }
}

TEST_F(DevicesDiscovery, ALowerCasePelcoGetsNoDefaults)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    // The brand is "Pelco" but the driver is "pelco". The driver picks the section, and in this
    // spelling it finds none.
    reportFound({discovered(1, "10.0.0.3", "Pelco", "Sarix", "pelco")});
    devices->addDiscoveredDevice("10.0.0.3", true);
    ASSERT_EQ(sent.size(), 1u);
    const std::string plain = decipher(sent[0].text);
    // Each line ends with its break, so the whole value is compared: "value=" followed by a break
    // matches an empty value and not "admin". Without a section, both ports are 80.
    for (const char* line :
         {"name=CameraType;value=pelco\n", "name=CameraAdminName;value=\n", "name=CameraAdminPassword;value=\n",
          "name=CameraPort;value=80\n", "name=CameraStreamPort;value=80\n"}) {
        EXPECT_NE(plain.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(plain.find("DomePresetList"), std::string::npos);
    EXPECT_EQ(devices->currentTab(), SetupDevicesModel::Cameras);
}

TEST_F(DevicesDiscovery, AnIntercomsOrModulesAddressIsRefusedACamerasIsNot)
{
    // The camera shares its address with the third device found. A camera's duplicate is a matter
    // for the question before saving, not for a refusal in the dialog.
    cameras({makeCamera(1, "Yard", "10.0.0.9")});
    reportFound({discovered(2, "10.0.0.7", "GE300", "", ""), discovered(3, "10.0.0.8", "Adam", "6050", ""),
                 discovered(1, "10.0.0.9", "Axis", "P1", "Axis"), discovered(1, "0.0.0.0", "Axis", "P1", "Axis")});
    ASSERT_EQ(discovery.rows.size(), 4u);
    EXPECT_FALSE(discovery.rows[0].enabled);
    EXPECT_FALSE(discovery.rows[1].enabled);
    EXPECT_TRUE(discovery.rows[2].enabled);
    EXPECT_FALSE(discovery.rows[3].enabled);
    discovery.check(0);
    EXPECT_FALSE(discovery.rows[0].checked);

    // With true as the last argument the refusal is shown, so an answer must be waiting. The
    // earlier quiet checks left no box, and the comparison below finds exactly one.
    boxes.answerNext(QMessageBox::Ok);
    bool ok = true;
    devices->validateDeviceAddress("10.0.0.7", ok, true);
    EXPECT_FALSE(ok);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Incorrect device address: 10.0.0.7\nAddress is not unique."}));
}

TEST_F(DevicesDiscovery, ADiscoveredTextWithALineBreakIsNotAddedAndAGoneAddressIsSkipped)
{
    // Settings go out one per line, so this brand would be read as a brand and a second CameraPort
    // setting. Such a device is refused as a whole instead of being sent with a changed text.
    reportFound({discovered(1, "10.0.0.3", "Axis\nname=CameraPort;value=1", "P1", "Axis")});
    devices->addDiscoveredDevice("10.0.0.3", true);
    // No device with this address is in the list: the call returns without a packet.
    devices->addDiscoveredDevice("10.0.0.99", true);
    EXPECT_TRUE(sent.empty());
    bool logged = false;
    for (const vexor::test::RecordingLogSink::Line& line : sink->lines()) {
        // Other lines may be logged as well, so one match anywhere is enough.
        logged = logged || line.text.find("line break or NUL") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST_F(DevicesDiscovery, ARejectedDialogAddsNothingAndWithoutAServerNothingHappens)
{
    // The row is ticked all the same, which shows that the dialog's result decides and not the
    // tick.
    discovery.result = 0;
    discovery.whileOpen = [this] {
        reportFound({discovered(2, "10.0.0.5", "GE300", "", "")});
        discovery.check(0);
    };
    devices->findDevices();
    EXPECT_TRUE(sent.empty());
    devices->searchAgain();
    // One request came from findDevices and one from searchAgain, which also empties the rows and
    // shows the search as running.
    EXPECT_EQ(searches, 2);
    EXPECT_TRUE(discovery.searching);
    EXPECT_TRUE(discovery.rows.empty());

    devices->clearServer();
    // The server object lives on after the unbinding and even gets a new device; the page must no
    // longer look at it.
    server.Lists().discoveredDevices->Add(discovered(2, "10.0.0.6", "GE300", "", ""));
    devices->showDiscoveredDevices();
    EXPECT_TRUE(discovery.rows.empty());
    devices->addDiscoveredDevice("10.0.0.6", true);
    EXPECT_TRUE(sent.empty());
}

// The server's network thread replaces its discovered, intercom and I/O lists (each under its write lock)
// while the page reads them: every read sees a whole list, never a partial one.
TEST_F(DevicesDiscovery, TheServersListsAreReadWholeWhileItsNetworkThreadReplacesThem)
{
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread network([this, &stop, &rounds] {
        for (int round = 0; !stop.load(); ++round) {
            {
                // Each lock has a block of its own and is released before the next is taken, so
                // this thread does not hold two of them at once.
                kova::TWriteLocker writer(*server.Lists().discoveredDevices->lock);
                // Between Clear and the last Add the list holds 0, 1 or 2 devices. A reader that
                // skipped the lock could see that, and the check for three rows would fail.
                server.Lists().discoveredDevices->Clear();
                for (int i = 0; i < 3; ++i) {
                    server.Lists().discoveredDevices->Add(
                        discovered(2, "10.1.0." + std::to_string(i + 1), "GE300", "", std::to_string(round)));
                }
            }
            {
                kova::TWriteLocker writer(*server.Lists().intercoms->lock);
                server.Lists().intercoms->clear();
                server.Lists().intercoms->items->Add(makeIntercom("7", "Door", "10.0.0.7"));
                // A second intercom, where the fixture started with one: a count of 2 shows that
                // the page took a replaced list.
                server.Lists().intercoms->items->Add(makeIntercom("8", "Gate", "10.0.0.9"));
            }
            {
                kova::TWriteLocker writer(*server.Lists().ioDevices->lock);
                server.Lists().ioDevices->clear();
                server.Lists().ioDevices->items->Add(makeModule(1, "M1", "10.0.0.8"));
            }
            // Counted after all three lists are done, so a count of 1 means that each of them has
            // been replaced once.
            rounds.fetch_add(1);
        }
    });
    // The first lists exist before the reads start.
    while (rounds.load() == 0) {
        std::this_thread::yield();
    }
    // Reads go on until the network thread has replaced the lists a number of times.
    for (int i = 0; i < 300 || rounds.load() < 20; ++i) {
        devices->showDiscoveredDevices();
        ASSERT_EQ(discovery.rows.size(), 3u);
        bool ok = true;
        // The module with this address is in each version of the list, so the address is refused
        // in any round, unless the list is read half filled.
        devices->validateDeviceAddress("10.0.0.8", ok, false);
        EXPECT_FALSE(ok);
        // Binding the same server again copies its lists into the tabs anew, which is the read
        // being tried here.
        devices->setServer(&server);
        EXPECT_EQ(devices->intercoms().list().items->Count(), 2);
        EXPECT_EQ(devices->ioDevices().list().items->Count(), 1);
    }
    // The flag must be set before the join, or the thread's loop would not end. The join comes
    // before the fixture, whose server the thread uses, is taken down.
    stop = true;
    network.join();
    EXPECT_GE(rounds.load(), 20);
}

// ---- Against the recording-server stand-in

vexor::test::NvRecordingServer::Options devicesRoadOptions()
{
    vexor::test::NvRecordingServer::Options options;
    // The name "op" and the id "uid-1" are the ones the session logs in with in SetUp; the
    // password is stored as a hash.
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

// A real session logged in to the stand-in, which reports camera 1, intercom 7 and module 1, keeps the
// modules and records the device commands it gets with their texts deciphered by its own site set.
class DevicesRoad_peer : public DevicesPage {
protected:
    void SetUp() override
    {
        using namespace std::chrono_literals;
        // The same number the base fixture gives the cameras' controller as server id.
        link.state.uniqueId = "42";
        link.state.intercoms = {7};
        link.state.ioModules = {{1, "M1", "6050", "10.0.0.8", "Hall", true}};
        link.answerStartupRequests();
        // Hands the module list to the part that carries out device commands, so adds and deletes
        // change it.
        standinDevices.keepModules(link.state.ioModules);
        session = std::make_unique<vms_common::kova_core_client::TKovaServer>();
        session->SetHost("127.0.0.1");
        session->SetPorts(server.commandPort(), server.streamPort());
        session->SetClientIdentity(77, "Test desk");
        session->Connection().Client().setConnectTimeoutMs(15000);
        // A fatal failure in SetUp skips the test body, so the tests can rely on a session that is
        // logged in.
        ASSERT_TRUE(
            session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                          vms_common::network::NVMessageClient::LoggedIn));
        session->Commands().SendStartupRequest(vms_common::kova_core_client::KovaServerCommands::StartupServerSettings);
        // Each request is followed by a wait for its list, so both lists are there when setServer
        // reads them. The number is a total since the start: a test waiting for the next module
        // list asks for 2.
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostIntercomList, 1, 15s));
        session->Commands().SendStartupRequest(vms_common::kova_core_client::KovaServerCommands::StartupIoDeviceList);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostIoDeviceList, 1, 15s));
        devices->setSendPacket(
            [this](vms_common::network::TNVPacket* packet) { session->Connection().SendPacket(packet); });
        devices->setServer(session.get());
        devices->setActive(true);
    }
    void TearDown() override
    {
        if (session) {
            session->Connection().Stop();
        }
    }

    // Stands first because members are built in this order: the variable has to be set before the
    // server starts and the session connects, and it is restored after both are gone.
    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
    vexor::test::PostRecorder posts;
    vexor::test::NvRecordingServer server{devicesRoadOptions()};
    vexor::test::RecordingServerLink link{server};
    // Holds one camera with id 1, the id that the intercom and module deletes carry below.
    vexor::test::RecordingDevices standinDevices{server, {{1, {{"CameraName", "Gate"}}}}};
    std::unique_ptr<vms_common::kova_core_client::TKovaServer> session;
};

// A module added on the page is kept by the server, which sends its list again: the session counts two
// modules and the page's row shows the added one by its name. A module's or an intercom's delete that
// carries camera 1's id leaves the camera alone.
TEST_F(DevicesRoad_peer, AnAddedModuleIsInTheServersListAndADeleteOfAnotherKindKeepsTheCamera)
{
    using namespace std::chrono_literals;
    devices->setCurrentTab(SetupDevicesModel::IoDevices);
    ASSERT_EQ(ioList.rows, (std::vector<std::string>{"M1"}));
    // Starts a new module; the edit fills it in, and nothing is sent before the save.
    devices->addDevice();
    ioDetail.edit([](auto& f) {
        f.name = "Yard relays";
        f.address = "10.0.0.9";
        f.type = "6060";
        f.location = "Yard";
    });
    devices->saveActivePage();
    ASSERT_TRUE(standinDevices.waitForCommands(1, 15s));
    EXPECT_EQ(standinDevices.commands()[0].kind, 3);
    // The second list since the start, sent by the server after the add. Without the wait the
    // count below could still be 1.
    ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostIoDeviceList, 2, 15s));
    EXPECT_EQ(session->Lists().GetIoDeviceCount(), 2);
    const std::vector<vexor::test::RecordingServerLink::IoModule> kept = standinDevices.modules();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].id, 2);
    EXPECT_EQ(kept[1].name, "Yard relays");
    EXPECT_EQ(kept[1].address, "10.0.0.9");
    EXPECT_EQ(kept[1].type, "6060");
    EXPECT_EQ(kept[1].location, "Yard");
    // Polling was not set in the form, so it is on for a new module unless changed.
    EXPECT_TRUE(kept[1].polling);
    // The page takes the server's list as the devices page does on its message.
    devices->setServer(session.get());
    EXPECT_EQ(ioList.rows, (std::vector<std::string>{"M1", "Yard relays"}));

    // The packets are built by hand, so the id 1 can be sent with a kind that has no such device.
    // Kind 3 goes first and must find module 1, kind 2 must find nothing.
    for (const int32_t kind : {3, 2}) {
        vms_common::network::TNVPacket removal(0x401100CF);
        const int32_t id = 1;
        // Both fields are given by address with a length of 4 bytes, the size of int32_t, which is
        // why id is a variable.
        removal.addField(0x110003, &id, 4, vms_common::network::NVKind::Field);
        removal.addField(0x40110005, &kind, 4, vms_common::network::NVKind::Field);
        session->Connection().SendPacket(&removal);
    }
    // Three in total: the add from the page and the two deletes.
    ASSERT_TRUE(standinDevices.waitForCommands(3, 15s));
    const std::vector<vexor::test::RecordingDevices::Command> commands = standinDevices.commands();
    EXPECT_TRUE(commands[1].applied) << "module 1 is deleted";
    EXPECT_FALSE(commands[2].applied) << "no intercom has id 1";
    // The camera has id 1 too, so a delete that ignored the kind would have removed it.
    ASSERT_EQ(standinDevices.devices().size(), 1u);
    EXPECT_EQ(standinDevices.setting(1, "CameraName"), std::optional<std::string>("Gate"));
    ASSERT_EQ(standinDevices.modules().size(), 1u);
    EXPECT_EQ(standinDevices.modules()[0].name, "Yard relays");
}

TEST_F(DevicesRoad_peer, ACopiedIntercomReachesTheServerOnceWithoutStationsAndADeletedModuleAsKind3)
{
    using namespace std::chrono_literals;
    devices->setCurrentTab(SetupDevicesModel::Intercoms);
    ASSERT_EQ(intercomList.rows, (std::vector<std::string>{"Door 7"}));
    // The copy keeps the values of "Door 7"; the edit after it changes the address alone.
    devices->copyDevice();
    intercomDetail.edit([](auto& f) { f.address = "10.0.0.9"; });
    devices->saveActivePage();
    ASSERT_TRUE(standinDevices.waitForCommands(1, 15s));
    // Saving the same new intercom again waits for the server's next list: nothing goes out.
    intercomDetail.edit([](auto& f) { f.name = "Door 9"; });
    devices->saveActivePage();

    devices->setCurrentTab(SetupDevicesModel::IoDevices);
    ASSERT_EQ(ioList.rows, (std::vector<std::string>{"M1"}));
    // Deleting asks first, and the answer must be queued before the call.
    boxes.answerNext(QMessageBox::Yes);
    devices->deleteDevice();
    // All commands use one connection in order, so a second save, had it been sent, would stand
    // before the delete and make the count below 3.
    ASSERT_TRUE(standinDevices.waitForCommands(2, 15s));

    const std::vector<vexor::test::RecordingDevices::Command> commands = standinDevices.commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].command, 0x401100C9u);
    EXPECT_EQ(commands[0].kind, 2);
    std::vector<std::string> lines;
    std::istringstream in(commands[0].plainText);
    for (std::string line; std::getline(in, line);) {
        // getline cuts at the line feed and leaves the carriage return. Removing it and skipping
        // blank lines makes the comparison independent of the line ends.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    // Id is empty, as the server has not yet numbered the copy, and the station count is 0 because
    // stations are not copied.
    EXPECT_EQ(lines, (std::vector<std::string>{"[intercom]", "AdminPassword=", "BlockNumber=00",
                                               "DeviceFirmware=", "DeviceName=Door 7", "DeviceType=2N",
                                               "Id=", "IpAddress=10.0.0.9", "Port=80", "stationCount=0"}));
    // The delete names kind 3 together with id 1, as ids are unique just within a kind.
    EXPECT_EQ(commands[1].command, 0x401100CFu);
    EXPECT_EQ(commands[1].kind, 3);
    EXPECT_EQ(commands[1].deviceId, 1);
}

// The stand-in answers the search 0x401100EF with 0x4001002A: a camera, a module and an intercom server.
std::vector<uint8_t> devicesRoadFound()
{
    using Link = vexor::test::RecordingServerLink;
    vms_common::network::TNVPacket packet(0x4001002A);
    // Each device is six entries in this order, one device after the other. The arguments are
    // ordered differently from those of discovered above: here the model comes before the address.
    const auto add = [&packet](int32_t kind, const char* model, const char* address, const char* brand,
                               const char* driver) {
        Link::addText(packet, 0x40010005, model);
        Link::addText(packet, 0x40010006, address);
        Link::addText(packet, 0x400102CB, brand);
        Link::addText(packet, 0x4001002B, driver);
        Link::addInt(packet, 0x40010023, kind);
        Link::addCounted(packet, "");
    };
    // The same three devices as in the test with the recorder, this time read out of a packet by
    // the session.
    add(1, "S5110", "10.0.0.3", "Verint", "Verint");
    add(3, "6050", "10.0.0.4", "Adam", "");
    add(2, "GE300", "10.0.0.5", "GE300", "");
    // The answer is handed over as finished bytes, so the session has to parse it like any packet
    // it receives.
    return vexor::test::NvRecordingServer::packetBytes(packet);
}

TEST_F(DevicesRoad_peer, ThreeDevicesFoundByTheServerAreAddedAsKinds1_3_2AndTheIntercomTabIsShown)
{
    using namespace std::chrono_literals;
    // Registered before findDevices, since the answer is built when the search packet arrives.
    server.respond(0x401100EF, [](const vexor::test::NvRecordingServer::ReceivedPacket&) {
        return std::vector<vexor::test::NvRecordingServer::Answer>{
            {vexor::test::NvRecordingServer::Channel::Command, devicesRoadFound()}};
    });
    // Sends a real search through the session, where the other discovery tests merely count the
    // request.
    devices->findDevicesRequest = [this] {
        vms_common::network::TNVPacket search(0x401100EF);
        session->Connection().SendPacket(&search);
    };
    devices->onTabShown = [this] { devices->setActive(true); };
    // The camera's driver, as the server reported it, picks its defaults.
    vexor::test::writeFile(keyFolder.file("devicedefaults.ini"),
                           "[Verint]\r\nUser=admin\r\nPassword=t3st-pass\r\nCameraPort=5510\r\nStreamPort=80\r\n");
    devices->driverDefaultsPath = keyFolder.file("devicedefaults.ini");
    discovery.whileOpen = [this] {
        // The request has gone out before the dialog opens, so its result can be awaited here.
        // Showing the devices earlier would find an empty list.
        ASSERT_TRUE(posts.waitFor(32, 1, 15s));  // the session took the search result
        devices->showDiscoveredDevices();
        ASSERT_EQ(discovery.rows.size(), 3u);
        for (size_t row = 0; row < 3; ++row) {
            discovery.check(row);
        }
    };
    devices->findDevices();
    ASSERT_TRUE(standinDevices.waitForCommands(3, 15s));
    const std::vector<vexor::test::RecordingDevices::Command> commands = standinDevices.commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].command, 0x401100C9u);
    EXPECT_EQ(commands[0].kind, 1);
    // -1 is sent although nothing was copied; an empty optional would mean that the field is
    // absent.
    EXPECT_EQ(commands[0].copySource, std::optional<int32_t>(-1));
    EXPECT_NE(commands[0].plainText.find("name=CameraAddress;value=10.0.0.3\n"), std::string::npos);
    EXPECT_NE(commands[0].plainText.find("name=DeviceBrand;value=Verint\n"), std::string::npos);
    EXPECT_NE(commands[0].plainText.find("name=CameraType;value=Verint\n"), std::string::npos);
    EXPECT_NE(commands[0].plainText.find("name=CameraAdminName;value=admin\n"), std::string::npos);
    EXPECT_NE(commands[0].plainText.find("name=CameraPort;value=5510\n"), std::string::npos);
    EXPECT_EQ(commands[1].kind, 3);
    EXPECT_NE(commands[1].plainText.find("DeviceType=6050"), std::string::npos);
    EXPECT_EQ(commands[2].kind, 2);
    EXPECT_NE(commands[2].plainText.find("DeviceName=10.0.0.5"), std::string::npos);
    // The search result has no port either, so 17600 again comes from the page.
    EXPECT_NE(commands[2].plainText.find("Port=17600"), std::string::npos);
    // Kinds 1, 3 and 2 were added in this order, so the intercom's tab is the last one and stays
    // active.
    EXPECT_TRUE(devices->intercoms().isActive());
    EXPECT_EQ(page.tab, 2);
}

}  // namespace
