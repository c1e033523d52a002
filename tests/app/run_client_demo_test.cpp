// "bash scripts/run-client.sh --demo" as a newcomer runs it, on the programs this build made
// (VEXOR_DEMO_PROGRAMS), in a network namespace of the test's own (the demonstration's logins take port
// 10000): on an X server of the test's own the client comes up against the site, and when the client ends by SIGTERM the
// script ends with 0, the site is gone and so is its folder; when the script is killed outright (SIGKILL)
// the client and the site go with it; with port 10000 held the script says so and starts nothing.
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"
#include "tests/common/x_server.h"
#include "tests/peers/netns_runner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using vexor::test::ChildEnd;
using vexor::test::ChildProgram;

// Logged by the client once it watches SIGTERM, right before its event loop runs.
constexpr char kDemoScriptClientReady[] = "SIGTERM and SIGINT now go through the exit request";
constexpr char kDemoScriptFolderLine[] = "(the client's settings and log are in ";

std::string demoScriptBinaryDir()
{
    const char* bin = std::getenv("VEXOR_BINARY_DIR");
    return bin ? bin : ".";
}

std::string demoScriptPath()
{
    return vexor::test::dataDir() + "/../../scripts/run-client.sh";
}

// The test's environment for the script: the programs of this build, a real X server's platform.
std::vector<std::string> demoScriptEnvironment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        if (text.rfind("QT_QPA_PLATFORM=", 0) != 0 && text.rfind("VEXOR_DEMO_PROGRAMS=", 0) != 0) {
            entries.push_back(text);
        }
    }
    entries.push_back("VEXOR_DEMO_PROGRAMS=" + demoScriptBinaryDir());
    entries.push_back("QT_QPA_PLATFORM=xcb");
    return entries;
}

// The program a process runs ("" when it is gone).
std::string demoScriptExe(pid_t pid)
{
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return error ? std::string() : target.string();
}

// Every descendant of the process, depth first.
std::vector<pid_t> demoScriptDescendants(pid_t pid)
{
    std::vector<pid_t> found;
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    while (children >> child) {
        found.push_back(child);
        for (pid_t below : demoScriptDescendants(child)) {
            found.push_back(below);
        }
    }
    return found;
}

// The descendant that runs the program of that file name, 0 when none does.
pid_t demoScriptFind(pid_t root, const std::string& program)
{
    for (pid_t pid : demoScriptDescendants(root)) {
        const std::string exe = demoScriptExe(pid);
        if (exe.size() >= program.size() && exe.compare(exe.size() - program.size(), program.size(), program) == 0) {
            return pid;
        }
    }
    return 0;
}

// The files below the user's own settings and data folders, as relative paths.
std::vector<std::string> demoScriptUserFiles()
{
    std::vector<std::string> files;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const char* folder = std::getenv(variable);
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(folder ? folder : "", error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            files.push_back(std::string(variable) + ":" + it->path().lexically_relative(folder).string());
        }
    }
    return files;
}

// Reads the script's output until a line holds the text; that line, or "" when the script ended or the
// time ran out first.
std::string demoScriptWaitForLine(ChildProgram& script, const std::string& text, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const std::string& output = script.output();
        const size_t at = output.find(text);
        if (at != std::string::npos) {
            const size_t begin = output.rfind('\n', at);
            const size_t end = output.find('\n', at);
            if (end != std::string::npos) {
                return output.substr(begin == std::string::npos ? 0 : begin + 1,
                                     end - (begin == std::string::npos ? 0 : begin + 1));
            }
        }
        if (std::chrono::steady_clock::now() > deadline || script.wait(200ms).ended) {
            return std::string();
        }
    }
}

// Waits for the process to end, woken by the kernel (a process file descriptor becomes readable when its
// process ends); true when it ended in time, or was gone already.
bool demoScriptWaitForEnd(pid_t pid, std::chrono::milliseconds timeout)
{
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        return errno == ESRCH;
    }
    pollfd wait{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&wait, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    ::close(fd);
    return ready > 0;
}

class RunClientDemo_peer_netns_slow : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"/usr/bin/python3", "openssl", "socat", "ffmpeg", "Xvfb", "setpriv", "bash"}) {
            VEXOR_REQUIRE_PROGRAM(found, program);
        }
    }

    nlohmann::json run(const std::function<nlohmann::json()>& body)
    {
        const auto result = vexor::test::runInNetworkNamespace([&] { return body().dump(); }, 400s);
        if (!result.made) {
            return nlohmann::json{{result.bodyFailed ? "error" : "namespace", result.text}};
        }
        const nlohmann::json report = nlohmann::json::parse(result.text, nullptr, false);
        return report.is_discarded() ? nlohmann::json{{"error", result.text}} : report;
    }
};

#define DEMO_SCRIPT_REQUIRE(report)                                                                                    \
    if ((report).contains("namespace")) {                                                                              \
        vexor::test::NamespaceRun failed;                                                                              \
        failed.text = (report)["namespace"];                                                                           \
        VEXOR_REQUIRE_NAMESPACE(failed);                                                                               \
    }                                                                                                                  \
    ASSERT_FALSE((report).contains("error")) << (report).dump()

TEST_F(RunClientDemo_peer_netns_slow, TheClientEndedBySigtermEndsTheDemonstration)
{
    const nlohmann::json report = run([] {
        nlohmann::json result;
        result["userFilesBefore"] = demoScriptUserFiles();
        const vexor::test::TestXServer xvfb({{"-screen", "0", "1280x1024x24"}, demoScriptEnvironment(), 1280, 1024});
        if (!xvfb.ok()) {
            return nlohmann::json{{"error", xvfb.why()}};
        }
        std::vector<std::string> environment = demoScriptEnvironment();
        environment.push_back("DISPLAY=" + xvfb.display());
        ChildProgram script("/bin/bash", {"bash", demoScriptPath(), "--demo"}, environment);
        if (!script.started()) {
            return nlohmann::json{{"error", "the script did not start"}};
        }
        const std::string line = demoScriptWaitForLine(script, kDemoScriptFolderLine, 300s);
        result["userLine"] = script.output().find("the user name: demo  and the password: demo") != std::string::npos;
        if (line.empty()) {
            result["error"] = "the demonstration did not come up: " + script.output();
            return result;
        }
        const size_t begin = line.find(kDemoScriptFolderLine) + std::strlen(kDemoScriptFolderLine);
        const std::string clientFolder = line.substr(begin, line.rfind(" while it runs)") - begin);
        const std::string siteFolder = clientFolder.substr(0, clientFolder.rfind("/client"));
        result["siteFolder"] = siteFolder;
        result["ready"] = vexor::test::waitForTextInFolder(clientFolder + "/vexor/vexorclient/log", "DEBUG",
                                                           kDemoScriptClientReady, 120s);
        const pid_t client = demoScriptFind(script.pid(), "/bin/VexorClient");
        const pid_t site = demoScriptFind(script.pid(), "/bin/VexorDemoSite");
        result["clientFound"] = client > 0;
        result["siteFound"] = site > 0;
        if (client > 0) {
            // The client's command line, as the script built it.
            std::string commandLine = vexor::test::readFile("/proc/" + std::to_string(client) + "/cmdline");
            for (char& c : commandLine) {
                c = c == '\0' ? ' ' : c;
            }
            result["clientCommandLine"] = commandLine;
            ::kill(client, SIGTERM);
        }
        const ChildEnd end = script.wait(120s);
        result["ended"] = end.ended;
        result["exitCode"] = end.exitCode;
        result["signal"] = end.signal;
        result["siteLeft"] = site > 0 && ::kill(site, 0) == 0;
        struct stat gone {};
        result["folderLeft"] = ::stat(siteFolder.c_str(), &gone) == 0;
        result["output"] = script.output();
        result["userFilesAfter"] = demoScriptUserFiles();
        return result;
    });
    DEMO_SCRIPT_REQUIRE(report);
    ASSERT_TRUE(report["ready"].get<bool>()) << report.dump();
    EXPECT_TRUE(report["userLine"].get<bool>()) << "the user and password are printed";
    ASSERT_TRUE(report["clientFound"].get<bool>()) << report.dump();
    EXPECT_TRUE(report["siteFound"].get<bool>()) << report.dump();
    const std::string commandLine = report["clientCommandLine"];
    EXPECT_NE(commandLine.find(" -demo -m host=127.0.0.1 -commandPort "), std::string::npos) << commandLine;
    EXPECT_NE(commandLine.find(" -configdir " + report["siteFolder"].get<std::string>() + "/client"), std::string::npos)
        << commandLine;
    ASSERT_TRUE(report["ended"].get<bool>()) << report.dump();
    EXPECT_EQ(report["exitCode"], 0) << report["output"].get<std::string>();
    EXPECT_EQ(report["signal"], 0);
    EXPECT_FALSE(report["siteLeft"].get<bool>()) << "the site was stopped";
    EXPECT_FALSE(report["folderLeft"].get<bool>()) << "and its folder removed";
    EXPECT_EQ(report["userFilesAfter"], report["userFilesBefore"]) << "the user's own settings are not touched";
}

// SIGKILL of the script leaves nothing running: the client and the site each get SIGTERM from the kernel when
// their parent, the script, goes, end by themselves, and the site removes its folder. The X server is not
// the script's (under xvfb-run the client would go with its display), as on a desktop.
TEST_F(RunClientDemo_peer_netns_slow, TheScriptKilledOutrightTakesTheClientAndTheSiteWithIt)
{
    VEXOR_REQUIRE_PROGRAM(xvfb, "Xvfb");
    const nlohmann::json report = run([] {
        nlohmann::json result;
        std::vector<std::string> plain;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            plain.emplace_back(*entry);
        }
        vexor::test::TestXServer xvfb({{"-screen", "0", "1920x1080x24"}, plain, 1920, 1080});
        if (!xvfb.ok()) {
            return nlohmann::json{{"error", xvfb.why()}};
        }
        const std::string display = xvfb.display();
        std::vector<std::string> environment = demoScriptEnvironment();
        environment.push_back("DISPLAY=" + display);
        ChildProgram script("/bin/bash", {"bash", demoScriptPath(), "--demo"}, environment);
        const std::string line = demoScriptWaitForLine(script, kDemoScriptFolderLine, 300s);
        if (line.empty()) {
            result["error"] = "the demonstration did not come up: " + script.output();
            return result;
        }
        const size_t begin = line.find(kDemoScriptFolderLine) + std::strlen(kDemoScriptFolderLine);
        const std::string clientFolder = line.substr(begin, line.rfind(" while it runs)") - begin);
        const std::string siteFolder = clientFolder.substr(0, clientFolder.rfind("/client"));
        result["ready"] = vexor::test::waitForTextInFolder(clientFolder + "/vexor/vexorclient/log", "DEBUG",
                                                           kDemoScriptClientReady, 120s);
        const pid_t client = demoScriptFind(script.pid(), "/bin/VexorClient");
        const pid_t site = demoScriptFind(script.pid(), "/bin/VexorDemoSite");
        result["clientFound"] = client > 0;
        result["siteFound"] = site > 0;
        if (client <= 0 || site <= 0) {
            return result;
        }
        script.sendSignal(SIGKILL);
        result["clientEnded"] = demoScriptWaitForEnd(client, 120s);
        result["siteEnded"] = demoScriptWaitForEnd(site, 120s);
        struct stat gone {};
        result["folderLeft"] = ::stat(siteFolder.c_str(), &gone) == 0;
        result["displayKept"] = xvfb.running();
        return result;
    });
    DEMO_SCRIPT_REQUIRE(report);
    ASSERT_TRUE(report["ready"].get<bool>()) << report.dump();
    ASSERT_TRUE(report["clientFound"].get<bool>()) << report.dump();
    ASSERT_TRUE(report["siteFound"].get<bool>()) << report.dump();
    EXPECT_TRUE(report["displayKept"].get<bool>()) << "the X server outlives the script";
    EXPECT_TRUE(report["clientEnded"].get<bool>()) << "the client went with the script";
    EXPECT_TRUE(report["siteEnded"].get<bool>()) << "the site went with the script";
    EXPECT_FALSE(report["folderLeft"].get<bool>()) << "and removed its folder";
}

// The descendant whose command line holds the text, 0 when none does.
pid_t demoScriptFindCommand(pid_t root, const std::string& text)
{
    for (pid_t pid : demoScriptDescendants(root)) {
        if (vexor::test::readFile("/proc/" + std::to_string(pid) + "/cmdline").find(text) != std::string::npos) {
            return pid;
        }
    }
    return 0;
}

// The same with --rtsp-camera: the far camera's host goes too (its set-up, the camera, the forwards), however
// the script ends.
TEST_F(RunClientDemo_peer_netns_slow, AnRtspCameraDemonstrationKilledOutrightTakesTheCamerasHostWithIt)
{
    for (const char* program : {"ip", "nsenter", "unshare"}) {
        VEXOR_REQUIRE_PROGRAM(found, program);
    }
    const nlohmann::json report = run([] {
        nlohmann::json result;
        std::vector<std::string> plain;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            plain.emplace_back(*entry);
        }
        vexor::test::TestXServer xvfb({{"-screen", "0", "1280x1024x24"}, plain, 1280, 1024});
        if (!xvfb.ok()) {
            return nlohmann::json{{"error", xvfb.why()}};
        }
        std::vector<std::string> environment = demoScriptEnvironment();
        environment.push_back("DISPLAY=" + xvfb.display());
        ChildProgram script("/bin/bash", {"bash", demoScriptPath(), "--demo", "--rtsp-camera"}, environment);
        const std::string line = demoScriptWaitForLine(script, "(the camera's requests: ", 300s);
        if (line.empty()) {
            result["error"] = "the demonstration did not come up: " + script.output();
            return result;
        }
        const std::vector<pid_t> below = demoScriptDescendants(script.pid());
        result["processes"] = below.size();
        result["cameraFound"] = demoScriptFindCommand(script.pid(), "rtsp_gst_camera.py") > 0;
        result["setupFound"] = demoScriptFindCommand(script.pid(), "far_rtsp_camera.sh") > 0;
        result["forwardFound"] = demoScriptFindCommand(script.pid(), "TCP-LISTEN:10000,bind=192.168.77.2") > 0;
        script.sendSignal(SIGKILL);
        int left = 0;
        for (pid_t pid : below) {
            left += demoScriptWaitForEnd(pid, 60s) ? 0 : 1;
        }
        result["left"] = left;
        return result;
    });
    DEMO_SCRIPT_REQUIRE(report);
    EXPECT_TRUE(report["cameraFound"].get<bool>()) << report.dump();
    EXPECT_TRUE(report["setupFound"].get<bool>()) << report.dump();
    EXPECT_TRUE(report["forwardFound"].get<bool>()) << report.dump();
    EXPECT_EQ(report["left"], 0) << "of " << report["processes"] << " processes below the script";
}

TEST_F(RunClientDemo_peer_netns_slow, AHeldPort10000IsNamedAndNothingStarts)
{
    const nlohmann::json report = run([] {
        nlohmann::json result;
        const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(10000);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(holder, 4) != 0) {
            return nlohmann::json{{"error", "port 10000 could not be held"}};
        }
        ChildProgram script("/bin/bash", {"bash", demoScriptPath(), "--demo"}, demoScriptEnvironment());
        const ChildEnd end = script.wait(60s);
        ::close(holder);
        result["ended"] = end.ended;
        result["exitCode"] = end.exitCode;
        result["output"] = script.output();
        return result;
    });
    DEMO_SCRIPT_REQUIRE(report);
    ASSERT_TRUE(report["ended"].get<bool>()) << report.dump();
    EXPECT_EQ(report["exitCode"], 1);
    const std::string output = report["output"];
    EXPECT_NE(output.find("port 10000"), std::string::npos) << output;
    EXPECT_EQ(output.find("Starting the demonstration site"), std::string::npos) << output;
    EXPECT_EQ(output.find("Building"), std::string::npos) << output;
}

// --sign-in with the provider's packages installed: the identity provider's address, user and password are
// printed with the site's, its nginx runs below the site, and all of it goes when the client ends.
TEST_F(RunClientDemo_peer_netns_slow, ASignInDemonstrationPrintsTheProvidersUserAndStopsItWithTheClient)
{
    for (const char* program : {"/usr/sbin/nginx", "plackup"}) {
        VEXOR_REQUIRE_PROGRAM(found, program);
    }
    const nlohmann::json report = run([] {
        nlohmann::json result;
        const vexor::test::TestXServer xvfb({{"-screen", "0", "1280x1024x24"}, demoScriptEnvironment(), 1280, 1024});
        if (!xvfb.ok()) {
            return nlohmann::json{{"error", xvfb.why()}};
        }
        std::vector<std::string> environment = demoScriptEnvironment();
        environment.push_back("DISPLAY=" + xvfb.display());
        ChildProgram script("/bin/bash", {"bash", demoScriptPath(), "--demo", "--sign-in"}, environment);
        const std::string line = demoScriptWaitForLine(script, "there the user name: ", 300s);
        result["signInLine"] = line;
        result["providerLine"] =
            demoScriptWaitForLine(script, "== The identity provider is ready: https://127.0.0.1:", 5s);
        // The client is ended once it watches SIGTERM, as a user closes it.
        const std::string folderLine = demoScriptWaitForLine(script, kDemoScriptFolderLine, 5s);
        const size_t begin = folderLine.find(kDemoScriptFolderLine) + std::strlen(kDemoScriptFolderLine);
        const std::string clientFolder = folderLine.substr(begin, folderLine.rfind(" while it runs)") - begin);
        result["ready"] =
            !folderLine.empty() && vexor::test::waitForTextInFolder(clientFolder + "/vexor/vexorclient/log", "DEBUG",
                                                                    kDemoScriptClientReady, 120s);
        const pid_t client = demoScriptFind(script.pid(), "/bin/VexorClient");
        const pid_t nginx = demoScriptFind(script.pid(), "/nginx");
        result["nginxFound"] = nginx > 0;
        if (client > 0) {
            ::kill(client, SIGTERM);
        }
        const ChildEnd end = script.wait(120s);
        result["ended"] = end.ended;
        result["exitCode"] = end.exitCode;
        result["nginxLeft"] = nginx > 0 && !demoScriptWaitForEnd(nginx, 30s);
        result["output"] = script.output();
        return result;
    });
    DEMO_SCRIPT_REQUIRE(report);
    EXPECT_NE(report["signInLine"].get<std::string>().find("there the user name: dwho  and the password: dwho"),
              std::string::npos)
        << report["output"].get<std::string>();
    EXPECT_FALSE(report["providerLine"].get<std::string>().empty()) << report["output"].get<std::string>();
    ASSERT_TRUE(report["ready"].get<bool>()) << report.dump();
    EXPECT_TRUE(report["nginxFound"].get<bool>()) << "the provider's nginx runs below the site";
    ASSERT_TRUE(report["ended"].get<bool>()) << report.dump();
    EXPECT_EQ(report["exitCode"], 0) << report["output"].get<std::string>();
    EXPECT_FALSE(report["nginxLeft"].get<bool>()) << "the provider went with the site";
}

// --sign-in without the identity provider's packages: dpkg (here a stand-in that reports two of them as not
// installed) is asked first, the missing ones are named with the command that installs them, and nothing starts.
TEST_F(RunClientDemo_peer_netns_slow, ASignInWithoutTheProvidersPackagesNamesThemAndNothingStarts)
{
    const nlohmann::json report = run([] {
        nlohmann::json result;
        const vexor::test::TempDir tools;
        const std::string dpkgQuery = tools.path() + "/dpkg-query";
        // dpkg-query -W -f=FORMAT PACKAGE: the package's state, "un" for the two, "ii" for the rest.
        vexor::test::writeFile(dpkgQuery,
                               "#!/bin/sh\n"
                               "for last; do :; done\n"
                               "case \"$last\" in libplack-perl|liblemonldap-ng-portal-perl) printf 'un ';;\n"
                               "  *) printf 'ii ';; esac\n");
        ::chmod(dpkgQuery.c_str(), 0755);
        std::vector<std::string> environment;
        for (const std::string& entry : demoScriptEnvironment()) {
            environment.push_back(entry.rfind("PATH=", 0) == 0 ? "PATH=" + tools.path() + ":" + entry.substr(5)
                                                               : entry);
        }
        ChildProgram script("/bin/bash", {"bash", demoScriptPath(), "--demo", "--sign-in"}, environment);
        const ChildEnd end = script.wait(60s);
        result["ended"] = end.ended;
        result["exitCode"] = end.exitCode;
        result["output"] = script.output();
        return result;
    });
    DEMO_SCRIPT_REQUIRE(report);
    ASSERT_TRUE(report["ended"].get<bool>()) << report.dump();
    EXPECT_EQ(report["exitCode"], 1);
    const std::string output = report["output"];
    EXPECT_NE(output.find("Install them with: sudo apt-get install libplack-perl liblemonldap-ng-portal-perl\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("Starting the demonstration site"), std::string::npos) << output;
}

// --rtsp-camera where something it needs is missing: the script names it (a program by its Debian package, a
// package that dpkg does not report installed, a display that a network of its own cannot reach, a machine
// that makes no network namespace with a veth pair), ends with 1 and starts nothing. The script's programs are
// those of a folder of the test's own, as PATH, with one of them left out or played by a stand-in.
struct RtspRefusalCase {
    const char* name;
    const char* leftOut;  // a program not in the folder
    const char* notInstalled;  // packages that the dpkg-query stand-in reports as not installed
    const char* display;  // "" for the test's X server
    bool unshareRefuses;  // unshare is a stand-in that fails
    const char* said;
};

class RunClientDemoRtspRefusal_peer_netns_slow : public RunClientDemo_peer_netns_slow,
                                                 public ::testing::WithParamInterface<RtspRefusalCase> {};

TEST_P(RunClientDemoRtspRefusal_peer_netns_slow, TheMissingPieceIsNamedAndNothingStarts)
{
    const RtspRefusalCase& given = GetParam();
    const nlohmann::json report = run([&given] {
        nlohmann::json result;
        const vexor::test::TempDir tools;
        for (const char* program : {"dirname", "awk", "id", "readlink", "ip", "socat", "unshare", "nsenter", "setpriv",
                                    "mktemp", "cat", "python3"}) {
            if (std::string(program) == given.leftOut || (given.unshareRefuses && std::string(program) == "unshare")) {
                continue;
            }
            std::filesystem::create_symlink(vexor::test::findProgram(program), tools.path() + "/" + program);
        }
        if (given.unshareRefuses) {
            vexor::test::writeFile(tools.path() + "/unshare", "#!/bin/sh\necho 'unshare: Operation not permitted' >&2\n"
                                                              "exit 1\n");
            ::chmod((tools.path() + "/unshare").c_str(), 0755);
        }
        // dpkg-query -W -f=FORMAT PACKAGE: "un" for the packages of the case, "ii" for the rest.
        vexor::test::writeFile(tools.path() + "/dpkg-query", std::string("#!/bin/sh\n"
                                                                         "for last; do :; done\n"
                                                                         "case \" ") +
                                                                 given.notInstalled +
                                                                 " \" in *\" $last \"*) printf 'un ';;\n"
                                                                 "  *) printf 'ii ';; esac\n");
        ::chmod((tools.path() + "/dpkg-query").c_str(), 0755);
        const vexor::test::TestXServer xvfb({{"-screen", "0", "640x480x24"}, demoScriptEnvironment(), 640, 480});
        if (!xvfb.ok()) {
            return nlohmann::json{{"error", xvfb.why()}};
        }
        std::vector<std::string> environment;
        for (const std::string& entry : demoScriptEnvironment()) {
            if (entry.rfind("PATH=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0) {
                environment.push_back(entry);
            }
        }
        environment.push_back("PATH=" + tools.path());
        environment.push_back("DISPLAY=" + (std::string(given.display).empty() ? xvfb.display() : given.display));
        ChildProgram script("/bin/bash", {"bash", demoScriptPath(), "--demo", "--rtsp-camera"}, environment);
        const ChildEnd end = script.wait(60s);
        result["ended"] = end.ended;
        result["exitCode"] = end.exitCode;
        result["output"] = script.output();
        return result;
    });
    DEMO_SCRIPT_REQUIRE(report);
    ASSERT_TRUE(report["ended"].get<bool>()) << report.dump();
    EXPECT_EQ(report["exitCode"], 1);
    const std::string output = report["output"];
    EXPECT_NE(output.find(given.said), std::string::npos) << output;
    EXPECT_EQ(output.find("Starting the"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunClientDemoRtspRefusal_peer_netns_slow,
    ::testing::Values(
        RtspRefusalCase{"NoSocat", "socat", "", "", false, "Install them with: sudo apt-get install socat\n"},
        RtspRefusalCase{"NoNsenter", "nsenter", "", "", false, "Install them with: sudo apt-get install util-linux\n"},
        RtspRefusalCase{"NoRtspServer", "", "gir1.2-gst-rtsp-server-1.0 gstreamer1.0-plugins-ugly", "", false,
                        "Install them with: sudo apt-get install gir1.2-gst-rtsp-server-1.0 "
                        "gstreamer1.0-plugins-ugly\n"},
        RtspRefusalCase{"NoProgramsNorPackages", "ip", "python3-gi", "", false, "not installed: iproute2 python3-gi\n"},
        RtspRefusalCase{"ForwardedDisplay", "", "", "localhost:10.0", false,
                        "DISPLAY=localhost:10.0 is not such a display"},
        RtspRefusalCase{"NoNamespace", "", "", "", true, "and this machine refused it"}),
    [](const ::testing::TestParamInfo<RtspRefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
