#include "client/setup/devices/camera_edge_tab.h"

#include "client/setup/camera/camera_edge_fields.h"
#include "common/model/devices/device_settings.h"

#include "ui_setup_devices_cameras_detail_view.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <utility>

namespace {

template <typename Widget, typename Field>
Widget* edgeWidget(const Ui_SetupDevicesCamerasDetailView_& form, const Field& field)
{
    return form.tsOnvifEdge->findChild<Widget*>(QString::fromLatin1(field.widget));
}

}  // namespace

void CameraEdgeTab::fill(const vms_common::kova_core::TDeviceSettings& camera)
{
    for (const CameraSwitchField& field : camera_edge_fields::kSwitches) {
        if (auto* box = edgeWidget<QAbstractButton>(form_, field)) {
            box->setChecked((camera.*field.parameter)->getBool());
        }
    }
    for (const CameraWholeField& field : camera_edge_fields::kWholeNumbers) {
        if (auto* box = edgeWidget<QSpinBox>(form_, field)) {
            box->setValue((camera.*field.parameter)->getInteger());
        }
    }
    for (const CameraRealField& field : camera_edge_fields::kReals) {
        if (auto* box = edgeWidget<QDoubleSpinBox>(form_, field)) {
            box->setValue((camera.*field.parameter)->getFloat());
        }
    }
}

void CameraEdgeTab::connectEdits(const Edited& edited)
{
    for (const CameraSwitchField& field : camera_edge_fields::kSwitches) {
        if (auto* box = edgeWidget<QAbstractButton>(form_, field)) {
            QObject::connect(box, &QAbstractButton::toggled, box, [edited, box] { edited(box); });
        }
    }
    for (const CameraWholeField& field : camera_edge_fields::kWholeNumbers) {
        if (auto* box = edgeWidget<QSpinBox>(form_, field)) {
            QObject::connect(box, QOverload<int>::of(&QSpinBox::valueChanged), box, [edited, box] { edited(box); });
        }
    }
    for (const CameraRealField& field : camera_edge_fields::kReals) {
        if (auto* box = edgeWidget<QDoubleSpinBox>(form_, field)) {
            QObject::connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), box,
                             [edited, box] { edited(box); });
        }
    }
}

void CameraEdgeTab::clear()
{
    // 120 lies above the field's range of 0 to 99; the box keeps 99.
    form_.sbOnvifEdgeTriggerTime->setValue(120);
    form_.sbOnvifEdgeSyncSpeed->setValue(1.0);
}

void CameraEdgeTab::switchOff()
{
    form_.cxOnvifEdgeActive->setChecked(false);
}

void CameraEdgeTab::applyEnabled()
{
    const bool active = form_.cxOnvifEdgeActive->isChecked();
    for (QWidget* widget :
         {static_cast<QWidget*>(form_.cxOnvifConnectionlostOnly), static_cast<QWidget*>(form_.cxOnvifEdgeAutoSync),
          static_cast<QWidget*>(form_.sbOnvifEdgeTriggerTime), static_cast<QWidget*>(form_.sbOnvifEdgeSyncSpeed)}) {
        widget->setEnabled(active);
    }
}

void CameraEdgeTab::write(CameraDetailValues& values) const
{
    for (const CameraSwitchField& field : camera_edge_fields::kSwitches) {
        if (const auto* box = edgeWidget<QAbstractButton>(form_, field)) {
            values.*field.value = box->isChecked();
        }
    }
    for (const CameraWholeField& field : camera_edge_fields::kWholeNumbers) {
        if (const auto* box = edgeWidget<QSpinBox>(form_, field)) {
            values.*field.value = box->value();
        }
    }
    for (const CameraRealField& field : camera_edge_fields::kReals) {
        if (const auto* box = edgeWidget<QDoubleSpinBox>(form_, field)) {
            values.*field.value = box->value();
        }
    }
}
