#include "common/base/text/text_json_bounds.h"

#include <cstring>

namespace vexor::text {

namespace {

// The end of the string whose contents start at from: the quote that closes it, or end when none does. Most
// of a document's bytes are in its strings, so the quotes are found by memchr rather than a byte at a time;
// a quote closes the string unless an odd number of backslashes stands right before it (the backslashes
// cannot reach back past the quote that opened the string).
const char* jsonBoundsStringEnd(const char* from, const char* end)
{
    const char* at = from;
    while (at < end) {
        const auto* quote = static_cast<const char*>(std::memchr(at, '"', static_cast<std::size_t>(end - at)));
        if (quote == nullptr) {
            return end;
        }
        std::size_t backslashes = 0;
        for (const char* before = quote; before > from && before[-1] == '\\'; --before) {
            ++backslashes;
        }
        if (backslashes % 2 == 0) {
            return quote;
        }
        at = quote + 1;
    }
    return end;
}

}  // namespace

bool jsonWithinBounds(std::string_view text, const JsonBounds& bounds)
{
    if (text.size() > bounds.maxBytes) {
        return false;
    }
    std::size_t depth = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        switch (*at) {
        case '"':
            at = jsonBoundsStringEnd(at + 1, end);
            break;
        case '[':
        case '{':
            if (++depth > bounds.maxDepth) {
                return false;
            }
            break;
        case ']':
        case '}':
            // An unbalanced closer is the parser's to refuse.
            if (depth > 0) {
                --depth;
            }
            break;
        default:
            break;
        }
        if (at < end) {
            ++at;
        }
    }
    return true;
}

}  // namespace vexor::text
