// The macro converter: writes a macro model's two readable texts (which signals start it, what it does),
// keeps the table of action source types, converts between macro models and the engine's macros and writes
// a model as the macro ini text that the servers read.
//
//   KovaMacroConverter converter(1);                 // 1 server macros, 2 viewer macros
//   converter.servers = &serverList;                 // each source may stay null
//   converter.monitors = &monitorList;
//   converter.layouts = &layouts;
//   if (converter.macroToModel(coreMacro, model, existingModels)) ...   // texts written, views notified
//   std::string body;
//   if (KovaMacroConverter::modelToIni(model, body)) send(body);        // "text/ini"
//
// A short-lived object: build one where it is needed and call it on the UI thread. Every text goes through
// Qt translation in the context "KovaMacroConverter". Nothing is cached between calls except the list of
// ONVIF audio devices, reloaded at most once per converter.
#pragma once

#include "common/translator/translator.h"

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class LayoutList;
class MacroModel;
class MacroMonitorList;

namespace vms_common::kova_core {
class TMacro;
}
namespace vms_common::kova_core_client {
class TKovaServer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

class KovaMacroConverter {
public:
    explicit KovaMacroConverter(int converterMode);

    // The conditions text from the signal rows: a header, at most six numbered lines, then "...".
    void conditionsToText(MacroModel& model);
    // The actions text from the action rows, in the same form.
    void actionsToText(MacroModel& model);

    // 8 for a name holding "." (plug-in actions); otherwise the table's type, a new name entering it as 0.
    int actionSourceType(const std::string& name);

    // Fills the model from the engine's macro: its settings, a stable tag (taken from the existing model
    // of the same id and name, else drawn anew, which marks the model modified), the rows with their source
    // types and both texts; then notifies the model's views. The model is built aside and assigned only on
    // success: when the random source fails, the failure is logged and the model stays as it was (false).
    bool macroToModel(const vms_common::kova_core::TMacro& macro, MacroModel& model,
                      const std::vector<MacroModel>& existingModels);
    // Appends the model's rows to a freshly made macro and copies its settings; an action whose server id
    // reads as 0 gets "serverid" "1" (all servers).
    static void modelToMacro(const MacroModel& model, vms_common::kova_core::TMacro& macro);
    // The model as one ini section "macro", encrypted whole with the site key set. Refused, with out
    // emptied and the field logged, when the name or a parameter value holds CR, LF or NUL (the server's
    // line-based reader would split it into forged keys); also false when there is no site key.
    static bool modelToIni(const MacroModel& model, std::string& out);

    // Name lookups; empty when nothing is found unless said otherwise.
    std::string serverName(uint64_t serverId) const;
    std::string deviceName(uint64_t serverId, int deviceId, bool ioModule) const;
    std::string presetName(uint64_t serverId, int deviceId, int index) const;
    // "<name> <address>" of the last monitor whose identifier is the id.
    std::string monitorName(const std::string& id) const;
    // The name of the first counter panel of the layouts whose tag text is the value; else the value.
    std::string counterName(const std::string& value) const;
    // The "Name" of the configuration object of that kind (10 map images, 11 map items) and uid.
    std::string configItemName(int kind, const std::string& uid) const;
    // "<name> : <host>" of the ONVIF audio device of that id; " : " when none.
    std::string onvifDeviceLookUp(const std::string& id);

    std::map<std::string, int> actionTypes;
    int mode = 1;
    vms_common::kova_core_client::TKovaServerList* servers = nullptr;  // Not owned.
    ryx::Translator translator;
    const MacroMonitorList* monitors = nullptr;  // Not owned.
    LayoutList* layouts = nullptr;  // Not owned.
    // The source of new tags; the system's cryptographic random source unless a test replaces it. May
    // throw.
    std::function<boost::uuids::uuid()> randomUid;

private:
    std::string itemServerPhrase(const std::string& serverText, std::optional<uint64_t> serverNumber) const;
    // What read makes of the server of that id, under the server list's read lock; empty without the list
    // or without such a server.
    std::string readServer(uint64_t serverId,
                           const std::function<std::string(vms_common::kova_core_client::TKovaServer&)>& read) const;
    bool onvifReloaded_ = false;
};
