/*
 * Brings a whole client up against a demonstration site in a child process and takes it down
 * again. start() builds from the bottom up: site, key file path, client environment, message
 * poster, main controller, event filter. logIn() then drives the controller through its login and
 * returns only when polled conditions hold, so bar() and panel() are usable after it. Much of the
 * state touched belongs to the process (logger, poster, current login, key path), and the
 * destructor resets it for the next user. A QApplication must exist throughout, as qApp and the
 * event waits depend on it.
 */
#include "tests/app/app_composition_site.h"

#include "client/admin/servers/ctrl_servers.h"
#include "client/app/app_composition.h"
#include "client/app/app_startup.h"
#include "client/app/main_timer.h"
#include "client/login/controller/ctrl_login.h"
#include "client/login/window/login_window.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "common/http/login/http_current_login.h"
#include "common/model/directories/directory_sets.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"

#include <QApplication>
#include <QTest>

namespace composition_test {

using vms_common::kova_core_client::ClientEnvironment;

CompositionSite::CompositionSite() : sink_(std::make_shared<vexor::test::RecordingLogSink>())
{
    vms_common::logger::Logger::instance().addSink(sink_);
}

// Also runs after a failed or skipped start(), when there is no controller. The site process is a
// member declared first, so it is destroyed last and still answers while the controller shuts
// down.
CompositionSite::~CompositionSite()
{
    // Unbound first, so events handled during the teardown no longer reach a controller that is
    // going away.
    filter_.unbind();
    if (ctrl_) {
        if (ctrl_->ctrlServers() != nullptr) {
            ctrl_->ctrlServers()->sessions().clearServers();
        }
        ctrl_->stop();
    }
    ctrl_.reset();
    qApp->removeEventFilter(&filter_);
    // The process holds a pointer to the member poster_, so it is cleared before that member dies,
    // but after the controller that may still post.
    setMessagePoster(nullptr);
    vms_common::logger::Logger::instance().removeSink(sink_);
    CurrentLogin::instance().reset();
    currentOperator.clear();
    crypto::setKeyFilePath("");
}

bool CompositionSite::start()
{
    site_ = std::make_unique<vexor::test::DemoSiteProcess>(std::vector<std::string>{"--default-ports"});
    if (!site_->ok()) {
        why_ = "the site did not start: " + site_->output();
        return false;
    }
    // As start-up does with "-configdir <site's client folder> -m host=127.0.0.1": the key file its settings
    // name, the environment over its folders, the site's authority trusted.
    trust_ = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", site_->authorityFile().c_str());
    const vms_common::kova_core_client::ClientDirectories folders(site_->clientFolder());
    std::string keyFile = readKeyFileEntry(folders.settingsDirectory + "VexorClient.ini");
    // A relative entry counts from the settings folder, not the working directory: "keys/a.key"
    // becomes settingsDirectory + "keys/a.key", while "/etc/a.key" stays as it is.
    if (!keyFile.empty() && keyFile.front() != '/') {
        keyFile = folders.settingsDirectory + keyFile;
    }
    crypto::setKeyFilePath(keyFile);
    // Must come before the controller is made, whose parts are composed from this environment's
    // directories.
    ClientEnvironment::instance().init(site_->clientFolder(), 1, "127.0.0.1");
    setMessagePoster(&poster_);

    ctrl_ = std::make_unique<TCtrlMain>(site_->commandPort(), 51413, 51400,
                                        composeMainControllerParts(ClientEnvironment::instance().directories));
    ctrl_->init("");
    bindApplicationEvents(filter_, *ctrl_);
    qApp->installEventFilter(&filter_);
    return true;
}

bool CompositionSite::waitFor(const std::function<bool()>& done, const std::string& what,
                              std::chrono::milliseconds timeout)
{
    // Runs the event loop between checks, so the condition is evaluated many times and should be
    // cheap and repeatable. The default of 60 s arrives here as 60000.
    if (QTest::qWaitFor(done, static_cast<int>(timeout.count()))) {
        return true;
    }
    why_ = "waited in vain for " + what;
    return false;
}

bool CompositionSite::logIn(const std::string& user, const std::string& password)
{
    // The main timer's first tick opens the login window, as no operator is logged in.
    if (!waitFor([this] { return ctrl_->mainTimer().firstTickDone() && ctrl_->ctrlLogin().window().isVisible(); },
                 "the login window of the first tick")) {
        return false;
    }
    ctrl_->ctrlLogin().autoLogin(LoginCredentials("https", "127.0.0.1", user, password, std::string()));
    if (!waitFor(
            [&] {
                // The operator's name alone is not enough: the bar must exist and have left
                // ModeNone, which shows that the start mode was entered.
                return currentOperator == user && primaryMonitorBar != nullptr &&
                       primaryMonitorBar->mode != MonitorBarView::ModeNone;
            },
            "the user " + user + " applied and the start mode entered")) {
        return false;
    }
    // The site's recording server connected and known by its id (the list holds the failover server too).
    return waitFor(
        [this] {
            vms_common::kova_core_client::TKovaServerList& servers = ctrl_->serverList();
            // Held for one check only and released before events are handled again, so the list
            // can change between polls.
            kova::TReadLocker reader(*servers.lock);
            for (int i = 0; i < servers.Count(); ++i) {
                if (servers[i]->Host() == site_->recorderHost()) {
                    return servers[i]->Connection().IsLoggedIn() && servers[i]->ServerId() != 0;
                }
            }
            return false;
        },
        "the recording server " + site_->recorderHost() + " logged in");
}

MonitorBarView& CompositionSite::bar()
{
    return *primaryMonitorBar;
}

BasicLayoutPanelView& CompositionSite::panel()
{
    QWidget* widget = primaryMonitorBar;
    while (widget != nullptr && qobject_cast<BasicLayoutPanelView*>(widget) == nullptr) {
        widget = widget->parentWidget();
    }
    // Requires a bar that sits inside such a panel; the walk up the parents otherwise ends at
    // null, which is dereferenced here.
    return *qobject_cast<BasicLayoutPanelView*>(widget);
}

std::string CompositionSite::linesLeavingOut() const
{
    // Case is ignored, so "Not Set" matches too. A line with two of the phrases is still listed
    // once.
    static const std::regex leftOut("skipped|not available|not offered|not set", std::regex::icase);
    std::string found;
    for (const auto& line : sink_->lines()) {
        if (std::regex_search(line.text, leftOut)) {
            found += line.kind + ": " + line.text + "\n";
        }
    }
    return found;
}

std::string CompositionSite::linesWith(const std::string& part) const
{
    std::string found;
    for (const auto& line : sink_->lines()) {
        if (line.text.find(part) != std::string::npos) {
            found += line.kind + ": " + line.text + "\n";
        }
    }
    return found;
}

}  // namespace composition_test
