// What the server and viewer macro pages do alike to their rows: name tests, copy names, the references
// to macro names and profiles, and the device test of a parameter set. UI thread only.
#pragma once

#include "client/macros/models/macro_models.h"

#include <cstdint>
#include <string>
#include <vector>

class KovaMacroConverter;

namespace kova {
class NamedParameters;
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

}  // namespace macro_page_rows
