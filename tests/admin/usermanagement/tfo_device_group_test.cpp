// The device groups page: its device tree of locations built from the setup mode's device list (an "All"
// branch with every device once, one branch per location, sorted), member ids that keep server 1 device 25
// and server 12 device 5 apart when both are dropped on a group, and, against the collections stand-in over
// TLS, the connection status, the Delete key and the keys that stay on the page.
#include "client/admin/usermanagement/device_group_model_service.h"
#include "client/admin/usermanagement/tfo_device_group.h"
#include "tests/admin/usermanagement/um_collections_support.h"

#include "ui_fo_device_group.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace {

using namespace std::chrono_literals;
using DeviceLookup = vms_common::kova_core_types::TDeviceNameLookup;

// Serves both as the collection's key in the seed and as the start of the request paths that the
// tests look for.
constexpr const char* kDgGroups = "/usermanagement/v1/devicegroups";

// Allocates the entry with new and keeps no hold on it; the callers pass the result straight to a
// DeviceList's Add.
DeviceLookup* dgDevice(uint64_t server, int64_t device, const std::string& name, const std::string& location)
{
    auto* entry = new DeviceLookup;
    entry->serverId = server;
    entry->deviceId = device;
    entry->name = name;
    entry->location = location;
    return entry;
}

// (branch name, names of its devices in tree order), in the order the view shows the branches.
std::vector<std::pair<std::string, std::vector<std::string>>> dgShownBranches(TfoDeviceGroup& page)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> shown;
    // Reads through the filter model and not the source model, because the order under test is the
    // one the view shows.
    TreeProxyModel& filter = page.deviceFilter();
    for (int row = 0; row < filter.rowCount(); ++row) {
        const QModelIndex branch = filter.index(row, 0);
        std::vector<std::string> names;
        // The devices are not direct children of a branch: there is a list node in between, so the
        // walk goes branch, list, device. Names from all lists of a branch end up in one vector.
        for (int list = 0; list < filter.rowCount(branch); ++list) {
            const QModelIndex devices = filter.index(list, 0, branch);
            for (int device = 0; device < filter.rowCount(devices); ++device) {
                names.push_back(filter.index(device, 0, devices).data().toString().toStdString());
            }
        }
        shown.emplace_back(branch.data().toString().toStdString(), names);
    }
    return shown;
}

// Bases are constructed before members, and SetUp runs after both. The page member is a widget,
// and Qt needs the application object before the first widget, so AppFirst has to come in as a
// base; creating the application in SetUp alone would be too late.
class DeviceTree : public umtest::AppFirst, public ::testing::Test {
protected:
    void SetUp() override { adminTestApp(); }
    TfoDeviceGroup page;
    TfoDeviceGroup::DeviceList list{true};
};

TEST_F(DeviceTree, NoListOrAnEmptyOneGivesOnlyAnEmptyAll)
{
    using Shown = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // Checked before loadDevices has been called at all, then again with a list that has no
    // entries; both give one branch without devices.
    EXPECT_EQ(dgShownBranches(page), (Shown{{"All", {}}}));
    page.loadDevices(&list);
    EXPECT_EQ(dgShownBranches(page), (Shown{{"All", {}}}));
}

TEST_F(DeviceTree, LocationsBecomeSortedBranchesAndAllHoldsEveryDeviceOnce)
{
    // The entries are added out of order on purpose. Two are edge cases: "Lift" has no location,
    // so it appears under "All" only, and "Roof" has the location "All", which must merge with the
    // built-in branch and neither create a second one nor list the device twice.
    list.Add(dgDevice(1, 3, "Gate", "Yard"));
    list.Add(dgDevice(1, 1, "Door", "Hall"));
    list.Add(dgDevice(2, 7, "Lift", ""));
    list.Add(dgDevice(2, 8, "Desk", "Hall"));
    list.Add(dgDevice(3, 9, "Roof", "All"));
    page.loadDevices(&list);
    using Shown = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(
        dgShownBranches(page),
        (Shown{{"All", {"Desk", "Door", "Gate", "Lift", "Roof"}}, {"Hall", {"Desk", "Door"}}, {"Yard", {"Gate"}}}));
    // The group service names group members after the same list.
    const auto& names = page.groups().deviceNames;
    EXPECT_EQ(names.size(), 5u);
    // The lookup key is the pair of server and device, so {2, 8} finds "Desk" although its
    // neighbour in the list, device 7, is on the same server.
    EXPECT_EQ(names.at({2, 8}), "Desk");
    // Each rebuild makes new branch ids; the tree stays the same.
    const std::string before = page.deviceModel().collection.items.front().id;
    EXPECT_EQ(before.size(), 32u);
    page.loadDevices(&list);
    // Branch ids do not survive a reload, so code that keeps one across loadDevices would no
    // longer find its branch.
    EXPECT_NE(page.deviceModel().collection.items.front().id, before);
    EXPECT_EQ(dgShownBranches(page).size(), 3u);
}

TEST_F(DeviceTree, DeviceKeysKeepServerAndDeviceApart)
{
    struct Case {
        uint64_t server;
        int32_t device;
        const char* key;
    };
    // The first two cases have the same digits: without the separator, 1 and 25 as well as 12 and
    // 5 would both give "125". The last case takes the largest unsigned 64-bit server and the
    // largest signed 32-bit device, so a server number narrowed or printed as signed would fail.
    const std::vector<Case> cases{{1, 25, "1:25"},
                                  {12, 5, "12:5"},
                                  {0, 1, "0:1"},
                                  {18446744073709551615u, 2147483647, "18446744073709551615:2147483647"}};
    std::set<std::string> keys;
    for (const Case& c : cases) {
        EXPECT_EQ(TfoDeviceGroup::deviceKey(c.server, c.device), c.key);
        keys.insert(TfoDeviceGroup::deviceKey(c.server, c.device));
    }
    // A set drops duplicates, so equal sizes mean that no two cases share a key.
    EXPECT_EQ(keys.size(), cases.size());
}

class TfoDeviceGroup_peer : public umcoll::CollectionsFixture {
protected:
    nlohmann::json seedJson() override
    {
        // Extends the shared seed, so the other collections stay available; only the device groups
        // entry is set here.
        nlohmann::json seed = umcoll::umSeed();
        seed["collections"][kDgGroups] = {{"type", "devicegroup"},
                                          {"items",
                                           {{{"id", "G"},
                                             {"name", "Lobby"},
                                             {"sequence", false},
                                             {"interval", 10},
                                             {"devices", nlohmann::json::array()}}}}};
        return seed;
    }
    void SetUp() override
    {
        CollectionsFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.host = "127.0.0.1"; });
        info = owner.connectionInfo();
        // The drops go to the login's own endpoint only.
        page = std::make_unique<TfoDeviceGroup>();
        // The lambda reads info through the fixture when it is called, so info is filled in before
        // the page can ask for it.
        page->connectionSource = [this] { return info; };
        // Short, so that the client is back within the time a test waits after its socket was
        // dropped.
        page->client().setReconnectWait(100ms);
        // "East" and "West" are the pair whose numbers run together as 125; "North" has no
        // location and so adds no branch.
        list.Add(dgDevice(1, 25, "East", "Hall"));
        list.Add(dgDevice(12, 5, "West", "Hall"));
        list.Add(dgDevice(3, 1, "North", ""));
        page->loadDevices(&list);
    }
    void TearDown() override
    {
        // The page's connectionSource points back into this fixture, so the page goes first,
        // before the base class takes down its part.
        page.reset();
        CollectionsFixture::TearDown();
    }
    // Brings the page to the state the tests start from: enabled, the seeded group loaded and the
    // status naming the host. The label is awaited separately, as it need not change in the same
    // step. It expects exactly one group, so a fixture that seeds more has to wait for itself.
    void showLoaded()
    {
        page->show();
        ASSERT_TRUE(waitFor([&] { return page->isEnabled() && page->groups().model().count() == 1; }));
        ASSERT_TRUE(waitFor([&] { return page->form().connectionStatus->text() == "Connected to: 127.0.0.1"; }));
    }

    vms_common::rest_collection::ConnectionInfo info;
    TfoDeviceGroup::DeviceList list{true};
    std::unique_ptr<TfoDeviceGroup> page;
};

TEST_F(TfoDeviceGroup_peer, TwoDevicesOfOneNumberDroppedOnAGroupAreTwoMembers)
{
    showLoaded();
    TreeProxyModel& filter = page->deviceFilter();
    // "Hall" is the second branch; its list holds both devices.
    const QModelIndex hall = filter.index(1, 0);
    ASSERT_EQ(hall.data().toString(), "Hall");
    const QModelIndex devices = filter.index(0, 0, hall);
    ASSERT_EQ(filter.rowCount(devices), 2);
    // Drags the list node, not the two device rows, so a single index has to stand for both
    // devices. The caller owns what mimeData returns, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(filter.mimeData({devices}));
    ASSERT_NE(data, nullptr);
    const QModelIndex group = page->groups().proxy().index(0, 0);
    // Row and column -1 with a valid parent is Qt's way of saying that the drop landed on the item
    // itself, here the group, and not between rows.
    ASSERT_TRUE(page->groups().proxy().dropMimeData(data.get(), Qt::CopyAction, -1, -1, group));
    ASSERT_TRUE(waitForRequests("POST", std::string(kDgGroups) + "/G/devices", 2));
    std::set<std::string> ids;
    for (const auto& request : requestsOf("POST", std::string(kDgGroups) + "/G/devices")) {
        const nlohmann::json body = nlohmann::json::parse(request.body);
        // A body without an id gives an empty string, which then shows up in the comparison below
        // instead of throwing. Collecting into a set leaves the order of the two requests open.
        ids.insert(body.value("id", ""));
    }
    EXPECT_EQ(ids, (std::set<std::string>{"1:25", "12:5"}));
    // Both come back as members, named after the device list.
    ASSERT_TRUE(waitFor([&] {
        // Looked up again on each poll, because the items can change while the event loop runs
        // between polls.
        const auto& groups = page->groups().model().collection.items;
        return !groups.empty() && groups.front().devices.size() == 2;
    }));
    std::set<std::string> names;
    for (const auto& member : page->groups().model().collection.items.front().devices) {
        names.insert(member.name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"East", "West"}));
}

TEST_F(TfoDeviceGroup_peer, DeleteDoesNothingWhileRemovalIsOffAndOtherKeysStayOnThePage)
{
    QWidget parent;
    // Counts the key presses that arrive at the object it is installed on and returns false, so
    // that they are still delivered as usual.
    struct KeyCounter : QObject {
        int keys = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress) {
                ++keys;
            }
            return false;
        }
    } counter;
    showLoaded();
    // The precondition for the Delete key below: with the remove button disabled, the key must not
    // remove anything either.
    EXPECT_FALSE(page->form().deviceGroupRemove->isEnabled());
    const size_t before = standin->requests().size();
    for (const int key : {int(Qt::Key_Delete), int(Qt::Key_A), int(Qt::Key_Escape), int(Qt::Key_Return)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(page.get(), &press);
        // QWidget's own handler ignores keys it has no use for, and Qt then offers them to the
        // parent. An accepted event ends at the page, and this must hold for Escape and Return
        // too.
        EXPECT_TRUE(press.isAccepted()) << key;
    }
    // A page inside a parent: no key reaches the parent.
    page->setParent(&parent);
    parent.installEventFilter(&counter);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    QCoreApplication::sendEvent(page.get(), &press);
    EXPECT_EQ(counter.keys, 0);
    // Detached before parent goes out of scope: a QWidget deletes its children, and the page is
    // also owned by the fixture's unique_ptr.
    page->setParent(nullptr);
    EXPECT_TRUE(requestsOf("DELETE", kDgGroups).empty());
    EXPECT_LE(standin->requests().size(), before + 2);  // nothing but the client's own traffic
}

TEST_F(TfoDeviceGroup_peer, ADroppedSocketDisablesThePageUntilTheClientIsBack)
{
    showLoaded();
    ASSERT_GE(standin->dropSockets(), 1);
    // The two checks after this wait do not run the event loop, so the client cannot reconnect
    // between them, even with its wait of only 100 ms.
    ASSERT_TRUE(waitFor([&] { return !page->isEnabled(); }));
    EXPECT_EQ(page->form().connectionStatus->text(), "Disconnected from: 127.0.0.1");
    EXPECT_EQ(page->form().connectionStatus->property("type").toString(), "disconnected");
    ASSERT_TRUE(waitFor([&] { return page->isEnabled(); }));
}

}  // namespace

namespace {

TEST_F(TfoDeviceGroup_peer, DisconnectedScreenInTheClientStyle)
{
    page->setStyleSheet(adminStyleSheet());
    // The colour under test comes from the style sheet, so an empty one would make the pixel
    // counts meaningless.
    ASSERT_FALSE(page->styleSheet().isEmpty());
    showLoaded();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    const QImage connected = adminScreenshot(*page, QStringLiteral("device_groups_page_connected"));
    QLabel* status = page->form().connectionStatus;
    // Takes the right half of the label and keeps 4 pixels away from the other edges. For a label
    // of 200 by 24 that is a rectangle starting at (100, 4), 96 wide and 16 high.
    const QRect inner = status->rect().adjusted(status->width() / 2, 4, -4, -4);
    // The baseline: no dark red while connected, so the pixels counted later must come from the
    // change of status.
    EXPECT_EQ(adminCountPixels(connected, *page, *status, inner, QColor(40, 0, 0), 6), 0);
    ASSERT_GE(standin->dropSockets(), 1);
    ASSERT_TRUE(waitFor([&] { return status->property("type").toString() == "disconnected"; }));
    // Reconnecting takes a while: the client waits a long time before it opens the socket again.
    page->client().setReconnectWait(std::chrono::minutes(10));
    const QImage shot = adminScreenshot(*page, QStringLiteral("device_groups_page_disconnected"));
    const int dark = adminCountPixels(shot, *page, *status, inner, QColor(40, 0, 0), 6);
    // The rectangle is in widget coordinates but the screenshot may have more pixels, so the area
    // is scaled by the square of the ratio. With 96 by 16 and a shot twice as wide as the page,
    // 1536 becomes 6144, and more than 3072 dark pixels are needed.
    const int area = static_cast<int>(inner.width() * inner.height() * (shot.width() / double(page->width())) *
                                      (shot.width() / double(page->width())));
    EXPECT_GT(dark, area / 2) << "the dark red behind the disconnected status";
}

}  // namespace

namespace {

// Two groups, "Lobby" and "Garden", for the name field's uniqueness.
class TfoDeviceGroupNames_peer : public TfoDeviceGroup_peer {
protected:
    nlohmann::json seedJson() override
    {
        nlohmann::json seed = TfoDeviceGroup_peer::seedJson();
        seed["collections"][kDgGroups]["items"].push_back({{"id", "H"},
                                                           {"name", "Garden"},
                                                           {"sequence", false},
                                                           {"interval", 10},
                                                           {"devices", nlohmann::json::array()}});
        return seed;
    }
    size_t patches(size_t from) const
    {
        size_t count = 0;
        const auto requests = standin->requests();
        for (size_t i = from; i < requests.size(); ++i) {
            count += requests[i].method == "PATCH" ? 1 : 0;
        }
        return count;
    }
};

// The group's Name field refuses an empty name, another group's (also in other letters and with blanks
// around it) and one past 256 characters, each with the shared reason under it; none of them is sent, and a
// free name is.
TEST_F(TfoDeviceGroupNames_peer, TheNameFieldRefusesWithTheSharedReasonsAndSendsNothingRefused)
{
    page->show();
    // Two groups are seeded here, so showLoaded, which waits for exactly one, cannot be used.
    ASSERT_TRUE(waitFor([&] { return page->isEnabled() && page->groups().model().count() == 2; }));
    QTreeView* groups = page->form().deviceGroups;
    ASSERT_NE(groups->model(), nullptr);
    groups->selectionModel()->setCurrentIndex(groups->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    QLineEdit* name = page->form().deviceGroupName;
    // The selected group's name need not be in the field at once. Typing before it arrives could
    // be overwritten by it.
    ASSERT_TRUE(waitFor([&] { return !name->text().isEmpty(); }));
    // The test does not rely on which group is in the first row; it reads the name and takes the
    // other one as the duplicate.
    const QString other = name->text() == QStringLiteral("Lobby") ? QStringLiteral("Garden") : QStringLiteral("Lobby");
    const size_t before = standin->requests().size();
    // Blanks alone count as empty. The reason quotes the name in the letters typed but without the
    // blanks around it: " Garden " is reported as "Garden", while "GARDEN" stays as it is. 257 is
    // the first length past the limit.
    const struct {
        QString typed;
        QString reason;
    } cases[] = {
        {QString(), QStringLiteral("Device group name can't be empty: type a name")},
        {QStringLiteral("   "), QStringLiteral("Device group name can't be empty: type a name")},
        {other, QStringLiteral("Device group name \"%1\" already exists: choose another").arg(other)},
        {other.toUpper(),
         QStringLiteral("Device group name \"%1\" already exists: choose another").arg(other.toUpper())},
        {QStringLiteral(" ") + other + QStringLiteral(" "),
         QStringLiteral("Device group name \"%1\" already exists: choose another").arg(other)},
        {QString(257, QLatin1Char('g')), QStringLiteral("Device group name is too long: at most 256 characters")},
        {QString(10000, QLatin1Char('g')), QStringLiteral("Device group name is too long: at most 256 characters")},
    };
    for (const auto& c : cases) {
        // Only the first 20 characters go into the trace, with the full length beside them, so the
        // case of 10000 letters stays readable.
        SCOPED_TRACE(c.typed.left(20).toStdString() + " of " + std::to_string(c.typed.size()));
        name->setText(c.typed);
        // The reason is already there after the text change, before editing is finished.
        EXPECT_EQ(page->form().deviceGroupNameError->text(), c.reason);
        // setText does not emit editingFinished, so the signal is raised by hand; it is the step
        // after which an accepted name is sent.
        emit name->editingFinished();
    }
    EXPECT_EQ(patches(before), 0U) << "a refused name is not sent";
    // "Hall" is a device location in this fixture but not the name of a group, so it is free.
    name->setText(QStringLiteral("Hall"));
    emit name->editingFinished();
    EXPECT_TRUE(page->form().deviceGroupNameError->text().isEmpty());
    // Counted from the same starting point as the refused names, so exactly one PATCH may stand
    // for the whole sequence.
    ASSERT_TRUE(waitFor([&] { return patches(before) == 1; })) << "a free name is sent";
}

}  // namespace
