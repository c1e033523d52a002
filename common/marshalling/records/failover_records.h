// Records of the failover server's REST API ("/failover/v1/"). Each presents its fields to a marshalling
// visitor in a fixed order; JSON bodies are made with json::serialize(record, kContextCreate) for POST
// and kContextUpdate for PATCH, and read with json::deserialize. User names and passwords are marked kSecret.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/marshalling/visitors/marshalling_visitor.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::failover {

using marshalling::IVisitor;

class DatabaseConnection {
public:
    void accept(IVisitor& visitor);
    // Whether the connection can be handed to the named server: host, user name and password set
    // (the first one missing is logged). The port plays no part.
    bool isValid(const std::string& serverName) const;

    std::string host;
    uint16_t port = 5432;
    std::string username;
    std::string password;
};

class MonitoredServer {
public:
    MonitoredServer();
    void accept(IVisitor& visitor);
    void setIdentity(const std::string& id, const std::string& type, const std::string& href);

    std::string id;
    std::string type;
    std::string href;
    std::string host;
    int32_t port = 51410;
    std::string username;
    std::string password;
    std::string clusterName = "vexor";
    bool isMaster = false;
    // The platform HTTPS port at construction (443, or 10000 when the HTTP proxy is bypassed).
    int32_t httpPort;
    int32_t statusCode = 0;
    bool autoTakeover = false;
    bool autoRestore = false;
    DatabaseConnection databaseConnection;
};

class FailoverClient {
public:
    void accept(IVisitor& visitor);
    void setIdentity(const std::string& id, const std::string& type, const std::string& href);

    std::string id;
    std::string type;
    std::string href;
    std::string host;
    int32_t port = 51413;
    std::string username;
    std::string password;
    std::string clusterName = "vexor";
};

class FailoverOptions {
public:
    FailoverOptions();
    void accept(IVisitor& visitor);

    std::string id;
    std::string type = "option";
    std::string href;
    std::string backupDirectory = "C:/backup";
    std::string storePath = "D:/store";
    std::string serverCommunicationAddress;
    int32_t serverCommunicationPort = 51410;
    std::string clientCommunicationAddress;
    int32_t clientCommunicationPort = 51410;
    std::string federationAddress;
    int32_t federationPort = 51410;
    std::string federationClusterName;
    bool dailyBackup = false;
    std::string dailyBackupTime = "1899-12-30 00:00:00";
    DatabaseConnection databaseConnection;
};

class FailoverTimeouts {
public:
    FailoverTimeouts();
    void accept(IVisitor& visitor);

    std::string id;
    std::string type = "timeout";
    std::string href;
    int32_t connected = 5;
    int32_t started = 5;
    int32_t keepalive = 30;
    int32_t normalShutdown = 15;
    int32_t abnormalShutdown = 5;
};

class Backup {
public:
    void accept(IVisitor& visitor);
    void setIdentity(const std::string& id, const std::string& type, const std::string& href);

    std::string id;
    std::string type = "backup";
    std::string href;
    std::string timestamp;
    std::string filename;
    std::string name;
};

// One log line; its id is not presented (the wrapper's id accessor gives it).
class Logger {
public:
    void accept(IVisitor& visitor);

    std::string id;
    std::string logger;
};

class StatusDescriptor {
public:
    void accept(IVisitor& visitor);

    int32_t code = 0;
    std::string message;
    // Presented as its day value.
    kova::TDateTime timestamp;
};

class Status {
public:
    void accept(IVisitor& visitor);
    // An empty href becomes "/failover/v1/states/" followed by the id.
    void setIdentity(const std::string& id, const std::string& type, const std::string& href);

    std::string id;
    std::string href;
    std::string type = "state";
    StatusDescriptor watchdog;
    StatusDescriptor backup;
    StatusDescriptor connection;
    StatusDescriptor monitoring;
    uint64_t serverId = 0;
    std::string monitoredServerId;
    std::string host;
    bool active = false;
    bool manualTakeover = false;
    bool manualRestore = false;
};

class FailoverRpcRequest {
public:
    void accept(IVisitor& visitor);
    std::string serverId;
};

class Error {
public:
    void accept(IVisitor& visitor);
    int32_t status = 0;
    int32_t code = 0;
    std::string message;
};

class Backups {
public:
    void accept(IVisitor& visitor);
    std::string href;
    int32_t count = 0;
    std::vector<Backup> items;
};

class States {
public:
    void accept(IVisitor& visitor);
    std::string href;
    int32_t count = 0;
    std::vector<Status> items;
};

}  // namespace vms_common::failover
