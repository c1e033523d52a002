// Small pieces the main window's forms are built from, as Designer would set them: a raised styled-panel
// frame, a box layout with its spacing and margins (-1 keeps the style's value), and a text colour set in
// every colour group.
//
//   QFrame* border = styledPanel(dialog, "frameBorder");
//   auto* box = formBox<QVBoxLayout>(border, "verticalLayout", 0, QMargins(0, 0, 0, 0));
//
// UI thread only.
#pragma once

#include <QMargins>
#include <QString>

class QColor;
class QFrame;
class QWidget;

QFrame* styledPanel(QWidget* parent, const char* name);

// The widget's window text in the active, inactive and disabled groups.
void setWindowTextInAllGroups(QWidget* widget, const QColor& colour);

// A box on the parent (or a parentless one, to be added to another box) with the spacing (-1: the style's)
// and the margins (each -1: the style's).
template <typename Box>
Box* formBox(QWidget* parent, const char* name, int spacing, QMargins margins)
{
    auto* box = parent != nullptr ? new Box(parent) : new Box();
    box->setObjectName(QString::fromLatin1(name));
    if (spacing >= 0) {
        box->setSpacing(spacing);
    }
    const QMargins style = box->contentsMargins();
    box->setContentsMargins(margins.left() < 0 ? style.left() : margins.left(),
                            margins.top() < 0 ? style.top() : margins.top(),
                            margins.right() < 0 ? style.right() : margins.right(),
                            margins.bottom() < 0 ? style.bottom() : margins.bottom());
    return box;
}
