// MapItemFactory: the scene item of one map item row (a MapItemConfig of the map item model): device icons
// and targets (GraphicsSvgItem), texts (GraphicsTextItem) and polygons (GraphicsPolygonItem). Members are
// read by column name; the outline is in scene coordinates, already inside the map. Each item follows the
// later changes of its row; outside setup mode a device icon or target also follows the live state of its
// server, device and parking bay. The item is new, has no parent and belongs to whoever adds it to a scene.
//
//   GraphicsSvgItem* icon = MapItemFactory::createSvgItem(row, outline, GraphicsSvgItem::iconFile("dome"));
//   scene->addItem(icon);
//
// UI thread only; the mode is read from the client environment when the item is made.
#pragma once

#include <QModelIndex>
#include <QPolygonF>
#include <QString>

class GraphicsPolygonItem;
class GraphicsSvgItem;
class GraphicsTextItem;

class MapItemFactory {
public:
    static constexpr int kMapItemConfigType = 11;

    // Starts in "CurrentColor", or "IdleColor" while that is empty; sized by the outline's box (whole
    // units, truncated) at its top-left corner, turned by "Angle".
    static GraphicsSvgItem* createSvgItem(const QModelIndex& row, const QPolygonF& outline, const QString& fileName);
    // Plain "Text" at the outline's top-left corner with a font of the outline's height in points; starts
    // unturned.
    static GraphicsTextItem* createTextItem(const QModelIndex& row, const QPolygonF& outline);
    // The label shows "CurrentText", or "Text" while that is empty, in "Font", "FontColor" and "FontSize".
    static GraphicsPolygonItem* createPolygonItem(const QModelIndex& row, const QPolygonF& outline);
};
