#include "client/setup/camera/camera_general_tab.h"

#include "client/setup/camera/camera_catalogue.h"
#include "client/setup/camera/camera_general_fields.h"
#include "client/setup/camera/camera_tab_form.h"
#include "common/model/devices/device_settings.h"

#include "ui_camera_general_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <utility>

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

const char* const kGeneralTabNoValue = "-";

}  // namespace

CameraGeneralTab::CameraGeneralTab(Ui_SetupDevicesCamerasDetailView_& form, CameraDetailCall call, TypeShown typeShown)
    : own_(std::make_unique<Ui_CameraGeneralTabForm>()),
      // Below the live image and its line.
      frame_(placeCameraTabForm(*own_, *form.frGeneral, 2)), call_(std::move(call)), typeShown_(std::move(typeShown))
{
    QObject::connect(own_->btDeviceSettings, &QAbstractButton::clicked, frame_,
                     [this] { call_("openDeviceSettings", [](ICameraDetailHandler& h) { h.openDeviceSettings(); }); });
    QObject::connect(own_->cbDeviceType, QOverload<int>::of(&QComboBox::currentIndexChanged), frame_, [this] {
        const std::string type = deviceType();
        if (type == "Grundig") {
            own_->cbCodec->setCurrentIndex(4);
        }
        if (typeShown_) {
            typeShown_(type);
        }
    });
}

CameraGeneralTab::~CameraGeneralTab() = default;

CameraTabFields CameraGeneralTab::fields() const
{
    return CameraTabFields(*frame_, camera_general_fields::kTable);
}

void CameraGeneralTab::connectEdits(const CameraFieldEdits& edits, std::function<void()> addressTyped)
{
    fields().connectEdits(edits);
    QComboBox* type = own_->cbDeviceType;
    const auto edited = edits.edited;
    QObject::connect(type, QOverload<int>::of(&QComboBox::activated), type, [edited, type] { edited(type); });
    for (QLineEdit* edit : {static_cast<QLineEdit*>(own_->edAddress), static_cast<QLineEdit*>(own_->edEventAddress)}) {
        QObject::connect(edit, &QLineEdit::textEdited, edit, [addressTyped] { addressTyped(); });
    }
}

void CameraGeneralTab::addDeviceType(const QString& type)
{
    own_->cbDeviceType->addItem(type);
}

void CameraGeneralTab::fillLocations(const std::vector<std::string>& locations)
{
    own_->cbLocation->clear();
    for (const std::string& location : locations) {
        own_->cbLocation->addItem(QString::fromStdString(location));
    }
}

void CameraGeneralTab::fillDeviceType(const std::string& type)
{
    QComboBox* box = own_->cbDeviceType;
    const QString typeText = QString::fromStdString(type);
    int typeIndex = box->findText(typeText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    for (int i = box->count() - 1; i >= 0; --i) {
        if (box->itemData(i).toBool() && i != typeIndex) {
            box->removeItem(i);
        }
    }
    typeIndex = box->findText(typeText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (typeIndex < 0 && !type.empty()) {
        box->addItem(typeText, true);
        typeIndex = box->count() - 1;
    }
    box->setCurrentIndex(typeIndex >= 0 ? typeIndex : (box->count() > 0 ? 0 : -1));
}

void CameraGeneralTab::fill(const vms_common::kova_core::TDeviceSettings& camera)
{
    Ui_CameraGeneralTabForm& f = *own_;
    f.laDeviceIdValue->setText(QString::number(camera.id->getInteger()));
    const std::string brand = camera.DeviceBrand->getText();
    const std::string model = camera.DeviceModel->getText();
    f.laBrandDescription->setText(QString::fromStdString(brand.empty() ? kGeneralTabNoValue : brand));
    f.laModelDescription->setText(QString::fromStdString(model.empty() ? kGeneralTabNoValue : model));
    f.laAddressIsValid->hide();
    fillDeviceType(camera.CameraType->getText());
    fields().fill(camera);
    f.edName->setText(QString::fromStdString(camera.getDisplayName()));
    if (f.edEventUrl->text().isEmpty() && camera.CameraType->getText() == "Ostrel Moldrin") {
        f.edEventUrl->setText(QStringLiteral("/SendAlarmData"));
    }
}

void CameraGeneralTab::clear()
{
    Ui_CameraGeneralTabForm& f = *own_;
    for (QLabel* label : {f.laDeviceIdValue, f.laBrandDescription, f.laModelDescription}) {
        label->setText(QString::fromLatin1(kGeneralTabNoValue));
    }
    for (QLineEdit* edit :
         {static_cast<QLineEdit*>(f.edName), static_cast<QLineEdit*>(f.edAddress), static_cast<QLineEdit*>(f.edPort),
          static_cast<QLineEdit*>(f.edUserName), static_cast<QLineEdit*>(f.edPassword),
          static_cast<QLineEdit*>(f.edStreamPort), static_cast<QLineEdit*>(f.edRtspPort),
          static_cast<QLineEdit*>(f.edStreamProfile), static_cast<QLineEdit*>(f.edChannel),
          static_cast<QLineEdit*>(f.edMaxStorage), static_cast<QLineEdit*>(f.edEventAddress),
          static_cast<QLineEdit*>(f.edEventPort), static_cast<QLineEdit*>(f.edEventUrl)}) {
        edit->clear();
    }
    f.laAddressIsValid->hide();
    f.cbLocation->clear();
    for (QComboBox* box : {f.cbDeviceType, f.cbAngle}) {
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    }
    f.cbCodec->setCurrentIndex(4);
    f.cbLocation->setCurrentIndex(-1);
}

void CameraGeneralTab::write(CameraDetailValues& values) const
{
    fields().read(values);
    values.streamPortShown = !own_->edStreamPort->isHidden();
    values.rtspPortShown = !own_->edRtspPort->isHidden();
    values.eventPortShown = !own_->edEventPort->isHidden();
}

std::string CameraGeneralTab::deviceType() const
{
    return own_->cbDeviceType->currentText().toStdString();
}

std::string CameraGeneralTab::brand() const
{
    return own_->laBrandDescription->text().toStdString();
}

std::string CameraGeneralTab::model() const
{
    return own_->laModelDescription->text().toStdString();
}

QLineEdit* CameraGeneralTab::fieldEdit(CameraField field) const
{
    const Ui_CameraGeneralTabForm& f = *own_;
    switch (field) {
    case CameraField::name:
        return f.edName;
    case CameraField::address:
        return f.edAddress;
    case CameraField::userName:
        return f.edUserName;
    case CameraField::password:
        return f.edPassword;
    case CameraField::port:
        return f.edPort;
    case CameraField::maxStorage:
        return f.edMaxStorage;
    case CameraField::location:
        return f.cbLocation->lineEdit();
    case CameraField::channel:
        return f.edChannel;
    case CameraField::streamPort:
        return f.edStreamPort;
    case CameraField::rtspPort:
        return f.edRtspPort;
    case CameraField::streamProfile:
        return f.edStreamProfile;
    case CameraField::eventAddress:
        return f.edEventAddress;
    case CameraField::eventPort:
        return f.edEventPort;
    case CameraField::eventUrl:
        return f.edEventUrl;
    case CameraField::domeAddress:
    case CameraField::homePresetTimeout:
        break;
    }
    return nullptr;
}

void CameraGeneralTab::showAddressReason(const QString& reason)
{
    // The form's own label, with the words the controller gives ("Address is invalid").
    if (!reason.isEmpty()) {
        own_->laAddressIsValid->setText(reason);
    }
    own_->laAddressIsValid->setVisible(!reason.isEmpty());
}

void CameraGeneralTab::setAddressInvalidShown(bool shown)
{
    own_->laAddressIsValid->setVisible(shown);
}

void CameraGeneralTab::clearHidden()
{
    Ui_CameraGeneralTabForm& f = *own_;
    for (QLineEdit* edit : {static_cast<QLineEdit*>(f.edStreamPort), static_cast<QLineEdit*>(f.edRtspPort),
                            static_cast<QLineEdit*>(f.edStreamProfile)}) {
        if (edit->isHidden()) {
            edit->clear();
        }
    }
    if (f.cxUseHttps->isHidden()) {
        f.cxUseHttps->setChecked(false);
    }
}

void CameraGeneralTab::retranslate()
{
    own_->retranslateUi(frame_);
}

void CameraGeneralTab::applyCapabilities(const CameraCapabilityLists& lists, const std::string& type,
                                         const std::string& model)
{
    Ui_CameraGeneralTabForm& f = *own_;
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
    Ui_CameraGeneralTabForm& f = *own_;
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
