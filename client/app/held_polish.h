// HeldPolish: Qt posts a polish request for every widget it makes, and the event loop's first run polishes
// every one of them under the application's style sheet. The start makes thousands of widgets that stay hidden
// until after the login (the live mode's forms, panels and dialogs); polishing them was about a fifth of the
// time to the login window. Installed on the application before the event loop, this holds the requests of
// widgets that are hidden when their request comes, until the first window has painted; then it polishes them
// a few milliseconds at a time, between the events the operator's typing brings, and removes itself.
// A widget shown or sized before that is polished by Qt then, as always (its held request changes nothing).
//
//   HeldPolish held;
//   application.installEventFilter(&held);   // before QApplication::exec()
//
// UI thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QTimer;
class QWidget;

class HeldPolish : public QObject {
public:
    // sliceMs: how long one turn of the event loop polishes held widgets.
    explicit HeldPolish(int sliceMs = 4);
    ~HeldPolish() override;

    bool eventFilter(QObject* object, QEvent* event) override;

    // Widgets whose polish is still held or waiting for its turn (gone ones included until their turn).
    size_t pending() const { return held_.size() - next_; }
    // Whether a window has painted and the held widgets are being (or have been) polished.
    bool released() const { return released_; }
    // From now on nothing more is held; the held widgets are polished over the next turns of the event loop.
    void release();

private:
    void polishSlice();

    int sliceMs_;
    bool released_ = false;
    std::vector<QPointer<QWidget>> held_;
    // The first held widget not yet polished.
    size_t next_ = 0;
    QTimer* timer_ = nullptr;  // Owned as a Qt child.
};
