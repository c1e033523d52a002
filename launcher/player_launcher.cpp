/*
 * Starts the player as a process of its own, or prints the usage text when asked. runLauncher
 * drives the path: it looks for a help flag, reads the current folder, lets playerPath append the
 * fixed suffix and hands the result to startChildProcess, which prepares attributes and file
 * actions before it spawns. An empty path and a process id of 0 are the failure signs passed back,
 * and runLauncher turns both into -1.
 */
#include "launcher/player_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

namespace vexor::launcher {

namespace {

constexpr char kLauncherUsage[] = "Usage: %s [options]\n\nDescription:\n        Starts the video player application\n"
                                  "Options:\n     -h                   print this help and exit\n\n"
                                  "     --help               print this help and exit\n";

// Releases a spawn attribute or file-action set however the start ends.
struct LauncherSpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    // Set right after the matching init call succeeds, so the destructor leaves alone what was not
    // initialised, as when the second init fails.
    bool attributesReady = false;
    bool actionsReady = false;

    ~LauncherSpawnSetup()
    {
        if (actionsReady) {
            posix_spawn_file_actions_destroy(&actions);
        }
        if (attributesReady) {
            posix_spawnattr_destroy(&attributes);
        }
    }
};

}  // namespace

bool asksForHelp(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)) {
            return true;
        }
    }
    return false;
}

int printHelp(const char* executable)
{
    std::printf(kLauncherUsage, executable ? executable : "");
    std::fflush(stdout);
    return 0;
}

std::string playerPath(const std::string& currentFolder)
{
    const std::string path = currentFolder + kPlayerSuffix;
    // The terminator counts: the suffix has 20 characters, so a folder of 4075 is the longest that
    // passes (4095 + 1 = 4096).
    if (path.size() + 1 > kMaxPathLength) {
        return {};
    }
    return path;
}

pid_t startChildProcess(const std::string& path)
{
    LauncherSpawnSetup setup;
    if (posix_spawnattr_init(&setup.attributes) != 0) {
        return 0;
    }
    setup.attributesReady = true;
    if (posix_spawn_file_actions_init(&setup.actions) != 0) {
        return 0;
    }
    setup.actionsReady = true;

    // A session of its own, every signal at its default action and none blocked: the player must not
    // end with the terminal or the desktop entry that started the launcher.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (posix_spawnattr_setflags(&setup.attributes, flags) != 0 ||
        posix_spawnattr_setsigmask(&setup.attributes, &none) != 0 ||
        posix_spawnattr_setsigdefault(&setup.attributes, &all) != 0) {
        return 0;
    }
    // No descriptor of the launcher reaches the player; its standard streams lead nowhere, as a program
    // started from a desktop has.
    for (int fd = 0; fd < 3; ++fd) {
        const int mode = fd == 0 ? O_RDONLY : O_WRONLY;
        if (posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", mode, 0) != 0) {
            return 0;
        }
    }
    // File actions run in the order added: descriptors 0 to 2 are opened first, then everything
    // from 3 upwards is closed.
    if (posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3) != 0) {
        return 0;
    }

    // posix_spawn takes pointers to writable characters, so the path is copied into a buffer that
    // lives until the call returns.
    std::vector<char> program(path.begin(), path.end());
    program.push_back('\0');
    char* const arguments[] = {program.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.data(), &setup.actions, &setup.attributes, arguments, environ) != 0) {
        return 0;
    }
    return pid;
}

int runLauncher(int argc, const char* const* argv)
{
    if (asksForHelp(argc, argv)) {
        return printHelp(argc > 0 ? argv[0] : "");
    }
    std::vector<char> folder(kMaxPathLength, '\0');
    // getcwd also fails when the folder and its terminator do not fit the buffer.
    if (!::getcwd(folder.data(), folder.size())) {
        return -1;
    }
    const std::string path = playerPath(folder.data());
    if (path.empty()) {
        return -1;
    }
    return startChildProcess(path) != 0 ? 0 : -1;
}

}  // namespace vexor::launcher
