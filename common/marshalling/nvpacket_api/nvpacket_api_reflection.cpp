#include "common/marshalling/nvpacket_api/nvpacket_api_reflection.h"

#include "common/base/text/text_conversions.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace vms_common::nvpacket_api::reflection {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// strtol's reading of a 32-bit number: blanks, a sign, digits; stops at the first other character.
bool readInt(const std::string& text, int& out)
{
    const char* begin = text.c_str();
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

}  // namespace

std::string Typed<int>::toString() const
{
    return std::to_string(value);
}

Base& Typed<int>::fromString(const std::string& text)
{
    readInt(text, value);
    return *this;
}

std::string Typed<double>::toString() const
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.precision(16);
    stream << value;
    return stream.str();
}

Base& Typed<double>::fromString(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && isBlank(text[start])) {
        ++start;
    }
    if (start < text.size() && text[start] == '+') {
        ++start;
    }
    double parsed = 0;
    auto result = std::from_chars(text.data() + start, text.data() + text.size(), parsed);
    if (result.ec == std::errc()) {
        value = parsed;
    }
    return *this;
}

Base& Typed<bool>::fromString(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    std::string folded;
    for (size_t i = begin; i < end; ++i) {
        char c = text[i];
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (const std::optional<bool> word = kova::boolFromWord(folded)) {
        value = *word;
    } else {
        int number = 0;
        if (readInt(folded, number)) {
            value = number != 0;
        }
    }
    return *this;
}

// ---- ToXml

ToXml::ToXml() = default;

bool ToXml::enter(const std::string& name)
{
    if (!current_) {
        current_ = document_.root(name);
    } else {
        current_ = current_.append_child(name.c_str());
    }
    return static_cast<bool>(current_);
}

bool ToXml::leave(const std::string& name)
{
    current_ = current_.parent();
    if (current_.type() == pugi::node_document) {
        current_ = pugi::xml_node();
    }
    return true;
}

bool ToXml::convert(Base& member)
{
    pugi::xml_node child = current_.append_child(member.name.c_str());
    child.append_child(pugi::node_cdata).set_value(member.toString().c_str());
    return true;
}

// ---- FromXml

FromXml::FromXml(const std::string& text)
{
    document_.reset();
    // pugixml keeps what it read before an error: a half record must not pass for a whole one.
    if (!document_.load_string(text.c_str(), pugi::parse_default)) {
        document_.reset();
    }
}

bool FromXml::enter(const std::string& name)
{
    pugi::xml_node next;
    if (!current_) {
        next = document_.child(name.c_str());
    } else if (name != current_.name()) {
        next = current_.child(name.c_str());
    } else {
        next = current_.next_sibling(name.c_str());
    }
    if (!next) {
        return false;
    }
    current_ = next;
    return true;
}

bool FromXml::leave(const std::string& name)
{
    if (!current_ || name != current_.name()) {
        return true;
    }
    if (current_.next_sibling(name.c_str())) {
        more_ = true;
    } else {
        more_ = false;
        current_ = current_.parent();
        if (current_.type() == pugi::node_document) {
            current_ = pugi::xml_node();
        }
    }
    return true;
}

namespace {
// The element's character data, every text and CDATA child joined: a value holding "]]>" is written as two
// CDATA sections and must read back whole.
std::string textOf(pugi::xml_node element)
{
    std::string text;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
    return text;
}
}  // namespace

bool FromXml::convert(Base& member)
{
    if (member.name != current_.name()) {
        member.fromString(textOf(current_.child(member.name.c_str())));
    } else {
        member.fromString(textOf(current_));
    }
    return true;
}

}  // namespace vms_common::nvpacket_api::reflection
