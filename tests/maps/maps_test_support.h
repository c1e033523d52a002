// Shared pieces of the maps tests: the application object, the fixtures of tests/data/maps, the
// configuration controllers filled from a read layouts ini, records written out member by member, and
// Python's own uuid module for name-based uids.
#pragma once

#include "client/config/config_members.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QMapImageConfigCtrl;
class QMapItemConfigCtrl;

namespace kova {
class TIniFile;
}

namespace vms_common::config {
class LayoutConfigSet;
}

namespace maps_test {

QApplication& app();

// The text of tests/data/maps/<name>.
std::string fixture(const std::string& name);

// "Member=value" of every member in column order, joined with "|".
std::string recordText(const vms_common::config::BaseConfig& record);
std::vector<std::string> recordTexts(const std::vector<std::shared_ptr<vms_common::config::BaseConfig>>& records);

// The registry's controllers of kinds 1, 2, 10 and 11 take the set, in this order, as the main controller
// hands a read layouts text to them; clearControllers empties the four.
void loadControllers(vms_common::config::LayoutConfigSet& set);
void clearControllers();
QMapImageConfigCtrl& mapImages();
QMapItemConfigCtrl& mapItems();

// The section's keys (lower case) and values.
std::map<std::string, std::string> sectionValues(const kova::TIniFile& ini, const std::string& section);

// /usr/bin/python3's base64 of uuid.uuid5(uuid.UUID(int=0), name), for each name ("" when Python failed).
std::vector<std::string> pythonNameUids(const std::vector<std::string>& names);

}  // namespace maps_test
