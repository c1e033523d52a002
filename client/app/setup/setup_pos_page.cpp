#include "client/app/setup/setup_pos_page.h"

#include "client/app/setup/setup_page_rows.h"
#include "client/app/setup/setup_pages.h"
#include "client/setup/pos/live_pump_preview.h"
#include "client/setup/pos/pump_device_settings_view.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/macros/ftp/ftp_settings.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/pos/pos_settings.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_parts.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace {

using vms_common::kova_core_client::TKovaServer;

// What the page area holds instead of the POS page: the controller owns the POS page as a member, so the
// host lets go of it before the area's destruction would delete it.
class SetupPosPageHost final : public QWidget {
public:
    explicit SetupPosPageHost(QWidget* page) : page_(page)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Placed hidden and shown with its tab: a host left visible takes its share of the page area from the
        // page or layout that is shown there.
        hide();
    }
    ~SetupPosPageHost() override
    {
        if (page_) {
            page_->hide();
            page_->setParent(nullptr);
        }
    }
    SetupPosPageHost(const SetupPosPageHost&) = delete;
    SetupPosPageHost& operator=(const SetupPosPageHost&) = delete;

private:
    QPointer<QWidget> page_;
};

class SetupPosPage final : public ISetupPosCtrl {
public:
    SetupPosPage(std::unique_ptr<IPumpPreview> preview, PumpDeviceSettingsCtrl::Clock clock)
        : previewWidget_(preview ? preview->widget() : nullptr),
          pos_(std::make_unique<SetupPosCtrl>(std::move(preview), std::move(clock))),
          host_(new SetupPosPageHost(&pos_->page))
    {
    }
    ~SetupPosPage() override
    {
        // The host first: it hands the POS page back before the controller destroys it.
        delete host_.data();
        pos_.reset();
    }
    SetupPosPage(const SetupPosPage&) = delete;
    SetupPosPage& operator=(const SetupPosPage&) = delete;

    SetupPosCtrl& ctrl() { return *pos_; }

    QWidget* pageWidget() override { return host_; }
    void showPage(bool show) override
    {
        if (host_) {
            host_->setVisible(show);
        }
        pos_->page.setVisible(show);
    }
    void setPageReadOnly(bool readOnly) override { pos_->setReadOnly(readOnly); }
    void setPageEnabled(bool enabled) override { pos_->setPageEnabled(enabled); }
    bool isChanged() const override { return pos_->isModified(); }
    void setChangeCallback(ChangeCallback callback) override { pos_->onChanged = std::move(callback); }
    // Told from the next change on: the page's empty fields before its first load are not the operator's.
    void setRefusalCallback(RefusalCallback callback) override { pos_->page.onRefusalChanged = std::move(callback); }
    // The bar's revert: the page shows what the server sent last.
    void revert() override { pos_->revertEdits(); }

    // ---- Wiring
    void setHomePreset(std::function<void(int, int, int)> changed) override
    {
        wired("setHomePreset");
        pos_->onHomePresetSet = std::move(changed);
    }
    // The pump dialog was accepted for the device of its shown link.
    void setDeviceChanged(std::function<void(int deviceId)> changed) override
    {
        wired("setDeviceChanged");
        pos_->onAccepted = std::move(changed);
    }
    void setProcessRequest(std::function<void(int, int, int, int)> request) override
    {
        wired("setProcessRequest");
        pos_->onPresetImageRequested = std::move(request);
    }
    TfoViewerPanelVideo* previewPanel() override { return dynamic_cast<TfoViewerPanelVideo*>(previewWidget_.data()); }
    void setPreviewViewer(ViewerCallback viewer) override
    {
        wired("setPreviewViewer");
        if (TfoViewerPanelVideo* panel = previewPanel()) {
            panel->onViewerAttached = [viewer = std::move(viewer)](TfoViewerPanelVideo::DeviceViewerPtr& attached) {
                if (viewer) {
                    viewer(attached);
                }
            };
        }
    }
    void setPreviewClosed(std::function<void()> closed) override
    {
        wired("setPreviewClosed");
        if (TfoViewerPanelVideo* panel = previewPanel()) {
            panel->onViewerDetached = [closed = std::move(closed)](TfoViewerPanelVideo::DeviceViewerPtr&) {
                if (closed) {
                    closed();
                }
            };
        }
    }
    void init() override
    {
        pos_->init();
        pos_->attachToWidget(host_);
    }

    // ---- Server data
    void setServerId(uint64_t serverId) override { pos_->setServerId(serverId); }
    void setPosState(int state) override { pos_->setPosConnected(state != 0); }
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) override
    {
        pos_->setDeviceSettingsList(devices);
    }
    // The POS settings reply (0x4001029E) is in the server's record; read under its read lock.
    void reloadPumps(TKovaServer* server) override
    {
        if (server == nullptr || !ListsOf(*server).posSettings) {
            pos_->loadPosSettings(nullptr);
            return;
        }
        vms_common::pos::TPOSSettings& settings = *ListsOf(*server).posSettings;
        settings.lockRead();
        try {
            pos_->loadPosSettings(&settings);
        } catch (...) {
            settings.unlockRead();
            throw;
        }
        settings.unlockRead();
    }
    // The FTP settings reply is in the server's FTP record; read under its read lock.
    void reloadPumpDevices(TKovaServer* server) override
    {
        if (server == nullptr || !ListsOf(*server).ftpSettings) {
            pos_->loadFtpSettings(nullptr);
            return;
        }
        vms_common::kova_core::TFtpSettings& settings = *ListsOf(*server).ftpSettings;
        settings.lockRead();
        try {
            pos_->loadFtpSettings(&settings);
        } catch (...) {
            settings.unlockRead();
            throw;
        }
        settings.unlockRead();
    }
    bool isDeviceLinked(int deviceId) override { return pos_->usesDevice(deviceId); }
    void removeDeviceFromPumps(int deviceId) override { pos_->removeDevice(deviceId); }
    // Preview images are wanted only while the pump dialog is open.
    bool processRequestEnabled() override { return pos_->pumpDetailCtrl.dialogOpen; }
    int selectedPreset() override
    {
        return pos_->pumpDetailCtrl.pumpList().devices().settings().view().getSelectedPreset();
    }

    // Shown only for the link the open dialog shows; the settings controller takes the presets it awaits.
    void addPumpProcessItem(int deviceId, const vms_common::kova_core::TDatabaseImage& image) override
    {
        PumpDeviceSettingsCtrl& settings = pos_->pumpDetailCtrl.pumpList().devices().settings();
        if (!pos_->pumpDetailCtrl.dialogOpen || deviceId < 0 || settings.deviceId != deviceId) {
            return;
        }
        settings.showPresetImage(image.id, image);
    }

    std::string posSettingsText() override { return pos_->getPosSettingsText(); }
    // Sent as 0x401100FD: the FTP connection's text.
    std::string pumpSettingsText() override { return pos_->getFtpSettingsText(); }
    bool posSettingsChanged() override { return pos_->posSettingsChanged(); }
    bool ftpSettingsChanged() override { return pos_->ftpSettingsChanged(); }
    // A finished save (0): what the page shows is held; otherwise the page is modified. No callback.
    void reset(int value) override
    {
        if (value == 0) {
            pos_->keepAsSaved();
        } else {
            pos_->setModified(true);
        }
    }

private:
    QPointer<QWidget> previewWidget_;
    std::unique_ptr<SetupPosCtrl> pos_;
    QPointer<QWidget> host_;
};

}  // namespace

std::unique_ptr<ISetupPosCtrl> makeSetupPosPage(const SetupPageContext& context)
{
    return makeSetupPosPageWithPreview(std::make_unique<LivePumpPreview>(context.media));
}

std::unique_ptr<ISetupPosCtrl> makeSetupPosPageWithPreview(std::unique_ptr<IPumpPreview> preview,
                                                           PumpDeviceSettingsCtrl::Clock clock)
{
    return std::make_unique<SetupPosPage>(std::move(preview), std::move(clock));
}

SetupPosCtrl* setupPosPageCtrl(ISetupPosCtrl* page)
{
    auto* pos = dynamic_cast<SetupPosPage*>(page);
    return pos != nullptr ? &pos->ctrl() : nullptr;
}

// ---- The tab of the setup page table

namespace {

using vms_common::kova_core_client::TKovaServer;

void setupPosShow(SettingsBarCtrl& bar)
{
    setupPageShow<setupKey<ISetupPosCtrl>, kSetupPosTab, true, SetupPageEnabled::WhileConnected,
                  SetupPageButtons::RevertSaveWhileConnected>(bar);
}

void setupPosBind(SettingsBarCtrl& bar, const char* name)
{
    setupPageBindChangeAndRefusal<setupKey<ISetupPosCtrl>>(bar, name);
}

void setupPosRefresh(TCtrlMainAdmin& /*admin*/, TKovaServer& server)
{
    server.Commands().requestCommandF5();
    server.Commands().requestCommandF3();
    server.Commands().requestCommandF4();
}

void setupPosClear(TCtrlMainAdmin& admin)
{
    if (ISetupPosCtrl* pos = admin.pages().get<ISetupPosCtrl>()) {
        pos->setServerId(0);
        pos->setPosState(0);
        pos->setDeviceList(nullptr);
        pos->reloadPumps(nullptr);
        pos->reloadPumpDevices(nullptr);
    }
}

// The POS page shows the device in its own panel: the profiles page's preview lets go of it.
TfoViewerPanelVideo* setupPosPreview(const SetupPages& pages)
{
    if (!pages.get<ISetupPosCtrl>()) {
        return nullptr;
    }
    if (TfoViewerPanelVideo* other = pages.get<ISetupProfilesAdminCtrl>()
                                         ? pages.get<ISetupProfilesAdminCtrl>()->ctrl().preview().videoPanel()
                                         : nullptr) {
        other->clearDevice();
    }
    return pages.get<ISetupPosCtrl>()->previewPanel();
}

}  // namespace

SetupPageRow setupPosPageRow()
{
    return setupPage<ISetupPosCtrl, ISetupPosCtrl>(kSetupPosTab, SetupPageRight::ServerManagement)
        .hooks(setupPosBind, setupPosShow, setupPageRevertSaveButtons, setupPosRefresh, setupPosClear, setupPosPreview)
        .with(kSetupRowServerPicker)
        .optionalAfter("Server Macros")
        .feeding(kSetupFeedProfilesDevice);
}
