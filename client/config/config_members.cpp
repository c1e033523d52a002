#include "client/config/config_members.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <system_error>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/random.h>

#include "common/base/text/text_conversions.h"

namespace vms_common::config {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string foldedAscii(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

}  // namespace

void Int::fromString(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) {
        return;
    }
    value = static_cast<int32_t>(parsed);
}

void Bool::fromString(const std::string& text)
{
    const std::string folded = foldedAscii(text);
    size_t begin = 0;
    size_t end = folded.size();
    while (begin < end && isBlank(folded[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(folded[end - 1])) {
        --end;
    }
    const std::string trimmed = folded.substr(begin, end - begin);
    if (const std::optional<bool> word = kova::boolFromWord(trimmed)) {
        value = *word;
    } else if (trimmed.empty()) {
        value = true;
    } else {
        value = trimmed.compare(0, 4, "true") == 0;
    }
}

std::string Double::toString() const
{
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

void Double::fromString(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && isBlank(text[start])) {
        ++start;
    }
    if (start < text.size() && text[start] == '+' && (start + 1 >= text.size() || text[start + 1] != '-')) {
        ++start;
    }
    double parsed = 0;
    auto result = std::from_chars(text.data() + start, text.data() + text.size(), parsed);
    if (result.ec == std::errc()) {
        value = parsed;
    }
}

void Uint64::fromString(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str()) {
        value = 0;
    } else {
        value = parsed;  // ERANGE gives the largest value
    }
}

Buffer::Buffer(const Buffer& other) : Member(other)
{
    value.write(other.value.memory(), static_cast<int>(other.value.size()));
}

Buffer& Buffer::operator=(const Buffer& other)
{
    if (this != &other) {
        value.clear();
        value.write(other.value.memory(), static_cast<int>(other.value.size()));
    }
    return *this;
}

std::string Buffer::toString() const
{
    return core::base64Encode(value.memory(), static_cast<size_t>(value.size()));
}

void Buffer::fromString(const std::string& text)
{
    const std::optional<std::string> bytes = core::base64DecodeExact(text);
    if (!bytes) {
        return;  // not a text this member wrote: the bytes stay
    }
    value.clear();
    value.write(bytes->data(), static_cast<int>(bytes->size()));
}

Member* ObjectBase::member(const std::string& name) const
{
    for (Member* member : members_) {
        if (member->name() == name) {
            return member;
        }
    }
    return nullptr;
}

BaseConfig::BaseConfig(std::string typeName) : ObjectBase(std::move(typeName))
{
    appendBaseMembers();
}

BaseConfig::BaseConfig(std::string typeName, std::string uidText) : ObjectBase(std::move(typeName))
{
    uid.value = std::move(uidText);
    appendBaseMembers();
}

BaseConfig::BaseConfig(const BaseConfig& other)
    : ObjectBase(other), id(other.id), uid(other.uid), parentUid(other.parentUid), tag(other.tag), name(other.name),
      subType(other.subType)
{
    appendBaseMembers();
}

void BaseConfig::appendBaseMembers()
{
    append(id);
    append(uid);
    append(parentUid);
    append(tag);
    append(name);
    append(subType);
}

std::string randomUid()
{
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<size_t>(got);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    return core::base64Encode(bytes, sizeof bytes);
}

std::string nameUid(const std::string& name)
{
    std::string input(16, '\0');
    input += name;
    // The digest's implementation is fetched once: SHA1() fetches it at every call, which cost more than
    // the rest of reading a layout that derives its uid from its name. Never freed; shared by threads.
    static EVP_MD* const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (sha1 == nullptr || EVP_Digest(input.data(), input.size(), digest, &length, sha1, nullptr) != 1 || length < 16) {
        SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
    }
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
    return core::base64Encode(digest, 16);
}

}  // namespace vms_common::config
