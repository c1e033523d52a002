#include "client/setup/camera/camera_correction_tab.h"

#include "client/setup/camera/camera_correction_fields.h"
#include "client/setup/camera/camera_setup_views.h"
#include "client/setup/camera/camera_tab_form.h"
#include "common/base/streams/memory_stream.h"
#include "common/model/devices/device_settings.h"

#include "ui_camera_correction_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <QPixmap>

#include <cmath>
#include <utility>

using vms_common::kova_core::TDeviceSettings;

CameraCorrectionTab::CameraCorrectionTab(Ui_SetupDevicesCamerasDetailView_& form)
    : own_(std::make_unique<Ui_CameraCorrectionTabForm>()),
      // Below the preview and its line.
      frame_(placeCameraTabForm(*own_, *form.frame, 2))
{
}

CameraCorrectionTab::~CameraCorrectionTab()
{
    // The shape's view is a member: out of the page before the page deletes its children.
    perspective_.setParent(nullptr);
}

void CameraCorrectionTab::init(Edited edited)
{
    edited_ = std::move(edited);
    const auto report = [this](QObject* source) {
        if (edited_) {
            edited_(source);
        }
    };
    connect(&perspective_, &PlavikPerspectiveView::changed, this, [this, report] { report(&perspective_); });
    perspective_.setParent(own_->frDistortionCorrection);
    perspective_.resize(own_->frDistortionCorrection->size());
    perspective_.init();
    for (QSlider* slider : {own_->hsDistortionCorrection, own_->hsZoomCorrection}) {
        connect(slider, &QSlider::valueChanged, this, [report, slider] { report(slider); });
    }
    fields().connectEdits({report, {}, {}});
    connect(own_->cbPerspective, &QAbstractButton::clicked, this, [this] { applyEnabled(); });
    connect(own_->btResetPerspective, &QAbstractButton::clicked, this, [this, report] {
        perspective_.setPerspective(QPolygonF(QVector<QPointF>{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}));
        report(own_->btResetPerspective);
    });
}

CameraTabFields CameraCorrectionTab::fields() const
{
    return CameraTabFields(*frame_, camera_correction_fields::kTable);
}

void CameraCorrectionTab::fill(const TDeviceSettings& c)
{
    fields().fill(c);
    own_->hsDistortionCorrection->setValue(
        static_cast<int>(std::lround(c.DistortionCoefficient->getFloat() / -0.000001)));
    own_->hsZoomCorrection->setValue(static_cast<int>(c.PerspectiveCorrectionZoom->getFloat() * 100.0F));
    perspective_.setPerspective(
        QPolygonF(QVector<QPointF>{{c.PerspectiveCorrectionX1->getFloat(), c.PerspectiveCorrectionY1->getFloat()},
                                   {c.PerspectiveCorrectionX2->getFloat(), c.PerspectiveCorrectionY2->getFloat()},
                                   {c.PerspectiveCorrectionX3->getFloat(), c.PerspectiveCorrectionY3->getFloat()},
                                   {c.PerspectiveCorrectionX4->getFloat(), c.PerspectiveCorrectionY4->getFloat()}}));
}

void CameraCorrectionTab::clear()
{
    own_->hsDistortionCorrection->setValue(10);
    own_->hsZoomCorrection->setValue(0);
    own_->sbFrameWidth->setValue(0);
    own_->sbFrameHeight->setValue(0);
}

void CameraCorrectionTab::applyEnabled()
{
    const bool on = own_->cbPerspective->isChecked();
    own_->frPerspectiveSettings->setEnabled(on);
    own_->frPreviewImage->setEnabled(on);
    perspective_.setPerspectiveEnabled(on);
}

void CameraCorrectionTab::showPicture(const TRyxMemoryStream& encoded)
{
    QPixmap pixmap;
    if (pixmap.loadFromData(reinterpret_cast<const uchar*>(encoded.memory()), static_cast<uint>(encoded.size()))) {
        perspective_.setImage(pixmap);
    }
}

void CameraCorrectionTab::write(CameraDetailValues& v) const
{
    v.distortionSlider = own_->hsDistortionCorrection->value();
    v.zoomSlider = own_->hsZoomCorrection->value();
    fields().read(v);
    const QPolygonF corners = perspective_.getPerspective();
    for (int i = 0; i < 4 && i < corners.size(); ++i) {
        v.perspectiveCorners[2 * static_cast<size_t>(i)] = corners[i].x();
        v.perspectiveCorners[2 * static_cast<size_t>(i) + 1] = corners[i].y();
    }
}

void CameraCorrectionTab::retranslate()
{
    own_->retranslateUi(frame_);
}
