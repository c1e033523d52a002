// What the bar's monitor cells and drop-down rows share: the reading of texts dropped onto a monitor, the
// rule which monitors they show, and a monitor's look there.
//
// A drop text holds lines separated by the four characters "/n/r" (slash, n, slash, r; no control
// characters); each line is fields separated by ";": the kind, then the text handed on (the dragged item's
// uid), then fields that are ignored. Kinds "layout" and "multilayout" are taken, compared as written, and
// only outside the setup mode.
//
//   bool accepted = handleMonitorDrop(event->mimeData()->text(), tag, onLayout, onMultiLayout);
//
// UI thread only (the setup-mode flag is the client environment's).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QCustomLabel;
class QDragEnterEvent;
class QWidget;
class TKovaMonitor;

// Drop texts above these bounds are refused whole.
constexpr int kMonitorDropMaxBytes = 1024 * 1024;
constexpr int kMonitorDropMaxLines = 1024;

// "layout" or "multilayout", and not in setup mode.
bool isDroppableKind(const QString& kind);
// The first ";" field of the whole text is a droppable kind (what a drag's enter asks).
bool isDroppableText(const QString& text);
// The lines of a drop text, each split into its fields; empty for a text above the bounds.
std::vector<QStringList> monitorDropLines(const QString& text);
// Hands every good line on, in order: "layout" to onLayout with the tag and the text, "multilayout" to
// onMultiLayout with the text (an empty callback drops its line). False when any line has no fields, a kind
// that is not droppable or no text to hand on, or when the text is above the bounds.
bool handleMonitorDrop(const QString& text, const QString& tag,
                       const std::function<void(const QString& tag, const QString& text)>& onLayout,
                       const std::function<void(const QString& text)>& onMultiLayout);

// Whether the monitor has a cell or row: in use, not in the video wall, and another client's monitor only
// while its link is up and it is usable.
bool isMonitorShownInSelectors(TKovaMonitor* monitor);
// Usable from the bar: in use, and another client's monitor only while its link is up.
bool isMonitorSelectable(TKovaMonitor* monitor);

// The number's colour and the picture's "state" of a monitor in the bar's lists.
struct MonitorSelectorLook {
    const char* colour;
    const char* state;
};
MonitorSelectorLook monitorSelectorLook(TKovaMonitor* monitor);
// A cell or row shows that look: the number's colour, the picture's state (given to the style again only
// when it changed: polishing is dear), and the cell usable only for a selectable monitor.
void showMonitorSelectorLook(QWidget* cell, QCustomLabel* number, QWidget* picture, TKovaMonitor* monitor);
// A drag entering a cell or row: taken for a droppable text, else ignored.
void enterMonitorDrag(QDragEnterEvent* event);

// The drop-down's auto-scroll step for the cursor at y in a viewport of that height: negative (up) in the
// top 40 rows, positive (down) in the bottom 40, 0 between. 10 x (40 / distance), distance at least 1.
int monitorDropDownScrollStep(int y, int viewportHeight);
