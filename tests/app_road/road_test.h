// The fixture of the roads that start the built client beside the site on an X server of their own: a road
// is skipped where a program it drives is not installed, and fails under CI. A road's body runs in a
// network namespace of its own and reports what it saw as JSON:
//
//   const vexor::test::NamespaceRun run = roadRunInNamespace(body);
//   VEXOR_REQUIRE_NAMESPACE(run);
//   const nlohmann::json report = roadReport(run);
//
//   class AppRoadWide_peer_netns_slow : public RoadTest<::testing::TestWithParam<WideRoadCase>> {};
//   TEST_P(AppRoadWide_peer_netns_slow, LoginAsDemoShowsDemo2x2WithItsCamerasLive) { ... }
#pragma once

#include "tests/app_road/app_road.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vexor::road {

template <class Base = ::testing::Test>
class RoadTest : public Base {
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "xdotool", "xwininfo", "ffmpeg", "openssl", "socat", "/usr/bin/python3"}) {
            VEXOR_REQUIRE_PROGRAM(found, program);
        }
    }
};

// The roads that read the client as a screen reader does (Road::Options::accessible) start a session bus too.
template <class Base = ::testing::Test>
class AccessibleRoadTest : public RoadTest<Base> {
protected:
    void SetUp() override
    {
        RoadTest<Base>::SetUp();
        if (!this->IsSkipped()) {
            VEXOR_REQUIRE_PROGRAM(found, "dbus-daemon");
        }
    }
};

// A road's body run in a network namespace of its own (15 minutes at most), its report as the run's text.
inline vexor::test::NamespaceRun roadRunInNamespace(const std::function<nlohmann::json()>& body)
{
    return vexor::test::runInNetworkNamespace([&body] { return body().dump(); }, std::chrono::seconds(900));
}

// The report of a road's run; one that names the step "report" when the run gave no report.
inline nlohmann::json roadReport(const vexor::test::NamespaceRun& run)
{
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    return report.is_discarded() ? nlohmann::json{{"stoppedAt", "report"}, {"why", run.text}} : report;
}

// Whether a text the client shows tells the user that something failed or is on its way: what an ERROR line
// of the client's log must come with on the screen.
inline bool roadIsMessage(const std::string& text)
{
    static const std::vector<std::string> words = {"fail",        "Fail",        "error",        "Error",      "not ",
                                                   "Not ",        "no answer",   "No answer",    "refus",      "Refus",
                                                   "unavailable", "Unavailable", "Could",        "could",      "cannot",
                                                   "Cannot",      "Loading",     "Disconnected", "Connection", "No "};
    return std::any_of(words.begin(), words.end(),
                       [&text](const std::string& word) { return text.find(word) != std::string::npos; });
}

// The lines of the client's log files that hold one of the words.
inline std::vector<std::string> roadLogLines(const Road& road, const std::vector<std::string>& words)
{
    std::vector<std::string> found;
    const std::string log = vexor::test::readFilesInFolder(road.logFolder(), "");
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        end = end == std::string::npos ? log.size() : end;
        const std::string line = log.substr(start, end - start);
        for (const std::string& word : words) {
            if (line.find(word) != std::string::npos) {
                found.push_back(line);
                break;
            }
        }
        start = end + 1;
    }
    return found;
}

}  // namespace vexor::road
