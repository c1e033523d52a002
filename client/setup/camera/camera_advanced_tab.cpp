#include "client/setup/camera/camera_advanced_tab.h"

#include "client/setup/camera/camera_advanced_fields.h"
#include "common/model/devices/device_settings.h"

#include "ui_camera_advanced_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <QBoxLayout>
#include <QFrame>

#include <utility>

CameraAdvancedTab::CameraAdvancedTab(Ui_SetupDevicesCamerasDetailView_& form)
    : page_(form), own_(std::make_unique<Ui_CameraAdvancedTabForm>()), frame_(new QFrame(form.frSettings))
{
    own_->setupUi(frame_);
    // Above the spacer that keeps the settings at the top of the page.
    static_cast<QBoxLayout*>(form.frSettings->layout())->insertWidget(0, frame_);
}

CameraAdvancedTab::~CameraAdvancedTab() = default;

CameraTabFields CameraAdvancedTab::fields() const
{
    return CameraTabFields(*page_.tsAdvanced, camera_advanced_fields::kTable);
}

void CameraAdvancedTab::connectEdits(const Edited& edited)
{
    // Before the rows' reports: the box turned off is reported before the one turned on.
    for (const auto& [box, other] : {std::pair(own_->cxRTSPOverTCP, own_->cxRTSPOverHTTPS),
                                     std::pair(own_->cxRTSPOverHTTPS, own_->cxRTSPOverTCP)}) {
        QObject::connect(box, &QCheckBox::toggled, box, [other = other](bool checked) {
            if (checked && other->isChecked()) {
                other->setChecked(false);
            }
        });
    }
    fields().connectEdits({edited, {}, {}});
}

void CameraAdvancedTab::fill(const vms_common::kova_core::TDeviceSettings& camera)
{
    fields().fill(camera);
    const bool audioDevice = camera.CameraType->getText() == "Axis Audio";
    if (audioDevice) {
        own_->cxAudio->setChecked(true);
    }
    own_->cxAudio->setEnabled(!audioDevice);
}

void CameraAdvancedTab::write(CameraDetailValues& values) const
{
    fields().read(values);
}

void CameraAdvancedTab::retranslate()
{
    own_->retranslateUi(frame_);
}
