#include "tests/peers/demo_site/demo_site_macros.h"

#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/demo_site/demo_site_control.h"
#include "tests/peers/demo_site/demo_site_texts.h"
#include "tests/peers/recording_macros.h"
#include "tests/peers/recording_profiles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

namespace vexor::demo {

namespace {

using vexor::test::RecordingSearch;

constexpr uint32_t kMacrosSignalMessage = 0x40010040;
constexpr const char* kMacrosAnyDevice = "134217731";

std::string macrosLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The keys of an ini text's "macro" section, in lower case, with their values; the keys of other sections
// are not read.
std::map<std::string, std::string> macrosSection(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    bool inMacro = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line.front() == '[') {
            inMacro = macrosLower(line) == "[macro]";
            continue;
        }
        const size_t equals = line.find('=');
        if (inMacro && equals != std::string::npos) {
            keys.emplace(macrosLower(line.substr(0, equals)), line.substr(equals + 1));
        }
    }
    return keys;
}

std::string macrosKey(const std::map<std::string, std::string>& keys, const std::string& key)
{
    const auto found = keys.find(key);
    return found == keys.end() ? std::string() : found->second;
}

// A whole number of the text; 0 when it is none.
int64_t macrosInteger(const std::string& text)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() ? value : 0;
}

double macrosDouble(const std::string& text)
{
    double value = 0;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : 0;
}

bool macrosOn(const std::string& text)
{
    return !text.empty() && text != "0";
}

// One expected signal of a macro: its name and its parameters (name, type, text).
struct MacrosSignal {
    std::string name;
    std::vector<std::array<std::string, 3>> parameters;
};

struct MacrosMacro {
    int32_t id = 0;
    std::string name;
    bool active = false;
    int32_t profileId = 0;
    bool conditionAnd = false;
    int64_t timeout = 0;
    std::vector<MacrosSignal> signals;
};

MacrosMacro macrosRead(const vexor::test::RecordingMacros::Macro& stored)
{
    const std::map<std::string, std::string> keys = macrosSection(stored.plainText);
    MacrosMacro macro;
    macro.id = stored.id;
    macro.name = macrosKey(keys, "name");
    macro.active = macrosOn(macrosKey(keys, "active"));
    macro.profileId = static_cast<int32_t>(macrosInteger(macrosKey(keys, "profileid")));
    macro.conditionAnd = macrosOn(macrosKey(keys, "conditionaland"));
    macro.timeout = keys.count("timeout") != 0 ? macrosInteger(macrosKey(keys, "timeout")) : 1000;
    // Counts stop at 1024, as every count read from outside text does.
    const int64_t count = std::min<int64_t>(macrosInteger(macrosKey(keys, "signal.count")), 1024);
    for (int64_t i = 0; i < count; ++i) {
        const std::string prefix = "signal." + std::to_string(i) + ".";
        MacrosSignal signal;
        signal.name = macrosKey(keys, prefix + "name");
        const int64_t parameters = std::min<int64_t>(macrosInteger(macrosKey(keys, prefix + "parameter.count")), 1024);
        for (int64_t p = 0; p < parameters; ++p) {
            const std::string at = prefix + "parameter." + std::to_string(p) + ".";
            std::string type = macrosKey(keys, at + "type");
            signal.parameters.push_back(
                {macrosKey(keys, at + "name"), type.empty() ? "string" : type, macrosKey(keys, at + "value")});
        }
        macro.signals.push_back(std::move(signal));
    }
    return macro;
}

// The parameters a signal of the site carries, as it pushes them (RecordingSearch::raisedSignalMessage).
std::map<std::string, std::string> macrosIncoming(const RecordingSearch::Event& event, uint64_t serverId)
{
    std::string location;
    if (event.deviceId >= 1 && event.deviceId <= kDemoCameraCount) {
        for (const auto& [name, value] : demoCameraSettings(event.deviceId)) {
            if (name == "LocationName") {
                location = value;
            }
        }
    }
    std::map<std::string, std::string> incoming = {{"deviceid", std::to_string(event.deviceId)},
                                                   {"devicelocation", location},
                                                   {"devicetype", "Camera"},
                                                   {"extravalue", ""},
                                                   {"parametervalue", ""},
                                                   {"serverid", std::to_string(serverId)},
                                                   {"value", event.value},
                                                   {"triggered", "1"}};
    for (const auto& [name, value] : event.parameters) {
        incoming[name] = value;
    }
    return incoming;
}

bool macrosMeets(const MacrosSignal& expected, const RecordingSearch::Event& event,
                 const std::map<std::string, std::string>& incoming)
{
    if (expected.name != event.type) {
        return false;
    }
    for (const auto& [name, type, text] : expected.parameters) {
        const std::string lookedUp = name == "param" ? "value" : name;
        const auto value = incoming.find(lookedUp);
        if (value == incoming.end() || !DemoServerMacros::parameterPasses(lookedUp, type, text, value->second)) {
            return false;
        }
    }
    return true;
}

}  // namespace

DemoServerMacros::DemoServerMacros(const vexor::test::RecordingMacros& macros,
                                   const vexor::test::RecordingProfiles& profiles, uint64_t serverId,
                                   DemoReceivedLog& log)
    : macros_(macros), profiles_(profiles), serverId_(serverId), log_(log)
{
}

bool DemoServerMacros::parameterPasses(const std::string& name, const std::string& type, const std::string& expected,
                                       const std::string& value)
{
    if (expected == "*" || (name == "deviceid" && expected == kMacrosAnyDevice)) {
        return true;
    }
    if (type == "boolean") {
        return macrosInteger(value) != 0;
    }
    if (type == "integer" || type == "double") {
        if (expected.empty() || (expected[0] == '0' && name != "extravalue")) {
            return true;
        }
        const bool whole = type == "integer";
        const auto number = [whole](const std::string& text) {
            return whole ? static_cast<double>(static_cast<int32_t>(macrosInteger(text))) : macrosDouble(text);
        };
        const double v = number(value);
        const char first = expected[0];
        if (first == '<' || first == '=' || first == '>') {
            const double e = number(expected.substr(1));
            return first == '<' ? v < e : first == '>' ? v > e : v == e;
        }
        return v == number(expected);
    }
    if (type != "string") {
        return true;
    }
    if (expected.empty() || expected == "0" || expected == "%") {
        return true;
    }
    const bool leading = expected.front() == '%';
    const bool trailing = expected.back() == '%';
    if (leading && trailing) {
        return value.find(expected.substr(1, expected.size() - 2)) != std::string::npos;
    }
    if (leading) {
        return value.rfind(expected.substr(1), 0) == 0;
    }
    if (trailing) {
        const std::string tail = expected.substr(0, expected.size() - 1);
        return value == expected ||
               (value.size() >= tail.size() && value.compare(value.size() - tail.size(), tail.size(), tail) == 0);
    }
    return value == expected;
}

void DemoServerMacros::raised(const RecordingSearch::Event& event)
{
    int32_t activeProfile = -1;
    for (const vexor::test::RecordingProfiles::Profile& profile : profiles_.profiles()) {
        if (profile.active) {
            activeProfile = profile.id;
        }
    }
    const std::map<std::string, std::string> incoming = macrosIncoming(event, serverId_);
    const double now = event.time * 86400.0;
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const vexor::test::RecordingMacros::Macro& stored : macros_.macros()) {
            const MacrosMacro macro = macrosRead(stored);
            if (!macro.active || macro.profileId != activeProfile || macro.signals.empty()) {
                continue;
            }
            MacroState& state = states_[macro.id];
            state.met.resize(macro.signals.size(), 0);
            bool meets = false;
            for (size_t i = 0; i < macro.signals.size(); ++i) {
                if (macrosMeets(macro.signals[i], event, incoming)) {
                    state.met[i] = now;
                    meets = true;
                }
            }
            if (!meets) {
                continue;
            }
            // Every signal met since the macro last fired counts; with a timeout, only within it of the
            // earliest of them.
            const auto metAt = [](double at) { return at > 0; };
            double earliest = now;
            for (double at : state.met) {
                if (metAt(at)) {
                    earliest = std::min(earliest, at);
                }
            }
            const auto counts = [&](double at) {
                return metAt(at) && (macro.timeout <= 0 || double(macro.timeout) > std::fabs(earliest - at));
            };
            const bool condition = macro.conditionAnd ? std::all_of(state.met.begin(), state.met.end(), counts)
                                                      : std::any_of(state.met.begin(), state.met.end(), counts);
            if (!condition || macro.timeout < 0 ||
                (macro.timeout > 0 && state.lastFired > 0 && now - state.lastFired <= double(macro.timeout))) {
                continue;
            }
            state.lastFired = now;
            std::fill(state.met.begin(), state.met.end(), 0);
            fired_.push_back(macro.name);
            lines.push_back(macro.name + ": " + event.type + " of device " + std::to_string(event.deviceId) + " (" +
                            event.value + ")");
        }
    }
    for (const std::string& line : lines) {
        log_.append("recording", kMacrosSignalMessage, "server macro fired", line);
    }
}

std::vector<std::string> DemoServerMacros::fired() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return fired_;
}

}  // namespace vexor::demo
