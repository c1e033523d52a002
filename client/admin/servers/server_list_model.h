// ServerListModel: what the list screens show of the sessions: one info record per server in the list's
// order (description in natural order, equal descriptions by host, which the sessions take too), the
// selected server among them, and the server picker that follows the records.
//
//   ServerListModel model(servers, restartingIds, transcodeSettings, onSelectedServerChanged, steps);
//   model.rebuild();        // records again from the sessions, the selection's record current
//   model.select(0);        // the first server: steps.refresh, then onSelectedServerChanged
//
// The selection is kept by the server's id, so it follows its server when the order changes. UI thread only;
// the sessions are read under their list's shared lock and reordered under its exclusive lock.
#pragma once

#include <QMetaObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

class TfoServerPicker;
class TranscodeSettings;

namespace vms_common::kova_core {
class TKovaServerInfoList;
struct KovaServerInfo;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class TKovaServer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

class ServerListModel {
public:
    // The servers controller's own steps.
    struct Steps {
        // A row chosen on a screen (the picker), as the controller selects it.
        std::function<void(int row)> selectServer;
        // What follows a new selection before it is reported: the records and the tabs again.
        std::function<void()> refresh;
    };

    ServerListModel(vms_common::kova_core_client::TKovaServerList& servers, const std::set<std::string>& restartingIds,
                    const TranscodeSettings& transcodeSettings, const std::function<void()>& onSelectedServerChanged,
                    Steps steps);
    ~ServerListModel();
    ServerListModel(const ServerListModel&) = delete;
    ServerListModel& operator=(const ServerListModel&) = delete;

    vms_common::kova_core::TKovaServerInfoList& infos() { return *infos_; }
    // Orders the servers by description (natural order), equal descriptions by host, and rebuilds the
    // records; the selected server's record becomes current; the views are notified with item 3.
    void rebuild();
    // The longest time the last rebuild held the list's exclusive lock, in nanoseconds.
    int64_t lastRebuildWriteLockNanoseconds() const { return lastWriteLockNanoseconds_; }

    // ---- selection (rows of the list, in list order)

    // -1 selects none; a row outside the list throws std::out_of_range. A new selection is refreshed, then
    // reported to onSelectedServerChanged.
    void select(int row);
    // The server's row through steps.selectServer, also when its id was selected before (the server behind
    // it may be a new one); none selected when no server has the id.
    void selectById(const std::string& uniqueId);
    const std::string& selectedId() const { return selectedId_; }
    // Selects by id without refreshing or reporting (the row of a server about to go).
    void setSelectedId(const std::string& uniqueId) { selectedId_ = uniqueId; }
    // The selected session; null when none.
    vms_common::kova_core_client::TKovaServer* selectedServer();
    // The selection's row; -1 when none.
    int selectedRow();
    // The row to select after the row was removed from a list now count long.
    static int rowAfterRemoval(int row, int count);

    // ---- the server picker

    // Made once (a second call keeps the first), following the records; its choice goes to steps.selectServer. The main window's picker
    // frame may take it as its child and delete it first.
    void createPicker();
    TfoServerPicker* picker() const { return picker_.get(); }
    // Unregistered and deleted when still this object's.
    void dropPicker();

private:
    // The server's record as the list screens show it.
    std::unique_ptr<vms_common::kova_core::KovaServerInfo>
    infoOf(const vms_common::kova_core_client::TKovaServer& server) const;
    // The first row of the server with that id; -1 when none.
    int rowOf(const std::string& uniqueId);

    vms_common::kova_core_client::TKovaServerList& servers_;
    const std::set<std::string>& restartingIds_;
    const TranscodeSettings& transcodeSettings_;
    const std::function<void()>& onSelectedServerChanged_;
    Steps steps_;
    std::unique_ptr<vms_common::kova_core::TKovaServerInfoList> infos_;
    std::string selectedId_;
    int64_t lastWriteLockNanoseconds_ = 0;
    std::unique_ptr<TfoServerPicker> picker_;
    QMetaObject::Connection pickerGone_;
};
