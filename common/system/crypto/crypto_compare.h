// Compares two secrets (a typed password with the stored one) in a time that does not depend on where they
// first differ, so that the comparison tells nothing about the stored secret but its length.
//
//   if (crypto::equalInConstantTime(stored, typed)) { ... }
#pragma once

#include <cstddef>
#include <string>

namespace crypto {

inline bool equalInConstantTime(const std::string& a, const std::string& b) noexcept
{
    if (a.size() != b.size()) {
        return false;
    }
    // volatile: the loop runs over every byte; no early exit can be derived from it.
    volatile unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference = static_cast<unsigned char>(difference |
                                                (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
    }
    return difference == 0;
}

}  // namespace crypto
