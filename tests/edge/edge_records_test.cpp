// The edge-recording records: their JSON form read from the service's answers (fifteen members, the rest
// left alone), their defaults, their copies, their Qt meta-types and the wrapper texts outside JSON.
#include <gtest/gtest.h>

#include <QMetaType>
#include <QVariant>

#include <nlohmann/json.hpp>

#include "client/edge/records/edge_recordings_records.h"
#include "common/marshalling/json/marshalling_json.h"

namespace {

using kova::edge_recordings_scheme::EdgeRecordings;
using kova::edge_recordings_scheme::Recording;
using vms_common::marshalling::ObjectWrapper;
namespace json = vms_common::marshalling::json;

TEST(EdgeRecords_parser, AnAnswerFillsTheFifteenMembersInOrder)
{
    const nlohmann::json answer = nlohmann::json::parse(R"({"recordings":[{
        "address":"10.0.0.5","content":"video","description":"door","deviceid":5,"end":"2024-01-15 09:10:00",
        "id":12,"location":"Hall","name":"Cam","progress":42,"recordingToken":"tok","serverid":7,
        "sourceid":"src","start":"2024-01-15 09:00:00","syncstate":"SYNCING","eventtime":"2024-01-15 09:05:00",
        "unknown":"ignored"}],"request_state":"completed"})");
    const EdgeRecordings read = kova::edge_recordings_scheme::recordingsFromAnswer(answer);
    ASSERT_EQ(read.recordings.size(), 1u);
    const Recording& r = read.recordings[0];
    EXPECT_EQ(r.address, "10.0.0.5");
    EXPECT_EQ(r.content, "video");
    EXPECT_EQ(r.description, "door");
    EXPECT_EQ(r.deviceid, 5);
    EXPECT_EQ(r.end, "2024-01-15 09:10:00");
    EXPECT_EQ(r.id, 12);
    EXPECT_EQ(r.location, "Hall");
    EXPECT_EQ(r.name, "Cam");
    EXPECT_EQ(r.progress, 42);
    EXPECT_EQ(r.recordingToken, "tok");
    EXPECT_EQ(r.serverid, 7u);
    EXPECT_EQ(r.sourceid, "src");
    EXPECT_EQ(r.start, "2024-01-15 09:00:00");
    EXPECT_EQ(r.syncstate, "SYNCING");
    EXPECT_EQ(r.eventtime, "2024-01-15 09:05:00");
    EXPECT_TRUE(r.isValid());

    // Written back, the record has exactly its fifteen members, in the JSON library's key order.
    const nlohmann::json written = json::serialize(r, vms_common::marshalling::kContextAll);
    EXPECT_EQ(written.size(), 15u);
    EXPECT_FALSE(written.contains("unknown"));
    EXPECT_FALSE(written.contains("selected"));
}

TEST(EdgeRecords_parser, MembersOfTheWrongKindKeepTheirDefaults)
{
    struct Case {
        const char* text;
        int32_t id;
        int32_t deviceid;
        uint64_t serverid;
        bool valid;
    };
    const Case cases[] = {
        {R"({"id":"12","deviceid":5,"serverid":7})", -1, 5, 7, false},  // a text id is not read
        {R"({"id":12,"deviceid":5.5,"serverid":7})", 12, -1, 7, false},  // nor a floating device
        {R"({"id":12,"deviceid":5,"serverid":-7})", 12, 5, 0, false},  // nor a negative server
        {R"({"id":12,"deviceid":5,"serverid":18446744073709551615})", 12, 5, UINT64_MAX, true},
        {R"({"id":-1,"deviceid":5,"serverid":7})", -1, 5, 7, false},
        {R"({"id":0,"deviceid":0,"serverid":1})", 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        const nlohmann::json item = nlohmann::json::parse(c.text);
        Recording r;
        json::deserialize(item, 0, vms_common::marshalling::json::ErrorCallback(), 0, r);
        EXPECT_EQ(r.id, c.id) << c.text;
        EXPECT_EQ(r.deviceid, c.deviceid) << c.text;
        EXPECT_EQ(r.serverid, c.serverid) << c.text;
        EXPECT_EQ(r.isValid(), c.valid) << c.text;
    }
    // An envelope whose "recordings" is no array, or holds no objects, gives no recordings.
    for (const char* text : {R"({"recordings":{}})", R"({"recordings":"x"})", R"({"recordings":[1,"a",null]})",
                             R"({"recordings":null})", "[]", "7"}) {
        const EdgeRecordings read = kova::edge_recordings_scheme::recordingsFromAnswer(nlohmann::json::parse(text));
        EXPECT_TRUE(read.recordings.empty()) << text;
    }
}

TEST(EdgeRecords, ADefaultRecordingAndACopy)
{
    const Recording blank;
    EXPECT_EQ(blank.deviceid, -1);
    EXPECT_EQ(blank.id, -1);
    EXPECT_EQ(blank.progress, -1);
    EXPECT_EQ(blank.serverid, 0u);
    EXPECT_FALSE(blank.selected);
    EXPECT_TRUE(blank.imageData.isEmpty());
    EXPECT_FALSE(blank.isValid());

    EdgeRecordings source;
    Recording r;
    r.id = 3;
    r.syncstate = "IDLE";
    r.imageData = QByteArray("jpeg", 4);
    r.selected = true;
    r.identifier = "hidden";
    source.recordings.push_back(r);
    EdgeRecordings copy = source;
    copy.recordings[0].syncstate = "PENDING";
    copy.recordings[0].imageData[0] = 'J';
    copy.recordings[0].selected = false;
    EXPECT_EQ(source.recordings[0].syncstate, "IDLE");
    EXPECT_EQ(source.recordings[0].imageData, QByteArray("jpeg", 4));
    EXPECT_TRUE(source.recordings[0].selected);
    EXPECT_EQ(copy.recordings[0].identifier, "hidden");
}

TEST(EdgeRecords, MetaTypesCarryTheirFullNames)
{
    kova::edge_recordings_scheme::registerEdgeRecordingsMetaTypes();
    EXPECT_NE(QMetaType::type("kova::edge_recordings_scheme::Recording"), 0);
    EXPECT_NE(QMetaType::type("kova::edge_recordings_scheme::EdgeRecordings"), 0);
    EXPECT_EQ(QMetaType::type("kova::edge_recordings_scheme::Recording"), qMetaTypeId<Recording>());
    Recording r;
    r.id = 9;
    r.imageData = QByteArray("abc");
    const QVariant value = QVariant::fromValue(r);
    EXPECT_STREQ(value.typeName(), "kova::edge_recordings_scheme::Recording");
    EXPECT_EQ(value.value<Recording>().id, 9);
    EXPECT_EQ(value.value<Recording>().imageData, QByteArray("abc"));
}

// The wrapper's three texts of the two records are the texts outside their JSON form, not the JSON "id".
TEST(EdgeRecords, WrapperTextsAreTheHiddenTexts)
{
    Recording r;
    r.id = 12;
    r.identifier = "rec-12";
    r.typeName = "recording";
    r.href = "/edge/recordings/7/5/12";
    const ObjectWrapper<Recording> wrapped(r);
    ASSERT_TRUE(wrapped.id().has_value());
    EXPECT_EQ(*wrapped.id(), "rec-12");
    EXPECT_EQ(*wrapped.type(), "recording");
    EXPECT_EQ(*wrapped.href(), "/edge/recordings/7/5/12");

    EdgeRecordings envelope;
    const ObjectWrapper<EdgeRecordings> empty(envelope);
    ASSERT_TRUE(empty.id().has_value());
    EXPECT_EQ(*empty.id(), "");
    EXPECT_EQ(*empty.href(), "");
    envelope.identifier = "all";
    envelope.typeName = "recordings";
    envelope.href = "/edge/recordings";
    std::string id = *ObjectWrapper<EdgeRecordings>(envelope).id();
    envelope = EdgeRecordings();
    EXPECT_EQ(id, "all");  // a copy: valid after the record changed
    EXPECT_EQ(r.id, 12);  // the accessors leave the record alone
}

}  // namespace
