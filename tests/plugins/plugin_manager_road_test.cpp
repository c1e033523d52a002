// The plugins page with its settings form against our plug-in manager stand-in
// (tests/peers/plugin_manager_standin.py over TLS): "Lights" through the page on a free port and, inside a
// network namespace, on the login's own port 443; "Rogue" straight into the form. Requests are checked in
// the stand-in's log.
#include "client/plugins/page/tfo_plugin_settings.h"
#include "client/plugins/page/tfo_plugins.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/controls/custom_label.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/datetime/date_time.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/plugins/plugins_test_app.h"

#include "ui_plugin_settings_form.h"
#include "ui_plugins_page.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using PmrRecorded = vexor::test::HttpStandin::Recorded;

// Runs the posted functions (object message 112) on this thread's event loop.
class PmrPoster : public MessagePoster {
public:
    PmrPoster() { setMessagePoster(this); }
    ~PmrPoster() override { setMessagePoster(nullptr); }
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

struct PmrConfig : IPluginConfigCtrl {
    void setChanged(bool value) override { changed = value; }
    bool isChanged() const override { return changed; }
    bool changed = false;
};

struct PmrMacros : IPluginCalendarMacroCtrl {
    void editServerMacro(int, const std::string&) override {}
    void editViewerMacro(int, const std::string&) override {}
};

bool pmrWait(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 30000);
}

// Reads the "Lights" tree into the form and waits until it is there and the client's connection is up; the
// connection's subscription stays in `connection` for as long as the caller keeps it.
bool pmrReadLights(kova::PluginApi& api, TfoPluginSettings& form, kova::PluginApi::Subscription& connection)
{
    auto connected = std::make_shared<bool>(false);
    connection = api.subscribeConnection([connected](bool up) { *connected = up; });
    auto read = std::make_shared<bool>(false);
    api.getPluginSettings(kova::pluginPath("Lights", "getsettings"),
                          [&form, read](const reflect::PluginSettings& tree) {
                              form.setSettings("Lights", tree);
                              *read = true;
                          });
    return pmrWait([&] { return *read && *connected; });
}

// The stand-in over TLS with the throw-away CA trusted and a password login at 127.0.0.1.
struct PmrSite {
    explicit PmrSite(uint16_t port)
    {
        ok = vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost");
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
        vexor::test::HttpStandin::Options options;
        options.certificate = certificates.file("server.pem");
        options.key = certificates.file("server.key");
        options.port = port;
        options.script = "plugin_manager_standin.py";
        standin = std::make_unique<vexor::test::HttpStandin>(options);
        ok = ok && standin->ok();
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.host = "127.0.0.1";
            record.userName = "operator";
            record.credential = crypto::encrypt("pw").value_or("");
            record.token.clear();
        });
    }
    ~PmrSite() { CurrentLogin::instance().reset(); }
    std::vector<PmrRecorded> requests()
    {
        std::vector<PmrRecorded> result;
        for (const PmrRecorded& request : standin->requests()) {
            if (request.path.rfind("/_", 0) != 0) {
                result.push_back(request);
            }
        }
        return result;
    }

    vexor::test::TempDir certificates;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::unique_ptr<vexor::test::HttpStandin> standin;
    bool ok = false;
};

template <typename T>
T* pmrField(QWidget* form, const char* name)
{
    return form->findChild<T*>(QString::fromUtf8(name));
}

// The road of a settings change through the page: list, select "Lights", edit one setting of each of its
// groups, save (group 7 is refused), answer the button's prompt with No (the tree is read again), and
// switch the lamp twice by its button. The report names each step's outcome; port 0 takes the login's
// port, the plug-in manager's own 443.
std::string pmrLightsRoad(uint16_t port)
{
    plugins_test::application();
    PmrPoster poster;
    PmrSite site(port);
    if (!site.ok) {
        return "no stand-in";
    }
    const uint16_t clientPort = port == 0 ? site.standin->port() : kova::CommandClient::kPort;
    vexor::test::ScopedLogCapture log;
    std::ostringstream report;
    PmrConfig config;
    PmrMacros macros;
    TfoPlugins::SettingsFactory factory = [](kova::PluginApi& api, IPluginConfigCtrl& ctrl) {
        return std::unique_ptr<ITfoPluginSettings>(std::make_unique<TfoPluginSettings>(api, ctrl));
    };
    {
        TfoPlugins page(config, macros, factory, clientPort);
        auto* form = dynamic_cast<TfoPluginSettings*>(page.settingsForm());
        if (form == nullptr) {
            return "no settings form";
        }
        page.resize(1200, 900);
        page.show();
        report << "listed=" << pmrWait([&] { return page.model().rowCount() == 3; }) << ";";
        QTableView* installed = page.form()->installedPlugins;
        installed->setCurrentIndex(page.model().index(0, 1));
        report << "shown=" << pmrWait([&] { return pmrField<QLineEdit>(form, "label") != nullptr; }) << ";";
        report << "tabs=" << page.form()->tabs->count() << ";";
        report << "groups=" << form->form()->lbGroupList->model()->rowCount() << ";";

        pmrField<QLineEdit>(form, "label")->setText("a b&c");
        pmrField<QLineEdit>(form, "interval")->setText("9");
        report << "changed=" << config.changed << ";";
        int answered = -1;
        form->save([&](bool accepted) { answered = accepted ? 1 : 0; });
        report << "saved=" << pmrWait([&] { return answered >= 0; }) << "/" << answered << ";";
        report << "pending=";
        for (const auto& [group, values] : form->pendingChanges().groups) {
            report << group << ":" << values.size() << " ";
        }
        report << ";refusalLogged=" << log->contains("error", "groupId") << log->contains("error", "7") << ";";

        int prompts = 0;
        form->askSave = [&] {
            ++prompts;
            return int(QMessageBox::No);
        };
        pmrField<QPushButton>(form, "toggle")->click();
        report << "prompts=" << prompts << ";";
        report << "reverted=" << pmrWait([&] {
            QLineEdit* label = pmrField<QLineEdit>(form, "label");
            return !config.changed && label != nullptr && label->text() == "a b&c";
        }) << ";";
        report << "pendingAfterRevert=" << form->pendingChanges().groups.size() << ";";
        // The first switch's notifications may meet the rebuilt form or the old one; the second's decide.
        pmrWait([&] { return form->statusLabel() != nullptr && form->statusLabel()->text() == "lamp on"; });
        pmrField<QPushButton>(form, "toggle")->click();
        report << "lampOff=" << pmrWait([&] {
            return form->statusLabel() != nullptr && form->statusLabel()->text() == "lamp off" &&
                   !pmrField<QPushButton>(form, "Calibrate")->isEnabled();
        }) << ";";
        report << "statusColour=" << form->statusLabel()->palette().color(QPalette::WindowText).name().toStdString()
               << ";prompts=" << prompts << ";";
        page.hide();
    }

    std::string posts;
    bool sameHost = true;
    bool basic = true;
    bool closeOnlyOnGets = true;
    for (const PmrRecorded& request : site.requests()) {
        sameHost = sameHost && request.header("Host").rfind("127.0.0.1", 0) == 0;
        basic = basic && request.header("Authorization") == "Basic b3BlcmF0b3I6cHc=";  // operator:pw
        const bool get = request.path.rfind("/kovamanager/", 0) == 0 || request.path == "/plugins";
        closeOnlyOnGets = closeOnlyOnGets && (request.header("Connection") == "close") == get;
        if (request.method == "POST") {
            posts += request.path + " " + request.body + ";";
        }
    }
    report << "posts=" << posts << "sameHost=" << sameHost << ";basic=" << basic
           << ";closeOnlyOnGets=" << closeOnlyOnGets << ";state=" << site.standin->state();
    return report.str();
}

const char* const kPmrRoad =
    "listed=1;shown=1;tabs=1;groups=2;changed=1;saved=1/0;pending=7:1 ;refusalLogged=11;prompts=1;reverted=1;"
    "pendingAfterRevert=0;lampOff=1;statusColour=#ff0000;prompts=1;"
    "posts=/plugins/Lights/updatesettings groupid=3&label=a%20b%26c;/plugins/Lights/updatesettings groupid=7&"
    "interval=9;sameHost=1;basic=1;closeOnlyOnGets=1;state=";

TEST(PluginManagerRoad_peer, LightsThroughThePageOnAFreePort)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    const std::string road = pmrLightsRoad(0);
    EXPECT_EQ(road.substr(0, road.find("state=") + 6), kPmrRoad) << road;
    EXPECT_NE(road.find(R"("label": "a b&c")"), std::string::npos) << "group 3 applied: " << road;
    EXPECT_NE(road.find(R"("7": {"interval": "5"})"), std::string::npos) << "group 7 kept: " << road;
}

TEST(PluginManagerRoad_peer_netns, LightsThroughThePageOnTheLoginsPort443)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    const auto run = vexor::test::runInNetworkNamespace([] { return pmrLightsRoad(443); }, 300s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text.substr(0, run.text.find("state=") + 6), kPmrRoad) << run.text;
}

TEST(PluginManagerRoad_peer, AReloadWithPendingChangesAsksFirst)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    plugins_test::application();
    PmrPoster poster;
    PmrSite site(0);
    ASSERT_TRUE(site.ok);
    PmrConfig config;
    kova::PluginApi api(site.standin->port());
    {
        TfoPluginSettings form(api, config);
        kova::PluginApi::Subscription connection;
        ASSERT_TRUE(pmrReadLights(api, form, connection));
        struct Case {
            int answer;
            const char* typed;
            const char* shownAfter;  // the label after the reload
        };
        for (const Case& c : {Case{QMessageBox::No, "dropped", "Hall"}, Case{QMessageBox::Yes, "kept", "kept"}}) {
            pmrField<QLineEdit>(&form, "label")->setText(c.typed);
            ASSERT_TRUE(config.changed);
            int prompts = 0;
            form.askSave = [&] {
                ++prompts;
                return c.answer;
            };
            api.executeRpc("/plugins/Lights/rpc?command=reload");
            ASSERT_TRUE(pmrWait([&] {
                QLineEdit* label = pmrField<QLineEdit>(&form, "label");
                return label != nullptr && label->text() == c.shownAfter && !config.changed;
            })) << c.typed
                << ": the label shows \""
                << (pmrField<QLineEdit>(&form, "label") != nullptr
                        ? pmrField<QLineEdit>(&form, "label")->text().toStdString()
                        : std::string("(none)"))
                << "\", changed " << config.changed << ", asked " << prompts << " times, " << site.requests().size()
                << " requests at the stand-in";
            EXPECT_EQ(prompts, 1) << c.typed;
            EXPECT_TRUE(form.pendingChanges().groups.empty()) << c.typed;
        }
    }
    std::vector<std::string> posts;
    for (const PmrRecorded& request : site.requests()) {
        if (request.method == "POST") {
            posts.push_back(request.body);
        }
    }
    EXPECT_EQ(posts, std::vector<std::string>{"groupid=3&label=kept"}) << "No drops the change, Yes sends it first";
}

// The form alone holds the push channel here: reading its tree again must leave the stream open, or what
// the plug-in pushes before a new stream is open never arrives.
TEST(PluginManagerRoad_peer, ATreeReadAgainKeepsThePushChannelOpen)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    plugins_test::application();
    PmrPoster poster;
    PmrSite site(0);
    ASSERT_TRUE(site.ok);
    PmrConfig config;
    kova::PluginApi api(site.standin->port());
    {
        TfoPluginSettings form(api, config);
        kova::PluginApi::Subscription connection;
        ASSERT_TRUE(pmrReadLights(api, form, connection));
        for (const char* status : {"lamp on", "lamp off"}) {
            pmrField<QLineEdit>(&form, "label")->setText("typed");
            form.revert();
            ASSERT_TRUE(pmrWait([&] {
                QLineEdit* label = pmrField<QLineEdit>(&form, "label");
                return label != nullptr && label->text() == "Hall" && !config.changed;
            })) << status;
            // At once after the new tree is shown: a plug-in pushes whenever it likes.
            ASSERT_EQ(site.standin->push(std::string(R"(<result><notifications><notification sender="Lights" )") +
                                         R"(type="status" message=")" + status + R"(" color="#00ff00"/>)" +
                                         "</notifications></result>"),
                      1)
                << status << ": no stream was open to the form";
            ASSERT_TRUE(pmrWait([&] { return form.statusLabel() != nullptr && form.statusLabel()->text() == status; }))
                << status;
        }
    }
    int streams = 0;
    for (const PmrRecorded& request : site.requests()) {
        streams += request.path == "/command?command=notifications" ? 1 : 0;
    }
    EXPECT_EQ(streams, 1) << "the form's push channel was opened again";
}

TEST(PluginManagerRoad_peer, FormAndClientDestroyedWithRequestsQueuedAndNotificationsArriving)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    plugins_test::application();
    PmrPoster poster;
    PmrSite site(0);
    ASSERT_TRUE(site.ok);
    PmrConfig config;
    for (int round = 0; round < 3; ++round) {
        auto api = std::make_unique<kova::PluginApi>(site.standin->port());
        auto form = std::make_unique<TfoPluginSettings>(*api, config);
        kova::PluginApi::Subscription connection;
        ASSERT_TRUE(pmrReadLights(*api, *form, connection));
        // Every switch pushes two notifications; the saves and reads queue behind the switches.
        int statuses = 0;
        kova::PluginApi::Subscription counter =
            api->subscribeNotifications([&](const reflect::Notification&) { ++statuses; });
        for (int i = 0; i < 10; ++i) {
            api->executeRpc("/plugins/Lights/rpc?command=toggle");
            pmrField<QLineEdit>(form.get(), "label")->setText(QString("x%1").arg(i));
            form->save(nullptr);
            form->revert();
        }
        ASSERT_TRUE(pmrWait([&] { return statuses > 0; })) << "destroyed while notifications arrive";
        form.reset();
        counter.reset();
        connection.reset();
        api.reset();
        QCoreApplication::processEvents();  // whatever was posted for them finds them gone
    }
}

TEST(PluginManagerRoad_peer, TheCalendarPluginKeepsEventsUnderTheirIds)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    plugins_test::application();
    PmrPoster poster;
    PmrSite site(0);
    ASSERT_TRUE(site.ok);
    kova::PluginApi api(site.standin->port());
    vms_common::kova_core::plugin::Event event;
    event.startDayCount = kova::TDateTime("2024-05-31 10:00:00").value();
    event.endDayCount = kova::TDateTime("2024-05-31 11:00:00").value();
    event.rule.frequency = "weekly";
    event.rule.pattern = "2,4";
    event.rule.interval = 1;
    int answered = 0;
    int refused = 0;
    auto ok = [&] { ++answered; };
    auto no = [&](int) {
        ++answered;
        ++refused;
    };
    auto read = [&] {
        std::vector<std::string> shown;
        bool done = false;
        api.getCalendar(
            "/plugins/voverir/getcalendar",
            [&](const vms_common::kova_core::plugin::Calendar& calendar) {
                for (const auto& e : calendar.events) {
                    shown.push_back(std::to_string(e.id) + ":" + e.summary);
                }
                done = true;
            },
            [&](int) { done = true; });
        EXPECT_TRUE(pmrWait([&] { return done; }));
        return shown;
    };
    event.summary = "Doors & gates";
    api.postCalendarEvent("/plugins/voverir/addevent", event, ok, no);
    event.summary = "Lights";
    api.postCalendarEvent("/plugins/voverir/addevent", event, ok, no);
    EXPECT_EQ(read(), (std::vector<std::string>{"1:Doors & gates", "2:Lights"}));
    event.id = 2;
    event.summary = "Lights out";
    api.postCalendarEvent("/plugins/voverir/updateevent", event, ok, no);
    event.id = 1;
    api.postCalendarEvent("/plugins/voverir/deleteevent", event, ok, no);
    event.id = 7;
    api.postCalendarEvent("/plugins/voverir/deleteevent", event, ok, no);
    EXPECT_EQ(read(), (std::vector<std::string>{"2:Lights out"}));
    EXPECT_EQ(answered, 5);
    EXPECT_EQ(refused, 1) << "an unknown id is refused";
}

TEST(PluginSettingsSave_peer, AnEditMadeWhileItsGroupIsBeingSavedStaysPending)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    plugins_test::application();
    PmrPoster poster;
    vexor::test::TempDir certificates;
    ASSERT_TRUE(vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost"));
    vexor::test::ScopedEnv trust("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
    vexor::test::HttpStandin::Options options;
    options.certificate = certificates.file("server.pem");
    options.key = certificates.file("server.key");
    vexor::test::HttpStandin standin(options);
    ASSERT_TRUE(standin.ok());
    // The answer comes late enough for the operator's next keystroke to land before it.
    ASSERT_TRUE(standin.script("/plugins/Lights/updatesettings", 200, "<result/>", "{}", 1500));
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.host = "127.0.0.1";
        record.userName = "operator";
        record.credential = crypto::encrypt("pw").value_or("");
    });
    PmrConfig config;
    {
        kova::PluginApi api(standin.port());
        TfoPluginSettings form(api, config);
        reflect::PluginSettings tree;
        tree.groups.resize(1);
        tree.groups[0].id = 3;
        tree.groups[0].subgroups.resize(1);
        reflect::PluginSetting label;
        label.name = "label";
        label.type = "string";
        label.show = label.enable = true;
        tree.groups[0].subgroups[0].settings.push_back(label);
        form.setSettings("Lights", tree);
        QLineEdit* edit = pmrField<QLineEdit>(&form, "label");
        ASSERT_NE(edit, nullptr);
        edit->setText("first");
        bool answered = false;
        form.save([&](bool) { answered = true; });
        edit->setText("second");  // before the answer
        ASSERT_TRUE(pmrWait([&] { return answered; }));
        ASSERT_EQ(form.pendingChanges().groups.count(3), 1u) << "the accepted save was of the older text";
        EXPECT_EQ(form.pendingChanges().groups.at(3).at("label"), "second");
        EXPECT_TRUE(config.changed);
    }
    CurrentLogin::instance().reset();
}

TEST(PluginManagerRoad_peer, RogueChangesNothingAndCrashesNothing)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    plugins_test::application();
    PmrPoster poster;
    PmrSite site(0);
    ASSERT_TRUE(site.ok);
    const std::string stateBefore = site.standin->state();
    PmrConfig config;
    {
        kova::PluginApi api(site.standin->port());
        TfoPluginSettings form(api, config);
        int errors = 0;
        bool connected = false;
        kova::PluginApi::Subscription connection = api.subscribeConnection([&](bool up) { connected = up; });
        api.getPlugin(
            9, [](const reflect::PluginResult&) {}, [&](int) { ++errors; });
        bool read = false;
        api.getPluginSettings(kova::pluginPath("Rogue", "getsettings"), [&](const reflect::PluginSettings& tree) {
            form.setSettings("Rogue", tree);
            read = true;
        });
        ASSERT_TRUE(pmrWait([&] { return read; }));
        EXPECT_EQ(form.form()->lbGroupList->model()->index(0, 0).data().toString(), "<h1>Rogue</h1>");
        for (QLabel* label : form.findChildren<QLabel*>()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
        // The push channel is open before the flood is asked for, so that its parts reach the form.
        ASSERT_TRUE(pmrWait([&] { return connected; }));
        // Each button's command once; those that leave the host are refused before any request.
        for (const char* name : {"far", "authority", "up", "deep", "errorcode", "flood"}) {
            QPushButton* button = pmrField<QPushButton>(&form, name);
            ASSERT_NE(button, nullptr) << name;
            button->click();
        }
        // The flood's 20 MiB part is dropped unread; the notification after it arrives.
        ASSERT_TRUE(pmrWait([&] { return form.statusLabel()->text() == "<b>owned</b>"; }));
        EXPECT_EQ(form.statusLabel()->palette().color(QPalette::WindowText).name(), "#bbbbbb")
            << "a colour the label cannot hold is not pasted into its style sheet";
        bool failed = false;
        api.getPlugin(
            99, [&](const reflect::PluginResult&) {}, [&](int code) { failed = code == 200; });
        ASSERT_TRUE(pmrWait([&] { return failed; })) << "errorcode 3 is an error of status 200";
        EXPECT_EQ(errors, 0);
    }
    std::vector<std::string> paths;
    for (const PmrRecorded& request : site.requests()) {
        EXPECT_EQ(request.header("Host").rfind("127.0.0.1", 0), 0u) << request.path;
        if (request.path.rfind("/command", 0) != 0) {
            paths.push_back(request.path);
        }
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/kovamanager/installedplugins?plugin=true&id=9",
                                               "/plugins/Rogue/getsettings", "/x", "/plugins/Rogue/deep",
                                               "/plugins/Rogue/errorcode", "/plugins/Rogue/rpc?command=flood",
                                               "/kovamanager/installedplugins?plugin=true&id=99"}))
        << "\"../x\" stays on the host; the scheme and the authority never leave the client";
    EXPECT_EQ(site.standin->state(), stateBefore) << "Rogue changed nothing";
}

}  // namespace
