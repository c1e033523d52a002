// The player launcher, VexorPlayerShortcut: the small program an export places at the root of its
// folder, beside "Program/" with the player. Started in that folder, it starts the player,
// "<current folder>/Program/VexorPlayer", and ends at once. It takes its bearings from the current folder,
// not from its own location, passes no arguments, and never waits for the player.
//
//   VexorPlayerShortcut            starts the player; exit status 0, or 255 when it could not be started
//   VexorPlayerShortcut -h|--help  prints the usage text; exit status 0
//
// Shares nothing with the client but the start of the player process.
#pragma once

#include <string>
#include <sys/types.h>

namespace vexor::launcher {

// The player below the current folder.
inline constexpr char kPlayerSuffix[] = "/Program/VexorPlayer";
// Longest path the launcher builds, terminator included.
inline constexpr size_t kMaxPathLength = 4096;

// True when an argument after the first is exactly "-h" or "--help".
bool asksForHelp(int argc, const char* const* argv);

// Prints the usage text with the program name for "%s" to standard output; returns 0.
int printHelp(const char* executable);

// The player's full path for a current folder, or "" when it would exceed kMaxPathLength.
std::string playerPath(const std::string& currentFolder);

// Starts the program at the path with no arguments, in a session of its own, with the launcher's
// environment and current folder, standard input and output on /dev/null and no other descriptor of the
// launcher. Returns the new process's id, or 0 when no process was created. Never waits for it.
pid_t startChildProcess(const std::string& path);

// The whole program: 0 after the usage text or when the player was started, -1 otherwise.
int runLauncher(int argc, const char* const* argv);

}  // namespace vexor::launcher
