#include "client/setup/profiles/profile_region_editor.h"

#include <QPolygonF>
#include <QWidget>

#include <cstddef>

ProfileRegionEditor::~ProfileRegionEditor()
{
    view_.setParent(nullptr);
}

void ProfileRegionEditor::place(QWidget* frame)
{
    view_.setParent(frame);
    view_.setFrameShape(QFrame::NoFrame);
    view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_.setGeometry(0, 0, frame->width(), frame->height());
    view_.init();
}

void ProfileRegionEditor::show(const ProfileQuadrilateral& corners)
{
    // The stored order (top-left, top-right, bottom-left, bottom-right) as the editor's polygon, which goes
    // round the shape.
    QPolygonF polygon;
    for (size_t index : {size_t{0}, size_t{1}, size_t{3}, size_t{2}}) {
        polygon << QPointF(static_cast<double>(corners[index].x), static_cast<double>(corners[index].y));
    }
    view_.setPerspective(polygon);
}

void ProfileRegionEditor::resetShape()
{
    view_.setPerspective(QPolygonF({QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.9, 0.9), QPointF(0.1, 0.9)}));
}

void ProfileRegionEditor::setEditable(bool editable)
{
    view_.setEnabled(editable);
    view_.setPerspectiveEnabled(editable);
}
