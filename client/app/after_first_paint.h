// AfterFirstPaint: work the first window does not need, run once a top-level window has painted for the first
// time, on a later turn of the event loop than that paint (its picture is on the screen by then). Installed
// on the application before the event loop; it changes no event and leaves the application's events once it
// has seen that paint. Gone before its turn, it runs nothing.
//
//   AfterFirstPaint afterFirstWindow([] { startBackgroundWork(); });
//   application.installEventFilter(&afterFirstWindow);   // before QApplication::exec()
//
// UI thread only.
#pragma once

#include <QObject>

#include <functional>

class AfterFirstPaint : public QObject {
public:
    explicit AfterFirstPaint(std::function<void()> work);
    ~AfterFirstPaint() override;

    bool eventFilter(QObject* object, QEvent* event) override;

    // Whether the work has run.
    bool ran() const { return ran_; }

private:
    std::function<void()> work_;
    bool painted_ = false;
    bool ran_ = false;
};
