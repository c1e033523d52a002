// The devices page controller over the real page frame and the real intercom, I/O module and ONVIF audio
// views (the camera tab's views are recording fakes): a click on a tab button switches the tab and the
// page follows, the I/O list shows the modules sorted and searched through the page's own boxes, and a
// row picked in the list is shown by the detail view.
#include "client/setup/camera/setup_devices_cameras_ctrl.h"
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
#include "tests/setup/devices_tabs_fakes.h"

#include "common/model/devices/device_settings_list.h"
#include "common/model/options/client_options.h"

#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace devices_tabs_test;

class DevicesPageAssembly : public TabsFixture {
protected:
    // Members are built in the order of their declaration, so options exists before the page that
    // keeps its address, and log before the fakes that write to it.
    DevicesPageAssembly()
        : page(nullptr, &options), cameraList(log), cameraDetail(log), vca(log), dorsk(log), privacy(log),
          configObjects(log), groups(log)
    {
        SetupDevicesViews views;
        views.page = &page;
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
        // addWidget makes the panel the parent of a widget that is a fixture member. That works
        // because these views are declared after the page: they are destroyed first and leave
        // their parent, so the page does not delete them a second time.
        for (QWidget* list : std::initializer_list<QWidget*>{&intercomList, &ioList, &onvifList}) {
            page.getListPanel()->layout()->addWidget(list);
        }
        // The add form is not placed in the panel; the controller gets it through the views alone.
        for (QWidget* detail : std::initializer_list<QWidget*>{&intercomDetail, &ioDetail, &onvifEdit}) {
            page.getDetailPanel()->layout()->addWidget(detail);
        }
        devices = std::make_unique<SetupDevicesCtrl>(views);
        // Set before init, so that a packet sent from there on lands in the recorder.
        devices->setSendPacket(recorder());
        devices->init();
        devices->cameras().setServerId(42);
    }
    // The controller works on plain pointers to the views, so it has to go before them.
    ~DevicesPageAssembly() override { devices.reset(); }

    template <typename T>
    T* child(QWidget& owner, const char* name) const
    {
        // Searches the whole tree below the owner by object name and gives null when name or type
        // does not match. A widget renamed in the page has to be renamed in these tests too.
        return owner.findChild<T*>(QString::fromLatin1(name));
    }
    std::vector<std::string> ioRows()
    {
        std::vector<std::string> rows;
        auto* list = child<QCustomListWidget>(ioList, "listWidget");
        for (int i = 0; i < list->count(); ++i) {
            // Titles are read from the row widgets in display order, so the result shows both
            // sorting and filtering.
            rows.push_back(dynamic_cast<SetupIODevicesListItem*>(list->itemWidgetAt(i))->getTitle());
        }
        return rows;
    }

    vms_common::kova_core_client::VexorClientOptions options;
    TSetupDevicesView_ page;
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
};

TEST_F(DevicesPageAssembly, ATabClickSwitchesTheTabAndThePageFollows)
{
    devices->setActive(true);
    EXPECT_TRUE(child<QPushButton>(page, "pbCameras")->isChecked());
    // The checks follow without an event loop in between, so the way from the button through the
    // controller back to the page has to be synchronous.
    child<QPushButton>(page, "pbDevicesIO")->click();
    EXPECT_TRUE(devices->ioDevices().isActive());
    EXPECT_TRUE(child<QPushButton>(page, "pbDevicesIO")->isChecked());
    EXPECT_FALSE(child<QPushButton>(page, "pbCameras")->isChecked());
    // isHidden asks for the widget's own state; isVisible would also depend on each parent being
    // shown.
    EXPECT_FALSE(ioList.isHidden());
    EXPECT_TRUE(intercomList.isHidden());
    child<QPushButton>(page, "pbIntercom")->click();
    EXPECT_TRUE(devices->intercoms().isActive());
    EXPECT_TRUE(child<QPushButton>(page, "pbIntercom")->isChecked());
    EXPECT_TRUE(ioList.isHidden());
}

TEST_F(DevicesPageAssembly, ThePagesSortAndSearchReachTheModuleListAndAPickedRowIsShown)
{
    devices->setActive(true);
    child<QPushButton>(page, "pbDevicesIO")->click();
    AdamIOSettingsList list(true, false);
    // Added in the order B, A, C, so a list left unsorted would fail the first comparison below.
    for (AdamIOSettings* module :
         {makeModule(1, "B", "10.0.10.1"), makeModule(2, "A", "10.0.0.9"), makeModule(3, "C", "10.1.0.1")}) {
        list.items->Add(module);
    }
    devices->ioDevices().setList(&list);
    QComboBox* sort = child<QComboBox>(page, "cbSort");
    // Real key input drives the box, so the page hears of the choice through its own signal and
    // the test calls no controller method for it.
    sort->setFocus();
    QTest::keyClick(sort, Qt::Key_Down);  // "IP address"
    EXPECT_EQ(ioRows(), (std::vector<std::string>{"A", "B", "C"}));
    QTest::keyClicks(child<QLineEdit>(page, "edSearchBox"), "10.1");
    EXPECT_EQ(ioRows(), (std::vector<std::string>{"B", "C"}));

    // Row 1 counts in the filtered list, where it is C; in the full list it would be B. The pick
    // therefore has to be resolved through the rows shown.
    child<QCustomListWidget>(ioList, "listWidget")->setCurrentRow(1);
    EXPECT_EQ(ioDetail.name(), "C");
    EXPECT_EQ(ioDetail.address(), "10.1.0.1");
}

}  // namespace
