// The controller of the player mode: the client shows an export (a recording store on the local disk)
// instead of live servers. It owns the bar in which the operator picks the export folder, the local store
// that reads it and the rights of the player's fixed operator "Player", and hands the export's contents to
// the live mode through four callbacks.
//
//   VexorPlayerCtrl player;                       // built with the main controller, in client mode too
//   player.onDevices = [&](TDeviceSettingsList& devices) { ... };
//   ...put player.bar() into the primary monitor bar's player page...
//   player.init();                                // player mode, first timer tick: "-EXPORTPATH=" or Data/
//   player.stop();                                // the bar leaves its parent
//
// An export folder holds "Store/" (the recordings), "Settings/Devices/" (the device descriptions) and
// "Settings/osm.xml" (the on-screen-message settings, encrypted). A player bundle keeps its export folders,
// named "Export_*_*", in "Data/" beside the player's "Program/" folder. Everything in them is outside input.
//
// UI thread only; the store reads the export and its pictures on its own worker.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ConfigCtrlRegistry;
class PlayerBarView;

namespace kova {
class TDateTime;
}
namespace vms_common::kova_core_client {
class LocalStorageCtrl;
class OperatorRights;
class TDeviceSettingsList;
}  // namespace vms_common::kova_core_client

// Tells the UI thread, as a queued signal, that the store's worker has read an export; what it read waits
// in the controller under its mutex.
class PlayerExportReadSignal : public QObject {
    Q_OBJECT

signals:
    void read();
};

class VexorPlayerCtrl {
public:
    // The argument that names the export to open; the rest of the argument is the folder.
    static constexpr const char* kExportPathArgument = "-EXPORTPATH=";
    static constexpr const char* kPlayerUserName = "Player";

    // The bar (without parent) and the store; no export is opened.
    VexorPlayerCtrl();
    // The callbacks, the rights, the store (its worker stopped) and last the bar.
    ~VexorPlayerCtrl();
    VexorPlayerCtrl(const VexorPlayerCtrl&) = delete;
    VexorPlayerCtrl& operator=(const VexorPlayerCtrl&) = delete;

    // The rights of the player's operator (ten sections, administrator) and the current login "Player"
    // with an empty host and port 0.
    void setPlayerUser();
    // Once, in player mode: the player user, the bar's choice bound to openExport, then every
    // "-EXPORTPATH=" argument opened in turn; without one the first "Export_*_*" folder of "Data/" beside
    // the program's folder.
    void init();
    // Opens the folder of the bar's playback location (nothing when it is empty): the configurations of the
    // previous export are dropped and the store reads the new one on its worker; back on the UI thread,
    // when it lists devices, the callbacks get its contents and message 42 is posted. A folder of more
    // devices than an export holds is refused, said on the bar and in the log. A later opening supersedes
    // one still being read; onOpenEnded follows each opening that was not superseded.
    void openExport();
    // Takes the bar out of its parent widget.
    void stop();

    PlayerBarView& bar() { return *bar_; }
    vms_common::kova_core_client::LocalStorageCtrl& store() { return *store_; }
    // Null until setPlayerUser.
    const vms_common::kova_core_client::OperatorRights* rights() const { return rights_.get(); }
    // The menu-rights text the rights were made from (ini sections); empty until setPlayerUser.
    const std::string& rightsText() const { return rightsText_; }

    // The decrypted text of the export's "Settings/osm.xml" (empty when missing).
    std::function<void(const std::string& text)> onOsmSettings;
    std::function<void(vms_common::kova_core_client::TDeviceSettingsList& devices)> onDevices;
    // Before an export is opened: the live mode clears its selection and layout states.
    std::function<void()> onReload;
    // The start of the export's earliest recording.
    std::function<void(const kova::TDateTime& time)> onPlaybackTime;
    // An opening ended on the UI thread (the export shown, refused or empty), after the callbacks above.
    std::function<void()> onOpenEnded;

    // The program's arguments, the program's path first; QCoreApplication::arguments() unless set.
    std::vector<std::string> arguments;
    // The configuration registry whose device (3) and layout (1) records the export replaces; the process's
    // unless set. Not owned.
    ConfigCtrlRegistry* registry = nullptr;

private:
    // What the store's worker read of an export besides the store itself.
    struct PlayerReadExport;

    ConfigCtrlRegistry& configRegistry();
    // On the store's worker: the devices' snapshots and the on-screen-message settings.
    static void readExportExtras(vms_common::kova_core_client::LocalStorageCtrl& store, const std::string& location,
                                 PlayerReadExport& read);
    // On the UI thread: takes what the worker read last and hands it to the live mode, unless a later
    // opening superseded it.
    void takeReadExport();
    void finishOpenExport(PlayerReadExport& read);
    void notifyOpenEnded();
    std::vector<std::string> programArguments() const;

    std::unique_ptr<PlayerBarView> bar_;
    std::unique_ptr<vms_common::kova_core_client::LocalStorageCtrl> store_;
    std::unique_ptr<vms_common::kova_core_client::OperatorRights> rights_;
    std::string rightsText_;
    // The latest opening; an earlier one that ends later is dropped.
    uint64_t openSerial_ = 0;
    // Declared after the store: it goes once the store's worker, which emits it, has ended.
    std::unique_ptr<PlayerExportReadSignal> readSignal_;
    std::mutex readMutex_;
    std::shared_ptr<PlayerReadExport> readExport_;  // Guarded by readMutex_.
};

// The first folder (by name) directly in dataFolder whose name matches "Export_*_*"; empty when none.
std::string findPlayerExportFolder(const std::string& dataFolder);
