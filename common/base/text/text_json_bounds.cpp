#include "common/base/text/text_json_bounds.h"

namespace vexor::text {

bool jsonWithinBounds(std::string_view text, const JsonBounds& bounds)
{
    if (text.size() > bounds.maxBytes) {
        return false;
    }
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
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
    }
    return true;
}

}  // namespace vexor::text
