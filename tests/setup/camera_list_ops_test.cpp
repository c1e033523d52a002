// Selection with unsaved changes, and adding, copying, deleting, filtering and sorting cameras, through
// the real message boxes answered by posted clicks.
#include "common/model/devices/camera_brands.h"
#include "tests/common/box_return_press.h"
#include "tests/setup/camera_setup_fakes.h"

#include <ostream>

namespace {

using namespace camera_setup_test;

using CameraSelection = CameraCtrlFixture;

// Picking another camera while the form is modified asks first, and Yes saves before the switch.
// The message must carry id 2, the camera being left, although the page already shows camera 1
// when the checks run.
TEST_F(CameraSelection, YesSavesTheOldCameraBeforeTheNewOneShows)
{
    start({makeCamera(1, "Yard", "10.0.0.1"), makeCamera(2, "Gate", "10.0.0.2")}, 2);
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.name = "Gate 2"; });
    ASSERT_TRUE(ctrl->isModified());
    log.calls.clear();
    // The answer is queued before the pick because the box opens and closes inside list.pick();
    // the checks below run without any further waiting.
    boxes.answerNext(QMessageBox::Yes);
    list.pick("uid-1");
    ASSERT_EQ(boxes.texts, std::vector<std::string>{"Settings have changed, save these settings?"});
    ASSERT_EQ(sent.size(), 1u);
    // This is the command for a camera the server already has. A copied camera goes out as
    // 0x401100C9 in the copy test below.
    EXPECT_EQ(sent[0].command, 0x401100CAu);
    EXPECT_EQ(sent[0].ints.at(0x110003), 2);
    EXPECT_EQ(ctrl->currentCamera()->id->getInteger(), 1);
    EXPECT_EQ(detail.shownId(), 1);
    EXPECT_FALSE(ctrl->isModified());
}

// An unsaved name and location are already passed on to the configuration side while the user
// edits. Answering No therefore has to do more than drop the form: it must send the old pair, Gate
// and Hall, out again and revert the privacy masks.
TEST_F(CameraSelection, NoRestoresNameAndLocationAndSendsNothing)
{
    start({makeCamera(1, "Yard", "10.0.0.1"), makeCamera(2, "Gate", "10.0.0.2")}, 2);
    detail.edit(*ctrl, [](CameraDetailValues& v) {
        v.name = "Renamed";
        v.location = "Roof";
    });
    // Passes the unsaved pair on, which the log shows as "Renamed @ Roof". Without this step there
    // would be nothing outside the form to restore.
    ctrl->nameOrLocationEdited();
    ctrl->analytics().privacyMaskChanged();
    EXPECT_EQ(log.count("config.names uid-2 Renamed @ Roof"), 1u);
    boxes.answerNext(QMessageBox::No);
    list.pick("uid-1");
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(log.count("config.names uid-2 Gate @ Hall"), 1u);
    EXPECT_EQ(log.count("privacy.revert"), 1u);
    EXPECT_EQ(ctrl->currentCamera()->id->getInteger(), 1);
    EXPECT_FALSE(ctrl->isModified());
    // Asked once only: another selection with nothing modified shows nothing.
    list.pick("uid-2");
    EXPECT_EQ(boxes.texts.size(), 1u);
    // askSaveChanges() returns the button that was pressed, or -1 when nothing was modified and no
    // box was shown.
    EXPECT_EQ(ctrl->askSaveChanges(), -1);
}

// After a new list arrives the selection is found again by uid, and the form is filled from the
// new record, so it shows "Gate renamed" and not the old name.
TEST_F(CameraSelection, ANewListKeepsTheSelectedCameraWithItsNewValues)
{
    start({makeCamera(1, "Yard", "10.0.0.1"), makeCamera(2, "Gate", "10.0.0.2")}, 2);
    vms_common::kova_core_client::TDeviceSettingsList next(true, true);
    next.add(makeCamera(1, "Yard", "10.0.0.1"));
    next.add(makeCamera(2, "Gate renamed", "10.0.0.2"));
    ctrl->setDeviceList(&next);
    ASSERT_NE(ctrl->currentCamera(), nullptr);
    EXPECT_EQ(ctrl->currentCamera()->CameraUid->getText(), "uid-2");
    EXPECT_EQ(detail.form.name, "Gate renamed");
    // A null list is valid input: it empties the page, clears the selection and leaves the form
    // without a camera, which shownId() reports as -1.
    ctrl->setDeviceList(nullptr);
    EXPECT_EQ(ctrl->currentCamera(), nullptr);
    EXPECT_EQ(ctrl->cameras().count(), 0);
    EXPECT_EQ(detail.shownId(), -1);
}

// Tab 11 is the privacy mask tab. Going there with unsaved mask edits asks nothing, because the
// user can still work on them; going on to tab 0 raises the question, and No reverts the masks.
TEST_F(CameraSelection, PrivacyEditsAreAskedAboutWhenTheirTabIsLeft)
{
    start({makeCamera(2, "Gate", "10.0.0.2")}, 2);
    ctrl->analytics().privacyMaskChanged();
    ctrl->tabChanged(11);
    EXPECT_TRUE(boxes.texts.empty());
    boxes.answerNext(QMessageBox::No);
    ctrl->tabChanged(0);
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(log.count("privacy.revert"), 1u);
}

using CameraAddCopyDelete = CameraCtrlFixture;

// Follows a copy from creation through refusal and renaming to the save. The copy gets a uid of
// its own at once, but it starts with its source's name and address, and the two clashes are
// treated differently: the name blocks the save, the address is only reported.
TEST_F(CameraAddCopyDelete, ACopyIsModifiedAtOnceAndItsSaveAddsItWithItsSource)
{
    start({makeCamera(7, "Gate", "10.0.0.7")}, 7);
    // With port, storage and channel filled in, the name is the only thing left to refuse:
    // refusal() is empty as soon as the name changes.
    detail.form.port = "80";
    detail.form.maxStorage = "720";
    detail.form.channel = "1";
    ctrl->copyCamera();
    ASSERT_NE(ctrl->currentCamera(), nullptr);
    const std::string uid = ctrl->currentCamera()->CameraUid->getText();
    EXPECT_NE(uid, "uid-7");
    EXPECT_EQ(log.count("config.addCopy " + uid), 1u);
    EXPECT_EQ(log.count("list.subscribe " + uid), 1u);
    // The copy has its source's name, which another camera has: refused with its reason until renamed.
    EXPECT_FALSE(ctrl->isModified());
    EXPECT_EQ(detail.reasons[CameraField::name].toStdString(), "Camera name \"Gate\" already exists: choose another");
    EXPECT_EQ(ctrl->check().refusal(), detail.reasons[CameraField::name]);
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.name = "Gate 2"; });
    EXPECT_TRUE(detail.reasons[CameraField::name].isEmpty());
    EXPECT_TRUE(ctrl->check().refusal().isEmpty());
    // isModified() was false while the name was refused and is true now that the form can be
    // saved.
    EXPECT_TRUE(ctrl->isModified());
    EXPECT_TRUE(ctrl->check().duplicateAddressCheck());
    EXPECT_TRUE(ctrl->check().isDuplicateAddress());
    // Nothing is logged until the camera reaches the server.
    EXPECT_TRUE(userLines().empty());
    ASSERT_TRUE(ctrl->save());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, 0x401100C9u);
    // The vectors are compared element by element, so the order of the fields in the message is
    // checked as well as their presence.
    EXPECT_EQ(sent[0].fieldIds, (std::vector<uint32_t>{0x40110014, 0x40110005, 0x40110151}));
    EXPECT_EQ(sent[0].ints.at(0x40110005), 1);
    // This field carries the id of the camera that was copied, here 7. A camera added from nothing
    // sends -1 in the same field.
    EXPECT_EQ(sent[0].ints.at(0x40110151), 7);
    EXPECT_FALSE(ctrl->check().duplicateAddressCheck());
    const std::vector<std::string> lines = userLines();
    ASSERT_EQ(lines.size(), 1u);
    // The line has deviceId=0, not the source's id 7: the new camera has no id of its own at this
    // point.
    EXPECT_NE(lines[0].find(";AddCameraDevice;Operator;Setup:deviceId=0&serverId=42"), std::string::npos) << lines[0];
}

// Adds a camera twice. The first is deleted before it was ever saved, so there is no question, no
// message and no log line, and the list is back to one camera. The second is filled in and saved.
TEST_F(CameraAddCopyDelete, AnAddedCameraIsSentWithSourceMinusOneAndItsDeletionSendsNothing)
{
    start({makeCamera(7, "Gate", "10.0.0.7")}, 7);
    ctrl->addCamera();
    ASSERT_NE(ctrl->currentCamera(), nullptr);
    EXPECT_EQ(ctrl->currentCamera()->CameraName->getText(), "New device");
    EXPECT_EQ(detail.form.name, "New device");
    // A freshly added camera does not count as modified, even though the server does not know it
    // yet.
    EXPECT_FALSE(ctrl->isModified());
    ctrl->deleteCamera();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(log.count("config.remove "), 1u);
    EXPECT_TRUE(userLines().empty());
    EXPECT_EQ(ctrl->cameras().count(), 1);

    ctrl->addCamera();
    detail.edit(*ctrl, [](CameraDetailValues& v) {
        v.address = "10.0.0.8";
        v.port = "80";
        v.maxStorage = "720";
        v.channel = "1";
    });
    ASSERT_TRUE(ctrl->save());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].ints.at(0x40110151), -1);
}

// init() is called without start(), so the page has no server, and addCamera() must return without
// creating a record.
TEST_F(CameraAddCopyDelete, AddingWithoutAServerDoesNothing)
{
    ctrl->init();
    ctrl->addCamera();
    EXPECT_EQ(ctrl->cameras().count(), 0);
    EXPECT_EQ(log.count("config.add"), 0u);
}

// One row of the delete question: what the group service answers, whether the camera has a pump,
// and the complete box text expected for that pair.
struct DeleteTextCase {
    IDeviceGroupQuery::Membership group;
    bool pump;
    const char* text;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Failures then show the text instead of raw bytes.
void PrintTo(const DeleteTextCase& c, std::ostream* os)
{
    *os << c.text;
}

class CameraDeleteQuestion : public CameraCtrlFixture, public ::testing::WithParamInterface<DeleteTextCase> {};

// Yes removes the camera in several places: a message to the server, the device groups, the pump
// assignments, the configuration side and the page's own list. Each is checked for camera 5 alone,
// with camera 1 in the list beside it.
TEST_P(CameraDeleteQuestion, YesDeletesOnTheServerAndEverywhere)
{
    const DeleteTextCase& c = GetParam();
    start({makeCamera(1, "Yard", "10.0.0.1"), makeCamera(5, "Gate", "10.0.0.5")}, 5);
    groups.membership = c.group;
    // Tests the id as well as the flag, so asking about the wrong camera would produce the text
    // without a pump.
    ctrl->pumpAssigned = [&c](const int& id) { return id == 5 && c.pump; };
    std::vector<int> pumpsCleared;
    ctrl->removePumpAssignments = [&pumpsCleared](const int& id) { pumpsCleared.push_back(id); };
    boxes.answerNext(QMessageBox::Yes);
    ctrl->deleteCamera();
    // The question comes only after the group query has been answered, so deleteCamera() can
    // return before the box is shown. The wait runs the event loop until there is both a box and a
    // message, for ten seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.texts.empty() && !sent.empty(); }, 10000));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{c.text});
    // Group calls are logged as camera id, then server id. The analytics tabs log the reverse
    // order, as in "42/2".
    EXPECT_EQ(log.count("groups.query 5/42"), 1u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, 0x401100CFu);
    EXPECT_EQ(sent[0].fieldIds, (std::vector<uint32_t>{0x110003, 0x40110005}));
    EXPECT_EQ(sent[0].ints.at(0x110003), 5);
    EXPECT_EQ(log.count("groups.remove 5/42"), 1u);
    EXPECT_EQ(pumpsCleared, std::vector<int>{5});
    EXPECT_EQ(log.count("config.remove uid-5"), 1u);
    EXPECT_EQ(ctrl->cameras().findById(5), nullptr);
    const std::vector<std::string> lines = userLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(";DeleteCameraDevice;Operator;Setup:deviceId=5&serverId=42"), std::string::npos);
}

// Group and pump are worded together when both apply, singly when one does, and the first line is
// left out when neither does. The texts are compared character for character, so a change to the
// box wording has to be made here too.
INSTANTIATE_TEST_SUITE_P(
    Texts, CameraDeleteQuestion,
    ::testing::Values(
        DeleteTextCase{IDeviceGroupQuery::Membership::member, false,
                       "Device is assigned to a deviceGroup! \nAre you sure you want to delete this device and it's "
                       "recorded data?"},
        DeleteTextCase{IDeviceGroupQuery::Membership::member, true,
                       "Device is assigned to a deviceGroup and pump! \nAre you sure you want to delete this device "
                       "and it's recorded data?"},
        DeleteTextCase{IDeviceGroupQuery::Membership::notMember, true,
                       "Device is assigned to a pump! \nAre you sure you want to delete this device and it's recorded "
                       "data?"},
        DeleteTextCase{IDeviceGroupQuery::Membership::notMember, false,
                       "Are you sure you want to delete this device and it's recorded data?"},
        // An answer the service could not give is worded as "in a group".
        DeleteTextCase{IDeviceGroupQuery::Membership::unknown, false,
                       "Device is assigned to a deviceGroup! \nAre you sure you want to delete this device and it's "
                       "recorded data?"}));

// When the group service never answers, the deadline ends the wait and the camera is treated as
// being in a group, the same wording as for an unknown answer.
TEST_F(CameraAddCopyDelete, ASilentGroupQueryShowsTheGroupTextAtTheDeadline)
{
    start({makeCamera(5, "Gate", "10.0.0.5")}, 5);
    groups.silent = true;
    // Set before deleteCamera() so that the wait is over as soon as the event loop runs; the test
    // does not sit through a real delay.
    ctrl->groupQueryDeadline = std::chrono::milliseconds(0);
    boxes.answerNext(QMessageBox::No);
    ctrl->deleteCamera();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.texts.empty(); }, 10000));
    // rfind() with position 0 can match only at the start, so this is a prefix test: 0 means that
    // the text begins with the group sentence.
    EXPECT_EQ(boxes.texts[0].rfind("Device is assigned to a deviceGroup! \n", 0), 0u) << boxes.texts[0];
    // No: nothing is sent, the camera stays, nothing is logged.
    EXPECT_TRUE(sent.empty());
    EXPECT_NE(ctrl->cameras().findById(5), nullptr);
    EXPECT_TRUE(userLines().empty());
}

// No is the default button, so pressing Return by habit must not delete anything.
TEST_F(CameraAddCopyDelete, ReturnOnTheDeleteQuestionKeepsTheCamera)
{
    start({makeCamera(5, "Gate", "10.0.0.5")}, 5);
    // Created before deleteCamera() so that it is in place when the box appears.
    BoxReturnPress press;
    ctrl->deleteCamera();
    ASSERT_TRUE(QTest::qWaitFor([&press] { return press.shown(); }, 10000));
    EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
    // Lets events that are still queued run first; otherwise a message sent late would go
    // unnoticed by the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent.empty());
    EXPECT_NE(ctrl->cameras().findById(5), nullptr);
    EXPECT_TRUE(userLines().empty());
}

// The export is checked before anything else: not even the group query is sent, and the user sees
// no question.
TEST_F(CameraAddCopyDelete, ARunningExportVetoesTheDeletionWithoutAQuestion)
{
    start({makeCamera(5, "Gate", "10.0.0.5")}, 5);
    ctrl->exportInProgress = [](int id) { return id == 5; };
    ctrl->deleteCamera();
    // The normal path continues through the event loop, so events are processed once before the
    // test concludes that nothing happened.
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(log.count("groups.query"), 0u);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(userLines().empty());
}

// Each of the first three cameras matches through a different field: 1 by its name "Axis gate", 2
// by its address "axis.local", 3 by its type "AXIS". Camera 4 has the word nowhere and is hidden.
TEST_F(CameraAddCopyDelete, FilterMatchesNameAddressOrTypeInAnyCase)
{
    start({makeCamera(1, "Axis gate", "10.0.0.1", "Bosch"), makeCamera(2, "Yard", "axis.local", "Bosch"),
           makeCamera(3, "Door", "10.0.0.3", "AXIS"), makeCamera(4, "Roof", "10.0.0.4", "Bosch")});
    ctrl->filter("axis");
    std::vector<int> visible;
    // Filtering does not shorten the list. All four records stay in cameras(), and isVisible()
    // tells which of them to show.
    for (int i = 0; i < ctrl->cameras().count(); ++i) {
        if (ctrl->isVisible(ctrl->cameras().get(i))) {
            visible.push_back(ctrl->cameras().get(i)->id->getInteger());
        }
    }
    // Sorted because the test is about which cameras match, not about the order in which the page
    // holds them.
    std::sort(visible.begin(), visible.end());
    EXPECT_EQ(visible, (std::vector<int>{1, 2, 3}));
    ctrl->filter("");
    for (int i = 0; i < ctrl->cameras().count(); ++i) {
        EXPECT_TRUE(ctrl->isVisible(ctrl->cameras().get(i)));
    }
}

// Names and ids run in opposite directions here: A is 3, B is 2 and C is 1. Key 3 sorts by id and
// gives 1, 2, 3; key 0 sorts by name and gives 3, 2, 1, so the two keys cannot be confused. Key 7
// is unknown and keeps the order that was there.
TEST_F(CameraAddCopyDelete, SortByIdAndAnUnknownKeyLeavesTheOrder)
{
    start({makeCamera(3, "A", "10.0.0.3"), makeCamera(1, "C", "10.0.0.1"), makeCamera(2, "B", "10.0.0.2")});
    ctrl->sort(3);
    // Reads the list anew on each call, so the same helper serves after every sort.
    auto ids = [this] {
        std::vector<int> order;
        for (int i = 0; i < ctrl->cameras().count(); ++i) {
            order.push_back(ctrl->cameras().get(i)->id->getInteger());
        }
        return order;
    };
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
    ctrl->sort(7);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
    ctrl->sort(0);
    EXPECT_EQ(ids(), (std::vector<int>{3, 2, 1}));
}

}  // namespace

namespace {

using namespace camera_setup_test;

// A reply path, already split into segments, and the one log line it should lead to.
struct AnalyticsRouteCase {
    std::vector<std::string> segments;
    const char* expected;  // the fake's log line, or "" when nobody gets it
};

void PrintTo(const AnalyticsRouteCase& c, std::ostream* os)
{
    *os << c.expected;
}

class AnalyticsRouting : public CameraCtrlFixture, public ::testing::WithParamInterface<AnalyticsRouteCase> {};

// Feeds one reply to the analytics part and collects the log lines of editors that took it. A
// reply must reach one editor at most, even if its path names two.
TEST_P(AnalyticsRouting, AReplyGoesToTheFirstEditorItsPathNames)
{
    const AnalyticsRouteCase& c = GetParam();
    start({makeCamera(2, "Gate", "10.0.0.2")}, 2);
    // start() makes log entries of its own, which are dropped here so that only the effect of the
    // reply remains.
    log.calls.clear();
    vms_common::network::HttpRequestPayload reply;
    reply.setPathSegments(c.segments);
    ctrl->analytics().restMessageReceived(reply);
    std::vector<std::string> replies;
    for (const std::string& call : log.calls) {
        if (call.find(".reply ") != std::string::npos) {
            replies.push_back(call);
        }
    }
    if (std::string(c.expected).empty()) {
        EXPECT_TRUE(replies.empty());
    } else {
        // Comparing the whole vector also fails if a second editor received the same reply.
        EXPECT_EQ(replies, std::vector<std::string>{c.expected});
    }
}

// Which editor wins does not depend on the position in the path. In the first row "privacymask"
// stands before "vca", yet vca gets the reply; in the second, dorsk also wins over "privacymask".
// The privacy editor gets only paths that name neither.
INSTANTIATE_TEST_SUITE_P(Paths, AnalyticsRouting,
                         ::testing::Values(AnalyticsRouteCase{{"server", "devices", "2", "privacymask", "vca"},
                                                              "vca.reply server/devices/2/privacymask/vca 42"},
                                           AnalyticsRouteCase{{"server", "devices", "2", "dorsk", "privacymask"},
                                                              "dorsk.reply server/devices/2/dorsk/privacymask"},
                                           AnalyticsRouteCase{{"server", "devices", "2", "privacymask"},
                                                              "privacy.reply server/devices/2/privacymask"},
                                           // Only whole segments count.
                                           AnalyticsRouteCase{{"server", "devices", "2", "vcax", "privacymasks"}, ""},
                                           AnalyticsRouteCase{{"server", "devices", "2", "object"}, ""}));

using CameraAnalyticsWiring = CameraCtrlFixture;

// The answer No treats the two editors differently. Pending vca edits are neither stored nor
// reverted, while pending mask edits are reverted. The second round starts from camera 1 and asks
// again, so the count of boxes goes from one to two.
TEST_F(CameraAnalyticsWiring, NoKeepsVcaEditsAndRevertsPrivacyEdits)
{
    start({makeCamera(1, "Yard", "10.0.0.1"), makeCamera(2, "Gate", "10.0.0.2")}, 2);
    ctrl->analytics().vcaChanged();
    EXPECT_TRUE(ctrl->isModified());
    // The change is also reported to whoever listens to the page, and the latest report has to say
    // "modified".
    EXPECT_TRUE(changes.back());
    boxes.answerNext(QMessageBox::No);
    list.pick("uid-1");
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(log.count("privacy.revert"), 0u);
    EXPECT_EQ(log.count("vca.store"), 0u);

    ctrl->analytics().privacyMaskChanged();
    boxes.answerNext(QMessageBox::No);
    list.pick("uid-2");
    EXPECT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(log.count("privacy.revert"), 1u);
}

// Tab 5 belongs to the vca editor, 9 to dorsk and 11 to the privacy masks. Each is told server 42
// and camera 2 when its tab is entered.
TEST_F(CameraAnalyticsWiring, TheTabsShowTheCurrentCameraInTheirEditor)
{
    start({makeCamera(2, "Gate", "10.0.0.2")}, 2);
    ctrl->tabChanged(5);
    ctrl->tabChanged(9);
    ctrl->tabChanged(11);
    EXPECT_EQ(log.count("vca.show 42/2"), 1u);
    EXPECT_EQ(log.count("dorsk.show 42/2"), 1u);
    EXPECT_EQ(log.count("privacy.show 42/2"), 1u);
    // Pending mask edits: the mask tab shows the camera without a question; leaving it asks once.
    ctrl->analytics().privacyMaskChanged();
    ctrl->tabChanged(11);
    EXPECT_TRUE(boxes.texts.empty());
    // The count is two because the tab had already been shown once above; entering it again shows
    // the camera again.
    EXPECT_EQ(log.count("privacy.show 42/2"), 2u);
    ctrl->analytics().dorskChanged();
    EXPECT_TRUE(ctrl->isModified());
}

}  // namespace

namespace {

using namespace camera_setup_test;

using CameraRecordChanges = CameraCtrlFixture;

// Covers a changed record for the shown camera, for another camera in the list and for one the
// page does not have. Only the first may refresh the form.
TEST_F(CameraRecordChanges, AChangedRecordOfTheServerReachesTheShownCameraOnly)
{
    start({makeCamera(1, "Yard", "10.0.0.1"), makeCamera(2, "Gate", "10.0.0.2")}, 2);
    // The test owns the record and frees it at the end; deviceSettingsChanged() gets a plain
    // pointer and must not take it over.
    std::unique_ptr<TDeviceSettings> changed(makeCamera(2, "Gate renamed", "10.0.0.2"));
    ctrl->deviceSettingsChanged(changed.get());
    EXPECT_EQ(ctrl->currentCamera()->CameraName->getText(), "Gate renamed");
    EXPECT_EQ(detail.form.name, "Gate renamed");
    // Another camera's record is copied, but the form keeps showing the current one.
    std::unique_ptr<TDeviceSettings> other(makeCamera(1, "Yard renamed", "10.0.0.1"));
    // Earlier steps have already shown the form, so the log is emptied to make a count of zero
    // meaningful.
    log.calls.clear();
    ctrl->deviceSettingsChanged(other.get());
    EXPECT_EQ(ctrl->cameras().findById(1)->CameraName->getText(), "Yard renamed");
    EXPECT_EQ(log.count("detail.show"), 0u);
    // A record the page does not hold is ignored.
    std::unique_ptr<TDeviceSettings> unknown(makeCamera(9, "Elsewhere", "10.0.0.9"));
    ctrl->deviceSettingsChanged(unknown.get());
    EXPECT_EQ(ctrl->cameras().count(), 2);
}

TEST_F(CameraRecordChanges, TheWebInterfaceOpensWithTheCamerasAddressPortBrandAndId)
{
    std::vector<std::string> opened;
    ctrl->openWebInterface = [&opened](const std::string& address, const int& port, const int& brand, const int& id) {
        opened.push_back(address + ":" + std::to_string(port) + " " + std::to_string(brand) + " " + std::to_string(id));
    };
    // Nothing is selected yet, so the callback must not be called at all.
    ctrl->openDeviceSettings();
    EXPECT_TRUE(opened.empty());
    start({makeCamera(2, "Gate", "10.0.0.2")}, 2);
    ctrl->openDeviceSettings();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "10.0.0.2:80 " + std::to_string(vms_common::kova_core::getCameraBrandId("Axis")) + " 2");
}

// Two separate steps: askSaveChanges() settles the unsaved edits first, and setActive(false) then
// stops the previews and clears both selection and form.
TEST_F(CameraRecordChanges, LeavingTheTabDeselectsAndAsksFirst)
{
    start({makeCamera(2, "Gate", "10.0.0.2")});
    ctrl->setActive(true);
    list.pick("uid-2");
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.name = "Gate 2"; });
    ASSERT_TRUE(ctrl->isModified());
    boxes.answerNext(QMessageBox::No);
    // The pressed button is returned as a plain int, hence the cast for the comparison.
    ASSERT_EQ(ctrl->askSaveChanges(), static_cast<int>(QMessageBox::No));
    ctrl->setActive(false);
    EXPECT_EQ(ctrl->currentCamera(), nullptr);
    EXPECT_EQ(log.count("previews.stop"), 1u);
    EXPECT_EQ(detail.shownId(), -1);
}

// What entering one tab should do with the live image, and how many pictures it should request.
struct LiveImageCase {
    int tab;
    const char* placed;  // the form's call, or "" when the live image stays where it is
    size_t thumbnailRequests;
};

void PrintTo(const LiveImageCase& c, std::ostream* os)
{
    *os << "tab " << c.tab;
}

class CameraTabs : public CameraCtrlFixture, public ::testing::WithParamInterface<LiveImageCase> {};

// Both records are emptied after start(), because selecting the camera can already place the image
// and request pictures. What is counted afterwards comes from tabChanged() alone.
TEST_P(CameraTabs, TheLiveImageFollowsIntoItsTabs)
{
    const LiveImageCase& c = GetParam();
    start({makeCamera(2, "Gate", "10.0.0.2")}, 2);
    log.calls.clear();
    pictureRequests.clear();
    ctrl->tabChanged(c.tab);
    if (std::string(c.placed).empty()) {
        EXPECT_EQ(log.count("detail.liveImage"), 0u);
    } else {
        EXPECT_EQ(log.count(c.placed), 1u) << c.placed;
    }
    EXPECT_EQ(pictureRequests.size(), c.thumbnailRequests);
}

// Tabs 0 to 3 and 10 take the live image together with its button. Tabs 4 and 6 put it in the
// place of tab 0 without the button. Tab 7 leaves it alone but still requests a picture. The
// editor tabs 5, 9 and 11 do neither.
INSTANTIATE_TEST_SUITE_P(Codes, CameraTabs,
                         ::testing::Values(LiveImageCase{0, "detail.liveImage 0 button", 1},
                                           LiveImageCase{1, "detail.liveImage 1 button", 1},
                                           LiveImageCase{2, "detail.liveImage 2 button", 1},
                                           LiveImageCase{3, "detail.liveImage 3 button", 1},
                                           LiveImageCase{10, "detail.liveImage 10 button", 1},
                                           LiveImageCase{4, "detail.liveImage 0", 1},
                                           LiveImageCase{6, "detail.liveImage 0", 1}, LiveImageCase{7, "", 1},
                                           LiveImageCase{5, "", 0}, LiveImageCase{9, "", 0}, LiveImageCase{11, "", 0}));

}  // namespace
