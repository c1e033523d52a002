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

std::string exportSafeSuffix(const std::string& suffix)
{
    std::string out;
    for (char c : suffix) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || exportNameControl(byte)) {
            continue;
        }
        out += c;
    }
    const size_t first = out.find_first_not_of('.');
    return first == std::string::npos ? std::string() : out.substr(first);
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

std::string exportCutUtf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes) {
        return text;
    }
    size_t end = maxBytes;
    // Back to the first byte of the character the cut falls into (continuation bytes are 10xxxxxx).
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

std::string exportFitName(const std::vector<ExportNamePart>& parts, size_t reserve, bool* shortened)
{
    const size_t limit = reserve < kExportNameLimit ? kExportNameLimit - reserve : 0;
    std::vector<std::string> texts;
    size_t total = 0;
    for (const ExportNamePart& part : parts) {
        texts.push_back(part.text);
        total += part.separator.size() + part.text.size();
    }
    bool cut = false;
    for (size_t i = parts.size(); i > 0 && total > limit; --i) {
        const ExportNamePart& part = parts[i - 1];
        if (!part.fromUser || texts[i - 1].empty()) {
            continue;
        }
        const size_t over = total - limit;
        std::string& text = texts[i - 1];
        const size_t before = part.separator.size() + text.size();
        text = over >= text.size() ? std::string() : exportCutUtf8(text, text.size() - over);
        total -= before - (text.empty() ? 0 : part.separator.size() + text.size());
        cut = true;
    }
    if (shortened != nullptr) {
        *shortened = cut;
    }
    std::string name;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].fromUser || !texts[i].empty()) {
            name += parts[i].separator + texts[i];
        }
    }
    return name;
}

std::string exportFolderPrefix(ExportFormat format)
{
    return format == ExportFormat::Native ? "VexorExport_" : "VexorClip_";
}

std::string exportFolderBaseName(const std::string& timeStamp, ExportFormat format, const std::string& safeSuffix,
                                 int number, bool* shortened)
{
    const std::string numbering = number > 0 ? " (" + std::to_string(number) + ")" : std::string();
    return exportFitName({{std::string(), exportFolderPrefix(format) + timeStamp, false},
                          {"_", safeSuffix, true},
                          {std::string(), numbering, false}},
                         kExportArchiveSuffix, shortened);
}
