// The intercom and I/O module tabs through recording fakes of their views: what the detail validation
// accepts, search and sort with the selection of a shown row, add, copy, delete and save with the commands
// they send (the record texts deciphered by the independent ryxenc_check.py), the real questions answered
// by posted clicks, and the audit lines.
#include "client/setup/devices/setup_devices_intercoms_ctrl.h"
#include "client/setup/devices/setup_devices_io_devices_ctrl.h"
#include "client/views/devices/device_choices.h"
#include "tests/common/box_return_press.h"
#include "tests/setup/devices_tabs_fakes.h"

#include "common/system/os/os_utilities.h"

#include <QComboBox>
#include <QTest>

#include <ostream>
#include <sstream>

namespace {

using namespace devices_tabs_test;

// Runs the intercom and I/O module controllers against fake list and detail views, with the
// packets they send kept in a vector. A test hands over records through serverList(), acts as the
// operator through detail.edit(), listView.pick() or calls on the controller, and then reads the
// fakes, the packets, the question texts and the audit lines. An edit is validated at once, and an
// accepted one can be saved. A new record goes out once as an add command and is then blocked
// until the next server list; a stored one goes out as an update under its id.
class IntercomTab : public TabsFixture {
protected:
    IntercomTab()
    {
        // The recorders are set before init() and show(), so that whatever the controller sends or
        // reports from its first step on is caught.
        ctrl.sendPacket = recorder();
        ctrl.onChanged = [this](bool on) { changes.push_back(on); };
        ctrl.init();
        ctrl.show(true);
    }
    // The server's list with the given records (the server stores ids as decimal texts).
    void serverList(std::vector<IntercomSettings*> records)
    {
        // This list is gone when the function returns, so the controller can't go on using it;
        // tests read the records back through ctrl.list().
        IntercomSettingsList list(true, false);
        for (IntercomSettings* record : records) {
            list.items->Add(record);
        }
        ctrl.setList(&list);
    }

    // The two views are declared before the controller because it is built from them, and so they
    // are also destroyed after it.
    FakeTabList<IntercomSettingsList> listView;
    FakeIntercomDetail detail;
    SetupDevicesIntercomsCtrl ctrl{listView, detail};
    std::vector<bool> changes;
};

TEST_F(IntercomTab, InitFillsTheTypesAndShowingListsTheRecords)
{
    EXPECT_EQ(detail.types,
              (std::vector<std::string>{"GE300", "GE800", "G7-Upgrade card", "G8-IP32 card", "IS300", "Zenitel"}));
    serverList({makeIntercom("7", "Door", "10.0.0.7"), makeIntercom("8", "Gate", "10.0.0.8")});
    EXPECT_EQ(listView.rows, (std::vector<std::string>{"Door", "Gate"}));
    // Nobody picked a row: the first record becomes the current one by itself and fills the
    // detail.
    EXPECT_EQ(listView.row, 0);
    EXPECT_EQ(detail.fields.name, "Door");
    ctrl.show(false);
    EXPECT_FALSE(listView.shown);
    // Counted after show(false), so that updates made by the hiding itself are left out and only
    // those of sort() would show.
    const int updates = listView.updates;
    ctrl.sort(0);
    EXPECT_EQ(listView.updates, updates);  // a hidden tab's views are not told
}

// One row of the validation table: what is typed, then the expected verdicts. The warning concerns
// the address alone, and modified is true only in rows where port, block number and address all
// pass.
struct IntercomFieldsCase {
    const char* name;
    const char* port;
    const char* address;
    const char* block;
    bool modified;
    bool portValid;
    bool blockValid;
    bool warning;
};

// GoogleTest finds this function by its argument type and prints the case name on a failure in
// place of the struct's bytes.
void PrintTo(const IntercomFieldsCase& c, std::ostream* os)
{
    *os << c.name;
}

class IntercomValidation : public IntercomTab, public ::testing::WithParamInterface<IntercomFieldsCase> {};

TEST_P(IntercomValidation, OnlyAcceptableFieldsMakeTheTabModified)
{
    const IntercomFieldsCase& c = GetParam();
    serverList({makeIntercom("7", "Door", "10.0.0.7"), makeIntercom("8", "Gate", "10.0.0.8")});
    // The three fields change in one edit, so the verdicts are on the whole combination and not on
    // a half-filled form.
    detail.edit([&c](auto& f) {
        f.port = c.port;
        f.address = c.address;
        f.blockNumber = c.block;
    });
    EXPECT_EQ(ctrl.isModified(), c.modified);
    EXPECT_EQ(detail.portValid, c.portValid);
    EXPECT_EQ(detail.blockValid, c.blockValid);
    EXPECT_EQ(detail.warning, c.warning);
    // The last report to the listener must agree with isModified(), for refused edits as well.
    EXPECT_EQ(changes.back(), c.modified);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntercomValidation,
    ::testing::Values(IntercomFieldsCase{"Port65535", "65535", "10.0.0.7", "07", true, true, true, false},
                      IntercomFieldsCase{"Port0", "0", "10.0.0.7", "07", true, true, true, false},
                      IntercomFieldsCase{"Port65536", "65536", "10.0.0.7", "07", false, false, true, false},
                      IntercomFieldsCase{"PortLetters", "abc", "10.0.0.7", "07", false, false, true, false},
                      IntercomFieldsCase{"PortSigned", "+80", "10.0.0.7", "07", false, false, true, false},
                      IntercomFieldsCase{"PortBlank", " 80", "10.0.0.7", "07", false, false, true, false},
                      IntercomFieldsCase{"PortEmpty", "", "10.0.0.7", "07", false, false, true, false},
                      IntercomFieldsCase{"BlockOneCharacter", "80", "10.0.0.7", "7", false, true, false, false},
                      IntercomFieldsCase{"BlockThreeCharacters", "80", "10.0.0.7", "007", false, true, false, false},
                      IntercomFieldsCase{"AddressInvalid", "80", "10.0.0.300", "07", false, true, true, true},
                      IntercomFieldsCase{"AddressEmpty", "80", "", "07", false, true, true, true},
                      IntercomFieldsCase{"AddressOfAnother", "80", "10.0.0.8", "07", false, true, true, true}),
    [](const ::testing::TestParamInfo<IntercomFieldsCase>& info) { return std::string(info.param.name); });

// What the operator reads under the intercom field that refuses an edit; the tab's refusal (which keeps the
// settings bar's Apply grey) is the first of them.
TEST_F(IntercomTab, AFieldThatRefusesAnEditSaysWhy)
{
    serverList({makeIntercom("7", "Door", "10.0.0.7"), makeIntercom("8", "Gate", "10.0.0.8")});
    std::vector<std::string> refusals;
    ctrl.onRefusalChanged = [&refusals](const QString& reason) { refusals.push_back(reason.toStdString()); };
    detail.edit([](auto& f) { f.port = "99999"; });
    EXPECT_EQ(detail.reasons[DeviceField::port].toStdString(), "Port must be a whole number from 0 to 65535");
    EXPECT_EQ(ctrl.refusal().toStdString(), "Port must be a whole number from 0 to 65535");
    EXPECT_FALSE(ctrl.isModified());
    // Mends the port and spoils the name in the same edit: the port's reason must go while the
    // name's becomes the tab's refusal.
    detail.edit([](auto& f) {
        f.port = "80";
        f.name = "Gate";
    });
    EXPECT_TRUE(detail.reasons[DeviceField::port].isEmpty());
    EXPECT_EQ(ctrl.refusal().toStdString(), "Name \"Gate\" already exists: choose another");
    EXPECT_FALSE(ctrl.isModified()) << "a taken name is not saved";
    // Still a bad name, but for another reason: the refusal must follow the present text and not
    // stay with the first fault found.
    detail.edit([](auto& f) { f.name = std::string(10000, 'n'); });
    EXPECT_EQ(ctrl.refusal().toStdString(), "Name is too long: at most 256 characters");
    EXPECT_FALSE(ctrl.isModified());
    detail.edit([](auto& f) { f.name = ""; });
    EXPECT_EQ(ctrl.refusal().toStdString(), "Name can't be empty: type a name");
    // Door is the stored name of the very record being edited, so the check for taken names has to
    // leave that record out. Only the block number is wrong now.
    detail.edit([](auto& f) {
        f.name = "Door";
        f.blockNumber = "7";
    });
    EXPECT_EQ(detail.reasons[DeviceField::blockNumber].toStdString(), "Block number must be two characters");
    detail.edit([](auto& f) { f.blockNumber = "07"; });
    EXPECT_TRUE(ctrl.refusal().isEmpty());
    // The listener must also be called with an empty reason when the last fault is gone, or it
    // would go on showing the old one.
    EXPECT_TRUE(refusals.back().empty());
    EXPECT_TRUE(ctrl.isModified());
}

// A stored record is shown as it is: its reasons show, but nothing the operator typed is refused.
TEST_F(IntercomTab, AStoredRecordsReasonsShowWithoutARefusal)
{
    serverList({makeIntercom("7", "Door", "10.0.0.7"), makeIntercom("8", "Door", "10.0.0.8")});
    // Called directly, without detail.edit(), so the operator has changed nothing. The name is
    // still compared with the other record's, which gives the reason.
    ctrl.validateDetail();
    EXPECT_EQ(detail.reasons[DeviceField::name].toStdString(), "Name \"Door\" already exists: choose another");
    EXPECT_TRUE(ctrl.refusal().isEmpty());
}

TEST_F(IntercomTab, AShownRecordIsNotModifiedUntilTheOperatorEdits)
{
    serverList({makeIntercom("7", "Door", "10.0.0.7")});
    ctrl.validateDetail();
    EXPECT_FALSE(ctrl.isModified());
    // With nothing to save no box appears, and so no answer was queued. The result is then -1, as
    // against the button's value, 0x4000, after a Yes.
    EXPECT_EQ(ctrl.askSave(), -1);
}

TEST_F(IntercomTab, SearchListsMatchingRecordsAndAPickedRowIsAmongTheShownOnes)
{
    serverList({makeIntercom("1", "Alpha", "10.0.0.1"), makeIntercom("2", "Bravo", "10.1.0.2"),
                makeIntercom("3", "Lobby 10.1", "192.168.0.3"), makeIntercom("4", "Delta", "10.10.0.4", "GE800")});
    ctrl.filter("10.1");
    // The server's list arrives sorted by name.
    EXPECT_EQ(listView.rows, (std::vector<std::string>{"Bravo", "Delta", "Lobby 10.1"}));
    // Alpha was current until the search hid it, so the selection moves to the first record still
    // shown.
    EXPECT_EQ(ctrl.list().current->deviceName, "Bravo");
    // The second shown row, not the second record of the list (Bravo).
    listView.pick(1);
    EXPECT_EQ(ctrl.list().current->deviceName, "Delta");
    EXPECT_EQ(detail.fields.name, "Delta");
    // Letters match whatever their case.
    ctrl.filter("ge8");
    // Only Delta's type, GE800, contains the text, so the search covers the type as well.
    EXPECT_EQ(listView.rows, (std::vector<std::string>{"Delta"}));
    ctrl.filter("");
    EXPECT_EQ(listView.rows.size(), 4u);
}

TEST_F(IntercomTab, AnEditedRecordIsSavedWithTheDetailFieldsAsUpdateDevice)
{
    serverList({makeIntercom("7", "Door", "10.0.0.7"), makeIntercom("8", "Gate", "10.0.0.8")});
    detail.edit([](auto& f) {
        f.name = "Front door";
        f.type = "IS300";
        f.port = "17601";
        // The semicolon and the equals sign have a meaning of their own in ini texts; reading the
        // password back whole shows that the saved text keeps them.
        f.password = "s3cret;x=1";
        f.blockNumber = "07";
    });
    ASSERT_TRUE(ctrl.isModified());
    ASSERT_TRUE(ctrl.save());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, 0x401100CAu);
    // The vector also fixes the order of the fields. 0x110003 carries the record's id, stored as
    // the text "7" and sent as a number, and 0x40110005 carries 2 for intercoms, where the I/O
    // modules send 3.
    EXPECT_EQ(sent[0].fieldIds, (std::vector<uint32_t>{0x110003, 0x40110014, 0x40110005}));
    EXPECT_EQ(sent[0].ints.at(0x110003), 7);
    EXPECT_EQ(sent[0].ints.at(0x40110005), 2);
    IntercomSettings back;
    back.fromIniText(sent[0].text);
    EXPECT_EQ(back.deviceName, "Front door");
    EXPECT_EQ(back.deviceType, "IS300");
    EXPECT_EQ(back.port, 17601);
    EXPECT_EQ(back.adminPassword, "s3cret;x=1");
    EXPECT_EQ(back.blockNumber, "07");
    // A save clears both the controller's modified state and the view's edited flag, so the same
    // edit does not count as unsaved again.
    EXPECT_FALSE(ctrl.isModified());
    EXPECT_FALSE(detail.userEdited);
    // The password never reaches the log.
    for (const vexor::test::RecordingLogSink::Line& line : sink->lines()) {
        EXPECT_EQ(line.text.find("s3cret"), std::string::npos) << line.text;
    }
}

TEST_F(IntercomTab, ACopyWithoutStationsIsAddedOnceUntilTheServersNextList)
{
    // Needed because decipher() below runs a Python script; the other tests that look into a saved
    // text read it with fromIniText().
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    IntercomSettings* source = makeIntercom("7", "Door", "10.0.0.7");
    auto* station = new IntercomStation();
    station->callNumber = "101";
    station->name = "Hall";
    source->addStation(station);
    serverList({source});
    ctrl.copyDevice();
    ASSERT_EQ(listView.rows, (std::vector<std::string>{"Door", "Door"}));
    // The copy is now the current record, so the edits below go to it and not to its source. Its
    // id stays empty until the server gives one, and the source's station is left behind.
    const IntercomSettings* copy = ctrl.list().current;
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isNew);
    EXPECT_EQ(copy->id, "");
    EXPECT_EQ(copy->stationCount(), 0);
    // Copying happens in the tab alone; the audit line is written only when the copy is saved.
    EXPECT_TRUE(userLines().empty());

    // The copy has its source's name: refused until renamed.
    detail.edit([](auto& f) { f.address = "10.0.0.9"; });
    EXPECT_FALSE(ctrl.isModified());
    EXPECT_EQ(detail.reasons[DeviceField::name].toStdString(), "Name \"Door\" already exists: choose another");
    detail.edit([](auto& f) { f.name = "Door 2"; });
    ASSERT_TRUE(ctrl.isModified());
    ASSERT_TRUE(ctrl.save());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, 0x401100C9u);
    // An add has no id to name, so 0x110003 is missing here, unlike in an update.
    EXPECT_EQ(sent[0].fieldIds, (std::vector<uint32_t>{0x40110014, 0x40110005}));
    EXPECT_EQ(sent[0].ints.at(0x40110005), 2);
    // The plain lines are compared here, and not a parsed record, so that the section name, the
    // order of the keys and the empty values are checked too.
    const std::string plain = decipher(sent[0].text);
    std::vector<std::string> lines;
    std::istringstream in(plain);
    for (std::string line; std::getline(in, line);) {
        // getline() splits at the line feed and leaves the carriage return of a CRLF ending; it is
        // removed so that only the content is compared.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"[intercom]", "AdminPassword=", "BlockNumber=01",
                                               "DeviceFirmware=", "DeviceName=Door 2", "DeviceType=GE300",
                                               "Id=", "IpAddress=10.0.0.9", "Port=17600", "stationCount=0"}));
    // The id is empty because the device had none when it was sent.
    EXPECT_EQ(userLines(), (std::vector<std::string>{"admin;AddIntercomDevice;Operator;Setup:deviceId="}));

    // Saving the same new device again would add a second one: blocked until the server's list.
    detail.edit([](auto& f) { f.name = "Door 2"; });
    EXPECT_FALSE(ctrl.isModified());
    EXPECT_FALSE(ctrl.save());
    EXPECT_EQ(sent.size(), 1u);

    // The server's list brings the device back with id 9 and under the name Door, so renaming it
    // is a real change again. From here on a save must update id 9 and not add another device.
    IntercomSettings* stored = makeIntercom("9", "Door", "10.0.0.9");
    serverList({makeIntercom("7", "Door", "10.0.0.7"), stored});
    // Both rows read Door, so it is the id 9 in the packet below that shows the right one was
    // picked.
    listView.pick(1);
    detail.edit([](auto& f) { f.name = "Door 2"; });
    ASSERT_TRUE(ctrl.save());
    EXPECT_EQ(sent.back().command, 0x401100CAu);
    EXPECT_EQ(sent.back().ints.at(0x110003), 9);
}

TEST_F(IntercomTab, DeletingAsksAndSendsOnlyOnYes)
{
    serverList({makeIntercom("7", "Door", "10.0.0.7"), makeIntercom("8", "Gate", "10.0.0.8")});
    {
        // Return, pressed by habit, keeps the device.
        BoxReturnPress press;
        ctrl.deleteDevice();
        ASSERT_TRUE(press.shown());
        EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(listView.rows.size(), 2u);
    }
    // The answer is queued before the call because deleteDevice() does not return until its box is
    // closed.
    boxes.answerNext(QMessageBox::No);
    ctrl.deleteDevice();
    // One text, although a second box has now been shown: the one closed by the Return press is
    // not in this list.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Are you sure you want to delete this device?"}));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(listView.rows.size(), 2u);

    boxes.answerNext(QMessageBox::Yes);
    ctrl.deleteDevice();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, 0x401100CFu);
    // A delete names the id and the kind and carries no record text.
    EXPECT_EQ(sent[0].fieldIds, (std::vector<uint32_t>{0x110003, 0x40110005}));
    EXPECT_EQ(sent[0].ints.at(0x110003), 7);
    EXPECT_EQ(sent[0].ints.at(0x40110005), 2);
    // The row goes as soon as the command is sent, without waiting for a new list from the server.
    EXPECT_EQ(listView.rows, (std::vector<std::string>{"Gate"}));
    EXPECT_EQ(userLines(), (std::vector<std::string>{"admin;DeleteIntercomDevice;Operator;Setup:deviceId=7"}));
}

TEST_F(IntercomTab, AnAddedDeviceIsDeletedWithoutAQuestionAndWithoutACommand)
{
    serverList({makeIntercom("7", "Door", "10.0.0.7")});
    ctrl.addDevice();
    const IntercomSettings* added = ctrl.list().current;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->deviceName, "New device");
    EXPECT_EQ(added->ipAddress, "0.0.0.0");
    EXPECT_EQ(added->port, 17600);
    EXPECT_EQ(added->blockNumber, "00");
    EXPECT_TRUE(added->isNew);
    // The filled-in defaults are no edit, so a device just added is not yet offered for saving.
    EXPECT_FALSE(ctrl.isModified());
    // With isNew set the server does not know the device, so there is nothing to ask about, to
    // send or to audit.
    ctrl.deleteDevice();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(listView.rows, (std::vector<std::string>{"Door"}));
    EXPECT_TRUE(userLines().empty());
}

// A device added with no type chosen is refused with the type's reason until one is chosen: nothing leaves
// for a device of no type.
TEST_F(IntercomTab, AnAddedDeviceWithoutATypeIsRefusedUntilOneIsChosen)
{
    serverList({makeIntercom("7", "Door", "10.0.0.7")});
    std::vector<std::string> refusals;
    ctrl.onRefusalChanged = [&refusals](const QString& reason) { refusals.push_back(reason.toStdString()); };
    ctrl.addDevice();
    ASSERT_NE(ctrl.list().current, nullptr);
    ASSERT_TRUE(detail.fields.type.empty());
    // The address is valid and free, and so is the name New device, which leaves the missing type
    // as the only fault.
    detail.edit([](auto& f) { f.address = "10.0.0.9"; });
    EXPECT_EQ(detail.reasons[DeviceField::type].toStdString(), "Type can't be empty: choose a type");
    EXPECT_EQ(ctrl.refusal().toStdString(), "Type can't be empty: choose a type");
    EXPECT_FALSE(ctrl.isModified()) << "a device of no type is not saved";
    detail.edit([](auto& f) { f.type = "GE300"; });
    EXPECT_TRUE(detail.reasons[DeviceField::type].isEmpty());
    EXPECT_TRUE(ctrl.refusal().isEmpty());
    EXPECT_TRUE(ctrl.isModified());
    // The whole list is compared: adding the device reports no refusal by itself, and after that
    // each change of the reason is reported once.
    EXPECT_EQ(refusals, (std::vector<std::string>{"Type can't be empty: choose a type", ""}));
    EXPECT_TRUE(sent.empty());
}

TEST_F(IntercomTab, TheSaveQuestionSavesOnYesAndDropsTheEditOnNo)
{
    serverList({makeIntercom("7", "Door", "10.0.0.7"), makeIntercom("8", "Gate", "10.0.0.8")});
    detail.edit([](auto& f) { f.name = "Door A"; });
    boxes.answerNext(QMessageBox::No);
    // Picking another row with an edit pending raises the question. No gives up "Door A" and still
    // lets the move to Gate go on.
    listView.pick(1);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Settings have changed, save these settings?"}));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(ctrl.list().current->deviceName, "Gate");

    detail.edit([](auto& f) { f.name = "Gate B"; });
    boxes.answerNext(QMessageBox::Yes);
    // askSave() returns the button pressed, and 0x4000 is the value of QMessageBox::Yes.
    EXPECT_EQ(ctrl.askSave(), 0x4000);
    ASSERT_EQ(sent.size(), 1u);
    // The id is Gate's, so the packet belongs to the second edit and the one dropped before was
    // not sent along.
    EXPECT_EQ(sent[0].ints.at(0x110003), 8);
}

TEST_F(IntercomTab, AStationsCameraChosenInTheTableReachesTheSavedText)
{
    vms_common::kova_core_client::TDeviceSettingsList cameras(true, true);
    cameras.add(camera_setup_test::makeCamera(5, "Yard", "10.0.1.5"));
    cameras.add(camera_setup_test::makeCamera(6, "Porch", "10.0.1.6"));
    DeviceChoices choices;
    choices.assign(&cameras);
    detail.setDeviceChoices(choices);
    IntercomSettings* record = makeIntercom("7", "Door", "10.0.0.7");
    auto* station = new IntercomStation();
    station->callNumber = "101";
    station->name = "Hall";
    station->macAddress = "00:11:22:33:44:55";
    record->addStation(station);
    serverList({record});
    detail.table.show();
    // The clicks below aim at the cell's place on the screen, so the table must be laid out and
    // exposed first. The wait ends as soon as it is; 20 seconds is only the limit.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&detail.table, 20000));

    // Double click the camera cell, step to the second entry (the first camera) and confirm.
    const QModelIndex cell = detail.table.model()->index(0, 2);
    const QPoint centre = detail.table.visualRect(cell).center();
    QTest::mouseClick(detail.table.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(detail.table.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    // The editor exists only while a cell is being edited, so finding it by its object name also
    // shows that the double click opened it.
    auto* box = detail.table.findChild<QComboBox*>(QStringLiteral("ComboBoxDelegate"));
    ASSERT_NE(box, nullptr);
    // An open popup would take the key presses itself; once it is closed, Down steps through the
    // box directly.
    box->hidePopup();
    const int yard = box->findText(QStringLiteral("Yard"));
    // findText() gives -1 when there is no such entry, and with 0 the loop below would press no
    // key at all.
    ASSERT_GT(yard, 0);
    while (box->currentIndex() < yard) {
        QTest::keyClick(box, Qt::Key_Down);
    }
    QTest::keyClick(box, Qt::Key_Return);
    // The view commits a confirmed editor from its event queue.
    ASSERT_TRUE(QTest::qWaitFor([this] { return detail.stationTable.stationModel().stationAt(0)->cameraDeviceId == 5; },
                                20000));

    // Changes no field: it only makes the detail report an edit, so that the controller takes the
    // station's new camera as something to save.
    detail.edit([](auto&) {});
    ASSERT_TRUE(ctrl.save());
    ASSERT_EQ(sent.size(), 1u);
    IntercomSettings back;
    back.fromIniText(sent[0].text);
    ASSERT_EQ(back.stationCount(), 1);
    EXPECT_EQ(back.stationAt(0)->cameraDeviceId, 5);
    // The operator chose no more than a name; the device id, server id and address all come from
    // the camera behind that entry.
    EXPECT_EQ(back.stationAt(0)->cameraServerId, 42u);
    EXPECT_EQ(back.stationAt(0)->cameraAddress, "10.0.1.5");
    EXPECT_EQ(back.stationAt(0)->callNumber, "101");
}

// ---- I/O modules

class IoTab : public TabsFixture {
protected:
    IoTab()
    {
        ctrl.sendPacket = recorder();
        // Joins the four arguments into one text, such as 42/4/North/module, so that a single
        // comparison checks them all.
        ctrl.deviceLocationNotifier = [this](uint64_t server, int id, const std::string& location, bool camera) {
            locations.push_back(std::to_string(server) + "/" + std::to_string(id) + "/" + location +
                                (camera ? "/camera" : "/module"));
        };
        ctrl.init();
        ctrl.show(true);
    }
    void serverList(std::vector<AdamIOSettings*> modules)
    {
        AdamIOSettingsList list(true, false);
        for (AdamIOSettings* module : modules) {
            list.items->Add(module);
        }
        ctrl.setList(&list);
    }

    FakeTabList<AdamIOSettingsList> listView;
    FakeIODetail detail;
    SetupDevicesIODevicesCtrl ctrl{listView, detail};
    std::vector<std::string> locations;
};

TEST_F(IoTab, SortingByAddressIsNumeric)
{
    serverList({makeModule(1, "B", "10.0.0.10"), makeModule(2, "A", "10.0.0.9"), makeModule(3, "C", "9.0.0.1")});
    ctrl.sort(1);
    EXPECT_EQ(listView.rows, (std::vector<std::string>{"C", "A", "B"}));
    ctrl.sort(0);
    EXPECT_EQ(listView.rows, (std::vector<std::string>{"A", "B", "C"}));
    // The order by name from the step before must still stand after this call.
    ctrl.sort(3);
    EXPECT_EQ(listView.rows, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(IoTab, TheAddressMustBeValidAndUnique)
{
    serverList({makeModule(1, "A", "10.0.0.1"), makeModule(2, "B", "10.0.0.2")});
    detail.edit([](auto& f) { f.address = "10.0.0.256"; });
    EXPECT_EQ(detail.warning, "Address is not valid");
    EXPECT_FALSE(ctrl.isModified());
    detail.edit([](auto& f) { f.address = "10.0.0.2"; });
    EXPECT_EQ(detail.warning, "Address is not unique");
    EXPECT_FALSE(ctrl.isModified());
    detail.edit([](auto& f) { f.address = "10.0.0.3"; });
    EXPECT_EQ(detail.warning, "");
    EXPECT_TRUE(ctrl.isModified());
}

TEST_F(IoTab, ANameOrLocationThatIsRefusedSaysWhy)
{
    serverList({makeModule(1, "A", "10.0.0.1"), makeModule(2, "B", "10.0.0.2")});
    // The other module is called "B", so names are compared without regard to case, and the
    // message quotes the name as it was typed.
    detail.edit([](auto& f) { f.name = "b"; });
    EXPECT_EQ(detail.reasons[DeviceField::name].toStdString(), "Name \"b\" already exists: choose another");
    EXPECT_EQ(ctrl.refusal().toStdString(), "Name \"b\" already exists: choose another");
    EXPECT_FALSE(ctrl.isModified());
    // The name C is free, which leaves the location, 300 characters against the limit of 256, as
    // the only fault.
    detail.edit([](auto& f) {
        f.name = "C";
        f.location = std::string(300, 'l');
    });
    EXPECT_EQ(detail.reasons[DeviceField::location].toStdString(), "Location is too long: at most 256 characters");
    EXPECT_FALSE(ctrl.isModified());
    detail.edit([](auto& f) { f.location = "North"; });
    EXPECT_TRUE(ctrl.refusal().isEmpty());
    EXPECT_TRUE(ctrl.isModified());
}

TEST_F(IoTab, SavingTellsTheLocationAndSendsUpdateDeviceOfKind3)
{
    serverList({makeModule(4, "A", "10.0.0.1")});
    detail.edit([](auto& f) {
        f.name = "Gate I/O";
        f.location = "North";
        f.type = "6066";
    });
    ASSERT_TRUE(ctrl.save());
    // Server 42, module 4 and the new location: the notifier is told what was just typed and not
    // the stored value.
    EXPECT_EQ(locations, (std::vector<std::string>{"42/4/North/module"}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, 0x401100CAu);
    EXPECT_EQ(sent[0].ints.at(0x110003), 4);
    EXPECT_EQ(sent[0].ints.at(0x40110005), 3);
    AdamIOSettings back;
    back.fromIniText(sent[0].text);
    EXPECT_EQ(back.getDeviceName(), "Gate I/O");
    EXPECT_EQ(back.getLocationName(), "North");
    EXPECT_EQ(back.getDeviceType(), "6066");
}

TEST_F(IoTab, ACopyIsAddedOnceWithIdZeroAndDeletingAStoredModuleIsAudited)
{
    serverList({makeModule(4, "A", "10.0.0.1")});
    ctrl.copyDevice();
    ASSERT_NE(ctrl.list().current, nullptr);
    // A module's id is a number, so 0 stands for one not yet given, where a new intercom has an
    // empty text.
    EXPECT_EQ(ctrl.list().current->getId(), 0);
    EXPECT_TRUE(ctrl.list().current->isNew);
    // Only the address changes before the save has to succeed: a copied module is not held back by
    // its name, as a copied intercom is.
    detail.edit([](auto& f) { f.address = "10.0.0.5"; });
    ASSERT_TRUE(ctrl.save());
    EXPECT_TRUE(locations.empty());  // a module without an id is not told
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, 0x401100C9u);
    EXPECT_EQ(sent[0].ints.at(0x40110005), 3);
    // The copy was already sent, and a second save would add the module twice, so it is refused
    // until the server's next list.
    EXPECT_FALSE(ctrl.save());
    EXPECT_EQ(sent.size(), 1u);
    // This line is built unlike the delete line below: a semicolon before deviceId and the server
    // id after it, where the other has a colon and the device id alone. Both are compared as whole
    // texts.
    EXPECT_EQ(userLines(), (std::vector<std::string>{"admin;AddIODevice;Operator;Setup;deviceId=0&serverId=42"}));

    // The copy is still the current record, so the stored module, id 4, has to be picked before
    // the delete.
    listView.pick(0);
    {
        // Return, pressed by habit, keeps the module.
        BoxReturnPress press;
        ctrl.deleteDevice();
        ASSERT_TRUE(press.shown());
        EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
        EXPECT_EQ(sent.size(), 1u);
    }
    boxes.answerNext(QMessageBox::Yes);
    ctrl.deleteDevice();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].command, 0x401100CFu);
    EXPECT_EQ(sent[1].ints.at(0x110003), 4);
    EXPECT_EQ(sent[1].ints.at(0x40110005), 3);
    EXPECT_EQ(userLines().back(), "admin;DeleteIODevice;Operator;Setup:deviceId=4");
}

// The row of a module is what was sent at once, before the server's next list: a new one's placeholder
// name does not stay in the list.
TEST_F(IoTab, ASavedModuleShowsInItsRowAtOnce)
{
    serverList({makeModule(4, "A", "10.0.0.1")});
    ctrl.addDevice();
    ASSERT_EQ(listView.rows, (std::vector<std::string>{"A", "New device"}));
    detail.edit([](auto& f) {
        f.name = "Door I/O";
        f.address = "10.0.0.7";
    });
    ASSERT_TRUE(ctrl.save());
    EXPECT_EQ(listView.rows, (std::vector<std::string>{"A", "Door I/O"}));
    EXPECT_EQ(listView.row, 1) << "the saved module stays the current one";
    EXPECT_EQ(detail.fields.address, "10.0.0.7");

    // The same for a stored module: this save is an update, and it must refresh row 0 and leave
    // the added module's row as it is.
    listView.pick(0);
    detail.edit([](auto& f) { f.name = "Gate I/O"; });
    ASSERT_TRUE(ctrl.save());
    EXPECT_EQ(listView.rows, (std::vector<std::string>{"Gate I/O", "Door I/O"}));
    EXPECT_EQ(listView.row, 0);
}

}  // namespace
