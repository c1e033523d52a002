#include "common/base/cmdline/cmdline_parser.h"

#include "common/base/process/build_info.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

namespace vms_common::cmdline {

const char* const clientUsageText =
    "Usage: %s [options]\n\nDescription:\n\nOptions:\n     vexormode=player     start in player mode\n\n"
    "     -commandPort         [Description missing]\n\n     -listenPort          [Description missing]\n\n"
    "     -httpPort            [Description missing]\n\n     -m                   Allow multiple instances\n\n"
    "     -nocrashdump         disable crash dumps (Windows only)\n\n"
    "     -host                Client start with this host filled in\n";

namespace {

// Arguments come from whoever starts the program and may be of any length: they are scanned by hand, in
// one pass, never by a regular expression (whose matcher recurses per character and overflows the stack
// on a long argument).

bool cmdlineIsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool cmdlineIsNameChar(char c)
{
    return cmdlineIsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A line break ends an argument's text as far as the switches are concerned: text holding one is no value.
bool cmdlineHasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool anyArgumentIs(int argc, const char* const* argv, std::initializer_list<const char*> switches)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) {
            continue;
        }
        for (const char* wanted : switches) {
            if (std::strcmp(argv[i], wanted) == 0) {
                return true;
            }
        }
    }
    return false;
}

// The text inside matching single or double quotes, else the text itself.
std::string_view cmdlineUnquoted(std::string_view text)
{
    if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front()) {
        return text.substr(1, text.size() - 2);
    }
    return text;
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
    std::vector<Parameter> parameters;
    for (std::string_view argument : arguments) {
        // "--", a letter, then letters, digits, "_" and "-"; then nothing, or "=" and a value of at least
        // one character without a line break.
        if (argument.size() < 3 || argument.compare(0, 2, "--") != 0 || !cmdlineIsLetter(argument[2])) {
            continue;
        }
        const auto nameEnd =
            std::find_if_not(argument.begin() + 2, argument.end(), cmdlineIsNameChar) - argument.begin();
        Parameter p;
        p.name = argument.substr(2, static_cast<size_t>(nameEnd) - 2);
        if (static_cast<size_t>(nameEnd) < argument.size()) {
            const std::string_view text = argument.substr(static_cast<size_t>(nameEnd) + 1);
            if (argument[static_cast<size_t>(nameEnd)] != '=' || text.empty() || cmdlineHasLineBreak(text)) {
                continue;
            }
            p.value = cmdlineUnquoted(text);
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
    std::vector<std::string_view> positional;
    for (std::string_view argument : arguments) {
        // A switch: a dash and at least one more character, none of them a line break.
        const bool isSwitch = argument.size() >= 2 && argument[0] == '-' && !cmdlineHasLineBreak(argument.substr(1));
        if (!isSwitch) {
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
    if (!anyArgumentIs(argc, argv, {"-h", "--help"})) {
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
    if (anyArgumentIs(argc, argv, {"--show-build-job"})) {
        throw ExitGracefully(buildIdentification());
    }
}

std::string buildIdentification()
{
    return std::string(vexor::buildJobName()) + "-" + vexor::buildNumber();
}

}  // namespace vms_common::cmdline
