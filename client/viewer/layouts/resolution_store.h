// The screen resolutions a layout is designed for, offered by the layout manager and the new-layout
// dialog ("%d x %d") and mapped to each layout by the layout model. The list lives in "resolutions.ini" in
// the client's settings folder, which an administrator may edit:
//
//   [Resolutions]
//   count=2
//   0.width=1920
//   0.height=1080
//   1.width=1280
//   1.height=720
//
// When the file holds no entry the client writes 34 built-in resolutions into it.
//
//   ResolutionListModel resolutions(settingsFolder);   // read, seeded when empty, sorted
//   for (const Resolution& r : resolutions.items) ...
//
// The store reads at most 1024 entries and stops at the first index without both keys. Writing replaces
// the file atomically. No operation notifies the model's views; the owner does after filling.
#pragma once

#include "common/base/models/generic_model.h"

#include <string>

struct Resolution {
    int width = 0;
    int height = 0;

    bool operator==(const Resolution& other) const { return width == other.width && height == other.height; }
    // By width, then by height.
    bool operator<(const Resolution& other) const
    {
        return width != other.width ? width < other.width : height < other.height;
    }
};

class ResolutionStore {
public:
    // Binds the model (not owned); the file is folder + "resolutions.ini" (the folder ends in a separator).
    void init(const std::string& folder, ryx::mvc::Model<Resolution>* model);
    // Appends the file's entries, each pair once (also against what the model holds). A missing file
    // reads as empty.
    void load();
    // Appends the 34 built-in entries, in the file's order.
    void addDefaults();
    // Writes the model's list; entries of an earlier, longer list stay in the file behind "count". False
    // (logged) when the file could not be written or no file is bound.
    bool save();

    const std::string& path() const { return path_; }

private:
    ryx::mvc::Model<Resolution>* model_ = nullptr;  // Not owned.
    std::string path_;
};

// The resolution list the layout controllers offer: the file's list (seeded with the built-in one and
// written when it holds none), sorted by width and then height. The current index starts at -1.
class ResolutionListModel : public ryx::mvc::Model<Resolution> {
public:
    explicit ResolutionListModel(const std::string& folder);
    ~ResolutionListModel() override;
    // The store points at this model: callers copy the list (`items`), not the model.
    ResolutionListModel(const ResolutionListModel&) = delete;
    ResolutionListModel& operator=(const ResolutionListModel&) = delete;

private:
    ResolutionStore store_;
};
