// Child processes started from an argument list. No shell is involved and no command line is joined or
// split, so every argument reaches the child exactly as given. Errors come back as errno values; nothing
// here logs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexor::platform {

// What a child gets beyond the defaults.
struct SpawnOptions {
    // The child is killed (SIGKILL) when the thread that started it ends, and so when this process dies,
    // even by SIGKILL: a helper that only works for this process must not outlive it. The starting thread
    // must therefore be the one that waits for the child.
    bool endsWithCaller = false;
    // Above 0: no file the child writes may grow beyond this many bytes (RLIMIT_FSIZE); a write past it
    // fails and ends the child (SIGXFSZ), so outside input cannot make it fill a disk.
    uint64_t fileSizeLimit = 0;
};

// Starts program (a path; the PATH is not searched) with argv = {program, arguments...}, standard input
// and output on /dev/null, standard error inherited, no other open descriptor inherited, default signal
// dispositions and an empty signal mask. Returns the child's pid, or -1 with *error set to the errno.
int spawnProcess(const std::string& program, const std::vector<std::string>& arguments, int* error,
                 const SpawnOptions& options = {});

// The same, but the child's standard input reads input and then end of file: a secret handed this way
// never shows on the child's command line. The text is put into a pipe before the child starts, so it
// must fit the pipe's buffer (64 KiB); a longer one fails with E2BIG and starts nothing.
int spawnProcessWithInput(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input, int* error, const SpawnOptions& options = {});

// Waits for the child to end and reaps it. Returns its exit status (0..255), 128 + the signal number when
// a signal ended it, or -1 when pid is no child of this process.
int waitForProcess(int pid);

// Waits until the child has ended WITHOUT reaping it: until waitForProcess reaps it, its pid stays taken,
// so another thread may still send it a signal without reaching a stranger that reused the number.
// Returns 0, or the errno of the failure (ECHILD when pid is no child of this process).
int waitForProcessEnd(int pid);

// Reaps the child in the background once it ends, so it never stays a zombie; then calls onEnded (when
// given) with the status waitForProcess would have returned, on a background thread. False when no
// background thread could be started.
bool reapInBackground(int pid, std::function<void(int status)> onEnded = {});

// Sends SIGKILL to the process. Returns 0, or the errno of the failure.
int killProcess(int pid);

// Full path of the first executable file called name in the folders of $PATH; empty when there is none.
// A name holding a '/' is returned unchanged when it names an executable file.
std::string findProgramOnPath(const std::string& name);

}  // namespace vexor::platform
