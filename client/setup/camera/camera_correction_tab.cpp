#include "client/setup/camera/camera_correction_tab.h"

#include "client/setup/camera/camera_correction_fields.h"
#include "client/setup/camera/camera_setup_views.h"
#include "common/base/streams/memory_stream.h"
#include "common/model/devices/device_settings.h"

#include "ui_setup_devices_cameras_detail_view.h"

#include <QPixmap>

#include <cmath>
#include <utility>

using vms_common::kova_core::TDeviceSettings;

CameraCorrectionTab::CameraCorrectionTab(Ui_SetupDevicesCamerasDetailView_& form) : form_(form)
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
    perspective_.setParent(form_.frDistortionCorrection);
    perspective_.resize(form_.frDistortionCorrection->size());
    perspective_.init();
    for (QSlider* slider : {form_.hsDistortionCorrection, form_.hsZoomCorrection}) {
        connect(slider, &QSlider::valueChanged, this, [report, slider] { report(slider); });
    }
    fields().connectEdits({report, {}, {}});
    connect(form_.cbPerspective, &QAbstractButton::clicked, this, [this] { applyEnabled(); });
    connect(form_.btResetPerspective, &QAbstractButton::clicked, this, [this, report] {
        perspective_.setPerspective(QPolygonF(QVector<QPointF>{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}));
        report(form_.btResetPerspective);
    });
}

CameraTabFields CameraCorrectionTab::fields() const
{
    return CameraTabFields(*form_.tsDistortionCorrection, camera_correction_fields::kTable);
}

void CameraCorrectionTab::fill(const TDeviceSettings& c)
{
    fields().fill(c);
    form_.hsDistortionCorrection->setValue(
        static_cast<int>(std::lround(c.DistortionCoefficient->getFloat() / -0.000001)));
    form_.hsZoomCorrection->setValue(static_cast<int>(c.PerspectiveCorrectionZoom->getFloat() * 100.0F));
    perspective_.setPerspective(
        QPolygonF(QVector<QPointF>{{c.PerspectiveCorrectionX1->getFloat(), c.PerspectiveCorrectionY1->getFloat()},
                                   {c.PerspectiveCorrectionX2->getFloat(), c.PerspectiveCorrectionY2->getFloat()},
                                   {c.PerspectiveCorrectionX3->getFloat(), c.PerspectiveCorrectionY3->getFloat()},
                                   {c.PerspectiveCorrectionX4->getFloat(), c.PerspectiveCorrectionY4->getFloat()}}));
}

void CameraCorrectionTab::clear()
{
    form_.hsDistortionCorrection->setValue(10);
    form_.hsZoomCorrection->setValue(0);
    form_.sbFrameWidth->setValue(0);
    form_.sbFrameHeight->setValue(0);
}

void CameraCorrectionTab::applyEnabled()
{
    const bool on = form_.cbPerspective->isChecked();
    form_.frPerspectiveSettings->setEnabled(on);
    form_.frPreviewImage->setEnabled(on);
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
    v.distortionSlider = form_.hsDistortionCorrection->value();
    v.zoomSlider = form_.hsZoomCorrection->value();
    fields().read(v);
    const QPolygonF corners = perspective_.getPerspective();
    for (int i = 0; i < 4 && i < corners.size(); ++i) {
        v.perspectiveCorners[2 * static_cast<size_t>(i)] = corners[i].x();
        v.perspectiveCorners[2 * static_cast<size_t>(i) + 1] = corners[i].y();
    }
}
