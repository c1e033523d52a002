// KeptLayoutSections: the sections of the layouts ini that could not be read as layouts, kept as they came,
// so that writing the layouts text back never drops what this client could not read.
//
//   KeptLayoutSections kept;
//   kept.keep(ini, "Entrance");                 // its keys and values as the ini holds them now
//   ini.eraseSection("Entrance");
//   kept.writeBack(ini, [&](const std::string& name) { return layouts.findByName(name) != nullptr; });
//
// UI thread only, as the layouts ini it reads and writes.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kova {
class TIniFile;
}

class KeptLayoutSections {
public:
    void clear() { sections_.clear(); }
    // The section of that name with its keys and values in the ini's key order; kept after those before.
    void keep(const kova::TIniFile& ini, const std::string& name);
    // The names of the kept sections, in the order they were kept.
    std::vector<std::string> names() const;
    // Every kept section, key by key, into the ini; a section whose name a layout took since (taken says so)
    // is that layout's now and is left out.
    void writeBack(kova::TIniFile& ini, const std::function<bool(const std::string& name)>& taken) const;

private:
    using Section = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;
    std::vector<Section> sections_;
};
