// The user's monitors text: the monitors that are not this computer's screens (decoder stations, other
// clients' monitors, hardware decoders), kept in the user's settings on the user server, where every
// client the user logs in at reads them. One section per monitor, named "<name> @ <address>", with the
// keys of the local monitors file (TKovaMonitor::saveToIni) and no "Version" section; the whole text goes
// to the user server enciphered with the site key set, which every client of the site holds.
//
//   const std::optional<std::string> stored = writeUserMonitorsText(model.monitors);  // nothing: no site key
//   if (const auto ini = readUserMonitorsText(received)) {
//       for (const std::string& section : userMonitorSections(*ini)) monitor->loadFromIni(*ini, section);
//   }
#pragma once

#include "common/base/ini/ini_file.h"

#include <optional>
#include <string>
#include <vector>

class TKovaMonitor;

// "<name> @ <address>".
std::string userMonitorSectionName(const TKovaMonitor& monitor);

// The sections of the monitors that are not local (kinds 1 to 3), enciphered with the site set. Nothing,
// and "no site key" logged, when it cannot be enciphered: the plain text is never handed out.
std::optional<std::string> writeUserMonitorsText(const std::vector<TKovaMonitor*>& monitors);

// The ini of a stored text: deciphered with the site set, a text without the enciphered prefix read as it
// is (an older client's). Nothing (logged) when it carries the prefix but does not decipher.
std::optional<kova::TIniFile> readUserMonitorsText(const std::string& stored);

// The sections of the ini that describe monitors of kinds 1 to 3, in the ini's order; a "Version" section
// and sections of local screens (type 0) or of no kind are left out.
std::vector<std::string> userMonitorSections(const kova::TIniFile& ini);
