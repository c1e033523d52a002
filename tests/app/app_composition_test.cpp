// The program's own composition: the one function start-up calls to make the main controller's parts is
// complete, and the main controller built from it, initialised as the program initialises it, leaves out
// nothing (no part missing, no step skipped, no setup page unavailable, no tab not offered). A part added
// later whose maker the composition forgets makes these tests fail; scripts/check-composition.py finds the
// setters and callbacks inside the parts that only tests fill.
#include "client/app/app_composition.h"
#include "client/app/ctrl_main.h"
#include "common/model/directories/directory_sets.h"
#include "common/model/environment/client_environment.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::kova_core_client::ClientEnvironment;

TEST(AppComposition, EveryMakerOfTheMainControllersPartsIsSet)
{
    const vms_common::kova_core_client::ClientDirectories folders("");
    const MainControllerParts parts = composeMainControllerParts(folders);
    std::vector<std::string> unset;
    int named = 0;
    forEachMainControllerPart(parts, [&](const char* name, bool set) {
        ++named;
        if (!set) {
            unset.push_back(name);
        }
    });
    EXPECT_GE(named, 35);
    EXPECT_TRUE(unset.empty()) << "made by no code of the program: " << ::testing::PrintToString(unset);
}

// The lines of the log that tell of a part of the program left out.
std::string compositionLeftOut(const vexor::test::RecordingLogSink& sink)
{
    static const std::regex leftOut("skipped|not available|not offered", std::regex::icase);
    std::string found;
    for (const auto& line : sink.lines()) {
        if (std::regex_search(line.text, leftOut)) {
            found += line.text + "\n";
        }
    }
    return found;
}

// In a network namespace of its own: the program's parts listen on the installation's fixed ports.
std::string compositionInitRoad()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "app_composition";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const vexor::test::TempDir root;
    ClientEnvironment::instance().setConfigDir(root.path());
    ClientEnvironment::instance().directories.createDirectories();
    auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    vms_common::logger::Logger::instance().addSink(sink);
    std::string report;
    {
        TCtrlMain ctrl(51410, 51413, 51400, composeMainControllerParts(ClientEnvironment::instance().directories));
        ctrl.init("");
        for (const std::string& part : ctrl.missingParts()) {
            report += "missing part: " + part + "\n";
        }
        ctrl.stop();
    }
    vms_common::logger::Logger::instance().removeSink(sink);
    return report + compositionLeftOut(*sink);
}

TEST(AppComposition_netns, TheMainControllerMadeAsTheProgramMakesItLeavesOutNothing)
{
    const auto run = vexor::test::runInNetworkNamespace(compositionInitRoad, 120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "");
}

}  // namespace
