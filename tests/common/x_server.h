// An X server of a test's own, on a display number that no other test's server holds, in whatever network
// namespace either runs:
//
//   TestXServer xvfb({{"-screen", "0", "1920x1080x24"}, environment, 1920, 1080});
//   if (!xvfb.ok()) return fail("xvfb", xvfb.why());
//   environment.push_back("DISPLAY=" + xvfb.display());     // it answers there now
//
// Why a number is chosen here and not by the server (-displayfd alone): a server in a network namespace of its
// own sees only its namespace's abstract sockets, so every such server takes ":0", and Xvfb with -displayfd
// takes no /tmp/.X<n>-lock; yet the socket file /tmp/.X11-unix/X<n> and the compiled keymap
// /var/lib/xkb/server-<n>.xkm are shared by the whole machine. Two servers of one number remove each other's
// socket file, and at a start or a reset one's keymap compiler deletes the other's keymap before it is read,
// which ends that server ("Failed to activate virtual core keyboard"). So the number is held by a lock of
// the tests' own (xDisplayLockFolder(), also taken by tests/run_on_xvfb.sh and tests/run_on_xinerama.sh) from
// before the server starts until it has ended and been reaped, and a number where any server answers on the
// socket file, or whose X lock names a live process, is passed over.
#pragma once

#include "tests/common/child_program.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vexor::test {

// The folder of the display numbers' locks (one file a number, held with flock), shared by every test of the
// machine.
std::string xDisplayLockFolder();

// The numbers the servers of this class take; tests/run_on_xvfb.sh takes 99 to 299, tests/run_on_xinerama.sh
// 300 to 499.
inline constexpr int kTestXDisplayFirst = 500;
inline constexpr int kTestXDisplayLast = 999;

// A display number held for as long as the object lives (its lock file's flock; the kernel releases it
// when the process ends).
class XDisplayLock {
public:
    // The first number of [first, last] whose lock is free and where no X server answers on the socket file
    // or holds the X lock; number() is -1 when none was.
    XDisplayLock(int first, int last);
    ~XDisplayLock();
    XDisplayLock(const XDisplayLock&) = delete;
    XDisplayLock& operator=(const XDisplayLock&) = delete;

    int number() const { return number_; }

private:
    int number_ = -1;
    int fd_ = -1;
};

// What an X server answered to a connection's set-up from this process's network namespace (the abstract
// socket first, then the socket file, as Xlib and xcb connect).
struct XDisplayAnswer {
    bool answered = false;
    // The first screen's size.
    int width = 0;
    int height = 0;
    std::string why;
};
XDisplayAnswer xDisplayAnswer(int number, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// The same through the socket file only (a client in another network namespace reaches a server so).
XDisplayAnswer xDisplayAnswerThroughFile(int number, std::chrono::milliseconds timeout = std::chrono::seconds(10));

class TestXServer {
public:
    struct Options {
        // The server's arguments after its display and the tests' own (-displayfd, -nolisten tcp, -noreset).
        std::vector<std::string> arguments{"-screen", "0", "1280x1024x24"};
        // The server's environment.
        std::vector<std::string> environment;
        // The first screen's size it must answer with (0: any).
        int width = 0;
        int height = 0;
        // At most this long for it to answer.
        std::chrono::seconds timeout{60};
        int firstNumber = kTestXDisplayFirst;
        int lastNumber = kTestXDisplayLast;
        // The server program (its path or a name on the PATH).
        std::string program = "Xvfb";
    };

    // Takes a number, starts the server on it (through setpriv, so that it gets SIGKILL when the thread that
    // started it ends) and waits until it reports ready and answers a connection; else why() says what failed.
    explicit TestXServer(Options options);
    // Ends the server (SIGTERM, SIGKILL after 10 s) and reaps it; only then is its number free again.
    ~TestXServer();
    TestXServer(const TestXServer&) = delete;
    TestXServer& operator=(const TestXServer&) = delete;

    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    // ":<number>".
    const std::string& display() const { return display_; }
    int number() const { return lock_ ? lock_->number() : -1; }
    // The running server, null when it did not start.
    ChildProgram* program() const { return server_.get(); }
    // Whether it still runs (its output read meanwhile).
    bool running();

private:
    std::unique_ptr<XDisplayLock> lock_;
    std::unique_ptr<ChildProgram> server_;
    std::string display_;
    std::string why_;
};

}  // namespace vexor::test
