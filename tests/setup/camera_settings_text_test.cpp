// The settings text of the camera form against goldens typed by hand, and the commands that carry it:
// field order, the enciphered text deciphered by the independent ryxenc_check.py, the one-line settings
// sent at once, and what is refused.
#include "tests/setup/camera_golden_form.h"
#include "tests/setup/camera_setup_fakes.h"

#include <ostream>

#include "common/system/os/os_utilities.h"

#include <clocale>

namespace {

using namespace camera_setup_test;

// Checks what the camera controller writes and sends when its views are fakes. The parameterized
// tests fill the form, then compare the result of buildSettingsText, or the deciphered packet that
// save() sends, with one golden file per case. The CameraSave tests cover refusals, immediate
// one-line sends, the store call and duplicate addresses. Form values must be set after start(),
// because showing a picked camera overwrites part of the form.
struct SettingsGoldenCase {
    const char* golden;
    size_t streams;
    bool vcaActive;
    std::vector<std::string> presets;
};

// GoogleTest finds this by argument-dependent lookup and prints the golden's name for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const SettingsGoldenCase& c, std::ostream* os)
{
    *os << c.golden;
}

class CameraSettingsText_numbers : public CameraCtrlFixture, public ::testing::WithParamInterface<SettingsGoldenCase> {
protected:
    // An empty locale name takes the locale from the environment. setlocale returns null if that
    // locale is not available, and a fatal failure here keeps GoogleTest from running the test
    // body.
    void SetUp() override
    {
        // Under CI's second run the locale is German: numbers must still be written with a dot.
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
        // Camera 2 is picked, so the tests expect "uid-2" and device id 2; camera 1 is there to
        // show that the right one is taken.
        start({makeCamera(1, "Yard", "10.0.0.1"), makeCamera(2, "Gate", "10.0.0.2")}, 2);
    }
    // The locale belongs to the whole process, so it goes back to "C" for the tests that follow.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    // Replaces the whole form, so nothing that start() showed remains in it. It writes to the
    // fakes directly and does not tell the controller about a change.
    void fillForm(const SettingsGoldenCase& c)
    {
        detail.form = settingsGoldenForm();
        detail.form.presetNames = c.presets;
        detail.streamRows = settingsGoldenStreams(c.streams);
        vca.active = c.vcaActive;
        // Both fractions, 52.5 and 13.25, have an exact binary form, so printing them involves no
        // rounding.
        geo.value = CameraGeoLocation{true, 52.5, 13.25, 90, "1"};
    }
};

TEST_P(CameraSettingsText_numbers, TheTextEqualsItsGolden)
{
    const SettingsGoldenCase& c = GetParam();
    fillForm(c);
    const std::optional<std::string> text = ctrl->buildSettingsText("uid-2");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, vexor::test::readFile(vexor::test::dataDir() + "/setup/" + c.golden));
}

TEST_P(CameraSettingsText_numbers, ApplySendsUpdateDeviceWhoseTextDeciphersToTheGolden)
{
    // The macro introduces the variable python, which is used below to run the script.
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const SettingsGoldenCase& c = GetParam();
    fillForm(c);
    // The empty change keeps the values from fillForm; the call is needed because it sets the
    // edited flag and reports to the controller.
    detail.edit(*ctrl, [](CameraDetailValues&) {});
    ASSERT_TRUE(ctrl->isModified());
    ASSERT_TRUE(ctrl->save());
    // Stops here unless there is exactly one packet, since sent[0] is read next. Picture requests
    // are not counted, as the fixture keeps them apart.
    ASSERT_EQ(sent.size(), 1u);
    const SentPacket& update = sent[0];
    EXPECT_EQ(update.command, 0x401100CAu);
    // Comparing vectors pins the order of the fields as well as their presence.
    EXPECT_EQ(update.fieldIds, (std::vector<uint32_t>{0x110003, 0x40110014, 0x40110005}));
    EXPECT_EQ(update.ints.at(0x110003), 2);
    EXPECT_EQ(update.ints.at(0x40110005), 1);
    vexor::test::writeFile(keyFolder.file("sent.bin"), update.text);
    // The script reads sent.bin and writes plain.txt, so a nonzero exit must end the test before
    // plain.txt is read.
    ASSERT_EQ(kova::executeProcessAndWait(python, {vexor::test::dataDir() + "/foundation/ryxenc_check.py", "decrypt",
                                                   keys->path(), "site", keyFolder.file("sent.bin"),
                                                   keyFolder.file("plain.txt")}),
              0);
    EXPECT_EQ(vexor::test::readFile(keyFolder.file("plain.txt")),
              vexor::test::readFile(vexor::test::dataDir() + "/setup/" + c.golden));
    // Apply is off at once, before the server answers, and nothing is asked on the next selection.
    EXPECT_FALSE(ctrl->isModified());
    EXPECT_FALSE(detail.isEdited());
    EXPECT_EQ(ctrl->askSaveChanges(), -1);
}

// Three cases run through both TEST_P bodies, which gives six tests. Presets occur only in the
// case with 3 streams, active VCA only in the one with 1 stream.
INSTANTIATE_TEST_SUITE_P(Goldens, CameraSettingsText_numbers,
                         ::testing::Values(SettingsGoldenCase{"camera_settings_1_stream.golden", 1, true, {}},
                                           SettingsGoldenCase{
                                               "camera_settings_3_streams.golden", 3, false, {"Door", "Yard"}},
                                           SettingsGoldenCase{"camera_settings_4_streams.golden", 4, false, {}}));

using CameraSave = CameraCtrlFixture;

TEST_F(CameraSave, AValueWithALineBreakIsRefusedWholeAndNothingIsSent)
{
    start({makeCamera(2, "Gate", "10.0.0.2")}, 2);
    // Written out as it is, this value would become two lines, and the second would set
    // CameraAddress. The whole text has to be refused, not just this field.
    detail.form.model = "P1375\nname=CameraAddress;value=6.6.6.6";
    EXPECT_FALSE(ctrl->buildSettingsText("uid-2").has_value());
    EXPECT_TRUE(sink->contains("error", "DeviceModel"));
    EXPECT_FALSE(ctrl->save());
    EXPECT_TRUE(sent.empty());
}

TEST_F(CameraSave, WithoutASiteKeyNothingIsSentAndTheChangeStays)
{
    // Destroys the old key file object first. Assigning alone would build the new one while the
    // old one still exists, and the old destructor would run last.
    keys.reset();
    keys = std::make_unique<vexor::test::ScopedTestKeyFile>(keyFolder, true, false);
    start({makeCamera(2, "Gate", "10.0.0.2")}, 2);
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.name = "Gate 2"; });
    ASSERT_TRUE(ctrl->isModified());
    EXPECT_FALSE(ctrl->save());
    EXPECT_TRUE(sent.empty());
    // The edit stays pending after the failed save, so the operator can try again.
    EXPECT_TRUE(ctrl->isModified());
}

TEST_F(CameraSave, PresetTypeGoesAtOnceAsOneLineForAStoredCameraOnly)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    start({makeCamera(2, "Gate", "10.0.0.2")}, 2);
    // A pending edit that neither one-line packet may carry or clear.
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.name = "Unsaved"; });
    detail.form.presetType = "Extended";
    ctrl->presetTypeChanged();
    detail.form.timeoutAction = "Home";
    ctrl->timeoutActionChanged();
    ASSERT_EQ(sent.size(), 2u);
    const std::string script = vexor::test::dataDir() + "/foundation/ryxenc_check.py";
    const char* expected[] = {"name=PresetType;value=Extended", "name=TimeoutAction;value=Home"};
    // Each packet uses the same command as a full update, but its deciphered text is a single
    // entry without a line break at the end.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sent[i].command, 0x401100CAu);
        EXPECT_EQ(sent[i].ints.at(0x110003), 2);
        vexor::test::writeFile(keyFolder.file("line.bin"), sent[i].text);
        ASSERT_EQ(kova::executeProcessAndWait(python, {script, "decrypt", keys->path(), "site",
                                                       keyFolder.file("line.bin"), keyFolder.file("line.txt")}),
                  0);
        EXPECT_EQ(vexor::test::readFile(keyFolder.file("line.txt")), expected[i]);
    }
    // The other edits stay pending.
    EXPECT_TRUE(ctrl->isModified());

    // A camera the server does not know yet takes them with its add device.
    sent.clear();
    // Must be scheduled before copyCamera(), because a modal box blocks the caller until it is
    // answered.
    boxes.answerNext(QMessageBox::No);
    ctrl->copyCamera();
    ctrl->presetTypeChanged();
    ctrl->timeoutActionChanged();
    EXPECT_TRUE(sent.empty());
}

TEST_F(CameraSave, TheObjectCountingStoreRunsOnlyForTheCameraItLoaded)
{
    start({makeCamera(2, "Gate", "10.0.0.2")}, 2);
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.name = "Gate 2"; });
    ASSERT_TRUE(ctrl->save());
    // Nothing is loaded in the fake yet, so holdsConfigurationOf is false for this save.
    EXPECT_EQ(log.count("dorsk.store"), 0u);
    dorsk.loaded = true;
    // Server 42 and id 2 match the binding made by start(). dorsk.active stays false in both
    // saves, so the loaded configuration alone makes the difference.
    dorsk.loadedServer = 42;
    dorsk.loadedId = 2;
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.name = "Gate 3"; });
    ASSERT_TRUE(ctrl->save());
    EXPECT_EQ(log.count("dorsk.store"), 1u);
}

// The relation works both ways and leaves out the camera itself: with 2 picked the answer is Yard,
// with 1 picked it is Gate, and 3 has an address of its own.
TEST_F(CameraSave, DuplicateAddressesNameTheOtherCamera)
{
    start({makeCamera(1, "Yard", "10.0.0.9"), makeCamera(2, "Gate", "10.0.0.9"), makeCamera(3, "Door", "10.0.0.3")}, 2);
    EXPECT_TRUE(ctrl->check().isDuplicateAddress());
    EXPECT_EQ(ctrl->check().duplicateAddressNames(), std::vector<std::string>{"Yard"});
    list.pick("uid-1");
    EXPECT_TRUE(ctrl->check().isDuplicateAddress());
    EXPECT_EQ(ctrl->check().duplicateAddressNames(), std::vector<std::string>{"Gate"});
    list.pick("uid-3");
    EXPECT_FALSE(ctrl->check().isDuplicateAddress());
}

TEST_F(CameraSave, WithoutAPacketSenderThePageIsDisabledAndNothingThrows)
{
    // Has to come before start(), which calls init(), so that the controller starts without a
    // sender.
    ctrl->commands().sendPacket = nullptr;
    start({makeCamera(2, "Gate", "10.0.0.2")}, 2);
    EXPECT_FALSE(ctrl->isUsable());
    EXPECT_FALSE(detail.enabled);
    EXPECT_TRUE(sink->contains("error", "no packet sender"));
    // Marks the form as edited, so that save() is tried with a change waiting.
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.name = "Gate 2"; });
    EXPECT_NO_THROW(EXPECT_FALSE(ctrl->save()));
    EXPECT_NO_THROW(ctrl->presetTypeChanged());
}

}  // namespace
