// The data service against the user server's collections played by the HTTPS stand-in, the unit of work
// connected to it as after a login: the requests it sends (read back from the stand-in), its log entries,
// the table model it fills, and the background operations handed back through the program's poster.
#include "client/views/rest/rest_data_service.h"
#include "common/http/client/http_curl_client.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "common/repositories/repositories_openapi.h"
#include "common/repositories/repositories_table_model.h"
#include "tests/common/recording_log_sink.h"
#include "tests/views/rest_test_support.h"
#include "tests/views/views_test_support.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vms_common::data_dict::resources::EdgeServers;
using vms_common::repositories::TableModel;

constexpr char kDataServiceTwoServers[] =
    R"({"count":2,"items":[{"id":"12","host":"a1","name":"b2"},{"id":"13","host":"c3","name":"d4"}]})";

// The outcomes a callback received.
struct DataServiceOutcomes {
    DataService::Callback callback()
    {
        return [this](int status, const std::string& message) { calls.push_back({status, message}); };
    }
    struct Call {
        int status;
        std::string message;
    };
    std::vector<Call> calls;
};

class DataService_peer : public ::testing::Test, protected views_test::WithApp {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        collections_ = std::make_unique<views_test::RestCollections>();
        ASSERT_TRUE(collections_->ok());
    }
    void TearDown() override { collections_.reset(); }

    vexor::test::HttpStandin& standin() { return collections_->standin(); }
    std::string url(const std::string& path) const { return collections_->url(path); }
    // The one log line of that kind holding the command; "" when there is none, "several" when more.
    std::string logLine(const std::string& kind, const std::string& command)
    {
        std::string found;
        for (const auto& line : log_->lines()) {
            if (line.kind == kind && line.text.find("cmd: " + command + ",") != std::string::npos) {
                found = found.empty() ? line.text : "several";
            }
        }
        return found;
    }
    // Fills "edgeservers" with the two servers 12 and 13.
    QAbstractItemModel* loadTwoServers()
    {
        EXPECT_TRUE(standin().script("/edge/servers", 200, kDataServiceTwoServers));
        DataService("edgeservers").reload({}, {}, [](int, const std::string&) {});
        QAbstractItemModel* model = DataService("edgeservers").model();
        EXPECT_NE(model, nullptr);
        EXPECT_EQ(model ? model->rowCount() : 0, 2);
        return model;
    }
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 20000); }

    std::unique_ptr<views_test::RestCollections> collections_;
    vexor::test::ScopedLogCapture log_;
};

}  // namespace

TEST_F(DataService_peer, ReloadSendsPagingFiltersInKeyOrderAndExpansions)
{
    ASSERT_TRUE(standin().script("/edge/servers", 200, kDataServiceTwoServers));
    DataService service("edgeservers");
    DataServiceOutcomes outcomes;
    service.reload({{"name", "b"}, {"host", "a"}}, {}, outcomes.callback());
    service.reload({}, {"devices", "requests"}, outcomes.callback());
    service.reload({{"name", ""}}, {}, outcomes.callback());

    const auto requests = standin().requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/edge/servers?offset=0&limit=10000&host=%2Aa%2A&name=%2Ab%2A");
    EXPECT_EQ(requests[1].path, "/edge/servers?offset=0&limit=10000&expand=devices,requests");
    EXPECT_EQ(requests[2].path, "/edge/servers?offset=0&limit=10000") << "an empty filter text adds nothing";
    EXPECT_EQ(requests[0].header("authorization"), "Bearer t");
    ASSERT_EQ(outcomes.calls.size(), 3u);
    EXPECT_EQ(outcomes.calls[0].status, 0);
    EXPECT_EQ(outcomes.calls[0].message, "");
    ASSERT_NE(service.model(), nullptr);
    EXPECT_EQ(service.model()->rowCount(), 2) << "each reload empties the model first";

    const auto lines = log_->lines();
    int reloads = 0;
    for (const auto& line : lines) {
        if (line.text.find("cmd: reload edgeservers, currentUser: operator1, href: " + url("/edge/servers")) !=
            std::string::npos) {
            EXPECT_EQ(line.kind, "info");
            ++reloads;
        }
    }
    EXPECT_EQ(reloads, 3);
}

TEST_F(DataService_peer, UpdateRemoveAndBulkPostNameTheirTargets)
{
    QAbstractItemModel* model = loadTwoServers();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(
        standin().script("/edge/servers/12", 200, R"({"id":"12","href":"/edge/servers/12","type":"edgeservers"})"));
    ASSERT_TRUE(standin().script("/edge/servers/13", 204, ""));
    ASSERT_TRUE(standin().script("/edge/requests/abortbulk", 200, "{}"));
    DataServiceOutcomes outcomes;
    DataService service("edgeservers");
    service.update(model->index(0, 3), outcomes.callback());
    service.remove(model->index(1, 0), outcomes.callback());
    std::istringstream body(R"({"ids":["r1","r2"]})");
    DataService("edge-requests").post(body, "/abortbulk", outcomes.callback());

    const auto requests = standin().requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].method, "PATCH");
    EXPECT_EQ(requests[1].path, "/edge/servers/12");
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
    EXPECT_NE(requests[1].body.find("\"host\":\"a1\""), std::string::npos) << requests[1].body;
    EXPECT_EQ(requests[2].method, "DELETE");
    EXPECT_EQ(requests[2].path, "/edge/servers/13");
    EXPECT_EQ(requests[3].method, "POST");
    EXPECT_EQ(requests[3].path, "/edge/requests/abortbulk");
    EXPECT_EQ(requests[3].body, R"({"ids":["r1","r2"]})");
    ASSERT_EQ(outcomes.calls.size(), 3u);
    for (const auto& call : outcomes.calls) {
        EXPECT_EQ(call.status, 0);
    }
    EXPECT_EQ(model->rowCount(), 2) << "the model changes only through notifications or the next reload";

    EXPECT_EQ(logLine("info", "update edgeservers"),
              "id:0 cmd: update edgeservers, currentUser: operator1, href: " + url("/edge/servers") + ", id: 12");
    EXPECT_EQ(logLine("info", "remove edgeservers"),
              "id:0 cmd: remove edgeservers, currentUser: operator1, href: " + url("/edge/servers"));
    EXPECT_EQ(logLine("info", "load edge-requests"),
              "id:0 cmd: load edge-requests, currentUser: operator1, href: " + url("/edge/requests"))
        << "the bulk post logs the collection without its suffix";
}

TEST_F(DataService_peer, FailuresReportTheServersErrorRecord)
{
    QAbstractItemModel* model = loadTwoServers();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(
        standin().script("/edge/servers/12", 404,
                         R"({"status":404,"code":17,"severity":2,"name":"NotFound","message":"no such server"})"));
    ASSERT_TRUE(standin().script("/edge/servers", 500, ""));
    DataServiceOutcomes outcomes;
    DataService service("edgeservers");
    service.update(model->index(0, 0), outcomes.callback());
    service.reload({}, {}, outcomes.callback());
    ASSERT_EQ(outcomes.calls.size(), 2u);
    EXPECT_EQ(outcomes.calls[0].status, 404);
    EXPECT_EQ(outcomes.calls[0].message, "no such server");
    EXPECT_EQ(outcomes.calls[1].status, DataService::kNoErrorRecord) << "a failure without an error record";
    EXPECT_EQ(outcomes.calls[1].message, "");
    EXPECT_EQ(logLine("error", "update edgeservers"), "id:0 cmd: update edgeservers, currentUser: operator1, href: " +
                                                          url("/edge/servers") + ", error message: no such server");
    EXPECT_NE(logLine("error", "reload edgeservers"), "");
    EXPECT_EQ(model->rowCount(), 0) << "a failed reload leaves the model empty";
}

TEST_F(DataService_peer, IdsArePathSegmentsAndARecordWithoutIdSendsNothing)
{
    ASSERT_TRUE(standin().script("/edge/servers", 200,
                                 R"({"count":2,"items":[{"id":"a/b?c#d","host":"h"},{"id":"","host":"h2"}]})"));
    DataService service("edgeservers");
    service.reload({}, {}, [](int, const std::string&) {});
    QAbstractItemModel* model = service.model();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 2);
    DataServiceOutcomes outcomes;
    service.update(model->index(0, 0), outcomes.callback());
    service.remove(model->index(1, 0), outcomes.callback());
    service.update(model->index(1, 0), outcomes.callback());
    service.update(QModelIndex(), outcomes.callback());

    const auto requests = standin().requests();
    ASSERT_EQ(requests.size(), 2u) << "the collection URL itself is never patched or deleted";
    EXPECT_EQ(requests[1].path, "/edge/servers/a%2Fb%3Fc%23d");
    EXPECT_EQ(outcomes.calls.size(), 1u);
    EXPECT_TRUE(log_->contains("error", "DataService: remove edgeservers refused"));
}

TEST_F(DataService_peer, NamesWithoutTheirCollectionDoNothing)
{
    auto servers = vms_common::openapi::makeRepository(std::make_shared<vms_common::http::client::CurlClient>(),
                                                       std::make_unique<TableModel<EdgeServers>>());
    ClientUnitOfWork::instance().setRepository(servers, "servers");
    DataService registered("servers");
    EXPECT_EQ(registered.model(), nullptr) << "only the four collections have a table model";
    EXPECT_EQ(registered.createModel(), nullptr);

    log_->clear();
    DataService unknown("cameras");
    DataServiceOutcomes outcomes;
    EXPECT_EQ(unknown.model(), nullptr);
    EXPECT_EQ(unknown.url(), "");
    EXPECT_TRUE(unknown.isUnique("x", "name", true));
    unknown.reload({}, {}, outcomes.callback());
    unknown.clear();
    EXPECT_TRUE(outcomes.calls.empty());
    EXPECT_TRUE(standin().requests().empty());
    EXPECT_FALSE(log_->contains("cameras"));

    DataService edge("edgeservers");
    EXPECT_NE(dynamic_cast<TableModel<EdgeServers>*>(edge.model()), nullptr);
    EXPECT_EQ(edge.url(), url("/edge/servers"));
    EXPECT_EQ(DataService("edgedevices").url(), url("/edge/servers/0/devices"));
    const std::unique_ptr<QAbstractItemModel> standAlone(edge.createModel());
    ASSERT_NE(standAlone, nullptr);
    EXPECT_NE(standAlone.get(), edge.model());
    EXPECT_EQ(standAlone->index(0, 0).isValid(), false);
    EXPECT_TRUE(standAlone->insertRow(0));
    EXPECT_EQ(standAlone->index(0, 0).data(vms_common::repositories::kRoleUrl).toString().toStdString(),
              url("/edge/servers"));
    EXPECT_EQ(standAlone->index(0, 0).data(vms_common::repositories::kRoleCollectionName).toString(),
              QStringLiteral("edgeservers"));

    ClientUnitOfWork::instance().reset();
    EXPECT_EQ(edge.url(), "") << "no repository before a login";
    EXPECT_TRUE(edge.isUnique("x", "host", false));
}

TEST_F(DataService_peer, BackgroundReloadDeliversOnTheUiThread)
{
    views_test::PostedFunctions posted;
    ASSERT_TRUE(standin().script("/edge/servers", 200, kDataServiceTwoServers));
    DataService service("edgeservers");
    DataServiceOutcomes outcomes;
    service.reloadAsync({{"host", "a"}}, {}, outcomes.callback());
    EXPECT_TRUE(outcomes.calls.empty()) << "it returns at once";
    ASSERT_TRUE(waitFor([&] { return !outcomes.calls.empty(); }));
    EXPECT_EQ(outcomes.calls[0].status, 0);
    EXPECT_EQ(service.model()->rowCount(), 2);
    EXPECT_GE(posted.ran(), 1);
    EXPECT_NE(logLine("info", "reload edgeservers"), "");
    EXPECT_EQ(standin().requests().at(0).path, "/edge/servers?offset=0&limit=10000&host=%2Aa%2A");
}

// The repository's own success flag decides, also for a 401 whose error record says code 0.
TEST_F(DataService_peer, BackgroundFailuresEmptyTheModelAndReachTheCallback)
{
    views_test::PostedFunctions posted;
    struct Case {
        int status;
        const char* body;
        int reported;
    };
    const Case cases[] = {
        {401, R"({"status":401,"code":0,"name":"Unauthorized","message":"who"})", 401},
        {401, R"({"status":401,"code":200,"name":"Unauthorized","message":"who"})", 401},
        // No error record: a failure all the same.
        {500, "", DataService::kNoErrorRecord},
    };
    DataService service("edgeservers");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_NE(loadTwoServers(), nullptr);
        log_->clear();
        ASSERT_TRUE(standin().script("/edge/servers", c.status, c.body));
        ASSERT_TRUE(standin().script("/edge/servers/12", c.status, c.body));
        DataServiceOutcomes outcomes;
        service.removeAsync(service.model()->index(0, 0), outcomes.callback());
        service.reloadAsync({}, {}, outcomes.callback());
        ASSERT_TRUE(waitFor([&] { return outcomes.calls.size() == 2; }));
        EXPECT_EQ(outcomes.calls[0].status, c.reported);
        EXPECT_EQ(outcomes.calls[1].status, c.reported);
        EXPECT_EQ(service.model()->rowCount(), 0);
        EXPECT_NE(logLine("error", "remove edgeservers"), "");
        EXPECT_NE(logLine("error", "reload edgeservers"), "");
        EXPECT_EQ(logLine("info", "remove edgeservers"), "");
    }
}

TEST_F(DataService_peer, BackgroundOutcomesWithoutAPosterAreDropped)
{
    ASSERT_NE(loadTwoServers(), nullptr);
    DataService service("edgeservers");
    DataServiceOutcomes outcomes;
    service.reloadAsync({}, {}, outcomes.callback());
    service.removeAsync(service.model()->index(0, 0), outcomes.callback());
    ASSERT_TRUE(waitFor([&] { return log_->contains("warning", "a background removal finished while no poster"); }));
    EXPECT_TRUE(log_->contains("warning", "a background reload finished while no poster"));
    QApplication::processEvents();
    EXPECT_TRUE(outcomes.calls.empty());
    EXPECT_EQ(service.model()->rowCount(), 2) << "nothing reached the model";
}

TEST_F(DataService_peer, ALaterLoginDropsTheOutcome)
{
    views_test::PostedFunctions posted;
    ASSERT_NE(loadTwoServers(), nullptr);
    ASSERT_TRUE(standin().script("/edge/servers", 200, kDataServiceTwoServers, "{}", 300));
    DataService service("edgeservers");
    DataServiceOutcomes outcomes;
    log_->clear();
    const size_t before = standin().requests().size();
    service.reloadAsync({}, {}, outcomes.callback());
    // The request is under way when a new login replaces the repository; the old one finishes it first.
    ASSERT_TRUE(waitFor([&] { return standin().requests().size() > before; }));
    collections_->loginAgain();
    ASSERT_TRUE(waitFor([&] { return log_->contains("warning", "reload edgeservers ended after another login"); }));
    QApplication::processEvents();
    EXPECT_TRUE(outcomes.calls.empty());
    ASSERT_NE(service.model(), nullptr);
    EXPECT_EQ(service.model()->rowCount(), 0) << "the new login's model took nothing of the old request";
    EXPECT_EQ(logLine("info", "reload edgeservers"), "");
}

// Background reloads and removals complete on "RepositoryReloadAsync" while the UI thread keeps resetting
// and refilling the table model (run under the thread sanitizer by the developer).
TEST_F(DataService_peer, BackgroundWorkWhileTheUiResetsTheModel)
{
    views_test::PostedFunctions posted;
    ASSERT_NE(loadTwoServers(), nullptr);
    ASSERT_TRUE(standin().script("/edge/servers/12", 204, ""));
    DataService service("edgeservers");
    DataServiceOutcomes outcomes;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        service.reloadAsync({}, {}, outcomes.callback());
        if (service.model()->rowCount() > 0) {
            service.removeAsync(service.model()->index(0, 0), outcomes.callback());
        } else {
            service.reload({}, {}, outcomes.callback());
        }
        service.clear();
        QApplication::processEvents();
    }
    ASSERT_TRUE(waitFor([&] { return outcomes.calls.size() == 2 * kRounds; }));
    for (const auto& call : outcomes.calls) {
        EXPECT_EQ(call.status, 0);
    }
    ASSERT_TRUE(waitFor([&] { return service.model()->rowCount() == 2; }));
}
