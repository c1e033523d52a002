// Every drag the toolkit starts runs through execDrag, so that tests can stand in for the platform's drag
// loop (which blocks until the drop and, headless, does nothing) and see what a drag carries:
//
//   widgets::setDragRunner([&](QDrag& drag, Qt::DropActions, Qt::DropAction) {
//       seenText = drag.mimeData()->text();
//       return Qt::CopyAction;
//   });
#pragma once

#include <Qt>

#include <functional>

class QDrag;
class QDropEvent;
class QObject;

namespace widgets {

using DragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions supported, Qt::DropAction preferred)>;

// Runs the drag and returns the action the drop ended with. The drag object is released afterwards
// (deleteLater), as QDrag::exec does. UI thread only.
Qt::DropAction execDrag(QDrag* drag, Qt::DropActions supported, Qt::DropAction preferred = Qt::IgnoreAction);

// Replaces the platform's drag loop; an empty runner restores it.
void setDragRunner(DragRunner runner);

// The object a drop comes from: the event's own source, or, while a replaced drag loop runs, the source of
// the drag it runs (drops delivered by a test's runner have no platform drag behind them).
QObject* dropSource(const QDropEvent* event);

}  // namespace widgets
