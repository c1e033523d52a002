#include "client/setup/camera/camera_dewarp_tab.h"

#include "client/setup/camera/camera_dewarp_fields.h"
#include "client/setup/camera/camera_setup_views.h"
#include "client/setup/camera/camera_tab_form.h"
#include "client/setup/camera/dewarp_graphics_view.h"
#include "client/widgets/graphics/region_items.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "common/base/streams/memory_stream.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"

#include "ui_camera_dewarp_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <QCoreApplication>

CameraDewarpTab::CameraDewarpTab(Ui_SetupDevicesCamerasDetailView_& form, CameraDetailCall call)
    : own_(std::make_unique<Ui_CameraDewarpTabForm>()),
      // Below the preview with its pad, and its line.
      frame_(placeCameraTabForm(*own_, *form.tsDewarp, 2)), call_(std::move(call)),
      snapshotViewer_(std::make_unique<TDatabaseImageViewer>())
{
    connect(own_->detectDewarpCircel, &QAbstractButton::clicked, this,
            [this] { call_("detectDewarpCircle", [](ICameraDetailHandler& h) { h.detectDewarpCircle(); }); });
}

CameraDewarpTab::~CameraDewarpTab() = default;

void CameraDewarpTab::initCircle(std::function<void()> edited)
{
    own_->gvDewarpImage->setChangedCallback(std::move(edited));
    own_->gvDewarpImage->init();
    snapshotViewer_->setParentWidget(own_->gvDewarpImage->innerWidget());
}

CameraTabFields CameraDewarpTab::fields() const
{
    return CameraTabFields(*frame_, camera_dewarp_fields::kTable);
}

void CameraDewarpTab::connectEdits(const std::function<void(QObject* source)>& edited)
{
    // The algorithm's own settings page and circle follow the choice before the choice is reported.
    connect(own_->cbDewarpAlgorithm, QOverload<int>::of(&QComboBox::activated), this, [this] { applyAlgorithm(); });
    fields().connectEdits({edited, {}, {}});
    QComboBox* location = own_->cbDewarpLocation;
    connect(location, QOverload<int>::of(&QComboBox::activated), this, [edited, location] { edited(location); });
}

void CameraDewarpTab::fillChoices(const std::vector<std::string>& lenses)
{
    QComboBox* locations = own_->cbDewarpLocation;
    locations->clear();
    for (const char* location : {"Ceiling", "Floor", "Wall"}) {
        locations->addItem(QCoreApplication::translate("SetupDevicesCamerasDetailView_", location),
                           QString::fromLatin1(location));
    }
    own_->cbDewarpLensType->clear();
    for (const std::string& lens : lenses) {
        own_->cbDewarpLensType->addItem(QString::fromStdString(lens));
    }
}

void CameraDewarpTab::placeCircle(const vms_common::kova_core::TDeviceSettings& camera)
{
    own_->gvDewarpImage->placeCircle(camera.DewarpingRadiusCompensation->getInteger(),
                                     camera.DewarpingCenterOffsetX->getInteger(),
                                     camera.DewarpingCenterOffsetY->getInteger(), false);
}

void CameraDewarpTab::fill(const vms_common::kova_core::TDeviceSettings& camera)
{
    fields().fill(camera);
    own_->cbDewarpLocation->setCurrentIndex(
        own_->cbDewarpLocation->findData(QString::fromStdString(camera.DewarpingLocation->getText()), Qt::UserRole,
                                         Qt::MatchExactly | Qt::MatchCaseSensitive));
    DewarpGraphicsView& circle = *own_->gvDewarpImage;
    circle.width = camera.DewarpingWidth->getInteger();
    circle.height = camera.DewarpingHeight->getInteger();
    circle.radiusCompensation = camera.DewarpingRadiusCompensation->getInteger();
    circle.centerOffsetX = camera.DewarpingCenterOffsetX->getInteger();
    circle.centerOffsetY = camera.DewarpingCenterOffsetY->getInteger();
    applyAlgorithm();
}

void CameraDewarpTab::clear()
{
    for (QComboBox* box : {own_->cbDewarpAlgorithm, own_->cbDewarpLensType, own_->cbDewarpLocation}) {
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    }
    own_->gvDewarpImage->resetCircle();
}

void CameraDewarpTab::applyAlgorithm()
{
    const int index = own_->cbDewarpAlgorithm->currentIndex();
    if (index >= 0 && index < own_->swDewarpType->count()) {
        own_->swDewarpType->setCurrentIndex(index);
    }
    showCircle(true);
}

void CameraDewarpTab::write(CameraDetailValues& v) const
{
    v.dewarpRadiusCompensation = own_->gvDewarpImage->radiusCompensation;
    fields().read(v);
    v.dewarpLocation = own_->cbDewarpLocation->currentData().toString().toStdString();
    v.dewarpCenterOffsetX = own_->gvDewarpImage->centerOffsetX;
    v.dewarpCenterOffsetY = own_->gvDewarpImage->centerOffsetY;
    v.dewarpWidth = own_->gvDewarpImage->width;
    v.dewarpHeight = own_->gvDewarpImage->height;
}

void CameraDewarpTab::showCircle(bool show)
{
    DewarpGraphicsView* view = own_->gvDewarpImage;
    if (view->circle() == nullptr) {
        return;
    }
    view->circle()->setVisible(show && own_->cbDewarpAlgorithm->currentText() == QStringLiteral("Ryx"));
}

DewarpGraphicsView* CameraDewarpTab::view()
{
    return own_->gvDewarpImage;
}

void CameraDewarpTab::showSnapshot(const vms_common::kova_core::TDatabaseImage* picture)
{
    if (picture == nullptr || !picture->hasData()) {
        snapshotViewer_->clearData();
        snapshotViewer_->showText();
        showCircle(false);
        frame_->setEnabled(false);
        return;
    }
    const TRyxMemoryStream& bytes = picture->jpegData();
    snapshotViewer_->setJpegData(bytes.memory(), static_cast<int32_t>(bytes.size()));
    snapshotViewer_->showImage();
    if (picture->height > 0) {
        own_->gvDewarpImage->setAspectRatio(static_cast<double>(picture->width) / picture->height);
    }
    frame_->setEnabled(true);
    showCircle(true);
}

void CameraDewarpTab::retranslate()
{
    own_->retranslateUi(frame_);
}
