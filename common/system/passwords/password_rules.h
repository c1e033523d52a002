// The password policy for users the client creates or edits.
//
//   if (auto broken = kova::checkPasswordRules(password, "\n")) showError(*broken);
//   if (kova::hasCommonTriple(userName, password)) showError(...);
//   passwordField->setText(kova::generatePassword());
//
// Texts are UTF-8. Character classes are ASCII only and do not depend on the locale; the length rule counts
// characters (code points), the user-name comparison bytes.
#pragma once

#include <optional>
#include <string>

namespace kova {

// The messages of the rules the password breaks, in rule order, joined with the separator; empty when it
// keeps every rule: at least 12 characters, an upper-case letter, a digit, a symbol (any byte that is no
// ASCII letter or digit: blanks, punctuation, every byte of a non-ASCII character).
std::optional<std::string> checkPasswordRules(const std::string& password, const std::string& separator);

// True when some run of 3 consecutive bytes of the password equals one of the user name
// (case-sensitive); false when either has fewer than 3 bytes.
bool hasCommonTriple(const std::string& userName, const std::string& password);

// 14 random characters with at least one digit, one symbol and one upper-case letter.
std::string generatePassword();

}  // namespace kova
