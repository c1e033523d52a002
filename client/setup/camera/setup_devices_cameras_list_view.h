// The camera list at the left of the devices page: the device configuration objects (kind 3) of one
// recording server in the generic thumbnail list, searched by name, address, driver and location, sorted by
// name, with a thumbnail per row fetched on demand through the device-thumbnail requester.
//
//   TSetupDevicesCamerasListView_ list(requester);        // a weak reference; the list never keeps it alive
//   list.onCurrentCameraChanged = [&](const QString& uid) { ... };
//   list.init();                                          // binds the device controller of the registry
//   list.setServerFilter(serverId);                       // that server's cameras, the first one current
//
// The camera setup controller drives it through ICameraListView. UI thread only.
#pragma once

#include "client/setup/camera/camera_setup_views.h"
#include "client/widgets/views/resource_delegate.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ClientListView;
class Ui_SetupDevicesCamerasListView_;

namespace vms_common::kova_core_client {
class ImageRequester;
}

class TSetupDevicesCamerasListView_ : public QWidget, public ICameraListView {
public:
    explicit TSetupDevicesCamerasListView_(std::weak_ptr<vms_common::kova_core_client::ImageRequester> requester,
                                           QWidget* parent = nullptr);
    ~TSetupDevicesCamerasListView_() override;
    TSetupDevicesCamerasListView_(const TSetupDevicesCamerasListView_&) = delete;
    TSetupDevicesCamerasListView_& operator=(const TSetupDevicesCamerasListView_&) = delete;

    void init();
    void initList();
    void initDelegate();
    // Only the cameras whose "ServerId" is exactly the id stay (server 1 does not list those of 10 or 100);
    // the first of them becomes current ("-" when none).
    void setServerFilter(const uint64_t& serverId);
    ClientListView* devicesView() const;
    ryx::view::ResourceDelegate& delegate() { return delegate_; }

    // Called with the uid of the camera that became current (and again each time the list is shown).
    std::function<void(const QString& uid)> onCurrentCameraChanged;

    // ---- ICameraListView
    void setServerId(uint64_t serverId) override;
    void setSelectionCallback(std::function<void(const std::string& uid)> callback) override;
    std::string currentUid() const override;
    // Clears the current camera without reporting it: the controller sets the next one itself.
    void clearCurrentUid() override;
    void setCurrentUid(const std::string& uid) override;
    std::string firstUid() const override;
    void refilter() override;
    void subscribeStatus(const std::string& uid) override;
    void unsubscribeStatus(const std::string& uid) override;
    void setShown(bool shown) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void report(const QString& uid);

    std::unique_ptr<Ui_SetupDevicesCamerasListView_> form_;
    std::weak_ptr<vms_common::kova_core_client::ImageRequester> imageRequester_;
    ryx::view::ResourceDelegate delegate_;
    // While set, a change of the current uid is not reported.
    bool silent_ = false;
};
