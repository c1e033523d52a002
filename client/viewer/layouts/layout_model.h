// The observable summary of the layouts of a layouts ini that the layout controller keeps for its screens
// (the layout manager, the new-layout dialog, the multi-layout editor): one small record per layout
// section, the selected record, and the screen resolutions offered. It holds no layout objects and no
// panels and is refilled whenever the layout controller reloads its layouts.
//
//   layoutModel.resolutions.items = resolutionList.items;   // once, at the controller's start
//   layoutModel.loadFromIni(layoutsIni);
//   layoutModel.sortByName();
//   const LayoutInfo* chosen = layoutModel.getSelectedLayout();
//
// Its defaults are the summary's own (GridSize 0, HasTargetMode false), not those a layout uses when it
// reads the same section. Look-ups return null or -1 and never throw; the first match wins. To notify is
// a full refresh of every registered view.
//
// UI thread only.
#pragma once

#include "client/viewer/layouts/resolution_store.h"
#include "common/base/models/generic_model.h"
#include "common/base/strings/string_list.h"

#include <memory>
#include <string>
#include <vector>

namespace kova {
class TIniFile;
}

// One layout section of the layouts ini.
struct LayoutInfo {
    std::string name;  // the section name
    std::string id;  // "id"
    int width = 0;  // "Width"
    int height = 0;  // "Height"
    int gridSize = 0;  // "GridSize"
    int resolutionIndex = -1;  // of (width, height) in the model's resolutions; -1 when not offered
    bool snapToGrid = false;  // "SnapToGrid"
    bool hasTargetMode = false;  // "HasTargetMode"
    bool fixedResolution = false;  // "FixedResolution"
};

class LayoutModel : public GenericModel {
public:
    LayoutModel();
    ~LayoutModel() override;

    // One record per section, in the ini's order (a null ini has none); nothing selected; notifies.
    void loadFromIni(const std::shared_ptr<kova::TIniFile>& ini);
    // Appends a copy, sorts by name and selects the first record of that exact name; notifies.
    void addLayout(const LayoutInfo& layout);
    // Removes the first record of exactly that name and selects its neighbour (the new first when it was
    // first, else the one before it); notifies. Nothing for an unknown name.
    void removeLayout(const std::string& name);
    // Removes all records and notifies; the selected index stays as it was.
    void clear();
    // By lower-cased name, byte-wise (a prefix first); no notification.
    void sortByName();
    void selectByName(const std::string& name);
    void refresh();

    // Exact names.
    LayoutInfo* findByName(const std::string& name);
    int indexOfName(const std::string& name) const;
    LayoutInfo* getLayout(int index);
    LayoutInfo* getSelectedLayout();
    // Every record's name, in record order.
    const kova::StringList& names();
    int indexOfResolution(int width, int height) const;
    const Resolution* getResolution(int index) const;

    std::vector<LayoutInfo> layouts;  // sorted by name by the controller after each load
    ryx::mvc::Model<Resolution> resolutions;
    int selectedIndex = -1;

private:
    kova::StringList names_;
};
