#include "common/base/strings/string_list.h"

#include "common/base/files/file_locked_io.h"
#include "common/base/text/text_conversions.h"

#include <algorithm>
#include <cstring>

namespace kova {

namespace {

bool isBreak(char c)
{
    return c == '\r' || c == '\n';
}

// The part before the first separator, or the whole line.
std::string_view namePart(std::string_view line, char separator)
{
    return line.substr(0, line.find(separator));
}

}  // namespace

StringList::StringList(int32_t flags) : flags(flags)
{
}

StringList::StringList(std::vector<std::string> lines) : lines(std::move(lines))
{
}

StringList::StringList(std::string_view text, std::string delimiter, int32_t flags)
    : delimiter(std::move(delimiter)), flags(flags)
{
    if (this->delimiter.empty()) {
        setText(text);
    } else {
        setDelimitedText(text, this->delimiter);
    }
}

StringList::StringList(StringList&& other) noexcept
    : lines(std::move(other.lines)), delimiter(std::move(other.delimiter)), lineBreak(std::move(other.lineBreak)),
      nameValueSeparator(other.nameValueSeparator), flags(other.flags)
{
    other.lines.clear();
    other.delimiter.clear();
    other.lineBreak = "\r\n";
    other.nameValueSeparator = '=';
    other.flags = 0;
}

StringList& StringList::operator=(StringList&& other) noexcept
{
    if (this != &other) {
        lines = std::move(other.lines);
        delimiter = other.delimiter;
        lineBreak = other.lineBreak;
        nameValueSeparator = other.nameValueSeparator;
        flags = other.flags;
        other.lines.clear();
        other.delimiter.clear();
        other.lineBreak = "\r\n";
        other.nameValueSeparator = '=';
        other.flags = 0;
    }
    return *this;
}

// ---- Lines ---------------------------------------------------------------------------------------

void StringList::add(std::string line)
{
    if (flags & LowerCaseNames) {
        const auto pos = line.find(nameValueSeparator);
        if (pos != std::string::npos) {
            line.replace(0, pos, lowerCase(line.substr(0, pos)));
        }
    }
    lines.push_back(std::move(line));
}

void StringList::insert(int index, const std::string& line)
{
    if (index < 0 || index > count()) {
        return;
    }
    lines.insert(lines.begin() + index, line);
}

void StringList::remove(int index)
{
    if (index < 0 || index >= count()) {
        return;
    }
    lines.erase(lines.begin() + index);
}

int StringList::indexOf(const std::string& text) const
{
    const auto it = std::find(lines.begin(), lines.end(), text);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

void StringList::replace(const std::string& oldText, const std::string& newText)
{
    std::replace(lines.begin(), lines.end(), oldText, newText);
}

std::string StringList::findContaining(const std::string& text) const
{
    for (const std::string& line : lines) {
        if (!line.empty() && line.find(text) != std::string::npos) {
            return line;
        }
    }
    return {};
}

void StringList::sort()
{
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
}

void StringList::naturalSort()
{
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
}

// ---- Text ----------------------------------------------------------------------------------------

std::string StringList::getText() const
{
    size_t length = lineBreak.size() * std::max<size_t>(lines.size(), 1);
    for (const std::string& line : lines) {
        length += line.size();
    }
    std::string text;
    text.reserve(length);
    for (const std::string& line : lines) {
        text += line;
        text += lineBreak;
    }
    if (lines.empty()) {
        text = lineBreak;
    }
    return text;
}

std::string StringList::join(const std::string& separator) const
{
    return joinStrings(lines, separator.empty() ? delimiter : separator);
}

void StringList::setText(std::string_view text)
{
    lines.clear();
    addText(text);
}

void StringList::addText(std::string_view text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    const size_t end = text.size();
    // The next CR and the next LF, each found with one memchr scan and renewed once passed.
    size_t nextCr = text.find('\r');
    size_t nextLf = text.find('\n');
    size_t pos = 0;
    while (pos < end) {
        if (nextCr < pos) {
            nextCr = text.find('\r', pos);
        }
        if (nextLf < pos) {
            nextLf = text.find('\n', pos);
        }
        const size_t stop = std::min(std::min(nextCr, nextLf), end);
        add(std::string(text.substr(pos, stop - pos)));
        if (stop >= end) {
            break;
        }
        // A second break character right after the first belongs to the same break.
        pos = stop + 1 < end && isBreak(text[stop + 1]) ? stop + 2 : stop + 1;
    }
}

void StringList::setDelimitedText(std::string_view text, const std::string& delimiter)
{
    splitToStringList(text, *this, delimiter.empty() ? this->delimiter : delimiter);
}

// ---- Name=value ----------------------------------------------------------------------------------

std::string StringList::getName(int index) const
{
    if (index < 0 || index >= count()) {
        return {};
    }
    std::string name(namePart(lines[static_cast<size_t>(index)], nameValueSeparator));
    return (flags & LowerCaseNames) ? lowerCase(name) : name;
}

std::pair<std::string, std::string> StringList::getNameValue(int index) const
{
    if (index < 0 || index >= count()) {
        return {};
    }
    const std::string& line = lines[static_cast<size_t>(index)];
    const auto pos = line.find(nameValueSeparator);
    return {getName(index), pos == std::string::npos ? std::string() : line.substr(pos + 1)};
}

int StringList::indexOfName(const std::string& name) const
{
    for (int i = 0; i < count(); ++i) {
        if (getName(i) == name) {
            return i;
        }
    }
    return -1;
}

bool StringList::getValue(const std::string& name, std::string& value) const
{
    const bool fold = flags & LowerCaseNames;
    const std::string wanted = fold ? lowerCase(name) : name;
    for (const std::string& line : lines) {
        const auto pos = line.find(nameValueSeparator);
        if (pos == std::string::npos) {
            continue;
        }
        const std::string_view lineName = trim(std::string_view(line).substr(0, pos));
        const bool match = fold ? lowerCase(std::string(lineName)) == wanted : lineName == wanted;
        if (!match) {
            continue;
        }
        if (pos + 1 == line.size()) {
            return false;  // an empty value counts as absent
        }
        value = line.substr(pos + 1);
        return true;
    }
    return false;
}

std::string StringList::getValue(const std::string& name) const
{
    std::string value;
    getValue(name, value);
    return value;
}

bool StringList::getInteger(const std::string& name, int32_t& value) const
{
    std::string text;
    const bool found = getValue(name, text);
    value = found ? strToIntDef(text, 0) : 0;
    return found;
}

bool StringList::getUInt64(const std::string& name, uint64_t& value) const
{
    std::string text;
    const bool found = getValue(name, text);
    value = found ? strToUInt64(text) : 0;
    return found;
}

bool StringList::getFloat(const std::string& name, float& value) const
{
    std::string text;
    const bool found = getValue(name, text);
    value = found ? strToFloat(text) : 0.0f;
    return found;
}

void StringList::addNameValue(const std::string& name, const std::string& value)
{
    std::string line = (flags & LowerCaseNames) ? lowerCase(name) : name;
    line += nameValueSeparator;
    line += value;
    lines.push_back(std::move(line));
}

void StringList::setValue(const std::string& name, const std::string& value)
{
    const std::string key = (flags & LowerCaseNames) ? lowerCase(name) : name;
    remove(indexOfName(key));
    addNameValue(key, value);
}

void StringList::setValue(const std::string& name, const char* value)
{
    setValue(name, std::string(value ? value : ""));
}

void StringList::setValue(const std::string& name, int32_t value)
{
    setValue(name, intToStr(value));
}

void StringList::setValue(const std::string& name, uint64_t value)
{
    setValue(name, std::to_string(value));
}

void StringList::setValue(const std::string& name, bool value)
{
    setValue(name, boolToStr(value, true));
}

void StringList::setValue(const std::string& name, float value)
{
    setValue(name, floatToStr(value));
}

// ---- Files ---------------------------------------------------------------------------------------

bool StringList::loadFromFile(const std::string& path)
{
    std::string text;
    if (!reportLockedIo(loadLockedFile(path, text), "loadFromFile", "read file", &path)) {
        return false;
    }
    if (text.empty()) {  // an empty file counts as a failed read
        reportLockedIo(LockedIoStep::Transfer, "loadFromFile", "read file", &path);
        return false;
    }
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
    }
    addText(text);
    // Keep the file's own breaks when it is saved again: judged by its first break, before splitting.
    const size_t firstBreak = text.find_first_of("\r\n");
    const bool crlf = firstBreak != std::string::npos && text[firstBreak] == '\r' && firstBreak + 1 < text.size() &&
                      text[firstBreak + 1] == '\n';
    if (!lines.empty()) {
        lineBreak = crlf ? "\r\n" : "\n";
    }
    return true;
}

bool StringList::saveToFile(const std::string& path) const
{
    const std::string text = getText();
    return reportLockedIo(saveLockedFile(path, text.data(), text.size()), "saveToFile", "write to file", nullptr);
}

// ---- Free functions ------------------------------------------------------------------------------

void splitToStringList(std::string_view text, StringList& list, const std::string& separator)
{
    list.lines.clear();
    if (separator.empty()) {
        const std::string_view whole = trim(text);
        if (!whole.empty()) {
            list.add(std::string(whole));
        }
        return;
    }
    // Without name folding a piece is built in its place in the list, not built and then moved there.
    const bool fold = (list.flags & StringList::LowerCaseNames) != 0;
    auto append = [&](std::string_view piece) {
        if (fold) {
            list.add(std::string(piece));
        } else {
            list.lines.emplace_back(piece);
        }
    };
    size_t start = 0;
    for (size_t hit = text.find(separator); hit != std::string_view::npos; hit = text.find(separator, start)) {
        append(trim(text.substr(start, hit - start)));
        start = hit + separator.size();
    }
    const std::string_view rest = trim(text.substr(start));
    if (!rest.empty()) {
        append(rest);
    }
}

std::string joinStrings(const StringList& list, const std::string& separator)
{
    return joinStrings(list.lines, separator);
}

}  // namespace kova
