/*
 * Turns a macro model's signal and action rows into two numbered, translated texts, and classifies
 * action names by source type. For each row the ids are parsed from parameter text, server and
 * device names are fetched, and the line grows in a fixed order: server, row name, value, device,
 * location. Phrases are translated and cut at their markers on first use, then refilled from
 * caches keyed by the address of the source literal. The list pointers must be set before the
 * texts are built if names are wanted. Locks nest in one order: the server list first, then a
 * server's device or module list.
 */
#include "client/macros/convert/kova_macro_converter.h"

#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/macros/convert/macro_monitor_list.h"
#include "client/macros/convert/macro_number_text.h"
#include "client/macros/models/macro_models.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/panels/viewer_panel_counter.h"
#include "client/views/config/layout_name_order.h"
#include "client/views/rest/rest_data_service.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/repositories/repositories_data_model.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

using vms_common::kova_core_client::TKovaServer;

// Serves both as the cut-off for printed rows and in the size estimate for the text buffer.
constexpr int kConverterMaxLines = 6;
constexpr int kConverterSignalIoModule = 12;
constexpr int kConverterActionOutput = 7;
// Compared with the stored "devicelocation" value, so it must stay untranslated; the displayed
// wording comes from a separate phrase.
constexpr const char* kConverterAllLocations = "All locations";
constexpr const char* kConverterOnvifCollection = "onvifaudio";

// The context here must equal the one in the QT_TRANSLATE_NOOP marks below. If they differ, the
// strings are extracted under one context and looked up under another, and the texts stay in the
// source language.
QString converterTr(const char* text)
{
    return QCoreApplication::translate("KovaMacroConverter", text);
}

// The translator's conversion: an ASCII text (nearly every one) is written straight into the result,
// without the byte array and second copy of QString's own.
std::string converterUtf8(const QString& text)
{
    return ryx::Translator::utf8Text(text);
}

QString converterQ(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Empty text counts as blank, since the search then finds nothing. Spaces and tabs are the
// accepted blanks; a line break makes the text non-blank.
bool converterBlank(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

// The value of the first entry of exactly that name; empty when none.
std::string converterText(const std::vector<MacroParameter>& parameters, const std::string& name)
{
    // With duplicate names the earliest entry wins. A missing parameter and one stored with an
    // empty value look the same to the callers, which treat both as absent.
    for (const MacroParameter& parameter : parameters) {
        if (parameter.name == name) {
            return parameter.value;
        }
    }
    return {};
}

// One row as the texts read it.
struct ConverterRow {
    // Both references borrow from the model's item, so a row is valid only while that item exists
    // and its list is not changed. The functions that make rows must therefore take the item by
    // reference; a by-value parameter would leave these dangling.
    const std::string& name;
    const std::vector<MacroParameter>& parameters;
    bool ioModule;
    bool isSignal;
};

// Builds the shared layout of both texts. makeRow adapts the item type to a ConverterRow, and
// phrase appends that row's words straight to the growing text, so it must append and never
// assign.
template <typename Items, typename MakeRow, typename Phrase>
std::string converterAssemble(const Items& items, const std::string& header, MakeRow makeRow, Phrase phrase)
{
    // No rows means no text at all, not a header standing alone.
    if (items.empty()) {
        return {};
    }
    std::string text;
    // Room for the lines of a typical row, so that the text is seldom moved while it grows.
    text.reserve(header.size() + std::min<size_t>(items.size(), kConverterMaxLines + 1) * 128);
    text += header;
    text += '\n';
    int written = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        text += std::to_string(i + 1);
        text += ": ";
        phrase(text, makeRow(items[i]));
        text += '\n';
        ++written;
        // This test must come before the limit test. With exactly six rows the loop ends here and
        // no "..." is added; with seven, the sixth row fails this test, reaches the limit below
        // and gets the "...".
        if (i + 1 == items.size()) {
            break;
        }
        if (written == kConverterMaxLines) {
            text += "...\n";
            break;
        }
    }
    return text;
}

// A place marker of QString::arg at `at`: '%', an optional 'L', then its number. arg(a) reads one or two
// digits; arg(a, b) reads every digit and takes numbers up to 999 only. The number, and the marker's length
// in `length`; -1 when there is none.
int converterMarker(const std::string& pattern, size_t at, size_t& length, bool severalArguments)
{
    // The caller must pass a position inside the pattern, as this access is not bounds-checked;
    // the later ones are.
    if (pattern[at] != '%') {
        return -1;
    }
    size_t next = at + 1;
    if (next < pattern.size() && pattern[next] == 'L') {
        ++next;
    }
    const auto digit = [&](size_t i) { return i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9'; };
    if (!digit(next)) {
        return -1;
    }
    int number = 0;
    const size_t first = next;
    // For "%123", one argument gives number 12 and length 3, leaving the "3" as text; two
    // arguments give number 123 and length 4. This is why a compiled phrase belongs to one
    // argument count.
    while (digit(next) && (severalArguments || next - first < 2)) {
        // Capping at 1000 keeps a long run of digits from overflowing the int, yet leaves the
        // number above 999 so that the check below still rejects it.
        number = std::min(number * 10 + (pattern[next++] - '0'), 1000);
    }
    if (number > 999) {
        return -1;
    }
    // Written only on success, so a caller may use the length only after a result of 0 or more.
    length = next - at;
    return number;
}

}  // namespace

// The pattern cut at its markers as QString::arg(a) and arg(a, b) fill them: the lowest marker number
// takes the first argument, the next lowest the second, each wherever it occurs; other markers stay text.
KovaMacroConverter::ConverterPhrase KovaMacroConverter::compilePhrase(const std::string& pattern, int count)
{
    // The lowest two marker numbers; -1 for none.
    int numbers[2] = {-1, -1};
    // The first pass only finds which numbers matter, because a marker's argument depends on all
    // markers in the pattern. For "%3 %1 %2" the pair goes from (3, none) to (1, 3) and then to
    // (1, 2), so "%3" stays as text. Translations can thus reorder or repeat markers freely.
    for (size_t i = 0; i < pattern.size(); ++i) {
        size_t length = 0;
        const int number = converterMarker(pattern, i, length, count > 1);
        if (number < 0 || number == numbers[0] || number == numbers[1]) {
            continue;
        }
        // A new lowest number pushes the former lowest into second place; overwriting it would
        // lose the second argument's marker.
        if (numbers[0] < 0 || number < numbers[0]) {
            numbers[1] = numbers[0];
            numbers[0] = number;
        } else if (numbers[1] < 0 || number < numbers[1]) {
            numbers[1] = number;
        }
    }
    ConverterPhrase compiled;
    compiled.count = count;
    // There is a piece at the end from the start on, so back() below is valid even for an empty
    // pattern, and text after the last marker has a piece without an argument to go to.
    compiled.pieces.emplace_back();
    for (size_t i = 0; i < pattern.size(); ++i) {
        size_t length = 0;
        const int number = converterMarker(pattern, i, length, count > 1);
        // Rank, not the number itself, picks the argument: in "%2 and %5", "%2" takes the first
        // and "%5" the second. With a count of 1 the second rank is refused by the check below and
        // its marker is kept as text.
        const int argument = number < 0 ? -1 : number == numbers[0] ? 0 : number == numbers[1] ? 1 : -1;
        if (argument < 0 || argument >= count) {
            // Copies a single character. The digits of an unfilled marker follow in the next
            // rounds as ordinary text.
            compiled.pieces.back().text += pattern[i];
            continue;
        }
        compiled.pieces.back().argument = argument;
        compiled.pieces.emplace_back();
        // The loop's own increment covers the last character of the marker: for "%L1", length 3,
        // this adds 2 and the loop adds 1.
        i += length - 1;
    }
    return compiled;
}

// Fills the type table once, from the mode given here. Changing the public mode field later does
// not rebuild the table, so a converter for another mode has to be constructed anew.
KovaMacroConverter::KovaMacroConverter(int converterMode) : mode(converterMode)
{
    const char* const viewer[] = {"PlaySound",
                                  "SwitchMultiLayout",
                                  "TriggerSignal",
                                  "SwitchLayout",
                                  "SelectMonitor",
                                  "SelectPanel",
                                  "SelectDevice",
                                  "SelectNextPanel",
                                  "SelectPreviousPanel",
                                  "ClearPanel",
                                  "SelectCameraSequence",
                                  "StopCameraSequence",
                                  "SetOriginalLayout",
                                  "ShowSystemWarningDialog",
                                  "ShowExportImageDialog",
                                  "ShowBookmarkDialog",
                                  "SelectDeviceFromEvent",
                                  "SelectDeviceFromPanel",
                                  "SelectMapImage",
                                  "SelectMapItem",
                                  "MapItemBlink",
                                  "MapItemBlinkDuration",
                                  "MapItemChangeColor",
                                  "ShowGPSCoordinates",
                                  "SelectOsdStyle",
                                  "SetPlaybackDateTime",
                                  "SetTextColor",
                                  "SetText",
                                  "StartMicrophoneConversation",
                                  "StopMicrophoneConversation",
                                  "ShowMessageBox",
                                  "SelectOSMStyle"};
    for (const char* name : viewer) {
        actionTypes[name] = 3;
    }
    for (const char* name : {"MacroSetActive", "MacroSetInactive", "MacroExecute", "MacroTerminate", "Wait"}) {
        // These names exist in both modes but change type: 4 in mode 1, otherwise 3. The next
        // group does the same with 4 and 5.
        actionTypes[name] = mode == 1 ? 4 : 3;
    }
    for (const char* name : {"SetProfileSetting", "SwitchProfile", "TagVideoStart", "TagVideoStop"}) {
        actionTypes[name] = mode == 1 ? 4 : 5;
    }
    // In other modes these two names are left out, so a lookup gives them type 0 like an unknown
    // name.
    if (mode == 1) {
        actionTypes["LicenseToWhiteList"] = 4;
        actionTypes["XMLDeleteRecord"] = 4;
    }
    const char* const camera[] = {"GrabLicensePlate",
                                  "GoToPreset",
                                  "XMLEnrollPerson",
                                  "AlarmOutputOn",
                                  "AlarmOutputOff",
                                  "DayNightMode",
                                  "AuxOn",
                                  "AuxOff",
                                  "Wiper",
                                  "Infrared",
                                  "StartTour",
                                  "StopTour",
                                  "SendGenericEvent",
                                  "SendDeviceCommand",
                                  "EnableVCA",
                                  "EnableDorsk",
                                  "SetOSDColor",
                                  "SetOSDBorderColor",
                                  "SetOSDText1",
                                  "SetOSDText2",
                                  "FetchAndStoreThermal",
                                  "EnablePrivacyMask",
                                  "SetOSM1",
                                  "SetOSM2",
                                  "SetOSM3",
                                  "SetOSM4"};
    for (const char* name : camera) {
        actionTypes[name] = 1;
    }
    actionTypes["DetectColor"] = 2;
    // This type also decides how a row's device id is read: actionsToText searches the I/O modules
    // instead of the devices for rows that carry it.
    actionTypes["TriggerAlarmOutput"] = kConverterActionOutput;
    actionTypes["ResetAlarmOutput"] = kConverterActionOutput;
    for (const char* name : {"GET", "POST", "PUT", "UPDATE", "DELETE"}) {
        actionTypes[name] = 9;
    }
    for (const char* name : {"Bandwidth", "Framerate", "Resolution", "GOV", "Bitrate"}) {
        actionTypes[name] = 10;
    }
}

int KovaMacroConverter::actionSourceType(const std::string& name)
{
    // Tested before the table, so a dotted name gets 8 whatever the table holds and is never added
    // to it.
    if (name.find('.') != std::string::npos) {
        return 8;
    }
    // emplace leaves an existing entry untouched and returns it, so known names keep their type
    // and a new name is stored and returned in one lookup.
    return actionTypes.emplace(name, 0).first->second;
}

void KovaMacroConverter::addPhrase(std::string& out, const char* source, const std::string& first) const
{
    // Holds addresses only. They need to last just for the call, because fillPhrase copies the
    // argument text into the output and caches only the phrase.
    const std::string* const arguments[] = {&first};
    fillPhrase(out, source, arguments, 1);
}

void KovaMacroConverter::addPhrase(std::string& out, const char* source, const std::string& first,
                                   const std::string& second) const
{
    const std::string* const arguments[] = {&first, &second};
    fillPhrase(out, source, arguments, 2);
}

void KovaMacroConverter::fillPhrase(std::string& out, const char* source, const std::string* const* arguments,
                                    int count) const
{
    // The key is the pointer, not the characters. A source must therefore have static storage: a
    // reused buffer could present a new text at an old address and get the old phrase back.
    auto found = phrases_.find(source);
    // The count is checked as well, because markers are read differently for one and for two
    // arguments. A literal used with both counts is compiled again at each switch.
    if (found == phrases_.end() || found->second.count != count) {
        // insert_or_assign is needed here: a plain emplace would keep an entry that was compiled
        // for the other count.
        found = phrases_.insert_or_assign(source, compilePhrase(phraseText(source), count)).first;
    }
    for (const ConverterPhrase::Piece& piece : found->second.pieces) {
        out += piece.text;
        if (piece.argument >= 0) {
            out += *arguments[piece.argument];
        }
    }
}

const std::string& KovaMacroConverter::phraseText(const char* source) const
{
    auto found = phraseTexts_.find(source);
    if (found == phraseTexts_.end()) {
        // The returned reference stays valid when more phrases are added, since an unordered_map
        // does not move its elements on rehashing.
        found = phraseTexts_.emplace(source, converterUtf8(converterTr(source))).first;
    }
    return found->second;
}

const std::string& KovaMacroConverter::translated(const char* context, const std::string& text) const
{
    // The outer key is again an address. Two equal context literals at different addresses merely
    // get separate caches and still give the same translations.
    ConverterTexts& texts = translations_[context];
    auto found = texts.find(text);
    if (found == texts.end()) {
        // The text itself is the lookup key in Qt's translations. When there is no translation, Qt
        // returns the source text, so user-given names and values pass through readable.
        found = texts.emplace(text, converterUtf8(QCoreApplication::translate(context, text.c_str()))).first;
    }
    return found->second;
}

const std::string& KovaMacroConverter::displayName(const char* context, const std::string& name) const
{
    ConverterTexts& names = displayNames_[context];
    auto found = names.find(name);
    if (found == names.end()) {
        found = names.emplace(name, translator.translate(context, name)).first;
    }
    return found->second;
}

// The device a row names: by its name where the servers know it, "any device", or by its number; nothing
// for none.
void KovaMacroConverter::devicePhrase(std::string& line, const std::string& deviceText,
                                      std::optional<int32_t> deviceNumber, const std::string& device) const
{
    // A number of 0 or below names no device and adds nothing. Text that does not parse, such as
    // "abc", has no number and goes on, to be shown as it stands: "on device 'abc' ".
    if (converterBlank(deviceText) || (deviceNumber && *deviceNumber <= 0)) {
        return;
    }
    const char* const onDevice = QT_TRANSLATE_NOOP("KovaMacroConverter", "on device '%1' ");
    // A name that was found takes precedence over the any-device wording. The comparison below is
    // false for an unparsed number, so such text reaches the last branch.
    if (!device.empty()) {
        addPhrase(line, onDevice, device);
    } else if (deviceNumber == macroAnyDeviceId) {
        line += phraseText(QT_TRANSLATE_NOOP("KovaMacroConverter", "on any device "));
    } else {
        addPhrase(line, onDevice, deviceText);
    }
}

void KovaMacroConverter::itemServerPhrase(std::string& line, const std::string& serverText,
                                          std::optional<uint64_t> serverNumber, const std::string& name) const
{
    const char* const onServer = QT_TRANSLATE_NOOP("KovaMacroConverter", "On server '%1' ");
    // A text that is no whole number names no server: it is shown as it is, never read as another id.
    if (!serverNumber) {
        if (!converterBlank(serverText)) {
            addPhrase(line, onServer, serverText);
        }
    } else if (*serverNumber == 0) {
        return;
    } else if (!name.empty()) {
        // Tested before the special id 1, so a server that really has that id and a description is
        // shown by its name; "On all servers" appears only when no name was found.
        addPhrase(line, onServer, name);
    } else if (*serverNumber == 1) {
        line += phraseText(QT_TRANSLATE_NOOP("KovaMacroConverter", "On all servers "));
    } else {
        // A valid id without a known name is still shown, as the number text from the row.
        addPhrase(line, onServer, serverText);
    }
}

void KovaMacroConverter::conditionsToText(MacroModel& model)
{
    const std::string header =
        model.conditionAnd
            ? converterUtf8(
                  converterTr("If all of the following conditions are met within %1 seconds:").arg(model.timeout))
            : phraseText(QT_TRANSLATE_NOOP("KovaMacroConverter", "If any of the following conditions are met:"));
    model.signalsText = converterAssemble(
        model.signalsModel.items, header,
        [](const MacroSignalModel& s) {
            // The source type decides where the device id is looked up, since modules and devices
            // are kept in separate lists.
            return ConverterRow{s.name, s.parameters, s.sourceType == kConverterSignalIoModule, true};
        },
        [this](std::string& line, const ConverterRow& row) {
            const std::string serverText = converterText(row.parameters, "serverid");
            const auto serverNumber = macroWholeUInt64(serverText);
            const std::string deviceText = converterText(row.parameters, "deviceid");
            const auto deviceNumber = macroWholeInt32(deviceText);
            const RowNames names = rowNames(serverNumber, deviceNumber, row.ioModule);
            // Refers into names, which lives until the end of this function, so the reference
            // stays good for all the phrases below.
            const std::string& device = names.device;
            itemServerPhrase(line, serverText, serverNumber, names.server);
            if (!row.name.empty()) {
                line += displayName("Signal", row.name);
                line += ' ';
            }
            std::string value;
            const std::string valueText = converterText(row.parameters, "value");
            // A value equal to the device's name is dropped, because the device phrase already
            // says it: with device "Gate" and value "Gate" the line reads only "on device 'Gate'".
            if (!valueText.empty() && valueText != device) {
                value = valueText;
            }
            const std::string parameterValue = converterText(row.parameters, "parametervalue");
            // Comes second on purpose: when both parameters are usable, "parametervalue" replaces
            // "value".
            if (!parameterValue.empty() && parameterValue != device) {
                value = parameterValue;
            }
            // This signal gets its phrase even when value or extra value is empty, unlike the
            // branch below. Its value is a counter's tag, turned into the panel's name and not
            // passed through the "Signal" translations.
            if (std::string_view(row.name) == "CounterEvent") {
                addPhrase(line, QT_TRANSLATE_NOOP("KovaMacroConverter", "with action '%1' with value '%2' "),
                          counterName(value), converterText(row.parameters, "extravalue"));
            } else if (!value.empty()) {
                addPhrase(line, QT_TRANSLATE_NOOP("KovaMacroConverter", "with value '%1' "),
                          translated("Signal", value));
            }
            devicePhrase(line, deviceText, deviceNumber, device);
            const std::string location = converterText(row.parameters, "devicelocation");
            // The stored English marker selects a translated phrase; any other non-empty location
            // is quoted as it is. These two phrases have no trailing space, while those for
            // actions do, so they are separate translation keys.
            if (location == kConverterAllLocations) {
                line += phraseText(QT_TRANSLATE_NOOP("KovaMacroConverter", "on all locations"));
            } else if (!location.empty()) {
                addPhrase(line, QT_TRANSLATE_NOOP("KovaMacroConverter", "on location '%1'"), location);
            }
        });
}

void KovaMacroConverter::actionsToText(MacroModel& model)
{
    model.actionsText = converterAssemble(
        model.actionsModel.items, phraseText(QT_TRANSLATE_NOOP("KovaMacroConverter", "Perform the following actions:")),
        [](const MacroActionModel& a) {
            return ConverterRow{a.name, a.parameters, a.sourceType == kConverterActionOutput, false};
        },
        [this](std::string& line, const ConverterRow& row) {
            const std::string serverText = converterText(row.parameters, "serverid");
            const auto serverNumber = macroWholeUInt64(serverText);
            const std::string deviceText = converterText(row.parameters, "deviceid");
            const auto deviceNumber = macroWholeInt32(deviceText);
            // The names are returned as copies and the server list's lock is already released
            // here, so the preset lookup below takes it afresh instead of nesting it.
            const RowNames names = rowNames(serverNumber, deviceNumber, row.ioModule);
            const std::string& device = names.device;
            itemServerPhrase(line, serverText, serverNumber, names.server);
            if (!row.name.empty()) {
                line += displayName("Action", row.name);
                line += ' ';
            }
            const std::string value = converterText(row.parameters, "value");
            // As with signals, a value that repeats the device's name is left out; this also skips
            // the special lookups below.
            if (!value.empty() && value != device) {
                // Compared as a view: each comparison is inline, a length check first.
                const std::string_view rowName = row.name;
                std::string shown = value;
                if (rowName == "GoToPreset") {
                    const auto preset = macroWholeInt32(value);
                    // Stored presets count from 1 and the list from 0, so "3" reads index 2. A
                    // value of "0" or one that is not a whole number is shown unchanged.
                    if (preset && *preset != 0) {
                        shown = presetName(serverNumber.value_or(0), deviceNumber.value_or(0), *preset - 1);
                    }
                } else if (rowName == "SelectMonitor") {
                    shown = monitorName(value);
                } else if (rowName == "SelectMapImage") {
                    shown = configItemName(10, value);
                } else if (rowName == "SelectMapItem") {
                    shown = configItemName(11, value);
                } else if (rowName == "StartMicrophoneConversation" || rowName == "StopMicrophoneConversation") {
                    // The first such row may trigger a reload of the device list; later rows
                    // handled by the same converter do not.
                    shown = onvifDeviceLookUp(value);
                }
                // Looked-up names pass through the "Action" translations too. The reference points
                // into the cache and remains valid while the phrase below is added.
                const std::string& shownText = translated("Action", shown);
                const bool withExtra = rowName == "SelectDeviceFromPanel" || rowName == "Bandwidth" ||
                                       rowName == "Framerate" || rowName == "Resolution" || rowName == "GOV" ||
                                       rowName == "Bitrate";
                // These actions need both parameters to make sense: "Bitrate" with value "Set" and
                // extra value "512" gives "with action 'Set' with value '512' ".
                if (withExtra) {
                    addPhrase(line, QT_TRANSLATE_NOOP("KovaMacroConverter", "with action '%1' with value '%2' "),
                              shownText, converterText(row.parameters, "extravalue"));
                } else {
                    addPhrase(line, QT_TRANSLATE_NOOP("KovaMacroConverter", "with value '%1' "), shownText);
                }
            }
            devicePhrase(line, deviceText, deviceNumber, device);
            const std::string location = converterText(row.parameters, "devicelocation");
            if (location == kConverterAllLocations) {
                line += phraseText(QT_TRANSLATE_NOOP("KovaMacroConverter", "on all locations "));
            } else if (!location.empty()) {
                addPhrase(line, QT_TRANSLATE_NOOP("KovaMacroConverter", "on location '%1' "), location);
            }
        });
}

// read runs while the lock is held and must return its own copy of what it needs; keeping the
// server reference beyond the call would use it without protection.
std::string KovaMacroConverter::readServer(uint64_t serverId,
                                           const std::function<std::string(TKovaServer&)>& read) const
{
    if (!servers) {
        return {};
    }
    kova::TReadLocker reader(*servers->lock);
    TKovaServer* server = servers->FindById(serverId);
    return server ? read(*server) : std::string();
}

std::string KovaMacroConverter::serverName(uint64_t serverId) const
{
    // Unlike rowNames, this does not treat id 0 specially: it is looked up like any other id.
    return readServer(serverId, [](TKovaServer& server) { return server.GetDescription(); });
}

namespace {

// The name of the device of that id (an I/O module's when ioModule) on the server; empty when none.
std::string converterServerDevice(TKovaServer& server, uint64_t serverId, int deviceId, bool ioModule)
{
    if (ioModule) {
        vms_common::kova_core::AdamIOSettingsList& modules = *server.Lists().ioDevices;
        // The optional lets the lock be taken conditionally yet held until the function returns,
        // so the loop and the copy of the name are both covered. A module list may have no lock
        // object.
        std::optional<kova::TReadLocker> moduleReader;
        if (modules.lock) {
            moduleReader.emplace(*modules.lock);
        }
        for (vms_common::kova_core::AdamIOSettings* module : *modules.items) {
            // The id alone does not decide: the module must also belong to the requested server.
            // Null entries are skipped.
            if (module && module->getServerId() == serverId && module->getId() == deviceId) {
                return module->getDeviceName();
            }
        }
        return {};
    }
    server.Lists().devices->lockShared();
    const vms_common::kova_core::TDeviceSettings* device = server.Lists().devices->findById(deviceId);
    // The name is copied before unlocking, since the device pointer is only protected while the
    // list is locked.
    std::string name = device ? device->getDisplayName() : std::string();
    server.Lists().devices->unlockShared();
    return name;
}

}  // namespace

std::string KovaMacroConverter::deviceName(uint64_t serverId, int deviceId, bool ioModule) const
{
    return readServer(serverId,
                      [&](TKovaServer& server) { return converterServerDevice(server, serverId, deviceId, ioModule); });
}

KovaMacroConverter::RowNames KovaMacroConverter::rowNames(std::optional<uint64_t> serverNumber,
                                                          std::optional<int32_t> deviceNumber, bool ioModule) const
{
    RowNames names;
    if (!servers) {
        return names;
    }
    // A missing or unparsable server id is looked up as 0, so a device can still be found if the
    // list has a server 0. Its name is then left empty, in line with itemServerPhrase, which
    // prints nothing for 0.
    const uint64_t serverId = serverNumber.value_or(0);
    kova::TReadLocker reader(*servers->lock);
    TKovaServer* server = servers->FindById(serverId);
    if (server) {
        if (serverId != 0) {
            names.server = server->GetDescription();
        }
        // An absent device number is searched as 0, and the result is empty unless a device or
        // module has that id.
        names.device = converterServerDevice(*server, serverId, deviceNumber.value_or(0), ioModule);
    }
    return names;
}

std::string KovaMacroConverter::presetName(uint64_t serverId, int deviceId, int index) const
{
    return readServer(serverId, [&](TKovaServer& server) {
        server.Lists().devices->lockShared();
        const vms_common::kova_core::TDeviceSettings* device = server.Lists().devices->findById(deviceId);
        std::string name;
        if (device) {
            const kova::StringList presets = device->getDomePresetList();
            // The lower bound is checked before the cast, because a negative index turned into
            // size_t would become a huge position. Out-of-range indexes give an empty name.
            if (index >= 0 && index < presets.count()) {
                name = presets.lines[size_t(index)];
            }
        }
        server.Lists().devices->unlockShared();
        return name;
    });
}

std::string KovaMacroConverter::monitorName(const std::string& id) const
{
    if (!monitors) {
        return {};
    }
    std::string result;
    for (int i = 0; i < monitors->monitorCount(); ++i) {
        if (monitors->monitorIdentifier(i) == id) {
            result = monitors->monitorName(i) + " " + monitors->monitorAddress(i);
        }
    }
    return result;
}

std::string KovaMacroConverter::counterName(const std::string& value) const
{
    if (!layouts) {
        return value;
    }
    for (TLayout* layout : *layouts) {
        if (!layout) {
            continue;
        }
        // Panels may not have been loaded yet, and without them the counter's tag could not be
        // found. So although this method is const, it can change the layouts it searches.
        if (!layout->panelsLoaded) {
            layout->loadPanelsFromIni(true);
        }
        for (TfoViewerPanel* panel : layout->panels) {
            // The cast yields null both for other panel kinds and for a null entry, so it also
            // guards the calls on panel.
            if (dynamic_cast<TfoViewerPanelCounter*>(panel) && converterUtf8(panel->getTagText()) == value) {
                return panel->name;
            }
        }
    }
    return value;
}

std::string KovaMacroConverter::configItemName(int kind, const std::string& uid) const
{
    QBaseConfigCtrl* controller = ConfigCtrlRegistry::instance().controller(kind);
    // A kind without a registered controller gives an empty name, so callers do not get the uid
    // back.
    if (!controller) {
        return {};
    }
    return converterUtf8(controller->data(converterQ(uid), "Name", false).toString());
}

std::string KovaMacroConverter::onvifDeviceLookUp(const std::string& id)
{
    DataService service(kConverterOnvifCollection);
    // One reload per converter: a text of many microphone actions must not block the UI once per action.
    if (!onvifReloaded_) {
        // Set before the reload starts, and the callback ignores the outcome, so a failed reload
        // is not repeated by this converter.
        onvifReloaded_ = true;
        service.reload({}, {}, [](int, const std::string&) {});
    }
    std::string name;
    std::string host;
    // The cast also yields null when there is no model; the search is then skipped and both parts
    // stay empty.
    if (const auto* records = dynamic_cast<const vms_common::repositories::IDataModel*>(service.model())) {
        records->forEach(std::function<bool(const vms_common::data_dict::resources::Object&)>(
            OnvifAudioDeviceMatch(name, host, id)));
    }
    return name + " : " + host;
}
