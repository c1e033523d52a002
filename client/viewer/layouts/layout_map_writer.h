// The writer of a map panel's maps into a layouts ini section. The layout calls it right after a map
// panel's own keys, panel by panel in layout order; the maps and their items come from the configuration
// controllers, which the layout does not know.
//
//   layout.mapConfig = std::make_shared<MyMapWriter>();
//   layout.saveToIni(ini);   // map panel 3 -> mapConfig->writePanelMaps(ini, "Lobby", 3, panelTagText)
//
// Every layout starts with the maps library's writer (makeLayoutMapWriter); tests put their own in place.
#pragma once

#include <memory>
#include <string>

namespace kova {
class TIniFile;
}

class LayoutConfigSet {
public:
    virtual ~LayoutConfigSet() = default;
    // index: the panel's position in the layout from 1; panelUid: the panel's tag text (base64, UTF-8).
    virtual void writePanelMaps(const std::shared_ptr<kova::TIniFile>& ini, const std::string& section, int index,
                                const std::string& panelUid) = 0;
};

// The maps library's writer of map keys (generation 2) from the map image and map item controllers (kinds 10
// and 11). Each layout owns one; it holds no records of its own.
std::shared_ptr<LayoutConfigSet> makeLayoutMapWriter();
