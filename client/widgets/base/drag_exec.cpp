/*
 * Sends a drag to the platform or to a replacement runner held in a function-local static. Around
 * a runner's call execDrag also records the drag's source, which dropSource falls back on when an
 * event names none.
 */
#include "client/widgets/base/drag_exec.h"

#include <QDrag>
#include <QDropEvent>
#include <QPointer>

#include <utility>

namespace widgets {

namespace {

DragRunner& dragExecRunner()
{
    static DragRunner runner;
    return runner;
}

// The source of the drag a replaced loop is running, for dropSource.
QPointer<QObject>& dragExecCurrentSource()
{
    static QPointer<QObject> source;
    return source;
}

}  // namespace

Qt::DropAction execDrag(QDrag* drag, Qt::DropActions supported, Qt::DropAction preferred)
{
    if (!drag) {
        return Qt::IgnoreAction;
    }
    // A copy, so the running function stays alive if it calls setDragRunner itself.
    DragRunner runner = dragExecRunner();
    if (!runner) {
        return drag->exec(supported, preferred);
    }
    // Saved and put back for a drag started inside another's runner; the QPointer turns null if
    // the source is destroyed meanwhile.
    QPointer<QObject> previous = dragExecCurrentSource();
    dragExecCurrentSource() = drag->source();
    const Qt::DropAction action = runner(*drag, supported, preferred);
    dragExecCurrentSource() = previous;
    drag->deleteLater();
    return action;
}

void setDragRunner(DragRunner runner)
{
    dragExecRunner() = std::move(runner);
}

QObject* dropSource(const QDropEvent* event)
{
    if (!event) {
        return nullptr;
    }
    if (QObject* source = event->source()) {
        return source;
    }
    return dragExecCurrentSource().data();
}

}  // namespace widgets
