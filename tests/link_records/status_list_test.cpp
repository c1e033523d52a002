#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "common/base/strings/state_names.h"
#include "common/link_records/status/status_list.h"

namespace status_list_test {

using vms_common::kova_core_client::ConfigType;
using vms_common::kova_core_client::status::Status;
using vms_common::kova_core_client::status::StatusList;
using vms_common::kova_core_client::status::StatusObserver;
using vms_common::kova_core_client::status::updateFromStatusDocument;

// The registry lives for the whole process: every case uses identifiers of its own.
std::string statusTestId(const std::string& suffix)
{
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + suffix;
}

class StatusRecordingObserver final : public StatusObserver {
public:
    ~StatusRecordingObserver() { unsubscribeAll(); }
    void onStatusChanged(const Status* status) override { seen.push_back(status->value); }
    std::vector<std::string> seen;
};

struct FirstSubscriptionCase {
    ConfigType type;
    const char* expected;  // what the callback and value() both see
};

class StatusListFirstSubscription : public ::testing::TestWithParam<FirstSubscriptionCase> {};

TEST_P(StatusListFirstSubscription, CallbackAndValueAgreeOnTheCategoryDefault)
{
    const auto& param = GetParam();
    const std::string id = statusTestId(std::to_string(param.type));
    StatusList& list = StatusList::get(param.type);
    std::vector<std::string> seen;
    int key = 0;
    auto token = list.subscribe(param.type, id, &key, [&](const Status* status) { seen.push_back(status->value); });
    ASSERT_EQ(seen, std::vector<std::string>{param.expected});
    EXPECT_EQ(list.value(id), param.expected);
    EXPECT_EQ(list.find(id)->uniqueId, id);
    EXPECT_EQ(list.find(id)->type, param.type);

    list.set(id, kova::kCameraNormal, param.type);
    EXPECT_EQ(seen.back(), kova::kCameraNormal);
    EXPECT_EQ(seen.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Categories, StatusListFirstSubscription,
                         ::testing::Values(FirstSubscriptionCase{3, "ConnectionLost"},
                                           FirstSubscriptionCase{13, "BayOccupied"}, FirstSubscriptionCase{14, ""},
                                           FirstSubscriptionCase{15, "ServerConnectionLost"},
                                           FirstSubscriptionCase{16, ""}),
                         [](const ::testing::TestParamInfo<FirstSubscriptionCase>& info) {
                             return "Code" + std::to_string(info.param.type);
                         });

TEST(StatusList, SubscribingAgainAfterAValueKeepsTheValue)
{
    const std::string id = statusTestId("a");
    StatusList& list = StatusList::get(3);
    list.set(id, kova::kNoVideo, 3);
    std::string seen;
    int key = 0;
    auto token = list.subscribe(3, id, &key, [&](const Status* status) { seen = status->value; });
    EXPECT_EQ(seen, "NoVideo");
    EXPECT_EQ(list.value(id), "NoVideo");
}

TEST(StatusList, EmptyIdentifierOrValueStoresNothingAndCallsNobody)
{
    StatusList list;
    const std::string id = "cam";
    int calls = 0;
    int key = 0;
    auto token = list.subscribe(14, id, &key, [&](const Status*) { ++calls; });
    ASSERT_EQ(calls, 1);
    list.set(id, "", 14);
    list.set(Status("", "LatencyOk", 14));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(list.value(id), "");
    EXPECT_EQ(list.find("")->value, "");
}

TEST(StatusList, SameValueIsAnnouncedAgain)
{
    StatusList list;
    int calls = 0;
    int key = 0;
    auto token = list.subscribe(16, "cam", &key, [&](const Status*) { ++calls; });
    list.set("cam", kova::kInitStream, 16);
    list.set("cam", kova::kInitStream, 16);
    EXPECT_EQ(calls, 3);
}

TEST(StatusList, ReleasingOneTokenLeavesTheOtherObserver)
{
    StatusList list;
    int firstCalls = 0;
    int secondCalls = 0;
    int firstKey = 0;
    int secondKey = 0;
    auto first = list.subscribe(3, "cam", &firstKey, [&](const Status*) { ++firstCalls; });
    auto second = list.subscribe(3, "cam", &secondKey, [&](const Status*) { ++secondCalls; });
    list.set("cam", kova::kCameraNormal, 3);
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 2);

    auto copy = first;
    first.reset();
    list.set("cam", kova::kNoVideo, 3);
    EXPECT_EQ(firstCalls, 3) << "a copy of the token still holds the subscription";
    copy.reset();
    list.set("cam", kova::kCameraNormal, 3);
    EXPECT_EQ(firstCalls, 3);
    EXPECT_EQ(secondCalls, 4);
}

TEST(StatusList, SameKeyReplacesItsCallback)
{
    StatusList list;
    int oldCalls = 0;
    int newCalls = 0;
    int key = 0;
    auto oldToken = list.subscribe(3, "cam", &key, [&](const Status*) { ++oldCalls; });
    auto newToken = list.subscribe(3, "cam", &key, [&](const Status*) { ++newCalls; });
    list.set("cam", kova::kCameraNormal, 3);
    EXPECT_EQ(oldCalls, 1);
    EXPECT_EQ(newCalls, 2);
    EXPECT_EQ(list.find("cam")->observers.size(), 1u);
}

TEST(StatusList, TokenReleasedAfterTheListIsGoneDoesNothing)
{
    std::shared_ptr<void> token;
    {
        StatusList list;
        int key = 0;
        token = list.subscribe(3, "cam", &key, [](const Status*) {});
    }
    token.reset();  // must not touch the destroyed list (address sanitizer builds catch it)
    SUCCEED();
}

TEST(StatusList, CallbackThatReleasesAnotherSubscriptionStopsItsCall)
{
    StatusList list;
    std::shared_ptr<void> second;
    int secondCalls = 0;
    int firstKey = 0;
    int secondKey = 0;
    second = list.subscribe(3, "cam", &secondKey, [&](const Status*) { ++secondCalls; });
    auto first = list.subscribe(3, "cam", &firstKey, [&](const Status*) { second.reset(); });
    ASSERT_FALSE(second) << "the first call already released it";
    list.set("cam", kova::kCameraNormal, 3);
    EXPECT_EQ(secondCalls, 1);
}

TEST(StatusObserver, SubscribingTwiceKeepsOneSubscription)
{
    const std::string id = statusTestId("cam");
    StatusRecordingObserver observer;
    observer.subscribe(3, id);
    observer.subscribe(3, id);
    EXPECT_EQ(observer.seen.size(), 2u);
    StatusList::get(3).set(id, kova::kCameraNormal, 3);
    EXPECT_EQ(observer.seen.size(), 3u);
    EXPECT_EQ(StatusList::get(3).find(id)->observers.size(), 1u);
}

TEST(StatusObserver, NewCategoryForAnIdentifierReleasesTheOldOne)
{
    const std::string id = statusTestId("dev");
    StatusRecordingObserver observer;
    observer.subscribe(3, id);
    observer.subscribe(16, id);
    EXPECT_TRUE(StatusList::get(3).find(id)->observers.empty());
    const size_t before = observer.seen.size();
    StatusList::get(3).set(id, kova::kCameraNormal, 3);
    EXPECT_EQ(observer.seen.size(), before);
    StatusList::get(16).set(id, kova::kNoVideo, 16);
    EXPECT_EQ(observer.seen.back(), "NoVideo");
}

TEST(StatusObserver, UnsubscribeAndDestructionRemoveTheCallbacks)
{
    const std::string a = statusTestId("a");
    const std::string b = statusTestId("b");
    {
        StatusRecordingObserver observer;
        observer.subscribe(3, a);
        observer.subscribe(15, b);
        observer.unsubscribe(a);
        observer.unsubscribe("never subscribed");
        EXPECT_TRUE(StatusList::get(3).find(a)->observers.empty());
        EXPECT_EQ(StatusList::get(15).find(b)->observers.size(), 1u);
    }
    EXPECT_TRUE(StatusList::get(15).find(b)->observers.empty());
    StatusList::get(15).set(b, kova::kServerOk, 15);  // must not reach the destroyed observer
}

struct StatusDocumentCase {
    const char* name;
    const char* xml;
    ConfigType type;
    const char* id;
    const char* expected;
};

class StatusDocument_parser : public ::testing::TestWithParam<StatusDocumentCase> {};

TEST_P(StatusDocument_parser, StoresTheItem)
{
    const auto& param = GetParam();
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(param.xml));
    updateFromStatusDocument(document);
    EXPECT_EQ(StatusList::get(param.type).value(param.id), param.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Items, StatusDocument_parser,
    ::testing::Values(
        StatusDocumentCase{"Bay1000",
                           "<status><device><status><reference>A7</reference><value>1000</value></status>"
                           "</device></status>",
                           13, "A7", "BayOccupied"},
        StatusDocumentCase{"BayZero",
                           "<status><device><status><reference>A8</reference><value>0</value></status>"
                           "</device></status>",
                           13, "A8", "BayOk"},
        StatusDocumentCase{"BayText",
                           "<status><device><status><reference>A9</reference><value>abc</value></status>"
                           "</device></status>",
                           13, "A9", "BayOk"},
        StatusDocumentCase{"BayNoValue",
                           "<status><device><status><reference>A10</reference></status></device></status>", 13, "A10",
                           "BayOk"},
        StatusDocumentCase{"Device",
                           "<status><device><uniqueid>doc-cam-1</uniqueid><status><name>NoVideo</name></status>"
                           "</device></status>",
                           3, "doc-cam-1", "NoVideo"},
        StatusDocumentCase{"LastItemWins",
                           "<status><device><uniqueid>doc-cam-2</uniqueid><status><name>NoVideo</name></status>"
                           "<status><name>CameraNormal</name></status></device></status>",
                           3, "doc-cam-2", "CameraNormal"},
        StatusDocumentCase{"SiblingNotNamedDevice",
                           "<status><device><uniqueid>doc-cam-3</uniqueid></device><camera><uniqueid>doc-cam-4"
                           "</uniqueid><status><name>CameraInactive</name></status></camera></status>",
                           3, "doc-cam-4", "CameraInactive"},
        StatusDocumentCase{"AttributesAreNotRead",
                           "<status><device uniqueid=\"doc-cam-5\"><status name=\"NoVideo\"/></device></status>", 3,
                           "doc-cam-5", ""}),
    [](const ::testing::TestParamInfo<StatusDocumentCase>& info) { return std::string(info.param.name); });

TEST(StatusDocument_parser, DeviceWithoutUniqueIdChangesNothing)
{
    int calls = 0;
    int key = 0;
    auto token = StatusList::get(3).subscribe(3, "", &key, [&](const Status*) { ++calls; });
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string("<status><device><status><name>NoVideo</name></status></device></status>"));
    updateFromStatusDocument(document);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(StatusList::get(3).value(""), "ConnectionLost") << "only the subscription's default";
}

TEST(StateNames, ExactTextsAndCaseMatters)
{
    const std::vector<std::pair<const char*, const char*>> names = {
        {kova::kCameraNormal, "CameraNormal"},
        {kova::kConnectionLost, "ConnectionLost"},
        {kova::kCameraInactive, "CameraInactive"},
        {kova::kNoRecording, "NoRecording"},
        {kova::kNoVideo, "NoVideo"},
        {kova::kNoAccess, "NoAccess"},
        {kova::kOnDemand, "OnDemand"},
        {kova::kInitStream, "InitStream"},
        {kova::kServerOk, "ServerOk"},
        {kova::kServerConnectionLost, "ServerConnectionLost"},
        {kova::kLatencyOk, "LatencyOk"},
        {kova::kLatencyDelayed, "LatencyDelayed"},
        {kova::kBayOk, "BayOk"},
        {kova::kBayOccupied, "BayOccupied"},
    };
    for (const auto& [constant, text] : names) {
        EXPECT_STREQ(constant, text);
        EXPECT_NE(std::string("connectionlost"), constant);
    }
}

}  // namespace status_list_test
