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

// The form set up on the page, before the tabs that connect to its widgets are made.
std::unique_ptr<Ui_foProfilesAdmin> profilesSetUpForm(QCustomWidget* page)
{
    auto form = std::make_unique<Ui_foProfilesAdmin>();
    form->setupUi(page);
    return form;
}

ClientSortFilterProxyModel* profilesDeviceProxy(ClientListView* view)
{
    return qobject_cast<ClientSortFilterProxyModel*>(view->model());
}

int profilesRounded(double value)
{
    return static_cast<int>(std::lround(value));
}

}  // namespace

ProfilesAdminPage::ProfilesAdminPage(std::weak_ptr<vms_common::kova_core_client::ImageRequester>&& thumbnails,
                                     QWidget* parent)
    : QCustomWidget(parent), form_(profilesSetUpForm(this)), thermal_(*form_, *this), pavro_(*form_, *this),
      sarnel_(*form_, *this), mivel_(*form_, *this),
      plavik_(*form_, *this), tabs_{&thermal_, &pavro_, &sarnel_, &mivel_, &plavik_}, thumbnails_(std::move(thumbnails))
{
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

ProfilesAdminPage::~ProfilesAdminPage() = default;

// ---------------------------------------------------------------------------------------------------------
// Set-up

void ProfilesAdminPage::initForm()
{
    for (ProfileSettingsTab* tab : tabs_) {
        tab->init();
    }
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
    for (ProfileSettingsTab* tab : tabs_) {
        tab->show(m);
    }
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
    for (ProfileSettingsTab* tab : tabs_) {
        tab->applyEnabling();
    }
}

void ProfilesAdminPage::applyMaskButtons()
{
    Ui_foProfilesAdmin& f = *form_;
    const bool on = deviceEnabled_ && !readOnly;
    f.rbMotionMaskVisible->setEnabled(on && motionMaskAllowed_);
    f.rbPavroMaskVisible->setEnabled(on && pavro_.maskAllowed());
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
    for (ProfileSettingsTab* tab : tabs_) {
        tab->reset();
    }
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
    for (const ProfileSettingsTab* tab : tabs_) {
        tab->write(v);
    }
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
// clang-format on

void ProfilesAdminPage::reportChange(ProfileControl control)
{
    // The controller does not send the model back after a change: the enabling follows the page at once.
    applyFrameEnabling();
    if (onControlChanged) {
        onControlChanged(control);
    }
}

void ProfilesAdminPage::reportRelease(ProfileControl control)
{
    if (!signalsBlocked()) {
        reportChange(control);
    }
}

bool ProfilesAdminPage::isFilling() const
{
    return signalsBlocked();
}

void ProfilesAdminPage::masksAllowedChanged()
{
    applyMaskButtons();
}

void ProfilesAdminPage::leaveMask(ProfileMaskView shown)
{
    const QRadioButton* button = shown == ProfileMaskView::motionMask  ? form_->rbMotionMaskVisible
                                 : shown == ProfileMaskView::pavroMask ? form_->rbPavroMaskVisible
                                                                       : form_->rbArecontWindowVisible;
    if (button->isChecked()) {
        fallBackToNoMask();
    }
}

void ProfilesAdminPage::reportMaskChoice(bool noneFirst)
{
    if (noneFirst) {
        form_->rbNoSettingsVisible->setChecked(true);
    }
    maskChosen();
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
    plavik_.setPreviewImage(picture);
}

void ProfilesAdminPage::setPlavikMinCharacterSize(double value)
{
    plavik_.setMinCharacterSize(value);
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
    reportRelease(ProfileControl::framerate);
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
    reportRelease(ProfileControl::storeFactor);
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
    reportRelease(ProfileControl::osdBarOpacity);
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
    reportRelease(ProfileControl::storagePreEvent);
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
    reportRelease(ProfileControl::storagePostEvent);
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
