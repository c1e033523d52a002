// Records of servers, devices, I/O modules and monitors that the macro converter and the parameter editors
// read, built in memory without a connection.
#pragma once

#include "client/macros/convert/macro_monitor_list.h"
#include "client/macros/models/macro_models.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"

#include <string>
#include <utility>
#include <vector>

namespace client_macros_test {

using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

// A server list that owns its sessions; each session added with its id and description.
class FixtureServers {
public:
    // The list takes over the new session, so the returned pointer is borrowed and must not be
    // deleted or used after this fixture is gone. Id and description are set before the write lock
    // is taken, which leaves just the insertion under it.
    TKovaServer* addServer(uint64_t id, const std::string& description)
    {
        auto* server = new TKovaServer();
        server->serverId = id;
        server->SetDescription(description);
        kova::TWriteLocker writer(*servers.lock);
        servers.AddServer(server);
        return server;
    }

    // Adds the record to the server's own device list under that list's lock. Nothing here touches
    // the combined list of the server list: a test that wants the camera there calls
    // MergeDeviceList for the server afterwards, before it makes a row that loads its devices.
    static vms_common::kova_core::TDeviceSettings* addCamera(TKovaServer* server, int id, const std::string& name)
    {
        auto* device = new vms_common::kova_core::TDeviceSettings();
        device->serverId = server->ServerId();
        device->id->setValue(id);
        device->CameraName->setText(name);
        server->Lists().devices->lock();
        server->Lists().devices->add(device);
        server->Lists().devices->unlock();
        return device;
    }

    // Modules go into the I/O list of the server, apart from the cameras, so a module and a camera
    // of one server may carry the same id. The type text is stored as given.
    static vms_common::kova_core::AdamIOSettings* addModule(TKovaServer* server, int id, const std::string& name,
                                                            const std::string& type)
    {
        auto* module = new vms_common::kova_core::AdamIOSettings();
        module->setServerId(server->ServerId());
        module->setId(id);
        module->setDeviceName(name);
        module->setDeviceType(type);
        server->Lists().ioDevices->items->Add(module);
        return module;
    }

    TKovaServerList servers{true};
};

struct FixtureMonitor {
    std::string name;
    std::string address;
    std::string identifier;
};

// Serves the monitor interface straight from the vector. Indexes are not checked, so a caller has
// to stay within 0 and monitorCount() - 1; with an empty list no index is valid.
class FixtureMonitors : public MacroMonitorList {
public:
    explicit FixtureMonitors(std::vector<FixtureMonitor> list) : monitors(std::move(list)) {}
    int monitorCount() const override { return static_cast<int>(monitors.size()); }
    std::string monitorName(int index) const override { return monitors[size_t(index)].name; }
    std::string monitorAddress(int index) const override { return monitors[size_t(index)].address; }
    std::string monitorIdentifier(int index) const override { return monitors[size_t(index)].identifier; }

    std::vector<FixtureMonitor> monitors;
};

// Stores every pair with the parameter type "string", numbers included, in the order given and on
// top of whatever parameters a new signal starts with.
inline MacroSignalModel fixtureSignal(const std::string& name, std::vector<std::pair<std::string, std::string>> values,
                                      int sourceType = 1)
{
    MacroSignalModel signal;
    signal.name = name;
    signal.sourceType = sourceType;
    for (const auto& [key, value] : values) {
        signal.setParameter(key, value, "string");
    }
    return signal;
}

// The counterpart of fixtureSignal for actions. Tests of other kinds of action pass the source
// type code themselves, such as 7 for outputs or 9 for web requests.
inline MacroActionModel fixtureAction(const std::string& name, std::vector<std::pair<std::string, std::string>> values,
                                      int sourceType = 1)
{
    MacroActionModel action;
    action.name = name;
    action.sourceType = sourceType;
    for (const auto& [key, value] : values) {
        action.setParameter(key, value, "string");
    }
    return action;
}

}  // namespace client_macros_test
