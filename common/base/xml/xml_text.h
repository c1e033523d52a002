// Text that XML character data can hold. XML 1.0 has no form for most control characters (not even as a
// character reference) nor for U+FFFE and U+FFFF, and a document declared UTF-8 must be well-formed UTF-8;
// pugixml writes such bytes as they are, so a peer's parser would reject the whole document. Outside text
// goes through this before it is put into a node; pugixml then escapes "<", "&" and ">" itself.
//
//   PugiXmlDocument::addString(parent, "value", xmlCharacterText(operatorText), false);
#pragma once

#include <string>
#include <string_view>

// The text without the characters XML 1.0 cannot hold: control characters other than tab, line feed and
// carriage return, U+FFFE, U+FFFF, and bytes that are not part of a well-formed UTF-8 sequence (overlong
// forms, surrogates and values above U+10FFFF included). Everything else is kept byte for byte.
std::string xmlCharacterText(std::string_view text);
