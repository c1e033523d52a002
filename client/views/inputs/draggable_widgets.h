// A list widget and a tree widget that start their own drag when the left button moves an item at least
// the drag distance (x and y differences added), and put a text description of what is dragged into it:
//
// - DraggableListWidget with mimeType "text/x-ryx-device": the current row's device as
//   "<display name>;<device id>;<server id>" (plain text; empty when the row shows no device). With any
//   other type: the selected items' Qt::UserRole texts, each ";" written as "%3B", joined by ";", as the
//   bytes of that type.
// - DraggableTreeWidget with "text/x-ryx-device" or "text/x-ryx-deviceGroupDevices": the selected items as
//   plain text, ";"-joined descriptions ("Device;<name>;<device id>;<server id>",
//   "Camera sequence;<name>;<id>", or the item text and its columns' data), every child of a selected group
//   included; the first selected item's text as the bytes of the type. Other types use Qt's own drag.
//
//   DraggableListWidget list;
//   list.mimeType = "text/x-ryx-device";
//
// UI thread only.
#pragma once

#include <QListWidget>
#include <QPoint>
#include <QTreeWidget>

#include <functional>
#include <string>

class QTreeWidgetItem;

// The two drag formats with a meaning of their own here; any other is generic.
constexpr char kDraggableDeviceMimeType[] = "text/x-ryx-device";
constexpr char kDraggableGroupDevicesMimeType[] = "text/x-ryx-deviceGroupDevices";

class DraggableListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit DraggableListWidget(QWidget* parent = nullptr);
    ~DraggableListWidget() override;

    // The format the drag data is offered under.
    std::string mimeType;
    // When set, a double click outside every item calls emptyAreaCallback (when set) instead of the
    // base handling.
    bool emptyAreaDoubleClick = false;
    std::function<void()> emptyAreaCallback;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Moves without the left button, and all moves while dragging is switched off or drop-only, stop
    // here; moves after a press on empty space go to the list (rubber band).
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint pressPosition_;  // of the last left-button press
    bool pressedOnItem_ = false;  // whether the last press of any button hit an item
};

class DraggableTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    explicit DraggableTreeWidget(QWidget* parent = nullptr);
    ~DraggableTreeWidget() override;

    std::string mimeType;
    // When set, an item with children is never dragged.
    bool leavesOnly = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The widget takes the keyboard focus whenever the mouse enters it.
    void enterEvent(QEvent* event) override;

private:
    QString dragText() const;

    QPoint pressPosition_;
};
