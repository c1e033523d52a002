// What the server and viewer macro pages do alike to their rows: name tests, copy names, the references
// to macro names and profiles, the device test of a parameter set and the new location of a device in a
// macro object, the rows' converter and the audit line. UI thread only.
#pragma once

#include "client/macros/models/macro_models.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class KovaMacroConverter;
struct MacroEditorSources;

namespace kova {
class NamedParameters;
}
namespace vms_common::kova_core {
class TMacro;
}

namespace macro_page_rows {

// ASCII letters compared without case.
bool sameText(const std::string& a, const std::string& b);
bool nameExists(const std::vector<MacroModel>& rows, const std::string& name);
// "Copy<N> of <name>" with the smallest N from 1 whose name no row has (ignoring case).
std::string copyName(const std::vector<MacroModel>& rows, const std::string& name);
// Rows whose profile is the profile, plus, of every other row, the parameters equal to it in its first
// "SwitchProfile" action that has one.
int countProfileUse(const std::vector<MacroModel>& rows, const std::string& profile);
// Takes the profile out of the rows; a row changed is made invalid, inactive and modified.
void removeProfile(std::vector<MacroModel>& rows, const std::string& profile);
// Every "MacroExecute", "MacroSetActive", "MacroSetInactive" and "MacroTerminate" action naming the old
// name exactly names the new one; the rows changed are marked, get their texts again and are returned.
std::vector<MacroModel> renameMacroReferences(std::vector<MacroModel>& rows, const std::string& oldName,
                                              const std::string& newName, KovaMacroConverter& converter);
// Whether the parameter set is the device's: its "deviceid", its "serverid" and its kind ("IO" or not).
bool sameDevice(const kova::NamedParameters& set, uint64_t serverId, int deviceId, bool camera);
// Every action and expected signal of the macro that is the device's gets the location as its
// "devicelocation"; true when any did.
bool relocateDevice(vms_common::kova_core::TMacro& macro, uint64_t serverId, int deviceId, const std::string& location,
                    bool camera);
// The conversion between rows and macro objects of the page's type, over the page's servers, monitors and
// layouts.
KovaMacroConverter pageConverter(TMacroType type, const MacroEditorSources& sources);
// The audit line of a page's change: "<user>;<event>;Operator;Setup;MacroName=<name>", both texts made safe
// for the line; an empty user is the logged-in operator. event: "CreatedMacro", "ChangedMacro", "CopiedMacro"
// or "DeletedMacro".
void audit(const std::string& user, const char* event, const std::string& name);
// The pages' question before a deletion, a Yes/No warning box: true for Yes.
bool askToDelete();
// The pages' report of a save that went wrong, a warning box.
void showWarning(const QString& text);
// The macros through which the edited macro's "MacroExecute" actions come back to the macro itself, as
// names from the edited one to the edited one again (["A", "B", "A"]), following the page's other rows by
// name (ignoring case; the row of the edited macro's uid stands for the edited one); empty when they never
// do. Such a chain runs the macro only once: the engine does not start a macro again inside its own chain.
std::vector<std::string> executionLoop(const std::vector<MacroModel>& rows, const MacroModel& edited);

}  // namespace macro_page_rows
