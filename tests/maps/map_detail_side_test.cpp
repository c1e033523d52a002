// The map editor's detail side: the container that shows either the map image frames or the map item
// frame, the target list that never offers the map being edited, and the device chooser by location over
// the device controller (kind 3).
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/layout_records.h"
#include "client/config/map_records.h"
#include "client/maps/editor/location_device_list_view.h"
#include "client/maps/editor/map_panel_detail_view.h"
#include "client/maps/ini/layout_config_set.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/client_combobox_view.h"
#include "tests/maps/maps_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QTranslator>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// These three uids are the panel and the two maps of gen2.ini, which the target list test loads,
// so they have to change together with that fixture.
const QString kSidePanel = QStringLiteral("Y29udHJvbC1wYW5lbC0wMQ==");
const QString kSideHall = QStringLiteral("aGFsbC1tYXAtdWlkLTAwMQ==");
const QString kSideStore = QStringLiteral("c3RvcmUtbWFwLXVpZC0wMg==");

// The display texts of a combo box's entries.
std::vector<QString> sideEntries(const QComboBox* box)
{
    // Keeps the order of the entries, so the comparisons below check the order as well as the
    // texts. The box must not be null, as it is used unchecked.
    std::vector<QString> texts;
    for (int i = 0; i < box->count(); ++i) {
        texts.push_back(box->itemText(i));
    }
    return texts;
}

TEST(MapDetailSide, TheContainerShowsImagesOrTheItem)
{
    maps_test::app();
    MapPanelDetailView side;
    // isVisible is true only when all parents are shown too, so without this call the checks for
    // visible frames below would fail whatever the container does.
    side.show();
    EXPECT_EQ(side.objectName(), QStringLiteral("MapPanelDetailView"));
    EXPECT_EQ(side.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(side.minimumWidth(), 275);
    // SetFixedSize ties the container to the size hint of its layout, so it follows the frames as
    // they are shown and hidden and cannot be resized by hand.
    EXPECT_EQ(side.layout()->sizeConstraint(), QLayout::SetFixedSize);
    EXPECT_EQ(side.layout()->spacing(), 6);
    EXPECT_EQ(side.imageListFrame()->objectName(), QStringLiteral("frMapImageList"));
    EXPECT_EQ(side.imageListFrame()->maximumHeight(), 56);
    EXPECT_EQ(side.imageDetailFrame()->objectName(), QStringLiteral("frMapImageDetail"));
    EXPECT_EQ(side.itemDetailFrame()->objectName(), QStringLiteral("frMapItemDetail"));
    for (QFrame* frame : {side.imageListFrame(), side.imageDetailFrame(), side.itemDetailFrame()}) {
        EXPECT_EQ(frame->minimumWidth(), 275);
        // The frames come with a layout but without content; whoever uses the container puts the
        // lists and forms into them.
        EXPECT_EQ(frame->layout()->count(), 0);
        EXPECT_EQ(frame->layout()->spacing(), 0);
    }
    // The starting state is the image side, before any call of showItemDetail.
    EXPECT_TRUE(side.imageListFrame()->isVisible());
    EXPECT_TRUE(side.imageDetailFrame()->isVisible());
    EXPECT_FALSE(side.itemDetailFrame()->isVisible());
    // The two image frames change together and opposite to the item frame. The call with false
    // goes back to the starting state, so the switch can be used any number of times.
    side.showItemDetail(true);
    EXPECT_FALSE(side.imageListFrame()->isVisible());
    EXPECT_FALSE(side.imageDetailFrame()->isVisible());
    EXPECT_TRUE(side.itemDetailFrame()->isVisible());
    side.showItemDetail(false);
    EXPECT_TRUE(side.imageListFrame()->isVisible());
    EXPECT_FALSE(side.itemDetailFrame()->isVisible());
}

// The member list is a widget, and Qt needs the application before a widget is constructed.
// Members are built before SetUp runs, so the call of maps_test::app there would come too late;
// the base WithApp is constructed ahead of the member.
class MapTargetListTest : public widgets_test::WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        maps_test::app();
        vms_common::config::LayoutConfigSet set;
        set.readIni(maps_test::fixture("gen2.ini"));
        maps_test::loadControllers(set);
        // A third map whose uid shares a part with the hall's.
        auto third = std::make_shared<vms_common::config::MapImageConfig>();
        third->uid.value = "aGFsbC1tYXAtdWlkLTAwMg==";
        // The same parent as the fixture's maps. The list filters by parent, so with another one
        // the annex would not be offered and the cases for a shared part would lose their second
        // match.
        third->parentUid.value = kSidePanel.toStdString();
        third->name.value = "Hall annex";
        maps_test::mapImages().configModel()->append(third);
        // The filter, the parent and the controller are all given before init, so the list starts
        // with its final settings.
        list.filterByParent = true;
        list.setParentUid(kSidePanel);
        list.setConfigCtrl(&maps_test::mapImages());
        list.init();
    }
    // Runs before the member list is destroyed, so the list is still alive when its controller is
    // emptied.
    void TearDown() override { maps_test::clearControllers(); }
    std::vector<QString> offered() const { return sideEntries(list.findChild<QComboBox*>(QStringLiteral("combobox"))); }

    MapPanelItemTargetList list;
};

TEST_F(MapTargetListTest, TheEditedMapIsNeverOffered)
{
    EXPECT_EQ(offered(),
              (std::vector<QString>{QStringLiteral("Hall"), QStringLiteral("Store"), QStringLiteral("Hall annex")}));
    // The whole uid of the hall hides one entry. The annex stays because its uid ends in "Mg=="
    // where the hall's ends in "MQ==", so neither contains the other.
    list.excludeUid(kSideHall);
    EXPECT_EQ(offered(), (std::vector<QString>{QStringLiteral("Store"), QStringLiteral("Hall annex")}));
    // Another map replaces the exclusion: the hall comes back.
    list.excludeUid(kSideStore);
    EXPECT_EQ(offered(), (std::vector<QString>{QStringLiteral("Hall"), QStringLiteral("Hall annex")}));
    // Containment, ignoring case: a shared part hides both hall maps.
    list.excludeUid(QStringLiteral("AGFSBC1TYXAT"));
    EXPECT_EQ(offered(), std::vector<QString>{QStringLiteral("Store")});
    // Uids are base64: "-" is in none of them, and an empty text changes nothing.
    list.excludeUid(QStringLiteral("-"));
    EXPECT_EQ(offered().size(), 3U);
    // An empty text is contained in every text, so a plain containment test would hide all three
    // maps here. The empty exclusion has to be handled as no exclusion.
    list.excludeUid(QString());
    EXPECT_EQ(offered().size(), 3U);
}

TEST_F(MapTargetListTest, TheLabelIsTranslated)
{
    auto* label = list.findChild<QLabel*>(QStringLiteral("laName"));
    EXPECT_EQ(label->text(), QStringLiteral("Target"));
    QTranslator catalogue;
    // The catalogue is looked for below the directory named by VEXOR_BINARY_DIR, or below the
    // working directory when the variable is not set. If it is not found, the ASSERT ends the case
    // before anything is installed.
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    ASSERT_TRUE(catalogue.load(QString::fromUtf8(binaryDir ? binaryDir : ".") +
                               QStringLiteral("/tests/translations/maps_test_markers.qm")));
    QCoreApplication::installTranslator(&catalogue);
    QEvent change(QEvent::LanguageChange);
    // The event is sent straight to the list and handled before sendEvent returns, so the label
    // can be checked without running an event loop.
    QCoreApplication::sendEvent(&list, &change);
    EXPECT_EQ(label->text(), QStringLiteral("XX:Target"));
    // A translator works for the whole application, so it is taken out again before other cases
    // compare untranslated texts.
    QCoreApplication::removeTranslator(&catalogue);
}

// Fills the device controller with six devices whose locations cover the edge cases: two that
// differ only in case, one that contains another, an empty one, and one equal to the entry that
// stands for no filter.
class LocationDeviceListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        maps_test::app();
        addDevice("ZGV2aWNlLWEtMDAwMDAwMDE=", "Door cam", "Hall");
        addDevice("ZGV2aWNlLWItMDAwMDAwMDI=", "Desk cam", "hall");
        addDevice("ZGV2aWNlLWMtMDAwMDAwMDM=", "Annex cam", "Hall 2");
        addDevice("ZGV2aWNlLWQtMDAwMDAwMDQ=", "Loose cam", "");
        addDevice("ZGV2aWNlLWUtMDAwMDAwMDU=", "Odd cam", "All locations");
        addDevice("ZGV2aWNlLWYtMDAwMDAwMDY=", "Yard cam", "Yard");
    }
    // Kind 3 is the controller that addDevice appends to. It belongs to the registry and outlives
    // the fixture, so the devices have to be removed here.
    void TearDown() override { ConfigCtrlRegistry::instance().clear(3); }
    static void addDevice(const std::string& uid, const std::string& name, const std::string& location)
    {
        auto device = std::make_shared<vms_common::config::DeviceConfig>();
        device->uid.value = uid;
        device->name.value = name;
        device->locationName.value = location;
        ConfigCtrlRegistry::instance().controller(3)->configModel()->append(device);
    }
};

TEST_F(LocationDeviceListTest, LocationsAreListedOnceAndFilterByContainment)
{
    LocationDeviceListView chooser;
    // The locations are gathered when the chooser is shown, so the combo box is read after this
    // call.
    chooser.show();
    auto* locations = chooser.findChild<QComboBox*>(QStringLiteral("cbLocations"));
    // Exact duplicates only; the empty location is not listed, the literal "All locations" not twice.
    EXPECT_EQ(sideEntries(locations),
              (std::vector<QString>{QStringLiteral("All locations"), QStringLiteral("Hall"), QStringLiteral("hall"),
                                    QStringLiteral("Hall 2"), QStringLiteral("Yard")}));
    auto* devices = chooser.deviceList()->findChild<QComboBox*>(QStringLiteral("combobox"));
    // All six devices are there before a location is chosen, including "Loose cam", which has no
    // location and can be reached only without a filter.
    EXPECT_EQ(devices->count(), 6);

    // The slot is called directly with the text of the entry. "Hall" finds the devices at "Hall",
    // "hall" and "Hall 2", since the filter looks for the text anywhere in the location and
    // ignores case, although the list of locations keeps the three apart.
    chooser.on_cbLocations_activated(QStringLiteral("Hall"));
    EXPECT_EQ(sideEntries(devices), (std::vector<QString>{QStringLiteral("Door cam"), QStringLiteral("Desk cam"),
                                                          QStringLiteral("Annex cam")}));
    // This entry removes the filter. It is not searched for as a location, or "Odd cam" alone
    // would be left.
    chooser.on_cbLocations_activated(QStringLiteral("All locations"));
    EXPECT_EQ(devices->count(), 6);
    chooser.on_cbLocations_activated(QStringLiteral("Yard"));
    EXPECT_EQ(sideEntries(devices), std::vector<QString>{QStringLiteral("Yard cam")});

    // A moved device shows its new location at the next show.
    ConfigCtrlRegistry::instance().controller(3)->setData(QStringLiteral("ZGV2aWNlLWQtMDAwMDAwMDQ="), "LocationName",
                                                          QStringLiteral("Roof"), false, false);
    // Showing a widget that is already visible raises no new show event, so it has to be hidden
    // first for the list to be gathered again.
    chooser.hide();
    chooser.show();
    // "Roof" stands before "Yard" because the locations follow the order of the devices: the moved
    // device is the fourth and "Yard cam" the sixth. The list is not sorted.
    EXPECT_EQ(sideEntries(locations),
              (std::vector<QString>{QStringLiteral("All locations"), QStringLiteral("Hall"), QStringLiteral("hall"),
                                    QStringLiteral("Hall 2"), QStringLiteral("Roof"), QStringLiteral("Yard")}));
}

TEST_F(LocationDeviceListTest, TheFormAsDesigned)
{
    LocationDeviceListView chooser;
    EXPECT_EQ(chooser.objectName(), QStringLiteral("LocationDeviceListView"));
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(chooser.maximumWidth(), 285);
    auto* label = chooser.findChild<QLabel*>(QStringLiteral("laLocations"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Locations"));
    // Equal minimum and maximum fix the width of the label at 88.
    EXPECT_EQ(label->minimumWidth(), 88);
    EXPECT_EQ(label->maximumWidth(), 88);
    auto* locations = chooser.findChild<QComboBox*>(QStringLiteral("cbLocations"));
    ASSERT_NE(locations, nullptr);
    EXPECT_EQ(locations->minimumHeight(), 25);
    // Compares addresses: the combo box has to show the chooser's own model and not one with the
    // same content.
    EXPECT_EQ(locations->model(), &chooser.locationsModel);
    ClientComboboxView* devices = chooser.deviceList();
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->objectName(), QStringLiteral("cbDevices"));
    // The search starts at the device list and not at the chooser. "laName" and "combobox" are
    // names inside the combo box view, and the map target list uses them as well, so they are
    // unique only within one such view.
    EXPECT_EQ(devices->findChild<QLabel*>(QStringLiteral("laName"))->text(), QStringLiteral("Devices"));
    EXPECT_FALSE(devices->findChild<QComboBox*>(QStringLiteral("combobox"))->isEditable());
    // A widget that was not shown reports itself as not visible in any case, so the check of the
    // button frame means something only after this call.
    chooser.show();
    EXPECT_FALSE(devices->buttonFrame()->isVisible());
}

}  // namespace
