// The one holder of the configuration controllers: one per kind (1 layouts, 2 panels, 3 devices, 5 device
// groups, 8 multi-layouts, 10 map images, 11 map items, 12 event clips), linked so that removal and copying
// cascade (layouts > panels > map images > map items). While it holds them it answers the views' look-ups of
// controllers and models by kind. The program tears it down before its application object goes.
//
//   ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
//   registry.setClient(&clipConnections, 12);
//   imageRequester.setThumbnailStore(registry.thumbnailStore());
//   ...
//   registry.clearUserConfigs();   // at logout
//   registry.teardown();           // before the application object is destroyed
//
// UI thread only (built on the first caller's thread).
#pragma once

#include "client/config/controllers/base_config_ctrl.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ConfigCtrlRegistry {
public:
    using ThumbnailStore = std::function<void(const std::string& uid, const QByteArray& jpeg)>;

    // The process's registry, built on the first call.
    static ConfigCtrlRegistry& instance();

    // Builds the eight controllers, links them and installs the look-ups. One registry at a time.
    ConfigCtrlRegistry();
    ~ConfigCtrlRegistry();
    ConfigCtrlRegistry(const ConfigCtrlRegistry&) = delete;
    ConfigCtrlRegistry& operator=(const ConfigCtrlRegistry&) = delete;

    // The kind's controller; null for another number or after teardown.
    QBaseConfigCtrl* controller(int kind) const;
    // Sets the kind's backend (not owned) and returns the controller (null for an unknown kind).
    QBaseConfigCtrl* setClient(IConfigClient* client, int kind);
    void clear(int kind);
    void setConfigs(int kind, const std::vector<QBaseConfigCtrl::Record>& records);
    void loadUserSettings(const QString& settings, int kind);
    // At logout: map images, map items, devices and device groups are emptied; layouts, panels,
    // multi-layouts and event clips stay.
    void clearUserConfigs();
    // Stores a device's thumbnail into its record's "thumbnail" (views hear of it); unknown uids change
    // nothing. Called on another thread, it stores on the UI thread. Valid while the registry lives.
    ThumbnailStore thumbnailStore();

    // Clears the look-ups and deletes the controllers in ascending kind. Idempotent; later look-ups give
    // null.
    void teardown();

private:
    std::map<int, std::unique_ptr<QBaseConfigCtrl>> controllers_;
};
