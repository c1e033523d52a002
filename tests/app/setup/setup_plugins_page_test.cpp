// The Plugins page in the real setup-mode controller, against the HTTPS stand-in offscreen: built by its
// factory with the controller as its macro controller, hidden by init, listing the installed plug-ins
// when shown, its change flag reported to the settings bar's callback, and the calendar's macro buttons
// reaching the controller's macro editors.
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_plugins_page.h"
#include "client/plugins/page/tfo_plugin_settings.h"
#include "common/model/devices/device_settings_list.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/base/function_event_receiver.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/event_wait.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Installs itself as the message poster for as long as it lives and leaves none behind at its end,
// so two must not overlap: the end of one would also take the other out. A posted function runs
// later, as an event in the thread the receiver lives in, not inside postObject.
class SppUiPoster : public MessagePoster {
public:
    SppUiPoster() { setMessagePoster(this); }
    ~SppUiPoster() override { setMessagePoster(nullptr); }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        // A refused post returns false with nothing queued, so its function never runs.
        if (code != 112 || object == nullptr) {
            return false;
        }
        // The lambda holds its own shared_ptr, which keeps the function alive until the event is
        // handled. The cast relies on senders of this code passing a std::function<void()>;
        // nothing here can tell if they pass another type.
        return postFunction(&receiver_, [object] { (*static_cast<const std::function<void()>*>(object.get()))(); });
    }

private:
    FunctionEventReceiver<QObject> receiver_;
};

// Returns true as soon as the condition holds, at once if it already does, and false after 60
// seconds. It must run in the test's main thread, because the work it waits for arrives as events
// there.
bool sppWaitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000) {
            return false;
        }
        // Posted functions run only while events are handled, so a plain sleep here would let the
        // wait time out.
        vexor::test::handleEventsOrSleep(50);
    }
    return true;
}

// Both editors write to one list, so the order of the calls is kept and the kind is what tells a
// server macro from a viewer macro.
struct SppMacros : IMacroCtrl {
    void editServerMacro(int kind, const std::string& name) override { calls.emplace_back(kind, name); }
    void editViewerMacro(int kind, const std::string& name) override { calls.emplace_back(kind, name); }
    std::vector<std::pair<int, std::string>> calls;
};

TEST(SetupPluginsPage_peer, ThePageInTheSetupModeListsThePluginsAndReportsItsFlag)
{
    setup_test::setupTestApp();
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir dir;
    ASSERT_TRUE(vexor::test::makeTestCertificates(dir.path(), "IP:127.0.0.1,DNS:localhost"));
    vexor::test::ScopedEnv trust("SSL_CERT_FILE", dir.file("ca.pem").c_str());
    vexor::test::HttpStandin::Options options;
    options.certificate = dir.file("server.pem");
    options.key = dir.file("server.key");
    vexor::test::HttpStandin standin(options);
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(standin.script("/kovamanager/installedplugins", 200,
                               R"(<result><installedplugins><p id="3" name="Lights"/><p id="4" name="voverir"/>)"
                               R"(</installedplugins></result>)"));
    // The host has to be one the certificate names, here 127.0.0.1. The login record is shared by
    // the whole process, hence the reset at the end of the test.
    CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
        record.host = "127.0.0.1";
        record.userName = "admin";
        record.credential = crypto::encrypt("secret").value_or("");
    });
    SppUiPoster poster;

    SetupPluginsPage* built = nullptr;
    SetupPageFactories factories;
    factories.set<ICtrlPlugins>([&](const SetupPageContext& context) {
        auto page = std::make_unique<SetupPluginsPage>(context.macros, nullptr, standin.port());
        // The raw pointer is for looking at the page only: ownership goes to the controller, so it
        // dangles once the controller's block ends.
        built = page.get();
        return page;
    });
    {
        TCtrlMainAdmin admin({}, {}, factories);
        ASSERT_NE(built, nullptr);
        admin.init();
        EXPECT_TRUE(built->pageWidget()->isHidden()) << "init hides the page";

        std::vector<bool> reports;
        built->setChangeCallback([&](bool changed) { reports.push_back(changed); });
        built->showPage(true);
        ASSERT_TRUE(sppWaitFor([&] { return built->ctrl().page().model().rowCount() == 2; }));
        built->ctrl().setChanged(true);
        EXPECT_TRUE(built->isChanged());
        built->revert();
        EXPECT_FALSE(built->isChanged());
        EXPECT_EQ(reports, (std::vector<bool>{true, false}));
        built->showPage(false);
        // Hiding empties the list at once, so nothing is waited for.
        EXPECT_EQ(built->ctrl().page().model().rowCount(), 0);
    }

    // The calendar's macro buttons go to the macro controller the page was built with.
    SppMacros macros;
    SetupPluginsPage page(macros, nullptr, standin.port());
    auto& calendarMacros = static_cast<IPluginCalendarMacroCtrl&>(page);
    calendarMacros.editServerMacro(kPluginCalendarServerMacroEnd, "Doors");
    calendarMacros.editViewerMacro(kPluginCalendarViewerMacroStart, "Doors");
    // The end of a server macro arrives as kind 2 and the start of a viewer macro as kind 3, in
    // the order of the calls.
    EXPECT_EQ(macros.calls, (std::vector<std::pair<int, std::string>>{{2, "Doors"}, {3, "Doors"}}));
    CurrentLogin::instance().reset();
}

TEST(SetupPluginsPage, TheSettingsTabHoldsThePluginSettingsFormWithTheSetupModesCameras)
{
    setup_test::setupTestApp();
    SppMacros macros;
    SetupPluginsPage page(macros, SetupPluginsPage::settingsForm(), 1);  // nobody listens: no request answered
    auto* form = dynamic_cast<TfoPluginSettings*>(page.ctrl().page().settingsForm());
    ASSERT_NE(form, nullptr);
    vms_common::kova_core_client::TDeviceSettingsList cameras(true, true);
    page.setDeviceList(&cameras);
    EXPECT_EQ(page.deviceList(), &cameras);
    // The same pointer is expected, not an equal list: the page passes the list on to its form
    // without copying it.
    EXPECT_EQ(form->deviceList(), &cameras) << "the bay tables offer the setup mode's cameras";
    SetupPluginsPage empty(macros, nullptr, 1);
    EXPECT_EQ(empty.ctrl().page().settingsForm(), nullptr);
}

}  // namespace
