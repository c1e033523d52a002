// Where an action from outside the viewer comes from: the macro it runs in and the account whose queued
// actions it counts against. Each command-API connection has a macro of its own ("API:<connection>"), so
// that one peer's "wait" holds back only its own actions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vms_common::kova_core_client {

struct ApiActionSource {
    // The macro of the command API's actions that do not name a connection (the user-server link's).
    static constexpr const char* kSharedMacro = "API";

    static ApiActionSource ofConnection(int32_t connection, std::string account)
    {
        return ApiActionSource{"API:" + std::to_string(connection), std::move(account)};
    }

    // The connection of a macro ofConnection named; nothing for any other name.
    static std::optional<int32_t> connectionOf(const std::string& macroName)
    {
        const std::string prefix = "API:";
        if (macroName.size() <= prefix.size() || macroName.size() > prefix.size() + 9 ||
            macroName.compare(0, prefix.size(), prefix) != 0) {
            return std::nullopt;
        }
        int32_t connection = 0;
        for (std::size_t i = prefix.size(); i < macroName.size(); ++i) {
            if (macroName[i] < '0' || macroName[i] > '9') {
                return std::nullopt;
            }
            connection = connection * 10 + (macroName[i] - '0');
        }
        return connection;
    }

    std::string macroName = kSharedMacro;
    // Empty: no account's bound applies.
    std::string account;
};

}  // namespace vms_common::kova_core_client
