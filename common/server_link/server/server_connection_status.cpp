#include "common/server_link/server/server_connection_status.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"

namespace vms_common::kova_core_client {

namespace {

constexpr size_t versionMaxParts = 3;

// As a C decimal conversion reads a number: leading blanks, a sign, digits up to the first other
// character; 0 when there are none. Clamped to the int range instead of overflowing.
int versionPartValue(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = std::min<long long>(value * 10 + (text[at] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::vector<int> versionParts(const std::string& text)
{
    std::vector<int> parts;
    size_t start = 0;
    while (start <= text.size() && parts.size() < versionMaxParts) {
        size_t end = text.find('.', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            parts.push_back(versionPartValue(text.substr(start, end - start)));
        }
        start = end + 1;
    }
    return parts;
}

// -1, 0 or 1; the shorter list counts as padded with zeros.
int versionCompare(std::vector<int> a, std::vector<int> b)
{
    const size_t length = std::max(a.size(), b.size());
    a.resize(length, 0);
    b.resize(length, 0);
    for (size_t i = 0; i < length; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

}  // namespace

void ServerConnectionStatusHandler::init(IServerStateController* servers, ISetupPageController* settingsBar,
                                         IExportConnectionWatcher* exports, IClipConfigConnections* clipConnections)
{
    servers_ = servers;
    settingsBar_ = settingsBar;
    exports_ = exports;
    clipConnections_ = clipConnections;
}

void ServerConnectionStatusHandler::connectionStatusChanged(TKovaServer* server, bool connected)
{
    if (server == nullptr || servers_ == nullptr) {
        return;
    }
    TKovaServerList* list = servers_->serverList();
    if (list == nullptr) {
        return;
    }
    uint64_t serverId = 0;
    {
        // The message may come after the session left the list (and was deleted): only a session found in
        // the list by identity is ever dereferenced.
        kova::TReadLocker reader(*list->lock);
        if (list->Find(server) == nullptr) {
            return;
        }
        serverId = server->ServerId();
    }
    servers_->refreshServerState();
    if (settingsBar_ != nullptr && settingsBar_->selectedServer() == server &&
        settingsBar_->currentPageName() != kServersPage) {
        settingsBar_->reloadCurrentPage();
    }
    if (exports_ != nullptr) {
        exports_->serverConnectionChanged(server, connected);
    }
    if (clipConnections_ != nullptr) {
        if (connected) {
            clipConnections_->startConnection(serverId);
        } else {
            clipConnections_->removeConnection(serverId);
        }
    }
}

bool isCompatibleServerVersion(const std::string& version)
{
    static const std::vector<int> lowest = versionParts("2.7");
    static const std::vector<int> beyond = versionParts("2.8");
    const std::vector<int> parts = versionParts(version);
    return versionCompare(parts, lowest) >= 0 && versionCompare(parts, beyond) < 0;
}

}  // namespace vms_common::kova_core_client
