#include "client/views/admin/client_connection_status_model.h"

#include <algorithm>

ClientConnectionStatusModel::ClientConnectionStatusModel() = default;

ClientConnectionStatusModel::ClientConnectionStatusModel(const ClientConnectionStatusModel& other)
    : GenericModel(other), connections(other.connections)
{
}

ClientConnectionStatusModel& ClientConnectionStatusModel::operator=(const ClientConnectionStatusModel& other)
{
    if (this != &other) {
        GenericModel::operator=(other);
        connections = other.connections;
    }
    return *this;
}

ClientConnectionStatusModel::~ClientConnectionStatusModel() = default;

void ClientConnectionStatusModel::add(const Entry& entry)
{
    connections.push_back(entry);
}

void ClientConnectionStatusModel::remove(const Entry& entry)
{
    connections.erase(std::remove(connections.begin(), connections.end(), entry), connections.end());
}

void ClientConnectionStatusModel::clear()
{
    connections.clear();
    desktopClientCount = 0;
}

bool ClientConnectionStatusModel::operator==(const ClientConnectionStatusModel& other) const
{
    return connections == other.connections;
}

void ClientConnectionStatusModel::assign(const ClientConnectionStatusModel& other)
{
    if (*this == other) {
        return;
    }
    connections = other.connections;
    notifyViews();
}
