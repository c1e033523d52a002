// The right-hand column of the "Add POS settings" dialog: one pump-to-dome link (the licence-plate and
// person presets chosen from the camera's preset names, the three delays), a frame for the live preview,
// the dome's pan/tilt pad with zoom and preset buttons, and three frames for the presets' still images.
// It only shows and reports; its controller steers the dome and writes the values into the model.
//
//   view.setDeviceSettingsList(devices); view.setServerId(serverId);
//   view.onPtz = [&](int x, int y, TZoom code) { ... };   // pad positions in the pad's own pixels
//   link.addView(&view); link.notifyViews();
//
// UI thread only. A refresh reads the device list under its shared lock and the camera under its read lock.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "common/base/models/generic_model.h"
#include "common/devices/dome/dome_base.h"

class QLayout;
class Ui_PumpDeviceSettingsView;

namespace kova {
class StringList;
}  // namespace kova
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}  // namespace vms_common::kova_core_client

class PumpDeviceSettingsView : public QWidget, public GenericView {
    Q_OBJECT

public:
    using TZoom = vms_common::dome::TZoom;
    // The code sent with a pad position: move by position (beside the zoom codes 0, 2 and stop 4).
    static constexpr TZoom kPadPosition = static_cast<TZoom>(5);

    explicit PumpDeviceSettingsView(QWidget* parent = nullptr);
    ~PumpDeviceSettingsView() override;
    PumpDeviceSettingsView(const PumpDeviceSettingsView&) = delete;
    PumpDeviceSettingsView& operator=(const PumpDeviceSettingsView&) = delete;

    // Where the camera's preset names are looked up at the next refresh; not owned, may be null.
    void setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* list);
    void setServerId(uint64_t serverId);

    // Full refresh from a PumpDeviceModel; other models are ignored. Without a device list only clears.
    void update(const GenericModel* model) override;
    using GenericView::update;

    // Empties the three preset lists and the three delays; the home timeout keeps its text.
    void clear();
    // The same names into "cbPresets", "cbPreset1" and "cbPreset2" (UTF-8).
    void setPresets(const kova::StringList& presets);

    QLayout* previewLayout() const;
    QWidget* preset1ImageWidget() const;
    QWidget* preset2ImageWidget() const;
    QWidget* presetHomeImageWidget() const;
    void setNoPreset1ImageVisible(bool visible);
    void setNoPreset2ImageVisible(bool visible);
    void setNoHomePresetImageVisible(bool visible);

    // Presets are 1-based; 0 when nothing is chosen.
    int getPreset1() const;
    int getPreset2() const;
    int getSelectedPreset() const;
    // The delays in seconds; 0 when a text is empty or no number.
    int getGrabImageWaitTime() const;
    int getPreset2Time() const;
    int getPresetHomeTime() const;
    // Minutes; 1 when the text is empty or no number.
    int getHomePresetTimeout() const;
    int getPanTiltWidth() const;
    int getPanTiltHeight() const;

    std::function<void()> onPreset1Changed;
    std::function<void()> onPreset2Changed;
    std::function<void()> onPreset2TimeChanged;
    std::function<void()> onGrabImageWaitTimeChanged;
    std::function<void()> onPresetHomeTimeChanged;
    std::function<void()> onGoToPreset;
    std::function<void()> onSetPreset;
    std::function<void()> onGoToHomePreset;
    std::function<void()> onSetHomePreset;
    // The end of a refresh that had a device list.
    std::function<void()> onUpdated;
    std::function<void(int x, int y, TZoom code)> onPtz;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_cbPreset1_activated(int index);
    void on_cbPreset2_activated(int index);
    void on_edPreset2Time_editingFinished();
    void on_edPresetHomeTime_editingFinished();
    void on_edGrabImageWaitTime_editingFinished();
    void on_btGoToPreset_clicked();
    void on_btSetPreset_clicked();
    void on_btGoToHomePreset_clicked();
    void on_btSetHomePreset_clicked();
    void on_imPanTilt_mouseDown(Qt::MouseButton button, int x, int y);
    void on_imPanTilt_mouseMove(Qt::MouseButton button, int x, int y);
    void on_imPanTilt_mouseUp(Qt::MouseButton button, int x, int y);
    void on_btZoomIn_mouseDown(Qt::MouseButton button, int x, int y);
    void on_btZoomIn_mouseUp(Qt::MouseButton button, int x, int y);
    void on_btZoomOut_mouseDown(Qt::MouseButton button, int x, int y);
    void on_btZoomOut_mouseUp(Qt::MouseButton button, int x, int y);

private:
    void ptz(int x, int y, TZoom code);
    // Go, Set and Set home need a chosen preset.
    void updatePresetButtons();

    std::unique_ptr<Ui_PumpDeviceSettingsView> form_;
    vms_common::kova_core_client::TDeviceSettingsList* devices_ = nullptr;  // Not owned.
    uint64_t serverId_ = 0;
    bool padPressed_ = false;
};
