// The frame of the live-mode tests: an application, a configuration folder of the test's own, a log sink, the
// recording stand-ins of live_mode_fakes.h and the live-mode root controller over them.
#pragma once

#include "client/app/ctrl_main_viewer.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/app/live_mode_fakes.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/fakes/fake_server_request_service.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace live_test {

// Five layouts L1 to L5 of the layouts text, without panels.
inline std::string liveFiveLayouts()
{
    std::string text;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "L" + std::to_string(i);
        text += "[" + name + "]\r\nname=" + name + "\r\nVersion=2\r\n\r\n";
    }
    return text;
}

class LiveModeFixture : public ::testing::Test {
protected:
    LiveModeFixture() : app_(argc_, argv_)
    {
        vms_common::kova_core_client::ClientEnvironment::instance().setConfigDir(root_.path());
        std::filesystem::create_directories(
            vms_common::kova_core_client::ClientEnvironment::instance().directories.settingsDirectory);
        sink_ = std::make_shared<vexor::test::RecordingLogSink>();
        vms_common::logger::Logger::instance().addSink(sink_);
        servers.list = &serverList;
        monitors.list = {&local};
    }
    ~LiveModeFixture() override
    {
        viewer.reset();
        vms_common::logger::Logger::instance().removeSink(sink_);
    }

    // A viewer over the stand-ins (or, withParts false, without any maker).
    void make(bool withParts = true)
    {
        LiveModeParts parts = withParts ? liveFakeParts(log) : LiveModeParts{};
        if (withParts && adjustParts) {
            adjustParts(parts);
        }
        viewer = std::make_unique<TCtrlMainViewer>(exports, requests, std::move(parts));
    }
    // The main controller's duties before init: its own controllers and the command API.
    void attach()
    {
        viewer->ctrlServers = &servers;
        viewer->monitorsCtrl = &monitors;
        viewer->videoWallCtrl = &wall;
        viewer->clientApi = &api;
    }
    void makeAndInit(bool withParts = true)
    {
        make(withParts);
        attach();
        viewer->init();
        log.clear();
    }

    LiveFakeDatabase& database() { return static_cast<LiveFakeDatabase&>(*viewer->ctrlLayoutDatabase); }
    LiveFakeMatch& match() { return static_cast<LiveFakeMatch&>(*viewer->ctrlLayoutMatch); }
    LiveFakeSearch& search() { return static_cast<LiveFakeSearch&>(*viewer->ctrlLayoutKovaSearch); }
    LiveFakeExport& exporter() { return static_cast<LiveFakeExport&>(*viewer->ctrlExport); }
    LiveFakeMacros& macros() { return static_cast<LiveFakeMacros&>(*viewer->viewerMacrosConfigCtrl); }
    LiveFakeMultiLayout& multi() { return static_cast<LiveFakeMultiLayout&>(*viewer->multiLayoutCtrl); }

    std::vector<std::string> userLines() const
    {
        std::vector<std::string> lines;
        for (const vexor::test::RecordingLogSink::Line& line : sink_->lines()) {
            if (line.kind == "user") {
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    vexor::test::TempDir root_;
    std::shared_ptr<vexor::test::RecordingLogSink> sink_;
    CallLog log;
    vexor::fakes::RecordingRequestService requests;
    vms_common::kova_core_client::TKovaServerList serverList{false};
    LiveFakeServers servers{log};
    LiveFakeMonitors monitors{log};
    LiveFakeVideoWall wall{log};
    LiveFakeClientApi api{log};
    // The monitors outlive the viewer: its layouts leave their windows first.
    LiveTestMonitor local{"Main", ILayoutMonitorView::kLocalScreen, "10.0.0.9", true};
    // Changes the stand-ins' makers before the next make; may stay empty.
    std::function<void(LiveModeParts&)> adjustParts;
    // The export client the viewer is made with; null unless a test sets it.
    vms_common::kova_core_client::IStorageExport* exports = nullptr;
    std::unique_ptr<TCtrlMainViewer> viewer;
};

// Whether the calls appear in the log in this order (others may come between).
inline ::testing::AssertionResult liveInOrder(const CallLog& log, const std::vector<std::string>& expected)
{
    size_t at = 0;
    for (const std::string& call : expected) {
        while (at < log.calls.size() && log.calls[at] != call) {
            ++at;
        }
        if (at == log.calls.size()) {
            std::string seen;
            for (const std::string& each : log.calls) {
                seen += "\n  " + each;
            }
            return ::testing::AssertionFailure() << "missing or out of order: " << call << "; the log:" << seen;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace live_test
