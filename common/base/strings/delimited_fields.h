// Separator-joined settings texts ("a;b;c") have no escape: a separator, CR, LF or NUL inside a field
// would shift every later field, or split the text, for the reader on the other side. Such a field is
// refused here, before the text is built, never cut or mangled.
//
//   int bad = -1;
//   if (auto text = kova::joinPlainFields(fields, ';', &bad)) send(*text);
//   else log("field %d holds ';' or a line break", bad);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova {

// True when the field holds neither the separator nor CR, LF or NUL.
bool isPlainField(std::string_view field, char separator);

// The fields with the separator between neighbours, or nothing when a field is not plain; refusedIndex
// (when given) receives the index of the first refused field, or -1.
std::optional<std::string> joinPlainFields(const std::vector<std::string>& fields, char separator,
                                           int* refusedIndex = nullptr);

// A text as one field of an operator audit line ("%s;LoggedIn;Operator;Live"): ';', CR, LF and NUL each
// become a blank, so that a name cannot add fields or lines to the audit trail.
std::string auditField(std::string_view text);

}  // namespace kova
