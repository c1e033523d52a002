#include "client/viewer/controllers/kept_layout_sections.h"

#include "common/base/ini/ini_file.h"

void KeptLayoutSections::keep(const kova::TIniFile& ini, const std::string& name)
{
    Section section{name, {}};
    for (const std::string& key : ini.getKeys(name)) {
        std::string value;
        ini.getValue(name, key, value);
        section.second.emplace_back(key, value);
    }
    sections_.push_back(std::move(section));
}

std::vector<std::string> KeptLayoutSections::names() const
{
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const Section& section : sections_) {
        names.push_back(section.first);
    }
    return names;
}

void KeptLayoutSections::writeBack(kova::TIniFile& ini, const std::function<bool(const std::string& name)>& taken) const
{
    for (const Section& section : sections_) {
        if (taken && taken(section.first)) {
            continue;
        }
        for (const auto& [key, value] : section.second) {
            ini.writeString(section.first, key, value);
        }
    }
}
