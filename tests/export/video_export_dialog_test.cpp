// The video export dialog: the checks that decide OK as one table of cases (in the Berlin time zone), the
// device lists with their filters and location menus, the preselection, the format switch, the extras,
// the destination with the user scheme's folder and the person sub-folder, the comment counter, and the
// modal run. The user schemes come from a recording fake of the scheme service.
#include "client/export/video/video_export_comment_step.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_format_step.h"
#include "client/export/video/video_export_range_step.h"

#include "client/export/video/export_names.h"
#include "client/export/video/export_user_scheme.h"
#include "client/views/rest/rest_user_scheme_interface.h"

#include "ui_video_export_dialog.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "client/widgets/controls/custom_date_time_edit.h"
#include "common/base/files/file_functions.h"
#include "common/base/text/text_conversions.h"
#include "common/http/rest_collection/rest_collection_client.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/functions/model_functions.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/datetime/date_time.h"
#include "tests/export/export_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::OperatorRights;
using vms_common::kova_core_client::TDeviceSettingsList;

// TDateTime values are doubles that count in days, so an hour is 1/24 and a second 1/86400. The
// cases add and subtract these on plain value() numbers and hand the result back to a TDateTime.
constexpr double kVideoExportHour = 1.0 / 24.0;
constexpr double kVideoExportSecond = 1.0 / 86400.0;
// One GiB, 1024 × 1024 × 1024 bytes. The byte counts written out in the table are measured against
// it: 100 times this is 107374182400.
constexpr uint64_t kVideoExportGigabyte = 1073741824ull;

// The schemes a user server holds, as the scheme service reads them: id, type, href, name, exportpath.
class FakeUserSchemes : public IUserSchemeService {
public:
    void subscribe() override { calls.push_back("subscribe"); }
    void unsubscribe() override { calls.push_back("unsubscribe"); }
    int getUserSchemeIndex(const std::string& id) const override
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i][0] == id) {
                return static_cast<int>(i);
            }
        }
        // An unknown id answers with the row count, one past the last row, and not with -1.
        // displayData() then finds that row out of range and gives an empty QVariant, which is how
        // a dialog whose scheme does not exist ends up in the documents folder.
        return rowCount();
    }
    int rowCount() const override { return static_cast<int>(rows.size()); }
    std::vector<std::string> columnNames() const override { return {"id", "type", "href", "name", "exportpath"}; }
    QVariant displayData(int row, int column) const override
    {
        // The bound of 5 matches columnNames(). The length of a row is not checked, so a test that
        // fills rows must give each row all five texts.
        if (row < 0 || row >= rowCount() || column < 0 || column >= 5) {
            return QVariant();
        }
        return QString::fromStdString(rows[static_cast<size_t>(row)][static_cast<size_t>(column)]);
    }

    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> calls;
};

// The caller owns the device until it calls release() to put it into a list, as the driver and the
// path helper do.
std::unique_ptr<TDeviceSettings> videoExportDevice(uint64_t serverId, int32_t id, const std::string& name,
                                                   const std::string& location = "", const std::string& address = "")
{
    auto device = std::make_unique<TDeviceSettings>();
    device->serverId = serverId;
    device->id->setValue(id);
    device->CameraName->setText(name);
    device->LocationName->setText(location);
    device->CameraAddress->setText(address);
    return device;
}

// The rights text that grants the named rights.
OperatorRights videoExportRights(const std::vector<std::string>& rights)
{
    // Each right becomes an ini-like section of its own, so {"LiftPrivacyMask"} gives
    // "[LiftPrivacyMask]\r\nx=1\r\n". An empty vector gives an empty text and with it no named
    // right.
    std::string text;
    for (const std::string& right : rights) {
        text += "[" + right + "]\r\nx=1\r\n";
    }
    return OperatorRights(text, "", 0);
}

// A dialog prepared as the controller prepares it, and what its callbacks heard.
class VideoExportDriver {
public:
    VideoExportDriver()
    {
        // The callbacks are set before init() and reset(), so whatever those calls report is
        // already counted. For that reason the tests compare rangeChanges with a value taken
        // beforehand and do not expect a fixed number.
        dialog.callbacks.onRangeChanged = [this] { ++rangeChanges; };
        dialog.callbacks.onExportPathChanged = [this](const std::string& path) { paths.push_back(path); };
        dialog.callbacks.onUseTrackbarTime = [this] { ++trackbarClicks; };
        dialog.callbacks.onResetRange = [this] { ++resets; };
        dialog.callbacks.onGetFullRange = [this] { ++fullRanges; };
        dialog.callbacks.personList = [this] { return &persons; };
        dialog.init();
        // The four devices are chosen to tell mistakes apart. Id 1 exists on server 7 and on
        // server 8, so a device is known by the pair and not by its id alone. They are added as
        // Gate, Yard, Dock, Hall while the dialog lists Dock, Gate, Hall, Yard, and Hall has no
        // location.
        offered.add(videoExportDevice(7, 1, "Gate", "North", "10.0.0.1").release());
        offered.add(videoExportDevice(7, 2, "Yard", "South", "10.0.0.2").release());
        offered.add(videoExportDevice(8, 1, "Dock", "North", "10.0.1.1").release());
        offered.add(videoExportDevice(8, 3, "Hall", "", "10.0.1.3").release());
        dialog.reset();
        dialog.devices().setDisplayDevices(&offered);
    }

    // An export that can start: two devices, an hour ending an hour ago, 1 GiB of 10 GiB free, a short
    // path and a one-line comment.
    void makeValid()
    {
        // preselectDevices() adds to the export list and does not replace it, so the two calls
        // leave two devices there. videoExportThreeDevices() relies on this to reach three.
        dialog.devices().preselectDevices(7, 1, false);
        dialog.devices().preselectDevices(8, 1, false);
        // Both ends lie in the past, which keeps the check against the current time out of the
        // way. The span is one hour, so two devices make two hours in total, far below the 24
        // hours allowed.
        const double now = kova::TDateTime::nowUtc().value();
        setRange(now - 2 * kVideoExportHour, now - kVideoExportHour);
        dialog.destination().setExportPath("/tmp/exports");
        dialog.destination().setFreeSpace(10 * kVideoExportGigabyte);
        // One GiB is under the free space and also under the compression limit of 2097152000
        // bytes, so in the valid state the compressed folder can be chosen too.
        dialog.destination().setDataSize(kVideoExportGigabyte);
        dialog.form()->edComments->setPlainText("note");
    }
    void setRange(double start, double end)
    {
        // Start and end are set one after the other and each reports a range change, so one call
        // raises rangeChanges by two in the native format. Between the two lines the range may be
        // reversed for a moment; the cases judge it after both.
        dialog.range().setStartTime(kova::TDateTime(start));
        dialog.range().setEndTime(kova::TDateTime(end));
    }
    // The start as the edit holds it (whole seconds), in UTC.
    double start() { return dialog.range().startTime().value(); }
    void setFormat(int index)
    {
        // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the
        // signal is emitted by hand. Index 0 is the native format and index 1 the clip format.
        dialog.form()->cbFormat->setCurrentIndex(index);
        emit dialog.form()->cbFormat->activated(index);
    }
    bool okEnabled() const { return dialog.form()->btOk->isEnabled(); }
    // The warning line's text while shown, "" while hidden.
    std::string warning() const
    {
        // isHidden() tells whether the label itself was hidden. isVisible() would not do here,
        // since it is false for every child of a dialog that has not been shown.
        return dialog.form()->laWarning->isHidden() ? std::string() : dialog.form()->laWarning->text().toStdString();
    }

    // Both lists are declared before the dialog, so they are destroyed after it. The dialog holds
    // a callback that hands out a pointer to persons, and this order keeps the pointer valid for
    // as long as the dialog lives.
    TDeviceSettingsList offered{true, false};
    vms_common::kova_core::TPersonList persons{true};
    TfoVideoExportDlg dialog;
    int rangeChanges = 0;
    int trackbarClicks = 0;
    int resets = 0;
    int fullRanges = 0;
    std::vector<std::string> paths;
};

// ---- the checks, one table

struct DialogCase {
    const char* name;
    // Runs on a driver that makeValid() has already prepared, so a case changes just what it is
    // about, and a refused OK can be traced to that change.
    std::function<void(VideoExportDriver&)> arrange;
    bool ok;
    // Compared in every case. An empty text demands that the warning line is hidden, which also
    // holds for several refusals that give no reason there, such as an unknown size.
    std::string warning;  // "" hidden
    // The optional fields tell "not looked at" from "must be empty": nullopt skips the check,
    // while an empty string demands that there is no date error. A given value is compared with
    // both the range step's answer and the label's text.
    std::optional<std::string> dateError;
    // When this is false the case also demands that the box is unchecked, the password empty and
    // its field disabled.
    std::optional<bool> compressEnabled;
    std::optional<std::string> counter;
    std::optional<bool> counterRed;
    std::optional<std::string> sizeColour;  // of laDataSizeValue's text
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DialogCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const DialogCase& c, std::ostream* out)
{
    *out << c.name;
}

// A destination whose file path is exactly `length` bytes for device 7/1 named with a "<" and a ">", which
// do not count.
void videoExportPathOfLength(VideoExportDriver& d, size_t length)
{
    const std::string base = "/tmp/exports";
    d.dialog.destination().setExportPath(base);
    // Just the length of the stamp matters here. The pattern yields 15 characters for any start
    // time, so it makes no difference which moment the range begins at.
    const std::string stamp = d.dialog.range().startTime().format("yyyymmdd_hhnnss");
    // The parts of the file path other than the device name: 12 for the base, 13 for
    // "/VexorExport_", 15 for the stamp, 1, 2 for "1_", 1, 15 for the second stamp and 4 for
    // ".mp4", together 63. For a length of 250 the name gets 187 letters, for 251 it gets 188. If
    // the naming of export files changes, this sum has to follow.
    const size_t fixed = base.size() + std::string("/VexorExport_").size() + stamp.size() + 1 +
                         std::string("1_").size() + 1 + stamp.size() + std::string(".mp4").size();
    // Guards the subtraction in the next line: both numbers are unsigned, so a length below the
    // fixed part would wrap round to a huge count of letters.
    ASSERT_LT(fixed, length);
    auto named = videoExportDevice(7, 1, "<" + std::string(length - fixed, 'n') + ">");
    // This list ends with the function. That is enough, because the dialog takes copies of the
    // devices it is shown.
    TDeviceSettingsList one(true, false);
    one.add(named.release());
    d.dialog.devices().setDisplayDevices(&one);
    // The opening's order: reset (which shows the base path again), then the controller's path.
    d.dialog.reset();
    d.dialog.destination().setExportPath(base);
    d.dialog.devices().preselectDevices(7, 1, false);
    // reset() forgets the free space and empties the export list, so both are given again. The
    // data size is not: the 250-byte case expects OK without it being set, so the size from
    // makeValid() has to outlast the reset.
    d.dialog.destination().setFreeSpace(10 * kVideoExportGigabyte);
    d.dialog.form()->edComments->setPlainText("note");
}

class VideoExportDialogChecks : public ::testing::TestWithParam<DialogCase>, public export_test::WithApp {
protected:
    // GoogleTest builds a new fixture for each test, so the zone holds from before the driver is
    // made until after it is gone. Berlin runs one or two hours ahead of UTC, so mixing up local
    // and UTC times shifts a range noticeably, which on a machine set to UTC would go unseen.
    widgets_test::ScopedTimeZone berlin{"Europe/Berlin"};
};

TEST_P(VideoExportDialogChecks, DecideOk)
{
    const DialogCase& c = GetParam();
    VideoExportDriver d;
    // The order matters: first a state in which OK is allowed, then the case's change, then the
    // checks. With the change made first, makeValid() would overwrite it.
    d.makeValid();
    c.arrange(d);
    // Both updates are called by hand, so the table tests the rules themselves and does not depend
    // on which setter happens to start a check.
    d.dialog.validate();
    d.dialog.destination().updateCompressedFolderState();
    EXPECT_EQ(d.okEnabled(), c.ok);
    EXPECT_EQ(d.warning(), c.warning);
    if (c.dateError) {
        EXPECT_EQ(d.dialog.range().dateTimeRangeError(), *c.dateError);
        EXPECT_EQ(d.dialog.form()->laWarningDateTime->text().toStdString(), *c.dateError);
    }
    if (c.compressEnabled) {
        EXPECT_EQ(d.dialog.form()->cxCreateCompressedFolder->isEnabled(), *c.compressEnabled);
        // Losing the compressed folder has to take its password along. Otherwise a password typed
        // earlier would still be handed out for an export that is no longer compressed.
        if (!*c.compressEnabled) {
            EXPECT_FALSE(d.dialog.form()->cxCreateCompressedFolder->isChecked());
            EXPECT_TRUE(d.dialog.destination().password().empty());
            EXPECT_FALSE(d.dialog.form()->edPassword->isEnabled());
        }
    }
    if (c.counter) {
        EXPECT_EQ(d.dialog.form()->laCharacterLimit->text().toStdString(), *c.counter);
    }
    if (c.counterRed) {
        const QString sheet = d.dialog.form()->laCharacterLimit->styleSheet();
        // QColor::name() turns the two Qt colours into the form "#rrggbb", here "#ff0000" and
        // "#a0a0a4". The whole sheet is compared, so a change of the rule for the disabled label
        // shows up as well.
        const QString colour = QColor(*c.counterRed ? Qt::red : Qt::gray).name();
        EXPECT_EQ(sheet, QStringLiteral("QLabel:disabled { color: #606060; } QLabel { color: %1; }").arg(colour));
    }
    if (c.sizeColour) {
        // The style sheet is lowered before the search, so the expected colours have to be written
        // in lower case.
        EXPECT_EQ(
            d.dialog.form()->laDataSizeValue->styleSheet().toLower().contains(QString::fromStdString(*c.sizeColour)),
            true)
            << d.dialog.form()->laDataSizeValue->styleSheet().toStdString();
    }
}

// Turns on compression with a password first, so that a case can see both go.
void videoExportCompressWith(VideoExportDriver& d, uint64_t size)
{
    // Half a GiB lies under the compression limit, so the box is enabled. A click on a disabled
    // box would do nothing, and the password field would take no keys.
    d.dialog.destination().setDataSize(kVideoExportGigabyte / 2);
    d.dialog.form()->cxCreateCompressedFolder->click();
    // The space and the quote are both printable ASCII and must come back unchanged.
    QTest::keyClicks(d.dialog.form()->edPassword, "Se cret\"x");
    ASSERT_EQ(d.dialog.destination().password(), "Se cret\"x");
    d.dialog.destination().setFreeSpace(200 * kVideoExportGigabyte);
    // The size under test comes last, when the box is checked and the password typed. 2097151999
    // leaves both standing; 2097152000 has to clear them.
    d.dialog.destination().setDataSize(size);
}

// Comment text of n lines.
std::string videoExportLines(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += (i == 0 ? "" : "\n") + std::string("line ") + std::to_string(i + 1);
    }
    return text;
}

// Brings the export list to three devices and sets a range of the given span. The limit of 24
// hours holds for span times devices: 3 × 8 hours is exactly 24 and allowed, 3 × (8 hours and 1
// second) is 3 seconds over.
void videoExportThreeDevices(VideoExportDriver& d, double span)
{
    d.dialog.devices().preselectDevices(7, 2, false);
    const double now = kova::TDateTime::nowUtc().value();
    // Starting 30 hours back, a span of about 8 hours ends some 22 hours ago, so the check against
    // the current time cannot be what refuses the range.
    d.setRange(now - 30 * kVideoExportHour, now - 30 * kVideoExportHour + span);
    // Devices hidden by the export list's filter still count.
    d.dialog.devices().exportModel().setSearchText("gate");
    // The model's row count is what the filter leaves, the count of exportedDevices() the whole
    // list. Testing both makes sure that the filter took effect and that the limit still has three
    // devices to count.
    ASSERT_EQ(d.dialog.devices().exportModel().rowCount(), 1);
    ASSERT_EQ(d.dialog.devices().exportedDevices().count(), 3);
}

const std::string kVideoExportRed = "#de0813";
const std::string kVideoExportNormal = "#cccccc";

// A case lists its values in the order of the struct's fields, and fields left out at the end are
// nullopt, that is, not checked. The name becomes part of the test's name, so it must be unique
// and hold just letters, digits and underscores. Limits come in pairs, one case on each side, to
// pin down whether the limit itself is allowed.
INSTANTIATE_TEST_SUITE_P(
    Table, VideoExportDialogChecks,
    ::testing::Values(
        DialogCase{"valid_export", [](VideoExportDriver&) {}, true, "", std::string(), true, std::string("(1/12)"),
                   false, kVideoExportNormal},
        DialogCase{"size_just_below_the_compress_limit",
                   [](VideoExportDriver& d) { videoExportCompressWith(d, 2097151999ull); }, true, "", std::nullopt,
                   true},
        DialogCase{"size_at_the_compress_limit", [](VideoExportDriver& d) { videoExportCompressWith(d, 2097152000ull); },
                   true, "", std::nullopt, false},
        DialogCase{"size_just_below_100_gib",
                   [](VideoExportDriver& d) {
                       // The free space is raised to 200 GiB, since the 10 GiB of the valid state
                       // would refuse this size first and hide the rule being tested.
                       d.dialog.destination().setFreeSpace(200 * kVideoExportGigabyte);
                       d.dialog.destination().setDataSize(107374182399ull);
                   },
                   true, "", std::nullopt, false, std::nullopt, std::nullopt, kVideoExportNormal},
        DialogCase{"size_of_100_gib",
                   [](VideoExportDriver& d) {
                       d.dialog.destination().setFreeSpace(200 * kVideoExportGigabyte);
                       // Exactly 100 GiB is already refused, while one byte less passes, although
                       // the message speaks of exceeding it.
                       d.dialog.destination().setDataSize(107374182400ull);
                   },
                   false, "Combined data size cannot exceed 100 GB", std::nullopt, false, std::nullopt, std::nullopt,
                   kVideoExportRed},
        DialogCase{"size_equal_to_the_free_space",
                   [](VideoExportDriver& d) { d.dialog.destination().setDataSize(10 * kVideoExportGigabyte); }, false, ""},
        DialogCase{"size_one_byte_below_the_free_space",
                   [](VideoExportDriver& d) { d.dialog.destination().setDataSize(10 * kVideoExportGigabyte - 1); }, true, ""},
        DialogCase{"size_unknown", [](VideoExportDriver& d) { d.dialog.destination().setDataSize(0); }, false, ""},
        DialogCase{"free_space_unknown",
                   [](VideoExportDriver& d) {
                       // The reset forgets the free space and empties the export list. A device is
                       // put back but no free space, so OK stays off, without a text in the
                       // warning line.
                       d.dialog.reset();
                       d.dialog.devices().preselectDevices(7, 1, false);
                   },
                   false, ""},
        DialogCase{"clip_of_exactly_four_hours",
                   [](VideoExportDriver& d) {
                       // The switch to the clip format drops the data size, yet this case expects
                       // OK: a clip can start without a known size.
                       d.setFormat(1);
                       // Both arguments are worked out before the call, so both use the old start.
                       // That start holds whole seconds, and taking whole hours from it keeps the
                       // span at exactly 4 hours.
                       d.setRange(d.start() - 6 * kVideoExportHour, d.start() - 2 * kVideoExportHour);
                   },
                   true, "", std::string()},
        DialogCase{"clip_of_four_hours_and_a_second",
                   [](VideoExportDriver& d) {
                       d.setFormat(1);
                       // From 10 hours before the start to 6 hours before it, plus one second: the
                       // smallest step beyond the limit that the edits can hold.
                       d.setRange(d.start() - 10 * kVideoExportHour,
                                  d.start() - 6 * kVideoExportHour + kVideoExportSecond);
                   },
                   false, "", std::string("Time range is too large, maximum 4 hours")},
        DialogCase{"two_devices_of_twelve_hours",
                   [](VideoExportDriver& d) {
                       const double now = kova::TDateTime::nowUtc().value();
                       // Two devices of 12 hours make exactly the 24 hours that are allowed for
                       // the combined clips, so the limit itself still passes.
                       d.setRange(now - 20 * kVideoExportHour, now - 8 * kVideoExportHour);
                   },
                   true, "", std::string()},
        DialogCase{"three_devices_of_eight_hours_and_a_second",
                   [](VideoExportDriver& d) { videoExportThreeDevices(d, 8 * kVideoExportHour + kVideoExportSecond); },
                   false, "", std::string("Time range is too large, maximum 24 hours for all combined clips")},
        DialogCase{"three_devices_of_eight_hours",
                   [](VideoExportDriver& d) { videoExportThreeDevices(d, 8 * kVideoExportHour); }, true, "",
                   std::string()},
        DialogCase{"reversed_range",
                   [](VideoExportDriver& d) { d.setRange(d.start(), d.start() - kVideoExportHour); }, false, "",
                   std::string("enddate is before startdate")},
        DialogCase{"reversed_range_beyond_the_limit",
                   [](VideoExportDriver& d) {
                       d.setFormat(1);
                       // The range is both reversed and 5 hours long, and the answer must be the
                       // one about the length. So the length is judged without its sign and before
                       // the order of the two ends. The one-hour case above stays under the limit
                       // and gets the message about the order.
                       d.setRange(d.start(), d.start() - 5 * kVideoExportHour);
                   },
                   false, "", std::string("Time range is too large, maximum 4 hours")},
        DialogCase{"end_a_minute_ahead",
                   [](VideoExportDriver& d) {
                       const double now = kova::TDateTime::nowUtc().value();
                       // A minute leaves enough room for the end still to lie in the future when
                       // validate() runs a moment later.
                       d.setRange(now - kVideoExportHour, now + 60 * kVideoExportSecond);
                   },
                   false, "", std::string("Start or End time is larger than current time")},
        DialogCase{"path_of_250_bytes", [](VideoExportDriver& d) { videoExportPathOfLength(d, 250); }, true, ""},
        DialogCase{"path_of_251_bytes", [](VideoExportDriver& d) { videoExportPathOfLength(d, 251); }, false,
                   "Destination path too long. Please shorten the devicename/filename"},
        DialogCase{"twelve_comment_lines",
                   [](VideoExportDriver& d) {
                       d.dialog.form()->edComments->setPlainText(QString::fromStdString(videoExportLines(12)));
                   },
                   true, "", std::nullopt, std::nullopt, std::string("(12/12)"), false},
        DialogCase{"thirteen_comment_lines",
                   [](VideoExportDriver& d) {
                       // One line too many makes the counter read -1 instead of 13, in red.
                       d.dialog.form()->edComments->setPlainText(QString::fromStdString(videoExportLines(13)));
                   },
                   false, "", std::nullopt, std::nullopt, std::string("(-1/12)"), true},
        DialogCase{"thirteen_comment_lines_with_the_empty_right",
                   [](VideoExportDriver& d) {
                       // The right excuses a missing comment but does not lift the limit of twelve
                       // lines.
                       d.dialog.setUserSettings(videoExportRights({"AllowEmptyVideoExportComment"}));
                       d.dialog.form()->edComments->setPlainText(QString::fromStdString(videoExportLines(13)));
                   },
                   false, "", std::nullopt, std::nullopt, std::string("(-1/12)"), true},
        DialogCase{"empty_comment_without_the_right",
                   [](VideoExportDriver& d) { d.dialog.form()->edComments->clear(); }, false, "", std::nullopt,
                   std::nullopt, std::string("(0/12)"), true},
        DialogCase{"empty_comment_with_the_right",
                   [](VideoExportDriver& d) {
                       d.dialog.setUserSettings(videoExportRights({"AllowEmptyVideoExportComment"}));
                       d.dialog.form()->edComments->setPlainText("x");
                       // With the right an emptied comment counts as one line, "(1/12)" in gray.
                       // Without it the same empty edit shows "(0/12)" in red and turns OK off.
                       d.dialog.form()->edComments->clear();
                   },
                   true, "", std::nullopt, std::nullopt, std::string("(1/12)"), false},
        DialogCase{"empty_export_list",
                   [](VideoExportDriver& d) {
                       d.dialog.reset();
                       // The free space is given again because the reset forgot it. Otherwise its
                       // absence would be a second reason for the refusal this case puts down to
                       // the empty list.
                       d.dialog.destination().setFreeSpace(10 * kVideoExportGigabyte);
                   },
                   false, ""},
        DialogCase{"empty_path", [](VideoExportDriver& d) { d.dialog.destination().setExportPath(""); }, false, ""},
        DialogCase{"optical_disc",
                   [](VideoExportDriver& d) {
                       d.dialog.destination().setFreeSpace(0);
                       d.dialog.destination().showWarning(true);
                   },
                   false, "Export to CD/DVD not supported"},
        DialogCase{"optical_disc_left_again",
                   [](VideoExportDriver& d) {
                       // The warning must leave nothing behind. Free space and size are untouched
                       // here, so taking it back has to hide the text and allow OK again.
                       d.dialog.destination().showWarning(true);
                       d.dialog.destination().showWarning(false);
                   },
                   true, ""},
        DialogCase{"clip_back_to_native_leaves_the_size_unknown",
                   [](VideoExportDriver& d) {
                       d.setFormat(1);
                       // The clip format sets the size to 0, and going back does not restore the
                       // earlier GiB. The label shows "-" and OK stays off until a new size is
                       // given.
                       d.setFormat(0);
                       EXPECT_EQ(d.dialog.form()->laDataSizeValue->text(), "-");
                       EXPECT_EQ(d.dialog.destination().dataSize(), 0u);
                   },
                   false, ""}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// ---- the rest of the dialog

class VideoExportDialog : public ::testing::Test, public export_test::WithApp {
protected:
    widgets_test::ScopedTimeZone berlin{"Europe/Berlin"};
};

TEST_F(VideoExportDialog, DisplayListHoldsCopiesAndTheSearchFindsByNameAddressAndLocation)
{
    VideoExportDriver d;
    ASSERT_EQ(d.dialog.devices().displayModel().rowCount(), 4);
    // Copies, in the list's name order: the controller's list may change without touching the dialog's.
    d.offered.get(0)->CameraName->setText("Renamed");
    const TDeviceSettingsList& shown = d.dialog.devices().displayModel().listModel().devices();
    EXPECT_EQ(shown.get(0)->CameraName->getText(), "Dock");
    EXPECT_EQ(shown.get(1)->CameraName->getText(), "Gate");

    d.dialog.form()->edSearchDisplayDevices->setFocus();
    QTest::keyClicks(d.dialog.form()->edSearchDisplayDevices, "10.0.1");
    EXPECT_EQ(d.dialog.devices().displayModel().rowCount(), 2);
    // keyClicks() types into what the field already holds, so it is emptied before the next
    // search.
    d.dialog.form()->edSearchDisplayDevices->clear();
    // Written in lower case while the location is "South": the search does not mind case.
    QTest::keyClicks(d.dialog.form()->edSearchDisplayDevices, "south");
    ASSERT_EQ(d.dialog.devices().displayModel().rowCount(), 1);
    // Rows of the model are rows of the filtered view. Row 0 is Yard here, although Yard stands
    // last in the unfiltered list, so the device has to be asked for through a model index.
    EXPECT_EQ(d.dialog.devices()
                  .displayModel()
                  .deviceAt(d.dialog.devices().displayModel().index(0, 0))
                  ->CameraName->getText(),
              "Yard");
    // New devices: the search field and the filters are cleared.
    d.dialog.devices().setDisplayDevices(&d.offered);
    EXPECT_TRUE(d.dialog.form()->edSearchDisplayDevices->text().isEmpty());
    EXPECT_EQ(d.dialog.devices().displayModel().rowCount(), 4);
}

TEST_F(VideoExportDialog, LocationMenuFiltersByTheChosenLocation)
{
    VideoExportDriver d;
    // With false the menu belongs to the display list. It is not opened here; its actions are
    // triggered directly.
    QMenu* menu = d.dialog.devices().buildLocationMenu(false);
    QStringList entries;
    for (QAction* action : menu->actions()) {
        entries << action->text();
    }
    // Sorted, unique, without "All locations" and without the empty location.
    EXPECT_EQ(entries, (QStringList{"North", "South"}));
    menu->actions().at(0)->trigger();
    EXPECT_EQ(d.dialog.form()->edSearchDisplayDevices->text(), "North");
    EXPECT_EQ(d.dialog.devices().displayModel().rowCount(), 2);
    // The menu is left to whoever asked for it, so the test disposes of it.
    menu->deleteLater();
    // Typing again replaces the location filter by the search text.
    QTest::keyClicks(d.dialog.form()->edSearchDisplayDevices, "x");
    EXPECT_EQ(d.dialog.devices().displayModel().rowCount(), 0);

    // The pin button of the export list runs the menu of its own devices' locations at the cursor.
    d.dialog.devices().preselectDevices(7, 1, false);
    // Hall has no location, so of the two exported devices Gate alone contributes an entry.
    d.dialog.devices().preselectDevices(8, 3, false);
    QStringList shown;
    // The click below runs the menu in an event loop of its own and does not return until the menu
    // closes. The timer therefore has to be set first; it fires inside that loop, reads the
    // entries and picks one.
    QTimer::singleShot(0, [&shown] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (popup == nullptr) {
            return;
        }
        for (QAction* action : popup->actions()) {
            shown << action->text();
        }
        if (!popup->actions().isEmpty()) {
            popup->actions().at(0)->trigger();
        }
        // Closed whether or not an entry was triggered, since a menu left open would keep the
        // click from returning.
        popup->close();
    });
    d.dialog.form()->pbExportDropDown->click();
    EXPECT_EQ(shown, (QStringList{"North"}));
    EXPECT_EQ(d.dialog.form()->edSearchExportDevices->text(), "North");
    EXPECT_EQ(d.dialog.devices().exportModel().rowCount(), 1);
}

TEST_F(VideoExportDialog, AddAndRemoveMoveTheSelectedDevices)
{
    VideoExportDriver d;
    QListView* display = d.dialog.form()->displayList;
    QListView* exports = d.dialog.form()->exportList;
    EXPECT_FALSE(d.dialog.form()->btAddExportDevice->isEnabled());
    // Rows 1 and 3 are Gate and Yard in name order.
    display->selectionModel()->select(d.dialog.devices().displayModel().index(1, 0), QItemSelectionModel::Select);
    display->selectionModel()->select(d.dialog.devices().displayModel().index(3, 0), QItemSelectionModel::Select);
    EXPECT_TRUE(d.dialog.form()->btAddExportDevice->isEnabled());
    // Counted from here, since setting up the driver may have reported changes already. Two
    // devices added by one click must ask for one new size, not two.
    const int before = d.rangeChanges;
    d.dialog.form()->btAddExportDevice->click();
    ASSERT_EQ(d.dialog.devices().exportedDevices().count(), 2);
    // In the display list's (name) order: Dock, Gate, Hall, Yard.
    EXPECT_EQ(d.dialog.devices().exportedDevices().get(0)->CameraName->getText(), "Gate");
    EXPECT_EQ(d.dialog.devices().exportedDevices().get(1)->CameraName->getText(), "Yard");
    EXPECT_EQ(d.rangeChanges, before + 1);
    // Added again: nothing changes, and no new size is asked for.
    d.dialog.form()->btAddExportDevice->click();
    EXPECT_EQ(d.dialog.devices().exportedDevices().count(), 2);
    EXPECT_EQ(d.rangeChanges, before + 1);

    EXPECT_FALSE(d.dialog.form()->btRemoveExportDevice->isEnabled());
    exports->selectionModel()->select(d.dialog.devices().exportModel().index(0, 0), QItemSelectionModel::Select);
    exports->selectionModel()->select(d.dialog.devices().exportModel().index(1, 0), QItemSelectionModel::Select);
    EXPECT_TRUE(d.dialog.form()->btRemoveExportDevice->isEnabled());
    // Both selected rows go in one step with one report. The list is then empty, which by itself
    // turns OK off.
    d.dialog.form()->btRemoveExportDevice->click();
    EXPECT_EQ(d.dialog.devices().exportedDevices().count(), 0);
    EXPECT_EQ(d.rangeChanges, before + 2);
    EXPECT_FALSE(d.okEnabled());
}

TEST_F(VideoExportDialog, DevicesDroppedOnTheExportListAreAddedAsTheButtonAddsThem)
{
    VideoExportDriver d;
    for (int i = 0; i < d.offered.count(); ++i) {
        // Gives each device a uid built from server and id, such as "uid-7-1". The text of a drag
        // names devices by uid, so they need distinct ones.
        d.offered.get(i)->CameraUid->setText("uid-" + std::to_string(d.offered.get(i)->serverId) + "-" +
                                             std::to_string(d.offered.get(i)->id->getInteger()));
    }
    // The dialog still holds the copies taken before the uids were set, so the list has to be
    // shown again.
    d.dialog.devices().setDisplayDevices(&d.offered);
    // What the display list hands a drag of its rows 0 and 3 (Dock and Yard).
    const std::unique_ptr<QMimeData> dragged(d.dialog.devices().displayModel().mimeData(
        {d.dialog.devices().displayModel().index(0, 0), d.dialog.devices().displayModel().index(3, 0)}));
    ASSERT_NE(dragged, nullptr);
    // Item views receive their drag and drop events on the viewport, not on the view itself.
    QWidget* target = d.dialog.form()->exportList->viewport();
    // Plays the two events of a real drag in their order, entering and then dropping, and returns
    // whether each was accepted. sendEvent() delivers at once, so the export list can be examined
    // right after.
    const auto drop = [&](const QMimeData& data) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return std::make_pair(enter.isAccepted(), dropped.isAccepted());
    };
    const int before = d.rangeChanges;
    EXPECT_EQ(drop(*dragged), std::make_pair(true, true));
    ASSERT_EQ(d.dialog.devices().exportedDevices().count(), 2);
    EXPECT_EQ(d.dialog.devices().exportedDevices().get(0)->CameraName->getText(), "Dock");
    EXPECT_EQ(d.dialog.devices().exportedDevices().get(1)->CameraName->getText(), "Yard");
    EXPECT_EQ(d.rangeChanges, before + 1);
    // Dropped again: nothing new. A text that names no offered device adds nothing.
    EXPECT_EQ(drop(*dragged).second, false);
    QMimeData foreign;
    // The entries are parted by the literal characters /n/r, not by line breaks. They hold a uid
    // that no offered device has, words that are no device entry, and an empty uid; none of them
    // may add a device.
    foreign.setText("Device;uid-9-9;Elsewhere;0/n/rnot a device/n/rDevice;;x;0");
    EXPECT_EQ(drop(foreign).second, false);
    EXPECT_EQ(d.dialog.devices().exportedDevices().count(), 2);
    EXPECT_EQ(d.rangeChanges, before + 1);
}

TEST_F(VideoExportDialog, PreselectionAndTheVideoTagsDevices)
{
    const auto names = [](TfoVideoExportDlg& dialog) {
        std::vector<std::string> list;
        for (int i = 0; i < dialog.devices().exportedDevices().count(); ++i) {
            const TDeviceSettings* device = dialog.devices().exportedDevices().get(i);
            list.push_back(std::to_string(device->serverId) + "/" + device->CameraName->getText());
        }
        return list;
    };
    // With all unset, just the exact pair of server and device is taken, and a device of 0 takes
    // nothing. With all set the device number is not used: a server takes its whole list, server 0
    // the devices of every server, and an unknown server none.
    const struct {
        uint64_t server;
        int32_t device;
        bool all;
        std::vector<std::string> expected;
    } preselections[] = {
        {7, 2, false, {"7/Yard"}},
        {7, 0, true, {"7/Gate", "7/Yard"}},
        {7, 0, false, {}},
        // In the offered list's (name) order.
        {0, 0, true, {"8/Dock", "7/Gate", "8/Hall", "7/Yard"}},
        {0, 0, false, {}},
        {9, 1, true, {}},
    };
    for (const auto& p : preselections) {
        // A new driver for each row, because preselections add up within one dialog.
        VideoExportDriver d;
        d.dialog.devices().preselectDevices(p.server, p.device, p.all);
        EXPECT_EQ(names(d.dialog), p.expected) << p.server << "/" << p.device << " " << p.all;
    }
    // Here a 0 stands for no restriction. Server 0 takes everything, even with device 5 given,
    // which no server has; device 0 takes the whole server; otherwise the one device is taken.
    const struct {
        uint64_t server;
        int32_t device;
        std::vector<std::string> expected;
    } tagged[] = {{0, 5, {"8/Dock", "7/Gate", "8/Hall", "7/Yard"}}, {8, 0, {"8/Dock", "8/Hall"}}, {8, 3, {"8/Hall"}}};
    for (const auto& t : tagged) {
        VideoExportDriver d;
        const int before = d.rangeChanges;
        d.dialog.devices().addDevices(t.server, t.device);
        EXPECT_EQ(names(d.dialog), t.expected) << t.server << "/" << t.device;
        // One report for each call, whether it added one device or four.
        EXPECT_EQ(d.rangeChanges, before + 1);
    }
}

TEST_F(VideoExportDialog, FormatSwitchTexts)
{
    VideoExportDriver d;
    // Given before the switch, so the box for lifting the mask may be enabled in the clip format;
    // it depends on the right as well.
    d.dialog.setUserSettings(videoExportRights({"LiftPrivacyMask"}));
    Ui_foVideoExportDlg& ui = *d.dialog.form();
    d.setFormat(1);
    EXPECT_TRUE(ui.cbVCAdata->isEnabled());
    EXPECT_TRUE(ui.laVCAData->isEnabled());
    EXPECT_FALSE(ui.cxIncludeKovaPlayer->isEnabled());
    EXPECT_FALSE(ui.frTrackbarTimeSelection->isEnabled());
    EXPECT_TRUE(ui.cbLiftPrivacyMask->isEnabled());
    EXPECT_EQ(ui.cxCreateCompressedFolder->text(), "Create compressed folder");
    EXPECT_EQ(ui.btOk->text(), "Create clip");
    EXPECT_EQ(ui.laExportPathSelection->text(), "Clip location selection");
    EXPECT_EQ(ui.laExportDevices->text(), "Create clip from devices");
    EXPECT_FALSE(ui.laDataSizeValue->isEnabled());
    EXPECT_EQ(d.dialog.format().vcaData(), "none");
    // Looked up by the entry's data and not by its text, which may be translated.
    ui.cbVCAdata->setCurrentIndex(ui.cbVCAdata->findData("objects"));
    EXPECT_EQ(d.dialog.format().vcaData(), "objects");
    // In the clip format the servers' sizes are not used and no size is asked.
    const int before = d.rangeChanges;
    d.dialog.destination().setDataSize(5 * kVideoExportGigabyte);
    EXPECT_EQ(d.dialog.destination().dataSize(), 0u);
    // Even a direct notice of a range change must not reach the callback in the clip format.
    d.dialog.range().notifyRangeChanged();
    EXPECT_EQ(d.rangeChanges, before);

    d.setFormat(0);
    EXPECT_FALSE(ui.cbVCAdata->isEnabled());
    // "objects" was chosen a moment ago, yet the native format answers "none". The answer depends
    // on the format, so an earlier choice for a clip cannot slip into a native export.
    EXPECT_EQ(d.dialog.format().vcaData(), "none");
    EXPECT_TRUE(ui.cxIncludeKovaPlayer->isEnabled());
    EXPECT_EQ(ui.cxCreateCompressedFolder->text(), "Create compressed folder (Max 2GB)");
    EXPECT_EQ(ui.btOk->text(), "Export");
    EXPECT_EQ(ui.laExportPathSelection->text(), "Export location selection");
    EXPECT_EQ(ui.laExportDevices->text(), "Export video from devices");
    EXPECT_TRUE(ui.laDataSizeValue->isEnabled());
    EXPECT_EQ(d.dialog.format().exportFormat(), ExportFormat::Native);
}

TEST_F(VideoExportDialog, PlayerHasOnlyTheNativeFormat)
{
    auto& environment = vms_common::kova_core_client::ClientEnvironment::instance();
    const int32_t mode = environment.clientMode;
    environment.clientMode = 0;
    VideoExportDriver d;
    // The environment is shared by the whole program, so the mode is put back at once. The dialog
    // keeps its restriction afterwards, which shows that it reads the mode while it is being
    // built.
    environment.clientMode = mode;
    EXPECT_FALSE(d.dialog.form()->cbFormat->isEnabled());
    EXPECT_EQ(d.dialog.format().exportFormat(), ExportFormat::Native);
    VideoExportDriver client;
    EXPECT_TRUE(client.dialog.form()->cbFormat->isEnabled());
}

TEST_F(VideoExportDialog, DateTimeEditsTakeTheSystemPattern)
{
    VideoExportDriver d;
    const std::string date = kova::localeInfo(kova::LOCALE_ITEM_SHORT_DATE);
    const std::string time = kova::localeInfo(kova::LOCALE_ITEM_TIME_FORMAT);
    std::string expected = "dd/MM/yyyy HH:mm:ss";  // the form's, without a readable locale
    if (!date.empty() && !time.empty() && date != "----" && time != "----") {
        expected = date + " " + time;
        // Rewrites the text in place from the system's notation to Qt's, so the comparison below
        // uses the converted pattern.
        vms_common::kova_core::toQtTimeFormat(expected);
    }
    EXPECT_EQ(d.dialog.form()->dtStartTime->displayFormat().toStdString(), expected);
    EXPECT_EQ(d.dialog.form()->dtEndTime->displayFormat().toStdString(), expected);
    // Qt's designator, never the system's "tt".
    EXPECT_EQ(expected.find("tt"), std::string::npos);
}

TEST_F(VideoExportDialog, ExtrasAndTheirRights)
{
    VideoExportDriver d;
    Ui_foVideoExportDlg& ui = *d.dialog.form();
    // The choices of the VCA box by their data, "none" chosen.
    QStringList data;
    for (int i = 0; i < ui.cbVCAdata->count(); ++i) {
        data << ui.cbVCAdata->itemData(i).toString();
    }
    EXPECT_EQ(data, (QStringList{"all", "alarms", "objects", "none"}));
    EXPECT_EQ(ui.cbVCAdata->currentText(), "No VCA");

    // No styles: only the empty entry.
    EXPECT_EQ(ui.cbOSM->count(), 1);
    EXPECT_EQ(d.dialog.format().osmId(), "");
    ryx::mvc::Model<OSMModel> styles;
    OSMModel night;
    night.name = "Night";
    night.id = "osm-1";
    OSMModel day;
    day.name = "Day";
    day.id = "osm-2";
    styles.add(night);
    styles.add(day);
    d.dialog.format().setOsmStyles(styles);
    EXPECT_EQ(ui.cbOSM->count(), 3);
    EXPECT_EQ(d.dialog.format().osmId(), "osm-1");  // the first style
    d.dialog.reset();
    // The reset takes the choice back as well: the id of the first style must not carry over into
    // the next opening.
    EXPECT_EQ(d.dialog.format().osmId(), "");

    // Lifting the mask needs the right, whatever the box says.
    ui.cbLiftPrivacyMask->setEnabled(true);
    ui.cbLiftPrivacyMask->setChecked(true);
    EXPECT_FALSE(d.dialog.format().liftPrivacyMask());
    d.dialog.setUserSettings(videoExportRights({"LiftPrivacyMask"}));
    EXPECT_TRUE(d.dialog.format().liftPrivacyMask());

    // The password takes printable ASCII only.
    ui.cxCreateCompressedFolder->click();
    EXPECT_TRUE(ui.edPassword->isEnabled());
    // Typed as the keyboard delivers it: one key event per character with its text.
    for (const QChar ch : QString::fromUtf8("pä ss~")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(ui.edPassword, &press);
    }
    // The "ä" is dropped while the space and "~", the first and last printable ASCII characters,
    // stay. So "pä ss~" becomes "p ss~".
    EXPECT_EQ(d.dialog.destination().password(), "p ss~");
    ui.cxCreateCompressedFolder->click();
    EXPECT_EQ(d.dialog.destination().password(), "");
    EXPECT_FALSE(ui.edPassword->isEnabled());
}

TEST_F(VideoExportDialog, RangeEditsUncheckTheTrackbarBoxAndAskForASize)
{
    VideoExportDriver d;
    // Making the trackbar's range available also checks the box; making it unavailable unchecks
    // and disables it.
    d.dialog.range().setTrackbarRangeAvailable(true);
    EXPECT_TRUE(d.dialog.range().isUseTrackbarChecked());
    EXPECT_TRUE(d.dialog.form()->cxUseTrackbarStartEndTime->isEnabled());
    const int before = d.rangeChanges;
    const double now = kova::TDateTime::nowUtc().value();
    d.setRange(now - 3 * kVideoExportHour, now - 2 * kVideoExportHour);
    EXPECT_FALSE(d.dialog.range().isUseTrackbarChecked());
    EXPECT_EQ(d.rangeChanges, before + 2);
    // What the edits show is local time; what the dialog hands out is UTC, to the second.
    EXPECT_NEAR(d.dialog.range().endTime().value(), now - 2 * kVideoExportHour, kVideoExportSecond);
    EXPECT_EQ(d.dialog.form()->dtEndTime->dateTime(),
              toQDateTime(kova::TDateTime(now - 2 * kVideoExportHour).utcToLocal()));

    d.dialog.range().setTrackbarRangeAvailable(true);
    // setTrackbarRangeAvailable() has been called twice by now, yet the count is 1 after this
    // click: the callback answers to the user and not to the program's own changes of the box.
    d.dialog.form()->cxUseTrackbarStartEndTime->click();
    EXPECT_EQ(d.trackbarClicks, 1);
    d.dialog.form()->btResetRange->click();
    EXPECT_EQ(d.resets, 1);
    EXPECT_FALSE(d.dialog.range().isUseTrackbarChecked());
    d.dialog.range().setTrackbarRangeAvailable(true);
    d.dialog.form()->btGetFullDateTimeRange->click();
    EXPECT_EQ(d.fullRanges, 1);
    EXPECT_FALSE(d.dialog.range().isUseTrackbarChecked());
    d.dialog.range().setTrackbarRangeAvailable(false);
    EXPECT_FALSE(d.dialog.form()->cxUseTrackbarStartEndTime->isEnabled());
    EXPECT_FALSE(d.dialog.range().isUseTrackbarChecked());
    // A range error colours both edits.
    d.setRange(now - kVideoExportHour, now + kVideoExportHour);
    EXPECT_TRUE(d.dialog.form()->dtStartTime->styleSheet().toLower().contains("#de0813"));
    EXPECT_TRUE(d.dialog.form()->dtEndTime->styleSheet().toLower().contains("#de0813"));
}

TEST_F(VideoExportDialog, SchemeFolderBecomesTheDestination)
{
    const std::string home = kova::GetSpecialFolder(kova::SpecialFolderProfile);
    const std::string documents = kova::GetSpecialFolder(kova::SpecialFolderDocuments);
    // Folder templates and the paths they lead to. The profile folder ends with a slash and
    // doubled slashes are merged: with a home of "/home/u/" the second row gives
    // "/srv/exports/home/u/x/". Parts named ".." are dropped and not followed, so
    // "/srv/video/../../etc/" stays below /srv/video. An empty template means the documents
    // folder.
    const struct {
        const char* folder;
        std::string expected;
    } schemes[] = {
        {"%userprofile%/Exports/", home + "Exports/"},
        {"/srv/exports/%userprofile%/x/", "/srv/exports/" + home.substr(1) + "x/"},
        // Case matters: an upper-case profile word stays as it is.
        {"%USERPROFILE%/Exports/", "%USERPROFILE%/Exports/"},
        {"/srv/video/../../etc/", "/srv/video/etc/"},
        {"", documents},
    };
    for (const auto& s : schemes) {
        VideoExportDriver d;
        auto service = std::make_shared<FakeUserSchemes>();
        // The "day" scheme stands first as a decoy. Taking the first row and not looking up the id
        // would lead to "/other/".
        service->rows = {{"day", "userscheme", "/x/day", "day", "/other/"},
                         {"night", "userscheme", "/x/night", "night", s.folder}};
        d.dialog.setUserSchemeService(service);
        d.dialog.callbacks.userSchemeId = "night";
        d.dialog.destination().applyUserSchemeExportPath();
        EXPECT_EQ(d.dialog.destination().exportPath(), s.expected) << s.folder;
        EXPECT_EQ(d.dialog.destination().baseExportPath(), s.expected);
        // Asserted because back() on an empty vector is undefined.
        ASSERT_FALSE(d.paths.empty());
        EXPECT_EQ(d.paths.back(), s.expected);
    }
    // No scheme of that id, or no scheme id: the documents folder.
    VideoExportDriver d;
    auto service = std::make_shared<FakeUserSchemes>();
    service->rows = {{"day", "userscheme", "/x/day", "day", "/other/"}};
    d.dialog.setUserSchemeService(service);
    d.dialog.callbacks.userSchemeId = "night";
    d.dialog.destination().applyUserSchemeExportPath();
    // The fake answers the unknown id with its row count, the folder text comes back empty, and
    // the dialog treats that like an empty template.
    EXPECT_EQ(d.dialog.destination().exportPath(), documents);
    // A load of the scheme collection reaches the handler through the client's report.
    d.dialog.callbacks.userSchemeId = "day";
    // applyUserSchemeExportPath() is not called again after the id was changed, so the report
    // alone has to switch the folder to "/other/".
    d.dialog.userScheme().onError(0, 1, "load model 'userscheme'");
    EXPECT_EQ(d.dialog.destination().exportPath(), "/other/");
}

// A service that, as the real one does, closes the client's websocket when it goes.
class ClosingUserSchemes : public FakeUserSchemes {
public:
    ClosingUserSchemes(vms_common::rest_collection::Client& client, int& closedOnGoing)
        : client_(client), closed_(closedOnGoing)
    {
    }
    // Uses the client and the counter through references, so both must still exist at this point.
    // That is why the dialog has to let go of its service before its client.
    ~ClosingUserSchemes() override
    {
        client_.disconnect();
        ++closed_;
    }

private:
    vms_common::rest_collection::Client& client_;
    int& closed_;
};

// The program's maker gives each dialog its service over the dialog's own client when the dialog is built;
// the service goes before that client, which it still closes.
TEST_F(VideoExportDialog, TheInstalledMakerGivesTheDialogItsServiceWhichGoesBeforeItsClient)
{
    int made = 0;
    int closed = 0;
    // A weak pointer, so that the test can watch the service without keeping it alive. A shared
    // one would delay the destructor beyond the dialog's end.
    std::weak_ptr<IUserSchemeService> seen;
    setUserSchemeServiceMaker([&](vms_common::rest_collection::Client& client, QObject* receiver) {
        ++made;
        EXPECT_NE(qobject_cast<TfoVideoExportDlg*>(receiver), nullptr);
        auto service = std::make_shared<ClosingUserSchemes>(client, closed);
        service->rows = {{"day", "userscheme", "/x/day", "day", "/srv/day/"}};
        seen = service;
        return service;
    });
    {
        VideoExportDriver d;
        // The maker is set for the whole program and its lambda refers to locals of this test. It
        // is taken away as soon as the one dialog has been built, so no later dialog calls it.
        setUserSchemeServiceMaker(nullptr);
        EXPECT_EQ(made, 1);
        ASSERT_FALSE(seen.expired());
        d.dialog.callbacks.userSchemeId = "day";
        d.dialog.destination().applyUserSchemeExportPath();
        EXPECT_EQ(d.dialog.destination().exportPath(), "/srv/day/");
    }
    // The closing brace above destroyed the dialog. Exactly one destructor run shows that no
    // second service was made and none was left over.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(seen.expired());
    // Without a maker a dialog has no service: the documents folder.
    VideoExportDriver plain;
    plain.dialog.callbacks.userSchemeId = "day";
    plain.dialog.destination().applyUserSchemeExportPath();
    EXPECT_NE(plain.dialog.destination().exportPath(), "/srv/day/");
}

TEST_F(VideoExportDialog, PersonSubFolderAndTheDashEntry)
{
    auto& options = vms_common::kova_core_client::ClientEnvironment::instance().options;
    const int option = vms_common::kova_core_client::ClientOption::EnablePersonExportPath;
    const bool before = options.getBool(option);
    options.setBool(option, true);
    VideoExportDriver d;
    // The option is restored as soon as the driver is built, so its effect has to be taken over
    // during construction; the sub-folder box is still expected further down.
    options.setBool(option, before);
    for (const char* text :
         {"2;Bob;Ray;;;;;;;;;;R10;;;;", "1;Ann;Lee;;;;;;;;;;R2;;;;", "3;Eve;Kim;;;;;;;;;;../x;;;;"}) {
        auto* person = new vms_common::kova_core::TPerson();
        person->fromText(text);
        d.persons.Add(person);
    }
    // The holder sorts by reference before handing the list out.
    std::sort(d.persons.begin(), d.persons.end(), [](const auto* a, const auto* b) {
        return kova::naturalLess(a->fieldByName("reference"), b->fieldByName("reference"));
    });
    // The persons were added after the driver's own reset, so another one is needed to fill the
    // box from the list.
    d.dialog.reset();
    Ui_foVideoExportDlg& ui = *d.dialog.form();
    ASSERT_EQ(ui.cbPersonList->count(), 4);
    EXPECT_EQ(ui.cbPersonList->itemText(0), "-");
    EXPECT_EQ(ui.cbPersonList->itemText(2), "R2, Ann Lee");
    EXPECT_EQ(ui.cbPersonList->itemText(3), "R10, Bob Ray");
    // isVisibleTo() asks whether the widget would be seen if the dialog were shown. isVisible()
    // would be false for each of them here.
    EXPECT_TRUE(ui.cxPersonExportPath->isVisibleTo(&d.dialog));
    EXPECT_FALSE(ui.cbPersonList->isVisibleTo(&d.dialog));

    auto service = std::make_shared<FakeUserSchemes>();
    // The folder has no slash at its end, so the dialog has to put one between the base and the
    // person's sub-folder.
    service->rows = {{"night", "userscheme", "/x/night", "night", "/srv/exports"}};
    d.dialog.setUserSchemeService(service);
    d.dialog.callbacks.userSchemeId = "night";
    d.dialog.destination().applyUserSchemeExportPath();
    ui.cxPersonExportPath->click();
    EXPECT_TRUE(ui.cbPersonList->isVisibleTo(&d.dialog));
    ui.cbPersonList->setCurrentIndex(3);
    EXPECT_EQ(d.dialog.destination().personExportReference(), "R10");
    EXPECT_EQ(d.dialog.destination().exportPath(), "/srv/exports/R10");
    EXPECT_EQ(d.paths.back(), "/srv/exports/R10");
    // A reference cannot lead out of the base folder: only its safe name is a sub-folder.
    ui.cbPersonList->setCurrentIndex(1);
    EXPECT_EQ(d.dialog.destination().exportPath(), "/srv/exports/x");
    ui.cbPersonList->setCurrentIndex(0);
    EXPECT_EQ(d.dialog.destination().exportPath(), "/srv/exports");
    // A person stays chosen while the box is unchecked. The reference must be empty all the same
    // and the path must return to the base.
    ui.cbPersonList->setCurrentIndex(2);
    ui.cxPersonExportPath->click();
    EXPECT_EQ(d.dialog.destination().personExportReference(), "");
    EXPECT_EQ(d.dialog.destination().exportPath(), "/srv/exports");
}

TEST_F(VideoExportDialog, ChosenAndTypedPaths)
{
    VideoExportDriver d;
    d.makeValid();
    d.dialog.destination().setExportPathSelectable(false);
    EXPECT_FALSE(d.dialog.form()->edExportPath->isEnabled());
    d.dialog.destination().setExportPathSelectable(true);
    EXPECT_TRUE(d.dialog.form()->btChooseExportPath->isEnabled());
    QString started;
    // Stands in for the folder dialog, which would otherwise wait for a user. An empty result
    // means that the choice was cancelled.
    d.dialog.callbacks.chooseFolder = [&](QWidget*, const QString& start) {
        started = start;
        return QString();
    };
    d.dialog.form()->btChooseExportPath->click();
    // The choice starts in the documents folder and not in the path shown at that moment,
    // "/tmp/exports".
    EXPECT_EQ(started.toStdString(), kova::GetSpecialFolder(kova::SpecialFolderDocuments));
    EXPECT_EQ(d.dialog.destination().exportPath(), "/tmp/exports");  // cancelled: nothing changes
    d.dialog.callbacks.chooseFolder = [](QWidget*, const QString&) { return QStringLiteral("/media/stick"); };
    d.dialog.form()->btChooseExportPath->click();
    EXPECT_EQ(d.dialog.destination().baseExportPath(), "/media/stick");
    EXPECT_EQ(d.paths.back(), "/media/stick");
    // A typed path goes to the controller and leaves the base; an emptied one disables OK at once.
    d.dialog.validate();
    // OK has to be on here; otherwise the check that an emptied path turns it off would prove
    // nothing.
    ASSERT_TRUE(d.okEnabled());
    d.dialog.form()->edExportPath->setText("/srv/typed");
    // setText() does not emit editingFinished(), so the signal is emitted by hand as leaving the
    // field would do it.
    emit d.dialog.form()->edExportPath->editingFinished();
    EXPECT_EQ(d.paths.back(), "/srv/typed");
    EXPECT_EQ(d.dialog.destination().baseExportPath(), "/media/stick");
    const size_t told = d.paths.size();
    d.dialog.form()->edExportPath->clear();
    emit d.dialog.form()->edExportPath->editingFinished();
    EXPECT_FALSE(d.okEnabled());
    // The emptied path is not reported, so the last path the controller heard of remains
    // "/srv/typed".
    EXPECT_EQ(d.paths.size(), told);
}

TEST_F(VideoExportDialog, ExecuteRunsModallyAndPreparesTheRights)
{
    VideoExportDriver d;
    d.makeValid();
    // Puts the comment into the opposite of the state expected below, so the checks can tell that
    // execute() has set it up anew.
    d.dialog.form()->cxComments->setChecked(false);
    d.dialog.form()->edComments->hide();
    const int before = d.rangeChanges;
    // execute() does not return until the dialog closes, so the checks are queued first and run
    // inside its event loop. The click on OK at their end closes the dialog and lets the test go
    // on.
    QTimer::singleShot(0, &d.dialog, [&] {
        // Without the right to leave the comment empty, the comment is always asked for.
        EXPECT_FALSE(d.dialog.form()->cxComments->isVisibleTo(&d.dialog));
        EXPECT_TRUE(d.dialog.form()->cxComments->isChecked());
        EXPECT_TRUE(d.dialog.form()->edComments->isVisibleTo(&d.dialog));
        EXPECT_FALSE(d.dialog.form()->cbLiftPrivacyMask->isEnabled());
        EXPECT_FALSE(d.dialog.form()->edPassword->isEnabled());
        ASSERT_TRUE(d.okEnabled());
        d.dialog.form()->btOk->click();
    });
    EXPECT_TRUE(d.dialog.execute());
    // Opening the dialog asks for the data size once.
    EXPECT_EQ(d.rangeChanges, before + 1);
    EXPECT_EQ(d.dialog.comment().comments(), "note");

    // The same dialog is run a second time: the rights must be applied on each opening, not just
    // on the first.
    d.dialog.setUserSettings(videoExportRights({"AllowEmptyVideoExportComment", "LiftPrivacyMask"}));
    QTimer::singleShot(0, &d.dialog, [&] {
        EXPECT_TRUE(d.dialog.form()->cxComments->isVisibleTo(&d.dialog));
        EXPECT_TRUE(d.dialog.form()->cbLiftPrivacyMask->isEnabled());
        d.dialog.form()->btCancel->click();
    });
    EXPECT_FALSE(d.dialog.execute());
}

// The red pixels of a part of the dialog's picture (a warning's text).
int videoExportRedPixels(const QImage& shot, const QRect& part)
{
    int found = 0;
    // The part is clipped to the picture, so a label that reaches over the edge does not read
    // outside it. QRect's bottom() and right() are the last row and column inside, hence the <=.
    for (int y = std::max(part.top(), 0); y <= part.bottom() && y < shot.height(); ++y) {
        for (int x = std::max(part.left(), 0); x <= part.right() && x < shot.width(); ++x) {
            const QColor colour = shot.pixelColor(x, y);
            // Wide bounds around the warning red: #de0813 is 222, 8, 19 and counts, and so do the
            // slightly paler edges of smoothed letters. Gray and white text fails on green and
            // blue.
            found += colour.red() > 150 && colour.green() < 90 && colour.blue() < 90 ? 1 : 0;
        }
    }
    return found;
}

// Without the right to leave it empty the comment is required: the box is named so, and while Export is off
// for want of a comment the reason stands beside it. With the right, an empty comment keeps Export on.
TEST_F(VideoExportDialog, ARequiredCommentIsNamedAndItsLackIsSaidBesideExport)
{
    VideoExportDriver d;
    d.makeValid();
    d.dialog.form()->edComments->clear();
    d.dialog.resize(1200, 900);
    // Both labels are looked up by their object names, so renaming them in the dialog breaks this
    // test at the assertions below.
    QLabel* title = d.dialog.findChild<QLabel*>(QStringLiteral("laCommentsRequired"));
    QLabel* reason = d.dialog.findChild<QLabel*>(QStringLiteral("laExportBlocked"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(reason, nullptr);
    QTimer::singleShot(0, &d.dialog, [&] {
        EXPECT_TRUE(title->isVisibleTo(&d.dialog));
        EXPECT_EQ(title->text(), "Comment (required)");
        EXPECT_FALSE(d.okEnabled());
        EXPECT_TRUE(reason->isVisibleTo(&d.dialog));
        EXPECT_EQ(reason->text(), "A comment is required to export");
        const QImage blocked = d.dialog.grab().toImage();
        export_test::saveScreenshot(blocked, "video_export_comment_required");
        // The grabbed picture is measured in device pixels, the label in logical ones. At a ratio
        // of 2 a label at (100, 50) of 200 × 20 lies at (200, 100) and measures 400 × 40 in the
        // picture.
        const QRect place(reason->mapTo(&d.dialog, QPoint(0, 0)) * blocked.devicePixelRatio(),
                          reason->size() * blocked.devicePixelRatio());
        EXPECT_GT(videoExportRedPixels(blocked, place), 20) << "the reason is written in red beside Export";
        // An "x" followed by 13 line breaks makes 14 lines. The reason has to change with the text
        // at once; validate() is not called here.
        d.dialog.form()->edComments->setPlainText(QString(13, QLatin1Char('\n')).prepend("x"));
        EXPECT_EQ(reason->text(), "The comment has more than 12 lines");
        d.dialog.form()->edComments->setPlainText("note");
        EXPECT_TRUE(d.okEnabled());
        EXPECT_FALSE(reason->isVisibleTo(&d.dialog));
        d.dialog.form()->btCancel->click();
    });
    EXPECT_FALSE(d.dialog.execute());

    d.dialog.setUserSettings(videoExportRights({"AllowEmptyVideoExportComment"}));
    // The same empty comment as in the first run, now with the right, so the difference between
    // the two runs comes from the right alone.
    d.dialog.form()->edComments->clear();
    QTimer::singleShot(0, &d.dialog, [&] {
        EXPECT_FALSE(title->isVisibleTo(&d.dialog));
        EXPECT_TRUE(d.dialog.form()->cxComments->isVisibleTo(&d.dialog));
        EXPECT_TRUE(d.okEnabled());
        EXPECT_FALSE(reason->isVisibleTo(&d.dialog));
        d.dialog.form()->btCancel->click();
    });
    EXPECT_FALSE(d.dialog.execute());
}

TEST_F(VideoExportDialog, LanguageChangeSetsTheFormsTextsAgain)
{
    VideoExportDriver d;
    d.setFormat(1);
    ASSERT_EQ(d.dialog.form()->btOk->text(), "Create clip");
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&d.dialog, &change);
    // The clip format is still chosen, but the retranslation writes the form's own text over the
    // one the format had set.
    EXPECT_EQ(d.dialog.form()->btOk->text(), "Export");
    EXPECT_EQ(d.dialog.form()->laTitleBar->text(), "Export video");
    // The dialog's own texts come back with the next format change.
    d.setFormat(0);
    d.setFormat(1);
    EXPECT_EQ(d.dialog.form()->btOk->text(), "Create clip");
}

// ---- the safe names of outside texts in export paths

struct SafeNameCase {
    std::string text;
    // What exportSafeName() makes of the text, for use as a single name: separators and the other
    // characters barred from file names are gone.
    std::string name;
    // What exportSafePath() makes of the same text, for use as a whole path: separators stay.
    std::string path;
};

TEST(VideoExportNames, SafeNamesAndPaths)
{
    // A name loses its leading dots but keeps those further in, as "srv..exports.today" shows. A
    // path turns backslashes into slashes, merges doubled ones and drops "." and ".." parts, while
    // ".hidden" stays. Both drop control characters. The quotes « and » are two bytes each in
    // UTF-8 and leave a name as whole characters; the "ü" in "Süd" is kept.
    const SafeNameCase cases[] = {
        {"Gate <East>", "Gate East", "Gate <East>"},
        {"a:b\"c/d\\e?f*g|h", "abcdefgh", "a:b\"c/d/e?f*g|h"},
        {"\xC2\xAB"
         "Hall"
         "\xC2\xBB",
         "Hall",
         "\xC2\xAB"
         "Hall"
         "\xC2\xBB"},
        {"..", "", ""},
        {"../x", "x", "x"},
        {".hidden", "hidden", ".hidden"},
        {"tab\there\nnew\x7F", "tabherenew", "tabherenew"},
        {"/srv/../exports/./today/", "srv..exports.today", "/srv/exports/today/"},
        {"C:\\Exports\\", "CExports", "C:/Exports/"},
        {"//srv//x", "srvx", "/srv/x"},
        {"Kamera Süd", "Kamera Süd", "Kamera Süd"},
    };
    for (const SafeNameCase& c : cases) {
        EXPECT_EQ(exportSafeName(c.text), c.name) << c.text;
        EXPECT_EQ(exportSafePath(c.text), c.path) << c.text;
    }
}

}  // namespace
