// The client's command line as start-up reads it. Matching is case-sensitive; the program path (the
// first argument) is scanned like every other argument.
//
//   "vexormode=player"   anywhere in an argument: player mode
//   "host="              anywhere in an argument: the text after it is the host (a later one wins)
//   "-m"                 a further instance may run
//   "-commandPort" N, "-listenPort" N, "-httpPort" N    ports (51410, 51413, 51400)
//   "-configdir" F       configuration folder; one that is not a folder is reported and not used
//   "-datadir" F         the folder of data shared by all users (/var/lib by default) for this run, e.g. the
//                        command API's certificate; one that is not a folder is reported and not used
//   "-nocrashdump"       no crash reports
//   "-videodecodertype" T
//   "-demo"              a demonstration run: the login and monitor windows say so in their titles
//
// A value option takes the next argument as its value, and that value is never read as an option of its
// own; a value option that is the last argument is ignored. A port value is read as strToIntDef reads
// numbers (leading blanks and trailing text ignored, "0x" hexadecimal); one that is no number keeps the
// port's default and is reported.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct StartArguments {
    int commandPort = 51410;
    int listenPort = 51413;
    int httpPort = 51400;  // handed on, not used
    std::string configDir;  // empty: none given, or the one given is not a folder
    std::string dataDir;  // empty: none given, or the one given is not a folder
    std::string host;
    std::string videoDecoderType;
    bool crashReports = true;
    bool multipleInstances = false;
    bool playerMode = false;
    bool demo = false;
    // Each "-configdir" value that is not a folder, in order: start-up prints
    // "Directory '<folder>' does not exist!" for each and uses the default folder.
    std::vector<std::string> missingConfigDirs;
    // Lines for the log about values that were not taken.
    std::vector<std::string> warnings;
};

// Scans argv[0] .. argv[argc - 1]. isDirectory answers whether a "-configdir" value names a folder.
StartArguments scanStartArguments(int argc, const char* const* argv,
                                  const std::function<bool(const std::string&)>& isDirectory);
