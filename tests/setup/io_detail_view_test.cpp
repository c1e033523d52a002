// The I/O module detail view of the devices page over the real module list: its form's contract, the edit
// reports before and after a module is shown, the locations it collects, an unknown module type kept as
// it is, and the read-only page.
#include "client/setup/devices/setup_devices_io_devices_detail_view.h"
#include "tests/setup/devices_tabs_fakes.h"

#include "client/widgets/controls/custom_label.h"
#include "ui_setup_devices_io_devices_detail_view.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace devices_tabs_test;

class IODetailView : public widgets_test::WithApp, public ::testing::Test {
protected:
    IODetailView() : modules(true, false)
    {
        for (const char* type : {"6050", "6051", "6060", "Wago"}) {
            view.addDeviceType(type);
        }
        view.setEditCallback([this] { edits.push_back(view.isUserEdited()); });
        view.setShown(true);
        modules.addView(&view);
    }
    ~IODetailView() override { modules.removeView(&view); }

    template <typename T>
    T* child(const char* name) const
    {
        return view.findChild<T*>(QString::fromLatin1(name));
    }
    AdamIOSettings* show(int id, const std::string& location, const std::string& type = "6060")
    {
        AdamIOSettings* module = makeModule(id, "Module " + std::to_string(id), "10.0.2." + std::to_string(id), type);
        module->setLocationName(location);
        modules.items->Add(module);
        modules.current = module;
        modules.notifyViews(kDeviceViewsCurrentChanged);
        return module;
    }
    std::vector<std::string> items(const char* box) const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < child<QComboBox>(box)->count(); ++i) {
            texts.push_back(child<QComboBox>(box)->itemText(i).toStdString());
        }
        return texts;
    }

    TSetupDevicesIODevicesDetailView_ view;
    AdamIOSettingsList modules;
    std::vector<bool> edits;
};

TEST_F(IODetailView, TheFormHoldsTheNamedFieldsWithBuddiesAndTabOrder)
{
    EXPECT_EQ(view.objectName(), "SetupDevicesIODevicesDetailView_");
    EXPECT_EQ(view.windowTitle(), "SetupDevicesIODevicesDetailView_");
    EXPECT_EQ(child<QTabWidget>("tabWidget")->tabText(0), "General");
    struct Row {
        const char* label;
        const char* text;
        const char* field;
    };
    for (const Row& row : {Row{"laName", "Name", "edDeviceName"}, Row{"laLocation", "Location", "cbLocationList"},
                           Row{"laType", "Type", "cbDeviceType"}, Row{"laAddress", "Address", "edIpAddress"}}) {
        SCOPED_TRACE(row.label);
        auto* label = child<QCustomLabel>(row.label);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), row.text);
        EXPECT_EQ(label->buddy(), child<QWidget>(row.field));
        EXPECT_EQ(child<QWidget>(row.field)->minimumSize(), QSize(250, 25));
        EXPECT_EQ(child<QWidget>(row.field)->maximumSize(), QSize(250, 25));
    }
    EXPECT_TRUE(child<QComboBox>("cbLocationList")->isEditable());
    EXPECT_FALSE(child<QComboBox>("cbDeviceType")->isEditable());
    EXPECT_TRUE(child<QLabel>("laAddressIsUnique")->text().isEmpty()) << "the designer's text is emptied";
    const std::vector<std::string> order{"edDeviceName", "cbLocationList", "cbDeviceType", "edIpAddress"};
    std::vector<std::string> chain;
    QWidget* next = child<QWidget>("edDeviceName");
    while (chain.size() < order.size()) {
        const std::string name = next->objectName().toStdString();
        if (std::find(order.begin(), order.end(), name) != order.end()) {
            chain.push_back(name);
        }
        next = next->nextInFocusChain();
    }
    EXPECT_EQ(chain, order);
}

TEST_F(IODetailView, TypingBeforeAModuleCallsNothingShowingOneReportsOnceWithoutTheEditedMark)
{
    QTest::keyClicks(child<QLineEdit>("edDeviceName"), "x");
    QTest::keyClicks(child<QComboBox>("cbLocationList")->lineEdit(), "y");
    EXPECT_TRUE(edits.empty());

    show(3, "Hall");
    EXPECT_EQ(edits, (std::vector<bool>{false}));
    EXPECT_EQ(view.name(), "Module 3");
    EXPECT_EQ(view.address(), "10.0.2.3");
    EXPECT_EQ(view.location(), "Hall");
    EXPECT_EQ(view.deviceType(), "6060");
    EXPECT_TRUE(view.isEnabled());

    QTest::keyClicks(child<QLineEdit>("edIpAddress"), "0");
    EXPECT_EQ(edits, (std::vector<bool>{false, true}));
    EXPECT_EQ(view.address(), "10.0.2.30");
}

TEST_F(IODetailView, LocationsAreCollectedOncePerExactTextInTheOrderShown)
{
    show(1, "Hall");
    show(2, "Yard");
    show(3, "hall");
    show(4, "Hall");
    show(5, "");
    EXPECT_EQ(items("cbLocationList"), (std::vector<std::string>{"Hall", "Yard", "hall"}));
    EXPECT_EQ(view.location(), "");
}

struct TypeCase {
    const char* stored;
    const char* shown;
    std::vector<std::string> items;
};

class IODetailViewType : public IODetailView, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(IODetailViewType, ReadsBackWhatTheModuleHolds)
{
    show(1, "Hall", GetParam().stored);
    EXPECT_EQ(view.deviceType(), GetParam().shown);
    EXPECT_EQ(items("cbDeviceType"), GetParam().items);
    // The next module's known type drops the extra item again.
    show(2, "Hall", "Wago");
    EXPECT_EQ(view.deviceType(), "Wago");
    EXPECT_EQ(items("cbDeviceType"), (std::vector<std::string>{"6050", "6051", "6060", "Wago"}));
}

INSTANTIATE_TEST_SUITE_P(Types, IODetailViewType,
                         ::testing::Values(TypeCase{"6051", "6051", {"6050", "6051", "6060", "Wago"}},
                                           TypeCase{"6017", "6017", {"6050", "6051", "6060", "Wago", "6017"}},
                                           TypeCase{"wago", "wago", {"6050", "6051", "6060", "Wago", "wago"}},
                                           TypeCase{"", "6050", {"6050", "6051", "6060", "Wago"}}));

TEST_F(IODetailView, WithoutACurrentModuleTheFieldsEmptyAndTheViewIsDisabled)
{
    show(1, "Hall");
    view.setAddressWarning("Address is not unique");
    EXPECT_EQ(child<QLabel>("laAddressIsUnique")->text(), "Address is not unique");
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&view, &change);
    EXPECT_EQ(child<QLabel>("laAddressIsUnique")->text(), "Address is not unique");

    modules.current = nullptr;
    edits.clear();
    modules.notifyViews(kDeviceViewsCurrentChanged);
    EXPECT_EQ(view.name(), "");
    EXPECT_EQ(view.address(), "");
    EXPECT_EQ(child<QComboBox>("cbDeviceType")->currentIndex(), -1);
    EXPECT_TRUE(child<QLabel>("laAddressIsUnique")->text().isEmpty());
    EXPECT_FALSE(view.isEnabled());
    QTest::keyClicks(child<QLineEdit>("edDeviceName"), "x");
    EXPECT_TRUE(edits.empty());
}

TEST_F(IODetailView, ReadOnlyEnablingShowsThePageGreyedOut)
{
    view.setReadOnly(true);
    view.setViewEnabled(true);
    EXPECT_TRUE(view.isEnabled());
    EXPECT_FALSE(child<QWidget>("General")->isEnabled());
    view.setReadOnly(false);
    view.setViewEnabled(true);
    EXPECT_TRUE(child<QWidget>("General")->isEnabled());
}

}  // namespace
