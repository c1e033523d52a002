// The "Plugins" page against the HTTPS stand-in, offscreen: showing lists the installed plug-ins, a
// selection builds the tabs from the plug-in's commands, the check box sends the switch and reloads the
// plug-in, notifications are filed per plug-in (the latest 20), a changed page asks once before another
// plug-in opens, saving clears the flag only when everything was accepted, and hiding lets go of it all.
// The line under the table says "Loading…" until the list came and then what failed, also when the manager
// does not answer at all.
#include "client/plugins/page/tfo_plugins.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/base/function_event_receiver.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/plugins/plugin_calendar_locale.h"
#include "tests/plugins/plugins_test_app.h"

#include "tests/common/event_wait.h"
#include "ui_plugins_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QTabBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using TfpRecorded = vexor::test::HttpStandin::Recorded;

class TfpUiPoster : public MessagePoster {
public:
    TfpUiPoster() { setMessagePoster(this); }
    ~TfpUiPoster() override { setMessagePoster(nullptr); }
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

bool tfpWaitFor(const std::function<bool()>& done, int boundMs = 60000)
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

// Records what the page asks of the settings form.
struct TfpSettingsForm : ITfoPluginSettings {
    QWidget* widget() override { return &form; }
    void setCurrentPlugin(InstalledPlugin* plugin) override { current = plugin; }
    void setSettings(const std::string& name, const reflect::PluginSettings&) override { shown.push_back(name); }
    void setNotifications(const std::vector<reflect::Notification>& list) override { notifications = list.size(); }
    void clear() override { ++clears; }
    void save(SaveDone done) override
    {
        ++saves;
        if (done) {
            done(acceptSave);
        }
    }
    void revert() override { ++reverts; }
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList*) override {}

    QWidget form;
    InstalledPlugin* current = nullptr;
    std::vector<std::string> shown;
    size_t notifications = 0;
    int clears = 0;
    int saves = 0;
    int reverts = 0;
    bool acceptSave = true;
};

struct TfpMacros : IPluginCalendarMacroCtrl {
    void editServerMacro(int, const std::string&) override {}
    void editViewerMacro(int, const std::string&) override {}
};

const char* const kTfpList = R"(<installedplugins><p id="3" name="Lights" enabled="true" version="1.2"/>)"
                             R"(<p id="4" name="voverir" version="2.0"/></installedplugins>)";

std::string tfpReply(const char* plugin)
{
    return std::string("<result>") + kTfpList + plugin + "</result>";
}

const char* const kTfpLights = R"(<plugin name="Lights" settingspath="/plugins/Lights/getsettings"><commandlist>)"
                               R"(<command type="settings"/><command type="actions"/></commandlist></plugin>)";
const char* const kTfpVoverir = R"(<plugin name="voverir" settingspath="/plugins/voverir/getsettings">)"
                                R"(<commandlist><command type="calendar"/><command type="settings"/></commandlist>)"
                                R"(</plugin>)";

class TfoPlugins_peer : public testing::Test {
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
        CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
            record.host = "127.0.0.1";
            record.userName = "admin";
            record.credential = crypto::encrypt("secret").value_or("");
        });
        ASSERT_TRUE(standin_->script("/kovamanager/installedplugins", 200, tfpReply(kTfpLights)));
        for (const char* path : {"/plugins/Lights/getsettings", "/plugins/voverir/getsettings"}) {
            ASSERT_TRUE(standin_->script(path, 200, "<result><settings/></result>"));
        }
        ASSERT_TRUE(standin_->script("/plugins/voverir/getcalendar", 200, "<calendar/>"));
        ctrl_ = std::make_unique<CtrlPlugins>(
            macros_,
            [this](kova::PluginApi&, IPluginConfigCtrl&) {
                auto form = std::make_unique<TfpSettingsForm>();
                form_ = form.get();
                return form;
            },
            standin_->port());
        ctrl_->setChangeCallback([this](bool changed) { reports_.push_back(changed); });
        page().askSave = [this] {
            ++prompts_;
            return answer_;
        };
        page().showRefusal = [this](const QString&) { ++refusals_; };
    }
    void TearDown() override
    {
        ctrl_.reset();
        CurrentLogin::instance().reset();
    }

    TfoPlugins& page() { return ctrl_->page(); }
    QTabWidget* tabs() { return page().form()->tabs; }
    std::vector<std::string> targets()
    {
        std::vector<std::string> result;
        for (const TfpRecorded& request : standin_->requests()) {
            if (request.path.rfind("/_", 0) != 0) {
                result.push_back(request.target);
            }
        }
        return result;
    }
    void showAndList()
    {
        page().resize(1138, 874);
        ctrl_->setVisible(true);
        ASSERT_TRUE(tfpWaitFor([&] { return page().model().rowCount() == 2; }));
    }
    void select(int row)
    {
        QTableView* table = page().form()->installedPlugins;
        table->selectionModel()->setCurrentIndex(page().model().index(row, 1),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    bool waitForTabs(int count)
    {
        return tfpWaitFor([&] { return tabs()->isVisible() && tabs()->count() == count; });
    }

    plugins_test::ScopedIcuLocale locale_{"en_GB"};
    vexor::test::TempDir dir_;
    std::unique_ptr<vexor::test::ScopedEnv> trust_;
    std::unique_ptr<vexor::test::HttpStandin> standin_;
    TfpUiPoster poster_;
    vexor::test::ScopedLogCapture log_;
    TfpMacros macros_;
    TfpSettingsForm* form_ = nullptr;
    std::unique_ptr<CtrlPlugins> ctrl_;
    std::vector<bool> reports_;
    int prompts_ = 0;
    int answer_ = QMessageBox::No;
    int refusals_ = 0;
};

TEST_F(TfoPlugins_peer, SelectionBuildsTheTabsOfThePluginsCommands)
{
    showAndList();
    EXPECT_TRUE(page().isSubscribedToConnection());
    EXPECT_FALSE(tabs()->isVisible()) << "no plug-in open yet";

    select(0);  // "Lights": settings and actions
    ASSERT_TRUE(waitForTabs(1));
    EXPECT_EQ(tabs()->tabText(0), "Settings");
    EXPECT_FALSE(page().calendar().isActive());
    ASSERT_TRUE(tfpWaitFor([&] { return !form_->shown.empty(); }));
    EXPECT_EQ(form_->shown.back(), "Lights");
    EXPECT_EQ(form_->current, static_cast<InstalledPlugin*>(page().model().index(0, 0).data(269).value<void*>()));

    ASSERT_TRUE(standin_->script("/kovamanager/installedplugins", 200, tfpReply(kTfpVoverir)));
    select(1);  // "voverir": calendar, then settings
    ASSERT_TRUE(waitForTabs(2));
    EXPECT_EQ(tabs()->tabText(0), "Settings");
    EXPECT_EQ(tabs()->tabText(1), "Calendar");
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_TRUE(page().calendar().isActive());
    EXPECT_EQ(prompts_, 0) << "nothing changed: no prompt";
    ASSERT_TRUE(tfpWaitFor([&] {
        const std::vector<std::string> sent = targets();
        return std::find(sent.begin(), sent.end(), "/plugins/voverir/getcalendar") != sent.end();
    })) << "the calendar is read once its tab exists";
    const std::vector<std::string> sent = targets();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "/kovamanager/installedplugins?plugin=true&id=4"), sent.end());
}

TEST_F(TfoPlugins_peer, CheckBoxSendsTheSwitchThenReloadsThePlugin)
{
    showAndList();
    const size_t before = targets().size();
    ASSERT_TRUE(page().model().setData(page().model().index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(waitForTabs(1));
    std::vector<std::string> sent = targets();
    sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "/kovamanager/installedplugins?enable=false&id=3");
    EXPECT_EQ(sent[1], "/kovamanager/installedplugins?plugin=true&id=3");
}

TEST_F(TfoPlugins_peer, ARefusedSwitchAsksForTheListAgain)
{
    showAndList();
    ASSERT_TRUE(standin_->script("/kovamanager/installedplugins", 500, "busy"));
    const size_t before = targets().size();
    ASSERT_TRUE(page().model().setData(page().model().index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    // The switch, the plug-in's record, then (on the switch's refusal) the list, so that the check box can
    // show the manager's state.
    const std::vector<std::string> expected = {"/kovamanager/installedplugins?enable=false&id=3",
                                               "/kovamanager/installedplugins?plugin=true&id=3",
                                               "/kovamanager/installedplugins"};
    std::vector<std::string> sent;
    ASSERT_TRUE(tfpWaitFor([&] {
        sent = targets();
        sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
        return sent.size() >= 3;
    }));
    EXPECT_EQ(sent, expected);
    ASSERT_TRUE(tfpWaitFor([&] { return log_->contains("error", "enablePlugin"); }));
    EXPECT_TRUE(page().status()->isVisibleTo(&page()));
    // The record asked for after the switch is refused too (the stand-in answers the path so): both are said.
    ASSERT_TRUE(tfpWaitFor([&] { return page().status()->text().count(QLatin1Char('\n')) == 1; }));
    EXPECT_EQ(page().status()->text(), "The plug-in manager did not switch \"Lights\" off (HTTP status 500).\n"
                                       "The plug-in manager did not give the record of \"Lights\" (HTTP status 500).");
}

// What the list's answer leaves on the line under the table.
struct TfpListCase {
    const char* name;
    int status;
    std::string body;
    // Empty: the line is hidden.
    const char* shown;
};

void PrintTo(const TfpListCase& c, std::ostream* out)
{
    *out << c.name;
}

class TfoPluginsList_peer : public TfoPlugins_peer, public testing::WithParamInterface<TfpListCase> {};

TEST_P(TfoPluginsList_peer, TheLineSaysLoadingThenWhatTheListsAnswerMeans)
{
    const TfpListCase& c = GetParam();
    ASSERT_TRUE(standin_->script("/kovamanager/installedplugins", c.status, c.body, "{}", 200));
    page().resize(1138, 874);
    ctrl_->setVisible(true);
    EXPECT_EQ(page().status()->text(), "Loading…") << "said before the answer came";
    EXPECT_TRUE(page().status()->isVisibleTo(&page()));
    ASSERT_TRUE(tfpWaitFor([&] { return page().status()->text() != "Loading…"; }));
    EXPECT_EQ(page().status()->text().toStdString(), c.shown);
    EXPECT_EQ(page().status()->isVisibleTo(&page()), *c.shown != '\0');
    EXPECT_EQ(page().status()->property("level").toString(),
              c.status == 200 && std::string(c.name) != "ErrorCode" ? "info" : "error");
    ctrl_->setVisible(false);
    EXPECT_FALSE(page().status()->isVisibleTo(&page())) << "a hidden page says nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TfoPluginsList_peer,
    testing::Values(TfpListCase{"Listed", 200, tfpReply(kTfpLights), ""},
                    TfpListCase{"NoneInstalled", 200, "<result><installedplugins/></result>",
                                "No plug-in is installed on the plug-in manager of 127.0.0.1."},
                    TfpListCase{"Refused", 401, "no",
                                "The plug-in manager of 127.0.0.1 did not give the list of "
                                "plug-ins (HTTP status 401). Open this page again to retry."},
                    TfpListCase{"ErrorCode", 200, "<result errorcode=\"3\"/>",
                                "The plug-in manager of 127.0.0.1 did not give the list of plug-ins (no readable "
                                "answer). Open this page again to retry."}),
    [](const testing::TestParamInfo<TfpListCase>& info) { return std::string(info.param.name); });

TEST_F(TfoPlugins_peer, AManagerThatDoesNotAnswerIsSaidOnThePage)
{
    const uint16_t closed = vexor::test::freeLoopbackPort();
    CtrlPlugins unreachable(macros_, TfoPlugins::SettingsFactory(), closed);
    unreachable.page().resize(1138, 874);
    unreachable.setVisible(true);
    EXPECT_EQ(unreachable.page().status()->text(), "Loading…");
    ASSERT_TRUE(tfpWaitFor([&] { return unreachable.page().status()->text() != "Loading…"; }));
    EXPECT_EQ(unreachable.page().status()->text().toStdString(),
              "The plug-in manager of 127.0.0.1 does not answer on port 443. Check that it runs, then open this "
              "page again.");
    EXPECT_EQ(unreachable.page().model().rowCount(), 0);
}

TEST_F(TfoPlugins_peer, ARecordOrSettingsNotGivenIsSaid)
{
    showAndList();
    EXPECT_FALSE(page().status()->isVisibleTo(&page()));
    ASSERT_TRUE(standin_->script("/plugins/Lights/getsettings", 503, "later"));
    select(0);
    ASSERT_TRUE(tfpWaitFor([&] { return page().status()->isVisibleTo(&page()); }));
    EXPECT_EQ(page().status()->text(),
              "The plug-in manager did not give the settings of \"Lights\" (HTTP status 503).");
    ASSERT_TRUE(standin_->script("/kovamanager/installedplugins", 404, "gone"));
    select(1);
    ASSERT_TRUE(tfpWaitFor([&] { return page().status()->text().contains(QStringLiteral("record")); }));
    EXPECT_EQ(page().status()->text(),
              "The plug-in manager did not give the settings of \"Lights\" (HTTP status 503).\n"
              "The plug-in manager did not give the record of \"voverir\" (HTTP status 404).");
    EXPECT_TRUE(tabs()->isHidden());
}

TEST_F(TfoPlugins_peer, NotificationsAreFiledPerPluginKeepingTheLatestTwenty)
{
    showAndList();
    page().subscribe();
    EXPECT_TRUE(page().isSubscribedToNotifications());
    for (int i = 1; i <= 21; ++i) {
        const std::string part = "<result><notifications><n sender=\"LIGHTS\" message=\"m" + std::to_string(i) +
                                 "\"/></notifications></result>";
        page().api().handlePushedPart(part.data(), part.size());
    }
    const std::string stray = R"(<result><notifications><n sender="Other" message="x"/></notifications></result>)";
    page().api().handlePushedPart(stray.data(), stray.size());
    auto* lights = static_cast<InstalledPlugin*>(page().model().index(0, 0).data(269).value<void*>());
    auto* voverir = static_cast<InstalledPlugin*>(page().model().index(1, 0).data(269).value<void*>());
    ASSERT_TRUE(
        tfpWaitFor([&] { return !lights->notifications.empty() && lights->notifications.back().message == "m21"; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(lights->notifications.size(), 20u);
    EXPECT_EQ(lights->notifications.front().message, "m2");
    EXPECT_TRUE(voverir->notifications.empty());
}

TEST_F(TfoPlugins_peer, AChangedPageAsksOnceBeforeAnotherPluginOpens)
{
    showAndList();
    select(0);
    ASSERT_TRUE(waitForTabs(1));
    ctrl_->setChanged(true);
    answer_ = QMessageBox::Yes;
    ASSERT_TRUE(standin_->script("/kovamanager/installedplugins", 200, tfpReply(kTfpVoverir)));
    select(1);
    ASSERT_TRUE(waitForTabs(2));
    EXPECT_EQ(prompts_, 1);
    EXPECT_EQ(form_->saves, 1);
    EXPECT_FALSE(ctrl_->isChanged());
    EXPECT_EQ(reports_, (std::vector<bool>{true, false}));

    ctrl_->setChanged(true);
    answer_ = QMessageBox::No;
    select(0);
    ASSERT_TRUE(tfpWaitFor([&] { return prompts_ == 2; }));
    EXPECT_EQ(form_->reverts, 1);
    EXPECT_FALSE(ctrl_->isChanged());
}

TEST_F(TfoPlugins_peer, SaveClearsTheFlagOnlyWhenEverythingWasAccepted)
{
    showAndList();
    ASSERT_TRUE(standin_->script("/kovamanager/installedplugins", 200, tfpReply(kTfpVoverir)));
    select(1);
    ASSERT_TRUE(waitForTabs(2));
    ctrl_->setChanged(true);
    form_->acceptSave = false;
    ctrl_->save();
    ASSERT_TRUE(tfpWaitFor([&] { return refusals_ == 1; }));
    EXPECT_TRUE(ctrl_->isChanged()) << "Save stays enabled";

    form_->acceptSave = true;
    ASSERT_TRUE(standin_->script("/plugins/voverir/addevent", 409, "no"));
    page().calendar().calendar().events.resize(1);
    page().calendar().calendar().events[0].summary = "fresh";
    page().calendar().calendar().events[0].changed = true;
    ctrl_->save();
    ASSERT_TRUE(tfpWaitFor([&] { return refusals_ == 2; }));
    EXPECT_TRUE(ctrl_->isChanged()) << "a refused calendar post keeps the flag";

    ASSERT_TRUE(standin_->script("/plugins/voverir/addevent", 200, "<result/>"));
    ctrl_->save();
    ASSERT_TRUE(tfpWaitFor([&] { return !ctrl_->isChanged(); }));
    EXPECT_EQ(refusals_, 2);
}

TEST_F(TfoPlugins_peer, HidingLetsGoOfEverything)
{
    showAndList();
    page().subscribe();
    ASSERT_TRUE(standin_->script("/kovamanager/installedplugins", 200, tfpReply(kTfpVoverir)));
    select(1);
    ASSERT_TRUE(waitForTabs(2));
    ctrl_->setVisible(false);
    EXPECT_FALSE(page().isSubscribedToNotifications());
    EXPECT_FALSE(page().isSubscribedToConnection());
    EXPECT_EQ(page().model().rowCount(), 0);
    EXPECT_EQ(form_->current, nullptr);
    EXPECT_GE(form_->clears, 1);
    EXPECT_FALSE(page().calendar().isActive());
    EXPECT_EQ(tabs()->count(), 0);
    EXPECT_TRUE(tabs()->isHidden());
    // The settings form and the calendar's view outlive the tab pages.
    EXPECT_EQ(form_->form.parentWidget(), nullptr);
    EXPECT_EQ(page().calendar().view().parentWidget(), nullptr);

    showAndList();  // the list is asked for anew
}

TEST_F(TfoPlugins_peer, APageDestroyedWithARequestUnderwayTakesNoReply)
{
    ASSERT_TRUE(standin_->script("/kovamanager/installedplugins", 200, tfpReply(kTfpLights), "{}", 300));
    ctrl_->setVisible(true);
    page().subscribe();
    ctrl_.reset();
    // A fresh client's request after the delayed one: answered in order, so the old reply has come and gone.
    kova::PluginApi api(standin_->port());
    bool drained = false;
    api.getPlugin(
        3, [&](const reflect::PluginResult&) { drained = true; }, [&](int) { drained = true; });
    ASSERT_TRUE(tfpWaitFor([&] { return drained; }));
}

}  // namespace
