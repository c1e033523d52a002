// The strip at the top of the camera pages: the camera's live picture on the left, the button that takes
// it as the camera's reference image in the middle, the stored reference image on the right. The strip
// shows what others put into its two panels and holds no picture logic of its own; it moves between the
// pages with the tab the operator shows. While the camera has no reference image its panel says so, instead
// of being a second black picture.
//
//   SetupDevicesCamerasDetailLiveImageView strip;
//   strip.onSetReferenceImage = [&] { controller.setReferenceImage(); };
//   viewer.setParentWidget(strip.getRefImagePanel());
//
// UI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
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
    // Whether the reference panel shows a picture; without one it says "No reference image". None at first.
    void setReferenceImageShown(bool shown);

    // Called by the button; empty until the owner sets it.
    std::function<void()> onSetReferenceImage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_btSetRefImage_clicked();

private:
    std::unique_ptr<Ui_SetupDevicesCamerasDetailLiveImageView> form_;
    // Over the whole reference panel, under the viewer's picture. Owned by the panel.
    QPointer<QLabel> noReference_;
};
