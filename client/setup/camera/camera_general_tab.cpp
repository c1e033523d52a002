#include "client/setup/camera/camera_general_tab.h"

#include "client/setup/camera/camera_catalogue.h"
#include "client/setup/camera/camera_general_fields.h"
#include "common/model/devices/device_settings.h"

#include "ui_setup_devices_cameras_detail_view.h"

namespace {

// The two types whose event endpoint depends on the model: only their "TCM" models have one.
bool generalTabTcmRuleApplies(const std::string& type)
{
    return type == "Hikvision" || type == "Ostrel Vuvovivi Solutions 1000/1100 series";
}

void generalTabShow(QWidget* field, QWidget* label, bool shown)
{
    field->setVisible(shown);
    label->setVisible(shown);
}

}  // namespace

CameraTabFields CameraGeneralTab::fields() const
{
    return CameraTabFields(*form_.tsGeneral, camera_general_fields::kTable);
}

void CameraGeneralTab::connectEdits(const CameraFieldEdits& edits)
{
    fields().connectEdits(edits);
}

void CameraGeneralTab::fill(const vms_common::kova_core::TDeviceSettings& camera)
{
    fields().fill(camera);
    form_.edName->setText(QString::fromStdString(camera.getDisplayName()));
    if (form_.edEventUrl->text().isEmpty() && camera.CameraType->getText() == "Ostrel Moldrin") {
        form_.edEventUrl->setText(QStringLiteral("/SendAlarmData"));
    }
}

void CameraGeneralTab::write(CameraDetailValues& values) const
{
    fields().read(values);
}

void CameraGeneralTab::applyCapabilities(const CameraCapabilityLists& lists, const std::string& type,
                                         const std::string& model)
{
    Ui_SetupDevicesCamerasDetailView_& f = form_;
    const auto offers = [&type](const kova::StringList& list) { return list.indexOf(type) >= 0; };
    generalTabShow(f.edStreamPort, f.laStreamPort, offers(lists.streamPortDeviceTypes));
    generalTabShow(f.edRtspPort, f.laRtspPort, offers(lists.rtspPortDeviceTypes));
    generalTabShow(f.edChannel, f.laChannel, offers(lists.channelDeviceTypes));
    generalTabShow(f.edStreamProfile, f.laStreamProfile, offers(lists.streamProfileDeviceTypes));
    generalTabShow(f.cbCodec, f.laCodec, offers(lists.codecDeviceTypes));
    generalTabShow(f.cxUseHttps, f.laUseHttps, offers(lists.httpsDeviceTypes));
    const bool tcmRule = generalTabTcmRuleApplies(type);
    const bool tcmModel = QString::fromStdString(model).contains(QStringLiteral("tcm"), Qt::CaseInsensitive);
    generalTabShow(f.edEventAddress, f.laEventAddress, tcmRule ? tcmModel : offers(lists.eventAddressDeviceTypes));
    generalTabShow(f.edEventPort, f.laEventPort, tcmRule ? tcmModel : offers(lists.eventPortDeviceTypes));
    generalTabShow(f.edEventUrl, f.laEventUrl, offers(lists.eventUrlDeviceTypes));
    if (f.edEventUrl->text().isEmpty() && type == "Ostrel Moldrin") {
        f.edEventUrl->setText(QStringLiteral("/SendAlarmData"));
    }
}

void CameraGeneralTab::applyDefaultPorts(const std::string& type)
{
    Ui_SetupDevicesCamerasDetailView_& f = form_;
    if (type == "Kova") {
        f.edPort->setText(QStringLiteral("51410"));
        f.edStreamPort->setText(QStringLiteral("51411"));
    } else if (type == "Ryx") {
        f.edPort->setText(QStringLiteral("80"));
        f.edStreamPort->setText(QStringLiteral("8008"));
    } else if (type == "Verint") {
        f.edPort->setText(QStringLiteral("5510"));
    } else if (type == "RTSP" || type == "Axis Audio") {
        f.edPort->setText(QStringLiteral("554"));
    } else if (type == "Pelmar Megapixel") {
        f.edEventPort->setText(QStringLiteral("5656"));
    } else if (type == "Tattile") {
        f.edPort->setText(QStringLiteral("31000"));
    } else {
        // "Acti" and "Opgal" among them.
        f.edPort->setText(QStringLiteral("80"));
        f.edStreamPort->setText(QStringLiteral("80"));
    }
    f.edRtspPort->setText(QStringLiteral("554"));
}
