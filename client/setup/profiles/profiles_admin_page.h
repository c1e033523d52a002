// The "Profiles" page itself: the searchable profile list, the selected server's cameras, the live preview
// with its mask choice and the eight settings tabs of one camera in one profile, laid out by its Designer
// form (profiles_admin_page.ui). The profiles controller drives it through TfoProfilesAdmin and fills it
// from its two models; the page only shows values and reports the operator's changes.
//
//   auto page = std::make_unique<ProfilesAdminPage>(std::move(thumbnails));
//   SetupProfilesAdminCtrl ctrl(media, std::move(page));   // becomes a view of both models
//   ctrl.init();                                           // runs initForm, then installs the callbacks
//
// Sliders report on release, on a click (the value under the pointer, rounded) and on key release; moving
// one only rewrites its value label. Each settings tab is a class of its own, connected to its widgets;
// the page hands each its part of the settings and of the values, keeps the mask choice the tabs' settings
// allow, and keeps the slots the form binds by name: the profile list and its search, the mask buttons.
// UI thread only.
#pragma once

#include "client/setup/profiles/profile_general_tab.h"
#include "client/setup/profiles/profile_mivel_tab.h"
#include "client/setup/profiles/profile_motion_tab.h"
#include "client/setup/profiles/profile_pavro_tab.h"
#include "client/setup/profiles/profile_plavik_tab.h"
#include "client/setup/profiles/profile_sarnel_tab.h"
#include "client/setup/profiles/profile_settings_tab.h"
#include "client/setup/profiles/profile_storage_tab.h"
#include "client/setup/profiles/profile_thermal_tab.h"
#include "client/setup/profiles/profiles_admin_form.h"
#include "client/widgets/base/custom_widget.h"
#include "client/widgets/views/resource_delegate.h"

#include <QString>

#include <array>
#include <memory>
#include <string>

class ProfileDeviceSettingsModel;
class ProfilesAdminModel;
class QLabel;
class QListWidgetItem;
class Ui_foProfilesAdmin;

namespace vms_common::kova_core_client {
class ImageRequester;
}

class ProfilesAdminPage : public QCustomWidget, public TfoProfilesAdmin, private ProfileTabHost {
    Q_OBJECT

public:
    explicit ProfilesAdminPage(std::weak_ptr<vms_common::kova_core_client::ImageRequester>&& thumbnails,
                               QWidget* parent = nullptr);
    ~ProfilesAdminPage() override;
    ProfilesAdminPage(const ProfilesAdminPage&) = delete;
    ProfilesAdminPage& operator=(const ProfilesAdminPage&) = delete;

    // The generated form, for the tests and the style sheet's look-ups.
    Ui_foProfilesAdmin& form() { return *form_; }

    // ---- TfoProfilesAdmin
    using QCustomWidget::update;
    void update(const GenericModel* model) override;
    void initForm() override;
    void setReadOnly(bool readOnly) override;
    void setShown(bool shown) override;
    void setFormEnabled(bool enabled) override;
    int currentProfileRow() const override;
    std::string searchText() const override;
    void setDeviceServerFilter(const std::string& serverId) override;
    ProfileFormValues values() const override;
    void setStorageMode(int mode) override;
    void setMotionActive(bool on) override;
    void setThermalTabShown(bool shown) override;
    // The tab pages and the mask choice; off also resets every field.
    void setSettingsTabsEnabled(bool enabled) override;
    void setSettingsStatus(const QString& text) override;
    void setFramerateRowShown(bool shown) override;
    void setCroppingAvailable(bool available) override;
    PlavikPerspectiveView& plavikPerspectiveView() override { return plavik_.perspectiveView(); }
    PlavikPerspectiveView& sarnelRegionView() override { return sarnel_.regionView(); }
    QWidget* previewFrame() override;
    ProfileMaskView visibleMask() const override;

    // Every field to its value without a camera; the region quadrilaterals, the perspective switch and the
    // frame sizes stay.
    void resetFields();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    // Bound by name by the form.
    void on_searchProfiles_textChanged(const QString& text);
    void on_lwProfiles_itemSelectionChanged();
    void on_lwProfiles_itemDoubleClicked(QListWidgetItem* item);
    void on_btClear_clicked();
    void on_rbNoSettingsVisible_clicked();
    void on_rbMotionMaskVisible_clicked();
    void on_rbPavroMaskVisible_clicked();
    void on_rbArecontWindowVisible_clicked();

private:
    void initList();
    void initDelegate();
    void showProfiles(const ProfilesAdminModel& model);
    void showSettings(const ProfileDeviceSettingsModel& model);
    void applyFrameEnabling();
    void applyMaskButtons();
    // Checks "None" unless it is checked already, and reports the change.
    void fallBackToNoMask();
    void maskChosen();
    // ---- ProfileTabHost
    void reportChange(ProfileControl control) override;
    void reportRelease(ProfileControl control) override;
    bool isFilling() const override;
    TfoProfilesAdmin& events() override { return *this; }
    QWidget& pageWidget() override { return *this; }
    void masksAllowedChanged() override;
    void leaveMask(ProfileMaskView shown) override;
    void reportMaskChoice(bool noneFirst) override;
    void reportDevice(const QString& uid);

    // Set up before the tabs are made: they connect to its widgets.
    std::unique_ptr<Ui_foProfilesAdmin> form_;
    ProfileGeneralTab general_;
    ProfileStorageTab storage_;
    ProfileMotionTab motion_;
    ProfileThermalTab thermal_;
    ProfilePavroTab pavro_;
    ProfileSarnelTab sarnel_;
    ProfileMivelTab mivel_;
    ProfilePlavikTab plavik_;
    // Every tab of its own, in the order of the form.
    const std::array<ProfileSettingsTab*, 8> tabs_;
    // Owned by its frame.
    QLabel* settingsStatus_ = nullptr;
    ryx::view::ResourceDelegate delegate_;
    std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails_;
    // A camera is selected: the tabs and the mask choice may be enabled.
    bool deviceEnabled_ = false;
};
