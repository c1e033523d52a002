#include "client/mainwindow/forms/form_parts.h"

#include <QColor>
#include <QFrame>
#include <QPalette>
#include <QWidget>

QFrame* styledPanel(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

void setWindowTextInAllGroups(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::WindowText, QBrush(colour, Qt::SolidPattern));
    }
    widget->setPalette(palette);
}
