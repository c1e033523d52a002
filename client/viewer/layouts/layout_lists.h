// The typed lists of the layout subsystem: the layouts a layout controller keeps and the viewer panels a
// layout owns. Lookups scan from the front and the first match wins.
//
//   LayoutList layouts(true);                       // owning: deletes its layouts
//   layouts.Add(new TLayout);
//   int i = layouts.indexOfName("LIVE");            // finds "Live": ignores case
//   TLayout* exact = layouts.findByName("Live");    // byte for byte
//
//   TViewerPanelList panels(true);
//   panel->id = panels.nextPanelNumber();           // largest number + 1; 1 when empty
//
// UI thread only.
#pragma once

#include "common/base/lists/typed_list.h"

#include <cstdint>
#include <memory>
#include <string>

class QString;
class TfoViewerPanel;
class TLayout;

namespace kova {
class TIniFile;
}

class LayoutList : public kova::TypedList<TLayout*> {
public:
    explicit LayoutList(bool ownsObjects);
    ~LayoutList() override;

    // Case-sensitive, byte for byte.
    TLayout* findByName(const std::string& name) const;
    // Ignoring ASCII case; -1 when none.
    int indexOfName(const std::string& name) const;
    // The base64 text of the layout's tag, compared case-sensitively.
    TLayout* findByTag(const QString& tagText) const;
    TLayout* findById(const std::string& id) const;
    // Null for an index outside 0 .. Count() - 1.
    TLayout* at(int index) const;
    void setEditMode(bool on);
    // Ascending by the lower-cased names as byte strings.
    void sortByName();
    // Every layout drops its panels and its controls callbacks.
    void resetAll();
    void saveAllToIni(const std::shared_ptr<kova::TIniFile>& ini);
    // Creates the panels of every layout that has none loaded, restoring their content.
    void loadMissingPanels();
    void clearCaptionsOfServer(uint64_t serverId);
};

class TViewerPanelList : public kova::TypedList<TfoViewerPanel*> {
public:
    explicit TViewerPanelList(bool ownsObjects);
    ~TViewerPanelList() override;

    TfoViewerPanel* findByType(int typeCode) const;
    TfoViewerPanel* findSelected() const;
    // The first selected panel of type code 1.
    TfoViewerPanel* findSelectedLivePanel() const;
    TfoViewerPanel* findByNumber(int number) const;
    int indexOfNumber(int number) const;
    TfoViewerPanel* findByTag(const QString& tagText) const;
    // The largest panel number plus 1 (numbers below 1 count as 0): 1 for an empty list. When the largest
    // is the highest int, the lowest number no panel has.
    int nextPanelNumber() const;
    void setEditMode(bool on);
    void setVisible(bool visible);
    void clearCallbacks();
    void setSnapToGrid(bool on);
    void setGridSize(int size);
};
