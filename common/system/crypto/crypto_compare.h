// Compares two secrets (a typed password with the stored one) in a time that does not depend on where they
// first differ, so that the comparison tells nothing about the stored secret but its length. OpenSSL's
// CRYPTO_memcmp does the comparing.
//
//   if (crypto::equalInConstantTime(stored, typed)) { ... }
#pragma once

#include <openssl/crypto.h>

#include <string>

namespace crypto {

inline bool equalInConstantTime(const std::string& a, const std::string& b) noexcept
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace crypto
