#include "client/export/video/export_names.h"

#include <cstring>

namespace {

bool exportNameControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

}  // namespace

std::string exportSafeName(const std::string& text)
{
    std::string clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (exportNameControl(c) || std::strchr("<>:\"/\\?*|", static_cast<int>(c)) != nullptr) {
            continue;
        }
        // The guillemets in UTF-8.
        if (c == 0xC2 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) == 0xAB || static_cast<unsigned char>(text[i + 1]) == 0xBB)) {
            ++i;
            continue;
        }
        if (clean.empty() && c == '.') {
            continue;
        }
        clean += static_cast<char>(c);
    }
    return clean;
}

std::string exportSafePath(const std::string& path)
{
    std::string normalised;
    normalised.reserve(path.size());
    for (char ch : path) {
        if (!exportNameControl(static_cast<unsigned char>(ch))) {
            normalised += ch == '\\' ? '/' : ch;
        }
    }
    std::string out = !normalised.empty() && normalised.front() == '/' ? "/" : "";
    bool any = false;
    size_t begin = 0;
    while (begin <= normalised.size()) {
        size_t end = normalised.find('/', begin);
        if (end == std::string::npos) {
            end = normalised.size();
        }
        const std::string part = normalised.substr(begin, end - begin);
        if (!part.empty() && part != "." && part != "..") {
            if (any) {
                out += '/';
            }
            out += part;
            any = true;
        }
        begin = end + 1;
    }
    if (any && normalised.back() == '/') {
        out += '/';
    }
    return out;
}
