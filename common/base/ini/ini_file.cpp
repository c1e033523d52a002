#include "common/base/ini/ini_file.h"

#include "common/base/files/file_functions.h"
#include "common/base/logging/base_log.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/platform/platform_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <locale>
#include <optional>
#include <string_view>

namespace kova {

namespace {

unsigned char foldCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool holdsLineBreakOrNul(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// A name for a log line: control characters shown as '?', cut to a readable length.
std::string printable(const std::string& text)
{
    std::string out = text.substr(0, 64);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = '?';
        }
    }
    return out;
}

std::string latin1ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

enum class IniEncoding { unmarked, unicode, brokenUtf16 };

// Drops a UTF-8 byte-order mark and turns UTF-16 with its byte-order mark (either byte order) into UTF-8,
// as editors on other systems save ini files; text without a mark is left as it is.
IniEncoding iniTakeUnicodeText(std::string& text)
{
    const auto startsWith = [&text](std::string_view mark) { return text.compare(0, mark.size(), mark) == 0; };
    if (startsWith("\xEF\xBB\xBF")) {
        text.erase(0, 3);
        return IniEncoding::unicode;
    }
    const bool littleEndian = startsWith("\xFF\xFE");
    if (!littleEndian && !startsWith("\xFE\xFF")) {
        return IniEncoding::unmarked;
    }
    std::optional<std::string> utf8 = kova::utf16ToUtf8(std::string_view(text).substr(2), !littleEndian);
    if (!utf8) {
        return IniEncoding::brokenUtf16;
    }
    text = std::move(*utf8);
    return IniEncoding::unicode;
}

bool iniIsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// A whole decimal number with any number of leading signs; the stream reads then allow one sign only. Ini
// texts may come from servers and be of any length: checked in one pass, without a regular expression.
bool iniIsInteger(const std::string& text)
{
    const std::size_t digits = text.find_first_not_of("+-");
    return digits != std::string::npos && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// The whole text as one number of T, as the stream extraction of the classic locale reads an integer text:
// one leading '-' for a signed T, one leading '+' for either; false on any other sign, a digit missing or
// overflow. (from_chars: a stream per value cost more than the rest of a layouts text's reading.)
template <typename T>
bool readNumber(const std::string& text, T& value)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    const std::from_chars_result read = std::from_chars(first, last, value);
    return read.ec == std::errc() && read.ptr == last;
}

}  // namespace

bool TIniFile::KeyLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = foldCase(static_cast<unsigned char>(a[i]));
        const unsigned char cb = foldCase(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca < cb;
        }
    }
    return a.size() < b.size();
}

TIniFile::TIniFile(std::string fileName, const IIniCipher* cipher, bool convertLatin1)
    : fileName_(std::move(fileName)), cipher_(cipher), convertLatin1_(convertLatin1)
{
    if (!fileName_.empty() && kova::FileExists(fileName_)) {
        ReadFile();
    }
}

TIniFile::TIniFile(const IIniCipher* cipher, bool convertLatin1) : cipher_(cipher), convertLatin1_(convertLatin1)
{
}

TIniFile::TIniFile(const TIniFile& other)
    : IInifile(), fileName_(other.fileName_), sections_(other.sections_), modified_(other.modified_),
      cipher_(other.cipher_), convertLatin1_(false)
{
}

TIniFile& TIniFile::operator=(const TIniFile& other)
{
    if (this != &other) {
        fileName_ = other.fileName_;
        sections_ = other.sections_;
        modified_ = other.modified_;
        cipher_ = other.cipher_;
    }
    return *this;
}

TIniFile& TIniFile::operator=(TIniFile&& other) noexcept
{
    std::swap(fileName_, other.fileName_);
    std::swap(sections_, other.sections_);
    std::swap(modified_, other.modified_);
    std::swap(cipher_, other.cipher_);
    return *this;
}

TIniFile::~TIniFile() = default;

bool TIniFile::acceptable(const std::string& section, const std::string& key, const std::string& value,
                          const char* operation) const
{
    const bool refused = holdsLineBreakOrNul(section) || holdsLineBreakOrNul(key) || holdsLineBreakOrNul(value) ||
                         key.find('=') != std::string::npos ||
                         // "[k=v]" would read back as a section line
                         (!key.empty() && key.front() == '[' && !value.empty() && value.back() == ']');
    if (refused) {
        kova::base_log::warningf("%s: refused a line break, NUL or '=' in the key or section of [%s] %s", operation,
                                 printable(section).c_str(), printable(key).c_str());
    }
    return !refused;
}

bool TIniFile::valueExists(const std::string& section, const std::string& key) const
{
    auto s = sections_.find(section);
    return s != sections_.end() && s->second.count(key) != 0;
}

namespace {

// The stored value, null when the section or key is absent; valid until the ini next changes.
const std::string* iniValueOf(const TIniFile& ini, const std::string& section, const std::string& key)
{
    const TIniFile::KeyMap* keys = ini.findSection(section);
    if (keys == nullptr) {
        return nullptr;
    }
    const auto found = keys->find(key);
    return found != keys->end() ? &found->second : nullptr;
}

}  // namespace

std::string TIniFile::readString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    const std::string* value = iniValueOf(*this, section, key);
    return value != nullptr ? *value : defaultValue;
}

std::string TIniFile::readString(const std::string& section, const std::string& key, const char* defaultValue) const
{
    return readString(section, key, std::string(defaultValue ? defaultValue : ""));
}

bool TIniFile::writeString(const std::string& section, const std::string& key, const std::string& value)
{
    if (key.empty()) {
        return true;
    }
    if (!acceptable(section, key, value, "TIniFile::writeString")) {
        return false;
    }
    // operator[] keeps the letter case of a key that exists already.
    sections_[section][key] = value;
    modified_ = true;
    return true;
}

namespace {

// "[name]" and a line per key, without the line end after the last.
void iniAppendSection(const std::string& name, const TIniFile::KeyMap& keys, std::string& text)
{
    text += '[';
    text += name;
    text += ']';
    for (const auto& [key, value] : keys) {
        text += "\r\n";
        text += key;
        text += '=';
        text += value;
    }
}

}  // namespace

std::string TIniFile::plainText() const
{
    if (sections_.empty()) {
        return "\r\n";
    }
    std::string text;
    bool first = true;
    for (const auto& [name, keys] : sections_) {
        if (!first) {
            text += "\r\n\r\n";
        }
        first = false;
        iniAppendSection(name, keys, text);
    }
    text += "\r\n\r\n";
    return text;
}

void TIniFile::appendSectionText(const std::string& section, std::string& out) const
{
    const auto found = sections_.find(section);
    if (found == sections_.end()) {
        return;
    }
    iniAppendSection(found->first, found->second, out);
    out += "\r\n\r\n";
}

std::optional<std::string> TIniFile::storedText() const
{
    std::string text = plainText();
    if (cipher_ == nullptr) {
        return text;
    }
    return cipher_->encrypt(text);
}

std::string TIniFile::getText() const
{
    return storedText().value_or(std::string());
}

void TIniFile::setText(const std::string& input)
{
    setTextChecked(input);
}

bool TIniFile::setTextChecked(const std::string& input)
{
    sections_.clear();
    std::string text;
    if (cipher_ != nullptr) {
        std::optional<std::string> plain = cipher_->decrypt(input);
        if (!plain) {
            return false;
        }
        text = std::move(*plain);
    } else {
        text = input;
    }
    const IniEncoding encoding = iniTakeUnicodeText(text);
    if (encoding == IniEncoding::brokenUtf16) {
        return false;
    }
    if (convertLatin1_ && encoding == IniEncoding::unmarked) {
        text = latin1ToUtf8(text);
        modified_ = true;
    }
    std::string sectionName;
    KeyMap* keys = nullptr;  // the keys of sectionName, once one of its lines is read
    bool sectionLineSeen = false;
    const size_t end = std::min(text.size(), text.find('\0'));
    size_t pos = 0;
    while (pos < end) {
        size_t lineEnd = pos;
        while (lineEnd < end && text[lineEnd] != '\r' && text[lineEnd] != '\n') {
            ++lineEnd;
        }
        const std::string_view line(text.data() + pos, lineEnd - pos);
        // One break is CR or LF, taking one directly following CR or LF with it.
        pos = lineEnd;
        if (pos < end) {
            ++pos;
        }
        if (pos < end && (text[pos] == '\r' || text[pos] == '\n')) {
            ++pos;
        }
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            sectionName.assign(line.substr(1, line.size() - 2));
            keys = nullptr;
            sectionLineSeen = true;
            continue;
        }
        const size_t eq = line.find('=');
        if (sectionName.empty() || eq == std::string_view::npos) {
            continue;
        }
        if (keys == nullptr) {
            keys = &sections_[sectionName];
        }
        std::string key(line.substr(0, eq));
        // A text we wrote holds its keys in the map's order: a key after the last goes in at the end
        // without a search. Otherwise the first occurrence of a key wins.
        if (keys->empty() || KeyLess()(keys->rbegin()->first, key)) {
            keys->emplace_hint(keys->end(), std::move(key), std::string(line.substr(eq + 1)));
        } else {
            keys->emplace(std::move(key), std::string(line.substr(eq + 1)));
        }
    }
    // What follows a NUL byte is not read: a file that goes on after one is no ini text of ours.
    const bool restAfterNul = end < text.size() && text.find_first_not_of('\0', end) != std::string::npos;
    return !restAfterNul && (sectionLineSeen || iniIsBlank(text));
}

bool TIniFile::ReadFile()
{
    // A regular file of a plausible size only: a named pipe in its place would hold the caller in open()
    // and a huge file would be read whole into memory. Either leaves the content (the defaults) as it was.
    std::string text;
    const int error = vexor::platform::readOwnFile(fileName_, vexor::platform::kOwnFileLimit, text);
    if (error == ENOENT || error == ENOTDIR) {
        kova::base_log::debugf("%s: Could not open file %s", "ReadFile", fileName_.c_str());
        return false;
    }
    if (error != 0) {
        kova::base_log::errorf("%s: %s is refused, its defaults hold: %s", "TIniFile::ReadFile", fileName_.c_str(),
                               vexor::platform::receivedFileRefusal(error).c_str());
        return false;
    }
    if (text.empty()) {
        return false;
    }
    modified_ = false;
    setText(text);
    return true;
}

bool TIniFile::writeFile()
{
    const std::optional<std::string> text = storedText();
    if (!text) {
        kova::base_log::errorf("%s: nothing written to %s: the text could not be encrypted", "TIniFile::writeFile",
                               fileName_.c_str());
        return false;
    }
    if (fileName_.empty() || !kova::writeBufferToFile(fileName_, text->data(), text->size())) {
        kova::base_log::errorf("%s: could not write file %s", "TIniFile::writeFile", fileName_.c_str());
        return false;
    }
    modified_ = false;
    return true;
}

bool TIniFile::updateFile()
{
    if (!modified_ || fileName_.empty()) {
        return true;
    }
    return writeFile();
}

bool TIniFile::loadFromFile(const std::string& fileName)
{
    fileName_ = fileName;
    return ReadFile();
}

bool TIniFile::saveToFile(const std::string& fileName)
{
    fileName_ = fileName;
    return writeFile();
}

void TIniFile::readSections(StringList& list) const
{
    list.lines.clear();
    for (const auto& entry : sections_) {
        list.add(entry.first);
    }
}

std::vector<std::string> TIniFile::getSections() const
{
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const auto& entry : sections_) {
        names.push_back(entry.first);
    }
    return names;
}

void TIniFile::readSection(const std::string& section, StringList& list) const
{
    list.lines.clear();
    for (const std::string& key : getKeys(section)) {
        list.add(key);
    }
}

std::vector<std::string> TIniFile::getKeys(const std::string& section) const
{
    std::vector<std::string> keys;
    auto s = sections_.find(section);
    if (s == sections_.end()) {
        return keys;
    }
    for (const auto& entry : s->second) {
        keys.push_back(entry.first);
    }
    return keys;
}

bool TIniFile::sectionExists(const std::string& section) const
{
    return sections_.count(section) != 0;
}

const TIniFile::KeyMap* TIniFile::findSection(const std::string& section) const
{
    const auto found = sections_.find(section);
    return found == sections_.end() ? nullptr : &found->second;
}

void TIniFile::eraseSection(const std::string& section)
{
    if (sections_.erase(section) != 0) {
        modified_ = true;
    }
}

bool TIniFile::renameSection(const std::string& oldName, const std::string& newName)
{
    if (oldName == newName) {
        return true;
    }
    auto old = sections_.find(oldName);
    if (old == sections_.end()) {
        return true;
    }
    if (!acceptable(newName, "", "", "TIniFile::renameSection")) {
        return false;
    }
    if (!old->second.empty()) {
        const KeyMap moved = old->second;
        KeyMap& target = sections_[newName];
        for (const auto& [key, value] : moved) {
            target[key] = value;
        }
    }
    eraseSection(oldName);
    return true;
}

void TIniFile::setSection(const std::string& section, const KeyMap& keys)
{
    if (!acceptable(section, "", "", "TIniFile::setSection")) {
        return;
    }
    KeyMap accepted;
    for (const auto& [key, value] : keys) {
        if (acceptable(section, key, value, "TIniFile::setSection")) {
            accepted.emplace(key, value);
        }
    }
    sections_[section] = std::move(accepted);
    modified_ = true;
}

void TIniFile::deleteKey(const std::string& section, const std::string& key)
{
    auto s = sections_.find(section);
    if (s != sections_.end() && s->second.erase(key) != 0) {
        modified_ = true;
    }
}

void TIniFile::clear()
{
    sections_.clear();
    modified_ = true;
}

bool TIniFile::getValue(const std::string& section, const std::string& key, std::string& value) const
{
    auto s = sections_.find(section);
    if (s == sections_.end()) {
        return false;
    }
    auto k = s->second.find(key);
    if (k == s->second.end()) {
        return false;
    }
    value = k->second;
    return true;
}

int TIniFile::readInteger(const std::string& section, const std::string& key, int defaultValue) const
{
    return integerValue(iniValueOf(*this, section, key), defaultValue, section, key);
}

int TIniFile::integerValue(const std::string* stored, int defaultValue, const std::string& section,
                           const std::string& key)
{
    if (stored == nullptr || stored->empty()) {
        return defaultValue;
    }
    const std::string& text = *stored;
    if (iniIsInteger(text)) {
        if (text.front() == '-') {
            int64_t value = 0;
            if (readNumber(text, value) && value >= -2147483648LL && value <= 0) {
                return static_cast<int>(value);
            }
        } else {
            uint64_t value = 0;
            if (readNumber(text, value) && value <= 2147483647ULL) {
                return static_cast<int>(value);
            }
        }
    }
    kova::base_log::debugf("Invalid value for [%s], %s: %s", section.c_str(), key.c_str(), text.c_str());
    return defaultValue;
}

bool TIniFile::readBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    return boolValue(iniValueOf(*this, section, key), defaultValue);
}

bool TIniFile::boolValue(const std::string* value, bool defaultValue)
{
    if (value == nullptr || value->empty()) {
        return defaultValue;
    }
    // Trimmed and ASCII case ignored, without a copy: only "0" and "false" are false.
    const std::string_view word = kova::trim(std::string_view(*value));
    if (word.size() == 1) {
        return word.front() != '0';
    }
    if (word.size() != 5) {
        return true;
    }
    static constexpr std::string_view kFalse = "false";
    for (size_t i = 0; i < kFalse.size(); ++i) {
        const char c = word[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kFalse[i]) {
            return true;
        }
    }
    return false;
}

double TIniFile::readFloat(const std::string& section, const std::string& key, double defaultValue) const
{
    const std::string text = readString(section, key, std::string());
    if (text.empty()) {
        return defaultValue;
    }
    return kova::strToDouble(text);
}

bool TIniFile::writeInteger(const std::string& section, const std::string& key, int value)
{
    return writeString(section, key, kova::format("%d", value));
}

bool TIniFile::writeBool(const std::string& section, const std::string& key, bool value)
{
    return writeString(section, key, value ? "1" : "0");
}

bool TIniFile::writeFloat(const std::string& section, const std::string& key, double value)
{
    return writeString(section, key, kova::doubleToStr(value));
}

}  // namespace kova
