// The device groups' tree service against the collection stand-ins over TLS and a real collection client:
// loads and notifications keep the tree (checked by QAbstractItemModelTester throughout), the detail form
// sends PATCHes with request ids, the add dialog POSTs a new group, the remove action DELETEs groups and
// members only after a Yes, and dropped devices are POSTed one by one.
#include "client/admin/usermanagement/device_group_model_service.h"
#include "client/widgets/fields/validator_kinds.h"
#include "tests/admin/usermanagement/um_test_support.h"
#include "tests/common/box_return_press.h"
#include "tests/common/recording_log_sink.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace {

using namespace std::chrono_literals;

const char* const kDgPath = "/usermanagement/v1/devicegroups";

// Builds a group as the collection would return it, so G1 gets the href
// "/usermanagement/v1/devicegroups/G1". Sequence is false and interval 10 throughout, which makes
// the later edits to true and 30 real changes.
nlohmann::json dgGroup(const std::string& id, const std::string& name, const std::vector<nlohmann::json>& members)
{
    // Started as an explicit array, so a group without members has "devices": [] and not null.
    nlohmann::json devices = nlohmann::json::array();
    for (const nlohmann::json& member : members) {
        devices.push_back(member);
    }
    return {{"id", id},          {"type", "devicegroup"}, {"href", std::string(kDgPath) + "/" + id},
            {"name", name},      {"sequence", false},     {"interval", 10},
            {"devices", devices}};
}

// The server id is text and the device id a number, which lets a test pass "0042" or "x" as a
// server. The stored name is a decoy: the tree has to show the name looked up in deviceNames, or
// "Unknown".
nlohmann::json dgDevice(const std::string& id, const std::string& server, int device)
{
    return {{"id", id}, {"name", "as stored"}, {"serverId", server}, {"deviceId", device}};
}

// A handler that takes results and does nothing: its requests mark a point in the client's queue.
class DgMarker : public vms_common::rest_collection::IModelHandler {
public:
    // The callbacks are empty, so whatever reply the marker request gets, it cannot touch the
    // service under test.
    void onLoad(const nlohmann::json&) override {}
    void onCreated(const nlohmann::json&, bool) override {}
    void onUpdated(const nlohmann::json&, bool) override {}
    void onRemoved(const vms_common::rest_collection::VexorResource&) override {}
    void clear() override {}
    // Drops the function instead of running it, so work handed to the marker this way never
    // happens.
    void post(std::function<void()>) override {}
    void requestFinished(int, const std::string&, uint64_t) override {}
    void onError(int, const vms_common::rest_collection::VexorError&, uint64_t) override {}
    void saveViewState() override {}
    void onLoaded() override {}
    void restoreViewState(const std::optional<std::string>&) override {}
    std::string name() const override { return "marker"; }
    std::string path() const override { return "/marker"; }
};

// A test starts connected, with Lobby (three devices) and Parking (none) loaded and no row chosen
// yet.
class DeviceGroups_peer : public umtest::PageFixture {
protected:
    void SetUp() override
    {
        umtest::PageFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // Scripted before the client connects, since the load follows the connection. Parking
        // comes first in the answer so that the order Lobby, Parking in the view proves the
        // sorting. Lobby's devices share device id 5 and differ only in the server id.
        ASSERT_TRUE(standins.rest->script(
            kDgPath, 200,
            umtest::collection(
                kDgPath, {dgGroup("G2", "Parking", {}),
                          dgGroup("G1", "Lobby",
                                  {dgDevice("I7", "42", 5), dgDevice("I8", "0042", 5), dgDevice("I9", "x", 5)})})));
        // The "field" property is the JSON key of the widget's value: an edit here is expected to
        // go out as {"name": ...}.
        nameEdit.setProperty("field", QStringLiteral("name"));
        sequenceBox.setProperty("field", QStringLiteral("sequence"));
        intervalSpin.setProperty("field", QStringLiteral("interval"));
        intervalSpin.setRange(1, 3600);
        // With the suffix the box shows "30 s", so a PATCH built from the shown text would differ
        // from the number 30 that the test expects.
        intervalSpin.setSuffix(QStringLiteral(" s"));
        nameField = ValidatorLineEdit(&nameEdit, &nameError, &nameOkay, true, nullptr, 1);
        sequenceField = ValidatorCheckBox(&sequenceBox, &sequenceError, &sequenceOkay);
        intervalField = ValidatorSpinBox(&intervalSpin, &intervalError, &intervalOkay);
        service = std::make_shared<DeviceGroupModelService>(*client, &receiver);
        // Keyed by server number and device id. I7 ("42") and I8 ("0042") both find "Gate", while
        // I9 ("x") looks under server 0 and finds nothing. It is filled before the load, which
        // builds the tree with these names.
        service->deviceNames[{42, 5}] = "Gate";
        service->init({&tree, &add, &remove, &filter}, {{&nameField, &sequenceField, &intervalField}});
        // Both watches are in place before the first load, so the source model and the proxy are
        // checked from the first change on.
        modelWatch = std::make_unique<umtest::ModelWatch>(&service->model());
        proxyWatch = std::make_unique<umtest::ModelWatch>(&service->proxy());
        tree.show();
        // Subscribed before connecting, so that the service is already registered when the
        // connection starts the load.
        service->subscribe();
        // The capture has to begin before the connection to catch the line printed by the load. It
        // is ended before the assertion below, because a failed ASSERT returns at once and would
        // leave it running; gtest allows only one stdout capture at a time.
        testing::internal::CaptureStdout();
        client->connect("/relay");
        const bool loaded = waitFor([&] { return service->model().count() == 2; });
        out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded);
    }
    void TearDown() override
    {
        // The watches observe the service's models and go first. The service holds a reference to
        // the client, so it goes before the base fixture is torn down.
        proxyWatch.reset();
        modelWatch.reset();
        service.reset();
        umtest::PageFixture::TearDown();
    }
    // The row of a group in the view, by its shown name.
    QModelIndex groupRow(const std::string& name)
    {
        // Searches the proxy, so a group hidden by the filter is not found. An invalid index means
        // no such row, which lets a test wait for a name to appear. Look the row up again after a
        // change, as a rebuild leaves old indexes stale.
        for (int row = 0; row < service->proxy().rowCount(); ++row) {
            const QModelIndex index = service->proxy().index(row, 0);
            if (index.data().toString().toStdString() == name) {
                return index;
            }
        }
        return QModelIndex();
    }
    QModelIndex deviceRow(const std::string& group, int row)
    {
        // The tree has three levels: the group, its single "devices" row, then the members. The
        // group must be in the view, because an invalid index stands for the root and the lookup
        // would then go through the first group instead.
        const QModelIndex devices = service->proxy().index(0, 0, groupRow(group));
        return service->proxy().index(row, 0, devices);
    }
    std::vector<std::string> topNames()
    {
        std::vector<std::string> names;
        for (int row = 0; row < service->proxy().rowCount(); ++row) {
            names.push_back(service->proxy().index(row, 0).data().toString().toStdString());
        }
        return names;
    }
    // Every request the client was asked for before this call has reached the stand-in.
    bool settle()
    {
        // Relies on the client sending requests in the order they were asked for. A test that
        // expects no request needs this: without it, an empty list could just mean that nothing
        // has been sent so far.
        client->post("/marker", nlohmann::json::object(), marker, 0);
        return waitFor([&] {
            const auto requests = standins.rest->requests();
            return std::any_of(requests.begin(), requests.end(),
                               [](const auto& request) { return request.path == "/marker"; });
        });
    }

    QTreeView tree;
    QPushButton add;
    QPushButton remove;
    QLineEdit filter;
    QLineEdit nameEdit;
    QCheckBox sequenceBox;
    QSpinBox intervalSpin;
    QLabel nameError, nameOkay, sequenceError, sequenceOkay, intervalError, intervalOkay;
    // The validators hold pointers to the widgets and labels above, which are declared first and
    // so outlive them.
    ValidatorLineEdit nameField;
    ValidatorCheckBox sequenceField;
    ValidatorSpinBox intervalField;
    std::shared_ptr<DeviceGroupModelService> service;
    std::shared_ptr<DgMarker> marker = std::make_shared<DgMarker>();
    std::unique_ptr<umtest::ModelWatch> modelWatch;
    std::unique_ptr<umtest::ModelWatch> proxyWatch;
    // What was printed during the load, kept for the test that looks for the message.
    std::string out;
};

TEST_F(DeviceGroups_peer, LoadFillsTheTreeWithTheDevicesNames)
{
    EXPECT_EQ(topNames(), (std::vector<std::string>{"Lobby", "Parking"})) << "sorted by name";
    const QModelIndex lobby = groupRow("Lobby");
    ASSERT_EQ(service->proxy().rowCount(lobby), 1);
    EXPECT_EQ(service->proxy().index(0, 0, lobby).data().toString(), QStringLiteral("devices"));
    // The page's names, looked up by the server id's number ("0042" is 42); a server id that is no number
    // reads as 0.
    EXPECT_EQ(deviceRow("Lobby", 0).data().toString(), QStringLiteral("Gate"));
    EXPECT_EQ(deviceRow("Lobby", 1).data().toString(), QStringLiteral("Gate"));
    EXPECT_EQ(deviceRow("Lobby", 2).data().toString(), QStringLiteral("Unknown"));
    EXPECT_NE(out.find("device groups loaded\n"), std::string::npos);
    EXPECT_FALSE(nameEdit.isEnabled()) << "nothing chosen yet";

    // A member device shows its group and may be removed; the "devices" list shows its group and may not.
    tree.setCurrentIndex(deviceRow("Lobby", 0));
    EXPECT_EQ(nameEdit.text(), QStringLiteral("Lobby"));
    EXPECT_TRUE(nameEdit.isEnabled());
    EXPECT_EQ(intervalSpin.value(), 10);
    EXPECT_TRUE(remove.isEnabled());
    // The "devices" row only groups the members, so the form falls back to the group that owns it
    // while the remove button stays off.
    tree.setCurrentIndex(service->proxy().index(0, 0, groupRow("Lobby")));
    EXPECT_EQ(nameEdit.text(), QStringLiteral("Lobby"));
    EXPECT_FALSE(remove.isEnabled());

    // The filter keeps the path to a match.
    filter.setText(QStringLiteral("GATE"));
    // "GATE" matches the device "Gate" regardless of case. Lobby stays because it lies on the path
    // to that device; Parking has no match below it and disappears.
    EXPECT_EQ(topNames(), (std::vector<std::string>{"Lobby"}));
    filter.clear();
    EXPECT_EQ(topNames(), (std::vector<std::string>{"Lobby", "Parking"}));
}

TEST_F(DeviceGroups_peer, EditsArePatchedWithRequestIdsAndTheirRepliesMarkTheField)
{
    // G1 confirms the new name, while G2 refuses with a 500. The refusal's "Internal" is the text
    // that the log is searched for further down.
    ASSERT_TRUE(standins.rest->script(std::string(kDgPath) + "/G1", 200, dgGroup("G1", "Lobby 2", {}).dump()));
    ASSERT_TRUE(standins.rest->script(std::string(kDgPath) + "/G2", 500,
                                      R"({"type":"error","status":500,"statusMsg":"Internal","message":"no"})"));
    tree.setCurrentIndex(groupRow("Lobby"));
    nameEdit.setText(QStringLiteral("Lobby 2"));
    testing::internal::CaptureStdout();
    // Setting the text from code does not emit editingFinished, which a line edit sends on Return
    // or when it loses the focus, so the test emits it by hand.
    emit nameEdit.editingFinished();
    // Checked before any reply is awaited: the id is given out when the edit is sent.
    EXPECT_EQ(service->lastRequestId(), 1u) << "the first PATCH of the service's life";
    const bool patched = standins.waitForRequests("PATCH", 1);
    // An edit stays in openEdits until its reply confirms it, so an empty map means the answer was
    // handled. Both waits end before the assertion, so that the capture is closed on failure too.
    const bool confirmed = patched && waitFor([&] { return service->openEdits().empty(); });
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(confirmed);
    EXPECT_NE(printed.find("Successfully saved"), std::string::npos);
    EXPECT_EQ(nameOkay.property("type").toString(), QStringLiteral("okay"));
    auto patches = standins.requestsOf("PATCH");
    EXPECT_EQ(patches[0].path, std::string(kDgPath) + "/G1");
    EXPECT_EQ(nlohmann::json::parse(patches[0].body), (nlohmann::json{{"name", "Lobby 2"}}));

    // A check box sends a truth value, a spin box its number (not its shown text).
    sequenceBox.click();
    intervalSpin.setValue(30);
    // The counts run over the whole test: the name edit was PATCH 1, the check box is 2 and the
    // spin box 3.
    ASSERT_TRUE(standins.waitForRequests("PATCH", 3));
    patches = standins.requestsOf("PATCH");
    EXPECT_EQ(nlohmann::json::parse(patches[1].body), (nlohmann::json{{"sequence", true}}));
    EXPECT_EQ(nlohmann::json::parse(patches[2].body), (nlohmann::json{{"interval", 30}}));
    EXPECT_EQ(service->lastRequestId(), 3u);

    // Another group shown: its edits go to it, the first group's connections are gone; a refused PATCH
    // leaves its field waiting.
    vexor::test::ScopedLogCapture log;
    // Choosing Parking fills the form with its values. That filling must not pass for an edit,
    // which is why exactly four PATCHes are expected below and not more.
    tree.setCurrentIndex(groupRow("Parking"));
    EXPECT_EQ(nameEdit.text(), QStringLiteral("Parking"));
    nameEdit.setText(QStringLiteral("Parking 2"));
    emit nameEdit.editingFinished();
    ASSERT_TRUE(standins.waitForRequests("PATCH", 4));
    // Waits until the refusal has been handled; before that the open edit would prove nothing, as
    // it would be there in any case.
    ASSERT_TRUE(waitFor([&] { return log->contains("Internal"); }));
    patches = standins.requestsOf("PATCH");
    ASSERT_EQ(patches.size(), 4u) << "one PATCH per edit, to the group shown";
    EXPECT_EQ(patches[3].path, std::string(kDgPath) + "/G2");
    EXPECT_EQ(service->lastRequestId(), 4u);
    ASSERT_EQ(service->openEdits().size(), 1u);
    // Edits 1 to 3 are settled or replaced by now, and only request 4, the refused one, is still
    // open.
    EXPECT_EQ(service->openEdits().begin()->first, 4u);
    EXPECT_NE(nameOkay.property("type").toString(), QStringLiteral("okay"));
}

TEST_F(DeviceGroups_peer, ANewGroupIsPostedAndSelectedWhenItsOwnCreateNotificationComes)
{
    // Armed before the click, because the modal dialog runs its own event loop and the click does
    // not return until the dialog is closed.
    umtest::whenModalNamed(QStringLiteral("AddTreeNodeDialog"), [](QWidget& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("name"));
        auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // A taken name in another case keeps OK disabled.
        name->setText(QStringLiteral("LOBBY"));
        EXPECT_FALSE(ok->isEnabled());
        name->setText(QStringLiteral("Garden"));
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    add.click();
    ASSERT_TRUE(standins.waitForRequests("POST", 1));
    const auto posts = standins.requestsOf("POST");
    EXPECT_EQ(posts[0].path, kDgPath);
    // Only the name was typed; sequence and interval go out with the values a new group starts
    // from.
    EXPECT_EQ(nlohmann::json::parse(posts[0].body),
              (nlohmann::json{{"name", "Garden"}, {"sequence", false}, {"interval", 1}}));
    EXPECT_EQ(service->model().count(), 2u) << "nothing is added before the server says so";

    ASSERT_TRUE(standins.rest->script(std::string(kDgPath) + "/G3", 200, dgGroup("G3", "Garden", {}).dump()));
    umtest::NotificationSender server;
    ASSERT_TRUE(server.open(standins.notifications->url("/relay")));
    // The notification carries the origin id from the POST's own header, and this is how the
    // service recognises its own creation and selects it. The G4 notification further down has the
    // origin "someone" and is merely shown.
    server.send("create", posts[0].header("vexor-originid"), "devicegroup", "G3", std::string(kDgPath) + "/G3");
    ASSERT_TRUE(waitFor([&] { return service->model().count() == 3; }));
    EXPECT_EQ(topNames(), (std::vector<std::string>{"Garden", "Lobby", "Parking"}));
    // Current row, selection and form are checked separately, since a rebuilt tree could restore
    // one without the others.
    EXPECT_EQ(tree.currentIndex(), groupRow("Garden"));
    EXPECT_TRUE(tree.selectionModel()->isSelected(groupRow("Garden")));
    EXPECT_EQ(nameEdit.text(), QStringLiteral("Garden"));

    // Someone else's group is shown but not selected.
    ASSERT_TRUE(standins.rest->script(std::string(kDgPath) + "/G4", 200, dgGroup("G4", "Atrium", {}).dump()));
    server.send("create", "someone", "devicegroup", "G4", std::string(kDgPath) + "/G4");
    ASSERT_TRUE(waitFor([&] { return service->model().count() == 4; }));
    EXPECT_FALSE(tree.selectionModel()->isSelected(groupRow("Atrium")));
}

TEST_F(DeviceGroups_peer, AMixedDeleteSendsOneDeletePerGroupAndMember)
{
    // Extended selection allows a group and a member of another group to be selected together.
    // Making Parking current selects it, and the Select flag then adds the member without dropping
    // it.
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree.expandAll();
    tree.setCurrentIndex(groupRow("Parking"));
    tree.selectionModel()->select(deviceRow("Lobby", 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    AdminBoxAnswers answers({QMessageBox::Yes});
    remove.click();
    // One question covers the whole selection, however many items it holds.
    ASSERT_EQ(answers.texts(), QStringList{QStringLiteral("Are you sure you want to delete this item?")});
    ASSERT_TRUE(standins.waitForRequests("DELETE", 2));
    // Collected in a set, because the order of the two requests does not matter. The group is
    // deleted by its own path, the member by a path below its group.
    std::set<std::string> paths;
    for (const auto& request : standins.requestsOf("DELETE")) {
        paths.insert(request.path);
    }
    EXPECT_EQ(paths, (std::set<std::string>{std::string(kDgPath) + "/G2", std::string(kDgPath) + "/G1/devices/I7"}));
    EXPECT_EQ(service->model().count(), 2u) << "nothing is removed before the server says so";
}

TEST_F(DeviceGroups_peer, OnlyYesDeletes)
{
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree.setCurrentIndex(groupRow("Parking"));
    // Return, pressed by habit, answers No.
    {
        // Limited to this block so that the helper is gone before the next boxes open.
        BoxReturnPress press;
        service->removeSelected();
        ASSERT_TRUE(press.shown());
        EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
    }
    // Escape, No, closing the box.
    for (int way = 0; way < 3; ++way) {
        // Armed anew on each pass, before the call that opens the box, since removeSelected does
        // not return until the box is answered.
        umtest::whenModal<QCustomMessageBox>([way](QCustomMessageBox& box) {
            EXPECT_EQ(box.objectName(), QStringLiteral("deviceGroupMessageDialog"));
            if (way == 0) {
                QTest::keyClick(&box, Qt::Key_Escape);
            } else if (way == 1) {
                box.messageBox()->button(QMessageBox::No)->click();
            } else {
                box.close();
            }
        });
        service->removeSelected();
    }
    // A selection holding a "devices" list deletes nothing either.
    tree.expandAll();
    // Added to Parking, which is still selected. Even with Yes answered, the "devices" row stops
    // the whole deletion, Parking's included.
    tree.selectionModel()->select(service->proxy().index(0, 0, groupRow("Lobby")),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    AdminBoxAnswers answers({QMessageBox::Yes});
    service->removeSelected();
    ASSERT_EQ(answers.texts().size(), 1);
    // Lets all earlier requests arrive first, so that the empty DELETE list below covers every
    // attempt made in this test.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(standins.requestsOf("DELETE").empty());
}

TEST_F(DeviceGroups_peer, DroppedDevicesArePostedOneByOneToTheGroupUnderTheDrop)
{
    QMimeData data;
    data.setData(QStringLiteral("vexor/device"), "device");
    // The inner braces around the two devices become a JSON array, because their elements are
    // objects and not pairs of key and value.
    data.setData(
        QStringLiteral("application/json"),
        QByteArray::fromStdString(
            nlohmann::json{{"count", 2}, {"items", {dgDevice("D1", "42", 7), dgDevice("D2", "43", 8)}}}.dump()));
    tree.expandAll();
    // Onto a member device of Lobby: the drop belongs to Lobby.
    const QModelIndex target = service->proxy().mapToSource(deviceRow("Lobby", 1));
    // The model is called directly, hence the index mapped back from the proxy. Row and column -1
    // are Qt's way of saying that the drop landed on the target item itself and not between rows.
    EXPECT_TRUE(service->model().dropMimeData(&data, Qt::CopyAction, -1, -1, target));
    ASSERT_TRUE(standins.waitForRequests("POST", 2));
    const auto posts = standins.requestsOf("POST");
    ASSERT_EQ(posts.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(posts[i].path, std::string(kDgPath) + "/G1/devices");
    }
    // The devices are posted in the order of the payload: D1 first, then D2 with device id 8.
    EXPECT_EQ(nlohmann::json::parse(posts[0].body)["id"], "D1");
    EXPECT_EQ(nlohmann::json::parse(posts[1].body)["deviceId"], 8);
}

TEST_F(DeviceGroups_peer, NotificationsRebuildTheTreeAndKeepItsExpansion)
{
    // Only Lobby is opened, so the checks below can tell a restored expansion from a tree that is
    // simply opened everywhere.
    tree.expand(groupRow("Lobby"));
    // The update changes both the name and the members. The new member I1 is on server 42 with
    // device id 5, so it has to show "Gate" as well.
    ASSERT_TRUE(standins.rest->script(std::string(kDgPath) + "/G2", 200,
                                      dgGroup("G2", "Parking 2", {dgDevice("I1", "42", 5)}).dump()));
    umtest::NotificationSender server;
    ASSERT_TRUE(server.open(standins.notifications->url("/relay")));
    server.send("update", "someone", "devicegroup", "G2", std::string(kDgPath) + "/G2");
    ASSERT_TRUE(waitFor([&] { return groupRow("Parking 2").isValid(); }));
    EXPECT_EQ(topNames(), (std::vector<std::string>{"Lobby", "Parking 2"}));
    EXPECT_EQ(deviceRow("Parking 2", 0).data().toString(), QStringLiteral("Gate"));
    EXPECT_TRUE(tree.isExpanded(groupRow("Lobby"))) << "rebuilt, and opened again where it stood";
    EXPECT_FALSE(tree.isExpanded(groupRow("Parking 2")));
    EXPECT_FALSE(tree.currentIndex().isValid()) << "someone else's change selects nothing";

    server.send("delete", "someone", "devicegroup", "G1", std::string(kDgPath) + "/G1");
    ASSERT_TRUE(waitFor([&] { return service->model().count() == 1; }));
    EXPECT_EQ(topNames(), (std::vector<std::string>{"Parking 2"}));

    // An update of a group that is not there and the removal of one that is not there change nothing;
    // a last update, handled after both, says when they were.
    ASSERT_TRUE(standins.rest->script(std::string(kDgPath) + "/G9", 200, dgGroup("G9", "Nowhere", {}).dump()));
    // G9's answer is scripted, so the group can be fetched and still must not be added: an update
    // changes only groups already there.
    server.send("update", "someone", "devicegroup", "G9", std::string(kDgPath) + "/G9");
    server.send("delete", "someone", "devicegroup", "G8", std::string(kDgPath) + "/G8");
    ASSERT_TRUE(standins.rest->script(std::string(kDgPath) + "/G2", 200, dgGroup("G2", "Parking 3", {}).dump()));
    server.send("update", "someone", "devicegroup", "G2", std::string(kDgPath) + "/G2");
    ASSERT_TRUE(waitFor([&] { return groupRow("Parking 3").isValid(); }));
    EXPECT_EQ(topNames(), (std::vector<std::string>{"Parking 3"}));
    // The collection behind the tree is checked too, as a stray group could sit there without
    // being shown.
    EXPECT_EQ(service->model().collection.items.size(), 1u);
}

TEST_F(DeviceGroups_peer, OperationsOfTheHandler)
{
    EXPECT_EQ(service->name(), "devicegroup");
    EXPECT_EQ(service->path(), kDgPath);
    // Called directly, without any notification: the tree is emptied locally, and the name
    // "Lobby", which the add dialog refuses while the group is loaded, becomes free again.
    service->clear();
    EXPECT_EQ(service->model().count(), 0u);
    EXPECT_EQ(service->model().rowCount(), 0);
    EXPECT_TRUE(service->isUnique("name", "Lobby", false)) << "the tree is empty now";
}

}  // namespace
