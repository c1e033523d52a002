// The privacy-mask page of the camera setup: the tools to steer the camera and to add, copy and delete
// regions on the left, the camera's live picture with the regions drawn over it in the middle (a
// TfoViewerPanelVca), and on the right the enable and preview switches, where and how the picture is
// masked, the list of regions and the properties of the selected one. It observes the controller's
// rule-set and settings models and turns every widget change into one IVcaObjects call; it never changes
// a model itself.
//
//   PrivacyMaskView view;                  // built by the controller, without a parent
//   view.bindController(&controller);      // observes its models, hands it to the preview panel
//   view.init(false);                      // the panel goes into the form
//   view.maxRegionCount = 4;               // from the camera's document
//   view.readRegion(region);               // the controller copies the widgets into its record
//
// UI thread only. The view owns its form and, until init attaches it, its preview panel.
#pragma once

#include "common/base/models/generic_model.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class IVcaObjects;
class QEvent;
class TfoViewerPanelVca;
class Ui_PrivacyMaskView;

namespace vms_common::kova_core {
class PelmarVcaSettings;
struct VcaShapeRecord;
}  // namespace vms_common::kova_core

class PrivacyMaskView : public QWidget, public GenericView {
    Q_OBJECT

public:
    // The slider's upper end; "Haze" runs the slider the other way round from it.
    static constexpr int kMaxRadius = 50;

    explicit PrivacyMaskView(QWidget* parent = nullptr);
    // Leaves the models first; a panel never attached goes with the view.
    ~PrivacyMaskView() override;
    PrivacyMaskView(const PrivacyMaskView&) = delete;
    PrivacyMaskView& operator=(const PrivacyMaskView&) = delete;

    // Not owned (null unbinds). Observes its objects and settings models and hands it to the preview panel,
    // which starts in PTZ mode.
    void bindController(IVcaObjects* controller);
    // Disables the tools and the region frames, hides the type and zoom rows, takes the preview out of PTZ
    // mode, puts it into the form and follows its video status. The flag has no effect.
    void init(bool flag);

    void showSettings(const vms_common::kova_core::PelmarVcaSettings& settings);
    void readSettings(vms_common::kova_core::PelmarVcaSettings& settings) const;
    void showRegion(const vms_common::kova_core::VcaShapeRecord& region);
    // Name, type, zoom and colour from the widgets; marks the region changed (unless added) and selected.
    void readRegion(vms_common::kova_core::VcaShapeRecord& region) const;
    // Offers "Camera based" beside "Server based", or withdraws it.
    void setCameraBasedAllowed(bool allowed);
    // The preview's video status: "ConnectionLost", "ServerConnectionLost" and "NoVideo" mean no video.
    void handleVideoStatus(const std::string& status);

    void update(const GenericModel* model) override;
    using GenericView::update;

    TfoViewerPanelVca* previewPanel() const { return panel_; }
    Ui_PrivacyMaskView& form() { return *form_; }

    bool videoAvailable = false;
    // Clicks on "Enabled": +1 checked, -1 unchecked.
    int32_t enabledCount = 0;
    // The most regions the camera takes; written by the controller's document reader.
    int32_t maxRegionCount = 0;

private slots:
    void on_pbAdd_clicked();
    void on_pbCopy_clicked();
    void on_pbDelete_clicked();
    void on_leName_textChanged(const QString& text);
    void on_leType_textChanged(const QString& text);
    void on_leZoomRatio_textChanged(const QString& text);
    void on_cbEnabled_clicked(bool checked);
    void on_cbPreview_clicked(bool checked);
    void on_cbPrivacyMask_currentTextChanged(const QString& text);
    void on_pbPtz_clicked();
    void on_cbAlgType_currentIndexChanged(int index);
    void on_cbHowToBlur_currentIndexChanged(int index);
    void on_hsRadius_valueChanged(int value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fillBlurKinds();
    void applyEnableRules();
    int sliderFromRadius(int radius) const;
    int radiusFromSlider(int slider) const;

    std::unique_ptr<Ui_PrivacyMaskView> form_;
    TfoViewerPanelVca* panel_ = nullptr;  // Owned until init attaches it, then by the form's panel frame.
    IVcaObjects* controller_ = nullptr;  // Not owned.
};
