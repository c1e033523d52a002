// The program as start-up composes it, logged in to the demonstration site: the site (VexorDemoSite) started
// inside the test's own network namespace, the client environment over the site's client folder and key
// file, the main controller made from composeMainControllerParts with the application's events bound to it
// as start-up binds them, and a login of one of the site's users through the login controller, after the
// main timer's first tick opened the login window. Every line the program logs is kept.
//
//   CompositionSite program;                       // inside the namespace (EDGE_RUN_INSIDE_NAMESPACE)
//   ASSERT_TRUE(program.start()) << program.why();
//   ASSERT_TRUE(program.logIn("demo-admin", "demo-admin")) << program.why();
//   program.ctrl().userSteps().changeMode(...); program.waitFor([&] { ... }, "what was awaited");
//
// UI thread only; one per process (the client environment and the message poster are the process's).
#pragma once

#include "client/app/ctrl_main.h"
#include "client/app/kova_event_filter.h"
#include "client/app/qt_message_poster.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/peers/demo_site_process.h"

#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

class BasicLayoutPanelView;
class MonitorBarView;

namespace composition_test {

class CompositionSite {
public:
    // The longest wait for a step the site or the program takes.
    static constexpr std::chrono::seconds kWait{60};

    CompositionSite();
    ~CompositionSite();
    CompositionSite(const CompositionSite&) = delete;
    CompositionSite& operator=(const CompositionSite&) = delete;

    // The site, the environment and the main controller, initialised; false with why() when a step failed.
    bool start();
    // Waits for the login window of the first tick, logs the user in with the password and waits until the
    // user is applied and the start mode entered, and the site's recording server is connected.
    bool logIn(const std::string& user, const std::string& password);
    // Handles events until the condition holds; false (and why() names the wait) after kWait.
    bool waitFor(const std::function<bool()>& done, const std::string& what, std::chrono::milliseconds timeout = kWait);

    TCtrlMain& ctrl() { return *ctrl_; }
    vexor::test::DemoSiteProcess& site() { return *site_; }
    // The application's event filter, bound as start-up binds it.
    const KovaEventFilter& filter() const { return filter_; }
    const vexor::test::RecordingLogSink& log() const { return *sink_; }
    MonitorBarView& bar();
    // The primary monitor window's form, which holds the bar, the setup tabs and the page area.
    BasicLayoutPanelView& panel();
    const std::string& why() const { return why_; }

    // The log lines that tell of a part of the program left out: "not available", "not offered", "not set"
    // or "skipped", with their kinds.
    std::string linesLeavingOut() const;
    // The log lines that contain the text, one a line.
    std::string linesWith(const std::string& part) const;

private:
    std::unique_ptr<vexor::test::DemoSiteProcess> site_;
    std::unique_ptr<vexor::test::ScopedEnv> trust_;
    std::shared_ptr<vexor::test::RecordingLogSink> sink_;
    QtMessagePoster poster_;
    KovaEventFilter filter_;
    std::unique_ptr<TCtrlMain> ctrl_;
    std::string why_;
};

}  // namespace composition_test
