// The event filter on the application object. Installed there, it sees every event of every object of the
// UI thread before the object does, and has three jobs:
// - it takes the posted messages (Qt types 1002..1094) and objects (1097..1126) off the queue and hands
//   them to their handlers; while no handler is bound they are consumed and dropped;
// - it hands every key press to the key handler of the dispatcher;
// - while automatic logout is watched, it reports operator activity: mouse movement, key presses, the
//   keyboard and joystick codes 8..11, 20, 38, 45, 69, 70, 74, 86 and 87, and every event at all while a
//   file, colour or message dialog (other than the count-down box itself) is open.
// It knows none of the receivers: the entry point binds its five functions to the main controller after
// that is initialised and empties them when the event loop has returned.
//
// Cost: every paint, timer and mouse event of the program passes here, so the common path is a switch on
// the event type; class and name checks run only for show and hide events while activity is watched.
#pragma once

#include <QEvent>
#include <QObject>

#include <functional>
#include <vector>

class KovaEvent;
class ObjectPostEvent;
class QDialog;
class QKeyEvent;

class KovaEventFilter : public QObject {
public:
    KovaEventFilter();
    ~KovaEventFilter() override;

    bool eventFilter(QObject* object, QEvent* event) override;

    // Empties all five functions.
    void unbind();

    std::function<void()> onActivity;
    std::function<bool(KovaEvent&)> onKovaEvent;
    std::function<bool(ObjectPostEvent&)> onObjectEvent;
    std::function<bool(QKeyEvent&)> onKeyPress;
    std::function<bool()> isActivityWatched;

    // The file, colour and message dialogs shown at the moment.
    const std::vector<QDialog*>& openDialogs() const { return openDialogs_; }

private:
    void trackDialog(QObject* object, QEvent::Type type);
    bool activityWatched();

    std::vector<QDialog*> openDialogs_;
};
