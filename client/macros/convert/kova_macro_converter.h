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
// Qt translation in the context "KovaMacroConverter". Each translation is looked up once per converter and
// kept, and the list of ONVIF audio devices is reloaded at most once per converter; nothing else is kept
// between calls, so names always come from the lists as they are.
#pragma once

#include "common/translator/translator.h"

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class LayoutList;
class MacroModel;
class MacroRecordEntries;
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
    // reads as 0 gets "serverid" "1" (all servers). The records are those entries hands on while it has
    // any.
    static void modelToMacro(const MacroModel& model, vms_common::kova_core::TMacro& macro,
                             MacroRecordEntries* entries = nullptr);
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
    // Appends to out a text of the context "KovaMacroConverter", translated, with its place markers filled
    // in as QString::arg fills them: the lowest-numbered marker ("%1", "%L1") takes the first argument, the
    // next one the second; an argument's own text is never read for markers.
    void addPhrase(std::string& out, const char* source, const std::string& first) const;
    void addPhrase(std::string& out, const char* source, const std::string& first, const std::string& second) const;
    // The translated text itself, markers and all.
    const std::string& phraseText(const char* source) const;
    // A translated phrase cut at the markers its arguments fill: each piece's text, then the argument of
    // that number (none after the last piece).
    struct ConverterPhrase {
        struct Piece {
            std::string text;
            int argument = -1;
        };
        std::vector<Piece> pieces;
        int count = 0;
    };
    static ConverterPhrase compilePhrase(const std::string& pattern, int count);
    void fillPhrase(std::string& out, const char* source, const std::string* const* arguments, int count) const;
    // The translation of a text in a context ("Signal", "Action"), as UTF-8; looked up once per converter.
    const std::string& translated(const char* context, const std::string& text) const;
    // A signal or action name in its display form through the core texts' translator.
    const std::string& displayName(const char* context, const std::string& name) const;
    // Each appends its part of a row's line: the device ("on device ..."), the server ("On server ...",
    // given the server's name as read, empty when unknown).
    void devicePhrase(std::string& line, const std::string& deviceText, std::optional<int32_t> deviceNumber,
                      const std::string& device) const;
    void itemServerPhrase(std::string& line, const std::string& serverText, std::optional<uint64_t> serverNumber,
                          const std::string& name) const;
    // The names of a row's server and device, both read under one read lock of the server list; each empty
    // without the list or when unknown (the server's also for id 0).
    struct RowNames {
        std::string server;
        std::string device;
    };
    RowNames rowNames(std::optional<uint64_t> serverNumber, std::optional<int32_t> deviceNumber, bool ioModule) const;
    // What read makes of the server of that id, under the server list's read lock; empty without the list
    // or without such a server.
    std::string readServer(uint64_t serverId,
                           const std::function<std::string(vms_common::kova_core_client::TKovaServer&)>& read) const;
    bool onvifReloaded_ = false;
    // The translations already looked up, by the address of their source literal or context literal (the
    // same literal always has the same text) and by text.
    using ConverterTexts = std::unordered_map<std::string, std::string>;
    mutable std::unordered_map<const char*, std::string> phraseTexts_;
    mutable std::unordered_map<const char*, ConverterPhrase> phrases_;
    mutable std::unordered_map<const char*, ConverterTexts> translations_;
    mutable std::unordered_map<const char*, ConverterTexts> displayNames_;
};
