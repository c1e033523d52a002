// The multi-layouts: named sets of layouts shown together, one layout per monitor ("view"). The
// multi-layout controller loads them from the multi-layouts ini text it keeps (from the user server),
// edits and saves them; the multi-layout editor shows them; macro actions find them by name. Each load
// also publishes every multi-layout as a configuration record (kind 8: "Uid" its id, "Name" its name),
// where the configuration screens see it.
//
//   [Office]
//   id=3f2a...
//   view.1.LayoutName=Entrance
//   view.2.LayoutName=Car park
//   view.10.LayoutName=Lobby
//
// Views are the keys "view.<digits>.LayoutName" (case-sensitive) in natural order of the keys, so view 2
// comes before view 10; the numbers only order them (gaps close, duplicates stay). A section without "id"
// gets a new random one, written into the ini at once so that its record keeps its uid across loads. The
// text comes from the server: at most 1024 multi-layouts of at most 1024 views are read (the rest logged).
//
// Look-ups return null or -1 and never throw; the first match wins. To notify is a full refresh of every
// registered view. UI thread only.
#pragma once

#include "client/viewer/layouts/layout_model.h"
#include "common/base/models/generic_model.h"
#include "common/base/strings/string_list.h"

#include <QString>

#include <string>
#include <vector>

namespace kova {
class TIniFile;
}

struct MultiLayout {
    std::string name;  // its ini section
    std::string id;  // "id"
    // The layout of each view, in view order; only the name is set.
    std::vector<LayoutInfo> views;
};

class MultiLayoutModel : public GenericModel {
public:
    MultiLayoutModel();
    ~MultiLayoutModel() override;

    // Replaces all records from the ini (writing missing ids into it) and hands their configuration
    // records to the multi-layout controller; selects record 0 when a section was read; does not notify.
    void loadFromIni(kova::TIniFile& ini);
    // Writes "id" and one "view.<n>.LayoutName" per view (n from 1) for every record; other keys stay.
    void saveToIni(kova::TIniFile& ini) const;
    // Appends a record without views, sorts by name and selects the first record of that name ignoring
    // case; notifies.
    void addMultiLayout(const std::string& name, const std::string& id);
    // Removes the first record of exactly the record's name; the selection stays at the removed index
    // (the record that followed), or moves to the new last one when the last was removed; notifies.
    void removeMultiLayout(const MultiLayout& record);
    // Removes all records and notifies; the selected index stays as it was.
    void clear();
    // By lower-cased name, byte-wise (a prefix first); no notification.
    void sortByName();
    // Ignoring case; -1 when none. Notifies.
    void selectByName(const std::string& name);
    void refresh();

    // Ignoring case (ASCII).
    int indexOfName(const std::string& name) const;
    // Exact name.
    MultiLayout* findByName(const std::string& name);
    // Exact id, compared with the text's UTF-8 form.
    MultiLayout* findById(const QString& id);
    // The record named exactly activeName.
    MultiLayout* findActive();
    MultiLayout* getMultiLayout(int index);
    MultiLayout* getSelectedMultiLayout();
    const kova::StringList& names();

    std::vector<MultiLayout> multiLayouts;
    // The multi-layout the controller remembers as shown; set and read by that controller.
    std::string activeName;
    int selectedIndex = -1;

private:
    kova::StringList names_;
};
