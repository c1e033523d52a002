#include "client/viewer/layouts/layout_model.h"

#include "client/viewer/layouts/details/named_records.h"
#include "common/base/ini/ini_file.h"

LayoutModel::LayoutModel() = default;

LayoutModel::~LayoutModel() = default;

void LayoutModel::loadFromIni(const std::shared_ptr<kova::TIniFile>& ini)
{
    layouts.clear();
    if (ini != nullptr) {
        kova::StringList sections;
        ini->readSections(sections);
        for (const std::string& section : sections.lines) {
            LayoutInfo layout;
            layout.name = section;
            layout.id = ini->readString(section, "id", "");
            layout.width = ini->readInteger(section, "Width", 0);
            layout.height = ini->readInteger(section, "Height", 0);
            layout.gridSize = ini->readInteger(section, "GridSize", 0);
            layout.snapToGrid = ini->readBool(section, "SnapToGrid", false);
            layout.hasTargetMode = ini->readBool(section, "HasTargetMode", false);
            layout.fixedResolution = ini->readBool(section, "FixedResolution", false);
            layout.resolutionIndex = indexOfResolution(layout.width, layout.height);
            layouts.push_back(std::move(layout));
        }
    }
    selectedIndex = -1;
    notifyViews();
}

void LayoutModel::addLayout(const LayoutInfo& layout)
{
    layouts.push_back(layout);
    sortByName();
    selectedIndex = indexOfName(layout.name);
    notifyViews();
}

void LayoutModel::removeLayout(const std::string& name)
{
    const int index = indexOfName(name);
    if (index < 0) {
        return;
    }
    layouts.erase(layouts.begin() + index);
    if (layouts.empty()) {
        selectedIndex = -1;
    } else {
        selectedIndex = index == 0 ? 0 : index - 1;
    }
    notifyViews();
}

void LayoutModel::clear()
{
    layouts.clear();
    notifyViews();
}

void LayoutModel::sortByName()
{
    viewer_layouts::details::sortByLowerCasedName(layouts);
}

void LayoutModel::selectByName(const std::string& name)
{
    selectedIndex = indexOfName(name);
    notifyViews();
}

void LayoutModel::refresh()
{
    notifyViews();
}

LayoutInfo* LayoutModel::findByName(const std::string& name)
{
    const int index = indexOfName(name);
    return index < 0 ? nullptr : &layouts[static_cast<size_t>(index)];
}

int LayoutModel::indexOfName(const std::string& name) const
{
    for (size_t i = 0; i < layouts.size(); ++i) {
        if (layouts[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

LayoutInfo* LayoutModel::getLayout(int index)
{
    return viewer_layouts::details::recordAt(layouts, index);
}

LayoutInfo* LayoutModel::getSelectedLayout()
{
    return getLayout(selectedIndex);
}

const kova::StringList& LayoutModel::names()
{
    return viewer_layouts::details::namesOf(layouts, names_);
}

int LayoutModel::indexOfResolution(int width, int height) const
{
    return resolutions.indexOf(Resolution{width, height});
}

const Resolution* LayoutModel::getResolution(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= resolutions.items.size()) {
        return nullptr;
    }
    return &resolutions.items[static_cast<size_t>(index)];
}
