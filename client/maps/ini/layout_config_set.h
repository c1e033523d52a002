// LayoutConfigSet: a layouts ini text seen as configuration records, and the writer of a map panel's maps
// back into a layouts ini. Reading appends one layout record per section, one panel record per panel, one
// map image record per map of a map panel and one map item record per icon, target, polygon and text,
// linked by parent uids (a panel's maps by its "tag", a map's items by the map's "Uid"). Three generations
// of map keys are read ("Panel.<i>.Version" 0, 1 or 2); the writer writes generation 2 only.
//
//   LayoutConfigSet set;
//   set.readIni(layoutsText);                 // plain ini text, or enciphered with the site key set
//   mapItemCtrl.setMapItems(set);             // the configuration controllers take the records
//   ...
//   layoutMapWriter.writePanelMaps(ini, "Lobby", 3, panelTagText);   // from the controllers of kinds 10, 11
//
// The text comes from the user server: counts stop at 1024 and at the first position with no key at all,
// and numbers never depend on the locale. Old-format maps without a "tag" get a uid derived from where they
// stand, so two reads of one text name the same maps; old-format targets name their map by its name, which
// the reader turns into that map's uid (the panel then counts as generation 2).
//
// UI thread only (the controllers the writer reads live there); a set is never shared between threads.
#pragma once

#include "client/config/layout_config_set.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kova {
class TIniFile;
}

namespace vms_common::config {

class MapImageConfig;
class MapItemConfig;

namespace details {
class LayoutIniReader;
}

class LayoutConfigSet : public ILayoutConfigSet {
public:
    using Records = std::vector<std::shared_ptr<BaseConfig>>;

    // Positions in a layout section stop here, whatever a count says.
    static constexpr int kCountLimit = 1024;
    // The generation the writer writes and every panel read with maps reports.
    static constexpr int kWrittenVersion = 2;

    LayoutConfigSet();
    ~LayoutConfigSet() override;
    LayoutConfigSet(const LayoutConfigSet&) = delete;
    LayoutConfigSet& operator=(const LayoutConfigSet&) = delete;

    // Appends what the text holds to the four lists (nothing is cleared). A text with the enciphered prefix
    // that does not decipher with the site key set reads as nothing (logged), never as plain text.
    void readIni(const std::string& text);
    // The same for a text already parsed into a plain ini (what readIni of its text reads).
    void readIni(const kova::TIniFile& ini);

    // ---- ILayoutConfigSet
    // Shared references of one list: 1 layouts, 2 panels, 10 map images, any other kind map items.
    Records objectsOfType(int kind) const override;
    int mapVersion() const override { return mapVersion_; }
    void setMacroUidLookup(MacroUidLookup lookup) override { macroUidLookup_ = std::move(lookup); }

    // Writes "Version" 2, the maps of the panel (map images of the kind-10 controller whose "ParentUid" is
    // panelUid, in model order) and each map's items (kind-11 records whose "ParentUid" is the map's "Uid")
    // as panel keys of position index (from 1) into the section. Keys are only set, never removed.
    // Virtual: the layout's tests record what it is asked to write.
    virtual void writePanelMaps(const std::shared_ptr<kova::TIniFile>& ini, const std::string& section, int index,
                                const std::string& panelUid);

    Records layouts;
    Records panels;
    Records mapImages;
    Records mapItems;

private:
    friend class details::LayoutIniReader;

    void writeMaps(kova::TIniFile& ini, const std::string& section, int index, const std::string& panelUid);
    // The map's items, in model order.
    void writeMapItems(kova::TIniFile& ini, const std::string& section, int index, int mapIndex,
                       const std::vector<const MapItemConfig*>& items);
    void writeIcon(kova::TIniFile& ini, const std::string& section, int index, int mapIndex, int itemIndex,
                   const MapItemConfig& item);
    void writePolygon(kova::TIniFile& ini, const std::string& section, int index, int mapIndex, int itemIndex,
                      const MapItemConfig& item);
    void writeText(kova::TIniFile& ini, const std::string& section, int index, int mapIndex, int itemIndex,
                   const MapItemConfig& item);

    MacroUidLookup macroUidLookup_;
    int mapVersion_ = 0;
};

}  // namespace vms_common::config
