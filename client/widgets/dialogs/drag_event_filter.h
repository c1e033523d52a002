// Lets the operator move a frameless window by dragging one of its widgets (usually the title label):
//
//   new DragEventFilter(titleLabel, dialog);   // owned by the dialog
//
// The handle still receives every event. Where the window system offers it (QWindow::startSystemMove), the
// press hands the move to the window system; elsewhere the window follows the mouse.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

class DragEventFilter : public QObject {
    Q_OBJECT

public:
    // Watches the handle; the window is also the filter's parent, so the filter goes with it.
    DragEventFilter(QWidget* handle, QWidget* window);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // While false the filter ignores every event.
    bool enabled = true;

private:
    QPointer<QWidget> handle_;
    QPointer<QWidget> window_;
    QPoint pressOffset_;  // handle-local position of the last press
    bool systemMove_ = false;  // the window system moves the window since the last press
};
