#include "client/admin/servers/server_list_model.h"

#include "client/admin/servers/details/ctrl_servers_shared.h"
#include "client/admin/servers/server_picker.h"
#include "client/admin/servers/transcode_settings.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/server/server_info_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"

#include <QObject>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using vms_common::kova_core_client::TKovaServer;

// A server with its info record as read in one pass; the order is worked out on these, so that each server
// is read once and the sort moves two pointers instead of two copied texts.
struct ServersSortEntry {
    TKovaServer* server = nullptr;
    std::unique_ptr<vms_common::kova_core::KovaServerInfo> info;
};

// The order of the server infos: description in natural order, byte-equal descriptions by host.
bool serversSortBefore(const ServersSortEntry& a, const ServersSortEntry& b)
{
    if (a.info->description != b.info->description) {
        return kova::naturalLess(a.info->description, b.info->description);
    }
    return kova::naturalLess(a.info->host, b.info->host);
}

using ctrl_servers_details::serversSkipped;

}  // namespace

ServerListModel::ServerListModel(vms_common::kova_core_client::TKovaServerList& servers,
                                 const std::set<std::string>& restartingIds, const TranscodeSettings& transcodeSettings,
                                 const std::function<void()>& onSelectedServerChanged, Steps steps)
    : servers_(servers), restartingIds_(restartingIds), transcodeSettings_(transcodeSettings),
      onSelectedServerChanged_(onSelectedServerChanged), steps_(std::move(steps)),
      infos_(std::make_unique<vms_common::kova_core::TKovaServerInfoList>(1))
{
}

ServerListModel::~ServerListModel()
{
    dropPicker();
}

// ---- the records

std::unique_ptr<vms_common::kova_core::KovaServerInfo> ServerListModel::infoOf(const TKovaServer& server) const
{
    auto info = std::make_unique<vms_common::kova_core::KovaServerInfo>();
    info->uniqueId = server.ServerId();
    info->id = server.UniqueId();
    info->host = server.Host();
    info->description = server.GetDescription();
    info->version = server.Lists().GetServerVersion();
    info->versionDetail = server.Lists().GetGreetingId();
    info->managementAddress = server.GetManagementServerAddress();
    const TranscodeSettings::Value transcoding = transcodeSettings_.get(info->host);
    info->transcodeEnabled = transcoding.enabled;
    info->transcodeBandwidth = transcoding.bandwidth;
    info->connected = server.Connection().IsConnected();
    info->authenticated = server.Connection().IsLoggedIn();
    info->restarting = restartingIds_.count(info->id) != 0;
    info->ioDeviceCount = server.Lists().GetIoDeviceCount();
    info->intercomCount = server.Lists().GetIntercomCount();
    // The installed cameras, as the devices page lists them (cameras of one address count each).
    if (const auto& devices = server.Lists().devices) {
        devices->lockShared();
        info->cameraCount = devices->count();
        devices->unlockShared();
    }
    TKovaServer::LoginAs login = server.GetLoginAs();
    info->loginAs = login.active;
    info->entryName = std::move(login.host);
    info->port = login.port;
    info->userId = std::move(login.userId);
    info->userName = std::move(login.username);
    return info;
}

void ServerListModel::rebuild()
{
    // Every server is read once, under the shared lock, into its info record; the order is worked out on
    // those records, so that the network, engine and task threads wait on the exclusive lock only while
    // the order is applied. The list changes only on this thread, so the records still name the listed
    // sessions when the order is applied.
    std::vector<ServersSortEntry> order;
    {
        kova::TReadLocker reader(*servers_.lock);
        order.reserve(servers_.size());
        for (TKovaServer* server : servers_) {
            order.push_back({server, infoOf(*server)});
        }
    }
    std::stable_sort(order.begin(), order.end(), serversSortBefore);
    {
        const auto start = std::chrono::steady_clock::now();
        kova::TWriteLocker writer(*servers_.lock);
        if (order.size() == servers_.size()) {
            for (size_t index = 0; index < order.size(); ++index) {
                servers_[index] = order[index].server;
            }
        }
        lastWriteLockNanoseconds_ =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    }
    vms_common::kova_core::TKovaServerInfoList& infos = *infos_;
    infos.clear();
    int selectedIndex = -1;
    for (ServersSortEntry& entry : order) {
        if (!selectedId_.empty() && entry.info->id == selectedId_) {
            selectedIndex = infos.items->Count();
        }
        infos.items->Add(entry.info.release());
    }
    const bool blocked = infos.notificationsBlocked;
    infos.notificationsBlocked = true;
    if (selectedIndex >= 0) {
        infos.selectIndex(selectedIndex);
    } else {
        infos.current = nullptr;
    }
    infos.notificationsBlocked = blocked;
    infos.notifyViews(vms_common::kova_core::TKovaServerInfoList::kSelectionChanged);
}

// ---- selection

void ServerListModel::select(int row)
{
    std::string uniqueId;
    {
        kova::TReadLocker reader(*servers_.lock);
        if (row != -1) {
            if (row < 0 || row >= servers_.Count()) {
                throw std::out_of_range("ServerListModel::select: row " + std::to_string(row) + " of " +
                                        std::to_string(servers_.Count()));
            }
            uniqueId = servers_[static_cast<size_t>(row)]->UniqueId();
        }
    }
    if (uniqueId == selectedId_) {
        return;
    }
    selectedId_ = uniqueId;
    steps_.refresh();
    if (onSelectedServerChanged_) {
        onSelectedServerChanged_();
    } else {
        serversSkipped("onSelectedServerChanged");
    }
}

void ServerListModel::selectById(const std::string& uniqueId)
{
    const int row = rowOf(uniqueId);
    if (row < 0) {
        steps_.selectServer(-1);
        return;
    }
    // The kept id may still be the selected one: the server behind it is new all the same.
    if (selectedId_ == uniqueId) {
        selectedId_.clear();
    }
    steps_.selectServer(row);
}

TKovaServer* ServerListModel::selectedServer()
{
    if (selectedId_.empty()) {
        return nullptr;
    }
    return servers_.FindByUniqueId(selectedId_);
}

int ServerListModel::selectedRow()
{
    if (selectedId_.empty()) {
        return -1;
    }
    return rowOf(selectedId_);
}

int ServerListModel::rowOf(const std::string& uniqueId)
{
    kova::TReadLocker reader(*servers_.lock);
    for (int row = 0; row < servers_.Count(); ++row) {
        if (servers_[static_cast<size_t>(row)]->UniqueId() == uniqueId) {
            return row;
        }
    }
    return -1;
}

int ServerListModel::rowAfterRemoval(int row, int count)
{
    if (count == 0) {
        return -1;
    }
    return row < count ? row : row - 1;
}

// ---- the server picker

void ServerListModel::createPicker()
{
    if (picker_) {
        return;
    }
    picker_ = std::make_unique<TfoServerPicker>();
    infos_->addView(picker_.get());
    picker_->onServerActivated = [this](int index) { steps_.selectServer(index); };
    // The main window's server picker frame takes the picker as its child, and may go first: then the
    // picker is no longer this object's to delete.
    pickerGone_ = QObject::connect(picker_.get(), &QObject::destroyed, [this] {
        infos_->removeView(picker_.get());
        (void)picker_.release();
    });
}

void ServerListModel::dropPicker()
{
    if (picker_) {
        QObject::disconnect(pickerGone_);
        infos_->removeView(picker_.get());
        picker_.reset();
    }
}
