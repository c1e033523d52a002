// The device record: its catalogue (pinned by golden files typed from the catalogue), copies and
// comparisons, stream records, accessors and its text, XML and colon-list forms.
#include "common/model/devices/device_settings.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/base/files/file_functions.h"
#include "common/base/text/text_conversions.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core::TDeviceStreamInfo;

namespace {

// Pins the device record: its 217 parameters with their order, ranges and choices, its written
// forms, copies and comparisons, its stream records, and the making of parameters on first use.
// Stream records are a second view of the stream parameters. Reading a colon list leaves them as
// they were until updateStreamInfo runs, reading a text refreshes them, and the paired setters
// write both sides. The tests on first use compare a record that made a few parameters with one
// that made all of them before it read the same text.
std::string deviceGolden(const std::string& name)
{
    std::string text = vexor::test::readFile(vexor::test::dataDir() + "/model/" + name);
    // Line ends at the end of the file are dropped so that an editor's final newline does not
    // matter. The caller adds back what its form ends with: one newline for the parameter text,
    // nothing for the colon list.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

int countOf(const std::string& text, char ch)
{
    return static_cast<int>(std::count(text.begin(), text.end(), ch));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Catalogue

TEST(DeviceCatalogue_numbers, DefaultTextMatchesGolden)
{
    TDeviceSettings camera;
    const std::string expected = deviceGolden("device_default.txt") + "\n";
    EXPECT_EQ(camera.toText("", false), expected);
    // Construction marks every parameter, so the only-modified form is the same text.
    EXPECT_EQ(camera.toText("", true), expected);
}

TEST(DeviceCatalogue_numbers, DefaultColonListMatchesGolden)
{
    TDeviceSettings camera;
    const std::string list = camera.toColonList();
    // 217 values need 216 separators; one more would mean that a value let a raw colon through.
    EXPECT_EQ(countOf(list, ':'), 216);
    EXPECT_EQ(list, deviceGolden("device_default.colon"));
}

TEST(DeviceCatalogue, OrderAndMarks)
{
    TDeviceSettings camera;
    // The positions are a format, not just an order: a colon list carries values without names, so
    // moving a parameter would read existing lists into the wrong places. The test stops here on a
    // wrong size because the checks below index up to 216.
    ASSERT_EQ(camera.size(), 217);
    EXPECT_EQ(camera.item(0)->getName(), "id");
    EXPECT_EQ(camera.item(59)->getName(), "RegionCount");
    EXPECT_EQ(camera.item(60)->getName(), "Region1");
    // Region numbers start at 1 and the array at 0: Region n is item 59 + n, so Region50 is item
    // 109 and also Region[49].
    EXPECT_EQ(camera.item(109)->getName(), "Region50");
    EXPECT_EQ(camera.item(216)->getName(), "OnvifTriggerOnConnectionlostOnly");
    EXPECT_EQ(camera.item(60), camera.Region[0]);
    EXPECT_EQ(camera.item(109), camera.Region[49]);
    for (int i = 0; i < camera.size(); ++i) {
        EXPECT_TRUE(camera.item(i)->isModified()) << i;
        EXPECT_EQ(camera.item(i)->getId(), 0u);
        EXPECT_EQ(camera.item(i)->getFlags(), 0u);
    }
    // The typed members point at the parameters of their names.
    EXPECT_EQ(camera.findByName("CameraPort"), camera.CameraPort);
    EXPECT_EQ(camera.findByName("OnvifEdgeSyncSpeed"), camera.OnvifEdgeSyncSpeed);
    EXPECT_EQ(camera.findByName("Stream3BitrateMax"), camera.Stream3BitrateMax);
}

TEST(DeviceCatalogue, RangesAndChoices)
{
    TDeviceSettings camera;
    // Numbers out of range are moved to the nearest bound rather than refused: 70000 becomes 65536
    // and 0 becomes 1. The bounds belong to the parameter, as DewarpingWidth stops at 65535.
    camera.CameraPort->setText("70000");
    EXPECT_EQ(camera.CameraPort->getValue(), 65536);
    camera.CameraPort->setText("0");
    EXPECT_EQ(camera.CameraPort->getValue(), 1);
    camera.DewarpingWidth->setValue(70000);
    EXPECT_EQ(camera.DewarpingWidth->getValue(), 65535);
    camera.Stream1Bandwidth->setValue(-40);
    EXPECT_EQ(camera.Stream1Bandwidth->getValue(), -40);
    // This range ends at zero from below, so 0.5 is cut to 0 and -1 is raised to -0.0001.
    camera.DistortionCoefficient->setText("0.5");
    EXPECT_EQ(camera.DistortionCoefficient->getValue(), 0.0f);
    camera.DistortionCoefficient->setText("-1");
    EXPECT_EQ(camera.DistortionCoefficient->getValue(), -0.0001f);

    // A choice is matched without case and stored in the list's spelling. A text that is not in
    // the list leaves the earlier choice standing.
    camera.CameraType->setText("axis");
    EXPECT_EQ(camera.CameraType->getIndex(), 4);
    EXPECT_EQ(camera.CameraType->getText(), "Axis");
    camera.CameraType->setText("no such camera");
    EXPECT_EQ(camera.CameraType->getText(), "Axis");

    EXPECT_EQ(camera.CameraType->choiceCount(), 82);
    EXPECT_EQ(camera.MatrixType->choiceCount(), 48);
    // A parameter without choices reads as empty text.
    EXPECT_EQ(camera.DewarpingLensType->choiceCount(), 0);
    EXPECT_EQ(camera.DewarpingLensType->getText(), "");
}

// Every record starts from the same process-wide choice lists; a record that edits its own list (a text
// form's "list" field does) leaves the other records and the records made after it alone.
TEST(DeviceCatalogue, ChoiceListsAreEachRecordsOwn)
{
    TDeviceSettings first;
    EXPECT_EQ(first.CameraType->getList()->lines.front(), "Unknown");
    EXPECT_EQ(first.CameraType->getList()->lines.back(), "Ostrel Vuvovivi");
    EXPECT_EQ(first.MatrixType->getList()->lines.back(), "Ostrel Moldrin");
    // Both edits come before the second record is made, so a change that reached the shared lists
    // would show there: "axis" would no longer be found at index 4, and MatrixType would have no
    // choices.
    first.CameraType->editList()->lines[4] = "Edited";
    first.MatrixType->clearChoices();

    TDeviceSettings second;
    second.CameraType->setText("axis");
    EXPECT_EQ(second.CameraType->getIndex(), 4);
    EXPECT_EQ(second.CameraType->choiceCount(), 82);
    EXPECT_EQ(second.MatrixType->choiceCount(), 48);
    EXPECT_EQ(first.CameraType->getList()->lines[4], "Edited");
    EXPECT_EQ(first.MatrixType->choiceCount(), 0);
}

TEST(DeviceCatalogue, DomePresetsAreTheValueNotTheDefault)
{
    TDeviceSettings camera;
    const kova::StringList presets = camera.getDomePresetList();
    ASSERT_EQ(presets.lines.size(), 60u);
    EXPECT_EQ(presets.lines.front(), "Preset 1");
    EXPECT_EQ(presets.lines.back(), "Preset 60");
    // Nine names of 8 characters and fifty-one of 9 make 531, and 59 commas between them bring the
    // text to 590.
    EXPECT_EQ(camera.DomePresetList->getText().size(), 590u);
    // The sixty names are a starting value only, while the default is empty, so a reset clears
    // them; the port's default is 80.
    camera.reset();
    EXPECT_EQ(camera.DomePresetList->getText(), "");
    EXPECT_EQ(camera.CameraPort->getValue(), 80);

    kova::StringList two;
    two.lines = {"Door", "Gate"};
    camera.setDomePresetList(two);
    EXPECT_EQ(camera.DomePresetList->getText(), "Door,Gate");
}

// ---------------------------------------------------------------------------------------------------------
// Colon list

TEST(DeviceColonList_parser, ColonInAValueRoundTrips)
{
    TDeviceSettings source;
    source.CameraName->setText("a:b");
    source.StreamUri->setText("rtsp://host:554/x");
    const std::string list = source.toColonList();
    // The colon inside "a:b" is written as 1234$$$$4321, so the number of raw colons stays 216 and
    // the reader can split on them before turning the value back.
    EXPECT_EQ(countOf(list, ':'), 216);
    EXPECT_NE(list.find(":a1234$$$$4321b:"), std::string::npos);

    TDeviceSettings target;
    target.fromColonList(list);
    EXPECT_EQ(target.CameraName->getText(), "a:b");
    EXPECT_EQ(target.StreamUri->getText(), "rtsp://host:554/x");
    EXPECT_EQ(target.toText("", false), source.toText("", false));

    // Blanks around a value are trimmed by the splitting.
    source.CameraName->setText(" padded ");
    target.fromColonList(source.toColonList());
    EXPECT_EQ(target.CameraName->getText(), "padded");
}

TEST(DeviceColonList_parser, ShortLongAndTrailingLists)
{
    TDeviceSettings camera;
    // Construction marks every parameter, so the marks are cleared first; otherwise they could not
    // show what the list wrote.
    camera.setAllModified(false);
    // Values go to parameters by position: 12 to id, "uid" without its blanks to CameraUid,
    // "Front" to CameraName. Parameters past the end of a short list are neither changed nor
    // marked.
    camera.fromColonList("12: uid :Front");
    EXPECT_EQ(camera.id->getValue(), 12);
    EXPECT_EQ(camera.CameraUid->getText(), "uid");
    EXPECT_EQ(camera.CameraName->getText(), "Front");
    EXPECT_EQ(camera.LocationName->getText(), "");
    EXPECT_TRUE(camera.CameraName->isModified());
    EXPECT_FALSE(camera.CameraAddress->isModified());

    // Surplus values are ignored; a trailing ":" leaves the last parameter alone.
    TDeviceSettings source;
    source.OnvifTriggerOnConnectionlostOnly->setValue(true);
    std::string list = source.toColonList();
    TDeviceSettings longer;
    longer.fromColonList(list + ":extra:more");
    EXPECT_TRUE(longer.OnvifTriggerOnConnectionlostOnly->getValue());
    TDeviceSettings trailing;
    trailing.OnvifTriggerOnConnectionlostOnly->setValue(true);
    // Erasing from just behind the last colon removes the last value and keeps its separator. The
    // empty end is not read as false: the flag set to true beforehand stays true.
    list.erase(list.rfind(':') + 1);
    EXPECT_EQ(list.back(), ':');
    trailing.fromColonList(list);
    EXPECT_TRUE(trailing.OnvifTriggerOnConnectionlostOnly->getValue());
}

TEST(DeviceColonList_parser, StreamRecordsWaitForUpdate)
{
    TDeviceSettings source;
    source.Stream2Resolution->setText("640x480");
    TDeviceSettings camera;
    camera.fromColonList(source.toColonList());
    // Stream2Resolution already holds the new value, but the stream record at index 1 does not.
    // Code that reads a colon list must call updateStreamInfo before it uses getStreamInfo.
    EXPECT_EQ(camera.getStreamInfo(1).resolution, "");
    camera.updateStreamInfo();
    EXPECT_EQ(camera.getStreamInfo(1).resolution, "640x480");
}

// ---------------------------------------------------------------------------------------------------------
// Copy and comparison

TEST(DeviceSettingsOps, CopyComparesEqualUntilATextChanges)
{
    TDeviceSettings source;
    source.serverId = 9;
    source.deviceFolder = "/data/007.Device/";
    source.CameraName->setText("Gate");
    source.Latitude->setValue(-33.5);
    source.setRecordOnStream1(false);
    source.setPrivacyMaskEnabled(true);
    // These four fields are not copied: the new record has false, -1 and two empty texts. isEqual
    // still holds above, so it does not compare them either.
    source.isNew = true;
    source.sourceId = 4;
    source.secondaryLabel = "copy";
    source.searchHint = "hall";

    TDeviceSettings copy(source);
    EXPECT_TRUE(copy.isEqual(source));
    EXPECT_TRUE(copy.isEqualByName(source));
    EXPECT_EQ(copy.serverId, 9u);
    EXPECT_EQ(copy.getStreamInfo(1).record, true);
    EXPECT_TRUE(copy.isPrivacyMaskEnabled());
    EXPECT_FALSE(copy.isNew);
    EXPECT_EQ(copy.sourceId, -1);
    EXPECT_EQ(copy.secondaryLabel, "");
    EXPECT_EQ(copy.searchHint, "");

    // One differing parameter text, even in the last region, breaks both comparisons.
    copy.Region[49]->setText("zone");
    EXPECT_FALSE(copy.isEqual(source));
    EXPECT_FALSE(copy.isEqualByName(source));
    copy.Region[49]->setText("");
    // Beyond the parameter texts, isEqual also looks at serverId and the extra flag. isEqualByName
    // does not look at the flag, as the check further down shows.
    copy.serverId = 10;
    EXPECT_FALSE(copy.isEqual(source));
    copy.serverId = 9;
    copy.setExtraFlag(false);
    EXPECT_FALSE(copy.isEqual(source));
    EXPECT_TRUE(copy.isEqualByName(source));

    // Copying a record onto itself must keep its values; a copy that cleared the target first
    // would lose the name.
    source.copyFrom(source);
    EXPECT_EQ(source.CameraName->getText(), "Gate");
}

TEST(DeviceSettingsOps, CopyGoesThroughTheSetters)
{
    TDeviceSettings source;
    source.CameraName->setText("Gate");
    TDeviceSettings target;
    target.CameraName->setText("Gate");
    // With the marks cleared, those found after the copy come from the copy. Equal values leave no
    // mark, and only the change of the port from 80 to 81 sets one, so the marks tell what a copy
    // really changed.
    target.setAllModified(false);
    target.copyFrom(source);
    EXPECT_FALSE(target.CameraName->isModified());
    EXPECT_FALSE(target.CameraPort->isModified());
    source.CameraPort->setValue(81);
    target.copyFrom(source);
    EXPECT_TRUE(target.CameraPort->isModified());
}

TEST(DeviceSettingsOps, CloneIsAPlainSet)
{
    TDeviceSettings camera;
    // The caller owns the clone. It is a plain set with the same 217 parameters and the same text,
    // not a device record, so the typed members and stream records cannot be reached through it.
    std::unique_ptr<vms_common::param::TKVParam> copy(camera.clone());
    ASSERT_NE(copy->asSettings(), nullptr);
    EXPECT_EQ(dynamic_cast<TDeviceSettings*>(copy.get()), nullptr);
    EXPECT_EQ(copy->asSettings()->size(), 217);
    EXPECT_EQ(copy->toText("", false), camera.toText("", false));
}

// ---------------------------------------------------------------------------------------------------------
// Accessors

TEST(DeviceSettingsOps, DisplayName)
{
    TDeviceSettings camera;
    camera.CameraAddress->setText("10.0.0.5");
    EXPECT_EQ(camera.getDisplayName(), "10.0.0.5");
    // Without a name the address stands in, with the stream number behind a colon when it is 2 and
    // with no suffix when it is 0. A name, once set, replaces both.
    camera.CameraStream->setValue(2);
    EXPECT_EQ(camera.getDisplayName(), "10.0.0.5:2");
    camera.CameraStream->setValue(0);
    EXPECT_EQ(camera.getDisplayName(), "10.0.0.5");
    camera.CameraName->setText("Hall");
    EXPECT_EQ(camera.getDisplayName(), "Hall");
}

TEST(DeviceSettingsOps, DomeRtspAndBaudCodes)
{
    TDeviceSettings camera;
    EXPECT_EQ(camera.getDomeType(), 0);
    // The codes are not positions in the choice list: it has 48 entries, yet 49 and 53 occur. Nor
    // can a code be turned back into one text, since "onvif" and "Vexor Series 1" both give 40.
    const std::pair<const char*, int> domes[] = {{"onvif", 40},          {"VCL", 3},
                                                 {"Pelco", 8},           {"IP Samsung NetI", 46},
                                                 {"Vexor Series 1", 40}, {"Vexor Series 2", 49},
                                                 {"Ostrel Moldrin", 53}, {"IP Ximea", 31}};
    for (const auto& [text, code] : domes) {
        camera.MatrixType->setText(text);
        EXPECT_EQ(camera.getDomeType(), code) << text;
    }
    camera.MatrixType->setText("onvif");
    EXPECT_EQ(camera.MatrixType->getText(), "ONVIF");

    EXPECT_EQ(camera.getRtspClientType(), 0);
    camera.setRtspClientType(2);
    EXPECT_EQ(camera.CameraRtspClientType->getText(), "httpffmpeg");
    EXPECT_EQ(camera.getRtspClientType(), 2);
    camera.setRtspClientType(9);
    EXPECT_EQ(camera.CameraRtspClientType->getText(), "ryx");

    // A new record reads as code 2. Code 4 survives the way through the text "38400", but 7 is
    // stored as "9600" and reads back as 0.
    EXPECT_EQ(camera.getBaudRate(), 2);
    camera.setBaudRate(7);
    EXPECT_EQ(camera.BaudRate->getText(), "9600");
    EXPECT_EQ(camera.getBaudRate(), 0);
    camera.setBaudRate(4);
    EXPECT_EQ(camera.BaudRate->getText(), "38400");
    EXPECT_EQ(camera.getBaudRate(), 4);
}

TEST(DeviceSettingsOps, LimitStoreMaxDiskUse)
{
    TDeviceSettings camera;
    // The call sets the parameter's maximum, and the value moves only if it lies above: a limit of
    // 100 pulls it down to 100, while 200000 raises the maximum and leaves the value at 99999.
    camera.limitStoreMaxDiskUse(100);
    EXPECT_EQ(camera.StoreMaxDiskUse->getValue(), 100);
    EXPECT_EQ(camera.StoreMaxDiskUse->getMax(), 100);
    TDeviceSettings other;
    other.limitStoreMaxDiskUse(200000);
    EXPECT_EQ(other.StoreMaxDiskUse->getValue(), 99999);
    EXPECT_EQ(other.StoreMaxDiskUse->getMax(), 200000);
}

// ---------------------------------------------------------------------------------------------------------
// Stream records

TEST(DeviceStreams, InitialRecordsAndOutOfRangeIndex)
{
    TDeviceSettings camera;
    // The loop goes one past the three streams: index 3 has no stream behind it and still gives a
    // record with the initial values.
    for (unsigned i = 0; i < 4; ++i) {
        const TDeviceStreamInfo info = camera.getStreamInfo(i);
        EXPECT_TRUE(info.enabled);
        EXPECT_EQ(info.multicastPort, 2);
        EXPECT_EQ(info.multicastType, "MulticastTypeRTSPAuto");
        EXPECT_EQ(info.govMin, -1);
        EXPECT_EQ(info.bitrateMax, -1);
    }
}

TEST(DeviceStreams, UpdateCopiesTheStreamParameters)
{
    TDeviceSettings camera;
    camera.Stream3MulticastPort->setValue(65536);
    camera.Stream2StreamProfile->setText("low");
    camera.Stream2MaximumPanelWidth->setValue(800);
    camera.Stream1MulticastType->setText("MulticastTypePassive");
    camera.Stream1Bitrate->setValue(4000);
    camera.Stream1GOVMin->setValue(5);
    camera.VCAStreamIndex->setValue(2);
    camera.updateStreamInfo();
    // The parameter accepts 65536, but the stream record holds at most 65535, so this one value
    // differs between the two after an update.
    EXPECT_EQ(camera.getStreamInfo(2).multicastPort, 65535);
    EXPECT_EQ(camera.getStreamInfo(1).streamProfile, "low");
    EXPECT_EQ(camera.getStreamInfo(1).maximumPanelWidth, 800);
    EXPECT_EQ(camera.getStreamInfo(0).maximumPanelWidth, 0);
    EXPECT_EQ(camera.getStreamInfo(0).multicastType, "MulticastTypePassive");
    EXPECT_EQ(camera.getStreamInfo(0).bitrate, 4000);
    // Stream1GOVMin was set to 5 and the record still reads -1: updateStreamInfo does not carry
    // this value, though it does carry the bitrate set beside it.
    EXPECT_EQ(camera.getStreamInfo(0).govMin, -1);
    // VCAStreamIndex counts from 0, so 2 marks the third stream and not the first.
    EXPECT_FALSE(camera.getStreamInfo(0).isVcaStream);
    EXPECT_TRUE(camera.getStreamInfo(2).isVcaStream);
}

TEST(DeviceStreams, PairedSettersKeepRecordAndParameterAlike)
{
    TDeviceSettings camera;
    // The minimum is 2, so 1 is raised. The record must take the value the parameter ended up
    // with; storing the argument would leave the two apart.
    camera.setStream1MulticastPort(1);
    EXPECT_EQ(camera.Stream1MulticastPort->getValue(), 2);
    EXPECT_EQ(camera.getStreamInfo(0).multicastPort, 2);
    camera.setStream2MulticastAddress("239.0.0.1");
    EXPECT_EQ(camera.getStreamInfo(1).multicastAddress, "239.0.0.1");
    camera.setStream3Bandwidth(-7);
    EXPECT_EQ(camera.getStreamInfo(2).bandwidth, -7);
    camera.setStream2MaximumPanelWidth(70000);
    EXPECT_EQ(camera.getStreamInfo(1).maximumPanelWidth, 65536);
    camera.setStream3Enabled(false);
    EXPECT_FALSE(camera.Stream3Enabled->getValue());
    EXPECT_FALSE(camera.getStreamInfo(2).enabled);
    // The arguments are minimum, maximum and then the value itself: 1, 50, 25. setStream1Bitrate
    // below takes the same order, with 100 as minimum and 9000 as maximum.
    camera.setStream2Gov(1, 50, 25);
    EXPECT_EQ(camera.Stream2GOVMin->getValue(), 1);
    EXPECT_EQ(camera.Stream2GOVMax->getValue(), 50);
    EXPECT_EQ(camera.getStreamInfo(1).gov, 25);
    EXPECT_EQ(camera.getStreamInfo(1).govMax, 50);
    camera.setStream1Bitrate(100, 9000, 4000);
    EXPECT_EQ(camera.Stream1BitrateMax->getValue(), 9000);
    EXPECT_EQ(camera.getStreamInfo(0).bitrateMin, 100);
    // The text is split at commas and the blank before 25 is dropped. The lists are indexed by
    // stream from 0, so stream 3 is at index 2, and setting one stream's list leaves the others
    // empty.
    camera.setStream3FramerateList("5,10, 25");
    EXPECT_EQ(camera.framerateLists()[2].lines, (std::vector<std::string>{"5", "10", "25"}));
    camera.setStream1ResolutionList("1920x1080,640x480");
    EXPECT_EQ(camera.resolutionLists()[0].lines.size(), 2u);
    EXPECT_TRUE(camera.resolutionLists()[1].lines.empty());
}

TEST(DeviceStreams, RecordingAndAnalysisStream)
{
    TDeviceSettings camera;
    EXPECT_EQ(camera.recordingStream(), 0);
    camera.setDualStreaming(true);
    // Recording moves to stream 2, which has index 1, when stream 1 is switched off.
    camera.setRecordOnStream1(false);
    EXPECT_EQ(camera.recordingStream(), 1);
    EXPECT_TRUE(camera.getStreamInfo(1).record);
    // These two writes go straight to the parameters with no update after them, and
    // recordingStream still changes to 2, so it reads the parameters and not the stream records.
    camera.Stream2Record->setValue(false);
    camera.Stream3Record->setValue(true);
    EXPECT_EQ(camera.recordingStream(), 2);

    camera.setVcaStreamIndex(2);
    EXPECT_TRUE(camera.getStreamInfo(2).isVcaStream);
    // Leaving dual streaming sends everything back to the first stream: the analysis index falls
    // from 2 to 0 and Stream1Record is switched on again, in the parameters and in the stream
    // records alike.
    camera.setDualStreaming(false);
    EXPECT_EQ(camera.VCAStreamIndex->getValue(), 0);
    EXPECT_TRUE(camera.getStreamInfo(0).isVcaStream);
    EXPECT_FALSE(camera.getStreamInfo(2).isVcaStream);
    EXPECT_TRUE(camera.Stream1Record->getValue());
    EXPECT_EQ(camera.recordingStream(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Texts and identifiers

TEST(DeviceText_parser, ReadsNameAndValueOnly)
{
    TDeviceSettings camera;
    // A parameter's name is matched without case, but the key in front of it is not: "cameraNAME"
    // is found, while the line starting with "Name=" is passed over and the address stays empty.
    // An unknown parameter does not stop the reading, and lines may end with or without a carriage
    // return.
    camera.fromText("name=cameraNAME;type=2;id=5;value=Front;rest\r\n"
                    "Name=CameraAddress;value=10.0.0.1\n"
                    "name=NoSuchParameter;value=1\n"
                    "name=Stream2Resolution;value=320x240\n"
                    "name=CameraPort;value=99999");
    EXPECT_EQ(camera.CameraName->getText(), "Front");
    EXPECT_EQ(camera.CameraAddress->getText(), "");
    // The last line needs no newline to be read, and its value goes through the parameter's own
    // range, so 99999 becomes 65536.
    EXPECT_EQ(camera.CameraPort->getValue(), 65536);
    EXPECT_EQ(camera.getStreamInfo(1).resolution, "320x240");
}

TEST(DeviceText, NameValueText)
{
    TDeviceSettings camera;
    const std::string text = camera.toNameValueText();
    // The first line takes 15 characters and its newline one more, so the seventeenth is the "n"
    // that begins the second line.
    EXPECT_EQ(text.substr(0, 17), "name=id;value=0\nn");
    // Newlines stand between the 217 lines and not behind the last, which makes 216.
    EXPECT_EQ(countOf(text, '\n'), 216);
    EXPECT_NE(text.back(), '\n');
    // Floating-point values are written with six decimals, so 0.1 appears as 0.100000.
    EXPECT_NE(text.find("\nname=PlavikArea1X1;value=0.100000\n"), std::string::npos);
}

TEST(DeviceText, XmlOnePerParameterWithAddressAsName)
{
    TDeviceSettings camera;
    camera.CameraAddress->setText("10.1.2.3");
    // The mark is cleared so that a temporary write of the address into CameraName would be
    // noticed: the output shows the address as the name, but the record itself must stay empty and
    // unmarked.
    camera.CameraName->setModified(false);
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("devices");
    pugi::xml_node device = camera.toXml(root);
    EXPECT_STREQ(device.name(), "device");
    EXPECT_EQ(std::distance(device.children().begin(), device.children().end()), 217);
    // Element names are the parameter names in lower case.
    EXPECT_STREQ(device.child("cameraname").text().get(), "10.1.2.3");
    EXPECT_STREQ(device.child("cameraport").text().get(), "80");
    EXPECT_STREQ(device.child("onvifedgesyncspeed").text().get(), "1.000000");
    EXPECT_EQ(camera.CameraName->getText(), "");
    EXPECT_FALSE(camera.CameraName->isModified());
}

TEST(DeviceText, CreateUidIfEmpty)
{
    TDeviceSettings camera;
    ASSERT_TRUE(camera.createUidIfEmpty());
    const std::string uid = camera.CameraUid->getText();
    // Sixteen bytes take 24 Base64 characters: fifteen of them give 20, and the last one gives two
    // characters and "==" as padding.
    ASSERT_EQ(uid.size(), 24u);
    EXPECT_EQ(uid.substr(22), "==");
    const std::string bytes = vms_common::core::base64Decode(uid);
    ASSERT_EQ(bytes.size(), 16u);
    // The bytes are laid out as a random UUID: the high half of byte 6 holds version 4, and the
    // top two bits of byte 8 are 1 and 0.
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]) & 0xF0, 0x40);
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]) & 0xC0, 0x80);
    // A uid that is already there stays, and the call reports false; the identity of a device must
    // not change because someone asks for it again.
    EXPECT_FALSE(camera.createUidIfEmpty());
    EXPECT_EQ(camera.CameraUid->getText(), uid);

    TDeviceSettings other;
    other.createUidIfEmpty();
    EXPECT_NE(other.CameraUid->getText(), uid);
}

TEST(DeviceText, DeleteFolder)
{
    vexor::test::TempDir temp;
    TDeviceSettings camera;
    camera.deviceFolder = temp.path() + "/001.Device/";
    // The folder holds a subfolder with a file in it, so deleteFolder has to remove a whole tree.
    // It sits inside a temporary directory, which keeps that deletion to the test's own files.
    std::filesystem::create_directories(camera.deviceFolder + "blur");
    vexor::test::writeFile(camera.deviceFolder + "blur/settings.xml", "<PrivacyMask/>");
    camera.deleteFolder();
    EXPECT_FALSE(std::filesystem::exists(temp.path() + "/001.Device"));
}

TEST(DeviceText, PrivacyMaskDefaults)
{
    // No device folder is set here, so these are the values of a record for which no mask settings
    // were read.
    TDeviceSettings camera;
    EXPECT_FALSE(camera.isPrivacyMaskEnabled());
    EXPECT_EQ(camera.privacyMaskType(), "server");
    EXPECT_EQ(camera.howToBlur(), "color");
    EXPECT_EQ(camera.blurRadius(), 0);
    EXPECT_EQ(camera.normalizedScreenWidth(), 10000);
    EXPECT_EQ(camera.normalizedScreenHeight(), 10000);
    EXPECT_TRUE(camera.privacyMaskRegions().empty());
}

// Records share their catalogue's names: a name given to one record's parameter stays that record's,
// and copies of that parameter keep it after the record has gone.
TEST(DeviceCatalogue, ANameGivenToOneRecordStaysItsOwn)
{
    std::unique_ptr<vms_common::param::TKVParam> copy;
    TDeviceSettings other;
    {
        // The renamed record ends with this block, before the clone's name is read. A clone that
        // only pointed at the name inside the record would then refer to freed memory.
        TDeviceSettings renamed;
        renamed.CameraName->setName("Renamed");
        copy.reset(renamed.CameraName->clone());
        EXPECT_EQ(other.CameraName->getName(), "CameraName");
        // A record made after the renaming shows whether the name reached the shared catalogue;
        // its name, its alias and the lookup by name must be the usual ones.
        TDeviceSettings later;
        EXPECT_EQ(later.CameraName->getName(), "CameraName");
        EXPECT_EQ(later.CameraName->getAlias(), "CameraName");
        EXPECT_EQ(later.findByName("cameraname"), later.CameraName);
    }
    EXPECT_EQ(copy->getName(), "Renamed");
    vms_common::param::TKVParamText assigned("Before", "");
    // Assignment replaces the name too, so "Before" becomes "Renamed". The source is destroyed
    // right after, and the name has to outlive it.
    assigned = *static_cast<vms_common::param::TKVParamText*>(copy.get());
    copy.reset();
    EXPECT_EQ(assigned.getName(), "Renamed");
    assigned = *other.CameraName;
    EXPECT_EQ(assigned.getName(), "CameraName");
}

// A list that a record's text form replaces, or that was taken to edit, is that record's alone; an edited
// list stays the array's own list when the array is assigned another.
TEST(DeviceCatalogue, EditedChoiceListsStayTheArraysOwn)
{
    TDeviceSettings first;
    // The new choices must be in place before the value is applied, since "b" is not accepted
    // unless the list contains it.
    first.CameraType->fromText("name=CameraType;type=6;list=a,b;value=b");
    TDeviceSettings second;
    EXPECT_EQ(first.CameraType->choiceCount(), 2);
    EXPECT_EQ(first.CameraType->getText(), "b");
    EXPECT_EQ(second.CameraType->choiceCount(), 82);

    // The pointer is taken before the assignment and used after it. If assigning swapped in
    // another list object, it would dangle and the entry pushed below would be lost.
    kova::StringList* edited = second.MatrixType->editList();
    *second.MatrixType = *first.MatrixType;
    EXPECT_EQ(second.MatrixType->getList(), edited);
    EXPECT_EQ(second.MatrixType->choiceCount(), 48);
    // The added entry counts in the second record alone, 49 against 48, and a record made
    // afterwards still starts with 48.
    edited->lines.push_back("Own");
    EXPECT_EQ(second.MatrixType->choiceCount(), 49);
    EXPECT_EQ(first.MatrixType->choiceCount(), 48);
    EXPECT_EQ(TDeviceSettings().MatrixType->choiceCount(), 48);
}

// ---------------------------------------------------------------------------------------------------------
// Parameters made on first use

namespace {

// A device text as a recording server sends it in its lists: a few of the record's parameters.
const char* const listedDeviceText = "[Device]\nVersion=2.0\nid=12\nCameraName=Gate\nCameraAddress=10.0.0.7\n"
                                     "CameraType=Axis\nCameraPort=8080\nVcaActive=-1\nStream2Resolution=640x480\n";

// The same text read into a record that reached every parameter before, as a full copy of the catalogue.
std::unique_ptr<TDeviceSettings> fullyMadeRecord(const std::string& text)
{
    auto record = std::make_unique<TDeviceSettings>();
    // This call is more than a check: params() makes all parameters, so it has to stay ahead of
    // the reading of the text.
    EXPECT_EQ(record->params().size(), 217u);
    record->fromIniText(text);
    return record;
}

}  // namespace

// A record reads and writes its parameters the same whether it made them on first use or all at once: the
// parameters its text did not name read as the catalogue's, and every written form is the same text.
TEST(DeviceOnFirstUse, ParametersNotSentReadAndWriteAsTheCatalogues)
{
    TDeviceSettings listed;
    listed.fromIniText(listedDeviceText);
    const std::unique_ptr<TDeviceSettings> full = fullyMadeRecord(listedDeviceText);
    const TDeviceSettings fresh;

    EXPECT_EQ(listed.CameraName.read().getText(), "Gate");
    EXPECT_EQ(listed.CameraPort.read().getValue(), 8080);
    EXPECT_EQ(listed.getStreamInfo(1).resolution, "640x480");
    // Never reached: the catalogue's initial values, each through every way of reading it.
    EXPECT_EQ(listed.CameraRtspPort.read().getValue(), 554);
    EXPECT_EQ(listed.Codec.read().getText(), "H.264");
    EXPECT_EQ(listed.DewarpingLocation.read().getText(), "Ceiling");
    EXPECT_EQ(listed.item(listed.Icon.index())->getText(), "camera");
    // A new record has every mark set, yet this parameter is unmarked: reading the text clears the
    // marks, also for parameters that are made later.
    EXPECT_FALSE(listed.item(listed.Icon.index())->isModified());
    EXPECT_EQ(listed.Latitude->getValue(), fresh.Latitude.read().getValue());
    EXPECT_EQ(listed.getDisplayName(), "Gate");

    struct Form {
        const char* name;
        // A plain function pointer is enough because none of the lambdas captures anything.
        std::string (*text)(TDeviceSettings&);
    };
    const Form forms[] = {
        {"colon list", [](TDeviceSettings& r) { return r.toColonList(); }},
        {"name=value text", [](TDeviceSettings& r) { return r.toNameValueText(); }},
        {"device ini", [](TDeviceSettings& r) { return r.toIniText(false); }},
        {"export ini", [](TDeviceSettings& r) { return r.exportIniText(); }},
        {"modified lines", [](TDeviceSettings& r) { return r.toText("", true); }},
        {"XML",
         [](TDeviceSettings& r) {
             pugi::xml_document document;
             pugi::xml_node root = document.append_child("devices");
             r.toXml(root);
             std::ostringstream out;
             document.save(out);
             return out.str();
         }},
        // The whole-set form last: it makes every parameter.
        {"parameter text", [](TDeviceSettings& r) { return r.toText("", false); }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        // A new record for each form, because writing one form may itself make parameters, and the
        // next form would then no longer be tested on a record that made only a few.
        TDeviceSettings again;
        again.fromIniText(listedDeviceText);
        EXPECT_EQ(form.text(again), form.text(*full));
    }
    // Compared from both sides, since the record that made fewer parameters is the left one in one
    // call and the right one in the other.
    EXPECT_TRUE(listed.isEqual(*full));
    EXPECT_TRUE(full->isEqual(listed));
    // Nothing was changed after the text was read, so the form that writes only marked parameters
    // is empty.
    EXPECT_EQ(listed.toText("", true), "");
}

// A copy takes back the catalogue's value for a parameter that only the target had reached, through the
// setter, so the change is marked; one that neither reached stays as it was.
TEST(DeviceOnFirstUse, CopyGivesBackTheCataloguesValueOfAParameterOnlyTheTargetReached)
{
    TDeviceSettings source;
    source.fromIniText(listedDeviceText);
    TDeviceSettings target;
    target.fromIniText(listedDeviceText);
    // Neither parameter is named in the text, so only the target has them made: the port goes from
    // 554 to 10554, and the copy must bring it back to 554.
    target.CameraRtspPort->setValue(10554);
    target.QuiroLicense->setText("Full");
    // The marks of the two writes above are cleared, so a mark on the port afterwards can come
    // only from the copy.
    target.setAllModified(false);
    EXPECT_FALSE(target.isEqual(source));

    target.copyFrom(source);
    EXPECT_EQ(target.CameraRtspPort->getValue(), 554);
    EXPECT_TRUE(target.CameraRtspPort->isModified());
    EXPECT_EQ(target.QuiroLicense->getText(), "None");
    EXPECT_FALSE(target.Codec->isModified());
    EXPECT_TRUE(target.isEqual(source));
    EXPECT_EQ(target.toColonList(), source.toColonList());
}

// Copies are made of a record while readers reach its parameters (the merged list copies a server's
// records under the list's shared lock, beside viewers reading them): every copy reads as the record.
TEST(DeviceOnFirstUse, CopiesMadeWhileReadersReachTheParametersReadAsTheRecord)
{
    TDeviceSettings record;
    record.fromIniText(listedDeviceText);
    record.setAllModified(false);
    // The expected text is taken before any thread starts; the copies are compared with this fixed
    // text rather than with the record while others are reading it.
    const std::string expected = record.toColonList();
    std::vector<std::thread> threads;
    std::vector<int> mismatches(2, 0);
    for (int reader = 0; reader < 2; ++reader) {
        threads.emplace_back([&record] {
            // Running from item 216 down to 0 makes the parameters one after another, so copies
            // are taken while the record is partly made.
            for (int32_t i = record.size() - 1; i >= 0; --i) {
                record.item(i);
            }
        });
    }
    for (int copier = 0; copier < 2; ++copier) {
        threads.emplace_back([&record, &expected, &mismatches, copier] {
            for (int n = 0; n < 20; ++n) {
                const TDeviceSettings copy(record);
                if (copy.toColonList() != expected || copy.CameraName.read().getText() != "Gate") {
                    // A copier writes only to its own element of a vector that was sized
                    // beforehand, so the counters need no lock.
                    ++mismatches[static_cast<std::size_t>(copier)];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(2, 0));
    const TDeviceSettings after(record);
    EXPECT_TRUE(after.isEqual(record));
    // The readers have reached every position by now, so a copy taken after them has all 217
    // parameters made.
    EXPECT_EQ(after.madeMemberCount(), 217);
}

// The change flag of a parameter not yet made is the record's last word on all of them.
TEST(DeviceOnFirstUse, ChangeFlagsCoverParametersNotYetMade)
{
    TDeviceSettings record;
    EXPECT_TRUE(record.Codec->isModified());
    // Codec exists at this point and Stream3Uri does not. The clearing must change the first
    // directly and be remembered for the second, which is made at its check below.
    record.setAllModified(false);
    EXPECT_FALSE(record.Codec->isModified());
    EXPECT_FALSE(record.Stream3Uri->isModified());
    record.CameraName->setText("Gate");
    record.setAllModified(true);
    EXPECT_TRUE(record.CameraName->isModified());
    // EventUrl is first reached here, after the last call set the marks, so it is made with its
    // mark set.
    EXPECT_TRUE(record.EventUrl->isModified());
}

// Readers on several threads may reach the same parameters of one record at once (under its shared lock);
// each parameter is made once, so every reader sees the same one.
TEST(DeviceOnFirstUse, ReadersOnSeveralThreadsReachTheSameParameters)
{
    TDeviceSettings record;
    record.fromIniText(listedDeviceText);
    constexpr int readers = 4;
    // One vector for each reader leaves the record as the only object the threads share.
    std::vector<std::vector<const vms_common::param::TKVParam*>> seen(readers);
    std::vector<std::thread> threads;
    for (int reader = 0; reader < readers; ++reader) {
        threads.emplace_back([&record, &seen, reader] {
            for (int32_t i = 0; i < record.size(); ++i) {
                seen[static_cast<std::size_t>(reader)].push_back(record.item(i));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int reader = 1; reader < readers; ++reader) {
        // The vectors hold pointers, so this compares objects and not values. Two copies of one
        // parameter would read alike, yet a later write through one would be missed through the
        // other.
        EXPECT_EQ(seen[static_cast<std::size_t>(reader)], seen[0]);
    }
    EXPECT_EQ(record.params().size(), 217u);
    EXPECT_EQ(seen[0].front(), record.id.get());
    EXPECT_EQ(seen[0].back(), record.OnvifTriggerOnConnectionlostOnly.get());
}

// A record that reaches more parameters one by one than it keeps apart makes all of them at once; those it
// had made keep their place and value.
TEST(DeviceOnFirstUse, ReachingManyParametersKeepsThoseMadeBefore)
{
    TDeviceSettings record;
    record.fromIniText(listedDeviceText);
    // The plain pointer is kept across the loop below, as a caller might keep it. Making the
    // remaining parameters must not move this one or replace it.
    vms_common::param::TKVParamText* name = record.CameraName.get();
    for (std::size_t i = 0; i < record.Region.size(); ++i) {
        // Fifty regions on top of those the text named take the record past what it keeps apart.
        record.Region[i]->setText("zone " + std::to_string(i));
    }
    EXPECT_EQ(record.CameraName.get(), name);
    EXPECT_EQ(name->getText(), "Gate");
    EXPECT_EQ(record.Region[0].read().getText(), "zone 0");
    EXPECT_EQ(record.Region[49]->getText(), "zone 49");
    EXPECT_EQ(record.Codec.read().getText(), "H.264");
    // Codec was made along with the others and not written, so it stays unmarked, while Region[49]
    // was written and is marked.
    EXPECT_FALSE(record.Codec->isModified());
    EXPECT_TRUE(record.Region[49]->isModified());
    TDeviceSettings copy(record);
    EXPECT_TRUE(copy.isEqual(record));
    EXPECT_EQ(copy.toColonList(), record.toColonList());
}

// A copy of a listed record reaches only what the source reached, reads every parameter as the source
// does, and a copy into a record that reached other parameters gives those the catalogue's values back:
// each way a copy meets parameters made on first use, against the same copy of fully made records.
TEST(DeviceOnFirstUse, CopiesReadAsTheirSourceWhicheverParametersEachSideMade)
{
    struct Case {
        const char* name;
        bool sourceFull;
        bool targetFull;
        // Parameters the target reaches before the copy, by index.
        std::vector<int32_t> targetReached;
    };
    // This record only supplies positions; they are the same in every record because the order of
    // the catalogue is fixed.
    TDeviceSettings positions;
    const Case cases[] = {
        {"fresh target", false, false, {}},
        {"target reached others", false, false, {positions.Codec.index(), positions.Region[49].index()}},
        {"target reached the same", false, false, {positions.CameraName.index(), positions.CameraPort.index()}},
        {"full source", true, false, {positions.Codec.index()}},
        {"full target", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TDeviceSettings> source = std::make_unique<TDeviceSettings>();
        if (c.sourceFull) {
            source = fullyMadeRecord(listedDeviceText);
        } else {
            source->fromIniText(listedDeviceText);
        }
        source->serverId = 7;
        source->setAllModified(false);
        TDeviceSettings target;
        // Called for its effect: it makes all parameters of the target.
        if (c.targetFull) {
            target.params();
        }
        for (const int32_t index : c.targetReached) {
            // CameraPort is a number and needs a numeric text; the other parameters used here take
            // any text. Either way the target differs from the source before the copy.
            target.item(index)->setText(index == positions.CameraPort.index() ? "9" : "other");
        }
        // Clearing the marks here lets the checks below tell what the copy changed from what the
        // lines above changed.
        target.setAllModified(false);

        target.copyFrom(*source);
        EXPECT_TRUE(target.isEqual(*source));
        EXPECT_EQ(target.toColonList(), source->toColonList());
        EXPECT_EQ(target.CameraName.read().getText(), "Gate");
        EXPECT_EQ(target.CameraPort.read().getValue(), 8080);
        EXPECT_EQ(target.Codec.read().getText(), "H.264");
        EXPECT_EQ(target.Region[49].read().getText(), "");
        EXPECT_EQ(target.serverId, 7u);
        for (const int32_t index : c.targetReached) {
            // Each changed through its setter, and only those: the rest keep their flag.
            EXPECT_TRUE(target.item(index)->isModified()) << index;
        }
        // Its value is the catalogue's on both sides, so even where it is already made the setter
        // sees no change and sets no mark.
        EXPECT_FALSE(target.CameraRtspPort->isModified());

        const TDeviceSettings copy(*source);
        EXPECT_TRUE(copy.isEqual(*source));
        EXPECT_EQ(copy.toNameValueText(), source->toNameValueText());
        // A copy makes no more parameters than its source had made, which keeps copies of listed
        // records small. The count is left unchecked for the source that made everything.
        if (!c.sourceFull) {
            EXPECT_EQ(copy.madeMemberCount(), source->madeMemberCount());
        }
    }
}

// Copies share their stream records until one side changes its own; a listed record whose text names no
// stream parameter reads the records the catalogue's values give, as a record of its own would.
TEST(DeviceStreams, CopiesAndListedRecordsKeepTheirOwnStreamRecords)
{
    TDeviceSettings source;
    source.fromIniText(listedDeviceText);
    TDeviceSettings copy(source);
    EXPECT_EQ(copy.getStreamInfo(1).resolution, "640x480");
    // Both records may use the same stream data up to this point, so the first write must give the
    // copy its own before it changes anything.
    copy.setStream2Resolution("1920x1080");
    copy.setStream1Enabled(false);
    EXPECT_EQ(source.getStreamInfo(1).resolution, "640x480");
    EXPECT_TRUE(source.getStreamInfo(0).enabled);
    // The same from the other side: a write to the source must not show in the copy, nor undo what
    // the copy changed.
    source.setStream3Path("/live");
    EXPECT_EQ(copy.getStreamInfo(2).path, "");
    EXPECT_EQ(copy.getStreamInfo(1).resolution, "1920x1080");

    const std::string plainText = "[Device]\nVersion=2.0\nid=3\nCameraName=Hall\n";
    TDeviceSettings first;
    first.fromIniText(plainText);
    TDeviceSettings second;
    second.fromIniText(plainText);
    // The expected values are read from the parameters instead of being written out, so the test
    // holds whatever values the catalogue gives them.
    const bool records[3] = {first.Stream1Record.read().getValue(), first.Stream2Record.read().getValue(),
                             first.Stream3Record.read().getValue()};
    const std::string types[3] = {first.Stream1MulticastType.read().getValue(),
                                  first.Stream2MulticastType.read().getValue(),
                                  first.Stream3MulticastType.read().getValue()};
    const int32_t bitrates[3] = {first.Stream1Bitrate.read().getValue(), first.Stream2Bitrate.read().getValue(),
                                 first.Stream3Bitrate.read().getValue()};
    const int32_t vcaStream = first.VCAStreamIndex.read().getValue();
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TDeviceStreamInfo listed = first.getStreamInfo(i);
        EXPECT_EQ(listed.record, records[i]);
        EXPECT_EQ(listed.multicastType, types[i]);
        EXPECT_EQ(listed.bitrate, bitrates[i]);
        // The index counts from 0 as the loop does, so at most one of the three streams is the
        // analysis stream.
        EXPECT_EQ(listed.isVcaStream, static_cast<int32_t>(i) == vcaStream);
        EXPECT_EQ(listed.resolution, "");
    }
    // The catalogue's values, not the initial records of a record never updated.
    EXPECT_EQ(first.getStreamInfo(0).multicastType, "");
    EXPECT_TRUE(first.getStreamInfo(0).record);
    // A record that read no text still has its initial stream records, where this field is
    // "MulticastTypeRTSPAuto"; the parameter itself starts empty, and that is what reading a text
    // puts in its place.
    EXPECT_EQ(TDeviceSettings().getStreamInfo(0).multicastType, "MulticastTypeRTSPAuto");

    // Both records gave the same stream values so far. The update of the first must build records
    // of its own and leave the second's empty type alone.
    first.Stream1MulticastType->setText("MulticastTypePassive");
    first.updateStreamInfo();
    EXPECT_EQ(first.getStreamInfo(0).multicastType, "MulticastTypePassive");
    EXPECT_EQ(second.getStreamInfo(0).multicastType, "");
    // Going back to the empty text must be carried over like any other change, not taken as
    // nothing to copy.
    first.Stream1MulticastType->setText("");
    first.updateStreamInfo();
    EXPECT_EQ(first.getStreamInfo(0).multicastType, "");
    // A paired setter on a record that shares the catalogue's records changes that record alone.
    second.setStream1MulticastPort(4000);
    EXPECT_EQ(second.getStreamInfo(0).multicastPort, 4000);
    EXPECT_EQ(first.getStreamInfo(0).multicastPort, 2);
    EXPECT_EQ(TDeviceSettings().getStreamInfo(0).multicastPort, 2);
}

// The positions a record reached, in the order it reached them, while it has not made every parameter.
TEST(DeviceOnFirstUse, MadePositionsListWhatTheRecordReachedInOrder)
{
    TDeviceSettings record;
    vms_common::param::TKVSettings::MadePositions made{};
    // The result is the number of positions filled in: 0 while nothing was reached, and -1 once
    // every parameter is made and no list is kept.
    EXPECT_EQ(record.madePositions(made), 0);
    record.Codec->setText("H.265");
    record.id->setValue(4);
    // A second write to Codec adds no position, so two are listed after three writes, Codec first
    // although id comes before it in the catalogue.
    record.Codec->setText("MJPEG");
    ASSERT_EQ(record.madePositions(made), 2);
    EXPECT_EQ(made[0], record.Codec.index());
    EXPECT_EQ(made[1], record.id.index());
    // Made together: those not made yet, in the order given; the made one and a position outside are left.
    const int32_t more[] = {record.Icon.index(), record.Codec.index(), 9999, -1, record.Latitude.index()};
    // Of the five entries Codec is made already and 9999 and -1 lie outside the record, so only
    // Icon and Latitude are added, which makes four.
    record.makeMembers(more, 5);
    ASSERT_EQ(record.madePositions(made), 4);
    EXPECT_EQ(made[2], record.Icon.index());
    EXPECT_EQ(made[3], record.Latitude.index());
    EXPECT_EQ(record.Icon.read().getText(), "camera");
    EXPECT_EQ(record.Codec.read().getText(), "MJPEG");
    record.params();
    EXPECT_EQ(record.madePositions(made), -1);
    // With everything made there is nothing left to add, and the call must not put Codec back to
    // the catalogue's value; the copy below still reads "MJPEG".
    record.makeMembers(more, 5);
    TDeviceSettings catalogueCopy(record);
    EXPECT_EQ(catalogueCopy.Codec.read().getText(), "MJPEG");
}

// A text that names more parameters than a record makes one by one sets every one of them.
TEST(DeviceOnFirstUse, ATextNamingManyParametersSetsEachOfThem)
{
    std::string text = "[Device]\nVersion=2.0\nid=5\nCameraName=Gate\n";
    // The names in the text count from 1 and the array from 0, so "zone 1" ends up in Region[0]
    // and "zone 50" in Region[49].
    for (int i = 1; i <= 50; ++i) {
        text += "Region" + std::to_string(i) + "=zone " + std::to_string(i) + "\n";
    }
    TDeviceSettings record;
    record.fromIniText(text);
    // The record that made everything beforehand serves as the reference, so a value lost when the
    // text's parameters are made in bulk shows in the colon list.
    const std::unique_ptr<TDeviceSettings> full = fullyMadeRecord(text);
    EXPECT_EQ(record.id.read().getValue(), 5);
    EXPECT_EQ(record.CameraName.read().getText(), "Gate");
    EXPECT_EQ(record.Region[0].read().getText(), "zone 1");
    EXPECT_EQ(record.Region[49].read().getText(), "zone 50");
    EXPECT_EQ(record.Codec.read().getText(), "H.264");
    EXPECT_EQ(record.toColonList(), full->toColonList());
    // Values read from a text leave no mark, also when the record makes all its parameters on the
    // way.
    EXPECT_FALSE(record.Region[20]->isModified());
}
