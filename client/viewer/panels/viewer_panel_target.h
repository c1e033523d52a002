// The target panel (type 4): a video panel that receives the cameras operators send from other monitors.
// Which source monitors it accepts is its own setting: four toggle buttons "1" to "4", shown only while the
// layout is edited and stored as "Monitor1" to "Monitor4" (all accepted when a layout lacks the keys).
//
//   auto* target = new TfoViewerPanelTarget(layoutWidget, mediaService);
//   target->setMonitorCount(2);                        // buttons 1 and 2 only
//   if (target->isSourceEnabled(fromMonitor)) target->setDeviceId(serverId, deviceId);
//
// UI thread only.
#pragma once

#include "client/viewer/panels/viewer_panel_video.h"

class Ui_foViewerPanelTarget;
class QPushButton;

class TfoViewerPanelTarget : public TfoViewerPanelVideo {
    Q_OBJECT

public:
    TfoViewerPanelTarget(QWidget* parent, std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService);
    explicit TfoViewerPanelTarget(QWidget* parent = nullptr);
    ~TfoViewerPanelTarget() override;

    int getPanelType() const override { return 4; }
    void setEditMode(bool on) override;
    // The video keys, then "Monitor1" to "Monitor4" (default true). Never throws.
    void loadFromIni(kova::TIniFile& ini, const std::string& section, int index) override;
    void saveToIni(kova::TIniFile& ini, const std::string& section, int index) const override;

    // Button i (1 to 4) shows exactly when count is at least i.
    void setMonitorCount(int count);
    // Whether button 1 to 4 is checked (also while hidden); false for other numbers.
    bool isSourceEnabled(int monitor) const;
    void setSourceEnabled(int monitor, bool on);

public slots:
    void on_imMonitor1_clicked();
    void on_imMonitor2_clicked();
    void on_imMonitor3_clicked();
    void on_imMonitor4_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setUp();
    QPushButton* monitorButton(int monitor) const;
    void sourcesChanged();

    Ui_foViewerPanelTarget* targetUi = nullptr;  // Owned.
};
