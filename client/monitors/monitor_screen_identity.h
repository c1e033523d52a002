// What a local monitor's stored section tells of its screen and of its tag's migration: the plug name and
// the size in device pixels by which a stored monitor claims its screen at start-up, the serial number the
// screen reported when the local monitors file was first made, the tag from before the migration of tags
// and the servers that have taken note of that migration.
#pragma once

#include <cstdint>
#include <set>
#include <string>

struct MonitorScreenIdentity {
    std::string plugName;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    std::string screenSerial;
    // Empty when no migration happened.
    std::string oldTag;
    std::set<uint64_t> migratedServers;
};
