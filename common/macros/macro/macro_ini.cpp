#include "common/macros/macro/macro_ini.h"

#include <cstring>

#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

namespace {

// Counts come from a server's text: at most 1024 entries are read, and an entry whose name key is missing is
// skipped (with a line naming its section), so that one damaged entry loses none of those after it.
constexpr int kMacroIniMaxCount = 1024;

// One line per list, however many entries a count claims.
void macroIniLogSkipped(const std::string& section, const std::string& list, int skipped)
{
    if (skipped > 0) {
        vms_common::logger::Logger::instance().warningf("MACRO: section '%s': %d %s without a name key skipped",
                                                        section.c_str(), skipped, list.c_str());
    }
}

std::string macroIniKey(const char* list, int index, const char* rest)
{
    return std::string(list) + "." + std::to_string(index) + "." + rest;
}

std::string macroIniParameterKey(const char* list, int index, int parameter, const char* field)
{
    return macroIniKey(list, index, "parameter.") + std::to_string(parameter) + "." + field;
}

// Current layout: name, parameter count, then name, (type,) value of each parameter in name order.
void writeMacroIniRecord(kova::TIniFile& ini, const std::string& section, const char* list, int index,
                         const kova::NamedParameters& record, bool withTypes)
{
    ini.writeString(section, macroIniKey(list, index, "name"), record.text);
    ini.writeInteger(section, macroIniKey(list, index, "parameter.count"), static_cast<int>(record.parameters.size()));
    int parameter = 0;
    for (const auto& [name, value] : record.parameters) {
        ini.writeString(section, macroIniParameterKey(list, index, parameter, "name"), name);
        if (withTypes) {
            ini.writeString(section, macroIniParameterKey(list, index, parameter, "type"),
                            value.type.empty() ? std::string("string") : value.type);
        }
        ini.writeString(section, macroIniParameterKey(list, index, parameter, "value"), value.value);
        ++parameter;
    }
}

void readMacroIniRecord(const kova::TIniFile& ini, const std::string& section, const char* list, int index,
                        kova::NamedParameters& record, bool withTypes)
{
    record.text = ini.readString(section, macroIniKey(list, index, "name"), "");
    const int count = ini.readInteger(section, macroIniKey(list, index, "parameter.count"), 0);
    int skipped = 0;
    for (int parameter = 0; parameter < count && parameter < kMacroIniMaxCount; ++parameter) {
        if (!ini.valueExists(section, macroIniParameterKey(list, index, parameter, "name"))) {
            ++skipped;
            continue;
        }
        const std::string name = ini.readString(section, macroIniParameterKey(list, index, parameter, "name"), "");
        const std::string value = ini.readString(section, macroIniParameterKey(list, index, parameter, "value"), "");
        if (withTypes) {
            record.setParameter(
                name, ini.readString(section, macroIniParameterKey(list, index, parameter, "type"), "string"), value);
        } else {
            record.setString(name, value);
        }
    }
    macroIniLogSkipped(section, macroIniKey(list, index, "parameters"), skipped);
}

// The older layout's fixed parameters: "deviceid" as an integer, the others as texts.
void readMacroIniOldRecord(const kova::TIniFile& ini, const std::string& section, const char* list, int index,
                           kova::NamedParameters& record, bool withOperator)
{
    record.text = ini.readString(section, macroIniKey(list, index, "name"), "");
    record.setInteger("deviceid", ini.readInteger(section, macroIniKey(list, index, "DeviceId"), 0));
    record.setString("devicelocation", ini.readString(section, macroIniKey(list, index, "DeviceLocation"), ""));
    record.setString("devicetype", ini.readString(section, macroIniKey(list, index, "DeviceType"), ""));
    if (withOperator) {
        record.setString("parametervalue", ini.readString(section, macroIniKey(list, index, "ParameterOperator"), ""));
    }
    record.setString("value", ini.readString(section, macroIniKey(list, index, "Parameter"), ""));
    record.setString("serverid", ini.readString(section, macroIniKey(list, index, "ServerId"), ""));
}

}  // namespace

void writeMacroIni(const std::string& section, const TMacro& macro, kova::TIniFile& ini)
{
    ini.writeInteger(section, "id", macro.id);
    ini.writeString(section, "name", macro.name);
    ini.writeInteger(section, "timeout", macro.timeout);
    ini.writeInteger(section, "profileId", macro.profileId);
    ini.writeBool(section, "conditionaland", macro.conditionAnd);
    ini.writeBool(section, "active", macro.active);
    ini.writeInteger(section, "macrotimeout", macro.macroTimeout);
    ini.writeString(section, "tag", core::base64Encode(macro.tag, sizeof macro.tag));
    ini.writeBool(section, "valid", macro.valid);
    {
        kova::TReadLocker reader(*macro.expectedSignals.lock);
        ini.writeInteger(section, "signal.count", macro.expectedSignals.Count());
        for (int i = 0; i < macro.expectedSignals.Count(); ++i) {
            const TSignal* signal = macro.expectedSignals[static_cast<size_t>(i)];
            writeMacroIniRecord(ini, section, "signal", i, signal ? *signal : TSignal(), true);
        }
    }
    kova::TReadLocker reader(*macro.actions.lock);
    ini.writeInteger(section, "action.count", macro.actions.Count());
    for (int i = 0; i < macro.actions.Count(); ++i) {
        const TAction* action = macro.actions[static_cast<size_t>(i)];
        writeMacroIniRecord(ini, section, "action", i, action ? *action : TAction(), false);
    }
}

void saveMacro(const TMacro& macro, kova::TIniFile& ini)
{
    writeMacroIni("macro", macro, ini);
}

void readMacroIni(const std::string& section, const kova::TIniFile& ini, TMacro& macro)
{
    macro.id = ini.readInteger(section, "id", 0);
    macro.name = ini.readString(section, "name", "NoName");
    macro.timeout = ini.readInteger(section, "timeout", 1000);
    macro.profileId = ini.readInteger(section, "profileid", 0);
    macro.conditionAnd = ini.readBool(section, "conditionaland", false);
    macro.active = ini.readBool(section, "active", false);
    macro.macroTimeout = ini.readInteger(section, "macrotimeout", 0);
    macro.valid = ini.readBool(section, "valid", false);

    // A tag is exactly 16 bytes; anything else would shift or cut what a server stored.
    std::memset(macro.tag, 0, sizeof macro.tag);
    const std::string tagText = ini.readString(section, "tag", "");
    if (!tagText.empty()) {
        const std::string tag = core::base64Decode(tagText);
        if (tag.size() == sizeof macro.tag) {
            std::memcpy(macro.tag, tag.data(), sizeof macro.tag);
        } else {
            vms_common::logger::Logger::instance().warningf("MACRO: macro '%s': tag of %zu bytes instead of 16 ignored",
                                                            macro.name.c_str(), tag.size());
        }
    }

    {
        kova::TWriteLocker writer(*macro.expectedSignals.lock);
        macro.expectedSignals.Clear();
        const bool old = ini.valueExists(section, "SignalCount");
        const int count = ini.readInteger(section, old ? "SignalCount" : "signal.count", 0);
        int skipped = 0;
        for (int i = 0; i < count && i < kMacroIniMaxCount; ++i) {
            if (!ini.valueExists(section, macroIniKey("signal", i, "name"))) {
                ++skipped;
                continue;
            }
            auto* signal = new TSignal();
            if (old) {
                readMacroIniOldRecord(ini, section, "signal", i, *signal, true);
            } else {
                readMacroIniRecord(ini, section, "signal", i, *signal, true);
            }
            macro.expectedSignals.Add(signal);
        }
        macroIniLogSkipped(section, "signals", skipped);
    }

    kova::TWriteLocker writer(*macro.actions.lock);
    // The wait pointed into the list that is replaced now.
    macro.waiting = false;
    macro.waitAction = nullptr;
    macro.actions.Clear();
    const bool old = ini.valueExists(section, "ActionCount");
    const int count = ini.readInteger(section, old ? "ActionCount" : "action.count", 0);
    int skipped = 0;
    for (int i = 0; i < count && i < kMacroIniMaxCount; ++i) {
        if (!ini.valueExists(section, macroIniKey("action", i, "name"))) {
            ++skipped;
            continue;
        }
        auto* action = new TAction();
        if (old) {
            readMacroIniOldRecord(ini, section, "action", i, *action, false);
        } else {
            readMacroIniRecord(ini, section, "action", i, *action, false);
            if (action->text == "Wait") {
                action->executor = [&macro](TAction* wait) { macro.startWait(wait); };
            }
        }
        macro.actions.Add(action);
    }
    macroIniLogSkipped(section, "actions", skipped);
}

void loadMacro(const kova::TIniFile& ini, TMacro& macro)
{
    readMacroIni("macro", ini, macro);
}

}  // namespace vms_common::kova_core
