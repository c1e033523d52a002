/*
 * Keeps the thumbnail and the dewarping snapshot in step with the camera on the form by sending
 * request packets and taking in copies of the pictures that come back. A thumbnail is looked up in
 * the camera record's own picture list; a miss clears the viewer and sends a request, and the
 * pictures that arrive later go through the same lookup. The dewarping snapshot is held here
 * instead, in snapshot_, and circle detection works on that copy, so it can run only after a
 * snapshot has arrived.
 */
#include "client/setup/camera/camera_still_pictures.h"

#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/setup/camera/dewarp_graphics_view.h"
#include "client/setup/device_commands.h"
#include "common/base/lists/typed_list.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/threads/thread_locks.h"
#include "common/marshalling/fisheye/fisheye_circle_detector.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/thumbnails/device_picture_request.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cmath>
#include <utility>

using vms_common::kova_core::TDatabaseImage;
using vms_common::kova_core::TDatabaseImageList;
using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::network::TNVPacket;

namespace {

constexpr int picturesPtzTab = 3;

// The field length is fixed at 4 bytes, which is why the value is an int32_t and is passed by
// address.
void picturesAddInt(TNVPacket& packet, uint32_t id, int32_t value)
{
    packet.addField(id, &value, 4, vms_common::network::NVKind::Field);
}

// The snapshot's JPEG decoded as 32-bit RGB, which the detector reads as packed BGRA bytes.
QImage picturesDecode(const TDatabaseImage& picture)
{
    const TRyxMemoryStream& data = picture.jpegData();
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(data.memory()), static_cast<int>(data.size()));
    // Undecodable data leaves the image null, and it is returned as such, so callers test isNull
    // before using the size or the pixels.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// The sender is called without a test for emptiness, so it must hold a callable; an empty
// std::function would throw on the first request.
CameraStillPictures::CameraStillPictures(const CameraSetupViews& views, TDeviceSettingsList& cameras,
                                         std::function<bool(TNVPacket&)> send)
    : views_(views), cameras_(cameras), send_(std::move(send))
{
}

CameraStillPictures::~CameraStillPictures() = default;

void CameraStillPictures::requestThumbnail()
{
    const int id = cameras_.currentId();
    if (id == -1 || views_.detail == nullptr) {
        return;
    }
    // Table rows count from 0 and presets from 1: row 2 asks for preset 3. With no row selected,
    // -1 becomes 0, the same key the other tabs use. findThumbnail must derive the key in the same
    // way, or an arriving picture would never match.
    const int preset = views_.detail->currentTab() == picturesPtzTab ? views_.detail->currentPresetRow() + 1 : 0;
    const auto [width, height] = views_.detail->thumbnailFrameSize();
    TNVPacket packet = vms_common::kova_core_client::devicePictureRequest(id, preset, width, height);
    send_(packet);
}

const TDatabaseImage* CameraStillPictures::findThumbnail(const TDeviceSettings* camera) const
{
    if (camera == nullptr || camera->images->Count() == 0 || views_.detail == nullptr) {
        return nullptr;
    }
    const int preset = views_.detail->currentTab() == picturesPtzTab ? views_.detail->currentPresetRow() + 1 : 0;
    const auto [width, height] = views_.detail->thumbnailFrameSize();
    for (const TDatabaseImage* picture : *camera->images) {
        // Width and height must match exactly: a stored 320 x 180 picture is a miss once the frame
        // measures 321 x 180. Resizing the form therefore leads to a new request at the next
        // showThumbnail.
        if (picture != nullptr && picture->width == width && picture->height == height && picture->id == preset) {
            return picture;
        }
    }
    return nullptr;
}

void CameraStillPictures::showThumbnail(const TDeviceSettings* camera)
{
    if (views_.detail == nullptr) {
        return;
    }
    if (camera != nullptr) {
        // The lock is held until the view has made its copy, because the pointer found refers to
        // an element of the list that a writer could delete.
        kova::TReadLocker reader(*camera->images->lock);
        if (const TDatabaseImage* picture = findThumbnail(camera)) {
            views_.detail->showThumbnail(picture);
            return;
        }
    }
    // The client never scales a picture: a miss asks the server for one of exactly the frame's size.
    views_.detail->showThumbnail(nullptr);
    requestThumbnail();
}

// The list passed in must not be the record's own, which is emptied before the copying starts. The
// locked block ends before showThumbnail, which takes the picture list's lock again.
void CameraStillPictures::imagesReceived(int deviceId, const TDatabaseImageList* pictures)
{
    TDeviceSettings* camera = cameras_.findById(deviceId);
    if (camera == nullptr || pictures == nullptr) {
        return;
    }
    {
        // The record's lock first, then its picture list's: the order every reader and writer keeps.
        kova::TReadLocker recordReader(*camera->lock);
        kova::TWriteLocker listWriter(*camera->images->lock);
        camera->images->Clear();
        for (const TDatabaseImage* picture : *pictures) {
            if (picture != nullptr) {
                // The record gets its own copy, so the sender's list can be freed afterwards.
                camera->images->Add(new TDatabaseImage(*picture));
            }
        }
    }
    showThumbnail(camera);
}

void CameraStillPictures::deviceImageChanged(int deviceId)
{
    // The test for a negative id matters because currentId is -1 without a selection, and a device
    // id of -1 would otherwise count as the current camera. The stored picture is outdated at this
    // point, so the server is asked directly, without a lookup.
    if (deviceId >= 0 && deviceId == cameras_.currentId()) {
        requestThumbnail();
    }
}

void CameraStillPictures::setReferenceImage()
{
    const int id = cameras_.currentId();
    if (id < 0 || views_.detail == nullptr) {
        return;
    }
    const int preset = views_.detail->currentTab() == picturesPtzTab ? views_.detail->currentPresetRow() + 1 : 0;
    TNVPacket packet(kSetReferenceImage);
    picturesAddInt(packet, device_commands::kDeviceIdField, id);
    picturesAddInt(packet, 0x40010029, preset);
    send_(packet);
}

void CameraStillPictures::requestDewarpSnapshot(int deviceId)
{
    if (deviceId < 0) {
        return;
    }
    TNVPacket packet(kSnapshotRequest);
    picturesAddInt(packet, device_commands::kDeviceIdField, deviceId);
    send_(packet);
}

void CameraStillPictures::clearDewarpSnapshot()
{
    snapshot_.reset();
    if (views_.detail != nullptr) {
        views_.detail->showDewarpSnapshot(nullptr);
    }
}

void CameraStillPictures::refreshDewarpSnapshot(const TDeviceSettings* camera)
{
    // Clearing comes first, so the previous camera's picture is gone while the request is under
    // way, and stays gone when dewarping is off.
    clearDewarpSnapshot();
    if (camera != nullptr && camera->DewarpingEnabled->getBool()) {
        requestDewarpSnapshot(camera->id->getInteger());
    }
}

void CameraStillPictures::dewarpSnapshotReceived(const TDatabaseImage* picture)
{
    if (picture == nullptr || views_.detail == nullptr) {
        return;
    }
    // An answer can arrive after the operator has selected another camera; it is dropped here and
    // snapshot_ stays as it was.
    if (picture->deviceId != cameras_.currentId()) {
        return;
    }
    snapshot_ = std::make_unique<TDatabaseImage>(*picture);
    const QImage decoded = picturesDecode(*snapshot_);
    views_.detail->showDewarpSnapshot(snapshot_.get());
    if (DewarpGraphicsView* view = views_.detail->dewarpView()) {
        if (!decoded.isNull() && decoded.height() > 0) {
            // Width over height, so 1920 x 1080 gives about 1.78. The ratio is set before
            // refreshCircle so that the circle is redrawn with the new one; an undecodable picture
            // keeps the previous ratio.
            view->setAspectRatio(static_cast<double>(decoded.width()) / decoded.height());
        }
        view->refreshCircle();
    }
}

void CameraStillPictures::clearStoredThumbnail(const std::string& uid)
{
    // Kind 3: the device configuration objects, whose thumbnails the device lists and trees show.
    QBaseConfigCtrl* devices = ConfigCtrlRegistry::instance().controller(3);
    if (devices == nullptr || uid.empty()) {
        return;
    }
    devices->setData(QString::fromStdString(uid), "thumbnail", QByteArray(), false, false);
}

// Offsets are measured from half the height or width, in percent of that side. For 1920 x 1080,
// radius 486 gives (486 - 540) / 10.8 = -5, centerY 594 gives 5 and centerX 864 gives (864 - 960)
// / 19.2 = -5. Truncation drops the half pixel of an odd side. Both sides must be non-zero, as
// they are divisors.
std::array<double, 3> CameraStillPictures::circlePercent(int radius, int centerX, int centerY, int width, int height)
{
    const double h = height;
    const double w = width;
    return {std::trunc(radius - 0.5 * h) / (h / 100), std::trunc(centerY - 0.5 * h) / (h / 100),
            std::trunc(centerX - 0.5 * w) / (w / 100)};
}

void CameraStillPictures::detectDewarpCircle()
{
    if (views_.detail == nullptr || !snapshot_) {
        return;
    }
    DewarpGraphicsView* view = views_.detail->dewarpView();
    const QImage image = picturesDecode(*snapshot_);
    FisheyeCircleDetector detector;
    bool found = false;
    if (!image.isNull()) {
        // The bitmap only points at the pixels of image, which must stay alive and unchanged until
        // detect returns.
        found = detector.detect(FisheyeBitmap{image.constBits(), image.width(), image.height(),
                                              static_cast<int>(image.bytesPerLine()), FisheyeBitmap::Bgra32});
    }
    // A failed detection leaves the operator's circle where it is instead of moving it to a guess.
    if (!found || view == nullptr) {
        // Also reached when the snapshot cannot be decoded or the form has no dewarping view;
        // without any snapshot the method returns earlier, with no notice.
        views_.detail->showNotice(kNoCircleNotice);
        return;
    }
    const std::array<double, 3> percent =
        circlePercent(detector.radius, detector.centerX, detector.centerY, image.width(), image.height());
    view->placeCirclePercent(percent[0], percent[1], percent[2]);
    views_.detail->showDewarpSnapshot(snapshot_.get());
}
