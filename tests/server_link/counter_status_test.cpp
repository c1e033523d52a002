// Counter panels and the user server: configurations as the stand-in (playing the user server) receives
// them, pushed statuses through the filter to the panels on the UI thread's posted function, and the
// registration rules (the same tag twice, two panels of one tag, destroyed panels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/marshalling/nvpacket_api/nvpacket_api_counter_records.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/userserver/counter_status.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/server_link/client_test_support.h"

namespace counter_status_test {

using namespace vexor::test;
using vms_common::kova_core_client::CounterStatusFilter;
using vms_common::kova_core_client::CounterStatusHandler;
using vms_common::kova_core_client::ICounterPanel;
using vms_common::kova_core_client::TCtrlUserServerConnection;
using vms_common::network::HttpMessage;
using vms_common::network::HttpRequestPayload;
using vms_common::network::TNVPacket;
using vms_common::nvpacket_api::vexor::CounterConfig;

// The two tags must differ, since the tests tell panels apart by this text alone. The mixed case
// matters too: one case of StatusesReachThePanelsOfTheirTags sends counterTagA in lower case and
// expects no match.
constexpr const char* counterTagA = "AAECAwQFBgcICQoLDA0ODw==";
constexpr const char* counterTagB = "EBESExQVFhcYGRobHB0eHw==";

// Keeps the texts it is given, in order, instead of showing them, so a test can check the number
// of updates as well as the last value. It adds no destructor of its own: a destroyed panel
// leaving its handlers is up to ICounterPanel and the handler.
class CounterTestPanel : public ICounterPanel {
public:
    // Needed for the array in the first test, whose elements are built without a tag and get it by
    // assignment before they are registered.
    CounterTestPanel() = default;
    explicit CounterTestPanel(std::string tag) : tag(std::move(tag)) {}
    std::string counterTagText() const override { return tag; }
    // Appends rather than overwrites, so a status that names the tag twice leaves two entries.
    void setCounterValueText(const std::string& text) override { values.push_back(text); }

    std::string tag;
    std::vector<std::string> values;
};

// Writes one uid element for each entry, in the given order and with duplicates kept. The texts go
// in without escaping, so they must not contain markup characters. An empty list gives an empty
// uids element.
std::string counterStatusXml(int value, const std::vector<std::string>& uids)
{
    std::string xml = "<counterstatus><type>in</type><value>" + std::to_string(value) + "</value><uids>";
    for (const std::string& uid : uids) {
        xml += "<uid>" + uid + "</uid>";
    }
    return xml + "</uids></counterstatus>";
}

// The default path is the one CounterStatusFilter takes. Tests that call the handler directly
// leave it alone; the filter tests pass their own.
vms_common::kova_core::rest::RestData counterRequest(const std::string& body, const std::vector<std::string>& path = {
                                                                                  "server", "status", "counter"})
{
    vms_common::kova_core::rest::RestData request(HttpMessage::Put, "");
    // The path goes in as segments and not as one text, which lets a filter case hand over
    // "server/status/counter" as a single segment.
    request.setPathSegments(path);
    request.setBody(body, "application/xml");
    return request;
}

// Runs the functions posted with code 112, as the main controller does on the UI thread.
void runPostedFunctions(const PostRecorder& posts)
{
    // The cast is unchecked, so a post with code 112 must carry a std::function<void()>. The
    // functions run on the calling thread, here the test's own. The record keeps its entries, so a
    // second call would run them again; with nothing posted this does nothing.
    for (const auto& post : posts.posts(112)) {
        (*std::static_pointer_cast<std::function<void()>>(post.object))();
    }
}

// Calls the handler directly, without filter or post, so the panels have changed by the time
// onCounterStatus returns.
TEST(CounterStatus, StatusesReachThePanelsOfTheirTags)
{
    CounterTestPanel pair[2];  // one array: pair[0] has the lower address
    pair[0].tag = counterTagA;
    pair[1].tag = counterTagA;
    CounterTestPanel other(counterTagB);
    // No sender is needed here, because the test only takes statuses in and sends no
    // configuration.
    CounterStatusHandler handler(nullptr);
    // Registered out of address order; twice is once.
    handler.addCounterPanel(&pair[1]);
    handler.addCounterPanel(&other);
    handler.addCounterPanel(&pair[0]);
    handler.addCounterPanel(&pair[0]);
    // A null panel is ignored. Of the five calls one is a repeat and one is null, which leaves
    // three panels.
    handler.addCounterPanel(nullptr);
    EXPECT_EQ(handler.panels().size(), 3u);

    // The expected lists are cumulative, since the panels are not cleared between the cases.
    struct Case {
        std::string body;
        std::vector<std::string> lower;  // values pair[0] has been given so far
        std::vector<std::string> otherValues;
    };
    // The order matters: moving or inserting a case changes the lists of those after it. The
    // second body names A, B, A with value 0, so pair[0] goes from {"-5"} to {"-5", "0", "0"} and
    // other gets its first "0". The later cases repeat these lists because they must change
    // nothing.
    const std::vector<Case> cases = {
        {counterStatusXml(-5, {counterTagA}), {"-5"}, {}},
        // The same tag twice sets the panel twice; only the lower address of the two with that tag.
        {counterStatusXml(0, {counterTagA, counterTagB, counterTagA}), {"-5", "0", "0"}, {"0"}},
        // Tags compare exactly: another case or an unknown tag is skipped.
        {counterStatusXml(7, {"aaecawqfbgcicqolda0odw==", "nobody"}), {"-5", "0", "0"}, {"0"}},
        // Not valid XML, or another record: nothing changes.
        {"<counterstatus><value>9</value><uids><uid>" + std::string(counterTagA), {"-5", "0", "0"}, {"0"}},
        {"<other><value>9</value><uids><uid>" + std::string(counterTagB) + "</uid></uids></other>",
         {"-5", "0", "0"},
         {"0"}},
        {"", {"-5", "0", "0"}, {"0"}},
    };
    for (const Case& c : cases) {
        handler.onCounterStatus(counterRequest(c.body));
        EXPECT_EQ(pair[0].values, c.lower) << c.body;
        // pair[1] was registered first and has the same tag, yet stays empty throughout: the
        // address decides between the two, not the order of registration.
        EXPECT_TRUE(pair[1].values.empty()) << c.body;
        EXPECT_EQ(other.values, c.otherValues) << c.body;
    }
}

TEST(CounterStatus, ABodyThatIsNoStatusIsLogged)
{
    auto sink = std::make_shared<RecordingLogSink>();
    // The logger is one instance for the process, so the sink has to be taken out again or it
    // would go on recording other tests. The shared pointer keeps the sink readable after its
    // removal.
    vms_common::logger::Logger::instance().addSink(sink);
    CounterStatusHandler handler(nullptr);
    // The body breaks off inside its first start tag, so there is no element to read at all.
    handler.onCounterStatus(counterRequest("<counterstat"));
    vms_common::logger::Logger::instance().removeSink(sink);
    EXPECT_TRUE(sink->contains("warning", "CounterStatusHandler: a counter status that is not a 'counterstatus'"));
}

// Elements nested 100,000 deep inside the uids: read without running out of stack, and no tag matches.
TEST(CounterStatus_parser, DeeplyNestedUidsUpdateNothing)
{
    CounterStatusHandler handler(nullptr);
    CounterTestPanel panel(counterTagA);
    handler.addCounterPanel(&panel);
    // Built by hand, because counterStatusXml writes uid elements only side by side and not inside
    // each other.
    std::string body = "<counterstatus><value>4</value><uids>";
    for (int i = 0; i < 100000; ++i) {
        body += "<uid>";
    }
    // The tag is the text of the innermost element. The outermost uid, the only direct child of
    // uids, holds just another element, so it must not count as naming this tag.
    body += counterTagA;
    for (int i = 0; i < 100000; ++i) {
        body += "</uid>";
    }
    // There are as many end tags as start tags, so the body is well formed and it is the depth
    // that is tried, not the handling of broken XML.
    body += "</uids></counterstatus>";
    handler.onCounterStatus(counterRequest(body));
    EXPECT_TRUE(panel.values.empty());
}

// All three panels share one tag, and only one panel of a tag gets a value. A panel wrongly left
// in the list could therefore take the value meant for the one that stays.
TEST(CounterStatus, RemovedAndDestroyedPanelsAreNeverTouched)
{
    CounterStatusHandler handler(nullptr);
    CounterTestPanel removed(counterTagA);
    // On the heap, so that it can be destroyed while the handler is still alive.
    auto destroyed = std::make_unique<CounterTestPanel>(counterTagA);
    CounterTestPanel stays(counterTagA);
    handler.addCounterPanel(&removed);
    handler.addCounterPanel(destroyed.get());
    handler.addCounterPanel(&stays);
    handler.removeCounterPanel(&removed);
    handler.removeCounterPanel(&removed);  // absent: nothing
    // Kept only to be compared with the list later; it is not followed after the panel is gone.
    const ICounterPanel* gone = destroyed.get();
    destroyed.reset();  // without removing itself
    // A copy of the list, so both checks look at the same state.
    const auto panels = handler.panels();
    EXPECT_EQ(panels, std::vector<ICounterPanel*>{&stays});
    EXPECT_EQ(std::count(panels.begin(), panels.end(), gone), 0);
    handler.onCounterStatus(counterRequest(counterStatusXml(3, {counterTagA})));
    EXPECT_EQ(stays.values, std::vector<std::string>{"3"});
    EXPECT_TRUE(removed.values.empty());

    // A panel outliving its handlers (two of them) leaves cleanly.
    auto outliving = std::make_unique<CounterTestPanel>(counterTagB);
    {
        CounterStatusHandler first(nullptr);
        CounterStatusHandler second(nullptr);
        first.addCounterPanel(outliving.get());
        second.addCounterPanel(outliving.get());
    }
    // Both handlers are gone by now, so the panel's destruction must not reach back into either.
    // No expectation follows: a mistake would show as a crash or in a memory checker.
    outliving.reset();
}

TEST(CounterStatus, ConfigurationsWithoutSenderAreDropped)
{
    CounterStatusHandler handler(nullptr);
    CounterConfig config;
    // With a null sender both calls must return without trying to send. Reaching the end of the
    // test is the whole check.
    handler.configureCounter(config);
    handler.removeCounter(config);
    SUCCEED();
}

// The flag stands for two things at once: what handle returns, and whether exactly one function is
// posted.
struct FilterPathCase {
    std::vector<std::string> path;
    bool taken;
};

class CounterStatusFilter_parser : public ::testing::TestWithParam<FilterPathCase> {};

TEST_P(CounterStatusFilter_parser, TakesOnlyTheStatusPathAndPostsToTheUiThread)
{
    // The recorder is handed to nothing here. It catches what is posted while it exists, so it has
    // to be made before the filter handles the request.
    PostRecorder posts;
    auto handler = std::make_shared<CounterStatusHandler>(nullptr);
    CounterTestPanel panel(counterTagA);
    handler->addCounterPanel(&panel);
    CounterStatusFilter filter(handler);
    auto request = counterRequest(counterStatusXml(12, {counterTagA}), GetParam().path);
    EXPECT_EQ(filter.handle(request), GetParam().taken);
    EXPECT_EQ(posts.count(112), GetParam().taken ? 1u : 0u);
    // Nothing happens on the receiving thread; the posted function updates the panel.
    EXPECT_TRUE(panel.values.empty());
    runPostedFunctions(posts);
    // For a taken path this is the "12" set by the posted function. For the others nothing was
    // posted, the run before it did nothing, and the panel is still empty.
    EXPECT_EQ(panel.values, GetParam().taken ? std::vector<std::string>{"12"} : std::vector<std::string>{});
}

// The path must match as a whole and in exact case. One segment holding "server/status/counter"
// counts like three separate ones, while one segment more, one fewer, "Server" or another first
// segment is left to other filters.
INSTANTIATE_TEST_SUITE_P(Paths, CounterStatusFilter_parser,
                         ::testing::Values(FilterPathCase{{"server", "status", "counter"}, true},
                                           FilterPathCase{{"server/status/counter"}, true},
                                           FilterPathCase{{"server", "status", "counter", "more"}, false},
                                           FilterPathCase{{"server", "status"}, false},
                                           FilterPathCase{{"Server", "status", "counter"}, false},
                                           FilterPathCase{{"usermanagement", "status", "counter"}, false}));

TEST(CounterStatusFilter, AStatusPostedAfterTheHandlerWentIsDropped)
{
    PostRecorder posts;
    auto handler = std::make_shared<CounterStatusHandler>(nullptr);
    CounterStatusFilter filter(handler);
    auto request = counterRequest(counterStatusXml(1, {counterTagA}));
    ASSERT_TRUE(filter.handle(request));
    // Drops the test's reference between posting and running, as when the handler goes while a
    // status still waits for the UI thread. The posted function must cope with that; no panel is
    // registered, so the check is that it returns normally.
    handler.reset();
    runPostedFunctions(posts);
}

// The user-server link connected to the stand-in, with the handler's sender bound to it and the filter
// among its REST filters, as the main controller wires them.
class CounterStatus_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        link = std::make_unique<TCtrlUserServerConnection>();
        link->connection().setReconnectPause(50);
        link->clientId = 77;
        link->clientName = "VexorClient";
        // The sender looks up link at the time of each call, so the handler may send only while
        // the fixture's link exists.
        handler = std::make_shared<CounterStatusHandler>([this](TNVPacket* packet) { link->send(*packet); });
        link->addRestDataFilter(std::make_unique<CounterStatusFilter>(handler));
        link->connection().setHost("127.0.0.1", "");
        link->connection().setPort(server.commandPort());
        link->init(nullptr);
        vms_common::network::AuthorizationRequest request;
        request.userId = "uid-1";
        request.username = "op";
        ASSERT_TRUE(link->authorize("127.0.0.1", server.commandPort(), request));
        ASSERT_TRUE(server.waitForPacket(0x400200DB, 5s).has_value());
    }
    void TearDown() override { link->stop(); }

    TempDir keyFolder;
    ScopedTestKeyFile keys{keyFolder};
    PostRecorder posts;
    NvRecordingServer server{linkServerOptions()};
    std::unique_ptr<TCtrlUserServerConnection> link;
    std::shared_ptr<CounterStatusHandler> handler;
};

// The head text (up to its terminating zero, which must be there) and the counted body of a received
// 0x401C0001, read from the raw items; items are padded to four bytes.
std::pair<std::string, std::string> counterSentHttp(const TNVPacket& packet)
{
    std::string head;
    std::string body;
    for (const auto& item : packet.items()) {
        if (item.id == 0x401C0002 && item.size > 0) {
            const auto* text = reinterpret_cast<const char*>(item.data);
            // Without a zero, find gives the end of the item and the head is returned without one,
            // so a comparison that expects the zero fails. With "abcde" and three zeros, end is 5
            // and the head has six characters, the first zero included.
            const size_t end = std::find(text, text + item.size, '\0') - text;
            head = end < static_cast<size_t>(item.size) ? std::string(text, end + 1) : std::string(text, item.size);
        } else if (item.id == 0x40110014 && item.size >= 4) {
            uint32_t length = 0;
            std::memcpy(&length, item.data, 4);
            // The item has at least four bytes here, so the subtraction cannot wrap. An item of 12
            // bytes has room for 8: a count of 5 takes five bytes and leaves three of padding, a
            // count of 9 leaves the body empty.
            if (length <= static_cast<uint32_t>(item.size) - 4) {
                body.assign(reinterpret_cast<const char*>(item.data) + 4, length);
            }
        }
    }
    return {head, body};
}

TEST_F(CounterStatus_peer, ConfigurationsArriveAsPutAndDeleteWithRawXml)
{
    CounterConfig config;
    config.kind.value = "sensit";
    config.uid.value = counterTagA;
    handler->configureCounter(config);
    handler->removeCounter(config);
    // Both requests must be in before the list is read, because the two entries are told apart by
    // their order, PUT first.
    ASSERT_TRUE(server.waitForPacketCount(0x401C0001, 2, 5s));
    const auto sent = server.received(0x401C0001);
    ASSERT_EQ(sent.size(), 2u);

    // The test sets only kind and uid, yet parkinglot is expected too, with an empty CDATA
    // section. The comparison is of exact text, so the order of the elements and the declaration
    // are part of what is checked.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><datasourceconfig><name><![CDATA[sensit]]>"
                            "</name><uid><![CDATA[" +
                            std::string(counterTagA) +
                            "]]></uid><sensit><parkinglot><![CDATA[]]></parkinglot></sensit></datasourceconfig>";
    // Counts the XML alone. The body that arrives is one byte longer, since it ends in a zero that
    // Content-Length leaves out.
    const std::string length = std::to_string(xml.size());
    const auto [putHead, putBody] = counterSentHttp(sent[0].packet());
    EXPECT_EQ(putHead,
              std::string("PUT /server/counter KOVA/1.0\r\nContent-Type: application/xml\r\nContent-Length: ") +
                  length + std::string(1, '\0'));
    EXPECT_EQ(putBody, xml + std::string(1, '\0'));
    const auto [deleteHead, deleteBody] = counterSentHttp(sent[1].packet());
    EXPECT_EQ(deleteHead,
              std::string("DELETE /server/counter KOVA/1.0\r\nContent-Type: application/xml\r\nContent-Length: ") +
                  length + std::string(1, '\0'));
    EXPECT_EQ(deleteBody, putBody);
}

TEST_F(CounterStatus_peer, APushedStatusSetsMinusFive)
{
    CounterTestPanel panel(counterTagA);
    // Has the tag that only the longer path's status names, so it would show if that status were
    // taken.
    CounterTestPanel longer(counterTagB);
    handler->addCounterPanel(&panel);
    handler->addCounterPanel(&longer);
    // A longer path first: not the filter's, no post; then the status itself.
    for (const auto& path : {std::string("server/status/counter/extra"), std::string("server/status/counter")}) {
        HttpRequestPayload message(HttpMessage::Put, "");
        message.setPath(path);
        // "server/status/counter" has 21 characters and the path with "/extra" 27, so only the
        // longer one gets value 8 and tag B.
        message.setBody(path.size() > 21 ? counterStatusXml(8, {counterTagB}) : counterStatusXml(-5, {counterTagA}),
                        "application/xml");
        TNVPacket packet(0);
        message.writeTo(packet);
        server.push(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(packet));
    }
    // The status that counts was pushed last on the same channel, so once its post is here the
    // longer path has already been dealt with. That is what makes the final count of one
    // conclusive.
    ASSERT_TRUE(posts.waitFor(112));
    runPostedFunctions(posts);
    EXPECT_EQ(panel.values, std::vector<std::string>{"-5"});
    EXPECT_TRUE(longer.values.empty());
    EXPECT_EQ(posts.count(112), 1u);
}

}  // namespace counter_status_test
