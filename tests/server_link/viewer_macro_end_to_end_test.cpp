// A client macro from end to end: the recording-server stand-in sends a signal, the session hands a copy
// to the viewer's macro thread, whose macros were read from a viewer ini text; the macro fires, the
// action handler performs its webhook on the Qt main thread and the POST reaches the HTTP stand-in with
// the event's values.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <thread>

#include "common/base/ini/ini_file.h"
#include "common/macros/client/macro_action_handler.h"
#include "common/macros/macro/macro_ini.h"
#include "common/macros/signals/macro_signal.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/macros/thread/macro_thread.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/system/logger/logger.h"
#include "tests/macros/macro_ui_thread.h"
#include "tests/macros/macro_webhook_performer.h"
#include "tests/peers/http_peers.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core::OwnedSignal;
using vms_common::kova_core::TMacro;
using vms_common::kova_core::TMacroThread;
using vms_common::kova_core::TSignal;
using vms_common::kova_core_client::MacroViewer;
using vms_common::network::TNVPacket;

// The viewer's macro as its ini text: on "GenericEvent" POST the event to the hook, then call a path
// that answers 500, whose logged failure tells that the POST before it has been answered.
std::string viewerMacroIni(const std::string& hookUrl, const std::string& drainUrl)
{
    return "[macro]\r\nid=31\r\nname=Door hook\r\ntimeout=0\r\nactive=1\r\nvalid=1\r\n"
           "signal.count=1\r\nsignal.0.name=GenericEvent\r\nsignal.0.parameter.count=0\r\n"
           "action.count=2\r\n"
           "action.0.name=POST\r\naction.0.parameter.count=2\r\n"
           "action.0.parameter.0.name=value\r\naction.0.parameter.0.value=" +
           hookUrl +
           "\r\n"
           "action.0.parameter.1.name=Body\r\n"
           "action.0.parameter.1.value={\"event\":\"%EventName%\",\"value\":\"%EventValue%\",\"server\":%ServerId%}\r\n"
           "action.1.name=GET\r\naction.1.parameter.count=1\r\n"
           "action.1.parameter.0.name=value\r\naction.1.parameter.0.value=" +
           drainUrl + "\r\n";
}

class DrainLog : public vms_common::logger::ILogSink {
public:
    explicit DrainLog(std::string line) : line_(std::move(line)) {}
    void debug(const std::string& text) override
    {
        if (text.find(line_) != std::string::npos) {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_ = true;
        }
    }
    void writeDebugChannel(const std::string&, const std::string&) override {}
    void normalDebug(const std::string&) override {}
    void info(const std::string&) override {}
    void warning(const std::string&) override {}
    void error(const std::string&) override {}
    void critical(const std::string&) override {}
    void user(const std::string&) override {}
    void flush() override {}
    bool seen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    const std::string line_;
    std::mutex mutex_;
    bool seen_ = false;
};

TEST(ViewerMacroThread_peer, ServerSignalFiresAViewerMacroWhosePostReachesTheEndpointFromTheUiThread)
{
    MacroUiThread ui;  // also the process's poster: the session's other posts are refused
    HttpStandin standin;
    ASSERT_TRUE(standin.ok());
    const std::string hook = standin.url("/status/200") + "?event=%EventName%&value=%EventValue%";
    const std::string drain = standin.url("/status/500") + "?drain=1";
    auto log = std::make_shared<DrainLog>("Macro webhook GET failed, with uri: " + drain);
    vms_common::logger::Logger::instance().addSink(log);

    // The viewer's macros, read from their ini text and given to the handler.
    kova::TIniFile ini(nullptr, false);
    ini.setText(viewerMacroIni(hook, drain));
    TMacro loaded;
    vms_common::kova_core::loadMacro(ini, loaded);
    ASSERT_EQ(loaded.actions.Count(), 2);
    WebhookPerformer performer;
    kova::TSharedSafeTypedList<TMacro*> macros(true);
    {
        kova::TWriteLocker writer(*macros.lock);
        auto* macro = new MacroViewer(loaded);
        macro->actionHandler = &performer;
        macros.Add(macro);
    }
    performer.macros = &macros;
    TMacroThread thread(false);
    thread.setThreadName("ViewerMacroThread");
    thread.macroList = &macros;

    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    link.answerStartupRequests();
    auto session = makeLinkSession(server);
    session->Callbacks().onSignal = [&thread](std::unique_ptr<vms_common::kova_core_client::SignalViewer> signal) {
        thread.AddSignal(OwnedSignal(new TSignal(*signal)));
    };
    ASSERT_TRUE(loginLinkSession(*session));

    TSignal sent("GenericEvent");
    sent.setValue("Front door/../admin?x#y");
    sent.setServerId(4242);
    sent.markTriggered();
    TNVPacket packet(0);
    sent.writeTo(packet, 0x40110065);
    server.push(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(packet));

    ASSERT_TRUE(ui.runUntil([&] { return performer.performed().size() == 2 && log->seen(); }));
    session->Connection().Stop();
    thread.Terminate();
    vms_common::logger::Logger::instance().removeSink(log);

    for (const auto& performed : performer.performed()) {
        EXPECT_EQ(performed.thread, std::this_thread::get_id()) << "performed on the Qt main thread";
        EXPECT_EQ(performed.macroName, "Door hook");
    }
    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/status/200?event=GenericEvent&value=Front%20door%2F..%2Fadmin%3Fx%23y");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    const auto body = nlohmann::json::parse(requests[0].body, nullptr, false);
    ASSERT_FALSE(body.is_discarded()) << requests[0].body;
    EXPECT_EQ(body["event"], "GenericEvent");
    EXPECT_EQ(body["value"], "Front door/../admin?x#y");
    EXPECT_EQ(body["server"], 4242);
    EXPECT_EQ(requests[1].path, "/status/500?drain=1");
}

}  // namespace
