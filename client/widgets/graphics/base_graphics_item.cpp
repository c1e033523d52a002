/*
 * Links a map item to its configuration row and routes edits of that row to the item's virtual
 * setters. settingsChanged() picks the cells whose row carries the item's uid, and
 * settingChanged() chooses the setter by column name. In the other direction, setCurrentColor()
 * writes to the model through the persistent index and leaves the item's own colour alone.
 */
#include "client/widgets/graphics/base_graphics_item.h"

#include "client/widgets/helpers/ui_helpers.h"

#include <QAbstractItemModel>
#include <QCursor>
#include <QItemSelectionRange>
#include <QToolTip>

#include <cmath>

BaseGraphicsItem::~BaseGraphicsItem() = default;

void BaseGraphicsItem::setTransparency(int)
{
}

void BaseGraphicsItem::setColor(const QString&)
{
}

void BaseGraphicsItem::settingsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.model() != bottomRight.model()) {
        return;
    }
    // The range is expanded to single cells, so a matching row with three changed columns leads to
    // three settingChanged() calls.
    const QModelIndexList changed = QItemSelectionRange(topLeft, bottomRight).indexes();
    for (const QModelIndex& cell : changed) {
        if (cell.isValid() && columnData(cell, QStringLiteral("Uid")) == QVariant(uid)) {
            settingChanged(cell);
        }
    }
}

void BaseGraphicsItem::settingChanged(const QModelIndex& index)
{
    const QAbstractItemModel* model = index.model();
    if (!model) {
        return;
    }
    const int column = index.column();
    // Columns are found by name, so their order in the model does not matter. A name the model
    // lacks gives a negative index, which no valid cell's column equals.
    if (column == columnIndex(model, QStringLiteral("Transparency"))) {
        setTransparency(index.data().toInt());
    } else if (column == columnIndex(model, QStringLiteral("IdleColor"))) {
        setColor(index.data().toString());
    } else if (column == columnIndex(model, QStringLiteral("CurrentColor"))) {
        setColor(index.data().toString());
    }
}

QVariant BaseGraphicsItem::columnValue(const QString& column) const
{
    const QAbstractItemModel* model = index.model();
    const int at = columnIndex(model, column);
    if (!index.isValid() || at < 0) {
        return QVariant();
    }
    return model->index(index.row(), at, index.parent()).data(Qt::DisplayRole);
}

void BaseGraphicsItem::setCurrentColor(const QString& colour)
{
    // An index hands out its model as const, while setData() needs a mutable one.
    auto* model = const_cast<QAbstractItemModel*>(index.model());
    const int at = columnIndex(model, QStringLiteral("CurrentColor"));
    if (!index.isValid() || at < 0) {
        return;
    }
    model->setData(model->index(index.row(), at, index.parent()), colour, Qt::EditRole);
}

double normalizedAngle(double degrees)
{
    // fmod keeps the sign of its first argument: 450 gives 90 directly, while -90 stays -90 and is
    // shifted to 270 below.
    const double rest = std::fmod(degrees, 360.0);
    if (rest >= 0) {
        return rest;
    }
    // A tiny negative rest rounds up to 360 itself when shifted, which lies outside [0, 360).
    const double shifted = rest + 360.0;
    return shifted < 360.0 ? shifted : 0.0;
}

void showItemToolTip(const QString& text)
{
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(QCursor::pos(), text);
}
