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
// one only rewrites its value label. The analytics tabs are classes of their own, each connected to its
// widgets; the page hands each its part of the settings and of the values, and keeps the slots the form
// binds by name. UI thread only.
#pragma once

#include "client/setup/profiles/profile_mivel_tab.h"
#include "client/setup/profiles/profile_pavro_tab.h"
#include "client/setup/profiles/profile_plavik_tab.h"
#include "client/setup/profiles/profile_sarnel_tab.h"
#include "client/setup/profiles/profile_settings_tab.h"
#include "client/setup/profiles/profile_thermal_tab.h"
#include "client/setup/profiles/profiles_admin_form.h"
#include "client/widgets/base/custom_widget.h"
#include "client/widgets/views/resource_delegate.h"
#include "common/base/strings/string_list.h"

#include <QColor>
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
    // laSettingsStatus, over the tabs.
    QLabel& settingsStatusLabel() { return *settingsStatus_; }
    void setFramerateRowShown(bool shown) override;
    void setCroppingAvailable(bool available) override;
    PlavikPerspectiveView& plavikPerspectiveView() override { return plavik_.perspectiveView(); }
    PlavikPerspectiveView& sarnelRegionView() override { return sarnel_.regionView(); }
    QWidget* previewFrame() override;
    ProfileMaskView visibleMask() const override;

    // The model's colour read as 0xRRGGBB (red and blue exchanged); an invalid colour is ignored.
    void setOSDTextColor(const QColor& swapped);
    // A new picture under the licence-plate quadrilateral, which keeps its place.
    void setPlavikPreviewImage(const QPixmap& picture);
    // Every field to its value without a camera; the region quadrilaterals, the perspective switch and the
    // frame sizes stay.
    void resetFields();

public slots:
    // Sets the licence-plate minimum character size (truncated) and reports the change.
    void setPlavikMinCharacterSize(double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    // The sliders' clicks (the value under the pointer) and key releases.
    void setClickedFramerate(double value);
    void setFramerate(int value);
    void setClickedStoreFactor(double value);
    void setStoreFactor(int value);
    void setClickedOSDBarOpacity(double value);
    void setOSDBarOpacity(int value);
    void setClickedStoragePreEvent(double value);
    void setStoragePreEvent(int value);
    void setClickedStoragePostEvent(double value);
    void setStoragePostEvent(int value);
    // Bound by name by the form.
    void on_searchProfiles_textChanged(const QString& text);
    void on_lwProfiles_itemSelectionChanged();
    void on_lwProfiles_itemDoubleClicked(QListWidgetItem* item);
    void on_btClear_clicked();
    void on_rbNoSettingsVisible_clicked();
    void on_rbMotionMaskVisible_clicked();
    void on_rbPavroMaskVisible_clicked();
    void on_rbArecontWindowVisible_clicked();
    void on_cxDeviceActive_clicked();
    void on_hsFramerate_valueChanged(int value);
    void on_hsFramerate_sliderReleased();
    void on_hsStoreFactor_valueChanged(int value);
    void on_hsStoreFactor_sliderReleased();
    void on_sbAlarmTimeout_editingFinished();
    void on_sbConnectionLostSendInterval_editingFinished();
    void on_pblaOSDTextColor_clicked();
    void on_hsOSDBarOpacity_valueChanged(int value);
    void on_hsOSDBarOpacity_sliderReleased();
    void on_cbCameraInfraredMode_activated(int index);
    void on_cbCameraExposure_activated(int index);
    void on_cbCameraResolution_activated(int index);
    void on_cbCroppedResolution_activated(int index);
    void on_cbImageQuality_activated(int index);
    void on_cxStorageActive_clicked();
    void on_rbStorageContinuous_clicked();
    void on_rbStorageMotion_clicked();
    void on_hsStoragePreEvent_valueChanged(int value);
    void on_hsStoragePreEvent_sliderReleased();
    void on_hsStoragePostEvent_valueChanged(int value);
    void on_hsStoragePostEvent_sliderReleased();
    void on_sbStorageInterval_valueChanged(int value);
    void on_cxMotionActive_clicked();
    void on_cxMotionGrid_clicked();
    void on_rbServerMotion_clicked();
    void on_rbDeviceMotion_clicked();
    void on_cxSendFramesWithMotion_clicked();
    void on_sbMotionThreshold_valueChanged(double value);
    void on_sbMotionSensitivity_valueChanged(int value);

private:
    // The single controls, as values() reads them.
    bool isDeviceActive() const;
    int framerateIndex() const;
    int storeFactor() const;
    int alarmTimeout() const;
    int connectionLostSendInterval() const;
    int infraredMode() const;
    int exposure() const;
    int cameraResolution() const;
    int croppedResolution() const;
    int imageQuality() const;
    int osdBarOpacity() const;
    bool isStorageActive() const;
    // 1 for storage on motion, 0 for continuous storage.
    int storageMode() const;
    // Seconds: the slider's steps of 30.
    int preEventTime() const;
    int postEventTime() const;
    int storageInterval() const;
    bool isMotionActive() const;
    bool isMotionGrid() const;
    // 1 for detection by the device, 0 by the server.
    int motionType() const;
    bool isSendFramesWithMotion() const;
    double motionThreshold() const;
    int motionSensitivity() const;

    void initList();
    void initDelegate();
    void showProfiles(const ProfilesAdminModel& model);
    void showSettings(const ProfileDeviceSettingsModel& model);
    void showAnalytics(const ProfileDeviceSettingsModel& model);
    void takeFramerates(const kova::StringList& framerates);
    void selectFramerate(int index);
    void applyCameraRows(int deviceTypeCode);
    void applyMotionType(bool deviceMotion);
    void applyEventSliders();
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
    ProfileThermalTab thermal_;
    ProfilePavroTab pavro_;
    ProfileSarnelTab sarnel_;
    ProfileMivelTab mivel_;
    ProfilePlavikTab plavik_;
    // Every tab of its own, in the order of the form.
    const std::array<ProfileSettingsTab*, 5> tabs_;
    // Owned by its frame.
    QLabel* settingsStatus_ = nullptr;
    bool croppingAvailable_ = false;
    // The camera rows last shown, for a change of croppingAvailable_.
    int cameraRowsCode_ = 0;
    QColor osdTextColor_{0xBB, 0xBB, 0xBB};
    kova::StringList framerates_;
    ryx::view::ResourceDelegate delegate_;
    std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails_;
    // A camera is selected: the tabs and the mask choice may be enabled.
    bool deviceEnabled_ = false;
    // Which mask choices the camera's settings allow.
    bool motionMaskAllowed_ = true;
    bool windowAllowed_ = false;
};
