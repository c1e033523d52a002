// What the configuration controllers take from a read layouts ini: its records by kind (1 layouts, 2 panels,
// 10 map images, any other kind map items), shared with the set, never copied. The layouts ini reader
// implements it.
#pragma once

#include <memory>
#include <vector>

namespace vms_common::config {

class BaseConfig;

class ILayoutConfigSet {
public:
    virtual ~ILayoutConfigSet() = default;
    virtual std::vector<std::shared_ptr<BaseConfig>> objectsOfType(int kind) const = 0;
};

}  // namespace vms_common::config
