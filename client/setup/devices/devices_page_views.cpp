#include "client/setup/devices/devices_page_views.h"

#include "client/admin/usermanagement/device_group_query_service.h"
#include "client/setup/analytics/dorsk/dorsk_ctrl.h"
#include "client/setup/analytics/dorsk/dorsk_view.h"
#include "client/setup/analytics/privacy/privacy_mask_ctrl.h"
#include "client/setup/analytics/privacy/privacy_mask_view.h"
#include "client/setup/analytics/vca/pelmar_vca_ctrl.h"
#include "client/setup/analytics/vca/pelmar_vca_view.h"
#include "client/setup/camera/camera_config_objects.h"
#include "client/setup/camera/camera_device_groups.h"
#include "client/setup/camera/camera_object_counting_editor.h"
#include "client/setup/camera/camera_page_wiring.h"
#include "client/setup/camera/camera_preview_panels.h"
#include "client/setup/camera/camera_privacy_mask_editor.h"
#include "client/setup/camera/camera_vca_editor.h"
#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/setup/camera/setup_devices_cameras_detail_live_image_view.h"
#include "client/setup/camera/setup_devices_cameras_detail_view.h"
#include "client/setup/camera/setup_devices_cameras_geo_location_view.h"
#include "client/setup/camera/setup_devices_cameras_list_view.h"
#include "client/setup/devices/device_discovery_dialog.h"
#include "client/setup/devices/setup_devices_intercoms_detail_view.h"
#include "client/setup/devices/setup_devices_io_devices_detail_view.h"
#include "client/setup/devices/setup_devices_module_list_views.h"
#include "client/setup/devices/setup_devices_onvif_audio_views.h"
#include "client/setup/devices/setup_devices_view.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "common/devices/dome/dome_base.h"

#include <QLayout>

#include <initializer_list>
#include <utility>

// Declared in the order of ownership: what is placed into another view is declared after it, so it
// leaves its parent before the parent goes; the detail form goes before the strip and the map that it
// holds in its pages and hands them back.
struct DevicesPageViews::Parts {
    Parts(std::weak_ptr<vms_common::kova_core_client::IMediaService> media,
          std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails,
          std::shared_ptr<DeviceGroupQueryService> groupService)
        : cameraList(std::move(thumbnails)), detail(&handler), previews(media, strip, detail), vcaEditor(vca),
          dorskEditor(dorsk), privacyEditor(privacy, handler),
          groups(groupService ? std::move(groupService) : std::make_shared<DeviceGroupQueryService>())
    {
        vca.mediaService = media;
        dorsk.mediaService = media;
        privacy.mediaService = std::move(media);
    }

    TSetupDevicesView_ page;
    DeviceDiscoveryView discovery{&page};
    TSetupDevicesCamerasListView_ cameraList;
    SetupDevicesCamerasDetailLiveImageView strip;
    SetupDevicesCamerasGeoLocationView geo;
    CameraDetailHandlerProxy handler;
    TSetupDevicesCamerasDetailView_ detail;
    CameraPreviewPanels previews;
    PelmarVcaCtrl vca;
    DorskCtrl dorsk;
    PrivacyMaskCtrl privacy;
    CameraVcaEditor vcaEditor;
    CameraObjectCountingEditor dorskEditor;
    CameraPrivacyMaskEditor privacyEditor;
    CameraConfigObjects configObjects;
    CameraDeviceGroups groups;
    TSetupDevicesIntercomsListView_ intercomList;
    TSetupDevicesIntercomsDetailView_ intercomDetail;
    TSetupDevicesIODevicesListView_ ioList;
    TSetupDevicesIODevicesDetailView_ ioDetail;
    SetupDevicesOnvifAudioListView onvifList;
    OnvifAudioAddView onvifAdd;
    OnvifAudioEditView onvifEdit;
    std::unique_ptr<CameraPageWiring> wiring;
    // The camera tab's controller while bound; the analytics editors' notices reach it through this.
    SetupDevicesCamerasCtrl* cameras = nullptr;
};

DevicesPageViews::DevicesPageViews(std::weak_ptr<vms_common::kova_core_client::IMediaService> media,
                                   std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails,
                                   std::shared_ptr<DeviceGroupQueryService> groups,
                                   vms_common::kova_core_client::TKovaServerList* servers)
    : parts_(std::make_unique<Parts>(std::move(media), std::move(thumbnails), std::move(groups)))
{
    Parts& p = *parts_;
    setServerList(servers);
    // The editors' change notices mark the camera modified; with privacy changes pending, the privacy page
    // asks to save them before another region is selected and when its preview lets the camera go. The editors are
    // initialised here, before any controller is bound (the privacy preview keeps a copy of the device
    // notice), so each notice looks the bound controller up when it comes.
    p.vca.onChanged = [&p] {
        if (p.cameras != nullptr) {
            p.cameras->analytics().vcaChanged();
        }
    };
    p.dorsk.changedCallback = [&p] {
        if (p.cameras != nullptr) {
            p.cameras->analytics().dorskChanged();
        }
    };
    p.privacy.onChanged = [&p] {
        if (p.cameras != nullptr) {
            p.cameras->analytics().privacyMaskChanged();
        }
    };
    const auto askSave = [&p] {
        if (p.cameras != nullptr && p.cameras->analytics().isPrivacyModified()) {
            p.cameras->askSaveChanges();
        }
    };
    p.privacy.onSelecting = askSave;
    p.privacy.onDeviceCleared = askSave;
    // The VCA and privacy tabs steer the dome of their editors' own previews.
    p.previews.editorDome = [&p](int tab) -> std::shared_ptr<vms_common::dome::TDomeBase> {
        if (tab == 5) {
            return p.vca.previewDome();
        }
        if (tab == 11) {
            return p.privacy.previewDome();
        }
        return nullptr;
    };
    p.cameraList.init();
    p.detail.setLiveImageView(&p.strip);
    p.detail.setGeoLocationView(&p.geo);
    p.detail.init();
    p.vca.init(p.detail.tabs().vcaFrame(), false);
    p.dorsk.init(p.detail.tabs().dorskFrame(), false);
    p.privacy.init(p.detail.tabs().privacyMaskFrame(), false);
    // The editors' previews report their viewers like the tab's own four.
    p.previews.addEditorPanel(p.vca.view() != nullptr ? p.vca.view()->previewPanel() : nullptr);
    p.previews.addEditorPanel(p.dorsk.view() != nullptr ? p.dorsk.view()->previewPanel() : nullptr);
    p.previews.addEditorPanel(p.privacy.view() != nullptr ? p.privacy.view()->previewPanel() : nullptr);
    for (QWidget* list : std::initializer_list<QWidget*>{&p.cameraList, &p.intercomList, &p.ioList, &p.onvifList}) {
        p.page.getListPanel()->layout()->addWidget(list);
    }
    for (QWidget* detail : std::initializer_list<QWidget*>{&p.detail, &p.intercomDetail, &p.ioDetail, &p.onvifEdit}) {
        p.page.getDetailPanel()->layout()->addWidget(detail);
    }

    views_.page = &p.page;
    views_.discovery = &p.discovery;
    views_.cameras.list = &p.cameraList;
    views_.cameras.detail = &p.detail;
    views_.cameras.geoLocation = &p.geo;
    views_.cameras.vca = &p.vcaEditor;
    views_.cameras.dorsk = &p.dorskEditor;
    views_.cameras.privacyMask = &p.privacyEditor;
    views_.cameras.configObjects = &p.configObjects;
    views_.cameras.deviceGroups = &p.groups;
    views_.cameras.previews = &p.previews;
    views_.intercomList = &p.intercomList;
    views_.intercomDetail = &p.intercomDetail;
    views_.ioList = &p.ioList;
    views_.ioDetail = &p.ioDetail;
    views_.onvifList = &p.onvifList;
    views_.onvifAdd = &p.onvifAdd;
    views_.onvifEdit = &p.onvifEdit;
}

DevicesPageViews::~DevicesPageViews()
{
    unbind();
}

const SetupDevicesViews& DevicesPageViews::views() const
{
    return views_;
}

void DevicesPageViews::bind(SetupDevicesCamerasCtrl& cameras)
{
    Parts& p = *parts_;
    if (p.wiring) {
        return;
    }
    p.wiring = std::make_unique<CameraPageWiring>(cameras, p.detail, p.geo, p.handler);
    p.cameras = &cameras;
    // Leaving the camera: the rule-set and counting editors forget what they loaded of it, so that a later
    // save never writes a configuration they did not load from the camera saved.
    p.previews.stopEditorPreviews = [&p] {
        p.vca.clearDevice();
        p.dorsk.clearDevice();
        p.privacy.clearPreview();
    };
    // A chosen camera goes to every editor's preview, whichever tab is current, so that each editor shows
    // (and its tab's PTZ controls steer) that camera; only the editor whose tab is current loads its
    // configuration at once, the others when their tab is opened.
    p.previews.startEditorPreviews = [&p](uint64_t serverId, int deviceId, int currentTab) {
        p.vca.setDevice(serverId, deviceId, currentTab == 5);
        p.dorsk.setDevice(serverId, deviceId, currentTab == 9);
        p.privacy.setDevice(serverId, deviceId, currentTab == 11);
    };
}

void DevicesPageViews::unbind()
{
    parts_->previews.startEditorPreviews = nullptr;
    parts_->previews.stopEditorPreviews = nullptr;
    parts_->cameras = nullptr;
    parts_->wiring.reset();
}

void DevicesPageViews::setServerList(vms_common::kova_core_client::TKovaServerList* servers)
{
    Parts& p = *parts_;
    p.vca.sender.serverList = servers;
    p.dorsk.sender.serverList = servers;
    p.privacy.serverList = servers;
}

PelmarVcaCtrl& DevicesPageViews::vcaCtrl() const
{
    return parts_->vca;
}

DorskCtrl& DevicesPageViews::dorskCtrl() const
{
    return parts_->dorsk;
}

PrivacyMaskCtrl& DevicesPageViews::privacyCtrl() const
{
    return parts_->privacy;
}

TSetupDevicesView_& DevicesPageViews::page() const
{
    return parts_->page;
}

TSetupDevicesCamerasDetailView_& DevicesPageViews::cameraDetail() const
{
    return parts_->detail;
}

TSetupDevicesCamerasListView_& DevicesPageViews::cameraList() const
{
    return parts_->cameraList;
}

SetupDevicesCamerasDetailLiveImageView& DevicesPageViews::liveImageStrip() const
{
    return parts_->strip;
}

CameraPreviewPanels& DevicesPageViews::previews() const
{
    return parts_->previews;
}
