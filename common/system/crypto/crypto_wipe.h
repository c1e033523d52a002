// Overwrites a secret held in a std::string before its memory goes back to the heap.
//
//   ~Login() { crypto::wipe(password_); }
//
// The whole allocated buffer is zeroed, not only the current length, so text left behind by a shorter
// assignment goes too. Copies the string made earlier (reallocations, other objects) are not reached.
#pragma once

#include <string.h>
#include <string>

namespace crypto {

inline void wipe(std::string& text) noexcept
{
    // Growing to the capacity never reallocates, and makes every held byte addressable.
    text.resize(text.capacity());
    if (!text.empty()) {
        explicit_bzero(&text[0], text.size());
    }
    text.clear();
}

}  // namespace crypto
