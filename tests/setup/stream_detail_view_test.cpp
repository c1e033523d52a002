// The stream settings view of the camera form: its form by object name, how it lists and selects streams,
// what it refuses with a real message box (answered by posted clicks), the multicast fields, the ranges it
// gives the GOV and bit rate, and that its edits reach the camera's settings text. The screenshot cases run
// offscreen and under Xvfb, at scales 1 and 2.
#include "client/setup/camera/device_stream_detail_view.h"
#include "client/views/inputs/ip_address_edit.h"
#include "tests/setup/camera_golden_form.h"
#include "tests/setup/camera_setup_fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using StreamRecord = DeviceStreamDetailView::StreamRecord;
using camera_setup_test::BoxAnswerer;

// Kept at namespace scope because Qt takes a plain function as its message handler, which cannot
// capture a test's locals. It keeps growing while the handler is installed, so a test clears it
// before use.
std::vector<std::string> streamViewQtWarnings;

void streamViewMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Debug output is dropped and everything else is kept, informational messages included.
    // Nothing is passed on to the previous handler, so these messages are not printed while this
    // one is installed.
    if (type != QtDebugMsg) {
        streamViewQtWarnings.push_back(text.toStdString());
    }
}

// Sets only the three flags that decide listing and selection. The other fields keep the defaults
// of StreamRecord, and a test that depends on one sets it itself.
StreamRecord streamRecord(bool enabled, bool record, bool vca)
{
    StreamRecord r;
    r.enabled = enabled;
    r.record = record;
    r.isVcaStream = vca;
    return r;
}

// The base classes are built before the members, so WithApp comes first and has done its work by
// the time the view, a widget, is constructed.
class StreamViewTest : public widgets_test::WithApp, public ::testing::Test {
protected:
    // Switches on all the capabilities the tests rely on, so a test only has to take away the one
    // it is about. Multi streaming is supported here but not turned on; tests that need it call
    // setDualStreaming(true) themselves.
    StreamViewTest()
    {
        // Counts the view's own change reports. Tests compare the total, so a setup call that
        // reported a change would show up as a wrong number.
        view.setChangedCallback([this] { ++changes; });
        view.setMultiStreamingSupported(true);
        view.setMulticastSupported(true);
        view.setStreamProfileSupported(true);
        view.setFramerateShown(true);
        view.setBandwidthShown(true);
        view.setPathShown(true);
        view.setMulticastTypes(true, true, true);
    }

    // Finds a widget of the form by object name and type. A missing one is reported by name, but
    // the test is not stopped here, because gtest's ASSERT macros can only be used in functions
    // returning void.
    template <typename T>
    T* child(const char* name)
    {
        T* found = view.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QListWidget* list() { return child<QListWidget>("lvDeviceStreams"); }
    QComboBox* recordBox() { return child<QComboBox>("cbCurrentStream"); }
    QComboBox* vcaBox() { return child<QComboBox>("cbVCAStream"); }
    IpAddressEdit* address() { return child<IpAddressEdit>("edMulticastAddress"); }
    QSpinBox* port() { return child<QSpinBox>("edMulticastPort"); }

    // Imitates a choice made by the user. QComboBox emits activated only for user interaction, not
    // for setCurrentIndex, so the signal is sent by hand. The index is set first so that the slot
    // finds the box already on the new entry, which a refusal then has to put back.
    void chooseIn(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    DeviceStreamDetailView view;
    int changes = 0;
    // An answer is queued with answerNext before the action that opens the box, since a modal box
    // would otherwise hold up the test. The texts of the boxes shown collect in order in
    // boxes.texts.
    BoxAnswerer boxes;
};

// ---- The form

struct StreamFormRow {
    const char* name;
    // Compared with the exact class name of the meta object, so a subclass does not pass for its
    // base: the address field must be an IpAddressEdit, not just some QLineEdit.
    const char* className;
    // Checked for labels and buttons only; for the other classes it is an unused filler.
    const char* text;
    // The range is checked for spin boxes only, and the zeros in the other rows mean nothing. It
    // is the range of the form before any stream is given to it; setStreams changes some of them,
    // such as the GOV minimum, which goes from 0 to 1.
    int minimum;
    int maximum;
};

TEST_F(StreamViewTest, TheFormHoldsEveryNamedWidgetWithItsTextAndRange)
{
    const std::vector<StreamFormRow> rows = {
        {"cbDualStreaming", "QCheckBox", "Enable multi streaming", 0, 0},
        {"laRecord", "QLabel", "Record", 0, 0},
        {"cbCurrentStream", "QComboBox", "", 0, 0},
        {"laVCA", "QLabel", "VCA", 0, 0},
        {"cbVCAStream", "QComboBox", "", 0, 0},
        {"lvDeviceStreams", "QListWidget", "", 0, 0},
        {"frGeneral", "QFrame", "", 0, 0},
        {"laGeneral", "QLabel", "General", 0, 0},
        {"cxEnabled", "QCheckBox", "Enabled", 0, 0},
        {"frDualStreamSettings", "QFrame", "", 0, 0},
        {"laDualStreamSettings", "QLabel", "Multi stream settings", 0, 0},
        {"laStreamProfile", "QLabel", "Stream Profile", 0, 0},
        {"edStreamProfile", "QLineEdit", "", 0, 0},
        {"laMaximumPanelWidth", "QLabel", "Max panel width", 0, 0},
        {"edMaximumPanelWidth", "QSpinBox", "", 0, 65536},
        {"frMulticast", "QFrame", "", 0, 0},
        {"laMultiCastSettings", "QLabel", "Multicast settings", 0, 0},
        {"cxMulticastEnabled", "QCheckBox", "Enable Multicast", 0, 0},
        {"frMulticastType", "QFrame", "", 0, 0},
        {"rbRTSPAuto", "QRadioButton", "RTSP (auto)", 0, 0},
        {"rbRTSPManual", "QRadioButton", "RTSP (manual)", 0, 0},
        {"rbPassive", "QRadioButton", "Passive", 0, 0},
        {"frMulticastAddress", "QFrame", "", 0, 0},
        {"laMulticastAddress", "QLabel", "Multicast Address", 0, 0},
        {"edMulticastAddress", "IpAddressEdit", "", 0, 0},
        {"frMulticastPort", "QFrame", "", 0, 0},
        {"laMulticastPort", "QLabel", "Multicast Port", 0, 0},
        {"edMulticastPort", "QSpinBox", "", 0, 65535},
        {"frStreamInfo", "QFrame", "", 0, 0},
        {"laStreamInfo", "QLabel", "Stream settings", 0, 0},
        {"frPath", "QFrame", "", 0, 0},
        {"laPath", "QLabel", "Path", 0, 0},
        {"edPath", "QLineEdit", "", 0, 0},
        {"frResolution", "QFrame", "", 0, 0},
        {"laResolution", "QLabel", "Resolution", 0, 0},
        {"cbResolution", "QComboBox", "", 0, 0},
        {"frBandwidth", "QFrame", "", 0, 0},
        {"laBandwidth", "QLabel", "Bandwidth", 0, 0},
        {"sbBandwidth", "QSpinBox", "", 0, 99},
        {"frFramerate", "QFrame", "", 0, 0},
        {"laFramerate", "QLabel", "Framerate", 0, 0},
        {"cbFramerate", "QComboBox", "", 0, 0},
        {"frGOV", "QFrame", "", 0, 0},
        {"laGOV", "QLabel", "GOV", 0, 0},
        {"sbGOV", "QSpinBox", "", 0, 4094},
        {"frBitrate", "QFrame", "", 0, 0},
        {"laBitrate", "QLabel", "Bitrate", 0, 0},
        {"sbBitrate", "QSpinBox", "", 0, 20480},
    };
    for (const StreamFormRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto* widget = view.findChild<QWidget*>(QString::fromLatin1(row.name));
        // A missing widget ends the whole test here, as the checks below dereference the pointer.
        // The trace set above tells which row it was.
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        // The casts sort the rows by what can be compared. Check boxes and radio buttons both go
        // through QAbstractButton, while plain frames, combo boxes, lists and line edits match no
        // branch and have only their class checked.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text().toStdString(), row.text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text().toStdString(), row.text);
        } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
            EXPECT_EQ(spin->minimum(), row.minimum);
            EXPECT_EQ(spin->maximum(), row.maximum);
        }
    }
    for (const char* title : {"laGeneral", "laDualStreamSettings", "laMultiCastSettings", "laStreamInfo"}) {
        // 75 is QFont::Bold on the weight scale of Qt 5, so the section titles must be bold.
        EXPECT_EQ(child<QLabel>(title)->font().weight(), 75) << title;
    }
    EXPECT_EQ(list()->maximumWidth(), 250);
    EXPECT_EQ(list()->styleSheet().toStdString(), "QListWidget{border: 1px solid #242424;}");
}

// Does not use the fixture, because there the view is already built when the test body starts, and
// this test has to watch the construction itself. It also needs the form before any setter has
// touched it.
TEST(StreamViewForm, AFreshFormConnectsEverySlotByNameAndShowsItsStartValues)
{
    // A QApplication must exist before the first widget is created.
    widgets_test::app();
    streamViewQtWarnings.clear();
    // The handler surrounds the constructor alone and the previous one is put back at once, so
    // messages from later code neither land in the list nor get lost.
    const QtMessageHandler previous = qInstallMessageHandler(streamViewMessageHandler);
    DeviceStreamDetailView view;
    qInstallMessageHandler(previous);
    // A slot whose name matches no signal is reported by Qt at construction.
    EXPECT_EQ(streamViewQtWarnings, std::vector<std::string>{});
    EXPECT_TRUE(view.findChild<QRadioButton*>("rbRTSPAuto")->isChecked());
    EXPECT_EQ(view.findChild<QSpinBox*>("sbGOV")->value(), 0);
    EXPECT_EQ(view.findChild<QSpinBox*>("sbBitrate")->value(), 0);
    EXPECT_EQ(view.findChild<QListWidget*>("lvDeviceStreams")->count(), 0);
    EXPECT_EQ(view.findChild<QComboBox*>("cbCurrentStream")->count(), 0);
    EXPECT_EQ(view.findChild<QComboBox*>("cbResolution")->count(), 0);
}

// Both kinds of text are spoilt first, a label from the form and a list item made by setStreams,
// so the test fails if a language change renews only one of them.
TEST_F(StreamViewTest, ALanguageChangeSetsTheTextsAgain)
{
    view.setStreams({streamRecord(true, true, true), streamRecord(true, false, false)}, true, true);
    child<QLabel>("laPath")->setText("stale");
    list()->item(1)->setText("stale");
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the event before it returns, so the texts can be checked without running
    // the event loop. It does not take ownership, which allows the event to live on the stack.
    QApplication::sendEvent(&view, &change);
    EXPECT_EQ(child<QLabel>("laPath")->text().toStdString(), "Path");
    EXPECT_EQ(list()->item(1)->text().toStdString(), "Stream 2");
}

// ---- Listing and selecting

struct StreamListingCase {
    const char* name;
    std::vector<StreamRecord> records;
    // When false, only the first two streams are listed, however many records there are.
    bool showAll;
    // Expected number of entries, the same in the list and in both combo boxes.
    int rows;
    // Row of the recorded stream after a reset, counted from 0; -1 means that no row is current.
    int currentRow;
    int recordIndex;
    int vcaIndex;
};

// gtest finds this by argument-dependent lookup and prints the case's name on a failure instead of
// a dump of the struct's bytes.
void PrintTo(const StreamListingCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamViewListing : public StreamViewTest, public ::testing::WithParamInterface<StreamListingCase> {};

// Loads the records with a reset, so the selection follows from the flags alone and not from an
// earlier state of the widgets.
TEST_P(StreamViewListing, ListsAndSelectsAsTheFlagsSay)
{
    const StreamListingCase& c = GetParam();
    view.setStreams(c.records, true, c.showAll);
    EXPECT_EQ(list()->count(), c.rows);
    EXPECT_EQ(recordBox()->count(), c.rows);
    EXPECT_EQ(vcaBox()->count(), c.rows);
    EXPECT_EQ(list()->currentRow(), c.currentRow);
    EXPECT_EQ(recordBox()->currentIndex(), c.recordIndex);
    EXPECT_EQ(vcaBox()->currentIndex(), c.vcaIndex);
    // Without a single record there is nothing to edit, and the view as a whole is disabled.
    EXPECT_EQ(view.isEnabled(), !c.records.empty());
    for (int i = 0; i < list()->count(); ++i) {
        EXPECT_EQ(list()->item(i)->text().toStdString(), "Stream " + std::to_string(i + 1));
        EXPECT_EQ(recordBox()->itemText(i).toStdString(), "Stream " + std::to_string(i + 1));
        // The entries carry no user data, so an entry stands for a stream by its position: index 0
        // is Stream 1.
        EXPECT_FALSE(recordBox()->itemData(i).isValid());
    }
}

// The current row follows the record flag and each combo box its own flag. In the first case
// stream 1 is recorded and stream 2 analysed, giving row 0 and indexes 0 and 1. With several
// flagged the last one counts, so flags on streams 1 and 2 give index 1. A flag on stream 3 while
// two are listed points at no entry and gives -1, whereas no flag at all falls back to index 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamViewListing,
    ::testing::Values(StreamListingCase{"ThreeWithoutShowAllListTwo",
                                        {streamRecord(true, true, false), streamRecord(true, false, true),
                                         streamRecord(true, false, false)},
                                        false,
                                        2,
                                        0,
                                        0,
                                        1},
                      StreamListingCase{"ThreeWithShowAll",
                                        {streamRecord(true, false, false), streamRecord(true, false, false),
                                         streamRecord(true, true, true)},
                                        true,
                                        3,
                                        2,
                                        2,
                                        2},
                      StreamListingCase{"NoneFlaggedSelectsTheFirst",
                                        {streamRecord(true, false, false), streamRecord(true, false, false)},
                                        true,
                                        2,
                                        0,
                                        0,
                                        0},
                      StreamListingCase{"SeveralFlaggedTheLastWins",
                                        {streamRecord(true, true, true), streamRecord(true, true, true),
                                         streamRecord(true, false, false)},
                                        true,
                                        3,
                                        1,
                                        1,
                                        1},
                      StreamListingCase{"TheRecordedStreamUnlistedLeavesNoCurrentRow",
                                        {streamRecord(true, false, false), streamRecord(true, false, false),
                                         streamRecord(true, true, true)},
                                        false,
                                        2,
                                        -1,
                                        -1,
                                        -1},
                      StreamListingCase{"NoRecordsDisableTheView", {}, true, 0, -1, -1, -1}),
    [](const ::testing::TestParamInfo<StreamListingCase>& info) { return std::string(info.param.name); });

// The second argument of setStreams is the reset. The records flag stream 1 throughout, so row 2
// and index 1 can only survive the second call because they were kept, and the third call with a
// reset brings both back to 0.
TEST_F(StreamViewTest, WithoutResetTheCurrentRowAndChoicesStay)
{
    const std::vector<StreamRecord> records = {streamRecord(true, true, true), streamRecord(true, false, false),
                                               streamRecord(true, false, false)};
    view.setStreams(records, true, true);
    list()->setCurrentRow(2);
    recordBox()->setCurrentIndex(1);
    view.setStreams(records, false, true);
    EXPECT_EQ(list()->currentRow(), 2);
    EXPECT_EQ(recordBox()->currentIndex(), 1);
    EXPECT_EQ(vcaBox()->currentIndex(), 0);
    view.setStreams(records, true, true);
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_EQ(recordBox()->currentIndex(), 0);
}

TEST_F(StreamViewTest, SynchronisingClearsTheFlagsOfTheUnlistedThirdStream)
{
    view.setDualStreaming(true);
    // Streams 2 and 3 both carry the record flag and the last one counts. That is stream 3, which
    // is not listed here, so the view starts without a current row.
    view.setStreams({streamRecord(true, false, false), streamRecord(true, true, false), streamRecord(true, true, true)},
                    true, false);
    child<QCheckBox>("cbDualStreaming")->click();  // unchecked by hand: both choices go to Stream 1
    EXPECT_FALSE(view.isDualStreaming());
    EXPECT_EQ(recordBox()->currentIndex(), 0);
    EXPECT_EQ(vcaBox()->currentIndex(), 0);
    const std::vector<StreamRecord>& s = view.streams();
    ASSERT_EQ(s.size(), 3u);
    // The flags must be cleared in all the records and not just in the listed ones; otherwise
    // stream 3 would still be marked as recorded next to stream 1, although no widget shows it.
    EXPECT_TRUE(s[0].record && s[0].isVcaStream);
    EXPECT_FALSE(s[1].record || s[1].isVcaStream);
    EXPECT_FALSE(s[2].record || s[2].isVcaStream);
    // The recorded stream is the unlisted one, so no row is current and only the synchronisation reports.
    EXPECT_EQ(list()->currentRow(), -1);
    EXPECT_EQ(changes, 1);
}

// Follows the same widgets through three states: the first stream and then the second without
// multi streaming, then the second with it. Without multi streaming only the first stream's
// multicast and path fields can be edited.
TEST_F(StreamViewTest, TheFirstStreamShowsDefaultAndKeepsMulticastAndPathEditableWithoutMultiStreaming)
{
    StreamRecord first = streamRecord(true, true, true);
    first.multicastEnabled = true;
    // The manual type matters for the address checks below, because with the automatic type the
    // address field is disabled whatever the stream.
    first.multicastType = "MulticastTypeRTSPManual";
    StreamRecord second = streamRecord(true, false, false);
    second.streamProfile = "second";
    view.setStreams({first, second}, true, true);
    ASSERT_EQ(list()->currentRow(), 0);
    // The text is only shown in place of the first stream's profile, and the field is locked along
    // with it.
    EXPECT_EQ(child<QLineEdit>("edStreamProfile")->text().toStdString(), "Default");
    EXPECT_FALSE(child<QLineEdit>("edStreamProfile")->isEnabled());
    // isHidden tells whether the widget itself was hidden. isVisible would be false for all of
    // them here, as the view is never shown in this test.
    EXPECT_TRUE(child<QFrame>("frGeneral")->isHidden());
    EXPECT_TRUE(child<QCheckBox>("cxMulticastEnabled")->isEnabled());
    EXPECT_TRUE(child<QFrame>("frMulticastAddress")->isEnabled());
    EXPECT_TRUE(address()->isEnabled());
    EXPECT_TRUE(child<QLineEdit>("edPath")->isEnabled());
    EXPECT_FALSE(recordBox()->isEnabled());

    list()->setCurrentRow(1);
    EXPECT_EQ(child<QLineEdit>("edStreamProfile")->text().toStdString(), "second");
    EXPECT_FALSE(child<QFrame>("frGeneral")->isHidden());
    EXPECT_FALSE(child<QCheckBox>("cxMulticastEnabled")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>("edPath")->isEnabled());
    // Takes effect on the row already selected, without another setStreams or a change of row.
    view.setDualStreaming(true);
    EXPECT_TRUE(child<QLineEdit>("edStreamProfile")->isEnabled());
    EXPECT_TRUE(recordBox()->isEnabled());
}

// ---- Refusals

TEST_F(StreamViewTest, ADisabledStreamIsRefusedAsRecordOrVcaStream)
{
    // Without multi streaming the record choice is disabled, so the refusal is tested in the state
    // in which a user could get to it.
    view.setDualStreaming(true);
    view.setStreams({streamRecord(true, true, true), streamRecord(false, false, false)}, true, true);
    boxes.answerNext(QMessageBox::Ok);
    chooseIn(recordBox(), 1);
    boxes.answerNext(QMessageBox::Ok);
    chooseIn(vcaBox(), 1);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Unable to set record stream, Please enable stream 2 first",
                                                     "Unable to set VCA stream, Please enable stream 2 first"}));
    // chooseIn has moved both boxes to index 1, so index 0 shows that the refusal put them back,
    // in step with the unchanged flags.
    EXPECT_EQ(recordBox()->currentIndex(), 0);
    EXPECT_EQ(vcaBox()->currentIndex(), 0);
    EXPECT_TRUE(view.streams()[0].record);
    EXPECT_TRUE(view.streams()[0].isVcaStream);
    EXPECT_FALSE(view.streams()[1].record);
}

// The counterpart of the refusal: the record flag moves from stream 1 to stream 2, the VCA flag
// stays where it is, and the move is reported once.
TEST_F(StreamViewTest, AnEnabledStreamBecomesTheRecordStream)
{
    view.setDualStreaming(true);
    view.setStreams({streamRecord(true, true, true), streamRecord(true, false, false)}, true, true);
    chooseIn(recordBox(), 1);
    EXPECT_FALSE(view.streams()[0].record);
    EXPECT_TRUE(view.streams()[1].record);
    EXPECT_TRUE(view.streams()[0].isVcaStream);
    EXPECT_EQ(changes, 1);
}

TEST_F(StreamViewTest, TheRecordOrVcaStreamCannotBeDisabledAnotherOneCan)
{
    view.show();
    view.setDualStreaming(true);
    // One stream for each situation: stream 1 is free, stream 2 is recorded and stream 3 is
    // analysed. The two refusals then differ only in the reason their message gives.
    view.setStreams(
        {streamRecord(true, false, false), streamRecord(true, true, false), streamRecord(true, false, true)}, true,
        true);
    auto* enabled = child<QCheckBox>("cxEnabled");
    list()->setCurrentRow(1);
    boxes.answerNext(QMessageBox::Ok);
    enabled->click();
    list()->setCurrentRow(2);
    boxes.answerNext(QMessageBox::Ok);
    enabled->click();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Unable to disable stream, Recording is active for this stream",
                                                     "Unable to disable stream, VCA is active for this stream"}));
    // The click has already unchecked the box by the time the refusal comes, so the view has to
    // check it again to match the record.
    EXPECT_TRUE(enabled->isChecked());
    EXPECT_TRUE(view.streams()[1].enabled);
    EXPECT_TRUE(view.streams()[2].enabled);
    EXPECT_TRUE(child<QFrame>("frStreamInfo")->isEnabled());

    // Stream 2 is neither recorded nor analysed once the record choice moves to stream 1.
    chooseIn(recordBox(), 0);
    list()->setCurrentRow(1);
    enabled->click();
    EXPECT_FALSE(view.streams()[1].enabled);
    EXPECT_FALSE(child<QFrame>("frStreamInfo")->isEnabled());
    EXPECT_FALSE(child<QFrame>("frMulticast")->isEnabled());
    // Still the two earlier texts, so the third click was accepted without a message box.
    EXPECT_EQ(boxes.texts.size(), 2u);
}

// ---- Multicast

TEST_F(StreamViewTest, RtspAutoClearsAStoredManualAddressOnceAndThenDoesNothing)
{
    // Starts from a stored manual address and port so that the switch to the automatic type has
    // something to clear.
    StreamRecord manual = streamRecord(true, true, true);
    manual.multicastEnabled = true;
    manual.multicastType = "MulticastTypeRTSPManual";
    manual.multicastAddress = "239.1.1.1";
    manual.multicastPort = 5000;
    view.setStreams({manual, streamRecord(true, false, false)}, true, true);
    EXPECT_TRUE(child<QRadioButton>("rbRTSPManual")->isChecked());
    EXPECT_EQ(port()->value(), 5000);
    EXPECT_TRUE(address()->isEnabled());

    child<QRadioButton>("rbRTSPAuto")->click();
    const StreamRecord& stored = view.streams()[0];
    EXPECT_EQ(stored.multicastType, "MulticastTypeRTSPAuto");
    EXPECT_EQ(stored.multicastAddress, "");
    // Next to the empty address, 2 is the port the view stores when it clears the multicast
    // fields; the capability tests below expect the same pair.
    EXPECT_EQ(stored.multicastPort, 2);
    EXPECT_EQ(port()->value(), 2);
    EXPECT_FALSE(address()->isEnabled());
    EXPECT_EQ(changes, 1);
    // The button is already checked and the fields are already cleared, so a second click must not
    // report a change again.
    child<QRadioButton>("rbRTSPAuto")->click();
    EXPECT_EQ(changes, 1);
}

struct StreamTypeCase {
    bool rtspAuto;
    bool rtspManual;
    bool passive;
    const char* stored;
    // The type expected in the record once the allowed types have been applied to the stored one.
    const char* normalised;
    // In the cases below the type buttons show when at least two types are allowed and hide when
    // one or none is, as there is then nothing to choose.
    bool buttonsShown;
};

class StreamViewTypes : public StreamViewTest, public ::testing::WithParamInterface<StreamTypeCase> {};

// Gives the record an address and a port that differ from the cleared values, so it can be seen
// whether normalising the type also cleared them: that happens exactly when the resulting type is
// the automatic one.
TEST_P(StreamViewTypes, TheAllowedTypesNormaliseTheRecordsAndShowTheButtons)
{
    const StreamTypeCase& c = GetParam();
    view.setMulticastTypes(c.rtspAuto, c.rtspManual, c.passive);
    StreamRecord record = streamRecord(true, true, true);
    record.multicastType = c.stored;
    record.multicastAddress = "239.2.2.2";
    record.multicastPort = 6000;
    view.setStreams({record}, true, true);
    view.applyCapabilities();
    const StreamRecord& s = view.streams()[0];
    EXPECT_EQ(s.multicastType, c.normalised);
    const bool auto_ = s.multicastType == "MulticastTypeRTSPAuto";
    EXPECT_EQ(s.multicastAddress, auto_ ? "" : "239.2.2.2");
    EXPECT_EQ(s.multicastPort, auto_ ? 2 : 6000);
    EXPECT_EQ(child<QFrame>("frMulticastType")->isHidden(), !c.buttonsShown);
    EXPECT_EQ(child<QRadioButton>("rbPassive")->isHidden(), !(c.buttonsShown && c.passive));
    // Fitting the records to the capabilities is not an edit by the user and must not be reported
    // as one.
    EXPECT_EQ(changes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamViewTypes,
    ::testing::Values(StreamTypeCase{true, true, true, "MulticastTypePassive", "MulticastTypePassive", true},
                      StreamTypeCase{true, true, false, "MulticastTypePassive", "MulticastTypeRTSPAuto", true},
                      StreamTypeCase{false, true, true, "Unknown", "MulticastTypeRTSPManual", true},
                      StreamTypeCase{false, true, false, "MulticastTypeRTSPAuto", "MulticastTypeRTSPManual", false},
                      // Passive is the fall-back even when it is not allowed.
                      StreamTypeCase{false, false, false, "MulticastTypeRTSPAuto", "MulticastTypePassive", false}));

// Two identical records are used to show that the clean-up reaches all streams and not just the
// selected one. The type becomes passive even though the fixture allows the manual type that was
// stored.
TEST_F(StreamViewTest, WithoutMulticastSupportEveryRecordLosesItsMulticastSettings)
{
    StreamRecord record = streamRecord(true, true, true);
    record.multicastEnabled = true;
    record.multicastType = "MulticastTypeRTSPManual";
    record.multicastAddress = "239.2.2.2";
    record.streamProfile = "p";
    record.maximumPanelWidth = 640;
    view.setStreams({record, record}, true, true);
    view.setMulticastSupported(false);
    view.setMultiStreamingSupported(false);
    // Called after both setters so that the records already loaded are brought in line with what
    // they now say.
    view.applyCapabilities();
    for (const StreamRecord& s : view.streams()) {
        EXPECT_FALSE(s.multicastEnabled);
        EXPECT_EQ(s.multicastType, "MulticastTypePassive");
        EXPECT_EQ(s.multicastAddress, "");
        EXPECT_EQ(s.multicastPort, 2);
        EXPECT_EQ(s.streamProfile, "");
        EXPECT_EQ(s.maximumPanelWidth, 0);
    }
    // The widgets have to follow the changed record as well, or the next stored field could bring
    // the old setting back.
    EXPECT_FALSE(child<QCheckBox>("cxMulticastEnabled")->isChecked());
}

class StreamViewAddress : public StreamViewTest {
protected:
    // Brings the address field to a state where real key presses reach it: enabled, in an exposed
    // and active window, and focused. A failed ASSERT in SetUp keeps the test body from running.
    void SetUp() override
    {
        // The colouring is opt-in, so the fixture asks for it before loading the streams.
        view.enableMulticastAddressCheck();
        StreamRecord record = streamRecord(true, true, true);
        record.multicastEnabled = true;
        // With multicast enabled and the manual type the address field is enabled; a disabled
        // widget cannot take the focus.
        record.multicastType = "MulticastTypeRTSPManual";
        view.setStreams({record, streamRecord(true, false, false)}, true, true);
        view.show();
        view.raise();
        view.activateWindow();
        // The limit is in milliseconds and only matters on a slow machine, since the wait ends as
        // soon as the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 20000));
        address()->setFocus();
        // The colour depends on the focus, which comes with the window's activation by the window system.
        ASSERT_TRUE(QTest::qWaitFor([this] { return address()->hasFocus(); }, 20000));
        // Typing then starts at the beginning of the field, wherever taking the focus left the
        // cursor.
        address()->setCursorPosition(0);
    }
    // Reads the colour from the style sheet, so it works without painting; the screenshot test
    // checks that the colour really arrives on the screen.
    bool red() { return address()->styleSheet().contains("#ff0000", Qt::CaseInsensitive); }
};

TEST_F(StreamViewAddress, WhileTypingOnlyACompleteInvalidAddressTurnsRed)
{
    ASSERT_TRUE(address()->hasFocus());
    QTest::keyClicks(address(), "239.1.1.");
    EXPECT_FALSE(red());
    QTest::keyClicks(address(), "7");
    EXPECT_FALSE(red());
    EXPECT_EQ(view.streams()[0].multicastAddress, "239.1.1.7");

    // The selection makes the next keys replace the old address instead of adding to it.
    address()->selectAll();
    QTest::keyClicks(address(), "192.168.1.1");
    EXPECT_TRUE(red());  // complete, but not a multicast group
    EXPECT_EQ(view.streams()[0].multicastAddress, "192.168.1.1");  // stored as typed
    address()->selectAll();
    // Four numbers make the address complete, and 300 is above the 255 an IPv4 number can reach.
    QTest::keyClicks(address(), "239.1.1.300");
    EXPECT_TRUE(red());
}

TEST_F(StreamViewAddress, WithoutTheFocusAnIncompleteAddressIsRedAndLeavingTheFieldChangesNothing)
{
    QTest::keyClicks(address(), "239.1.1.");
    EXPECT_FALSE(red());
    child<QLineEdit>("edPath")->setFocus();
    EXPECT_FALSE(red());  // judged only when the text changes
    // The text is set while the focus is in the path field, so no more typing is expected and the
    // incomplete address is marked. An empty field counts as no address rather than a wrong one.
    address()->setText("239.1.");
    EXPECT_TRUE(red());
    address()->setText("");
    EXPECT_FALSE(red());
}

// ---- Pixels (offscreen and under Xvfb, at scales 1 and 2)

int streamViewRedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits leave room for slightly blended edges of the glyphs: pure red (255, 0, 0)
            // counts, while a half-blended (255, 128, 128) does not.
            count += c.red() > 200 && c.green() < 70 && c.blue() < 70 ? 1 : 0;
        }
    }
    return count;
}

// How far the text of a label stands from its background: the largest difference of a grey level from the
// picture's most common one (the background), whichever of the two is the lighter.
int streamViewTextContrast(const QImage& image)
{
    std::array<int, 256> counts{};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // qGray gives a value from 0 to 255, so it always fits the 256 counters.
            ++counts[static_cast<size_t>(qGray(image.pixel(x, y)))];
        }
    }
    // The position of the largest counter is the grey level itself. This relies on the text
    // covering less of the label than its background does; if two levels tie, the darker one is
    // taken.
    const int background = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    int contrast = 0;
    // Only levels that occur in the picture count. Text of level 200 on a background of 40 gives
    // 160, and so does text of 40 on 200; a picture of one single level gives 0.
    for (int grey = 0; grey < 256; ++grey) {
        if (counts[static_cast<size_t>(grey)] > 0) {
            contrast = std::max(contrast, std::abs(grey - background));
        }
    }
    return contrast;
}

// Checks in painted pixels what the other tests read from the widgets' state: first the colour of
// a refused address, then the look of a disabled stream.
TEST_F(StreamViewAddress, ScreenshotShowsANonMulticastAddressInRedAndADisabledStreamGreyedOut)
{
    view.resize(972, 791);
    QTest::keyClicks(address(), "192.168.1.1");
    ASSERT_TRUE(red());
    QApplication::processEvents();
    const QImage shot = view.grab().toImage();
    widgets_test::saveScreenshot(shot, "stream_settings_red_address", "setup");
    // The typed digits are drawn in #FF0000: a fair number of red pixels inside the edit, none before.
    const int redInEdit = streamViewRedPixels(address()->grab().toImage());
    // The number of pixels grows with the square of the scale, so the least number wanted is 20 at
    // scale 1 and 80 at scale 2.
    EXPECT_GT(redInEdit, 20 * view.devicePixelRatio() * view.devicePixelRatio());
    address()->selectAll();
    QTest::keyClicks(address(), "239.1.1.1");
    ASSERT_FALSE(red());
    EXPECT_EQ(streamViewRedPixels(address()->grab().toImage()), 0);

    // Stream 2 disabled: its setting frames are drawn disabled, the General frame is not.
    StreamRecord disabled = streamRecord(false, false, false);
    // A stream without a GOV value has its GOV field hidden, so a value is given to have that
    // field in the greyed picture too.
    disabled.gov = 10;
    view.setStreams({streamRecord(true, true, true), disabled}, true, true);
    list()->setCurrentRow(1);
    // Lets the pending layout and repaint work of the row change finish before the picture is
    // taken.
    QApplication::processEvents();
    const QImage greyed = view.grab().toImage();
    widgets_test::saveScreenshot(greyed, "stream_settings_disabled_stream", "setup");
    ASSERT_FALSE(child<QFrame>("frStreamInfo")->isEnabled());
    // Disabled text stands nearer its background than enabled text does, on a light or a dark theme.
    const int enabledText = streamViewTextContrast(child<QLabel>("laGeneral")->grab().toImage());
    const int disabledText = streamViewTextContrast(child<QLabel>("laStreamInfo")->grab().toImage());
    // The margin of 40 grey levels keeps small rendering differences from deciding the result. If
    // the enabled title has a contrast of 200, the disabled one must stay below 160.
    EXPECT_LT(disabledText + 40, enabledText);
    EXPECT_LT(streamViewTextContrast(child<QLabel>("laMultiCastSettings")->grab().toImage()) + 40, enabledText);
}

// ---- Stream parameters

struct StreamRangeCase {
    // The same numbers are used for the GOV and for the bit rate, so each case tests both fields.
    int govMin;
    int govMax;
    int gov;
    int minimum;
    // 0 stands for no limit of the camera's own; the form's own maximum is then expected, 4094 for
    // the GOV and 20480 for the bit rate.
    int maximum;
    bool shown;
};

class StreamViewGovRange : public StreamViewTest, public ::testing::WithParamInterface<StreamRangeCase> {};

TEST_P(StreamViewGovRange, GovAndBitrateGetTheirRangesAndShowOnlyWithAValue)
{
    const StreamRangeCase& c = GetParam();
    StreamRecord record = streamRecord(true, true, true);
    record.govMin = c.govMin;
    record.govMax = c.govMax;
    record.gov = c.gov;
    record.bitrateMin = c.govMin;
    record.bitrateMax = c.govMax;
    record.bitrate = c.gov;
    view.setStreams({record}, true, true);
    auto* gov = child<QSpinBox>("sbGOV");
    auto* bitrate = child<QSpinBox>("sbBitrate");
    EXPECT_EQ(gov->minimum(), c.minimum);
    EXPECT_EQ(gov->maximum(), c.maximum == 0 ? 4094 : c.maximum);
    EXPECT_EQ(bitrate->minimum(), c.minimum);
    EXPECT_EQ(bitrate->maximum(), c.maximum == 0 ? 20480 : c.maximum);
    EXPECT_EQ(child<QFrame>("frGOV")->isHidden(), !c.shown);
    EXPECT_EQ(child<QFrame>("frBitrate")->isHidden(), !c.shown);
    // Storing another field keeps a GOV and bit rate the camera does not have.
    child<QLineEdit>("edPath")->setText("/other");
    // The last case shows why this matters: the value is 0 but the spin box starts at 1, so it
    // cannot hold the 0. Writing the hidden box back together with the path would turn 0 into 1.
    EXPECT_EQ(view.streams()[0].gov, c.gov);
    EXPECT_EQ(view.streams()[0].bitrate, c.gov);
}

// Limits of 0 and -1 are not usable, so the range becomes 1 up to the form's maximum. Limits of 5
// and 100 are taken as they are. With a value of 0 the camera has no such setting and both frames
// are hidden.
INSTANTIATE_TEST_SUITE_P(Cases, StreamViewGovRange,
                         ::testing::Values(StreamRangeCase{0, -1, 50, 1, 0, true},
                                           StreamRangeCase{5, 100, 50, 5, 100, true},
                                           StreamRangeCase{0, 0, 0, 1, 0, false}));

TEST_F(StreamViewTest, ChoicesAndFieldsShowTheRecordAndStoreEdits)
{
    // The lists go by stream: the first holds the resolutions of stream 1, the second those of
    // stream 2. Only one list of frame rates follows, so stream 2 has none to offer.
    view.setResolutionLists({kova::StringList(std::vector<std::string>{"640x480", "1920x1080"}),
                             kova::StringList(std::vector<std::string>{"320x240"})});
    view.setFramerateLists({kova::StringList(std::vector<std::string>{"15", "25", "30"})});
    std::vector<StreamRecord> records = camera_setup_test::settingsGoldenStreams(2);
    records[1].resolution = "not offered";
    view.setStreams(records, true, true);
    auto* resolution = child<QComboBox>("cbResolution");
    auto* framerate = child<QComboBox>("cbFramerate");
    EXPECT_EQ(resolution->currentText().toStdString(), "1920x1080");
    EXPECT_EQ(framerate->currentText().toStdString(), "25");
    EXPECT_EQ(child<QSpinBox>("sbBandwidth")->maximum(), 8000);
    // The fresh form ends this box at 99 and a spin box clamps its value, so 4000 can only appear
    // if the record's range is set before its value.
    EXPECT_EQ(child<QSpinBox>("sbBandwidth")->value(), 4000);
    EXPECT_EQ(child<QLineEdit>("edPath")->text().toStdString(), "/axis-media/media.amp");

    resolution->setCurrentIndex(0);
    // The text overload that the view's slot takes, emitted as the combo box does on a choice.
    QMetaObject::invokeMethod(resolution, "activated", Q_ARG(QString, resolution->currentText()));
    EXPECT_EQ(view.streams()[0].resolution, "640x480");
    child<QSpinBox>("sbGOV")->setValue(60);
    EXPECT_EQ(view.streams()[0].gov, 60);

    // A resolution that is not offered leaves the first choice selected; a stream without frame rates keeps
    // its own when another field is stored.
    list()->setCurrentRow(1);
    EXPECT_EQ(resolution->currentText().toStdString(), "320x240");
    EXPECT_EQ(framerate->count(), 0);
    child<QLineEdit>("edPath")->setText("/s2b");
    EXPECT_EQ(view.streams()[1].path, "/s2b");
    // Storing the path stores the other fields of the form with it, so the selected first choice
    // replaces the resolution that was not offered. The empty frame rate box has no choice to
    // give, and the record's 15 stays.
    EXPECT_EQ(view.streams()[1].resolution, "320x240");
    EXPECT_EQ(view.streams()[1].framerate, "15");
}

// A field the view does not show must not be written back from its widget, or saving an unrelated
// GOV edit could lose the path.
TEST_F(StreamViewTest, AHiddenPathIsKeptWhenAnotherFieldIsStored)
{
    view.setPathShown(false);
    StreamRecord record = streamRecord(true, true, true);
    record.path = "/keep";
    record.gov = 10;
    view.setStreams({record}, true, true);
    EXPECT_TRUE(child<QFrame>("frPath")->isHidden());
    child<QSpinBox>("sbGOV")->setValue(12);
    EXPECT_EQ(view.streams()[0].path, "/keep");
    EXPECT_EQ(view.streams()[0].gov, 12);
}

// ---- Into the camera's settings text

using StreamViewCameraSave = camera_setup_test::CameraCtrlFixture;

// Follows edits the whole way: widgets to the view's records, records to the detail fake, and from
// there to the text the controller builds.
TEST_F(StreamViewCameraSave, EditsInTheViewReachTheSettingsTextOfTheSave)
{
    using namespace camera_setup_test;
    start({makeCamera(1, "Yard", "10.0.0.1"), makeCamera(2, "Gate", "10.0.0.2")}, 2);
    DeviceStreamDetailView view;
    view.setMultiStreamingSupported(true);
    view.setMulticastSupported(true);
    view.setPathShown(true);
    view.setMulticastTypes(true, true, true);
    view.setDualStreaming(true);
    view.setStreams(settingsGoldenStreams(3), true, true);
    // Row 1 is the second stream, so the edits below must come out under names starting with
    // Stream2.
    view.findChild<QListWidget*>("lvDeviceStreams")->setCurrentRow(1);
    view.findChild<QLineEdit*>("edPath")->setText("/edited");
    view.findChild<QSpinBox*>("edMaximumPanelWidth")->setValue(800);
    view.findChild<QCheckBox*>("cxMulticastEnabled")->click();
    view.findChild<QRadioButton*>("rbPassive")->click();

    detail.form = settingsGoldenForm();
    // The records are taken after the last edit, so that the text is built from the edited
    // streams.
    detail.streamRows = view.streams();
    const std::optional<std::string> text = ctrl->buildSettingsText("uid-2");
    ASSERT_TRUE(text.has_value());
    // The line break at the end of each entry fixes where the value stops, so 800 would not match
    // 8000. The Stream1Path line shows that editing the second stream left the first one alone.
    for (const char* line :
         {"name=Stream2Path;value=/edited\n", "name=Stream2MaximumPanelWidth;value=800\n",
          "name=Stream2MulticastType;value=MulticastTypePassive\n", "name=Stream2MulticastEnabled;value=true\n",
          "name=Stream1Path;value=/axis-media/media.amp\n"}) {
        EXPECT_NE(text->find(line), std::string::npos) << line;
    }
}

}  // namespace
