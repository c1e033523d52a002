// The program's generic command-line facility: the two early exits of start-up and a parser of named
// parameters ("--name" or "--name=value") and positional arguments.
//
//   int main(int argc, char** argv) {
//       vms_common::cmdline::handleHelpOption(argc, argv, vms_common::cmdline::clientUsageText);  // may exit(0)
//       try {
//           vms_common::cmdline::handleBuildJobOption(argc, argv);
//       } catch (const vms_common::cmdline::ExitGracefully& e) {
//           std::printf("%s\n", e.what());
//           return 0;
//       }
//       ...
//   }
//
// Arguments are compared case-sensitively and whole, in one pass over each, whatever their length.
// Results hold views into the argument vector, valid as long as it is.
#pragma once

#include <charconv>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vms_common::cmdline {

// Base of every command-line failure.
class Exception : public std::exception {
public:
    ~Exception() override = default;
};

// Not an error: the requested output is ready and start-up is to end successfully (exit code 0).
class ExitGracefully : public Exception {
public:
    explicit ExitGracefully(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

namespace detail {

// "Parameter not found: --<name>=..."
class ParameterNotFound : public Exception {
public:
    explicit ParameterNotFound(const std::string& name) : text_("Parameter not found: --" + name + "=...") {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// "No value for parameter: <name>"
class NoValueForParameter : public Exception {
public:
    explicit NoValueForParameter(const std::string& name) : text_("No value for parameter: " + name) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// "Parameter: <name> Value: <value>"
class InvalidValueForParameter : public Exception {
public:
    InvalidValueForParameter(std::string_view name, std::string_view value)
        : text_("Parameter: " + std::string(name) + " Value: " + std::string(value))
    {
    }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

}  // namespace detail

// One named parameter: the name without the dashes; the value absent without "=".
struct Parameter {
    std::string_view name;
    std::optional<std::string_view> value;
};

// The usage text of the client program (one "%s" for the program path).
extern const char* const clientUsageText;

// Views of argv[1] .. argv[argc - 1]. A count below 1 throws std::length_error.
std::vector<std::string_view> argumentList(int argc, const char* const* argv);

// Every argument of the form --name[=value], in order; a value in matching single or double quotes
// loses them. Other arguments are skipped.
std::vector<Parameter> parseParameters(const std::vector<std::string_view>& arguments);

// The first parameter of exactly that name.
std::optional<Parameter> findParameter(const std::vector<Parameter>& parameters, const char* name);

// The arguments that are not switches: a lone "-" or anything not starting with "-".
std::vector<std::string_view> positionalArguments(const std::vector<std::string_view>& arguments);

// When an argument is exactly "-h" or "--help": prints the usage (a printf format given argv[0]; "%s: no
// help available" when null) to standard output and ends the process with exit code 0.
void handleHelpOption(int argc, const char* const* argv, const char* usage);

// When an argument is exactly "--show-build-job": throws ExitGracefully with buildIdentification().
void handleBuildJobOption(int argc, const char* const* argv);

// The build job's name, "-", and the build number, both fixed when the program was built.
std::string buildIdentification();

// Typed lookup of a parameter's value: std::string, std::string_view or an integer type. Throws
// detail::ParameterNotFound, detail::NoValueForParameter or detail::InvalidValueForParameter.
template <typename T>
T parameterValue(const std::vector<Parameter>& parameters, const char* name)
{
    const std::optional<Parameter> p = findParameter(parameters, name);
    if (!p) {
        throw detail::ParameterNotFound(name);
    }
    if (!p->value) {
        throw detail::NoValueForParameter(name);
    }
    const std::string_view text = *p->value;
    if constexpr (std::is_same_v<T, std::string>) {
        return std::string(text);
    } else if constexpr (std::is_same_v<T, std::string_view>) {
        return text;
    } else {
        static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "unsupported parameter type");
        T value{};
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) {
            throw detail::InvalidValueForParameter(name, text);
        }
        return value;
    }
}

}  // namespace vms_common::cmdline
