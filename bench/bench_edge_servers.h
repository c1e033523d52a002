// The body of an edge-server collection as the user server sends it, for the benchmarks that load one:
// records "server-<n>" with every member filled (about 200 bytes of JSON each).
#pragma once

#include <nlohmann/json.hpp>

#include <string>

inline std::string benchEdgeServersBody(int records)
{
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < records; ++i) {
        items.push_back({{"id", "server-" + std::to_string(i)},
                         {"href", "/edge/servers/server-" + std::to_string(i)},
                         {"type", "edgeservers"},
                         {"name", "Edge server " + std::to_string(i)},
                         {"host", "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256)},
                         {"username", "admin"},
                         {"port", 443 + i % 7},
                         {"retention", 168},
                         {"bandwidth", 10000000},
                         {"authorised", i % 2 == 0},
                         {"threshold", 120}});
    }
    return nlohmann::json{{"count", records}, {"items", items}}.dump();
}
