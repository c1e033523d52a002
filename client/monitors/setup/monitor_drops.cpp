/*
 * Tests and splits texts dropped on a monitor, and works out how a monitor looks in the bar's
 * selectors. A drag on entering is judged by its first field alone; the drop splits the whole text
 * and passes each good line to a callback. Both ask the same kind test, which reads the setup-mode
 * flag anew each time, so a drag begun before setup mode hands nothing on during it.
 */
#include "client/monitors/setup/monitor_drops.h"

#include "client/monitors/kova_monitor.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/controls/custom_label.h"
#include "common/model/environment/client_environment.h"

#include <QDragEnterEvent>
#include <QMimeData>

#include <algorithm>

namespace {

// The type names of the layout and multi-layout configurations.
const QString kMonitorDropLayout = QStringLiteral("layout");
const QString kMonitorDropMultiLayout = QStringLiteral("multilayout");
const QString kMonitorDropLineSeparator = QStringLiteral("/n/r");

}  // namespace

bool isDroppableKind(const QString& kind)
{
    if (vms_common::kova_core_client::ClientEnvironment::instance().setupMode) {
        return false;
    }
    return kind == kMonitorDropLayout || kind == kMonitorDropMultiLayout;
}

bool isDroppableText(const QString& text)
{
    // Counts UTF-16 units, which never outnumber the UTF-8 bytes counted at the drop, so no text
    // is refused here for a size the drop would take.
    if (text.isEmpty() || text.size() > kMonitorDropMaxBytes) {
        return false;
    }
    return isDroppableKind(text.section(QLatin1Char(';'), 0, 0));
}

std::vector<QStringList> monitorDropLines(const QString& text)
{
    std::vector<QStringList> lines;
    if (text.toUtf8().size() > kMonitorDropMaxBytes) {
        return lines;
    }
    // Empty parts are kept, so an empty text still gives one line with one empty field; only a
    // text above the bounds gives no lines.
    const QStringList parts = text.split(kMonitorDropLineSeparator, Qt::KeepEmptyParts);
    if (parts.size() > kMonitorDropMaxLines) {
        return lines;
    }
    lines.reserve(static_cast<size_t>(parts.size()));
    for (const QString& line : parts) {
        lines.push_back(line.split(QLatin1Char(';'), Qt::KeepEmptyParts));
    }
    return lines;
}

bool handleMonitorDrop(const QString& text, const QString& tag,
                       const std::function<void(const QString& tag, const QString& text)>& onLayout,
                       const std::function<void(const QString& text)>& onMultiLayout)
{
    const std::vector<QStringList> lines = monitorDropLines(text);
    if (lines.empty()) {
        return false;
    }
    bool accepted = true;
    // Lines are judged one by one: "layout;42/n/rfoo;7" hands 42 on and still returns false,
    // because foo is no droppable kind. Nothing already handed on is taken back.
    for (const QStringList& fields : lines) {
        // A line with a kind but nothing to hand on names nothing.
        if (fields.isEmpty() || !isDroppableKind(fields.front()) || fields.size() < 2) {
            accepted = false;
            continue;
        }
        if (fields.front() == kMonitorDropLayout) {
            if (onLayout) {
                onLayout(tag, fields.at(1));
            }
        } else if (onMultiLayout) {
            onMultiLayout(fields.at(1));
        }
    }
    return accepted;
}

bool isMonitorSelectable(TKovaMonitor* monitor)
{
    return monitor->isActive() &&
           (monitor->kind() != ILayoutMonitorView::kRemoteClient || monitor->peer().isConnected());
}

bool isMonitorShownInSelectors(TKovaMonitor* monitor)
{
    if (monitor->isInVideoWall() || !monitor->isActive()) {
        return false;
    }
    if (monitor->kind() == ILayoutMonitorView::kRemoteClient) {
        return monitor->peer().isConnected() && monitor->peer().errorMark().empty();
    }
    return true;
}

MonitorSelectorLook monitorSelectorLook(TKovaMonitor* monitor)
{
    const bool selected = monitor->isSelected();
    // Decided first, so a remote view that cannot be selected keeps its remote picture instead of
    // "disabled".
    if (monitor->isRemoteView()) {
        return selected ? MonitorSelectorLook{"#C2CD23", "remote_selected"} : MonitorSelectorLook{"#9A9A9A", "remote"};
    }
    if (selected) {
        return {"#C2CD23", "selected"};
    }
    return isMonitorSelectable(monitor) ? MonitorSelectorLook{"#9A9A9A", "idle"}
                                        : MonitorSelectorLook{"#9A9A9A", "disabled"};
}

void showMonitorSelectorLook(QWidget* cell, QCustomLabel* number, QWidget* picture, TKovaMonitor* monitor)
{
    const MonitorSelectorLook look = monitorSelectorLook(monitor);
    number->setColor(QString::fromLatin1(look.colour));
    const QString state = QString::fromLatin1(look.state);
    if (picture->property("state").toString() != state) {
        setStyleProperty(picture, "state", state);
    }
    cell->setEnabled(isMonitorSelectable(monitor));
}

void enterMonitorDrag(QDragEnterEvent* event)
{
    if (isDroppableText(event->mimeData()->text())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

int monitorDropDownScrollStep(int y, int viewportHeight)
{
    // Whole-number division makes the step grow in jumps: y 39 gives -10, y 20 gives -20, y 1 or
    // less gives -400. Where both zones overlap in a low viewport, this one wins.
    if (y < 40) {
        return -10 * (40 / std::max(y, 1));
    }
    // Distance is counted from the last row: with height 200, y 160 is 39 away and gives 10; y 199
    // is 0 away, taken as 1, and gives 400.
    if (y > viewportHeight - 41) {
        return 10 * (40 / std::max(viewportHeight - 1 - y, 1));
    }
    return 0;
}
