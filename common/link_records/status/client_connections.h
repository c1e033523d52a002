// The clients connected to a recording server, as its system status document lists them in the element
// "kovaconnections": one "connection" element per client with the children "description", "kovaid",
// "type", "address" and "username". This client's own connections have the type "Native Vexor Client".
//
//   std::vector<ClientConnectionEntry> entries;
//   readClientConnections(document.kovaConnections(), entries);
#pragma once

#include <string>
#include <vector>

#include <pugixml.hpp>

namespace vms_common::kova_core_client {

struct ClientConnectionEntry {
    std::string description;
    std::string type;
    std::string address;
    std::string username;
    std::string kovaid;

    // All five texts byte for byte.
    bool operator==(const ClientConnectionEntry& other) const;
    bool operator!=(const ClientConnectionEntry& other) const { return !(*this == other); }
};

// Appends one entry per "connection" child of the element (none for an empty handle), in document
// order, without clearing the vector. Of a repeated child name the first counts; a missing child or one
// without character data leaves its text empty. Attributes are not read.
void readClientConnections(const pugi::xml_node& connections, std::vector<ClientConnectionEntry>& entries);

}  // namespace vms_common::kova_core_client
