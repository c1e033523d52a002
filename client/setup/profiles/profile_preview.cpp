/*
 * Feeds the device-dependent views of the profiles page: it requests and shows still pictures, and
 * draws the mask and exposure editors over the live preview. The editors own their rectangles,
 * while a display context of the device viewer holds a list that refers to them, so that list is
 * changed under its lock. updateMasks records which viewer and window hold the list,
 * withOverlayLocked finds it again for later edits, and clearOverlay empties it before a rebuild
 * or destruction. Pictures arrive separately from their requests and are matched against the
 * device that is current by then.
 */
#include "client/setup/profiles/profile_preview.h"

#include "client/setup/profiles/exposure_window_editor.h"
#include "client/setup/profiles/profile_settings_converter.h"
#include "client/setup/profiles/profiles_admin_form.h"
#include "client/setup/profiles/setup_profiles_admin_ctrl.h"

#include "client/search/search_bitmap_mask.h"
#include "client/setup/camera/plavik_perspective_view.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/param/param_types.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/thumbnails/device_picture_request.h"
#include "common/system/logger/logger.h"

#include <QPixmap>
#include <QPolygonF>

#include <vector>

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core::TProcessSettings;
using vms_common::kova_core_client::TDeviceViewer;
using vms_common::kova_core_client::TDisplayContextItem;
using vms_common::kova_core_client::TDisplayContextList;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

namespace {

// Copies the mask out of the settings, so the result does not depend on the stream's later life. A
// parameter without a mask gives an empty vector. updateMasks calls this while holding the
// settings' read lock.
std::vector<uint8_t> previewMaskBytes(TProcessSettings& settings, const char* parameter)
{
    std::vector<uint8_t> bytes;
    if (const TRyxMemoryStream* stream = settings.findByName(parameter)->getMask()) {
        const auto* data = reinterpret_cast<const uint8_t*>(stream->memory());
        bytes.assign(data, data + stream->size());
    }
    return bytes;
}

}  // namespace

ProfilePreview::ProfilePreview(std::weak_ptr<vms_common::kova_core_client::IMediaService> media, TfoProfilesAdmin& form,
                               const vms_common::kova_core_client::TDeviceSettingsList& devices,
                               std::function<void(TNVPacket&)> send)
    : form_(form), devices_(devices), send_(std::move(send)),
      preview_(std::make_unique<TfoViewerPanelLive>(nullptr, std::move(media))),
      exposureWindow_(std::make_unique<TCtrlExposureWindow>()),
      motionMask_(std::make_unique<TCtrlBitmapMask>(kMaskColumns, kMaskRows)),
      pavroMask_(std::make_unique<TCtrlBitmapMask>(kMaskColumns, kMaskRows))
{
    // The editors' rectangles change only with the list that shows them locked.
    const auto guard = [this](const std::function<void()>& change) { withOverlayLocked(change); };
    // The editors call back into this object through the guard, which is sound because this object
    // owns them and destroys them in its destructor.
    exposureWindow_->guardRectangle = guard;
    motionMask_->guardCells = guard;
    pavroMask_->guardCells = guard;
}

ProfilePreview::~ProfilePreview()
{
    // The list refers to the editors' rectangles, so it is emptied while they still exist. The
    // preview panel goes last because updateMasks may have given the editors a pointer to it.
    clearOverlay();
    pavroMask_.reset();
    motionMask_.reset();
    exposureWindow_.reset();
    preview_.reset();
}

TfoViewerPanelVideo* ProfilePreview::videoPanel()
{
    return preview_.get();
}

void ProfilePreview::requestPreviewImage()
{
    const TDeviceSettings* device = devices_.current();
    if (device == nullptr) {
        clearPreviewImage();
        return;
    }
    const int32_t id = device->id->getInteger();
    // A picture already shown for this device stays until the new one arrives. The server is
    // compared too, since ids can repeat: device 7 on server 1 is not device 7 on server 2.
    if (device->serverId != pictureServer_ || id != pictureDevice_) {
        clearPreviewImage();
    }
    vms_common::logger::Logger::instance().debugf("%s Requesting preview image for device %d",
                                                  "requestProfileDevicePreviewImage", id);
    TNVPacket packet = vms_common::kova_core_client::devicePictureRequest(id, 0, kPreviewWidth, kPreviewHeight);
    ++pictureRequests_;
    send_(packet);
}

void ProfilePreview::showPreviewImage(int deviceId, const std::string& jpeg)
{
    const TDeviceSettings* device = devices_.current();
    // The operator may have moved on to another device since the picture was asked for.
    if (device == nullptr || device->id->getInteger() != deviceId) {
        return;
    }
    QPixmap picture;
    if (!picture.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()), static_cast<uint>(jpeg.size()), "JPEG")) {
        // An unreadable picture shows as none rather than collapsing the views' area.
        clearPreviewImage();
        return;
    }
    form_.sarnelRegionView().setPicture(picture);
    form_.plavikPerspectiveView().setPicture(picture);
    pictureServer_ = device->serverId;
    pictureDevice_ = deviceId;
}

void ProfilePreview::clearPreviewImage()
{
    form_.sarnelRegionView().clearPicture();
    form_.plavikPerspectiveView().clearPicture();
    pictureServer_ = 0;
    pictureDevice_ = -1;
}

void ProfilePreview::withOverlayLocked(const std::function<void()>& change)
{
    // The context is looked up by window on each call and not kept as a pointer, so one that has
    // left the list is simply not found. The order of locks is the context list for reading, then
    // the overlay list for writing. If the viewer or context is gone, the change still runs,
    // without a lock.
    if (const std::shared_ptr<TDeviceViewer> viewer = overlayViewer_.lock()) {
        TDisplayContextList& contexts = viewer->displayContexts();
        kova::TReadLocker reader(*contexts.lock);
        const WinIdHandle handle(static_cast<WId>(overlayWindow_));
        if (TDisplayContextItem* context = contexts.find(&handle)) {
            kova::TWriteLocker writer(*context->overlayObjects.lock);
            change();
            return;
        }
    }
    change();
}

void ProfilePreview::clearOverlay()
{
    const std::shared_ptr<TDeviceViewer> viewer = overlayViewer_.lock();
    // Forgotten even when the viewer no longer exists, so later calls of withOverlayLocked do not
    // look for the old list.
    overlayViewer_.reset();
    if (!viewer) {
        return;
    }
    TDisplayContextList& contexts = viewer->displayContexts();
    kova::TReadLocker reader(*contexts.lock);
    const WinIdHandle handle(static_cast<WId>(overlayWindow_));
    if (TDisplayContextItem* context = contexts.find(&handle)) {
        kova::TWriteLocker writer(*context->overlayObjects.lock);
        // The list never owns what it shows: the editors' rectangles stay theirs.
        context->overlayObjects.Clear();
    }
}

void ProfilePreview::updateMasks(const std::shared_ptr<TProcessSettings>& loaded_)
{
    const std::shared_ptr<TDeviceViewer> viewer = preview_->viewer();
    // The viewer may still belong to another device than the loaded settings. Drawing goes ahead
    // only when the ids agree; otherwise everything stays detached.
    const bool matching = loaded_ && viewer && viewer->deviceId() == static_cast<int32_t>(loaded_->processId());
    // Whatever was drawn before goes out of the list it was drawn in, under that list's lock; from here on
    // the engine draws none of the editors' rectangles until they are handed over again.
    clearOverlay();
    exposureWindow_->setPanel(nullptr);
    exposureWindow_->setOverlay(nullptr);
    motionMask_->setPanel(nullptr);
    pavroMask_->setPanel(nullptr);
    if (!matching) {
        // The exposure editor loses its picture size as well, and exposureBound_ drops, so its
        // window is not taken for that of the loaded settings.
        exposureWindow_->setPicture(0, 0, 0);
        exposureBound_ = false;
        return;
    }
    TDisplayContextItem* context = nullptr;
    WinIdHandle* window = preview_->getWinIdHandle();
    TDisplayContextList& contexts = viewer->displayContexts();
    if (window != nullptr) {
        kova::TReadLocker reader(*contexts.lock);
        context = contexts.find(window);
        if (context != nullptr) {
            // Recorded only when the panel's window has a context. From here withOverlayLocked
            // locks this list, so this has to come before the setOverlay and addCells calls below.
            overlayViewer_ = viewer;
            overlayWindow_ = static_cast<uint64_t>(window->window());
        }
    }
    const TDeviceSettings* device = devices_.current();
    const int32_t angle = device != nullptr ? device->CameraAngle->getInteger() : 0;
    const int32_t width = viewer->videoWidth();
    const int32_t height = viewer->videoHeight();
    const ProfileMaskView shown = form_.visibleMask();
    // Held to the end of the method, because the exposure window and both masks are read from
    // these settings.
    kova::TReadLocker settingsReader(loaded_->lock());

    // The exposure window editor is attached only for cameras of brand id 2; for others it stays
    // detached even when its view is chosen.
    const bool arecont =
        device != nullptr && vms_common::kova_core::getCameraBrandId(device->CameraType->getText()) == 2;
    if (shown == ProfileMaskView::exposureWindow && arecont) {
        exposureWindow_->setPanel(preview_.get());
        // Being attached and being drawn are separate: outside exposure mode 1 the editor still
        // gets the panel and picture size, but no overlay list.
        const bool drawn = context != nullptr && loaded_->cameraExposureMode()->getInteger() == 1;
        withOverlayLocked([&] { exposureWindow_->setOverlay(drawn ? &context->overlayObjects : nullptr); });
        exposureWindow_->setPicture(width, height, angle);
    }
    // Done whichever view is visible, so a hidden exposure editor also holds the window of the
    // current settings.
    exposureWindow_->setSettings(loaded_.get());
    exposureBound_ = true;

    if (shown == ProfileMaskView::motionMask) {
        motionMask_->setPanel(preview_.get());
        motionMask_->setPicture(width, height, angle);
        if (context != nullptr) {
            withOverlayLocked([&] { motionMask_->addCells(context->overlayObjects); });
        }
    }
    // Loaded even when the mask is hidden, so the editor's cells do not keep those of the previous
    // profile.
    motionMask_->setMask(previewMaskBytes(*loaded_, "MotionMask"));

    if (shown == ProfileMaskView::pavroMask) {
        pavroMask_->setPanel(preview_.get());
        pavroMask_->setPicture(width, height, angle);
        // The cells are drawn only if the analysis is on in the loaded settings. With it off, the
        // editor is still attached and its mask still loaded.
        if (context != nullptr && loaded_->pavroActive()->getBool()) {
            withOverlayLocked([&] { pavroMask_->addCells(context->overlayObjects); });
        }
    }
    pavroMask_->setMask(previewMaskBytes(*loaded_, "PavroMask"));
}

void ProfilePreview::clearVisibleMask()
{
    // Acts on the view chosen in the form, so the editors that are not visible keep their
    // contents.
    switch (form_.visibleMask()) {
    case ProfileMaskView::motionMask:
        motionMask_->clear();
        break;
    case ProfileMaskView::pavroMask:
        pavroMask_->clear();
        break;
    case ProfileMaskView::exposureWindow:
        exposureWindow_->reset();
        break;
    case ProfileMaskView::none:
        break;
    }
}

void ProfilePreview::setPrivacyMaskPreview(bool liftPrivacyMask)
{
    preview_->setViewerFlag(32, !liftPrivacyMask);
}

void ProfilePreview::setReadOnly(bool readOnly)
{
    exposureWindow_->readOnly = readOnly;
    motionMask_->readOnly = readOnly;
    pavroMask_->readOnly = readOnly;
}
