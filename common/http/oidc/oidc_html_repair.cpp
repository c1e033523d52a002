/*
 * Rewrites HTML towards the stricter form of XML: closeVoidElements ends listed elements with
 * "/>", and quoteBareAttributes gives attributes without a value the value "1". Each makes one
 * pass from left to right, copying the input to a new string and only inserting, so nothing is
 * dropped or reordered. A local state machine tracks where the pass stands relative to a tag, and
 * neither function depends on the other.
 */
#include "common/http/oidc/oidc_client.h"

namespace vms_common::oidc {

namespace {

bool htmlRepairNameChar(char c)
{
    // The ASCII ranges are spelled out, so the result does not depend on the locale and the bytes
    // of a multi-byte UTF-8 character never count.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == ':' ||
           c == '_';
}

bool htmlRepairBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// A "<" starts the search for a listed name, and a match leads to the state that watches for ">".
// With "input" listed, "<input a>" becomes "<input a/>", while "<input a/>" stays as it is.
std::string closeVoidElements(const std::string& text, const std::vector<std::string>& names)
{
    enum class State { Outside, Name, Close };
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    State state = State::Outside;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (state == State::Outside) {
            out += c;
            ++i;
            if (c == '<') {
                state = State::Name;
            }
            continue;
        }
        if (state == State::Name) {
            const std::string* found = nullptr;
            for (const std::string& name : names) {
                // An empty name would match at every position. The comparison is case-sensitive
                // and the first match in list order wins, so a name that begins with another
                // listed name must stand before it.
                if (!name.empty() && text.compare(i, name.size(), name) == 0) {
                    found = &name;
                    break;
                }
            }
            if (found == nullptr) {
                out += c;
                ++i;
                continue;
            }
            out += *found;
            i += found->size();
            // The character after the name is taken as it stands (normally the blank before the
            // attributes).
            if (i < text.size()) {
                out += text[i];
                ++i;
            }
            state = State::Close;
            continue;
        }
        if (c == '>') {
            // At least "<" and a non-empty name have been consumed by now, so i - 1 is a valid
            // index.
            if (text[i - 1] != '/') {
                out += '/';
            }
            state = State::Outside;
        }
        out += c;
        ++i;
    }
    return out;
}

// A bare attribute is noticed when the next name begins after a blank. In <input disabled
// name="x"> the blank after "disabled" is remembered, and the "n" inserts the value there: <input
// disabled="1" name="x">.
std::string quoteBareAttributes(const std::string& text)
{
    enum class State { Outside, TagStart, TagName, Attributes, AfterValue };
    static const std::string kValue = "=\"1\"";
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    State state = State::Outside;
    // Where in out the last blank of the attribute part stands; npos when none is remembered.
    size_t blank = std::string::npos;
    size_t i = 0;
    // After the ">" that ends a tag the next character is passed over unlooked at.
    auto endTag = [&] {
        out += '>';
        ++i;
        if (i < text.size()) {
            out += text[i];
            ++i;
        }
        state = State::Outside;
    };
    while (i < text.size()) {
        const char c = text[i];
        switch (state) {
        case State::Outside:
            out += c;
            ++i;
            if (c == '<') {
                state = State::TagStart;
            }
            break;
        case State::TagStart:
            if (htmlRepairNameChar(c)) {
                state = State::TagName;
                break;  // read again as the name's first character
            }
            out += c;
            ++i;
            // Closing tags, comments and declarations get no attribute handling: they are copied
            // like plain text.
            if (c == '!' || c == '/') {
                if (i < text.size()) {
                    out += text[i];
                    ++i;
                }
                state = State::Outside;
            }
            break;
        case State::TagName:
            if (c == '>') {
                endTag();
            } else {
                out += c;
                ++i;
                if (htmlRepairBlank(c)) {
                    // Forgets a position left by an earlier tag, where the next name would
                    // otherwise insert a value.
                    blank = std::string::npos;
                    state = State::Attributes;
                }
            }
            break;
        case State::Attributes:
            if (c == '>') {
                endTag();
            } else if (c == '=') {
                // A value in double quotes: on to the quote that closes it.
                blank = std::string::npos;
                const size_t open = text.find('"', i + 1);
                const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
                // Without a closing quote the rest of the text is copied unchanged.
                const size_t end = close == std::string::npos ? text.size() : close + 1;
                out.append(text, i, end - i);
                i = end;
                state = State::AfterValue;
            } else if (htmlRepairBlank(c)) {
                blank = out.size();
                out += c;
                ++i;
            } else if (htmlRepairNameChar(c) && blank != std::string::npos) {
                // The name before the blank had no value.
                out.insert(blank, kValue);
                blank = std::string::npos;
                out += c;
                ++i;
            } else {
                out += c;
                ++i;
            }
            break;
        case State::AfterValue:
            if (c == '>') {
                endTag();
            } else {
                if (htmlRepairNameChar(c)) {
                    blank = std::string::npos;
                    state = State::Attributes;
                }
                out += c;
                ++i;
            }
            break;
        }
    }
    return out;
}

}  // namespace vms_common::oidc
