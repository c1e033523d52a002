/*
 * Draws the editing aids of a layout into a graphics scene and paints small preview pictures of
 * stored layouts. In the scene, rectangle items are grid dots and line items are guide lines, so
 * each group can be removed by its item type without touching the other. Changes of snapping,
 * spacing or design size are ignored when the value is the same and otherwise end in drawGrid,
 * which rebuilds the dots from the current fields. The thumbnail functions share no state with the
 * view: they read rows through the configuration controllers and store PNG bytes back into the
 * layout row.
 */
#include "client/viewer/layouts/layout_grid.h"

#include "client/views/generic/config_ctrl.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QBrush>
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QModelIndex>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

constexpr int kGridMinimumWidth = 2560;
constexpr int kGridMinimumHeight = 1600;
const QColor kGridColor(QRgb(0x808080));

constexpr int kThumbnailLayoutKind = 1;
constexpr int kThumbnailPanelKind = 2;
const QColor kThumbnailFrameColor(QStringLiteral("#535353"));

// Every item of the kind in the scene, removed and deleted.
template <typename Item>
void gridDeleteItems(QGraphicsScene& scene)
{
    // items() returns a list of its own, so removing items from the scene does not disturb the
    // loop. removeItem hands the item to the caller, which is why it is deleted here.
    const QList<QGraphicsItem*> items = scene.items();
    for (QGraphicsItem* item : items) {
        if (qgraphicsitem_cast<Item*>(item) != nullptr) {
            scene.removeItem(item);
            delete item;
        }
    }
}

}  // namespace

LayoutGrid::LayoutGrid(QWidget* parent)
    : QGraphicsView(parent), gridScene_(new QGraphicsScene(0, 0, kGridMinimumWidth, kGridMinimumHeight)),
      sceneSize_(kGridMinimumWidth, kGridMinimumHeight)
{
    // Items are added and removed often and are few, so the scene keeps no search index for them.
    gridScene_->setItemIndexMethod(QGraphicsScene::NoIndex);
    hide();
    // Scene pixels are the container's pixels: no frame, no scroll bars, the scene from the top-left
    // corner, so the dots lie where the panels snap.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    resize(sceneSize_);
    setScene(gridScene_);
    setStyleSheet(QStringLiteral("background: transparent;"));
}

LayoutGrid::~LayoutGrid()
{
    // The view lets go of the scene before it is deleted. The scene was made without a parent, so
    // nothing else deletes it; the items still in it go with it.
    setScene(nullptr);
    delete gridScene_;
}

void LayoutGrid::updateVisibility()
{
    setVisible(editMode_);
}

void LayoutGrid::setEditMode(bool on)
{
    editMode_ = on;
    updateVisibility();
}

void LayoutGrid::setSnapToGrid(bool on)
{
    // Snapping starts off with guide lines on, so a first call with false changes nothing. The two
    // flags are always opposites.
    if (on == showGrid_) {
        return;
    }
    showGrid_ = on;
    showGuideLines_ = !on;
    drawGrid(kGridColor);
    updateVisibility();
}

void LayoutGrid::setGridSize(int size)
{
    if (size == gridSize_) {
        return;
    }
    // Zero and negative spacings are stored as given; drawGrid then leaves the scene without dots.
    gridSize_ = size;
    drawGrid(kGridColor);
}

void LayoutGrid::setDesignSize(QSize size)
{
    // Each side is compared on its own: a design of 5120 x 1200 gives a scene of 5120 x 1600.
    const QSize area(std::max(kGridMinimumWidth, size.width()), std::max(kGridMinimumHeight, size.height()));
    if (area == sceneSize_) {
        return;
    }
    sceneSize_ = area;
    // Scene and view change size together, which keeps one scene unit equal to one pixel. The dots
    // are then redrawn because the old pattern covers only the old area.
    gridScene_->setSceneRect(0, 0, area.width(), area.height());
    resize(area);
    drawGrid(kGridColor);
}

void LayoutGrid::addGuideLine(Qt::Orientation orientation, int coordinate, const QColor& color)
{
    if (!showGuideLines_) {
        return;
    }
    // The line spans the scene as it is now: a vertical line at 300 in the smallest scene runs
    // from (300, 0) to (300, 1600). A later change of design size does not lengthen it.
    const QLineF line = orientation == Qt::Vertical ? QLineF(coordinate, 0, coordinate, sceneSize_.height())
                                                    : QLineF(0, coordinate, sceneSize_.width(), coordinate);
    gridScene_->addLine(line, QPen(color, 1));
}

void LayoutGrid::clearGuideLines()
{
    gridDeleteItems<QGraphicsLineItem>(*gridScene_);
}

void LayoutGrid::drawGrid(const QColor& color)
{
    // Runs before the test below, so calling this with the grid switched off is also how the dots
    // are erased.
    gridDeleteItems<QGraphicsRectItem>(*gridScene_);
    // A grid of no spacing has no tile to repeat.
    if (!showGrid_ || gridSize_ <= 0) {
        return;
    }
    // The spacing comes from layouts texts: above a tile of this side the dots are items of their own, so
    // that no image of the spacing's square is made (a spacing of 40000 would be 6.4 GB).
    constexpr int kLargestTile = 1024;
    // Dots of a spacing that large, on a design of millions of pixels, are not drawn one by one.
    constexpr int64_t kMostSingleDots = 4096;
    if (gridSize_ > kLargestTile) {
        // Rounded up so that a last, partial step still gets its dot: width 2560 at spacing 2000
        // gives 2 columns, at x 0 and 2000. The sums and the product are 64-bit because a spacing
        // near the int limit would overflow an int.
        const int64_t across = (int64_t{sceneSize_.width()} + gridSize_ - 1) / gridSize_;
        const int64_t down = (int64_t{sceneSize_.height()} + gridSize_ - 1) / gridSize_;
        if (across * down > kMostSingleDots) {
            vms_common::logger::Logger::instance().warningf(
                "LayoutGrid: a grid of spacing %d over %dx%d has too many dots to draw; none drawn", gridSize_,
                sceneSize_.width(), sceneSize_.height());
            return;
        }
        for (int64_t x = 0; x < across; ++x) {
            for (int64_t y = 0; y < down; ++y) {
                gridScene_->addRect(
                    QRectF(static_cast<double>(x * gridSize_), static_cast<double>(y * gridSize_), 1, 1),
                    QPen(Qt::NoPen), QBrush(color));
            }
        }
        return;
    }
    // Four bytes per pixel, so the largest tile, 1024 on a side, takes 4 MB.
    QImage tile(gridSize_, gridSize_, QImage::Format_RGBA8888);
    tile.fill(Qt::transparent);
    {
        // The block ends the painter before the tile is copied into a brush.
        QPainter painter(&tile);
        painter.setPen(Qt::transparent);
        painter.setBrush(color);
        // One dot in the top-left corner of each tile.
        painter.drawEllipse(QRect(0, 0, 1, 1));
    }
    // A single item covers the scene, and its brush repeats the tile from the origin, which puts
    // the dots at multiples of the spacing.
    gridScene_->addRect(QRectF(0, 0, sceneSize_.width(), sceneSize_.height()), QPen(Qt::transparent), QBrush(tile));
}

void LayoutGrid::mousePressEvent(QMouseEvent* event)
{
    // The base class handler is not called, so a press starts none of QGraphicsView's own
    // handling, with or without a callback.
    if (mousePressCallback) {
        vms_common::logger::guardedCall("LayoutGrid::mousePressEvent", [&] { mousePressCallback(event); });
    }
}

namespace {

// One preview of the layout row in the outline colour, stored into the member; see the header.
void renderLayoutThumbnail(IConfigCtrl& layouts, IConfigCtrl* panels, const QModelIndex& layoutRow,
                           const QSize& pictureSize, const QColor& outline, const std::string& member)
{
    // A value that cannot be read as a number becomes 0 and ends the function here, before the
    // divisions below.
    const double layoutWidth = layouts.data(layoutRow, "Width", false).toDouble();
    const double layoutHeight = layouts.data(layoutRow, "Height", false).toDouble();
    if (layoutWidth <= 0 || layoutHeight <= 0 || pictureSize.width() <= 0 || pictureSize.height() <= 0) {
        return;
    }
    // Example: a 2000 x 500 layout in a 200 x 100 picture would be 400 wide at full height, so the
    // width decides and the scale is 200 / 2000 = 0.1.
    const double pictureWidth = pictureSize.width();
    const double pictureHeight = pictureSize.height();
    // The layout fits inside the picture, aspect kept.
    const double scale = pictureHeight * layoutWidth / layoutHeight > pictureWidth ? pictureWidth / layoutWidth
                                                                                   : pictureHeight / layoutHeight;
    QImage picture(pictureSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn.
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setBrush(Qt::transparent);
        // Two pixels come off each side length to keep the outline inside the picture. In the 0.1
        // example the frame is 198 x 48 and starts at y (100 - 48) / 2 = 26.
        const double frameWidth = layoutWidth * scale - 2;
        const double frameHeight = layoutHeight * scale - 2;
        const double top = (pictureHeight - frameHeight) / 2;
        painter.setPen(kThumbnailFrameColor);
        painter.drawRect(QRectF(0, top, frameWidth, frameHeight));

        // Without a panel controller the preview is just the frame.
        if (panels != nullptr) {
            painter.setPen(outline);
            const QString layoutUid = columnData(layoutRow, QStringLiteral("Uid")).toString();
            const QModelIndexList panelRows = panels->childIndexes(layoutUid, false);
            for (const QModelIndex& panel : panelRows) {
                const double height = panels->data(panel, "Height", false).toDouble();
                const double width = panels->data(panel, "Width", false).toDouble();
                const double panelTop = panels->data(panel, "Top", false).toDouble();
                const double left = panels->data(panel, "Left", false).toDouble();
                // Panels are shifted down by the frame's top: at scale 0.1 a panel with Top 250
                // and Height 250 starts at y 51 and is 23 high, ending at 74 like the frame.
                painter.drawRect(QRectF(left * scale, panelTop * scale + top, width * scale - 2, height * scale - 2));
            }
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    layouts.setData(layoutRow, member, QVariant(png), false, false);
}

}  // namespace

void renderLayoutThumbnails(const QModelIndex& layoutRow, const QSize& pictureSize)
{
    IConfigCtrl* layouts = configCtrlOfKind(kThumbnailLayoutKind);
    if (layouts == nullptr) {
        return;
    }
    IConfigCtrl* panels = configCtrlOfKind(kThumbnailPanelKind);
    // The two calls differ only in the panels' outline colour and the member written; the frame
    // colour is the same in both.
    renderLayoutThumbnail(*layouts, panels, layoutRow, pictureSize, QColor(QStringLiteral("#BBBBBB")), "thumbnail");
    renderLayoutThumbnail(*layouts, panels, layoutRow, pictureSize, QColor(QStringLiteral("#C2CD23")),
                          "thumbnail_hover");
}
