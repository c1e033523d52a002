// Server and device ids in macro parameters, read as whole numbers only: "12a" is no id at all, never
// server 12 or 169, so a stored text can never be taken for another server or device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The "deviceid" that the macro editors use for any device of a server.
constexpr int32_t macroAnyDeviceId = 0x8000003;

// Decimal digits only after blanks at both ends are removed; empty for anything else and out of range.
std::optional<uint64_t> macroWholeUInt64(const std::string& text);
// An optional sign, then decimal digits, blanks at both ends removed; empty for anything else.
std::optional<int32_t> macroWholeInt32(const std::string& text);
