/*
 * Feeds a table of drag-and-drop payloads to the decoder, each built as a QMimeData from raw
 * formats and optional plain text. Every case asks one decoder for the format, then decodes the
 * same drop as resources and as group devices, and finally compares the drop with a copy taken
 * beforehand.
 */
#include "client/widgets/helpers/mime_data_decoder.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct MimeDropCase {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> formats;  // in the order the drag source put them
    QString text;  // the drag's plain text; empty for none
    std::string format;
    // Expected from both decode calls; only kind and payload have separate expectations for each.
    bool resourcesResult;
    int resourcesKind;
    std::string resourcesPayload;
    // 0 for every drop that is recognised, whatever its resources kind, and -1 otherwise.
    int groupKind;
    std::string groupPayload;
};

class MimeDataDecoder_parser : public ::testing::TestWithParam<MimeDropCase> {};

TEST_P(MimeDataDecoder_parser, DecodesTheDrop)
{
    const MimeDropCase& c = GetParam();
    QMimeData drop;
    for (const auto& [format, bytes] : c.formats) {
        drop.setData(format, bytes);
    }
    // Setting even an empty text would add a text/plain entry, and the drop would no longer be the
    // one the case describes.
    if (!c.text.isEmpty()) {
        drop.setText(c.text);
    }
    const std::vector<std::pair<QString, QByteArray>> before = [&] {
        std::vector<std::pair<QString, QByteArray>> all;
        for (const QString& format : drop.formats()) {
            all.emplace_back(format, drop.data(format));
        }
        return all;
    }();

    MimeDataDecoder decoder;
    EXPECT_EQ(decoder.getFormat(drop), c.format);

    // Starting values that no case expects: a decoder that leaves its outputs alone fails. An
    // unrecognised drop must still write -1 and an empty payload.
    int kind = 42;
    std::string payload = "stale";
    EXPECT_EQ(decoder.decodeResources(drop, &kind, &payload), c.resourcesResult);
    EXPECT_EQ(kind, c.resourcesKind);
    EXPECT_EQ(payload, c.resourcesPayload);

    // Reset, so that the second call cannot pass on what the first one left behind.
    kind = 42;
    payload = "stale";
    EXPECT_EQ(decoder.decodeGroupDevices(drop, &kind, &payload), c.resourcesResult);
    EXPECT_EQ(kind, c.groupKind);
    EXPECT_EQ(payload, c.groupPayload);

    // The drop is read only.
    ASSERT_EQ(drop.formats().size(), int(before.size()));
    for (const auto& [format, bytes] : before) {
        EXPECT_EQ(drop.data(format), bytes) << format.toStdString();
    }
}

// User text is split into rows at the literal characters "/n/r", and the second field of each row
// is kept: "user;5;A/n/ruser;9;B" gives "5;9". A real line break does not split, so only "5"
// remains there. Text starting with lowercase "user" beats a known format; otherwise the last
// known format in the drop decides and unknown ones are passed over. With empty format data the
// format and its kind stay, but the resources payload comes from the text, "x;21;y" giving "21",
// while the group payload stays empty.
const MimeDropCase kMimeDropCases[] = {
    {"UserTextOnly", {}, "user;17;Ann", "text/x-ryx-user", true, 0, "17", 0, ""},
    {"UserRowsJoinedBySlashNSlashR", {}, "user;5;A/n/ruser;9;B", "text/x-ryx-user", true, 0, "5;9", 0, ""},
    {"RealLineBreaksAreOneRow", {}, "user;5;A\nuser;9;B", "text/x-ryx-user", true, 0, "5", 0, ""},
    {"RowWithoutSecondFieldAddsNothing", {}, "user;5;A/n/rshort/n/ruser;9", "text/x-ryx-user", true, 0, "5;9", 0, ""},
    {"CapitalUserIsNoUserDrop", {}, "User;17;Ann", "", false, -1, "", -1, ""},
    {"PlainTextOnly", {}, "hello;17", "", false, -1, "", -1, ""},
    {"NothingAtAll", {}, "", "", false, -1, "", -1, ""},
    {"LastKnownFormatWinsDevice",
     {{"text/x-ryx-layout", "L1"}, {"text/x-ryx-device", "D1"}},
     "",
     "text/x-ryx-device",
     true,
     9,
     "D1",
     0,
     "D1"},
    {"LastKnownFormatWinsLayout",
     {{"text/x-ryx-device", "D1"}, {"text/x-ryx-layout", "L1"}},
     "",
     "text/x-ryx-layout",
     true,
     4,
     "L1",
     0,
     "L1"},
    {"UnknownFormatsDoNotHide",
     {{"text/x-ryx-monitor", "M"}, {"application/x-other", "O"}},
     "",
     "text/x-ryx-monitor",
     true,
     7,
     "M",
     0,
     "M"},
    {"CameraOnlyFormatIsKindZero", {{"text/x-ryx-cameraN", "cam"}}, "", "text/x-ryx-cameraN", true, 0, "cam", 0, "cam"},
    {"ServerThroughGroupDevicesIsKindZero",
     {{"text/x-ryx-server", "3;4"}},
     "",
     "text/x-ryx-server",
     true,
     1,
     "3;4",
     0,
     "3;4"},
    {"GroupDevicesFormat",
     {{"text/x-ryx-deviceGroupDevices", "g"}},
     "",
     "text/x-ryx-deviceGroupDevices",
     true,
     0,
     "g",
     0,
     "g"},
    {"ZeroByteCutsThePayload",
     {{"text/x-ryx-setting", QByteArray("ab\0cd", 5)}},
     "",
     "text/x-ryx-setting",
     true,
     6,
     "ab",
     0,
     "ab"},
    {"EscapedSemicolonStaysEscaped",
     {{"text/x-ryx-layout", "a%3Bb;c"}},
     "",
     "text/x-ryx-layout",
     true,
     4,
     "a%3Bb;c",
     0,
     "a%3Bb;c"},
    {"UserTextOverridesKnownFormat", {{"text/x-ryx-server", "S"}}, "user;8;Bo", "text/x-ryx-user", true, 0, "8", 0, ""},
    {"EmptyFormatDataFallsBackToText",
     {{"text/x-ryx-layout", ""}},
     "x;21;y",
     "text/x-ryx-layout",
     true,
     4,
     "21",
     0,
     ""},
    {"FormatIsCaseSensitive", {{"text/x-ryx-Layout", "L"}}, "", "", false, -1, "", -1, ""},
};

// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Drops, MimeDataDecoder_parser, ::testing::ValuesIn(kMimeDropCases),
                         [](const ::testing::TestParamInfo<MimeDropCase>& info) { return info.param.name; });

}  // namespace
