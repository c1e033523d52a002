// The demonstration site's recording server running its server macros, as a recording server does: every
// event the site raises is offered to the macros its store keeps (RecordingMacros), read from their ini texts
// (section "macro": "active", "profileid", "conditionaland", "timeout", "signal.count" and each signal's
// "signal.N.name" and typed parameters). A macro takes part while it is active and its profile is the active
// one; an incoming signal meets one of its signals when the names are equal and every expected parameter
// passes ("*" and "0" any, the any-device id 134217731 for "deviceid", integers compared as numbers with
// '<', '=' or '>' in front, strings exactly or with '%' at either end, booleans as non-zero); the macro fires
// when any one of its signals was met, or all of them within its timeout (seconds) when its condition is
// "all", and not again within its timeout. A firing goes to the site's received log as "server macro fired"
// ("Door: AlarmInput1 of device 2 (Door open)"); the actions are not performed.
//
//   DemoServerMacros runner(*site.macros, *site.profiles, serverId, *site.received);
//   events.onRaised = [&](const RecordingSearch::Event& e) { runner.raised(e); };
//
// raised() may be called from any thread, one call at a time or several.
#pragma once

#include "tests/peers/recording_search.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vexor::test {
class RecordingMacros;
class RecordingProfiles;
}  // namespace vexor::test

namespace vexor::demo {

class DemoReceivedLog;

class DemoServerMacros {
public:
    // Not owned; each outlives this object.
    DemoServerMacros(const vexor::test::RecordingMacros& macros, const vexor::test::RecordingProfiles& profiles,
                     uint64_t serverId, DemoReceivedLog& log);

    // An event the site raised (a signal of one of its cameras); the macros it completes fire.
    void raised(const vexor::test::RecordingSearch::Event& event);
    // The names of the macros fired so far, in order.
    std::vector<std::string> fired() const;

    // Whether an expected parameter (its type and text) passes the incoming signal's value for it.
    static bool parameterPasses(const std::string& name, const std::string& type, const std::string& expected,
                                const std::string& value);

private:
    // When each signal of a macro was last met (seconds of the site's clock, 0: not met) and when it fired.
    struct MacroState {
        std::vector<double> met;
        double lastFired = 0;
    };

    const vexor::test::RecordingMacros& macros_;
    const vexor::test::RecordingProfiles& profiles_;
    const uint64_t serverId_;
    DemoReceivedLog& log_;
    mutable std::mutex mutex_;
    std::map<int32_t, MacroState> states_;  // Guarded by mutex_; by macro id.
    std::vector<std::string> fired_;  // Guarded by mutex_.
};

}  // namespace vexor::demo
