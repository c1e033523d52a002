/*
 * Fills a StartArguments record in one pass over the arguments, left to right. Two substring
 * searches run on an argument first, then the whole argument is compared with the option names, so
 * a bad value never ends the scan but leaves a report in the record. Whether a folder exists is
 * asked through the callback.
 */
#include "client/app/start_arguments.h"

#include "common/base/text/text_conversions.h"

#include <cstring>
#include <functional>

namespace {

bool argumentsContain(const char* argument, const char* part)
{
    return std::strstr(argument, part) != nullptr;
}

void argumentsReadPort(const char* option, const char* value, int& port, std::vector<std::string>& warnings)
{
    const auto number = kova::parseInt32(value, kova::IntParseOptions{true, false, true});
    if (number) {
        port = *number;
        return;
    }
    // The port keeps what it held, which may come from an earlier option: "-httpPort 8080
    // -httpPort x" leaves 8080.
    warnings.push_back(std::string(option) + " '" + value + "' is not a number; the port stays " +
                       std::to_string(port));
}

// The folder given, when it is one; otherwise the folder is emptied and false returned.
bool argumentsReadFolder(const std::string& folder, const std::function<bool(const std::string&)>& isDirectory,
                         std::string& target)
{
    // Without a callback no folder is accepted.
    if (isDirectory && isDirectory(folder)) {
        target = folder;
        return true;
    }
    // A bad folder also wipes a good one given earlier by the same option.
    target.clear();
    return false;
}

}  // namespace

StartArguments scanStartArguments(int argc, const char* const* argv,
                                  const std::function<bool(const std::string&)>& isDirectory)
{
    StartArguments result;
    for (int i = 0; i < argc; ++i) {
        const char* argument = argv[i];
        if (!argument) {
            continue;
        }
        if (argumentsContain(argument, "vexormode=player")) {
            result.playerMode = true;
        }
        // Everything behind the first "host=" is taken to the argument's end: "a?host=b&c" gives
        // "b&c".
        if (const char* host = std::strstr(argument, "host=")) {
            result.host = host + 5;
        }
        const bool hasValue = i + 1 < argc && argv[i + 1] != nullptr;
        if (std::strcmp(argument, "-m") == 0) {
            result.multipleInstances = true;
        } else if (std::strcmp(argument, "-nocrashdump") == 0) {
            result.crashReports = false;
        } else if (std::strcmp(argument, "-demo") == 0) {
            result.demo = true;
        } else if (!hasValue) {
            // The options without a value are compared above this test, so they also work as the
            // last argument.
            continue;
        } else if (std::strcmp(argument, "-commandPort") == 0) {
            // The ++i steps over the value, so the loop does not scan it: "-commandPort host=x"
            // sets no host.
            argumentsReadPort(argument, argv[++i], result.commandPort, result.warnings);
        } else if (std::strcmp(argument, "-listenPort") == 0) {
            argumentsReadPort(argument, argv[++i], result.listenPort, result.warnings);
        } else if (std::strcmp(argument, "-httpPort") == 0) {
            argumentsReadPort(argument, argv[++i], result.httpPort, result.warnings);
        } else if (std::strcmp(argument, "-configdir") == 0) {
            const std::string folder = argv[++i];
            if (!argumentsReadFolder(folder, isDirectory, result.configDir)) {
                result.missingConfigDirs.push_back(folder);
            }
        } else if (std::strcmp(argument, "-datadir") == 0) {
            const std::string folder = argv[++i];
            if (!argumentsReadFolder(folder, isDirectory, result.dataDir)) {
                result.warnings.push_back("-datadir '" + folder +
                                          "' is not a folder; the data folder of all users stays the machine's");
            }
        } else if (std::strcmp(argument, "-videodecodertype") == 0) {
            result.videoDecoderType = argv[++i];
        }
    }
    return result;
}
