// The tag a layout takes from its name when it has none of its own (a stored zero tag, the built-in and
// special layouts, the live menu's tool buttons): the RFC 4122 version-5 (SHA-1) uuid of the name's UTF-8
// bytes in the nil namespace, as standard base64 (24 characters). Every client derives the same tag for
// the same name, and it equals the configuration record uid of a layout of that name.
//
//   layoutNameTag("Lobby")   // base64 of uuid.uuid5(uuid.UUID(int=0), "Lobby").bytes
#pragma once

#include <string>

std::string layoutNameTag(const std::string& name);
