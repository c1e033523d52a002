// The edge request commands against the edge stand-in over TLS, through the client's unit of work: the
// paths and bodies they send (read back from the stand-in), the log entries and callbacks on the UI thread.
#include "client/edge/admin/edge_request_service.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "tests/common/recording_log_sink.h"
#include "tests/edge/edge_admin_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QAbstractItemModel>
#include <QSortFilterProxyModel>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kEdgeServiceRequests[] = R"([
  {"id":"42","type":"server","status":"FAILED","deviceName":"A"},
  {"id":"7","type":"camera","status":"IDLE","deviceName":"B"},
  {"id":"a/b","type":"camera","status":"IDLE","deviceName":"C"}])";

struct EdgeServiceCalls {
    EdgeRequestService::CommandCallback callback(int tag)
    {
        return [this, tag](int status, const std::string& message) { calls.push_back({tag, status, message}); };
    }
    struct Call {
        int tag;
        int status;
        std::string message;
    };
    std::vector<Call> calls;
};

class EdgeRequestService_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        collections_ = std::make_unique<edge_test::EdgeCollections>();
        ASSERT_TRUE(collections_->ok());
        ASSERT_TRUE(collections_->standin().setCollection("/edge/requests", kEdgeServiceRequests));
        service_.reload({}, {"device"}, [](int, const std::string&) {});
        ASSERT_NE(service_.model(), nullptr);
        ASSERT_EQ(service_.model()->rowCount(), 3);
    }
    void TearDown() override { collections_.reset(); }

    vexor::test::EdgeStandin& standin() { return collections_->standin(); }
    QModelIndex row(int row) { return service_.model()->index(row, 0); }
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 20000); }

    edge_test::EdgeAdminPoster poster_;
    std::unique_ptr<edge_test::EdgeCollections> collections_;
    EdgeRequestService service_;
    vexor::test::ScopedLogCapture log_;
};

}  // namespace

TEST_F(EdgeRequestService_peer, CommandsPostAnEmptyResourceToTheRowsPathOfAFilteredProxy)
{
    // The proxy's first row is the model's second: the command must address request 7, not 42.
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(service_.model());
    proxy.setFilterKeyColumn(-1);
    proxy.setFilterFixedString("camera");
    ASSERT_EQ(proxy.rowCount(), 2);
    EdgeServiceCalls calls;
    service_.sync(proxy.index(0, 0), calls.callback(1));
    service_.abort(proxy.index(0, 0), calls.callback(2));
    service_.sync(proxy.index(1, 0), calls.callback(3));
    EXPECT_TRUE(calls.calls.empty()) << "the commands return before the requests are sent";
    ASSERT_TRUE(waitFor([&] { return calls.calls.size() == 3; }));

    const auto posts = standin().requests("POST", "/edge/requests/");
    ASSERT_EQ(posts.size(), 3u);
    std::vector<std::string> paths;
    for (const auto& post : posts) {
        paths.push_back(post.path);
        EXPECT_EQ(post.header("Content-Type"), "application/json");
        EXPECT_EQ(post.header("authorization"), std::string("Bearer ") + edge_test::EdgeCollections::kToken);
        const nlohmann::json body = nlohmann::json::parse(post.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << post.body;
        for (const auto& [key, value] : body.items()) {
            EXPECT_TRUE(value.is_null() || value == "") << key << " of an empty resource: " << post.body;
        }
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/edge/requests/7/abort", "/edge/requests/7/sync",
                                               "/edge/requests/a%2Fb/sync"}));
    std::vector<int> tags;
    for (const auto& call : calls.calls) {
        tags.push_back(call.tag);
        EXPECT_EQ(call.status, 0);
        EXPECT_EQ(call.message, "");
    }
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 3})) << "each callback once";
    EXPECT_TRUE(log_->contains("info", "cmd: sync edge-requests, currentUser: operator1, href: " +
                                           collections_->url("/edge/requests")));
    EXPECT_TRUE(log_->contains("info", "cmd: abort edge-requests, currentUser: operator1"));
    EXPECT_EQ(nlohmann::json::parse(standin().collection("/edge/requests"))[1]["status"], "ABORTED");
}

TEST_F(EdgeRequestService_peer, AnErrorBodyIsLoggedAsAnErrorAndReachesTheCallback)
{
    ASSERT_TRUE(standin().script("POST", "/edge/requests/42/sync", 404,
                                 R"({"status":404,"code":404,"severity":2,"name":"NotFound","message":"gone"})"));
    ASSERT_TRUE(standin().script("POST", "/edge/requests/42/abort", 503, "not json"));
    EdgeServiceCalls calls;
    service_.sync(row(0), calls.callback(1));
    ASSERT_TRUE(waitFor([&] { return calls.calls.size() == 1; }));
    service_.abort(row(0), calls.callback(2));
    ASSERT_TRUE(waitFor([&] { return calls.calls.size() == 2; }));

    EXPECT_EQ(calls.calls[0].status, 404);
    EXPECT_EQ(calls.calls[0].message, "gone");
    EXPECT_TRUE(log_->contains("error", "cmd: sync edge-requests, currentUser: operator1, href: " +
                                            collections_->url("/edge/requests") + ", error message: gone"));
    // A refusal without an error record still is a failure, not an info line.
    EXPECT_EQ(calls.calls[1].status, 0);
    EXPECT_TRUE(log_->contains("error", "cmd: abort edge-requests"));
    EXPECT_FALSE(log_->contains("info", "cmd: abort edge-requests"));
    EXPECT_EQ(poster_.ran(), 2);
}

TEST_F(EdgeRequestService_peer, WithoutARepositoryOrARowNothingIsSent)
{
    EdgeServiceCalls calls;
    service_.sync(QModelIndex(), calls.callback(1));
    EXPECT_TRUE(log_->contains("error", "sync edge-requests refused"));
    const QModelIndex kept = row(1);
    ClientUnitOfWork::instance().reset();
    service_.abort(kept, calls.callback(2));
    service_.sync(kept, calls.callback(3));
    // A command that was sent would come back through the poster; a reload marks the end of what went out.
    const size_t before = standin().requests().size();
    EXPECT_EQ(before, 1u) << "only the fixture's reload";
    EXPECT_TRUE(calls.calls.empty());
    EXPECT_EQ(poster_.ran(), 0);
}

TEST_F(EdgeRequestService_peer, ABulkPostRunsOffTheUiThreadAndReportsBackOnIt)
{
    ASSERT_TRUE(standin().script("POST", "/edge/requests/abortbulk", 200, "{}", 1, 1500));
    EdgeServiceCalls calls;
    service_.postStream(R"({"ids":[42,"a/b"]})", "/abortbulk", calls.callback(1));
    EXPECT_TRUE(calls.calls.empty()) << "the post returns before the answer";
    ASSERT_TRUE(waitFor([&] { return calls.calls.size() == 1; }));
    EXPECT_EQ(calls.calls[0].status, 0);
    const auto posts = standin().requests("POST", "/edge/requests/abortbulk");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, R"({"ids":[42,"a/b"]})");
    EXPECT_EQ(posts[0].header("authorization"), std::string("Bearer ") + edge_test::EdgeCollections::kToken);
    EXPECT_TRUE(log_->contains("info", "cmd: load edge-requests, currentUser: operator1, href: " +
                                           collections_->url("/edge/requests")));
    EXPECT_EQ(poster_.ran(), 1);
}
