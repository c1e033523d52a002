// The PTZ strip that live controls panels embed: lens and auxiliary buttons on two pages, the pan/tilt pad,
// and presets, traces and tours on three pages. It holds no PTZ state: every action goes to one of its
// callbacks, which the live-controls controller installs, and the controller fills the preset box and
// enables the controls (for all forms at once).
//
//   TfoLiveControls strip(panel);
//   strip.onPanTiltZoom = [&](int pan, int tilt, TZoom zoom) { dome.move(pan, tilt, zoom); };
//   strip.setPresets(presetNames);
//
// Pad positions become pan and tilt speeds from -127 to 126 (x * 254 / width - 127); the zoom is the dome's
// zoom code (zoom in, zoom out, or no zooming). Preset indexes are positions in the preset box; tour and trace numbers 1 to 6 after the
// checked radio button (0 when none). UI thread only.
#pragma once

#include "client/viewer/controls/utility_form.h"

#include <cstdint>
#include <functional>

namespace vms_common::dome {
enum class TZoom : int32_t;
}

class QFrame;
class QPushButton;
class QStackedWidget;
class Ui_foLiveControls;

namespace kova {
class StringList;
}

class TfoLiveControls : public TfoUtility {
    Q_OBJECT

public:
    using TZoom = vms_common::dome::TZoom;

    explicit TfoLiveControls(QWidget* parent = nullptr);
    ~TfoLiveControls() override;

    // ---- Operations of the controller
    void setPresets(const kova::StringList& presets);
    // Only an existing entry, and only while every ancestor of the box is visible.
    void selectPresetIndex(int index);
    void set3DPtzChecked(bool checked);
    void setAdministrator(bool administrator);
    void setPtzEnabled(bool enabled);
    void setStorePresetEnabled(bool enabled);
    void setEditTourEnabled(bool enabled);
    void setTraceRecordEnabled(bool enabled);
    void setDomeControlsEnabled(bool enabled);
    // While no dome is steered the controller has the strip's controls off; the strip then says on the pad
    // and around the buttons what makes them work (choosing a dome's picture).
    void setNoDomeHint(bool shown);

    // 1 to 6 after the first checked radio button of the group, 0 when none.
    int tourNumber() const;
    int traceNumber() const;

    bool padPressed = false;

    std::function<void()> onFocusNearPressed;
    std::function<void()> onFocusNearReleased;
    std::function<void()> onFocusFarPressed;
    std::function<void()> onFocusFarReleased;
    std::function<void()> onIrisOpenPressed;
    std::function<void()> onIrisOpenReleased;
    std::function<void()> onIrisClosePressed;
    std::function<void()> onIrisCloseReleased;
    std::function<void(int pan, int tilt, TZoom zoom)> onPanTiltZoom;
    std::function<void(bool checked)> on3DPtz;
    std::function<void(int index)> onPresetMemory;
    std::function<void(int index)> onPresetExecute;
    std::function<void(bool on)> onAutoFocus;
    std::function<void(bool on)> onAutoIris;
    std::function<void()> onPresetHome;
    std::function<void(int index)> onPresetChanged;
    std::function<void()> onFlipPosition;
    std::function<void()> onWipePressed;
    std::function<void()> onWipeReleased;
    std::function<void(int tour)> onEditTour;
    std::function<void(int tour)> onStartTour;
    std::function<void(int tour)> onStopTour;
    std::function<void(int trace)> onTraceStart;
    std::function<void(int trace)> onTraceStop;
    std::function<void(int trace)> onTraceRecordStart;
    std::function<void(int trace)> onTraceRecordStop;
    std::function<void()> onIrOn;
    std::function<void()> onIrOff;
    std::function<void()> onBookmark;

public slots:
    void on_btFocusNear_pressed();
    void on_btFocusNear_released();
    void on_btFocusFar_pressed();
    void on_btFocusFar_released();
    void on_btIrisOpen_pressed();
    void on_btIrisOpen_released();
    void on_btIrisClose_pressed();
    void on_btIrisClose_released();
    void on_btZoomIn_pressed();
    void on_btZoomIn_released();
    void on_btZoomOut_pressed();
    void on_btZoomOut_released();
    void on_btWipe_pressed();
    void on_btWipe_released();
    void on_imPanTilt_mouseDown(Qt::MouseButton button, int x, int y);
    void on_imPanTilt_mouseUp(Qt::MouseButton button, int x, int y);
    void on_imPanTilt_mouseMove(Qt::MouseButton button, int x, int y);
    void on_btAutoFocus_clicked();
    void on_brAutoIris_clicked();
    void on_btPresetHome_clicked();
    void on_btPresetMemory_clicked();
    void on_btPresetExecute_clicked();
    void on_btFlipPosition_clicked();
    void on_btEditTour_clicked();
    void on_btStartTour_clicked();
    void on_btStopTour_clicked();
    void on_btTraceStart_clicked();
    void on_btTraceStop_clicked();
    void on_btTraceRecord_clicked();
    void on_btIrOn_clicked();
    void on_btIrOff_clicked();
    void on_btBookmark_clicked();
    void on_cbPresets_editTextChanged(const QString& text);
    void btPresetClicked();
    void on_pbPagePreviousLeft_clicked();
    void on_pbPageNextLeft_clicked();
    void on_pbPagePreviousRight_clicked();
    void on_pbPageNextRight_clicked();
    void on_paLeftPageIndex1_clicked();
    void on_paLeftPageIndex2_clicked();
    void on_paRightPageIndex1_clicked();
    void on_paRightPageIndex2_clicked();
    void on_paRightPageIndex3_clicked();
    void on_pb3DPTZ_clicked(bool checked);

protected:
    void changeEvent(QEvent* event) override;

private:
    void sendPadPosition(int x, int y);
    void applyNoDomeHint();
    void showPage(QStackedWidget* stack, int index);
    void updatePageIndicators();

    Ui_foLiveControls* ui = nullptr;  // Owned.
    bool noDomeHint_ = false;
};
