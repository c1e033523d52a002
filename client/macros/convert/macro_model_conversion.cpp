// The conversions of KovaMacroConverter between macro models, the engine's macros and the macro ini text.
#include "client/macros/convert/kova_macro_converter.h"
#include "client/macros/convert/macro_number_text.h"
#include "client/macros/convert/macro_record_entries.h"
#include "client/macros/models/macro_models.h"
#include "common/base/events/event_types.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <boost/uuid/random_generator.hpp>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

using vms_common::kova_core::TAction;
using vms_common::kova_core::TSignal;

constexpr const char* kConversionSection = "macro";

bool conversionIsNil(const boost::uuids::uuid& uid)
{
    return std::all_of(uid.begin(), uid.end(), [](uint8_t b) { return b == 0; });
}

std::vector<MacroParameter> conversionParameters(const kova::NamedParameters& record)
{
    std::vector<MacroParameter> parameters;
    parameters.reserve(record.parameters.size());
    // Each text copied once into its entry, not into an argument first and then moved.
    for (const auto& [name, parameter] : record.parameters) {
        MacroParameter& entry = parameters.emplace_back();
        entry.name = name;
        entry.value = parameter.value;
        entry.type = parameter.type;
    }
    return parameters;
}

// The signal's source type from the source kinds of its name: a device when it is bound to one.
int conversionSignalSourceType(const std::string& name, const std::vector<MacroParameter>& parameters)
{
    const std::vector<int> kinds = eventSourceKinds(name);
    if (kinds.empty()) {
        return 0;
    }
    if (kinds.size() > 1 && std::find(kinds.begin(), kinds.end(), 1) != kinds.end()) {
        for (const MacroParameter& parameter : parameters) {
            if (parameter.name == "deviceid") {
                const auto deviceId = macroWholeInt32(parameter.value);
                if (deviceId && *deviceId > 0) {
                    return 1;
                }
                break;
            }
        }
        for (int kind : kinds) {
            if (kind != 1) {
                return kind;
            }
        }
        return 1;
    }
    return kinds.front();
}

bool conversionHasBreak(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// The first text of the model that a line-based reader would split, as its ini key; empty when none.
std::string conversionBrokenField(const MacroModel& model)
{
    if (conversionHasBreak(model.name)) {
        return "name";
    }
    auto rows = [](const auto& items, const char* list) -> std::string {
        for (size_t i = 0; i < items.size(); ++i) {
            const std::string prefix = std::string(list) + "." + std::to_string(i) + ".";
            if (conversionHasBreak(items[i].name)) {
                return prefix + "name";
            }
            for (size_t j = 0; j < items[i].parameters.size(); ++j) {
                const MacroParameter& p = items[i].parameters[j];
                const std::string key = prefix + "parameter." + std::to_string(j) + ".";
                if (conversionHasBreak(p.name)) {
                    return key + "name";
                }
                if (conversionHasBreak(p.type)) {
                    return key + "type";
                }
                if (conversionHasBreak(p.value)) {
                    return key + "value (" + p.name + ")";
                }
            }
        }
        return {};
    };
    std::string field = rows(model.signalsModel.items, "signal");
    return field.empty() ? rows(model.actionsModel.items, "action") : field;
}

}  // namespace

bool KovaMacroConverter::macroToModel(const vms_common::kova_core::TMacro& macro, MacroModel& model,
                                      const std::vector<MacroModel>& existingModels)
{
    try {
        // The model's old rows are set aside while the rest of it is copied: the copy gets new rows, and
        // copying the old ones only to clear them again was most of the copy.
        MacroModel built = [&model] {
            struct RowsAside {
                MacroModel& model;
                std::vector<MacroSignalModel> signalRows;
                std::vector<MacroActionModel> actionRows;
                explicit RowsAside(MacroModel& owner) : model(owner)
                {
                    signalRows.swap(model.signalsModel.items);
                    actionRows.swap(model.actionsModel.items);
                }
                RowsAside(const RowsAside&) = delete;
                RowsAside& operator=(const RowsAside&) = delete;
                ~RowsAside()
                {
                    signalRows.swap(model.signalsModel.items);
                    actionRows.swap(model.actionsModel.items);
                }
            };
            const RowsAside aside(model);
            return MacroModel(model);
        }();
        built.conditionAnd = macro.conditionAnd;
        built.active = macro.active;
        built.id = macro.id;
        built.name = macro.name;
        built.timeout = macro.timeout;
        built.profileId = macro.profileId;
        std::memcpy(built.uid.data, macro.tag, sizeof macro.tag);
        built.valid = macro.valid;
        built.modified = false;
        built.signalsModel.items.clear();
        built.actionsModel.items.clear();

        if (conversionIsNil(built.uid) && built.id != 0) {
            const auto same = std::find_if(existingModels.begin(), existingModels.end(), [&](const MacroModel& m) {
                return m.id == built.id && m.name == built.name;
            });
            if (same != existingModels.end() && !conversionIsNil(same->uid)) {
                built.uid = same->uid;
            } else {
                built.uid = randomUid ? randomUid() : boost::uuids::random_generator()();
                built.modified = true;
            }
        }

        int rowId = 0;
        built.signalsModel.items.reserve(macro.expectedSignals.size());
        for (const TSignal* signal : macro.expectedSignals) {
            if (!signal) {
                continue;
            }
            MacroSignalModel row(conversionParameters(*signal));
            row.id = rowId++;
            row.name = signal->text;
            row.sourceType = conversionSignalSourceType(row.name, row.parameters);
            built.signalsModel.items.push_back(std::move(row));
        }
        conditionsToText(built);

        rowId = 0;
        built.actionsModel.items.reserve(macro.actions.size());
        for (const TAction* action : macro.actions) {
            if (!action) {
                continue;
            }
            MacroActionModel row(conversionParameters(*action));
            row.id = rowId++;
            row.name = action->text;
            row.sourceType = actionSourceType(row.name);
            for (MacroParameter& parameter : row.parameters) {
                if (parameter.name == "pluginurl") {
                    parameter = MacroParameter("pluginurl", action->getString("pluginurl"), "string");
                    break;
                }
            }
            built.actionsModel.items.push_back(std::move(row));
        }
        actionsToText(built);

        // The rows are moved in after the rest is assigned, not copied; unless a view watches one of the
        // old rows, which then must stay the same object with the new row's contents assigned.
        const auto watched = [](const auto& rows) {
            return std::any_of(rows.begin(), rows.end(),
                               [](const auto& row) { return !row.registeredViews().empty(); });
        };
        if (watched(model.signalsModel.items) || watched(model.actionsModel.items)) {
            model = built;
        } else {
            std::vector<MacroSignalModel> signalRows = std::move(built.signalsModel.items);
            std::vector<MacroActionModel> actionRows = std::move(built.actionsModel.items);
            built.signalsModel.items.clear();
            built.actionsModel.items.clear();
            model = built;
            model.signalsModel.items = std::move(signalRows);
            model.actionsModel.items = std::move(actionRows);
        }
    } catch (...) {
        // The model keeps what it held: an editor's list never loses a macro to a failing random source.
        vms_common::logger::logCaughtException("KovaMacroConverter::macroToModel");
        return false;
    }
    model.notifyViews();
    return true;
}

void KovaMacroConverter::modelToMacro(const MacroModel& model, vms_common::kova_core::TMacro& macro,
                                      MacroRecordEntries* entries)
{
    macro.id = model.id;
    macro.conditionAnd = model.conditionAnd;
    macro.active = model.active;
    macro.name = model.name;
    macro.timeout = model.timeout;
    macro.profileId = model.profileId;
    std::memcpy(macro.tag, model.uid.data, sizeof macro.tag);
    macro.valid = model.valid;
    MacroRecordEntries none;
    MacroRecordEntries& records = entries != nullptr ? *entries : none;
    {
        kova::TWriteLocker writer(*macro.expectedSignals.lock);
        macro.expectedSignals.reserve(macro.expectedSignals.size() + model.signalsModel.items.size());
        for (const MacroSignalModel& row : model.signalsModel.items) {
            macro.expectedSignals.Add(records.signalFor(row.name, row.parameters));
        }
    }
    kova::TWriteLocker writer(*macro.actions.lock);
    macro.actions.reserve(macro.actions.size() + model.actionsModel.items.size());
    for (const MacroActionModel& row : model.actionsModel.items) {
        TAction* action = records.actionFor(row.name, row.parameters);
        if (action->getServerId() == 0) {
            action->setParameter("serverid", "string", "1");
        }
        macro.actions.Add(action);
    }
}

bool KovaMacroConverter::modelToIni(const MacroModel& model, std::string& out)
{
    out.clear();
    const std::string broken = conversionBrokenField(model);
    if (!broken.empty()) {
        vms_common::logger::Logger::instance().errorf(
            "modelToIni: macro '%s' not written: %s holds a line break or NUL",
            conversionHasBreak(model.name) ? "" : model.name.c_str(), broken.c_str());
        return false;
    }
    kova::TIniFile ini(nullptr, false);
    ini.writeInteger(kConversionSection, "id", model.id);
    ini.writeString(kConversionSection, "name", model.name);
    ini.writeInteger(kConversionSection, "timeout", model.timeout);
    ini.writeInteger(kConversionSection, "profileId", model.profileId);
    ini.writeString(kConversionSection, "conditionaland", model.conditionAnd ? "1" : "0");
    ini.writeString(kConversionSection, "active", model.active ? "1" : "0");
    ini.writeString(kConversionSection, "valid", model.valid ? "1" : "0");
    ini.writeString(kConversionSection, "tag", vms_common::core::base64Encode(model.uid.data, model.uid.size()));
    ini.writeInteger(kConversionSection, "signal.count", static_cast<int>(model.signalsModel.items.size()));
    for (size_t i = 0; i < model.signalsModel.items.size(); ++i) {
        const MacroSignalModel& row = model.signalsModel.items[i];
        const std::string prefix = "signal." + std::to_string(i) + ".";
        ini.writeString(kConversionSection, prefix + "name", row.name);
        ini.writeInteger(kConversionSection, prefix + "parameter.count", static_cast<int>(row.parameters.size()));
        for (size_t j = 0; j < row.parameters.size(); ++j) {
            const std::string key = prefix + "parameter." + std::to_string(j) + ".";
            ini.writeString(kConversionSection, key + "name", row.parameters[j].name);
            ini.writeString(kConversionSection, key + "type", row.parameters[j].type);
            ini.writeString(kConversionSection, key + "value", row.parameters[j].value);
        }
    }
    ini.writeInteger(kConversionSection, "action.count", static_cast<int>(model.actionsModel.items.size()));
    for (size_t i = 0; i < model.actionsModel.items.size(); ++i) {
        const MacroActionModel& row = model.actionsModel.items[i];
        const std::string prefix = "action." + std::to_string(i) + ".";
        ini.writeString(kConversionSection, prefix + "name", row.name);
        ini.writeInteger(kConversionSection, prefix + "parameter.count", static_cast<int>(row.parameters.size()));
        for (size_t j = 0; j < row.parameters.size(); ++j) {
            const std::string key = prefix + "parameter." + std::to_string(j) + ".";
            ini.writeString(kConversionSection, key + "name", row.parameters[j].name);
            ini.writeString(kConversionSection, key + "value", row.parameters[j].value);
        }
    }
    out = vms_common::kova_core::encipherForPeer(ini.getText(), "modelToIni");
    return !out.empty();
}
