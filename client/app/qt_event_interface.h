// Turns the paint, move, resize, show and hide events of one watched object into callbacks, without
// subclassing it. The hook is a child of the watched object and goes with it.
//
//   auto* hook = new QtEventInterface(videoArea);
//   hook->onResize = [this](int width, int height) { relayout(width, height); };
//   hook->disable();   // no callbacks until enable()
//
// The watched object still receives every event. An exception from a callback is caught and logged.
#pragma once

#include <QObject>

#include <functional>

class QtEventInterface : public QObject {
    Q_OBJECT

public:
    // Watches the object (also the hook's parent); a null object is never watched.
    explicit QtEventInterface(QObject* watched);
    // Clears the callbacks first, so none runs during teardown, then stops watching.
    ~QtEventInterface() override;

    bool eventFilter(QObject* object, QEvent* event) override;

    std::function<void()> onPaint;
    std::function<void(int x, int y)> onMove;
    std::function<void(int width, int height)> onResize;
    std::function<void()> onShow;
    std::function<void()> onHide;

public slots:
    void enable(bool enabled = true);
    void disable(bool disabled = true);

private:
    void runCallback(QEvent* event);

    QObject* watched_;
    bool enabled_ = true;
};
