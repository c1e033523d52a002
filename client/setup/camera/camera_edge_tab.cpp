#include "client/setup/camera/camera_edge_tab.h"

#include "client/setup/camera/camera_edge_fields.h"
#include "common/model/devices/device_settings.h"

#include "ui_camera_edge_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <QBoxLayout>
#include <QFrame>

CameraEdgeTab::CameraEdgeTab(Ui_SetupDevicesCamerasDetailView_& form)
    : page_(form), own_(std::make_unique<Ui_CameraEdgeTabForm>()), frame_(new QFrame(form.frEdgeSettings))
{
    own_->setupUi(frame_);
    // Above the spacer that keeps the settings at the top of the page.
    static_cast<QBoxLayout*>(form.frEdgeSettings->layout())->insertWidget(0, frame_);
}

CameraEdgeTab::~CameraEdgeTab() = default;

CameraTabFields CameraEdgeTab::fields() const
{
    return CameraTabFields(*page_.tsOnvifEdge, camera_edge_fields::kTable);
}

void CameraEdgeTab::fill(const vms_common::kova_core::TDeviceSettings& camera)
{
    fields().fill(camera);
}

void CameraEdgeTab::connectEdits(const Edited& edited)
{
    fields().connectEdits({edited, {}, {}});
}

void CameraEdgeTab::clear()
{
    // 120 lies above the field's range of 0 to 99; the box keeps 99.
    own_->sbOnvifEdgeTriggerTime->setValue(120);
    own_->sbOnvifEdgeSyncSpeed->setValue(1.0);
}

void CameraEdgeTab::switchOff()
{
    own_->cxOnvifEdgeActive->setChecked(false);
}

void CameraEdgeTab::applyEnabled()
{
    const bool active = own_->cxOnvifEdgeActive->isChecked();
    for (QWidget* widget :
         {static_cast<QWidget*>(own_->cxOnvifConnectionlostOnly), static_cast<QWidget*>(own_->cxOnvifEdgeAutoSync),
          static_cast<QWidget*>(own_->sbOnvifEdgeTriggerTime), static_cast<QWidget*>(own_->sbOnvifEdgeSyncSpeed)}) {
        widget->setEnabled(active);
    }
}

void CameraEdgeTab::write(CameraDetailValues& values) const
{
    fields().read(values);
}

void CameraEdgeTab::retranslate()
{
    own_->retranslateUi(frame_);
}
