// Helpers for tests that run the built programs: a child process with its own environment and folder,
// its standard output collected, its end awaited with a time-out; and a watcher that waits, through
// inotify, until a file of a folder holds a text.
#pragma once

#include <chrono>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vexor::test {

// posix_spawn of program with argv (argv[0] included), exactly the given environment and the file actions,
// with no signal blocked in the child whatever the calling thread blocks. The child's pid, or -1.
pid_t spawnChild(const std::string& program, const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment, const posix_spawn_file_actions_t& actions);

// How a child ended.
struct ChildEnd {
    bool ended = false;  // false: still running when the time ran out
    int exitCode = -1;  // when it exited
    int signal = 0;  // when a signal ended it
};

class ChildProgram {
public:
    // Starts program with argv (argv[0] included) and exactly the given environment ("NAME=value"
    // entries), in folder (empty: the test's own; also one longer than a path may be). Standard input is /dev/null; standard output and
    // error go to a pipe read by output().
    ChildProgram(const std::string& program, const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment, const std::string& folder = {});
    // Kills a child still running and reaps it.
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void sendSignal(int signo) const;
    // Waits for the end, reading the output meanwhile.
    ChildEnd wait(std::chrono::milliseconds timeout);
    // Everything the child wrote so far (after wait: all of it).
    const std::string& output() const { return output_; }

private:
    void readAvailable(int timeoutMs);

    pid_t pid_ = -1;
    int outputFd_ = -1;
    std::string output_;
    ChildEnd end_;
};

// Waits until the files in the folder whose names contain nameContains hold text at least `occurrences`
// times together; the folder should exist (a missing one is looked at again every few milliseconds).
// False after the time-out.
bool waitForTextInFolder(const std::string& folder, const std::string& nameContains, const std::string& text,
                         std::chrono::milliseconds timeout, size_t occurrences = 1);

// How often text occurs in the files of the folder whose names contain nameContains.
size_t countTextInFolder(const std::string& folder, const std::string& nameContains, const std::string& text);

// Every file of the folder whose name contains nameContains, concatenated.
std::string readFilesInFolder(const std::string& folder, const std::string& nameContains);

}  // namespace vexor::test
