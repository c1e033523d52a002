// OS and process utilities: ticks, modules, child processes, names, UUIDs and the network texts.
#include "common/system/os/os_utilities.h"

#include "common/base/text/text_conversions.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pthread.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using vexor::test::TempDir;

// Waits until the process has ended (not necessarily been reaped), through a pidfd.
bool waitForExit(uint32_t pid, int timeoutMs)
{
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0) {
        return errno == ESRCH;  // already gone
    }
    pollfd p{fd, POLLIN, 0};
    const int rc = poll(&p, 1, timeoutMs);
    close(fd);
    return rc == 1;
}

// Reads everything a writer puts into the FIFO, waiting at most timeoutMs for the first bytes.
std::string readFifo(const std::string& path, int timeoutMs)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return "<open failed>";
    }
    std::string text;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) {
            break;
        }
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

// Runs /usr/bin/python3 -c '<script...' where scriptAndArguments closes the script's quote itself and
// may add quoted arguments; gives the output without its final line break.
std::string runPython(const std::string& scriptAndArguments)
{
    const std::string command = "/usr/bin/python3 -c '" + scriptAndArguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return std::string();
    }
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) {
        out += buffer;
    }
    pclose(pipe);
    return kova::trimLineBreaks(out);
}

// ---------------------------------------------------------------------------------------------------------

TEST(OsUtilities, TickDiffIsTheDistanceAcrossTheWrap)
{
    const struct {
        uint32_t a;
        uint32_t b;
        uint32_t diff;
    } cases[] = {{10, 30, 20}, {30, 30, 0}, {4294967280u, 5, 21}, {4294967295u, 0, 1}, {0, 4294967295u, 4294967295u}};
    for (const auto& c : cases) {
        EXPECT_EQ(kova::tickDiff(c.a, c.b), c.diff) << c.a << " -> " << c.b;
    }
}

TEST(OsUtilities, ClocksAdvanceWithSleep)
{
    const uint32_t tick = kova::tickCount();
    const int64_t perf = kova::performanceTickMs();
    const auto start = std::chrono::steady_clock::now();
    kova::sleep(15);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
    EXPECT_GE(kova::tickDiff(tick, kova::tickCount()), 14u);
    EXPECT_LT(kova::tickDiff(tick, kova::tickCount()), 10000u);
    EXPECT_GE(kova::performanceTickMs() - perf, 14);
}

TEST(OsUtilities, LibrariesLoadByNameAndReportFailures)
{
    EXPECT_EQ(kova::withDllExtension("libcwrapper"), "libcwrapper.so");
    void* crypto = kova::libOpen("libcrypto.so.3");
    ASSERT_NE(crypto, nullptr);
    EXPECT_NE(kova::libSymbol(crypto, "EVP_md5"), nullptr);
    EXPECT_EQ(kova::libSymbol(crypto, "no_such_symbol_here"), nullptr);
    kova::libClose(crypto);

    vexor::test::ScopedLogCapture capture;
    EXPECT_EQ(kova::libOpen("libno-such-library.so"), nullptr);
    EXPECT_TRUE(capture->contains("debug", "libOpen 'libno-such-library.so' failed with error "));
    kova::libClose(nullptr);
    EXPECT_TRUE(capture->contains("debug", "libClose '"));
}

namespace {

// The processors the kernel lists as online ("0-3,6"), read from sysfs.
int onlineProcessorsOfTheKernel()
{
    std::ifstream file("/sys/devices/system/cpu/online");
    std::string ranges;
    std::getline(file, ranges);
    int count = 0;
    std::stringstream list(ranges);
    std::string range;
    while (std::getline(list, range, ',')) {
        const size_t dash = range.find('-');
        const int first = std::stoi(range.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
        count += last - first + 1;
    }
    return count;
}

}  // namespace

TEST(OsUtilities, ThreadFactsAndNames)
{
    EXPECT_EQ(kova::currentThreadId(), static_cast<uint32_t>(getpid()));  // the main thread
    uint32_t otherId = 0;
    std::string otherName;
    std::thread([&] {
        otherId = kova::currentThreadId();
        kova::setCurrentThreadName("TCP Server Thread 12");
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        otherName = name;
    }).join();
    EXPECT_NE(otherId, kova::currentThreadId());
    EXPECT_EQ(otherName, "TCP Server Thre");
    EXPECT_EQ(kova::processorCount(), onlineProcessorsOfTheKernel());
    EXPECT_TRUE(kova::isWindows7OrLater());
    kova::fatalErrorHook();
}

TEST(OsUtilities, LastErrorTexts)
{
    errno = ENOENT;
    EXPECT_EQ(kova::lastError(), ENOENT);
    errno = ENOENT;
    const std::string text = kova::lastErrorText();
    EXPECT_EQ(text, std::strerror(ENOENT));
    errno = ENOENT;
    char buffer[kova::lastErrorMessageCapacity];
    EXPECT_EQ(kova::lastErrorMessage(buffer), static_cast<int>(text.size()));
    EXPECT_EQ(std::string(buffer), text);
    errno = 0;
    EXPECT_EQ(kova::lastErrorText(), "");
}

// ---------------------------------------------------------------------------------------------------------
// Child processes

class OsUtilitiesProcess : public ::testing::Test {
protected:
    TempDir dir_;
};

TEST_F(OsUtilitiesProcess, ArgumentsReachTheChildUnchanged)
{
    const std::string out = dir_.file("argv.bin");
    // The child writes each argument it got followed by a NUL byte.
    const std::string script = "out=$0; for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out\"";
    const std::vector<std::string> arguments = {
        "with  two spaces", "q\"uote", "'single'", "$HOME", "; touch pwned", "", "back\\slash", "-rf", "\xC3\xA4 utf8"};
    std::vector<std::string> all = {"-c", script, out};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const uint32_t pid = kova::executeProcess("/bin/sh", true, all);
    EXPECT_GT(pid, 0u);

    std::string expected;
    for (const auto& a : arguments) {
        expected += a + std::string(1, '\0');
    }
    EXPECT_EQ(vexor::test::readFile(out), expected);
    EXPECT_FALSE(std::ifstream(dir_.file("pwned")).good());

    // The C-style form passes each argument as one argv element too.
    const std::string out2 = dir_.file("argv2.bin");
    EXPECT_GT(kova::executeProcess("/bin/sh", true, 5, "-c", script.c_str(), out2.c_str(), "a b", "\"c\""), 0u);
    EXPECT_EQ(vexor::test::readFile(out2), std::string("a b\0\"c\"\0", 8));
}

TEST_F(OsUtilitiesProcess, WaitingFormReturnsTheExitStatus)
{
    EXPECT_EQ(kova::executeProcessAndWait("/bin/true", {}), 0);
    EXPECT_EQ(kova::executeProcessAndWait("/bin/false", {}), 1);
    EXPECT_EQ(kova::executeProcessAndWait("/bin/sh", {"-c", "exit 3"}), 3);
    EXPECT_EQ(kova::executeProcessAndWait("/bin/sh", {"-c", "kill -TERM $$"}), 128 + 15);
    // Standard input is empty and standard output goes nowhere.
    EXPECT_EQ(kova::executeProcessAndWait("/bin/sh", {"-c", "read line; test -z \"$line\""}), 0);
    EXPECT_EQ(kova::executeProcessAndWait(dir_.file("missing-program"), {}), -1);
    EXPECT_EQ(kova::executeProcess(dir_.file("missing-program"), true, {}), 0u);
    // No PATH lookup: a bare name is not a path.
    EXPECT_EQ(kova::executeProcess("true", false, {}), 0u);
}

TEST_F(OsUtilitiesProcess, DescriptorsOfTheCallerAreNotInherited)
{
    const int fd = open(dir_.file("held").c_str(), O_WRONLY | O_CREAT, 0600);  // no O_CLOEXEC on purpose
    ASSERT_GE(fd, 0);
    const std::string check = "test ! -e /proc/self/fd/" + std::to_string(fd);
    EXPECT_EQ(kova::executeProcessAndWait("/bin/sh", {"-c", check}), 0);
    close(fd);
}

TEST_F(OsUtilitiesProcess, WithoutWaitReturnsWhileTheChildRuns)
{
    const std::string fifo = dir_.file("release");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string done = dir_.file("done");
    // The child blocks until the test writes into the FIFO.
    const uint32_t pid =
        kova::executeProcess("/bin/sh", false, {"-c", "read x < \"$0\"; echo \"$x\" > \"$1\"", fifo, done});
    ASSERT_GT(pid, 0u);
    EXPECT_FALSE(std::ifstream(done).good()) << "the call returned before the child could finish";

    const int w = open(fifo.c_str(), O_WRONLY);  // meets the child's open for reading
    ASSERT_GE(w, 0);
    ASSERT_EQ(write(w, "go\n", 3), 3);
    close(w);
    EXPECT_TRUE(waitForExit(pid, 5000));
    EXPECT_EQ(vexor::test::readFile(done), "go\n");
}

TEST_F(OsUtilitiesProcess, TerminateEndsTheProcess)
{
    const uint32_t pid = kova::executeProcess("/bin/sleep", false, {"30"});
    ASSERT_GT(pid, 0u);
    EXPECT_EQ(kova::terminateProcess(pid), 1);
    EXPECT_TRUE(waitForExit(pid, 5000));
    EXPECT_EQ(kova::terminateProcess(0), -1);
    EXPECT_EQ(kova::terminateProcess(0x7FFFFFF0u), -1);  // above any pid the kernel gives
}

TEST_F(OsUtilitiesProcess, ShellOpenStartsTheDesktopOpenerWithoutAShell)
{
    const std::string fifo = dir_.file("opened");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A stand-in opener first on the PATH: it reports its argument count and arguments.
    const std::string bin = dir_.file("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const std::string opener = bin + "/xdg-open";
    vexor::test::writeFile(opener, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + fifo + "'\n");
    ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

    const std::string file = dir_.file("my clip; $(touch x).mp4");
    EXPECT_TRUE(kova::shellOpen(file, ""));
    EXPECT_EQ(readFifo(fifo, 5000), "1|" + file);

    // With parameters the file is the program and the parameters its single argument.
    EXPECT_TRUE(kova::shellOpen(opener, "--flag 'a b'"));
    EXPECT_EQ(readFifo(fifo, 5000), "1|--flag 'a b'");

    setenv("PATH", bin.c_str(), 1);
    ASSERT_EQ(unlink(opener.c_str()), 0);
    EXPECT_FALSE(kova::shellOpen(file, ""));
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(kova::shellOpen("", ""));
}

TEST(OsUtilities, ComputerAndUserNames)
{
    const std::string computer = kova::computerName();
    ASSERT_FALSE(computer.empty());
    EXPECT_EQ(computer.find('.'), std::string::npos);
    EXPECT_EQ(kova::lowerCase(computer.substr(1)), computer.substr(1));
    EXPECT_EQ(kova::upperCase(computer.substr(0, 1)), computer.substr(0, 1));
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string hostText = host;
    EXPECT_TRUE(kova::sameText(computer, hostText.substr(0, hostText.find('.'))));

    TempDir dir;
    const std::string out = dir.file("user");
    ASSERT_EQ(kova::executeProcessAndWait("/bin/sh", {"-c", "id -un > \"$0\"", out}), 0);
    EXPECT_EQ(kova::userName(), kova::trimLineBreaks(vexor::test::readFile(out)));
}

// ---------------------------------------------------------------------------------------------------------
// Identifiers and names

TEST(OsUtilities, UuidsAreRandomVersion4)
{
    const std::regex shape("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$");
    std::set<std::string> seen;
    std::set<char> variants;
    std::vector<std::set<char>> nibbles(32);
    for (int i = 0; i < 2000; ++i) {
        const std::string uuid = kova::createUuid();
        ASSERT_TRUE(std::regex_match(uuid, shape)) << uuid;
        seen.insert(uuid);
        variants.insert(uuid[16]);
        for (std::size_t n = 0; n < 32; ++n) {
            nibbles[n].insert(uuid[n]);
        }
    }
    EXPECT_EQ(seen.size(), 2000u);
    EXPECT_EQ(variants.size(), 4u);  // 8, 9, a and b all occur
    for (std::size_t n = 0; n < 32; ++n) {
        if (n != 12 && n != 16) {
            EXPECT_EQ(nibbles[n].size(), 16u) << "every hex digit occurs at position " << n;
        }
    }
}

TEST(OsUtilities_numbers, PartFileNames)
{
    EXPECT_EQ(kova::partFileName("export", 3), "export_part03.mp4");
    EXPECT_EQ(kova::partFileName("cam 1", 7), "cam 1_part07.mp4");
    EXPECT_EQ(kova::partFileName("x", 123), "x_part123.mp4");
    EXPECT_EQ(kova::partFileName("", 0), "_part00.mp4");
    EXPECT_EQ(kova::withMp4Extension("clip"), "clip.mp4");
}

// ---------------------------------------------------------------------------------------------------------
// Network texts

TEST(OsUtilities_parser_numbers, IsValidIpAddress)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"192.168.1.10", true},
                 {"10.0.0.256", false},
                 {"1.2.3", false},
                 {"1.2.3.4.5", false},
                 {"1.2.3.4x", true},
                 {"0x10.1.1.1", true},
                 {" 1.2.3.4", true},
                 {"1..2.3", false},
                 {"255.255.255.255", false},
                 {"255.255.255.254", true},
                 {"0.0.0.0", false},
                 {"0.0.0.1", true},
                 {"", false},
                 {"-1.2.3.4", false},
                 {"1.2.3.4.", true},
                 {"a.b.c.d", false},
                 {"...", false},
                 {"1.2.3.99999999999", false},
                 {"1. 2.3.4", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(kova::isValidIpAddress(c.text), c.valid) << "'" << c.text << "'";
    }
}

struct OsUrlCase {
    const char* text;
    bool ok;
    const char* scheme;
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* path;
};

TEST(OsUtilities_parser_numbers, SplitUrl)
{
    const OsUrlCase cases[] = {
        {"rtsp://admin:s3cret@10.0.0.5:554/stream1", true, "rtsp", "admin", "s3cret", "10.0.0.5", 554, "/stream1"},
        {"  http://host  ", true, "http", "", "", "host", 80, ""},
        {"http://user@host/a/b", true, "http", "user", "", "host", 80, "/a/b"},
        {"https://host:8443", true, "https", "", "", "host", 8443, ""},
        {"host:80/x", false, "", "", "", "", 80, ""},
        {"://host", false, "", "", "", "", 80, ""},
        {"http://host:/x", false, "http", "", "", "", 80, ""},
        {"http://", false, "http", "", "", "", 80, ""},
        {"http://:80/x", false, "http", "", "", "", 80, "/x"},
        {"http://host/a:b", true, "http", "", "", "host", 80, "/a:b"},
        {"http://host:abc/x", true, "http", "", "", "host", 0, "/x"},
    };
    for (const auto& c : cases) {
        kova::UrlParts parts;
        parts.user = "stale";
        EXPECT_EQ(kova::splitUrl(c.text, parts, 80), c.ok) << c.text;
        EXPECT_EQ(parts.url, kova::trim(std::string(c.text))) << c.text;
        EXPECT_EQ(parts.scheme, c.scheme) << c.text;
        EXPECT_EQ(parts.user, c.user) << c.text;
        EXPECT_EQ(parts.password, c.password) << c.text;
        EXPECT_EQ(parts.host, c.host) << c.text;
        EXPECT_EQ(parts.port, c.port) << c.text;
        EXPECT_EQ(parts.path, c.path) << c.text;
    }
}

TEST(OsUtilities_numbers, SignedLinkMatchesAnIndependentMd5)
{
    // Made with: printf '%s' '1700000000/hls/cam1/index.m3u8 my secret' | openssl md5 -binary | base64
    //            | tr '+/' '-_' | tr -d '='
    EXPECT_EQ(kova::signedLink("my secret", "/hls/cam1/index.m3u8", 1700000000),
              "/hls/cam1/index.m3u8?md5=s-ySa11R9ZsllNr0P7K2vg&expires=1700000000");
}

TEST(OsUtilities_numbers, SignedLinkAgreesWithPythonHashlib)
{
    VEXOR_REQUIRE_PROGRAM(python, "python3");
    const struct {
        const char* secret;
        const char* path;
        int64_t expires;
    } cases[] = {{"k", "/a", 0}, {"", "/", -5}, {"s p a c e", "/x/y.mp4", 9223372036854775807LL}};
    // One interpreter start for all cases: arguments are (expires, path, secret) triples, one link a line.
    std::string command =
        "import hashlib,base64,sys\n"
        "a=sys.argv[1:]\n"
        "for i in range(0,len(a),3):\n"
        "  e,p,s=a[i:i+3]\n"
        "  d=base64.b64encode(hashlib.md5((e+p+\" \"+s).encode()).digest()).decode()\n"
        "  print(p+\"?md5=\"+d.replace(\"=\",\"\").replace(\"+\",\"-\").replace(\"/\",\"_\")+\"&expires=\"+e)'";
    for (const auto& c : cases) {
        command += " '" + std::to_string(c.expires) + "' '" + c.path + "' '" + c.secret + "'";
    }
    const auto expected = kova::splitString(runPython(command), "\n", false);
    ASSERT_EQ(expected.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(kova::signedLink(cases[i].secret, cases[i].path, cases[i].expires), expected[i]) << cases[i].path;
    }
}

}  // namespace
