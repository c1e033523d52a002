// What the client does when a recording server connects or drops, and which server versions it supports.
//
//   ServerConnectionStatusHandler handler;
//   handler.init(&servers, &settingsBar, &exportWatcher, &clipConnections);   // TCtrlMain::init
//   ...on posted message 2 (UI thread):
//   handler.connectionStatusChanged(session, connected);
//
// The four targets are reached through one small interface each, which the controllers that own the
// reactions implement; they are owned elsewhere and outlive the handler. UI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::kova_core_client {

class TKovaServer;
class TKovaServerList;

// The server controller: its server list, and the state it shows of one server.
class IServerStateController {
public:
    virtual ~IServerStateController() = default;
    virtual TKovaServerList* serverList() = 0;
    // Re-reads the state of the server it shows.
    virtual void refreshServerState() = 0;
};

// The setup settings bar: the server selected in setup and the page shown for it.
class ISetupPageController {
public:
    virtual ~ISetupPageController() = default;
    virtual TKovaServer* selectedServer() = 0;
    virtual std::string currentPageName() = 0;
    // Sets the current page up again.
    virtual void reloadCurrentPage() = 0;
};

// The export controller: an export that uses devices of a lost server reports "Server connection lost".
class IExportConnectionWatcher {
public:
    virtual ~IExportConnectionWatcher() = default;
    virtual void serverConnectionChanged(TKovaServer* server, bool connected) = 0;
};

// The clip-configuration connections, one per connected server id.
class IClipConfigConnections {
public:
    virtual ~IClipConfigConnections() = default;
    virtual void startConnection(uint64_t serverId) = 0;
    virtual void removeConnection(uint64_t serverId) = 0;
};

class IServerConnectionStatusHandler {
public:
    virtual ~IServerConnectionStatusHandler() = default;
    virtual void connectionStatusChanged(TKovaServer* server, bool connected) = 0;
};

class ServerConnectionStatusHandler : public IServerConnectionStatusHandler {
public:
    // The setup page that shows every server, which the settings bar keeps as it is.
    static constexpr const char* kServersPage = "Servers";

    ServerConnectionStatusHandler() = default;

    // None owned; each may be null (its step is then skipped).
    void init(IServerStateController* servers, ISetupPageController* settingsBar, IExportConnectionWatcher* exports,
              IClipConfigConnections* clipConnections);

    // A server that is not in the server controller's list (by identity) is ignored; otherwise the four
    // targets react in order: server controller, settings bar, export, clip-configuration connections.
    void connectionStatusChanged(TKovaServer* server, bool connected) override;

private:
    IServerStateController* servers_ = nullptr;  // Not owned.
    ISetupPageController* settingsBar_ = nullptr;  // Not owned.
    IExportConnectionWatcher* exports_ = nullptr;  // Not owned.
    IClipConfigConnections* clipConnections_ = nullptr;  // Not owned.
};

// True for the versions this client supports: at least 2.7 and below 2.8. The text is read as at most
// three numbers between "." separators (empty parts dropped, leading blanks allowed, a part that is not a
// number read as 0); shorter lists compare as if padded with zeros.
bool isCompatibleServerVersion(const std::string& version);

}  // namespace vms_common::kova_core_client
