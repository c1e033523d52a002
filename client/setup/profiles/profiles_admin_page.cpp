#include "client/setup/profiles/profiles_admin_page.h"

#include "client/setup/delegates/camera_picker_list.h"
#include "client/views/generic/client_list_view.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/views/setup/profile_models.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/text/text_conversions.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/translator/translator.h"

#include "ui_profiles_admin_page.h"

#include <QAction>
#include <QColorDialog>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPolygonF>
#include <QShowEvent>
#include <QSignalBlocker>

#include <cmath>
#include <utility>

namespace {

const QString kProfilesNoDevice = QStringLiteral("-");
const char* const kDefaultProfileName = "Default Profile";
constexpr int kPreEventStep = 30;

ClientSortFilterProxyModel* profilesDeviceProxy(ClientListView* view)
{
    return qobject_cast<ClientSortFilterProxyModel*>(view->model());
}

// The stored order (top-left, top-right, bottom-left, bottom-right) as the editor's polygon, which goes round
// the shape.
QPolygonF profilesPolygon(const ProfileQuadrilateral& quad)
{
    QPolygonF polygon;
    for (size_t index : {size_t{0}, size_t{1}, size_t{3}, size_t{2}}) {
        polygon << QPointF(static_cast<double>(quad[index].x), static_cast<double>(quad[index].y));
    }
    return polygon;
}

QPolygonF profilesResetPolygon()
{
    return QPolygonF({QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.9, 0.9), QPointF(0.1, 0.9)});
}

void profilesPlaceEditor(PlavikPerspectiveView& view, QWidget* frame)
{
    view.setParent(frame);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setGeometry(0, 0, frame->width(), frame->height());
    view.init();
}

int profilesRounded(double value)
{
    return static_cast<int>(std::lround(value));
}

}  // namespace

ProfilesAdminPage::ProfilesAdminPage(std::weak_ptr<vms_common::kova_core_client::ImageRequester>&& thumbnails,
                                     QWidget* parent)
    : QCustomWidget(parent), form_(std::make_unique<Ui_foProfilesAdmin>()), thermal_(*form_),
      thumbnails_(std::move(thumbnails))
{
    form_->setupUi(this);
    // The settings' status stands over the tabs it speaks of; the form's grid holds the tabs in its first row.
    settingsStatus_ = new QCustomLabel(form_->frSettings);
    settingsStatus_->setObjectName(QStringLiteral("laSettingsStatus"));
    settingsStatus_->setWordWrap(true);
    settingsStatus_->setContentsMargins(8, 4, 8, 4);
    settingsStatus_->hide();
    if (auto* grid = qobject_cast<QGridLayout*>(form_->frSettings->layout())) {
        grid->removeWidget(form_->tabWidget);
        grid->addWidget(settingsStatus_, 0, 0);
        grid->addWidget(form_->tabWidget, 1, 0);
    }
}

ProfilesAdminPage::~ProfilesAdminPage()
{
    // The editors are members: they leave their frames before the widget tree goes.
    perspectiveView_.setParent(nullptr);
    regionView_.setParent(nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Set-up

void ProfilesAdminPage::initForm()
{
    connect(&perspectiveView_, &PlavikPerspectiveView::changed, this, &ProfilesAdminPage::updateLPR);
    profilesPlaceEditor(perspectiveView_, form_->frPlavikPreviewImage);
    connect(&regionView_, &PlavikPerspectiveView::changed, this, &ProfilesAdminPage::updateSarnel);
    profilesPlaceEditor(regionView_, form_->frSarnelPreviewImage);
    form_->frPlavikUnit->hide();
    form_->frPreview->aspect16to9 = true;
    form_->tabWidget->setCurrentIndex(0);
    for (int index = 0; index < form_->tabWidget->count(); ++index) {
        form_->tabWidget->widget(index)->setEnabled(false);
    }
    resetFields();
    applyMaskButtons();
    initList();
    initDelegate();
    const QIcon clear(QStringLiteral(":/images/clear_search.png"));
    for (QAction* action : form_->searchProfiles->findChildren<QAction*>()) {
        if (action->objectName() == QLatin1String("_q_qlineeditclearaction")) {
            action->setIcon(clear);
        }
    }
    const struct {
        QCustomSlider* slider;
        void (ProfilesAdminPage::*clicked)(double);
        void (ProfilesAdminPage::*key)(int);
    } sliders[] = {
        {form_->hsFramerate, &ProfilesAdminPage::setClickedFramerate, &ProfilesAdminPage::setFramerate},
        {form_->hsStoreFactor, &ProfilesAdminPage::setClickedStoreFactor, &ProfilesAdminPage::setStoreFactor},
        {form_->hsOSDBarOpacity, &ProfilesAdminPage::setClickedOSDBarOpacity, &ProfilesAdminPage::setOSDBarOpacity},
        {form_->hsStoragePreEvent, &ProfilesAdminPage::setClickedStoragePreEvent,
         &ProfilesAdminPage::setStoragePreEvent},
        {form_->hsStoragePostEvent, &ProfilesAdminPage::setClickedStoragePostEvent,
         &ProfilesAdminPage::setStoragePostEvent},
        {form_->hsPlavikConfidence, &ProfilesAdminPage::setClickedPlavikConfidence,
         &ProfilesAdminPage::setPlavikConfidence},
        {form_->hsMivelAvgFaceSize, &ProfilesAdminPage::setClickedMivelFaceSize, &ProfilesAdminPage::setMivelFaceSize},
        {form_->hsMivelMinFaceSize, &ProfilesAdminPage::setClickedMivelFaceSize, &ProfilesAdminPage::setMivelFaceSize},
    };
    for (const auto& entry : sliders) {
        connect(entry.slider, &QCustomSlider::clicked, this, entry.clicked);
        connect(entry.slider, &QCustomSlider::keyRelease, this, entry.key);
    }
}

void ProfilesAdminPage::initList()
{
    ClientListView* list = form_->lvDevices;
    if (!prepareCameraPickerList(*list, delegate_, "ProfilesAdminPage")) {
        return;
    }
    list->setSearchPlaceholder(QCoreApplication::translate("foProfilesAdmin", "Search devices...").toStdString());
    list->addCurrentUidCallback([this](const QString& uid) { reportDevice(uid); });
}

void ProfilesAdminPage::initDelegate()
{
    prepareCameraPickerDelegate(delegate_, this, thumbnails_, "ProfilesAdminPage");
}

// ---------------------------------------------------------------------------------------------------------
// Page state

void ProfilesAdminPage::setReadOnly(bool readOnly)
{
    QCustomWidget::setReadOnly(readOnly);
    if (readOnly) {
        setEnabled(false);
    }
    setSettingsTabsEnabled(deviceEnabled_);
}

void ProfilesAdminPage::setShown(bool shown)
{
    setVisible(shown);
}

void ProfilesAdminPage::setFormEnabled(bool enabled)
{
    setEnabled(enabled && !readOnly);
}

void ProfilesAdminPage::setSettingsTabsEnabled(bool enabled)
{
    deviceEnabled_ = enabled;
    const bool on = enabled && !readOnly;
    for (int index = 0; index < form_->tabWidget->count(); ++index) {
        form_->tabWidget->widget(index)->setEnabled(on);
    }
    // The thermal page may be out of the tab widget.
    form_->tabThermal->setEnabled(on);
    if (!enabled) {
        resetFields();
    }
    applyMaskButtons();
}

void ProfilesAdminPage::setSettingsStatus(const QString& text)
{
    settingsStatus_->setText(text);
    settingsStatus_->setVisible(!text.isEmpty());
}

void ProfilesAdminPage::setFramerateRowShown(bool shown)
{
    form_->laFramerate->setVisible(shown);
    form_->frFramerate->setVisible(shown);
}

void ProfilesAdminPage::setThermalTabShown(bool shown)
{
    QTabWidget* tabs = form_->tabWidget;
    const int at = tabs->indexOf(form_->tabThermal);
    if (shown && at < 0) {
        tabs->insertTab(tabs->indexOf(form_->tabMotion) + 1, form_->tabThermal,
                        QCoreApplication::translate("foProfilesAdmin", "Thermal"));
    } else if (!shown && at >= 0) {
        tabs->removeTab(at);
    }
}

QWidget* ProfilesAdminPage::previewFrame()
{
    return form_->frPreview;
}

ProfileMaskView ProfilesAdminPage::visibleMask() const
{
    if (form_->rbMotionMaskVisible->isChecked()) {
        return ProfileMaskView::motionMask;
    }
    if (form_->rbPavroMaskVisible->isChecked()) {
        return ProfileMaskView::pavroMask;
    }
    if (form_->rbArecontWindowVisible->isChecked()) {
        return ProfileMaskView::exposureWindow;
    }
    return ProfileMaskView::none;
}

int ProfilesAdminPage::currentProfileRow() const
{
    return form_->lwProfiles->currentRow();
}

std::string ProfilesAdminPage::searchText() const
{
    return form_->searchProfiles->text().toStdString();
}

void ProfilesAdminPage::setDeviceServerFilter(const std::string& serverId)
{
    ClientListView* list = form_->lvDevices;
    ClientSortFilterProxyModel* proxy = profilesDeviceProxy(list);
    if (proxy == nullptr || proxy->sourceModel() == nullptr) {
        return;
    }
    // The whole id: a containment test would list the cameras of servers 10, 12 or 100 under server 1.
    proxy->setExactTextFilter(columnIndex(proxy->sourceModel(), std::string("ServerId")),
                              QString::fromStdString(serverId));
    list->setCurrentUid(list->firstUid());
    proxy->invalidate();
}

void ProfilesAdminPage::reportDevice(const QString& uid)
{
    if (onDeviceChosen) {
        onDeviceChosen(uid.toStdString());
    }
}

void ProfilesAdminPage::showEvent(QShowEvent* event)
{
    QCustomWidget::showEvent(event);
    vms_common::logger::guardedCall("ProfilesAdminPage::showEvent", [&] {
        ClientListView* list = form_->lvDevices;
        const QString uid = list->currentUid();
        if (uid.isEmpty() || uid == kProfilesNoDevice) {
            list->setCurrentUid(list->firstUid());
        } else {
            // The settings follow the camera each time the page comes into view.
            reportDevice(uid);
        }
    });
}

void ProfilesAdminPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QCustomWidget::changeEvent(event);
}

void ProfilesAdminPage::keyPressEvent(QKeyEvent* event)
{
    // Every key stops here; Delete and Backspace ask to delete the selected profile.
    event->accept();
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !readOnly && onProfileDeleteKey) {
        onProfileDeleteKey();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Model to view

void ProfilesAdminPage::update(const GenericModel* model)
{
    const QSignalBlocker page(this);
    const QSignalBlocker interval(form_->sbStorageInterval);
    const QSignalBlocker threshold(form_->sbMotionThreshold);
    const QSignalBlocker sensitivity(form_->sbMotionSensitivity);
    if (const auto* list = dynamic_cast<const ProfilesAdminModel*>(model)) {
        showProfiles(*list);
    } else if (const auto* settings = dynamic_cast<const ProfileDeviceSettingsModel*>(model)) {
        showSettings(*settings);
    }
}

void ProfilesAdminPage::showProfiles(const ProfilesAdminModel& model)
{
    const QSignalBlocker blocker(form_->lwProfiles);
    form_->lwProfiles->clear();
    const ryx::Translator translator;
    for (const ProfileEntry& entry : model.profiles) {
        // Only the exact name is the default profile's; another case is an operator's own name.
        const std::string shown =
            entry.name == kDefaultProfileName ? translator.translate("Settings", entry.name) : entry.name;
        form_->lwProfiles->addItem(QString::fromStdString(shown));
    }
    form_->lwProfiles->setCurrentRow(model.current);
}

void ProfilesAdminPage::showSettings(const ProfileDeviceSettingsModel& m)
{
    Ui_foProfilesAdmin& f = *form_;
    f.cxDeviceActive->setChecked(m.deviceActive);
    takeFramerates(m.framerateChoices);
    selectFramerate(m.framerateIndex);
    f.hsStoreFactor->setValue(m.storeFactor);
    f.laStoreFactorPro->setText(QString::number(f.hsStoreFactor->value()));
    f.sbAlarmTimeout->setValue(m.alarmTimeout);
    f.sbConnectionLostSendInterval->setValue(m.connectionLostSendInterval);
    f.cbCameraInfraredMode->setCurrentIndex(m.cameraInfraredMode);
    f.cbCameraExposure->setCurrentIndex(m.cameraExposure);
    windowAllowed_ = m.cameraExposure == 1;
    f.cbCameraResolution->setCurrentIndex(m.cameraResolution);
    f.cbCroppedResolution->setCurrentIndex(m.croppedResolution);
    f.cbImageQuality->setCurrentIndex(m.imageQuality);
    setOSDTextColor(QColor::fromRgb(static_cast<QRgb>(m.osdTextColor & 0xFFFFFFU)));
    f.hsOSDBarOpacity->setValue(m.osdBarOpacity);
    f.laOSDBarOpacityValue->setText(QStringLiteral("%1 %").arg(f.hsOSDBarOpacity->value()));
    f.cxMotionActive->setChecked(m.motionActive);
    f.sbMotionThreshold->setValue(static_cast<double>(m.motionThreshold));
    f.sbMotionSensitivity->setValue(m.motionSensitivity);
    f.cxSendFramesWithMotion->setChecked(m.sendFramesWithMotion);
    f.cxMotionGrid->setChecked(m.motionGrid);
    (m.motionDetectionType == 1 ? f.rbDeviceMotion : f.rbServerMotion)->setChecked(true);
    applyMotionType(m.motionDetectionType == 1);
    f.cxStorageActive->setChecked(m.storageActive);
    (m.storageMode == 1 ? f.rbStorageMotion : f.rbStorageContinuous)->setChecked(true);
    if (m.storageMode == 0) {
        f.hsStoragePreEvent->setValue(0);
        f.hsStoragePostEvent->setValue(0);
    } else {
        f.hsStoragePreEvent->setValue(m.storagePreEvent / kPreEventStep);
        f.hsStoragePostEvent->setValue(m.storagePostEvent);
    }
    on_hsStoragePreEvent_valueChanged(f.hsStoragePreEvent->value());
    on_hsStoragePostEvent_valueChanged(f.hsStoragePostEvent->value());
    applyEventSliders();
    f.sbStorageInterval->setValue(m.storageInterval);
    showAnalytics(m);
    applyCameraRows(m.deviceTypeCode);
    applyFrameEnabling();
    applyMaskButtons();
    // The shown mask must still be one the settings allow.
    if ((!m.motionActive && f.rbMotionMaskVisible->isChecked()) ||
        (!m.pavroActive && f.rbPavroMaskVisible->isChecked()) ||
        (m.cameraExposure != 1 && f.rbArecontWindowVisible->isChecked())) {
        fallBackToNoMask();
    }
}

void ProfilesAdminPage::showAnalytics(const ProfileDeviceSettingsModel& m)
{
    Ui_foProfilesAdmin& f = *form_;
    f.cxPavroActive->setChecked(m.pavroActive);
    pavroMaskAllowed_ = m.pavroActive;
    f.cxPavroUseReferenceImage->setChecked(m.pavroUseReferenceImage);
    f.cbPavroSpeed->setCurrentIndex(m.pavroSpeed);
    f.cbPavroSensitivity->setCurrentIndex(m.pavroSensitivity);

    f.cxPlavikActive->setChecked(m.plavikActive);
    // The checked button of a group cannot be unchecked alone: another mode leaves them as they are.
    if (m.plavikMode == 1) {
        f.rbPlavikRecordedFrames->setChecked(true);
    } else if (m.plavikMode == 2) {
        f.rbPlavikMacro->setChecked(true);
    } else if (m.plavikMode == 3) {
        f.rbPlavikPOS->setChecked(true);
    }
    f.hsPlavikConfidence->setValue(m.plavikConfidence);
    f.laPlavikConfidencePro->setText(QStringLiteral("%1 %").arg(f.hsPlavikConfidence->value()));
    f.sbPlavikMinCharacterSize->setValue(m.plavikMinCharacterSize);
    f.sbPlavikMaxCharacterSize->setValue(m.plavikMaxCharacterSize);
    f.sbPlavikMaxProcessTime->setValue(m.plavikMaxProcessTime);
    f.sbPlavikMatchDistance->setValue(m.plavikMatchDistance);
    f.sbPlavikLicensePlateFoundDistance->setValue(m.plavikLicensePlateFoundDistance);
    f.cxPlavikSendProcessedFrames->setChecked(m.plavikSendProcessedFrames);
    f.edPlavikCountries->setText(QString::fromStdString(m.plavikCountries));
    f.cxPlavikPerspectiveCorrection->setChecked(m.plavikPerspectiveCorrection);
    f.sbPlavikPerspectiveFrameWidth->setValue(m.plavikPerspectiveFrameWidth);
    f.sbPlavikPerspectiveFrameHeight->setValue(m.plavikPerspectiveFrameHeight);
    perspectiveView_.setPerspective(profilesPolygon(m.perspective));

    f.cxSarnelActive->setChecked(m.sarnelActive);
    regionView_.setPerspective(profilesPolygon(m.region));

    f.cxMivelActive->setChecked(m.mivelActive);
    (m.mivelUseMinimumFaceSize ? f.rbMinFaceSize : f.rbAvgFaceSize)->setChecked(true);
    applyMivelRows();
    setFaceSize(m.mivelFaceSize);

    thermal_.show(m);
}

void ProfilesAdminPage::takeFramerates(const kova::StringList& framerates)
{
    framerates_ = framerates;
    const std::vector<std::string>& lines = framerates_.lines;
    form_->hsStoreFactor->setMaximum(lines.empty() ? 0 : kova::strToIntDef(lines.back(), 0));
    form_->hsFramerate->setRange(0, lines.empty() ? 0 : static_cast<int>(lines.size()) - 1);
    const bool fixedMax = !lines.empty() && lines.front() == "Max";
    form_->hsFramerate->setEnabled(!lines.empty() && !fixedMax);
    on_hsFramerate_valueChanged(form_->hsFramerate->value());
}

void ProfilesAdminPage::selectFramerate(int index)
{
    if (index < 0 || index >= framerates_.count()) {
        return;
    }
    if (index == form_->hsFramerate->value()) {
        on_hsFramerate_valueChanged(index);
    } else {
        form_->hsFramerate->setValue(index);
        on_hsFramerate_valueChanged(index);
    }
}

void ProfilesAdminPage::setCroppingAvailable(bool available)
{
    croppingAvailable_ = available;
    applyCameraRows(cameraRowsCode_);
}

void ProfilesAdminPage::applyCameraRows(int deviceTypeCode)
{
    Ui_foProfilesAdmin& f = *form_;
    cameraRowsCode_ = deviceTypeCode;
    const bool brand = deviceTypeCode == 2;
    f.frCameraExposure->setVisible(brand);
    f.frImageQuality->setVisible(brand);
    f.frCameraResolution->setVisible(brand);
    f.frCroppedResolution->setVisible(brand && croppingAvailable_);
    f.frCameraInfraredMode->setVisible(deviceTypeCode == 10 || deviceTypeCode == 37 || deviceTypeCode == 42);
}

void ProfilesAdminPage::applyMotionType(bool deviceMotion)
{
    form_->cxSendFramesWithMotion->setEnabled(!deviceMotion);
    form_->cxMotionGrid->setEnabled(!deviceMotion);
    form_->sbMotionSensitivity->setEnabled(!deviceMotion);
    motionMaskAllowed_ = !deviceMotion;
}

void ProfilesAdminPage::applyEventSliders()
{
    const bool events = !form_->rbStorageContinuous->isChecked();
    form_->hsStoragePreEvent->setEnabled(events);
    form_->hsStoragePostEvent->setEnabled(events);
}

void ProfilesAdminPage::applyFrameEnabling()
{
    Ui_foProfilesAdmin& f = *form_;
    f.frGeneralEnabled->setEnabled(f.cxDeviceActive->isChecked());
    f.frStorageEnabled->setEnabled(f.cxStorageActive->isChecked());
    f.frMotionEnabled->setEnabled(f.cxMotionActive->isChecked());
    f.frPavroEnabled->setEnabled(f.cxPavroActive->isChecked());
    f.frMivelEnabled->setEnabled(f.cxMivelActive->isChecked());
    f.frThermalEnabled->setEnabled(f.cxThermalActive->isChecked());
    const bool plavik = f.cxPlavikActive->isChecked();
    f.frPlavikEnabled->setEnabled(plavik);
    f.frPlavikPerspectionSettings->setEnabled(plavik);
    f.frPlavikPerspectiveActive->setEnabled(plavik);
    applyPerspectiveEnabling();
    const bool sarnel = f.cxSarnelActive->isChecked();
    f.frSarnelEnabled->setEnabled(sarnel);
    f.frSarnelPreviewImage->setEnabled(sarnel);
    regionView_.setEnabled(sarnel);
    regionView_.setPerspectiveEnabled(sarnel);
}

void ProfilesAdminPage::applyPerspectiveEnabling()
{
    Ui_foProfilesAdmin& f = *form_;
    const bool on = f.cxPlavikActive->isChecked() && f.cxPlavikPerspectiveCorrection->isChecked();
    f.frPlavikPerspectiveEnabled->setEnabled(on);
    f.frPlavikPreviewImage->setEnabled(on);
    f.btResetPerspective->setEnabled(on);
    perspectiveView_.setEnabled(on);
    perspectiveView_.setPerspectiveEnabled(on);
}

void ProfilesAdminPage::applyMivelRows()
{
    form_->lMivelMinFaceSize->setVisible(form_->rbMinFaceSize->isChecked());
    form_->lMivelAvgFaceSize->setVisible(form_->rbAvgFaceSize->isChecked());
}

void ProfilesAdminPage::applyMaskButtons()
{
    Ui_foProfilesAdmin& f = *form_;
    const bool on = deviceEnabled_ && !readOnly;
    f.rbMotionMaskVisible->setEnabled(on && motionMaskAllowed_);
    f.rbPavroMaskVisible->setEnabled(on && pavroMaskAllowed_);
    f.rbArecontWindowVisible->setEnabled(on && windowAllowed_);
    f.rbNoSettingsVisible->setEnabled(f.rbMotionMaskVisible->isEnabled() || f.rbPavroMaskVisible->isEnabled() ||
                                      f.rbArecontWindowVisible->isEnabled());
    f.frButtonClear->setEnabled(!f.rbNoSettingsVisible->isChecked());
}

void ProfilesAdminPage::fallBackToNoMask()
{
    if (form_->rbNoSettingsVisible->isChecked()) {
        return;
    }
    form_->rbNoSettingsVisible->setChecked(true);
    maskChosen();
}

void ProfilesAdminPage::maskChosen()
{
    applyMaskButtons();
    if (onVisibleMaskChanged) {
        onVisibleMaskChanged();
    }
}

void ProfilesAdminPage::resetFields()
{
    const QSignalBlocker page(this);
    Ui_foProfilesAdmin& f = *form_;
    const QSignalBlocker interval(f.sbStorageInterval);
    const QSignalBlocker threshold(f.sbMotionThreshold);
    const QSignalBlocker sensitivity(f.sbMotionSensitivity);
    f.cxDeviceActive->setChecked(false);
    takeFramerates(kova::StringList());
    f.hsFramerate->setValue(0);
    f.hsStoreFactor->setValue(1);
    f.laStoreFactorPro->setText(QStringLiteral("1"));
    f.sbAlarmTimeout->setValue(500);
    f.sbConnectionLostSendInterval->setValue(1);
    setOSDTextColor(QColor(0xBB, 0xBB, 0xBB));
    f.hsOSDBarOpacity->setValue(50);
    f.laOSDBarOpacityValue->setText(QStringLiteral("50 %"));
    f.cbCameraInfraredMode->setCurrentIndex(0);
    f.cbCameraExposure->setCurrentIndex(0);
    windowAllowed_ = false;
    f.cbCameraResolution->setCurrentIndex(0);
    f.cbCroppedResolution->setCurrentIndex(0);
    f.cbImageQuality->setCurrentIndex(2);
    f.cxStorageActive->setChecked(false);
    f.rbStorageContinuous->setChecked(true);
    applyEventSliders();
    f.sbStorageInterval->setValue(3600);
    f.cxMotionActive->setChecked(false);
    f.cxMotionGrid->setChecked(false);
    f.cxSendFramesWithMotion->setChecked(false);
    f.sbMotionThreshold->setValue(5.0);
    f.sbMotionSensitivity->setValue(95);
    thermal_.reset();
    f.cxPavroActive->setChecked(false);
    pavroMaskAllowed_ = false;
    f.cxPavroUseReferenceImage->setChecked(false);
    f.cbPavroSpeed->setCurrentIndex(1);
    f.cbPavroSensitivity->setCurrentIndex(1);
    f.cxSarnelActive->setChecked(false);
    f.cxMivelActive->setChecked(false);
    f.rbAvgFaceSize->setChecked(true);
    applyMivelRows();
    setFaceSize(50);
    f.cxPlavikActive->setChecked(false);
    f.rbPlavikRecordedFrames->setChecked(true);
    f.cxPlavikSendProcessedFrames->setChecked(false);
    f.hsPlavikConfidence->setValue(60);
    f.laPlavikConfidencePro->setText(QStringLiteral("60 %"));
    f.sbPlavikMinCharacterSize->setValue(12);
    f.sbPlavikMaxCharacterSize->setValue(95);
    f.sbPlavikMaxProcessTime->setValue(10);
    f.sbPlavikMatchDistance->setValue(0);
    f.sbPlavikLicensePlateFoundDistance->setValue(0);
    f.edPlavikCountries->clear();
    applyCameraRows(0);
    if (!f.rbNoSettingsVisible->isChecked()) {
        f.rbNoSettingsVisible->setChecked(true);
    }
    applyMaskButtons();
    applyFrameEnabling();
}

// ---------------------------------------------------------------------------------------------------------
// View to controller

ProfileFormValues ProfilesAdminPage::values() const
{
    ProfileFormValues v;
    v.deviceActive = isDeviceActive();
    v.framerate = framerateIndex();
    v.storeFactor = storeFactor();
    v.alarmTimeout = alarmTimeout();
    v.connectionLostSendInterval = connectionLostSendInterval();
    v.infraredMode = infraredMode();
    v.exposure = exposure();
    v.resolution = cameraResolution();
    v.croppedResolution = croppedResolution();
    v.imageQuality = imageQuality();
    v.osdTextColor = osdTextColor_;
    v.osdBarOpacity = osdBarOpacity();
    v.storageActive = isStorageActive();
    v.storageMotion = storageMode() == 1;
    v.storagePreEvent = preEventTime();
    v.storagePostEvent = postEventTime();
    v.storageInterval = storageInterval();
    v.motionActive = isMotionActive();
    v.motionGrid = isMotionGrid();
    v.sendFramesWithMotion = isSendFramesWithMotion();
    v.motionSensitivity = motionSensitivity();
    v.motionThreshold = motionThreshold();
    v.deviceMotion = motionType() == 1;
    v.pavroActive = isPavroActive();
    v.pavroUseReferenceImage = isPavroUseReferenceImage();
    v.pavroSpeed = pavroSpeed();
    v.pavroSensitivity = pavroSensitivity();
    v.plavikActive = isPlavikActive();
    v.plavikProcessType = plavikMode();
    v.plavikSendProcessedFrames = isPlavikSendProcessedFrames();
    v.plavikConfidence = plavikConfidence();
    v.plavikMinCharacterSize = plavikMinCharacterSize();
    v.plavikMaxCharacterSize = plavikMaxCharacterSize();
    v.plavikMaxProcessTime = plavikMaxProcessTime();
    v.plavikMatchDistance = plavikMatchDistance();
    v.plavikLicensePlateFoundDistance = plavikPlateFoundDistance();
    v.sarnelActive = isSarnelActive();
    v.mivelActive = isMivelActive();
    v.minFaceSize = isMivelMinFaceSizeMode();
    v.mivelMinFaceSize = mivelMinFaceSize();
    v.mivelAvgFaceSize = mivelAvgFaceSize();
    thermal_.write(v);
    return v;
}

// clang-format off
bool ProfilesAdminPage::isDeviceActive() const { return form_->cxDeviceActive->isChecked(); }
int ProfilesAdminPage::framerateIndex() const { return form_->hsFramerate->value(); }
int ProfilesAdminPage::storeFactor() const { return form_->hsStoreFactor->value(); }
int ProfilesAdminPage::alarmTimeout() const { return form_->sbAlarmTimeout->value(); }
int ProfilesAdminPage::connectionLostSendInterval() const { return form_->sbConnectionLostSendInterval->value(); }
int ProfilesAdminPage::infraredMode() const { return form_->cbCameraInfraredMode->currentIndex(); }
int ProfilesAdminPage::exposure() const { return form_->cbCameraExposure->currentIndex(); }
int ProfilesAdminPage::cameraResolution() const { return form_->cbCameraResolution->currentIndex(); }
int ProfilesAdminPage::croppedResolution() const { return form_->cbCroppedResolution->currentIndex(); }
int ProfilesAdminPage::imageQuality() const { return form_->cbImageQuality->currentIndex(); }
int ProfilesAdminPage::osdBarOpacity() const { return form_->hsOSDBarOpacity->value(); }
bool ProfilesAdminPage::isStorageActive() const { return form_->cxStorageActive->isChecked(); }
int ProfilesAdminPage::storageMode() const { return form_->rbStorageMotion->isChecked() ? 1 : 0; }
int ProfilesAdminPage::preEventTime() const { return form_->hsStoragePreEvent->value() * kPreEventStep; }
int ProfilesAdminPage::postEventTime() const { return form_->hsStoragePostEvent->value(); }
int ProfilesAdminPage::storageInterval() const { return form_->sbStorageInterval->value(); }
bool ProfilesAdminPage::isMotionActive() const { return form_->cxMotionActive->isChecked(); }
bool ProfilesAdminPage::isMotionGrid() const { return form_->cxMotionGrid->isChecked(); }
int ProfilesAdminPage::motionType() const { return form_->rbDeviceMotion->isChecked() ? 1 : 0; }
bool ProfilesAdminPage::isSendFramesWithMotion() const { return form_->cxSendFramesWithMotion->isChecked(); }
double ProfilesAdminPage::motionThreshold() const { return form_->sbMotionThreshold->value(); }
int ProfilesAdminPage::motionSensitivity() const { return form_->sbMotionSensitivity->value(); }
bool ProfilesAdminPage::isPavroActive() const { return form_->cxPavroActive->isChecked(); }
bool ProfilesAdminPage::isPavroUseReferenceImage() const { return form_->cxPavroUseReferenceImage->isChecked(); }
int ProfilesAdminPage::pavroSpeed() const { return form_->cbPavroSpeed->currentIndex(); }
int ProfilesAdminPage::pavroSensitivity() const { return form_->cbPavroSensitivity->currentIndex(); }
bool ProfilesAdminPage::isSarnelActive() const { return form_->cxSarnelActive->isChecked(); }
bool ProfilesAdminPage::isMivelActive() const { return form_->cxMivelActive->isChecked(); }
bool ProfilesAdminPage::isMivelMinFaceSizeMode() const { return form_->rbMinFaceSize->isChecked(); }
int ProfilesAdminPage::mivelAvgFaceSize() const { return form_->hsMivelAvgFaceSize->value(); }
int ProfilesAdminPage::mivelMinFaceSize() const { return form_->hsMivelMinFaceSize->value(); }
bool ProfilesAdminPage::isPlavikActive() const { return form_->cxPlavikActive->isChecked(); }
bool ProfilesAdminPage::isPlavikSendProcessedFrames() const { return form_->cxPlavikSendProcessedFrames->isChecked(); }
int ProfilesAdminPage::plavikConfidence() const { return form_->hsPlavikConfidence->value(); }
int ProfilesAdminPage::plavikMinCharacterSize() const { return form_->sbPlavikMinCharacterSize->value(); }
int ProfilesAdminPage::plavikMaxCharacterSize() const { return form_->sbPlavikMaxCharacterSize->value(); }
int ProfilesAdminPage::plavikMaxProcessTime() const { return form_->sbPlavikMaxProcessTime->value(); }
int ProfilesAdminPage::plavikMatchDistance() const { return form_->sbPlavikMatchDistance->value(); }
int ProfilesAdminPage::plavikPlateFoundDistance() const { return form_->sbPlavikLicensePlateFoundDistance->value(); }
// clang-format on

int ProfilesAdminPage::plavikMode() const
{
    if (!form_->cxPlavikActive->isChecked()) {
        return 0;
    }
    return form_->rbPlavikMacro->isChecked() ? 2 : form_->rbPlavikPOS->isChecked() ? 3 : 1;
}

void ProfilesAdminPage::updateLPR()
{
    if (onPerspectiveChanged) {
        onPerspectiveChanged();
    }
}

void ProfilesAdminPage::updateSarnel()
{
    if (onRegionChanged) {
        onRegionChanged();
    }
}

void ProfilesAdminPage::reportChange(ProfileControl control)
{
    // The controller does not send the model back after a change: the enabling follows the page at once.
    applyFrameEnabling();
    if (onControlChanged) {
        onControlChanged(control);
    }
}

void ProfilesAdminPage::released(ProfileControl control)
{
    if (!signalsBlocked()) {
        reportChange(control);
    }
}

void ProfilesAdminPage::setStorageMode(int mode)
{
    (mode == 1 ? form_->rbStorageMotion : form_->rbStorageContinuous)->setChecked(true);
    applyEventSliders();
}

void ProfilesAdminPage::setMotionActive(bool on)
{
    form_->cxMotionActive->setChecked(on);
    applyFrameEnabling();
}

void ProfilesAdminPage::setOSDTextColor(const QColor& swapped)
{
    if (!swapped.isValid()) {
        return;
    }
    osdTextColor_ = QColor(swapped.blue(), swapped.green(), swapped.red(), 255);
    form_->pblaOSDTextColor->setStyleSheet(
        QStringLiteral("border: 1px solid #555555;background-color: rgb(%1, %2, %3);")
            .arg(osdTextColor_.red())
            .arg(osdTextColor_.green())
            .arg(osdTextColor_.blue()));
}

void ProfilesAdminPage::setPlavikPreviewImage(const QPixmap& picture)
{
    const QPolygonF kept = perspectiveView_.getPerspective();
    perspectiveView_.setImage(picture);
    perspectiveView_.setPerspective(kept);
}

// ---- Frame

void ProfilesAdminPage::on_searchProfiles_textChanged(const QString& /*text*/)
{
    if (onSearchChanged) {
        onSearchChanged();
    }
}

void ProfilesAdminPage::on_lwProfiles_itemSelectionChanged()
{
    if (onProfileSelectionChanged) {
        onProfileSelectionChanged();
    }
}

void ProfilesAdminPage::on_lwProfiles_itemDoubleClicked(QListWidgetItem* /*item*/)
{
    if (!readOnly && onProfileDoubleClicked) {
        onProfileDoubleClicked();
    }
}

void ProfilesAdminPage::on_btClear_clicked()
{
    if (onClearClicked) {
        onClearClicked();
    }
}

void ProfilesAdminPage::on_rbNoSettingsVisible_clicked()
{
    maskChosen();
}

void ProfilesAdminPage::on_rbMotionMaskVisible_clicked()
{
    maskChosen();
}

void ProfilesAdminPage::on_rbPavroMaskVisible_clicked()
{
    maskChosen();
}

void ProfilesAdminPage::on_rbArecontWindowVisible_clicked()
{
    maskChosen();
}

// ---- General

void ProfilesAdminPage::on_cxDeviceActive_clicked()
{
    reportChange(ProfileControl::deviceActive);
}

void ProfilesAdminPage::on_hsFramerate_valueChanged(int value)
{
    const std::vector<std::string>& lines = framerates_.lines;
    if (!lines.empty() && lines.front() == "Max") {
        form_->laFramerateValue->setText(QCoreApplication::translate("foProfilesAdmin", "Max"));
        return;
    }
    const int rate = value >= 0 && value < static_cast<int>(lines.size())
                         ? kova::strToIntDef(lines[static_cast<size_t>(value)], 0)
                         : 0;
    form_->laFramerateValue->setText(QStringLiteral("%1 fps").arg(rate));
}

void ProfilesAdminPage::on_hsFramerate_sliderReleased()
{
    released(ProfileControl::framerate);
}

void ProfilesAdminPage::setClickedFramerate(double value)
{
    setFramerate(profilesRounded(value));
}

void ProfilesAdminPage::setFramerate(int value)
{
    form_->hsFramerate->setValue(value);
    reportChange(ProfileControl::framerate);
}

void ProfilesAdminPage::on_hsStoreFactor_valueChanged(int value)
{
    form_->laStoreFactorPro->setText(QString::number(value));
}

void ProfilesAdminPage::on_hsStoreFactor_sliderReleased()
{
    released(ProfileControl::storeFactor);
}

void ProfilesAdminPage::setClickedStoreFactor(double value)
{
    setStoreFactor(profilesRounded(value));
}

void ProfilesAdminPage::setStoreFactor(int value)
{
    form_->hsStoreFactor->setValue(value);
    reportChange(ProfileControl::storeFactor);
}

void ProfilesAdminPage::on_sbAlarmTimeout_editingFinished()
{
    reportChange(ProfileControl::alarmTimeout);
}

void ProfilesAdminPage::on_sbConnectionLostSendInterval_editingFinished()
{
    reportChange(ProfileControl::connectionLostSendInterval);
}

void ProfilesAdminPage::on_pblaOSDTextColor_clicked()
{
    QColorDialog dialog(osdTextColor_, this);
    dialog.setObjectName(QStringLiteral("osdTextColorDialog"));
    dialog.setWindowFlags(dialog.windowFlags() | Qt::FramelessWindowHint);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QColor chosen = dialog.selectedColor();
    setOSDTextColor(QColor(chosen.blue(), chosen.green(), chosen.red()));
    reportChange(ProfileControl::osdTextColor);
}

void ProfilesAdminPage::on_hsOSDBarOpacity_valueChanged(int value)
{
    form_->laOSDBarOpacityValue->setText(QStringLiteral("%1 %").arg(value));
}

void ProfilesAdminPage::on_hsOSDBarOpacity_sliderReleased()
{
    released(ProfileControl::osdBarOpacity);
}

void ProfilesAdminPage::setClickedOSDBarOpacity(double value)
{
    setOSDBarOpacity(profilesRounded(value));
}

void ProfilesAdminPage::setOSDBarOpacity(int value)
{
    form_->hsOSDBarOpacity->setValue(value);
    reportChange(ProfileControl::osdBarOpacity);
}

void ProfilesAdminPage::on_cbCameraInfraredMode_activated(int /*index*/)
{
    reportChange(ProfileControl::infraredMode);
}

void ProfilesAdminPage::on_cbCameraExposure_activated(int index)
{
    windowAllowed_ = index == 1;
    applyMaskButtons();
    if (index != 1 && form_->rbArecontWindowVisible->isChecked()) {
        fallBackToNoMask();
    }
    reportChange(ProfileControl::exposure);
}

void ProfilesAdminPage::on_cbCameraResolution_activated(int /*index*/)
{
    reportChange(ProfileControl::resolution);
}

void ProfilesAdminPage::on_cbCroppedResolution_activated(int /*index*/)
{
    reportChange(ProfileControl::croppedResolution);
}

void ProfilesAdminPage::on_cbImageQuality_activated(int /*index*/)
{
    reportChange(ProfileControl::imageQuality);
}

// ---- Storage

void ProfilesAdminPage::on_cxStorageActive_clicked()
{
    reportChange(ProfileControl::storageActive);
}

void ProfilesAdminPage::on_rbStorageContinuous_clicked()
{
    applyEventSliders();
    reportChange(ProfileControl::storageMotion);
}

void ProfilesAdminPage::on_rbStorageMotion_clicked()
{
    applyEventSliders();
    reportChange(ProfileControl::storageMotion);
}

void ProfilesAdminPage::on_hsStoragePreEvent_valueChanged(int value)
{
    form_->laStoragePreEventValue->setText(QStringLiteral("%1 Sec.").arg(value * kPreEventStep));
}

void ProfilesAdminPage::on_hsStoragePreEvent_sliderReleased()
{
    released(ProfileControl::storagePreEvent);
}

void ProfilesAdminPage::setClickedStoragePreEvent(double value)
{
    setStoragePreEvent(profilesRounded(value));
}

void ProfilesAdminPage::setStoragePreEvent(int value)
{
    form_->hsStoragePreEvent->setValue(value);
    reportChange(ProfileControl::storagePreEvent);
}

void ProfilesAdminPage::on_hsStoragePostEvent_valueChanged(int value)
{
    form_->laStoragePostEventValue->setText(QStringLiteral("%1 Sec.").arg(value));
}

void ProfilesAdminPage::on_hsStoragePostEvent_sliderReleased()
{
    released(ProfileControl::storagePostEvent);
}

void ProfilesAdminPage::setClickedStoragePostEvent(double value)
{
    setStoragePostEvent(profilesRounded(value));
}

void ProfilesAdminPage::setStoragePostEvent(int value)
{
    form_->hsStoragePostEvent->setValue(value);
    reportChange(ProfileControl::storagePostEvent);
}

void ProfilesAdminPage::on_sbStorageInterval_valueChanged(int /*value*/)
{
    if (!signalsBlocked()) {
        reportChange(ProfileControl::storageInterval);
    }
}

// ---- Motion

void ProfilesAdminPage::on_cxMotionActive_clicked()
{
    if (!form_->cxMotionActive->isChecked() && form_->rbMotionMaskVisible->isChecked()) {
        fallBackToNoMask();
    }
    reportChange(ProfileControl::motionActive);
}

void ProfilesAdminPage::on_cxMotionGrid_clicked()
{
    reportChange(ProfileControl::motionGrid);
}

void ProfilesAdminPage::on_rbServerMotion_clicked()
{
    applyMotionType(false);
    maskChosen();
    reportChange(ProfileControl::deviceMotion);
}

void ProfilesAdminPage::on_rbDeviceMotion_clicked()
{
    applyMotionType(true);
    form_->rbNoSettingsVisible->setChecked(true);
    maskChosen();
    reportChange(ProfileControl::deviceMotion);
}

void ProfilesAdminPage::on_cxSendFramesWithMotion_clicked()
{
    reportChange(ProfileControl::sendFramesWithMotion);
}

void ProfilesAdminPage::on_sbMotionThreshold_valueChanged(double /*value*/)
{
    reportChange(ProfileControl::motionThreshold);
}

void ProfilesAdminPage::on_sbMotionSensitivity_valueChanged(int /*value*/)
{
    reportChange(ProfileControl::motionSensitivity);
}

// ---- Thermal

void ProfilesAdminPage::on_cxThermalActive_clicked()
{
    reportChange(ProfileControl::thermalActive);
}

void ProfilesAdminPage::on_rbTypeContinuousPolling_clicked()
{
    thermal_.pollingTypeChosen(false);
    reportChange(ProfileControl::thermalPollingType);
}

void ProfilesAdminPage::on_rbThermalMacro_clicked()
{
    thermal_.pollingTypeChosen(true);
    reportChange(ProfileControl::thermalPollingType);
}

void ProfilesAdminPage::on_sbThermalMinThreshold_editingFinished()
{
    thermal_.minThresholdEdited();
    reportChange(ProfileControl::thermalMinThreshold);
}

void ProfilesAdminPage::on_sbThermalMaxThreshold_editingFinished()
{
    thermal_.maxThresholdEdited();
    reportChange(ProfileControl::thermalMaxThreshold);
}

void ProfilesAdminPage::on_sbTempPolInterval_editingFinished()
{
    reportChange(ProfileControl::thermalPollInterval);
}

// ---- Pavro

void ProfilesAdminPage::on_cxPavroActive_clicked()
{
    pavroMaskAllowed_ = form_->cxPavroActive->isChecked();
    applyMaskButtons();
    if (!form_->cxPavroActive->isChecked() && form_->rbPavroMaskVisible->isChecked()) {
        fallBackToNoMask();
    }
    reportChange(ProfileControl::pavroActive);
}

void ProfilesAdminPage::on_cxPavroUseReferenceImage_clicked()
{
    reportChange(ProfileControl::pavroUseReferenceImage);
}

void ProfilesAdminPage::on_cbPavroSpeed_activated(int /*index*/)
{
    reportChange(ProfileControl::pavroSpeed);
}

void ProfilesAdminPage::on_cbPavroSensitivity_activated(int /*index*/)
{
    reportChange(ProfileControl::pavroSensitivity);
}

// ---- Sarnel

void ProfilesAdminPage::on_cxSarnelActive_clicked()
{
    reportChange(ProfileControl::sarnelActive);
}

void ProfilesAdminPage::on_btResetRegion_clicked()
{
    regionView_.setPerspective(profilesResetPolygon());
    if (onRegionChanged) {
        onRegionChanged();
    }
}

// ---- Face detection

void ProfilesAdminPage::on_cxMivelActive_clicked()
{
    reportChange(ProfileControl::mivelActive);
}

void ProfilesAdminPage::on_rbAvgFaceSize_clicked()
{
    applyMivelRows();
    reportChange(ProfileControl::mivelFaceSize);
}

void ProfilesAdminPage::on_rbMinFaceSize_clicked()
{
    applyMivelRows();
    reportChange(ProfileControl::mivelFaceSize);
}

void ProfilesAdminPage::setFaceSize(int value)
{
    form_->laMivelMinFaceSizePro->setText(QStringLiteral("%1 %").arg(value));
    form_->laMivelAvgFaceSizePro->setText(QStringLiteral("%1 - %2 %").arg(value - 5).arg(value + 5));
    for (QCustomSlider* slider : {form_->hsMivelAvgFaceSize, form_->hsMivelMinFaceSize}) {
        if (slider->value() != value) {
            slider->setValue(value);
        }
    }
}

void ProfilesAdminPage::on_hsMivelAvgFaceSize_valueChanged(int value)
{
    setFaceSize(value);
}

void ProfilesAdminPage::on_hsMivelAvgFaceSize_sliderReleased()
{
    released(ProfileControl::mivelFaceSize);
}

void ProfilesAdminPage::on_hsMivelMinFaceSize_valueChanged(int value)
{
    setFaceSize(value);
}

void ProfilesAdminPage::on_hsMivelMinFaceSize_sliderReleased()
{
    released(ProfileControl::mivelFaceSize);
}

void ProfilesAdminPage::setClickedMivelFaceSize(double value)
{
    setMivelFaceSize(profilesRounded(value));
}

void ProfilesAdminPage::setMivelFaceSize(int value)
{
    setFaceSize(value);
    reportChange(ProfileControl::mivelFaceSize);
}

// ---- Plavik

void ProfilesAdminPage::on_cxPlavikActive_clicked()
{
    reportChange(ProfileControl::plavikActive);
}

void ProfilesAdminPage::on_rbPlavikRecordedFrames_clicked()
{
    reportChange(ProfileControl::plavikProcessType);
}

void ProfilesAdminPage::on_rbPlavikPOS_clicked()
{
    reportChange(ProfileControl::plavikProcessType);
}

void ProfilesAdminPage::on_rbPlavikMacro_clicked()
{
    reportChange(ProfileControl::plavikProcessType);
}

void ProfilesAdminPage::on_cxPlavikSendProcessedFrames_clicked()
{
    reportChange(ProfileControl::plavikSendProcessedFrames);
}

void ProfilesAdminPage::on_hsPlavikConfidence_valueChanged(int value)
{
    form_->laPlavikConfidencePro->setText(QStringLiteral("%1 %").arg(value));
}

void ProfilesAdminPage::on_hsPlavikConfidence_sliderReleased()
{
    released(ProfileControl::plavikConfidence);
}

void ProfilesAdminPage::setClickedPlavikConfidence(double value)
{
    setPlavikConfidence(profilesRounded(value));
}

void ProfilesAdminPage::setPlavikConfidence(int value)
{
    form_->hsPlavikConfidence->setValue(value);
    reportChange(ProfileControl::plavikConfidence);
}

void ProfilesAdminPage::on_sbPlavikMinCharacterSize_editingFinished()
{
    if (form_->sbPlavikMaxCharacterSize->value() < form_->sbPlavikMinCharacterSize->value()) {
        form_->sbPlavikMaxCharacterSize->setValue(form_->sbPlavikMinCharacterSize->value());
    }
    reportChange(ProfileControl::plavikCharacterSize);
}

void ProfilesAdminPage::on_sbPlavikMaxCharacterSize_editingFinished()
{
    if (form_->sbPlavikMaxCharacterSize->value() < form_->sbPlavikMinCharacterSize->value()) {
        form_->sbPlavikMinCharacterSize->setValue(form_->sbPlavikMaxCharacterSize->value());
    }
    reportChange(ProfileControl::plavikCharacterSize);
}

void ProfilesAdminPage::setPlavikMinCharacterSize(double value)
{
    form_->sbPlavikMinCharacterSize->setValue(static_cast<int>(value));
    reportChange(ProfileControl::plavikCharacterSize);
}

void ProfilesAdminPage::on_sbPlavikMaxProcessTime_editingFinished()
{
    reportChange(ProfileControl::plavikMaxProcessTime);
}

void ProfilesAdminPage::on_sbPlavikMatchDistance_editingFinished()
{
    reportChange(ProfileControl::plavikMatchDistance);
}

void ProfilesAdminPage::on_sbPlavikLicensePlateFoundDistance_editingFinished()
{
    reportChange(ProfileControl::plavikLicensePlateFoundDistance);
}

void ProfilesAdminPage::on_btPlavikChangeCountries_clicked()
{
    if (onCountriesClicked) {
        onCountriesClicked();
    }
}

void ProfilesAdminPage::on_cxPlavikPerspectiveCorrection_clicked()
{
    if (onPerspectiveFlag) {
        onPerspectiveFlag(0, form_->cxPlavikPerspectiveCorrection->isChecked());
    }
    applyPerspectiveEnabling();
}

void ProfilesAdminPage::on_sbPlavikPerspectiveFrameWidth_editingFinished()
{
    if (onPerspectiveNumber) {
        onPerspectiveNumber(10, form_->sbPlavikPerspectiveFrameWidth->value());
    }
}

void ProfilesAdminPage::on_sbPlavikPerspectiveFrameHeight_editingFinished()
{
    if (onPerspectiveNumber) {
        onPerspectiveNumber(11, form_->sbPlavikPerspectiveFrameHeight->value());
    }
}

void ProfilesAdminPage::on_btResetPerspective_clicked()
{
    perspectiveView_.setPerspective(profilesResetPolygon());
    if (onPerspectiveChanged) {
        onPerspectiveChanged();
    }
}
