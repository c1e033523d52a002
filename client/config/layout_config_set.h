// What the configuration controllers take from a read layouts ini: its records by kind (1 layouts, 2 panels,
// 10 map images, any other kind map items), shared with the set, never copied; the generation of its map
// keys; and the look-up of the macro of an old-format polygon, which must be installed before the ini is
// read. The layouts ini reader implements it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QString;

namespace vms_common::config {

class BaseConfig;

class ILayoutConfigSet {
public:
    using MacroUidLookup = std::function<QString(const std::string& key)>;

    virtual ~ILayoutConfigSet() = default;
    virtual std::vector<std::shared_ptr<BaseConfig>> objectsOfType(int kind) const = 0;
    // The map key generation of the last panel read that had maps; 0 when none had.
    virtual int mapVersion() const = 0;
    // Replaces the look-up (the old one is destroyed); an empty one gives old-format polygons no macro.
    virtual void setMacroUidLookup(MacroUidLookup lookup) = 0;
};

}  // namespace vms_common::config
