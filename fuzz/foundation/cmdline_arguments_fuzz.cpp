// Arbitrary command lines to the generic parser of named parameters and positional arguments. The input is
// split at NUL bytes into arguments, of any length. Besides memory errors (a long argument once overflowed
// the stack of a regular-expression matcher) it checks what must hold for any command line: a parameter is
// "--", its name, and "=" and its value (in matching quotes or not) exactly as the argument holds them, and
// every argument is a parameter, a positional argument or neither, never both.
#include "common/base/cmdline/cmdline_parser.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace cmd = vms_common::cmdline;
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size && texts.size() <= 64; ++i) {
        if (data[i] == 0) {
            texts.emplace_back();
        } else {
            texts.back().push_back(static_cast<char>(data[i]));
        }
    }
    const std::vector<std::string_view> arguments(texts.begin(), texts.end());
    const std::vector<cmd::Parameter> parameters = cmd::parseParameters(arguments);
    const std::vector<std::string_view> positional = cmd::positionalArguments(arguments);
    fuzzCheck(parameters.size() + positional.size() <= arguments.size());
    size_t next = 0;
    for (const cmd::Parameter& p : parameters) {
        // The parameters come in argument order, each a view into an argument of its own.
        while (next < arguments.size() &&
               !(arguments[next].size() >= 2 && p.name.data() == arguments[next].data() + 2)) {
            ++next;
        }
        fuzzCheck(next < arguments.size());
        const std::string_view argument = arguments[next++];
        fuzzCheck(!p.name.empty() && argument.compare(0, 2, "--") == 0);
        if (!p.value) {
            fuzzCheck(argument.size() == 2 + p.name.size());
            continue;
        }
        const std::string_view text = argument.substr(3 + p.name.size());
        fuzzCheck(argument[2 + p.name.size()] == '=' && !text.empty());
        fuzzCheck(*p.value == text || (text.size() >= 2 && *p.value == text.substr(1, text.size() - 2)));
    }
    for (const std::string_view argument : positional) {
        fuzzCheck(argument.empty() || argument[0] != '-' || argument.size() == 1 ||
                  argument.find_first_of("\r\n", 1) != std::string_view::npos);
    }
    return 0;
}
