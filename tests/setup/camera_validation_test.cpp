// Validation of the camera form: which edits switch Apply on, how fields are marked, and the values that
// cannot travel in a settings line.
#include "tests/setup/camera_setup_fakes.h"

#include <ostream>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace camera_setup_test;

// One row of the table. The edit is laid over a form that is valid throughout, so a row names just
// the values it changes and its verdict can be traced to them.
struct ValidationCase {
    // Serves both as the failure message and, with other characters turned to underscores, as the
    // test's name, so it has to stay unique within the table.
    const char* what;
    std::function<void(CameraDetailValues&)> edit;
    bool modified;
    // Rows without a field, such as "hidden rtsp port", have their Apply state checked and the
    // marks left alone.
    std::optional<CameraField> field = std::nullopt;  // the field marked with `modified`'s verdict
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ValidationCase. Without it a failing parameter is printed as raw bytes.
void PrintTo(const ValidationCase& c, std::ostream* os)
{
    *os << c.what;
}

// The common starting point of the tests: values that pass together, with the name and address
// given to camera 2. The "shown" flags keep their defaults, which the hidden-port rows rely on,
// and the event host and port are left unset for the Tattile rows.
CameraDetailValues validationBaseForm()
{
    CameraDetailValues v;
    v.name = "Gate";
    // The type decides the channel limit: with Axis 64 passes and 65 is refused, while Dummy takes
    // 65.
    v.deviceType = "Axis";
    v.address = "192.168.1.10";
    v.port = "80";
    v.maxStorage = "720";
    v.channel = "1";
    return v;
}

// The fixture supplies the controller and the fakes around it; the second base supplies
// GetParam(), which gives each test its row.
class CameraValidation : public CameraCtrlFixture, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(CameraValidation, AnEditSwitchesApplyOnOnlyWhenTheWholeFormIsValid)
{
    const ValidationCase& c = GetParam();
    // The second camera exists for the clash row: it holds event port 9100, so a Tattile edit to
    // 9100 is refused while one to 9000 passes. The port is set before start() receives the
    // camera.
    TDeviceSettings* other = makeCamera(3, "Door", "192.168.1.11");
    other->EventPort->setText("9100");
    start({makeCamera(2, "Gate", "192.168.1.10"), other}, 2);
    // Assigned after start(), so the edit works on the base form whatever the form held until
    // then.
    detail.form = validationBaseForm();
    detail.edit(*ctrl, c.edit);
    EXPECT_EQ(ctrl->isModified(), c.modified) << c.what;
    // Calling back() on an empty vector is undefined, hence the fatal check. The last reported
    // state then has to agree with what isModified() returns.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), c.modified);
    if (c.field) {
        // A field that was not marked at all has no entry, and at() would throw; the count turns
        // that into a readable failure.
        ASSERT_EQ(detail.marks.count(*c.field), 1u) << c.what;
        EXPECT_EQ(detail.marks.at(*c.field), c.modified) << c.what;
    }
}

// Limits are tested in pairs on both sides: port 65535 passes and 65536 fails, storage 99999
// passes and 100000 fails, storage 0 fails and 1 passes. The NUL row gives std::string the length
// 5 because a plain literal would end at the NUL and leave just "Ha", with nothing to refuse.
INSTANTIATE_TEST_SUITE_P(
    Table, CameraValidation,
    ::testing::Values(
        ValidationCase{"port 65535", [](CameraDetailValues& v) { v.port = "65535"; }, true, CameraField::port},
        ValidationCase{"port 65536", [](CameraDetailValues& v) { v.port = "65536"; }, false, CameraField::port},
        ValidationCase{"port 0", [](CameraDetailValues& v) { v.port = "0"; }, true, CameraField::port},
        ValidationCase{"port empty", [](CameraDetailValues& v) { v.port = ""; }, false, CameraField::port},
        ValidationCase{"port 80abc", [](CameraDetailValues& v) { v.port = "80abc"; }, false, CameraField::port},
        ValidationCase{"port 0x50", [](CameraDetailValues& v) { v.port = "0x50"; }, false, CameraField::port},
        ValidationCase{"hidden rtsp port", [](CameraDetailValues& v) { v.rtspPort = "99999"; }, true},
        ValidationCase{"shown rtsp port 65536",
                       [](CameraDetailValues& v) {
                           // The flag is what makes the number count. The row above puts 99999 in
                           // the same field without it and is accepted; here 65536, one past the
                           // top, is refused.
                           v.rtspPortShown = true;
                           v.rtspPort = "65536";
                       },
                       false, CameraField::rtspPort},
        ValidationCase{"stream port 554 shown",
                       [](CameraDetailValues& v) {
                           v.streamPortShown = true;
                           v.streamPort = "554";
                       },
                       true, CameraField::streamPort},
        ValidationCase{"storage 0", [](CameraDetailValues& v) { v.maxStorage = "0"; }, false, CameraField::maxStorage},
        ValidationCase{"storage 1", [](CameraDetailValues& v) { v.maxStorage = "1"; }, true, CameraField::maxStorage},
        ValidationCase{"storage 99999", [](CameraDetailValues& v) { v.maxStorage = "99999"; }, true,
                       CameraField::maxStorage},
        ValidationCase{"storage 100000", [](CameraDetailValues& v) { v.maxStorage = "100000"; }, false,
                       CameraField::maxStorage},
        ValidationCase{"channel 64 Axis", [](CameraDetailValues& v) { v.channel = "64"; }, true, CameraField::channel},
        ValidationCase{"channel 65 Axis", [](CameraDetailValues& v) { v.channel = "65"; }, false, CameraField::channel},
        ValidationCase{"channel 65 Dummy",
                       [](CameraDetailValues& v) {
                           // Type and channel change in one edit, so the verdict is on the pair.
                           // The same 65 under the base form's Axis is refused two rows up... the
                           // limit of 64 does not hold for Dummy.
                           v.deviceType = "Dummy";
                           v.channel = "65";
                       },
                       true, CameraField::channel},
        ValidationCase{"channel 0", [](CameraDetailValues& v) { v.channel = "0"; }, false, CameraField::channel},
        ValidationCase{"channel -1", [](CameraDetailValues& v) { v.channel = "-1"; }, false, CameraField::channel},
        ValidationCase{"leading zeros", [](CameraDetailValues& v) { v.address = "192.168.001.010"; }, false},
        ValidationCase{"upper-case IPv6", [](CameraDetailValues& v) { v.address = "FE80::1"; }, false},
        ValidationCase{"lower-case IPv6", [](CameraDetailValues& v) { v.address = "fe80::1"; }, true},
        ValidationCase{"mapped IPv4", [](CameraDetailValues& v) { v.address = "::ffff:1.2.3.4"; }, true},
        ValidationCase{"empty address", [](CameraDetailValues& v) { v.address = ""; }, false},
        ValidationCase{"RTSP takes any address",
                       [](CameraDetailValues& v) {
                           v.deviceType = "RTSP";
                           // This text is no IP address; it passes because the type is RTSP.
                           v.address = "rtsp://cam/stream";
                       },
                       true},
        ValidationCase{"RTSP with an empty address",
                       [](CameraDetailValues& v) {
                           v.deviceType = "RTSP";
                           // An empty address is refused under Axis, as "empty address" shows, but
                           // not under this type.
                           v.address = "";
                       },
                       true},
        ValidationCase{"Tattile without event endpoint", [](CameraDetailValues& v) { v.deviceType = "Tattile"; }, true},
        ValidationCase{"Tattile with a port only",
                       [](CameraDetailValues& v) {
                           v.deviceType = "Tattile";
                           // The event host stays unset. Leaving both parts out is accepted in the
                           // row above, but a port without a host is refused.
                           v.eventPort = "9000";
                       },
                       false},
        ValidationCase{"Tattile with a new endpoint",
                       [](CameraDetailValues& v) {
                           v.deviceType = "Tattile";
                           // With host and port both given the endpoint is complete, and 9000
                           // differs from the 9100 of camera 3, so the edit passes.
                           v.eventHost = "10.0.0.50";
                           v.eventPort = "9000";
                       },
                       true, CameraField::eventAddress},
        ValidationCase{"Tattile on another camera's event port",
                       [](CameraDetailValues& v) {
                           v.deviceType = "Tattile";
                           v.eventHost = "10.0.0.50";
                           // Just the port differs from the row above. Camera 3 already has 9100,
                           // and that alone turns the verdict, although the host is not taken from
                           // that camera.
                           v.eventPort = "9100";
                       },
                       false},
        ValidationCase{"a name with a line feed", [](CameraDetailValues& v) { v.name = "Gate\nname=CameraPort"; }, false,
                       CameraField::name},
        ValidationCase{"a password with ; and =", [](CameraDetailValues& v) { v.password = "a;b=c"; }, true,
                       CameraField::password},
        ValidationCase{"a location with a NUL", [](CameraDetailValues& v) { v.location = std::string("Ha\0ll", 5); },
                       false, CameraField::location}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) {
        // GoogleTest takes letters, digits and underscores in a parameter name and needs each name
        // to be unique. "channel -1" becomes "channel__1", so two texts that differ in punctuation
        // alone would collide.
        std::string name;
        for (const char c : std::string(info.param.what)) {
            // The cast matters for characters outside ASCII: a negative char passed to isalnum is
            // undefined.
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

// What the operator reads under the field that refuses an edit, and what keeps Apply grey.
struct ReasonCase {
    const char* what;
    std::function<void(CameraDetailValues&)> edit;
    // Where the reason is shown, which need not be the field at fault: a missing event address is
    // reported under the event port.
    CameraField field;
    std::string reason;  // empty: the edit is taken
};

void PrintTo(const ReasonCase& c, std::ostream* os)
{
    *os << c.what;
}

// Also used by a plain TEST_F below. That test has no row, so it must not call GetParam().
class CameraFieldReasons : public CameraCtrlFixture, public ::testing::WithParamInterface<ReasonCase> {};

// Accepted and refused rows share the first checks. A refused row then goes on to repair the form
// and check that the reason is withdrawn everywhere it was shown.
TEST_P(CameraFieldReasons, TheFieldThatRefusesAnEditSaysWhyAndApplyStaysOff)
{
    const ReasonCase& c = GetParam();
    // "Door" is there to be duplicated. The name check drops outer blanks and ignores case: "door
    // " is refused, and the message quotes it as "door".
    start({makeCamera(2, "Gate", "192.168.1.10"), makeCamera(3, "Door", "192.168.1.11")}, 2);
    std::vector<QString> refusals;
    // Attached after start(), so the list holds reports from the edits made here and not from
    // showing the camera.
    ctrl->check().onRefusalChanged = [&refusals](const QString& reason) { refusals.push_back(reason); };
    detail.form = validationBaseForm();
    detail.edit(*ctrl, c.edit);
    // An accepted field needs an entry too, with an empty text; at() on a missing one would throw.
    ASSERT_EQ(detail.reasons.count(c.field), 1u) << c.what;
    EXPECT_EQ(detail.reasons.at(c.field).toStdString(), c.reason) << c.what;
    // One edit breaks one thing, so the reason for the whole form is the same text as the one
    // under the field.
    EXPECT_EQ(ctrl->check().refusal().toStdString(), c.reason) << c.what;
    EXPECT_EQ(ctrl->isModified(), c.reason.empty()) << c.what;
    // Accepted rows stop here: they have no reason to withdraw and need not have reported a
    // change.
    if (!c.reason.empty()) {
        ASSERT_FALSE(refusals.empty());
        EXPECT_EQ(refusals.back().toStdString(), c.reason);
        // Put right, the reason goes and Apply comes.
        detail.edit(*ctrl, [](CameraDetailValues& v) { v = validationBaseForm(); });
        // The entry is emptied, not removed, so at() still finds it.
        EXPECT_TRUE(detail.reasons.at(c.field).isEmpty()) << c.what;
        EXPECT_TRUE(ctrl->check().refusal().isEmpty());
        EXPECT_TRUE(refusals.back().isEmpty());
        // The values are back at the base form, yet Apply is on, because the operator has edited.
        EXPECT_TRUE(ctrl->isModified());
    }
}

// Texts are compared whole, so rewording a message means changing its rows. Lengths are bounded at
// 256: a name of exactly 256 characters is taken, one of 10000 is refused, and so is a user name
// of 300. A name of three blanks counts as empty.
INSTANTIATE_TEST_SUITE_P(
    Table, CameraFieldReasons,
    ::testing::Values(
        ReasonCase{"an empty name", [](CameraDetailValues& v) { v.name = ""; }, CameraField::name,
                   "Camera name can't be empty: type a name"},
        ReasonCase{"a name of blanks", [](CameraDetailValues& v) { v.name = "   "; }, CameraField::name,
                   "Camera name can't be empty: type a name"},
        ReasonCase{"a name of 10000 characters", [](CameraDetailValues& v) { v.name = std::string(10000, 'n'); },
                   CameraField::name, "Camera name is too long: at most 256 characters"},
        ReasonCase{"a name of 256 characters", [](CameraDetailValues& v) { v.name = std::string(256, 'n'); },
                   CameraField::name, ""},
        ReasonCase{"another camera's name", [](CameraDetailValues& v) { v.name = "Door"; }, CameraField::name,
                   "Camera name \"Door\" already exists: choose another"},
        ReasonCase{"another camera's name in other letters", [](CameraDetailValues& v) { v.name = "door "; },
                   CameraField::name, "Camera name \"door\" already exists: choose another"},
        ReasonCase{"its own name", [](CameraDetailValues& v) { v.name = "Gate"; }, CameraField::name, ""},
        ReasonCase{"a name with a line feed", [](CameraDetailValues& v) { v.name = "Gate\nname=CameraPort"; },
                   CameraField::name, "Camera name can't hold a line break"},
        ReasonCase{"port 99999", [](CameraDetailValues& v) { v.port = "99999"; }, CameraField::port,
                   "Port must be a whole number from 0 to 65535"},
        ReasonCase{"an empty port", [](CameraDetailValues& v) { v.port = ""; }, CameraField::port,
                   "Port must be a whole number from 0 to 65535"},
        ReasonCase{"a shown RTSP port 65536",
                   [](CameraDetailValues& v) {
                       v.rtspPortShown = true;
                       v.rtspPort = "65536";
                   },
                   CameraField::rtspPort, "RTSP port must be a whole number from 0 to 65535"},
        ReasonCase{"a hidden stream port 99999", [](CameraDetailValues& v) { v.streamPort = "99999"; },
                   CameraField::streamPort, ""},
        ReasonCase{"a shown event port 70000",
                   [](CameraDetailValues& v) {
                       // Shown, 70000 is above 65535 and gets a reason; the next row leaves the
                       // field hidden with the same number and gets none.
                       v.eventPortShown = true;
                       v.eventPort = "70000";
                   },
                   CameraField::eventPort, "Event port must be a whole number from 0 to 65535"},
        ReasonCase{"a hidden event port 70000", [](CameraDetailValues& v) { v.eventPort = "70000"; },
                   CameraField::eventPort, ""},
        ReasonCase{"channel 65", [](CameraDetailValues& v) { v.channel = "65"; }, CameraField::channel,
                   "Video channel must be a whole number from 1 to 64"},
        ReasonCase{"storage 100000", [](CameraDetailValues& v) { v.maxStorage = "100000"; }, CameraField::maxStorage,
                   "Max storage must be a whole number from 1 to 99999"},
        ReasonCase{"an address with leading zeros", [](CameraDetailValues& v) { v.address = "192.168.001.010"; },
                   CameraField::address, "Address is invalid"},
        ReasonCase{"a user name of 300 characters", [](CameraDetailValues& v) { v.userName = std::string(300, 'u'); },
                   CameraField::userName, "User name is too long: at most 256 characters"},
        ReasonCase{"a Tattile port without its address",
                   [](CameraDetailValues& v) {
                       v.deviceType = "Tattile";
                       // The host is missing, and the message asks for it, but it is expected
                       // under the port that was typed.
                       v.eventPort = "9000";
                   },
                   CameraField::eventPort, "Event address can't be empty: type the address the camera sends to"}),
    [](const ::testing::TestParamInfo<ReasonCase>& info) {
        // Same rule as in the table above: "port 99999" becomes "port_99999", and the results must
        // stay distinct within this suite.
        std::string name;
        for (const char c : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

// Another camera shown: the reasons of the one before go.
TEST_F(CameraFieldReasons, AnotherCameraShownClearsTheReasons)
{
    start({makeCamera(2, "Gate", "192.168.1.10"), makeCamera(3, "Door", "192.168.1.11")}, 2);
    detail.form = validationBaseForm();
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.port = "99999"; });
    // Makes sure there is a refusal to clear; without it the checks after the switch would pass on
    // an empty state.
    ASSERT_FALSE(ctrl->check().refusal().isEmpty());
    list.pick("uid-3");
    EXPECT_TRUE(ctrl->check().refusal().isEmpty());
    // Both places have to be cleared, the form's overall refusal and the text under the port
    // field.
    EXPECT_TRUE(detail.reasons.at(CameraField::port).isEmpty());
}

using CameraValidationState = CameraCtrlFixture;

TEST_F(CameraValidationState, AValidFormTheOperatorDidNotEditIsNotModified)
{
    start({makeCamera(2, "Gate", "192.168.1.10")}, 2);
    detail.form = validationBaseForm();
    // Called directly instead of through detail.edit(), so the form is checked without an edit by
    // the operator. A valid form alone does not switch Apply on.
    ctrl->settingsEdited();
    EXPECT_FALSE(ctrl->isModified());
    // Restoring the old value after an edit still counts: the edited mark stays.
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.name = "Other"; });
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.name = "Gate"; });
    EXPECT_TRUE(ctrl->isModified());
}

TEST_F(CameraValidationState, TwoOptSysCamerasOnOnePortOnlyColourTheField)
{
    TDeviceSettings* other = makeCamera(3, "Door", "192.168.1.11", "OptSys");
    // In range and valid by itself, so the bad mark below can come just from both cameras using
    // 8000. Their addresses differ, which does not prevent the mark.
    other->CameraPort->setInteger(8000);
    start({makeCamera(2, "Gate", "192.168.1.10", "OptSys"), other}, 2);
    detail.form = validationBaseForm();
    detail.edit(*ctrl, [](CameraDetailValues& v) {
        v.deviceType = "OptSys";
        v.port = "8000";
    });
    EXPECT_FALSE(detail.marks.at(CameraField::port));
    // Unlike a shared Tattile event port, which refuses the edit, this clash is a warning: the
    // mark is bad and Apply stays on.
    EXPECT_TRUE(ctrl->isModified());
}

TEST_F(CameraValidationState, AnInvalidEditDropsPendingAnalyticsChanges)
{
    start({makeCamera(2, "Gate", "192.168.1.10")}, 2);
    detail.form = validationBaseForm();
    // Changes no value but goes through the edit path, so the analytics changes below are reported
    // on an edited, valid form.
    detail.edit(*ctrl, [](CameraDetailValues&) {});
    ctrl->analytics().vcaChanged();
    ctrl->analytics().privacyMaskChanged();
    ASSERT_TRUE(ctrl->analytics().isVcaModified());
    // 70000 exceeds 65535. The refusal takes the pending rule-set and privacy-mask changes with
    // it, not just the Apply state.
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.port = "70000"; });
    EXPECT_FALSE(ctrl->isModified());
    EXPECT_FALSE(ctrl->analytics().isVcaModified());
    EXPECT_FALSE(ctrl->analytics().isPrivacyModified());
    // Typing in an address field keeps Apply off until the edit is finished.
    detail.edit(*ctrl, [](CameraDetailValues& v) { v.port = "80"; });
    ASSERT_TRUE(ctrl->isModified());
    // No value changes here and the form is still valid; the report that typing has begun is
    // enough to switch Apply off, and the listener is told as well.
    ctrl->addressEditing();
    EXPECT_FALSE(ctrl->isModified());
    EXPECT_FALSE(changes.back());
}

}  // namespace
