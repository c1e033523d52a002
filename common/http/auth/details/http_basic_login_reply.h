// Reading the answer of the password login: the body must be a JSON object with "success", "isAdmin" and
// "firstLogin" as booleans and "userId", "foreignKey", "username" as texts; other members are ignored.
// Parsed without exceptions.
#pragma once

#include "common/network/payload/payload_login_records.h"

#include <cstddef>

namespace vms_common::network::details {

// Fills the six members of answer; false (answer partly filled) for anything else.
bool readBasicLoginReply(const unsigned char* data, std::size_t size, AuthenticationResponse& answer);

}  // namespace vms_common::network::details
