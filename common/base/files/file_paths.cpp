#include "common/base/files/file_paths.h"

namespace kova {

namespace {

bool isSlash(char c)
{
    return c == '/' || c == '\\';
}

// Index of the last character that ends a path component: "/" or "\" anywhere, ":" only as the drive
// separator at index 1. With withDot, "." counts too. -1 when none.
int lastSeparator(const std::string& path, bool withDot)
{
    for (int i = static_cast<int>(path.size()) - 1; i >= 0; --i) {
        const char c = path[static_cast<size_t>(i)];
        if (isSlash(c) || (c == ':' && i == 1) || (withDot && c == '.')) {
            return i;
        }
    }
    return -1;
}

}  // namespace

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    if (path.empty() || isSlash(path.back())) {
        return path;
    }
    return path + "/";
}

std::string ExcludeTrailingPathDelimiter(const std::string& path)
{
    if (!path.empty() && path.back() == '/') {
        return path.substr(0, path.size() - 1);
    }
    return path;
}

int LastDelimiter(const std::string& delimiters, const std::string& text)
{
    const auto pos = text.find_last_of(delimiters);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

std::string ExtractFileDir(const std::string& path)
{
    const int pos = lastSeparator(path, false);
    if (pos <= 0) {
        return {};
    }
    return path.substr(0, static_cast<size_t>(pos));
}

std::string ExtractFileName(const std::string& path)
{
    const int pos = lastSeparator(path, false);
    if (pos < 0 || !isSlash(path[static_cast<size_t>(pos)])) {
        return {};
    }
    return path.substr(static_cast<size_t>(pos) + 1);
}

std::string ExtractFileExt(const std::string& path)
{
    const int pos = lastSeparator(path, true);
    if (pos < 0 || path[static_cast<size_t>(pos)] != '.') {
        return {};
    }
    return path.substr(static_cast<size_t>(pos));
}

std::string ChangeFileExt(const std::string& path, const std::string& extension)
{
    const int pos = lastSeparator(path, true);
    if (pos < 0 || path[static_cast<size_t>(pos)] != '.') {
        return path;
    }
    return path.substr(0, static_cast<size_t>(pos)) + extension;
}

std::string ExtractFileDrive(const std::string& path)
{
    if (path.size() >= 2 && (path[1] == ':' || (isSlash(path[0]) && path[1] == path[0]))) {
        return path.substr(0, 2);
    }
    return {};
}

}  // namespace kova
