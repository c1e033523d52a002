/*
 * Turns the connected-client list of a system status document into plain entries. The caller
 * passes the element handle, for instance the one SystemStatusDocument::kovaConnections() returns,
 * and each child text is copied into a string, so the entries do not depend on the document
 * staying alive. No state is kept between calls: reading twice into the same vector leaves the
 * entries in it twice.
 */
#include "common/link_records/status/client_connections.h"

namespace vms_common::kova_core_client {

namespace {

// The value of the first character-data child of the first child element of that name.
std::string connectionChildText(const pugi::xml_node& connection, const char* name)
{
    const pugi::xml_node child = connection.child(name);
    // An empty child handle has no first child, so a missing element skips the loop. Child
    // elements are stepped over: "<type><b/>x</type>" gives "x", and "a<b/>c" gives only "a".
    for (pugi::xml_node node = child.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            return node.value();
        }
    }
    return std::string();
}

}  // namespace

bool ClientConnectionEntry::operator==(const ClientConnectionEntry& other) const
{
    return description == other.description && type == other.type && address == other.address &&
           username == other.username && kovaid == other.kovaid;
}

void readClientConnections(const pugi::xml_node& connections, std::vector<ClientConnectionEntry>& entries)
{
    if (!connections) {
        return;
    }
    // Siblings of another name are passed over. A "connection" without any children still yields
    // an entry, with all texts empty.
    for (pugi::xml_node connection = connections.child("connection"); connection;
         connection = connection.next_sibling("connection")) {
        ClientConnectionEntry entry;
        entry.description = connectionChildText(connection, "description");
        entry.kovaid = connectionChildText(connection, "kovaid");
        entry.type = connectionChildText(connection, "type");
        entry.address = connectionChildText(connection, "address");
        entry.username = connectionChildText(connection, "username");
        entries.push_back(std::move(entry));
    }
}

}  // namespace vms_common::kova_core_client
