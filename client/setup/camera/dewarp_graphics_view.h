// The picture area of the dewarping tab: a still picture of a fisheye camera with a circle the
// administrator moves and resizes onto the lens's image circle. The circle becomes five integers in a
// resolution-free unit (2048 units are the shorter side of the shown picture): width, height, radius
// compensation and the centre's offsets from the picture's centre.
//
//   DewarpGraphicsView view(parent);
//   view.resize(400, 300);
//   view.init();                              // scene, picture proxy and circle
//   view.setAspectRatio(4.0 / 3.0);           // the snapshot's width / height
//   view.placeCircle(0, 0, 0, false);         // a centred circle as high as the picture
//   view.setChangedCallback([&] { form.setEdited(true); });
//
// The snapshot viewer paints the picture into innerWidget(). UI thread only.
#pragma once

#include <QGraphicsView>

#include <cstdint>
#include <functional>

class FisheyeResizableEllipseItem;
class QGraphicsProxyWidget;
class QGraphicsScene;

class DewarpGraphicsView : public QGraphicsView {
public:
    static constexpr int kUnits = 2048;

    explicit DewarpGraphicsView(QWidget* parent = nullptr);
    ~DewarpGraphicsView() override;
    DewarpGraphicsView(const DewarpGraphicsView&) = delete;
    DewarpGraphicsView& operator=(const DewarpGraphicsView&) = delete;

    // Called after the values were recomputed from a change of the circle.
    void setChangedCallback(std::function<void()> callback) { changed_ = std::move(callback); }
    // Shows the scene sized as the view is now, with the picture proxy and the circle. Once.
    void init();
    QWidget* innerWidget() const { return inner_; }
    FisheyeResizableEllipseItem* circle() const { return circle_; }
    QGraphicsProxyWidget* pictureProxy() const { return proxy_; }

    // Fits the picture (width / height) into the view, centred.
    void setAspectRatio(double ratio);
    // width, height := 2048, the rest := 0; the circle stays where it is.
    void resetCircle();
    // Places the circle from the stored values without notification.
    void refreshCircle();
    // Radius compensation and centre offsets in units; with notify the values are recomputed from the
    // placed circle and the callback runs. Nothing before init.
    void placeCircle(int radiusCompensation, int centerOffsetX, int centerOffsetY, bool notify);
    // From percentages of the picture's height (radius compensation, vertical offset) and width (horizontal
    // offset), with notification.
    void placeCirclePercent(double radius, double verticalOffset, double horizontalOffset);

    // The five values, mirrored by the camera's dewarping settings; the page reads and writes them.
    int32_t width = 0;
    int32_t height = 0;
    int32_t radiusCompensation = 0;
    int32_t centerOffsetX = 0;
    int32_t centerOffsetY = 0;

private:
    void recomputeSize();
    void recomputeOffsets();
    // The scene units of one unit: the picture's shorter side (truncated) / 2048.
    double unit() const;
    int shorterSide() const;

    QGraphicsScene* scene_ = nullptr;
    QWidget* inner_ = nullptr;  // Owned here until init gives it to the scene's proxy.
    QGraphicsProxyWidget* proxy_ = nullptr;  // Owned by the scene.
    FisheyeResizableEllipseItem* circle_ = nullptr;  // Owned by the scene.
    std::function<void()> changed_;
};
