#include "common/system/passwords/password_rules.h"

#include <random>
#include <string_view>

namespace kova {

namespace {

constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz"
                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "1234567890"
                                       "!@#$%^&*()`~-_=+[{]}\\|;:'\",<.>/?";
constexpr int kUpperStart = 26;
constexpr int kDigitStart = 52;
constexpr int kSymbolStart = 62;
constexpr int kPasswordLength = 14;
static_assert(kAlphabet.size() == 94, "alphabet of 94 characters");

bool isUpper(unsigned char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isLower(unsigned char c)
{
    return c >= 'a' && c <= 'z';
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Characters of a UTF-8 text: every byte that does not continue a multi-byte sequence starts one.
size_t characterCount(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

}  // namespace

std::optional<std::string> checkPasswordRules(const std::string& password, const std::string& separator)
{
    bool upper = false;
    bool digit = false;
    bool symbol = false;
    for (unsigned char c : password) {
        if (isUpper(c)) {
            upper = true;
        } else if (isDigit(c)) {
            digit = true;
        } else if (!isLower(c)) {
            symbol = true;
        }
    }
    std::string messages;
    auto broken = [&](const char* message) {
        if (!messages.empty()) {
            messages += separator;
        }
        messages += message;
    };
    // The rule speaks of characters: a password of four CJK characters is 12 bytes long and still short.
    if (characterCount(password) < 12) {
        broken("Password must be at least 12 characters");
    }
    if (!upper) {
        broken("Password must contain at least one uppercase letter");
    }
    if (!digit) {
        broken("Password must contain at least one number");
    }
    if (!symbol) {
        broken("Password must contain at least one symbol");
    }
    if (messages.empty()) {
        return std::nullopt;
    }
    return messages;
}

bool hasCommonTriple(const std::string& userName, const std::string& password)
{
    if (userName.size() < 3 || password.size() < 3) {
        return false;
    }
    const std::string_view name(userName);
    for (size_t i = 0; i + 3 <= password.size(); ++i) {
        if (name.find(std::string_view(password).substr(i, 3)) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::string generatePassword()
{
    std::random_device device;
    std::uniform_int_distribution<int> position(0, kPasswordLength - 1);
    const int digitAt = position(device);
    int symbolAt = position(device);
    while (symbolAt == digitAt) {
        symbolAt = position(device);
    }
    int upperAt = position(device);
    while (upperAt == digitAt || upperAt == symbolAt) {
        upperAt = position(device);
    }

    std::uniform_int_distribution<int> draw(0, 91);
    std::string password;
    password.reserve(kPasswordLength);
    for (int k = 0; k < kPasswordLength; ++k) {
        const int f = draw(device);
        int index = f;
        if (k == digitAt) {
            index = kDigitStart + f % 10;
        } else if (k == symbolAt) {
            index = kSymbolStart + f % 32;
        } else if (k == upperAt) {
            index = kUpperStart + f % 26;
        }
        password.push_back(kAlphabet[static_cast<size_t>(index)]);
    }
    return password;
}

}  // namespace kova
