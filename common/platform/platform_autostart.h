// The autostart entry of a program in the user's desktop session: an XDG autostart file
// "$XDG_CONFIG_HOME/autostart/<name>.desktop" that starts the program when the user logs in. An entry is
// enabled when its file exists. Nothing here logs; failures come back as errno values.
//
//   if (int err = vexor::platform::writeAutostartEntry("Vexor Client", "/opt/vexor/VexorClient")) ...
#pragma once

#include <string>

namespace vexor::platform {

// The file of the named entry; "" when the name cannot be a file name (empty, holding "/" or a control
// character, or starting with ".").
std::string autostartEntryPath(const std::string& name);

// The Exec value that starts the program with no arguments: the path in double quotes, with '"', '`',
// '$' and '\' escaped inside them, then '\' doubled as the key file's string rule wants and '%' doubled
// so it is no field code.
std::string desktopExecValue(const std::string& programPath);

// Writes the entry (Type, Name, Exec) atomically, creating the autostart folder. 0, or the errno of the
// failed step; EINVAL for a name that cannot be a file name or a name or path holding a control character.
int writeAutostartEntry(const std::string& name, const std::string& programPath);

// Deletes the entry. A missing entry is success; EINVAL for a name that cannot be a file name.
int removeAutostartEntry(const std::string& name);

// True when the entry's file exists.
bool autostartEntryExists(const std::string& name);

}  // namespace vexor::platform
