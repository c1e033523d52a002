#include "client/macros/convert/macro_number_text.h"

#include <charconv>
#include <string_view>

namespace {

std::string_view macroNumberTrimmed(const std::string& text)
{
    std::string_view view(text);
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) {
        view.remove_prefix(1);
    }
    while (!view.empty() && (view.back() == ' ' || view.back() == '\t')) {
        view.remove_suffix(1);
    }
    return view;
}

template <typename Number>
std::optional<Number> macroNumberParse(std::string_view view)
{
    if (view.empty()) {
        return std::nullopt;
    }
    Number value{};
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<uint64_t> macroWholeUInt64(const std::string& text)
{
    return macroNumberParse<uint64_t>(macroNumberTrimmed(text));
}

std::optional<int32_t> macroWholeInt32(const std::string& text)
{
    std::string_view view = macroNumberTrimmed(text);
    if (!view.empty() && view.front() == '+') {
        view.remove_prefix(1);
        if (!view.empty() && view.front() == '-') {
            return std::nullopt;
        }
    }
    return macroNumberParse<int32_t>(view);
}
