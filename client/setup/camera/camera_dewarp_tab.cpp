#include "client/setup/camera/camera_dewarp_tab.h"

#include "client/setup/camera/camera_dewarp_fields.h"
#include "client/setup/camera/camera_setup_views.h"
#include "client/setup/camera/dewarp_graphics_view.h"
#include "client/widgets/graphics/region_items.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "common/base/streams/memory_stream.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"

#include "ui_setup_devices_cameras_detail_view.h"

#include <QCoreApplication>

CameraDewarpTab::CameraDewarpTab(Ui_SetupDevicesCamerasDetailView_& form, CameraDetailCall call)
    : form_(form), call_(std::move(call)), snapshotViewer_(std::make_unique<TDatabaseImageViewer>())
{
    connect(form_.detectDewarpCircel, &QAbstractButton::clicked, this,
            [this] { call_("detectDewarpCircle", [](ICameraDetailHandler& h) { h.detectDewarpCircle(); }); });
}

CameraDewarpTab::~CameraDewarpTab() = default;

void CameraDewarpTab::initCircle(std::function<void()> edited)
{
    form_.gvDewarpImage->setChangedCallback(std::move(edited));
    form_.gvDewarpImage->init();
    snapshotViewer_->setParentWidget(form_.gvDewarpImage->innerWidget());
}

CameraTabFields CameraDewarpTab::fields() const
{
    return CameraTabFields(*form_.tsDewarp, camera_dewarp_fields::kTable);
}

void CameraDewarpTab::connectEdits(const std::function<void(QObject* source)>& edited)
{
    fields().connectEdits({edited, {}, {}});
    QComboBox* location = form_.cbDewarpLocation;
    connect(location, QOverload<int>::of(&QComboBox::activated), this, [edited, location] { edited(location); });
}

void CameraDewarpTab::fillChoices(const std::vector<std::string>& lenses)
{
    QComboBox* locations = form_.cbDewarpLocation;
    locations->clear();
    for (const char* location : {"Ceiling", "Floor", "Wall"}) {
        locations->addItem(QCoreApplication::translate("SetupDevicesCamerasDetailView_", location),
                           QString::fromLatin1(location));
    }
    form_.cbDewarpLensType->clear();
    for (const std::string& lens : lenses) {
        form_.cbDewarpLensType->addItem(QString::fromStdString(lens));
    }
}

void CameraDewarpTab::placeCircle(const vms_common::kova_core::TDeviceSettings& camera)
{
    form_.gvDewarpImage->placeCircle(camera.DewarpingRadiusCompensation->getInteger(),
                                     camera.DewarpingCenterOffsetX->getInteger(),
                                     camera.DewarpingCenterOffsetY->getInteger(), false);
}

void CameraDewarpTab::fill(const vms_common::kova_core::TDeviceSettings& camera)
{
    Ui_SetupDevicesCamerasDetailView_& f = form_;
    fields().fill(camera);
    f.cbDewarpLocation->setCurrentIndex(
        f.cbDewarpLocation->findData(QString::fromStdString(camera.DewarpingLocation->getText()), Qt::UserRole,
                                     Qt::MatchExactly | Qt::MatchCaseSensitive));
    DewarpGraphicsView& circle = *f.gvDewarpImage;
    circle.width = camera.DewarpingWidth->getInteger();
    circle.height = camera.DewarpingHeight->getInteger();
    circle.radiusCompensation = camera.DewarpingRadiusCompensation->getInteger();
    circle.centerOffsetX = camera.DewarpingCenterOffsetX->getInteger();
    circle.centerOffsetY = camera.DewarpingCenterOffsetY->getInteger();
    applyAlgorithm();
}

void CameraDewarpTab::resetCircle()
{
    form_.gvDewarpImage->resetCircle();
}

void CameraDewarpTab::applyAlgorithm()
{
    const int index = form_.cbDewarpAlgorithm->currentIndex();
    if (index >= 0 && index < form_.swDewarpType->count()) {
        form_.swDewarpType->setCurrentIndex(index);
    }
    showCircle(true);
}

void CameraDewarpTab::write(CameraDetailValues& v) const
{
    const Ui_SetupDevicesCamerasDetailView_& f = form_;
    v.dewarpRadiusCompensation = f.gvDewarpImage->radiusCompensation;
    fields().read(v);
    v.dewarpLocation = f.cbDewarpLocation->currentData().toString().toStdString();
    v.dewarpCenterOffsetX = f.gvDewarpImage->centerOffsetX;
    v.dewarpCenterOffsetY = f.gvDewarpImage->centerOffsetY;
    v.dewarpWidth = f.gvDewarpImage->width;
    v.dewarpHeight = f.gvDewarpImage->height;
}

void CameraDewarpTab::showCircle(bool show)
{
    DewarpGraphicsView* view = form_.gvDewarpImage;
    if (view->circle() == nullptr) {
        return;
    }
    view->circle()->setVisible(show && form_.cbDewarpAlgorithm->currentText() == QStringLiteral("Ryx"));
}

DewarpGraphicsView* CameraDewarpTab::view()
{
    return form_.gvDewarpImage;
}

void CameraDewarpTab::showSnapshot(const vms_common::kova_core::TDatabaseImage* picture)
{
    if (picture == nullptr || !picture->hasData()) {
        snapshotViewer_->clearData();
        snapshotViewer_->showText();
        showCircle(false);
        form_.frDewarpSettingsContainer->setEnabled(false);
        return;
    }
    const TRyxMemoryStream& bytes = picture->jpegData();
    snapshotViewer_->setJpegData(bytes.memory(), static_cast<int32_t>(bytes.size()));
    snapshotViewer_->showImage();
    if (picture->height > 0) {
        form_.gvDewarpImage->setAspectRatio(static_cast<double>(picture->width) / picture->height);
    }
    form_.frDewarpSettingsContainer->setEnabled(true);
    showCircle(true);
}
