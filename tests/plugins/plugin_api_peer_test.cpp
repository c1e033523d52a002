#include "client/plugins/plugin_api.h"

#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/base/function_event_receiver.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/datetime/date_time.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/event_wait.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/time_zone_fixture.h"
#include "tests/peers/http_peers.h"
#include "tests/plugins/plugins_test_app.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Recorded = vexor::test::HttpStandin::Recorded;

// Runs the posted functions (object message 112) on this thread's event loop.
class UiPoster : public MessagePoster {
public:
    UiPoster() { setMessagePoster(this); }
    ~UiPoster() override { setMessagePoster(nullptr); }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        if (code != 112 || object == nullptr) {
            return false;
        }
        return postFunction(&receiver_, [object] { (*static_cast<const std::function<void()>*>(object.get()))(); });
    }

private:
    FunctionEventReceiver<QObject> receiver_;
};

// Processes events until the condition holds (a generous bound against a hung peer).
bool waitFor(const std::function<bool()>& done, int boundMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs) {
            return false;
        }
        vexor::test::handleEventsOrSleep(50);
    }
    return true;
}

class PluginApi_peer : public testing::Test {
protected:
    void SetUp() override
    {
        plugins_test::application();
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        ASSERT_TRUE(vexor::test::makeTestCertificates(dir_.path(), "IP:127.0.0.1,DNS:localhost"));
        trust_ = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", dir_.file("ca.pem").c_str());
        vexor::test::HttpStandin::Options options;
        options.certificate = dir_.file("server.pem");
        options.key = dir_.file("server.key");
        standin_ = std::make_unique<vexor::test::HttpStandin>(options);
        ASSERT_TRUE(standin_->ok());
        login("operator", "pa:ss", "");
    }
    void TearDown() override { CurrentLogin::instance().reset(); }

    static void login(const std::string& user, const std::string& password, const std::string& token)
    {
        CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
            record.host = "127.0.0.1";
            record.userName = user;
            record.credential = crypto::encrypt(password).value_or("");
            record.token = token;
        });
    }
    // The stand-in's requests other than its own control requests.
    std::vector<Recorded> requests()
    {
        std::vector<Recorded> result;
        for (const Recorded& request : standin_->requests()) {
            if (request.path.rfind("/_", 0) != 0) {
                result.push_back(request);
            }
        }
        return result;
    }
    // Makes a request that records its completion and waits for it: the calls before it are answered.
    void drain(kova::PluginApi& api)
    {
        bool done = false;
        api.getPlugin(
            0, [&](const reflect::PluginResult&) { done = true; }, [&](int) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; })) << logText();
    }
    std::string logText()
    {
        std::string text;
        for (const auto& line : log_->lines()) {
            text += line.kind + ": " + line.text + "\n";
        }
        return text;
    }

    vexor::test::TempDir dir_;
    std::unique_ptr<vexor::test::ScopedEnv> trust_;
    std::unique_ptr<vexor::test::HttpStandin> standin_;
    UiPoster poster_;
    vexor::test::ScopedLogCapture log_;
};

TEST_F(PluginApi_peer, PathsOfOneResourceGiveOneUrlWithBasicCredentialsAndConnectionClose)
{
    ASSERT_TRUE(standin_->script("/plugins", 200, R"(<pluginlist><plugin name="Lights"/></pluginlist>)"));
    kova::PluginApi api(standin_->port());
    std::vector<std::string> names;
    for (const char* path : {"plugins", "/plugins", "/plugins/"}) {
        api.get<false, reflect::PluginList>(
            path, [&](const reflect::PluginList& list) { names.push_back(list.pluginlist.at(0).name); },
            [&](int code) { names.push_back("error " + std::to_string(code)); });
    }
    ASSERT_TRUE(waitFor([&] { return names.size() == 3; }));
    EXPECT_EQ(names, std::vector<std::string>(3, "Lights"));
    const std::vector<Recorded> sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    for (const Recorded& request : sent) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/plugins");
        EXPECT_EQ(request.header("Authorization"), "Basic b3BlcmF0b3I6cGE6c3M=");  // operator:pa:ss
        EXPECT_EQ(request.header("Connection"), "close");
    }
}

TEST_F(PluginApi_peer, TokenLoginSendsTheBearerTokenAndNoPassword)
{
    login("operator", "pa:ss", "tok-123");
    kova::PluginApi api(standin_->port());
    api.enablePlugin(false, -5);
    api.executeRpc("/plugins/Lights/rpc?x=1");
    drain(api);
    const std::vector<Recorded> sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].path, "/kovamanager/installedplugins?enable=false&id=-5");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok-123");
    EXPECT_EQ(sent[0].header("Connection"), "close");
    EXPECT_EQ(sent[1].path, "/plugins/Lights/rpc?x=1");
    EXPECT_EQ(sent[1].header("Connection"), "") << "only the get family closes the connection";
    EXPECT_EQ(sent[2].path, "/kovamanager/installedplugins?plugin=true&id=0");
}

TEST_F(PluginApi_peer, CheckedRepliesGoToOnResultOnlyWithAResultAndNoErrorCode)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
        int expectedError;  // -1: onResult
    };
    const Case cases[] = {
        {"plain result", 200, R"(<result><plugin name="Lights" settingspath="/plugins/Lights/getsettings"/></result>)",
         -1},
        {"error code 0", 200, R"(<result errorcode="0"><plugin name="Lights"/></result>)", -1},
        {"error code 3", 200, R"(<result errorcode="3"><plugin name="Lights"/></result>)", 200},
        {"no result", 200, R"(<other><plugin name="Lights"/></other>)", 200},
        {"not XML", 200, "this is not xml", 200},
        {"empty body", 200, "", 200},
        {"not found", 404, "<result/>", 404},
    };
    kova::PluginApi api(standin_->port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(standin_->script("/kovamanager/installedplugins", c.status, c.body));
        int error = -2;
        std::string name;
        api.getPlugin(
            7, [&](const reflect::PluginResult& result) { error = -1, name = result.plugin.name; },
            [&](int code) { error = code; });
        ASSERT_TRUE(waitFor([&] { return error != -2; }));
        EXPECT_EQ(error, c.expectedError);
        if (c.expectedError == -1) {
            EXPECT_EQ(name, "Lights");
        }
    }
}

TEST_F(PluginApi_peer, FailuresOfTheListRequestsAreLoggedWithTheirCode)
{
    ASSERT_TRUE(standin_->script("/kovamanager/installedplugins", 200, R"(<result errorcode="3"/>)"));
    ASSERT_TRUE(standin_->script("/plugins", 503, "busy"));
    kova::PluginApi api(standin_->port());
    bool called = false;
    api.getInstalledPlugins([&](const InstalledPluginList&) { called = true; });
    api.getPluginList([&](const reflect::PluginList&) { called = true; });
    drain(api);
    EXPECT_FALSE(called);
    EXPECT_TRUE(log_->contains("error", "cmd: getInstalledPlugins, status: 200"));
    EXPECT_TRUE(log_->contains("error", "cmd: getPluginList, status: 503"));
    EXPECT_TRUE(log_->contains("error", "/plugins, status: 503"));
}

TEST_F(PluginApi_peer, InstalledPluginsAreReadFromTheResult)
{
    ASSERT_TRUE(standin_->script("/kovamanager/installedplugins", 200,
                                 R"(<result><installedplugins><p id="3" name="Lights" enabled="true"/>)"
                                 R"(<p id="4" name="voverir" required="true"/></installedplugins></result>)"));
    kova::PluginApi api(standin_->port());
    InstalledPluginList got;
    bool called = false;
    api.getInstalledPlugins([&](const InstalledPluginList& list) { got = list, called = true; });
    ASSERT_TRUE(waitFor([&] { return called; }));
    ASSERT_EQ(got.installedplugins.size(), 2u);
    EXPECT_EQ(got.installedplugins[0].id, 3);
    EXPECT_TRUE(got.installedplugins[0].enabled);
    EXPECT_TRUE(got.installedplugins[1].required);
    EXPECT_TRUE(log_->contains("info", "/kovamanager/installedplugins, status: 200"));
}

TEST_F(PluginApi_peer, ThreeCallsAreAnsweredInCallOrderWhenTheFirstIsSlow)
{
    ASSERT_TRUE(standin_->script("/slow", 200, "<pluginlist><plugin name=\"slow\"/></pluginlist>", "{}", 2000));
    ASSERT_TRUE(standin_->script("/fast", 200, "<pluginlist><plugin name=\"fast\"/></pluginlist>"));
    kova::PluginApi api(standin_->port());
    std::vector<std::string> order;
    auto record = [&](const reflect::PluginList& list) { order.push_back(list.pluginlist.at(0).name); };
    auto fail = [&](int code) { order.push_back("error " + std::to_string(code)); };
    api.get<false, reflect::PluginList>("/slow", record, fail);
    api.get<false, reflect::PluginList>("/fast", record, fail);
    api.get<false, reflect::PluginList>("/missing", record, fail);
    ASSERT_TRUE(waitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"slow", "fast", "error 404"}));
}

TEST_F(PluginApi_peer, PathsThatLeaveTheLoginHostAreRefusedWithoutARequest)
{
    kova::PluginApi api(standin_->port());
    const std::string refused[] = {"https://evil.example/x",
                                   "//evil/x",
                                   "/a//b",
                                   "\\\\evil\\x",
                                   "/plugins/a b",
                                   "/plugins/a\tb",
                                   std::string("/plugins/a\0b", 12),
                                   "/plugins/x\r\nHost: evil",
                                   "javascript:alert(1)",
                                   "/" + std::string(2048, 'a')};
    std::vector<int> errors;
    for (const std::string& path : refused) {
        api.get<true, reflect::Plugin>(
            path, [&](const reflect::Plugin&) { errors.push_back(-1); }, [&](int code) { errors.push_back(code); });
    }
    drain(api);
    EXPECT_EQ(errors, std::vector<int>(std::size(refused), 0));
    const std::vector<Recorded> sent = requests();
    ASSERT_EQ(sent.size(), 1u) << "only the draining request went out";
    EXPECT_TRUE(log_->contains("error", "refused: not a path on the login host"));

    for (const std::string& accepted :
         {std::string("../x"), std::string("/plugins/Lights/cmd?a=b:c&d=/e"), "/" + std::string(2046, 'a')}) {
        EXPECT_TRUE(kova::isPluginPathAccepted(accepted)) << accepted.substr(0, 40);
    }
}

TEST_F(PluginApi_peer, UnreachableHostGivesStatusZeroOnceLogged)
{
    const uint16_t port = standin_->port();
    standin_.reset();
    kova::PluginApi api(port);
    int error = -1;
    api.getPlugin(
        1, [&](const reflect::PluginResult&) {}, [&](int code) { error = code; });
    ASSERT_TRUE(waitFor([&] { return error != -1; }));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(log_->contains("error", "?plugin=true&id=1, status: 0"));
}

TEST_F(PluginApi_peer, NoCallbackRunsOnceTheClientIsDestroyed)
{
    ASSERT_TRUE(standin_->script("/plugins", 200, "<pluginlist/>"));
    int calls = 0;
    {
        kova::PluginApi api(standin_->port());
        for (int i = 0; i < 5; ++i) {
            api.getPluginList([&](const reflect::PluginList&) { ++calls; });
        }
        // Without running the event loop, so that nothing posted is delivered before the client goes.
        QElapsedTimer timer;
        timer.start();
        while (requests().empty()) {
            ASSERT_LT(timer.elapsed(), 60000);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }  // joins the worker: whatever it answered is posted by now
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 0);
}

TEST_F(PluginApi_peer, SettingsReplyIsWrappedAndReadOnlyForStatus200)
{
    ASSERT_TRUE(standin_->script("/plugins/Lights/getsettings", 200,
                                 R"(<settings name="Lights"><group id="3" name="Main"><subgroup id="1">)"
                                 R"(<setting name="a" type="string"/><setting name="b" type="integer"/>)"
                                 R"(<setting name="c" type="list"><relatedsetting name="d"/></setting></subgroup>)"
                                 R"(</group><group id="7"/></settings>)"));
    ASSERT_TRUE(standin_->script("/plugins/Rogue/getsettings", 500, "<settings/>"));
    kova::PluginApi api(standin_->port());
    std::vector<reflect::PluginSettings> got;
    api.getPluginSettings("/plugins/Rogue/getsettings", [&](const reflect::PluginSettings& s) { got.push_back(s); });
    api.getPluginSettings("/plugins/Lights/getsettings", [&](const reflect::PluginSettings& s) { got.push_back(s); });
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    drain(api);
    ASSERT_EQ(got.size(), 1u);
    const std::vector<Recorded> sent = requests();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1].path, "/plugins/Lights/getsettings");
    EXPECT_EQ(sent[1].header("Connection"), "") << "only the get family closes the connection";
    const reflect::PluginSettings& settings = got[0];
    EXPECT_EQ(settings.name, "Lights");
    ASSERT_EQ(settings.groups.size(), 2u);
    EXPECT_EQ(settings.groups[0].id, 3);
    EXPECT_EQ(settings.groups[1].id, 7);
    ASSERT_EQ(settings.groups[0].subgroups.size(), 1u);
    const auto& list = settings.groups[0].subgroups[0].settings;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name + list[1].name + list[2].name, "abc");
    EXPECT_EQ(list[2].relatedsetting.name, "d");
    EXPECT_TRUE(list[2].relatedsetting.conditions.empty());
}

TEST_F(PluginApi_peer, UpdateSendsOnePostPerGroupInAscendingIdWithEncodedValues)
{
    ASSERT_TRUE(standin_->script("/plugins/Lights/updatesettings", 200, "<result/>"));
    kova::PluginApi api(standin_->port());
    reflect::PluginSettingsUpdate update;
    update.set(7, "zeta", "1");
    update.set(7, "alpha", "a b&c");
    update.set(3, "name with space", "x/y");
    std::vector<std::string> outcomes;
    api.postPluginSettingsUpdate(
        "/plugins/Lights/updatesettings", update, [&](int group) { outcomes.push_back("ok " + std::to_string(group)); },
        [&](int group) { outcomes.push_back("failed " + std::to_string(group)); });
    ASSERT_TRUE(waitFor([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ok 3", "ok 7"}));
    const std::vector<Recorded> sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent[0].body, "groupid=3&name with space=x%2Fy");
    EXPECT_EQ(sent[1].body, "groupid=7&alpha=a%20b%26c&zeta=1");
    EXPECT_EQ(sent[1].header("Connection"), "");

    ASSERT_TRUE(standin_->script("/plugins/Lights/updatesettings", 500, "no"));
    outcomes.clear();
    api.postPluginSettingsUpdate(
        "/plugins/Lights/updatesettings", update, [&](int group) { outcomes.push_back("ok " + std::to_string(group)); },
        [&](int group) { outcomes.push_back("failed " + std::to_string(group)); });
    api.postPluginSettingsUpdate(
        "/plugins/Lights/updatesettings", reflect::PluginSettingsUpdate(), [&](int) { outcomes.push_back("empty"); },
        [&](int) { outcomes.push_back("empty"); });
    ASSERT_TRUE(waitFor([&] { return outcomes.size() == 2; }));
    drain(api);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"failed 3", "failed 7"}));
    EXPECT_EQ(update.groups.size(), 2u) << "the caller's pending map is left to the caller";
}

class PluginCalendar_peer : public PluginApi_peer {
protected:
    void SetUp() override
    {
        PluginApi_peer::SetUp();
        // One hour ahead of UTC, for the C runtime and for ICU, whose default zone a process keeps from its
        // first use: the event times are read and written in it.
        zone_ = std::make_unique<vexor::test::ScopedTimeZone>("Etc/GMT-1");
    }
    void TearDown() override
    {
        zone_.reset();
        PluginApi_peer::TearDown();
    }
    std::unique_ptr<vexor::test::ScopedTimeZone> zone_;
};

TEST_F(PluginCalendar_peer, ReplyEventsAreReadInOrderWithLocalTimes)
{
    ASSERT_TRUE(standin_->script(
        "/plugins/voverir/getcalendar", 200,
        R"(<calendar><event><id>1</id><summary>first</summary><starttime>2024-05-31 09:00:00</starttime>)"
        R"(<endtime>2024-05-31 10:30:00</endtime><rule><frequency>weekly</frequency><pattern>2,4</pattern>)"
        R"(<interval>1</interval><until>2024-06-30 22:00:00</until><count>0</count></rule></event>)"
        R"(<event><id>2</id><starttime>not a date</starttime><rule><until></until></rule></event>)"
        R"(<event><id>3</id><rule><until>garbage</until></rule></event></calendar>)"));
    kova::PluginApi api(standin_->port());
    std::vector<vms_common::kova_core::plugin::Event> events;
    bool called = false;
    api.getCalendar(
        "/plugins/voverir/getcalendar",
        [&](const vms_common::kova_core::plugin::Calendar& calendar) { events = calendar.events, called = true; },
        [&](int) { called = true; });
    ASSERT_TRUE(waitFor([&] { return called; }));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].id, 1);
    EXPECT_EQ(events[2].id, 3);
    EXPECT_EQ(kova::TDateTime(events[0].startDayCount).format("yyyy-mm-dd hh:nn:ss"), "2024-05-31 10:00:00");
    EXPECT_EQ(kova::TDateTime(events[0].endDayCount).format("yyyy-mm-dd hh:nn:ss"), "2024-05-31 11:30:00");
    EXPECT_EQ(kova::TDateTime(events[0].rule.untilDayCount).format("yyyy-mm-dd hh:nn:ss"), "2024-06-30 23:00:00");
    EXPECT_EQ(events[0].rule.pattern, "2,4");
    EXPECT_EQ(events[1].startDayCount, 0);
    EXPECT_EQ(events[1].rule.untilDayCount, 0);
    EXPECT_EQ(events[2].rule.untilDayCount, 0);
    EXPECT_EQ(requests().at(0).header("Connection"), "");
}

TEST_F(PluginCalendar_peer, CalendarFailuresGiveTheStatusAndA200WithoutCalendarAnEmptyOne)
{
    struct Case {
        int status;
        const char* body;
        int expected;  // -1: an empty calendar
    };
    const Case cases[] = {{500, "<calendar/>", 500}, {200, "not xml", -1}, {200, "<other><event/></other>", -1}};
    kova::PluginApi api(standin_->port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_TRUE(standin_->script("/plugins/voverir/getcalendar", c.status, c.body));
        int outcome = -2;
        api.getCalendar(
            "/plugins/voverir/getcalendar",
            [&](const vms_common::kova_core::plugin::Calendar& calendar) {
                outcome = calendar.events.empty() ? -1 : 1;
            },
            [&](int code) { outcome = code; });
        ASSERT_TRUE(waitFor([&] { return outcome != -2; }));
        EXPECT_EQ(outcome, c.expected);
    }
}

TEST_F(PluginCalendar_peer, EventBodiesAreSentInKeyOrderWithUtcTimesOnePostPerEvent)
{
    ASSERT_TRUE(standin_->script("/plugins/voverir/addevent", 200, "<result/>"));
    vms_common::kova_core::plugin::Event first;
    first.summary = "Doors & gates";
    first.startDayCount = kova::TDateTime("2024-05-31 10:00:00").value();
    first.endDayCount = kova::TDateTime("2024-05-31 11:00:00").value();
    first.rule.frequency = "weekly";
    first.rule.pattern = "2,4";
    first.rule.interval = 2;
    first.rule.count = 5;
    vms_common::kova_core::plugin::Event second = first;
    second.id = 12;
    second.summary = "a b";
    second.rule.untilDayCount = kova::TDateTime("2024-07-01 00:30:00").value();
    kova::PluginApi api(standin_->port());
    int successes = 0;
    std::vector<int> errors;
    api.postCalendarEvents(
        "/plugins/voverir/addevent", {first, second}, [&] { ++successes; }, [&](int code) { errors.push_back(code); });
    api.postCalendarEvents(
        "/plugins/voverir/addevent", {}, [&] { ++successes; }, [&](int code) { errors.push_back(code); });
    ASSERT_TRUE(waitFor([&] { return successes + static_cast<int>(errors.size()) == 2; }));
    drain(api);
    EXPECT_EQ(successes, 2);
    const std::vector<Recorded> sent = requests();
    ASSERT_EQ(sent.size(), 3u) << "two events, nothing for the empty list, then the draining request";
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/plugins/voverir/addevent");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent[0].body, "id=0&summary=Doors%20%26%20gates&starttime=2024-05-31 09:00:00&endtime=2024-05-31 "
                            "10:00:00&frequency=weekly&pattern=2,4&interval=2&until=0&count=5");
    EXPECT_EQ(sent[1].body, "id=12&summary=a%20b&starttime=2024-05-31 09:00:00&endtime=2024-05-31 "
                            "10:00:00&frequency=weekly&pattern=2,4&interval=2&until=2024-06-30 23:30:00&count=5");

    ASSERT_TRUE(standin_->script("/plugins/voverir/addevent", 409, "no"));
    api.postCalendarEvent(
        "/plugins/voverir/addevent", first, [&] { ++successes; }, [&](int code) { errors.push_back(code); });
    ASSERT_TRUE(waitFor([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<int>{409});
}

// The macro editors' plug-in lists read through this client: the plug-in list, then each offering plug-in's
// settings path, all on the login host.
TEST_F(PluginApi_peer, MacroEditorListsAreReadThroughThisClient)
{
    ASSERT_TRUE(standin_->script(
        "/plugins", 200,
        R"(<pluginlist><plugin name="Lights"><commandlist><command type="actions" get="/plugins/Lights/getactions"/>)"
        R"(</commandlist></plugin><plugin name="Quiet"><commandlist><command type="signals" get="/plugins/Quiet/s"/>)"
        R"(</commandlist></plugin></pluginlist>)"));
    ASSERT_TRUE(standin_->script("/plugins/Lights/getactions", 200,
                                 R"(<settings name="Lights"><group id="0"><subgroup id="0">)"
                                 R"(<setting name="lamp" type="string"/></subgroup></group></settings>)"));
    MacroPluginCtrl ctrl(std::make_unique<kova::PluginApi>(standin_->port()));
    auto handler = std::make_shared<ModelHandler>();
    handler->model = std::make_shared<PluginInfoList>();
    bool loaded = false;
    handler->onLoaded = [&] { loaded = true; };
    ctrl.requestPluginList("actions", handler);
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    ASSERT_EQ(handler->model->items.size(), 1u);
    EXPECT_EQ(handler->model->items[0].name, "Lights");
    EXPECT_EQ(handler->model->items[0].settingsPath, "/plugins/Lights/getactions");
    const std::vector<Recorded> sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].path, "/plugins");
    EXPECT_EQ(sent[1].path, "/plugins/Lights/getactions");
    cancelPluginList(*handler);
}

TEST(PluginPath, ANameIsOneSegmentBelowPlugins)
{
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"Lights", "/plugins/Lights/getsettings"}, {"a b&c", "/plugins/a%20b%26c/getsettings"},
        {"../x", "/plugins/..%2Fx/getsettings"},   {"..", "/plugins/%2E%2E/getsettings"},
        {".", "/plugins/%2E/getsettings"},         {"evil?x=1#f", "/plugins/evil%3Fx%3D1%23f/getsettings"},
        {"a\\b", "/plugins/a%5Cb/getsettings"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kova::pluginPath(c.name, "getsettings"), c.path) << c.name;
        EXPECT_TRUE(kova::isPluginPathAccepted(kova::pluginPath(c.name, "getsettings"))) << c.name;
    }
}

}  // namespace
