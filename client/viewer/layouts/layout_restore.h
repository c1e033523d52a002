// Video-wall restore files: per local, active monitor, the layout it shows as a complete layouts ini
// section plus what each live and playback panel shows at that moment, so that a restarted client comes
// back with the same picture on every screen. Each file is an ini encrypted with the local key set, named
// by the monitor's tag (the identity the restore step looks it up by), and replaced atomically: a failed
// write is logged and leaves the previous file whole.
//
//   saveRestoreLayouts(monitors, environment.settingsFolder());
//   // <settings folder>restoreLayouts/<tag as a file name>.ini
#pragma once

#include <string>
#include <vector>

class ILayoutMonitor;

// The file name a monitor tag gets: base64 "+" and "/" become "-" and "_", padding and every other
// character outside [A-Za-z0-9._-] are dropped, leading dots too; "" when nothing is left.
std::string restoreLayoutFileName(const std::string& monitorTag);
// settingsFolder (ending in "/") + "restoreLayouts/" + the file name + ".ini"; "" for a tag that gives no
// file name.
std::string restoreLayoutPath(const std::string& settingsFolder, const std::string& monitorTag);

// Writes the restore file of every monitor that shows a layout other than a full-screen one, is active and
// is a local screen (kind 0). Failures are logged; the next monitor is processed. UI thread only.
void saveRestoreLayouts(const std::vector<ILayoutMonitor*>& monitors, const std::string& settingsFolder);
