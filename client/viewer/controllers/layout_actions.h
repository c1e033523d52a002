// Texts of the client macro actions that act on layouts: the target of the layout-object mouse actions and
// the web map address of "showgpscoordinates".
//
//   LayoutObjectTarget target = parseLayoutObjectTarget("MONITOR1.Entrance.Panel3:120,80");
//   target.names;          // {"MONITOR1", "Entrance", "Panel3"}
//   target.valueAt(1);     // 80
//   mapPlaceAddress("https://maps.example", 52.5, 13.4);  // "https://maps.example/maps/place/52.500000,13.400000"
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct LayoutObjectTarget {
    // Split at "."; empty names are kept (they name nothing).
    std::vector<std::string> names;
    // After the first ":", split at ","; empty without ":".
    std::vector<std::string> values;

    // The value as a whole number; 0 when there is none at the index or it is no number in the int range.
    int valueAt(size_t index) const;
};

// Any text is accepted: the target comes from a macro that anyone with setup rights writes.
LayoutObjectTarget parseLayoutObjectTarget(const std::string& text);

// The host followed by "/maps/place/<latitude>,<longitude>", each with six decimals and a point as the decimal
// separator whatever the locale.
std::string mapPlaceAddress(const std::string& host, double latitude, double longitude);
