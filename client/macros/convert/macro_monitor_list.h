// What the macro editors read of the client's monitors: the monitors in order, each with its name, its
// station's address and its identifier text. The monitors model of the live mode implements it; the
// converter and the monitor choices only read it, on the UI thread, without a lock.
#pragma once

#include <string>

class MacroMonitorList {
public:
    virtual int monitorCount() const = 0;
    // For 0 <= index < monitorCount().
    virtual std::string monitorName(int index) const = 0;
    virtual std::string monitorAddress(int index) const = 0;
    virtual std::string monitorIdentifier(int index) const = 0;

protected:
    MacroMonitorList() = default;
    MacroMonitorList(const MacroMonitorList&) = default;
    MacroMonitorList& operator=(const MacroMonitorList&) = default;
    ~MacroMonitorList() = default;
};
