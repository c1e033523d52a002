// The clients connected to a recording server, as the server reports them, for the client connection
// status dialog, with the number of them that are desktop clients of this system. The connection status
// controller fills it and notifies; a dialog copy takes the controller's list with assign, which notifies
// only when the list changed.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "common/base/models/generic_model.h"
#include "common/link_records/status/client_connections.h"

class ClientConnectionStatusModel : public GenericModel {
public:
    using Entry = vms_common::kova_core_client::ClientConnectionEntry;

    ClientConnectionStatusModel();
    // Starts without views (GenericModel never copies them) and with a desktop client count of 0; the
    // connections are copied.
    ClientConnectionStatusModel(const ClientConnectionStatusModel& other);
    ClientConnectionStatusModel& operator=(const ClientConnectionStatusModel& other);
    ~ClientConnectionStatusModel() override;

    // None of these notifies.
    void add(const Entry& entry);
    // Removes every connection equal to the entry; the others keep their order.
    void remove(const Entry& entry);
    // No connections and a count of 0.
    void clear();

    // The same connections in the same order; the count is not compared.
    bool operator==(const ClientConnectionStatusModel& other) const;
    bool operator!=(const ClientConnectionStatusModel& other) const { return !(*this == other); }
    // Takes the other's connections and notifies, unless they are equal already (then nothing happens).
    // The count is not copied.
    void assign(const ClientConnectionStatusModel& other);

    std::vector<Entry> connections;
    int32_t desktopClientCount = 0;
};
