// What the layouts need of a monitor: its kind (0 a local screen, 1 a decoder station, 2 a screen of another
// client reached over its NVPacket link), whether it is in use, its identity and name, the layout it shows,
// and a way to send it a packet over its link. The monitors controller's monitors implement it.
#pragma once

#include <cstdint>
#include <string>

class TLayout;

namespace vms_common::network {
class TNVPacket;
}

class ILayoutMonitor {
public:
    virtual ~ILayoutMonitor() = default;

    virtual int32_t kind() const = 0;
    virtual bool isActive() const = 0;
    // The identity of the screen; the same on every start.
    virtual std::string tag() const = 0;
    virtual std::string name() const = 0;
    // The layout shown (not owned); null when none.
    virtual TLayout* layout() const = 0;
    // Sends the packet over the monitor's link; false when it could not be queued.
    virtual bool send(vms_common::network::TNVPacket& packet) = 0;
};
