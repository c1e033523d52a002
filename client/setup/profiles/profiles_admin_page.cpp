/*
 * Puts the controller's models on the page's widgets and turns what the operator does there into
 * the callbacks of TfoProfilesAdmin. A model arrives through update, which refills the profile
 * list or hands the settings to the tabs; a changed control comes back from its tab through
 * reportChange, and values() then collects what the tabs show. The page's blocked signals double
 * as the mark that it is being filled, so that its own writes are not taken for the operator's.
 * What is enabled follows from deviceEnabled_ and the base's readOnly together, and is worked out
 * again whenever either is set here.
 */
#include "client/setup/profiles/profiles_admin_page.h"

#include "client/setup/delegates/camera_picker_list.h"
#include "client/views/generic/client_list_view.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/views/setup/profile_models.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/translator/translator.h"

#include "ui_profiles_admin_page.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>

#include <utility>

namespace {

// A list uid of "-" counts as no camera, just as an empty one does; showEvent then picks the first
// camera.
const QString kProfilesNoDevice = QStringLiteral("-");
const char* const kDefaultProfileName = "Default Profile";

// The form set up on the page, before the tabs that connect to its widgets are made.
std::unique_ptr<Ui_foProfilesAdmin> profilesSetUpForm(QCustomWidget* page)
{
    auto form = std::make_unique<Ui_foProfilesAdmin>();
    form->setupUi(page);
    return form;
}

// Null when the view has no model or one of another class, so callers must check it.
ClientSortFilterProxyModel* profilesDeviceProxy(ClientListView* view)
{
    return qobject_cast<ClientSortFilterProxyModel*>(view->model());
}

}  // namespace

// Members are built in the order the header declares them, not in the order written here: form_
// has to stay declared before the tabs, which take *form_ at once, and the tabs before tabs_,
// which keeps their addresses.
ProfilesAdminPage::ProfilesAdminPage(std::weak_ptr<vms_common::kova_core_client::ImageRequester>&& thumbnails,
                                     QWidget* parent)
    : QCustomWidget(parent), form_(profilesSetUpForm(this)), general_(*form_, *this), storage_(*form_, *this),
      motion_(*form_, *this), thermal_(*form_, *this), pavro_(*form_, *this), sarnel_(*form_, *this),
      mivel_(*form_, *this),
      plavik_(*form_, *this), tabs_{&general_, &storage_, &motion_, &thermal_, &pavro_, &sarnel_, &mivel_, &plavik_},
      thumbnails_(std::move(thumbnails))
{
    // The settings' status stands over the tabs it speaks of; the form's grid holds the tabs in its first row.
    settingsStatus_ = new QCustomLabel(form_->frSettings);
    settingsStatus_->setObjectName(QStringLiteral("laSettingsStatus"));
    settingsStatus_->setWordWrap(true);
    settingsStatus_->setContentsMargins(8, 4, 8, 4);
    settingsStatus_->hide();
    // Taking the tab widget out of the layout frees cell (0, 0) for the status and leaves the
    // widget a child of the frame; it goes back in one row lower. A hidden label takes no room, so
    // the tabs move up while there is no status.
    if (auto* grid = qobject_cast<QGridLayout*>(form_->frSettings->layout())) {
        grid->removeWidget(form_->tabWidget);
        grid->addWidget(settingsStatus_, 0, 0);
        grid->addWidget(form_->tabWidget, 1, 0);
    }
}

// Defined here because form_ is a unique_ptr to a class the header only forward-declares; deleting
// it needs the full type from the ui header.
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
        // The pages are disabled, not the tab widget, so the operator can still switch between
        // tabs without a camera.
        form_->tabWidget->widget(index)->setEnabled(false);
    }
    resetFields();
    applyMaskButtons();
    initList();
    initDelegate();
    const QIcon clear(QStringLiteral(":/images/clear_search.png"));
    // Qt makes the clear button's action itself and offers no accessor for it, so it is found by
    // Qt's internal object name. Where no action has that name the loop changes nothing.
    for (QAction* action : form_->searchProfiles->findChildren<QAction*>()) {
        if (action->objectName() == QLatin1String("_q_qlineeditclearaction")) {
            action->setIcon(clear);
        }
    }
}

void ProfilesAdminPage::initList()
{
    ClientListView* list = form_->lvDevices;
    // On false the list gets neither its placeholder nor the callback that reports its current
    // device.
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
    // Read-only disables the whole page at once, but clearing it does not enable the page here;
    // that takes a setFormEnabled(true).
    if (readOnly) {
        setEnabled(false);
    }
    // Passes the remembered state again so that the tabs and mask buttons are worked out with the
    // new readOnly.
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
    // Keeps what was asked for, not the result combined with readOnly, so a later change of
    // readOnly can work from it. With enabled true and readOnly true the tabs go off but keep
    // their values, as the reset below looks at enabled alone.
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
    general_.setFramerateRowShown(shown);
}

void ProfilesAdminPage::setThermalTabShown(bool shown)
{
    QTabWidget* tabs = form_->tabWidget;
    // The index is -1 while the page is out of the tab widget, so a repeated call with the same
    // value does nothing.
    const int at = tabs->indexOf(form_->tabThermal);
    if (shown && at < 0) {
        // With the motion tab at index 2 the thermal tab goes in at 3. removeTab does not delete
        // the page, so the same widget, with its fields, can be put back.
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
    // Without a proxy or a source model there is no column to look up, and the list stays as it
    // is.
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
        // With no camera current the first one is made current, and the list's callback from
        // initList reports it. With one current the selection does not change, so it is reported
        // by hand.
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
    // Key events get here when the focused child leaves them unhandled, so a Backspace that edits
    // the search text does not delete a profile.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !readOnly && onProfileDeleteKey) {
        onProfileDeleteKey();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Model to view

void ProfilesAdminPage::update(const GenericModel* model)
{
    // Blocks the page's own signals, not those of its child widgets; their handlers find out
    // through isFilling(). The previous state comes back at the end of the scope.
    const QSignalBlocker page(this);
    if (const auto* list = dynamic_cast<const ProfilesAdminModel*>(model)) {
        showProfiles(*list);
    } else if (const auto* settings = dynamic_cast<const ProfileDeviceSettingsModel*>(model)) {
        showSettings(*settings);
    }
}

void ProfilesAdminPage::showProfiles(const ProfilesAdminModel& model)
{
    // Clearing the list and setting its row would otherwise emit itemSelectionChanged and call the
    // controller back in the middle of the refill.
    const QSignalBlocker blocker(form_->lwProfiles);
    form_->lwProfiles->clear();
    const ryx::Translator translator;
    for (const ProfileEntry& entry : model.profiles) {
        // Only the exact name is the default profile's; another case is an operator's own name.
        const std::string shown =
            entry.name == kDefaultProfileName ? translator.translate("Settings", entry.name) : entry.name;
        // One row per entry in the model's order, so a row number is also an index into
        // model.profiles.
        form_->lwProfiles->addItem(QString::fromStdString(shown));
    }
    form_->lwProfiles->setCurrentRow(model.current);
}

void ProfilesAdminPage::showSettings(const ProfileDeviceSettingsModel& m)
{
    for (ProfileSettingsTab* tab : tabs_) {
        tab->show(m);
    }
    applyFrameEnabling();
    applyMaskButtons();
    // The shown mask must still be one the settings allow.
    const Ui_foProfilesAdmin& f = *form_;
    // For example, with the exposure window shown, a cameraExposure of 2 switches to no mask and 1
    // keeps the window. The callback this leads to is a plain function, so the blocked signals in
    // update do not hold it back.
    if ((!m.motionActive && f.rbMotionMaskVisible->isChecked()) ||
        (!m.pavroActive && f.rbPavroMaskVisible->isChecked()) ||
        (m.cameraExposure != 1 && f.rbArecontWindowVisible->isChecked())) {
        fallBackToNoMask();
    }
}

void ProfilesAdminPage::setCroppingAvailable(bool available)
{
    general_.setCroppingAvailable(available);
}

void ProfilesAdminPage::applyFrameEnabling()
{
    for (ProfileSettingsTab* tab : tabs_) {
        tab->applyEnabling();
    }
}

void ProfilesAdminPage::applyMaskButtons()
{
    Ui_foProfilesAdmin& f = *form_;
    const bool on = deviceEnabled_ && !readOnly;
    f.rbMotionMaskVisible->setEnabled(on && motion_.maskAllowed());
    f.rbPavroMaskVisible->setEnabled(on && pavro_.maskAllowed());
    f.rbArecontWindowVisible->setEnabled(on && general_.windowAllowed());
    // "None" is a choice only beside another: with just the motion mask allowed, both it and
    // "None" are enabled; with no mask allowed, all four buttons are off.
    f.rbNoSettingsVisible->setEnabled(f.rbMotionMaskVisible->isEnabled() || f.rbPavroMaskVisible->isEnabled() ||
                                      f.rbArecontWindowVisible->isEnabled());
    f.frButtonClear->setEnabled(!f.rbNoSettingsVisible->isChecked());
}

void ProfilesAdminPage::fallBackToNoMask()
{
    // Returning early keeps the controller from being told of a change that did not happen.
    if (form_->rbNoSettingsVisible->isChecked()) {
        return;
    }
    // setChecked does not emit clicked, so the slot for this button does not run and maskChosen
    // has to be called here.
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
    // The tabs' resets are marked as filling, so reportRelease drops any release report they
    // cause.
    const QSignalBlocker page(this);
    for (ProfileSettingsTab* tab : tabs_) {
        tab->reset();
    }
    if (!form_->rbNoSettingsVisible->isChecked()) {
        // Unlike fallBackToNoMask, this does not call onVisibleMaskChanged; a reset changes the
        // choice without reporting it.
        form_->rbNoSettingsVisible->setChecked(true);
    }
    applyMaskButtons();
    applyFrameEnabling();
}

// ---------------------------------------------------------------------------------------------------------
// View to controller

ProfileFormValues ProfilesAdminPage::values() const
{
    // Each tab writes its part into the same structure; a field no tab writes keeps its default.
    ProfileFormValues v;
    for (const ProfileSettingsTab* tab : tabs_) {
        tab->write(v);
    }
    return v;
}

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
    // Drops a release that arrives while update or resetFields is writing the controls;
    // reportChange itself makes no such check.
    if (!isFilling()) {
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
    // Any value other than the motion or pavro mask selects the exposure window's button.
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
        // Checking "None" this way does not run its clicked slot, so the choice is reported once,
        // by the call below.
        form_->rbNoSettingsVisible->setChecked(true);
    }
    maskChosen();
}

void ProfilesAdminPage::setStorageMode(int mode)
{
    storage_.setMode(mode);
}

void ProfilesAdminPage::setMotionActive(bool on)
{
    motion_.setActive(on);
    // Controls may depend on the motion switch, and setting it from here does not go through
    // reportChange, which would bring the enabling up to date.
    applyFrameEnabling();
}

// ---- Frame

void ProfilesAdminPage::on_searchProfiles_textChanged(const QString& /*text*/)
{
    // setupUi connects this slot and the ones below by their names, on_object_signal. Renaming a
    // widget or a slot still compiles, but the connection is lost.
    if (onSearchChanged) {
        onSearchChanged();
    }
}

void ProfilesAdminPage::on_lwProfiles_itemSelectionChanged()
{
    // Refills of the list do not get here, since showProfiles blocks its signals.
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
    // clicked comes after the radio button has changed state, so visibleMask() already gives the
    // new choice when the controller asks; the same holds for the three slots below.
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
