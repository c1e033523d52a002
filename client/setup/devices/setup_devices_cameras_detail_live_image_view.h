// The strip at the top of the camera pages: the camera's live picture on the left, the button that takes
// it as the camera's reference image in the middle, the stored reference image on the right. The strip
// shows what others put into its two panels and holds no picture logic of its own; it moves between the
// pages with the tab the operator shows.
//
//   SetupDevicesCamerasDetailLiveImageView strip;
//   strip.onSetReferenceImage = [&] { controller.setReferenceImage(); };
//   viewer.setParentWidget(strip.getRefImagePanel());
//
// UI thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class Ui_SetupDevicesCamerasDetailLiveImageView;

class SetupDevicesCamerasDetailLiveImageView : public QWidget {
    Q_OBJECT

public:
    explicit SetupDevicesCamerasDetailLiveImageView(QWidget* parent = nullptr);
    ~SetupDevicesCamerasDetailLiveImageView() override;
    SetupDevicesCamerasDetailLiveImageView(const SetupDevicesCamerasDetailLiveImageView&) = delete;
    SetupDevicesCamerasDetailLiveImageView& operator=(const SetupDevicesCamerasDetailLiveImageView&) = delete;

    void setRefImageButtonVisible(bool visible);
    // The live viewer's parent.
    QWidget* getPreviewPanel() const;
    // The reference image viewer's parent.
    QWidget* getRefImagePanel() const;

    // Called by the button; empty until the owner sets it.
    std::function<void()> onSetReferenceImage;

private slots:
    void on_btSetRefImage_clicked();

private:
    std::unique_ptr<Ui_SetupDevicesCamerasDetailLiveImageView> form_;
};
