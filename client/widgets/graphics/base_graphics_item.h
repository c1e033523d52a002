// BaseGraphicsItem: the part every map item (device icon, text, polygon) shares: the configuration row it
// stands for (by "Uid"), and the dispatch of that row's changes to the item ("Transparency", "IdleColor",
// "CurrentColor"). Not a QObject and not a graphics item: the map items derive from a Qt graphics item and
// from this, and connect the model's dataChanged to their own slot that forwards to settingsChanged.
// UI thread only.
#pragma once

#include <QPersistentModelIndex>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QVariant>

class BaseGraphicsItem {
public:
    virtual ~BaseGraphicsItem();

    // Sets the item's flags from the client's setup mode; nothing here.
    virtual void applyEditMode() {}
    virtual QPointF centerPoint() const { return QPointF(); }
    virtual QPolygonF scenePolygon() const { return QPolygonF(); }
    // Every changed index of the range whose row's "Uid" equals uid goes to settingChanged.
    virtual void settingsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    // "Transparency" sets the transparency, "IdleColor" and "CurrentColor" the colour; other columns nothing.
    virtual void settingChanged(const QModelIndex& index);
    virtual void setTransparency(int percent);
    virtual void setColor(const QString& colour);

    // The display data of the item's row in the named column; invalid when there is no such column.
    QVariant columnValue(const QString& column) const;
    // Writes the colour text into the row's "CurrentColor" column (edit role); nothing without the column.
    void setCurrentColor(const QString& colour);

    QString uid;
    // Follows its row, and turns invalid when the model goes, so a late change never reaches a dead model.
    QPersistentModelIndex index;
    bool editMode = false;
};

// The angle in [0, 360).
double normalizedAngle(double degrees);
// Shows the text as a tool tip at the mouse cursor; an empty text hides the tool tip.
void showItemToolTip(const QString& text);
