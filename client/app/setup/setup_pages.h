// SetupPages: the pages of the setup mode, built by their makers in a fixed order and held until the
// setup-mode controller goes. The controller wires them and feeds them the current server; this class only
// makes, holds and hands them out, each null when its maker is empty (or the pages are not made yet).
//
//   SetupPages pages(std::move(factories), thumbnails);
//   pages.build(media, macros);                 // once: at start, or at the first entry into the setup mode
//   if (ISetupDevicesCtrl* devices = pages.devices()) devices->refresh();
//
// UI thread only, as the pages are.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class IMacroCtrl;

namespace vms_common::kova_core_client {
class IMediaService;
class ImageRequester;
}  // namespace vms_common::kova_core_client

// Builders of the setup pages, called in the construction order of the setup-mode controller. An empty
// one leaves its page out.
struct SetupPageFactories {
    using Media = std::weak_ptr<vms_common::kova_core_client::IMediaService>;
    using Thumbnails = std::weak_ptr<vms_common::kova_core_client::ImageRequester>;
    using TabPageMakers = std::map<std::string, std::function<std::unique_ptr<ISetupPage>()>>;

    std::function<std::unique_ptr<IEdgeServersPage>()> edgeServers;
    // The makers of the pages known by their tab's name alone, by that name (the rows' make, in the table's
    // order among themselves).
    TabPageMakers tabPages;
    std::function<std::unique_ptr<IBlinkItemExecuteCtrl>()> blink;
    std::function<std::unique_ptr<IServerMacrosConfigCtrl>()> serverMacros;
    std::function<std::unique_ptr<ISetupDevicesCtrl>(Media, const Thumbnails&)> devices;
    std::function<std::unique_ptr<ICtrlStatistics>()> statistics;
    std::function<std::unique_ptr<ICtrlSystemTab>()> systemTab;
    std::function<std::unique_ptr<ISetupPosCtrl>(Media)> pos;
    std::function<std::unique_ptr<ISetupProfilesAdminCtrl>(Media, const Thumbnails&)> profiles;
    std::function<std::unique_ptr<ITfoDeviceGroup>()> deviceGroups;
    std::function<std::unique_ptr<ICtrlPlugins>(IMacroCtrl&)> plugins;
};

class SetupPages {
public:
    using TabPages = std::map<std::string, std::unique_ptr<ISetupPage>>;

    SetupPages(SetupPageFactories factories, std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails);
    // Deletes the pages in their fixed order.
    ~SetupPages();
    SetupPages(const SetupPages&) = delete;
    SetupPages& operator=(const SetupPages&) = delete;

    // Builds the pages in their fixed order and lets go of their makers; a page that fails to build takes
    // the ones built before it with it (in reverse order) and the failure propagates. Once only.
    void build(const std::weak_ptr<vms_common::kova_core_client::IMediaService>& media, IMacroCtrl& macros);
    bool made() const { return made_; }
    // Whether the setup tab's page (by its name in the setup menu) is still to be made: its maker is set and
    // the pages are not built yet.
    bool toBeMade(const std::string& tab) const;

    ICtrlSystemTab* systemTab() const { return systemTab_.get(); }
    ISetupDevicesCtrl* devices() const { return devices_.get(); }
    ISetupProfilesAdminCtrl* profiles() const { return profiles_.get(); }
    ISetupPosCtrl* pos() const { return pos_.get(); }
    IServerMacrosConfigCtrl* serverMacros() const { return serverMacros_.get(); }
    IBlinkItemExecuteCtrl* blink() const { return blink_.get(); }
    ICtrlStatistics* statistics() const { return statistics_.get(); }
    ICtrlPlugins* plugins() const { return plugins_.get(); }
    ITfoDeviceGroup* deviceGroups() const { return deviceGroups_.get(); }
    IEdgeServersPage* edgeServers() const { return edgeServers_.get(); }
    // The pages known by their tab's name alone, by that name.
    const TabPages& tabPages() const { return tabPages_; }

private:
    std::unique_ptr<IBlinkItemExecuteCtrl> blink_;
    std::unique_ptr<IServerMacrosConfigCtrl> serverMacros_;
    std::unique_ptr<ISetupDevicesCtrl> devices_;
    std::unique_ptr<ICtrlStatistics> statistics_;
    std::unique_ptr<ICtrlSystemTab> systemTab_;
    std::unique_ptr<ISetupPosCtrl> pos_;
    std::unique_ptr<ISetupProfilesAdminCtrl> profiles_;
    std::unique_ptr<ITfoDeviceGroup> deviceGroups_;
    std::unique_ptr<ICtrlPlugins> plugins_;
    std::unique_ptr<IEdgeServersPage> edgeServers_;
    TabPages tabPages_;
    // The makers of the pages still to be made, with the thumbnails they take.
    SetupPageFactories factories_;
    std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails_;
    bool made_ = false;
};
