#include "common/base/cmdline/cmdline_parser.h"

#include "common/base/process/build_info.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <stdexcept>

namespace vms_common::cmdline {

const char* const clientUsageText =
    "Usage: %s [options]\n\nDescription:\n\nOptions:\n     vexormode=player     start in player mode\n\n"
    "     -commandPort         [Description missing]\n\n     -listenPort          [Description missing]\n\n"
    "     -httpPort            [Description missing]\n\n     -m                   Allow multiple instances\n\n"
    "     -nocrashdump         disable crash dumps (Windows only)\n\n"
    "     -host                Client start with this host filled in\n";

namespace {

bool fullMatch(std::string_view text, const std::regex& pattern)
{
    return std::regex_match(text.begin(), text.end(), pattern);
}

bool anyArgumentMatches(int argc, const char* const* argv, const std::regex& pattern)
{
    for (int i = 1; i < argc; ++i) {
        if (fullMatch(argv[i], pattern)) {
            return true;
        }
    }
    return false;
}

std::string_view view(const std::match_results<std::string_view::const_iterator>::value_type& group)
{
    return std::string_view(&*group.first, static_cast<size_t>(group.length()));
}

}  // namespace

std::vector<std::string_view> argumentList(int argc, const char* const* argv)
{
    if (argc < 1) {
        throw std::length_error("cannot create std::vector larger than max_size()");
    }
    return std::vector<std::string_view>(argv + 1, argv + argc);
}

std::vector<Parameter> parseParameters(const std::vector<std::string_view>& arguments)
{
    const std::regex parameterPattern("^--([a-zA-Z][a-zA-Z0-9_-]*)(=(.+))*$");
    const std::regex singleQuoted("^'(.*)'$");
    const std::regex doubleQuoted("^\"(.*)\"$");
    std::vector<Parameter> parameters;
    for (std::string_view argument : arguments) {
        std::match_results<std::string_view::const_iterator> match;
        if (!std::regex_match(argument.begin(), argument.end(), match, parameterPattern)) {
            continue;
        }
        Parameter p;
        p.name = view(match[1]);
        if (match[3].matched) {
            const std::string_view text = view(match[3]);
            std::match_results<std::string_view::const_iterator> quoted;
            if (std::regex_match(text.begin(), text.end(), quoted, singleQuoted) ||
                std::regex_match(text.begin(), text.end(), quoted, doubleQuoted)) {
                // An empty group has no character to point at: take its place in the text instead.
                p.value = text.substr(static_cast<size_t>(quoted.position(1)), static_cast<size_t>(quoted.length(1)));
            } else {
                p.value = text;
            }
        }
        parameters.push_back(p);
    }
    return parameters;
}

std::optional<Parameter> findParameter(const std::vector<Parameter>& parameters, const char* name)
{
    const std::string_view wanted(name);
    for (const Parameter& p : parameters) {
        if (p.name == wanted) {
            return p;
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> positionalArguments(const std::vector<std::string_view>& arguments)
{
    const std::regex switchPattern("^--*.+$");
    std::vector<std::string_view> positional;
    for (std::string_view argument : arguments) {
        if (!fullMatch(argument, switchPattern)) {
            positional.push_back(argument);
        }
    }
    return positional;
}

void handleHelpOption(int argc, const char* const* argv, const char* usage)
{
    if (argc <= 1) {
        return;
    }
    const std::regex helpPattern("(-h|--help)");
    if (!anyArgumentMatches(argc, argv, helpPattern)) {
        return;
    }
    std::printf(usage ? usage : "%s: no help available", argv[0]);
    std::fflush(stdout);
    std::exit(0);
}

void handleBuildJobOption(int argc, const char* const* argv)
{
    if (argc <= 1) {
        return;
    }
    const std::regex buildJobPattern("(--show-build-job)");
    if (anyArgumentMatches(argc, argv, buildJobPattern)) {
        throw ExitGracefully(buildIdentification());
    }
}

std::string buildIdentification()
{
    return std::string(vexor::buildJobName()) + "-" + vexor::buildNumber();
}

}  // namespace vms_common::cmdline
