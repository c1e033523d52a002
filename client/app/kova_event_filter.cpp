/*
 * Looks at events before their target does and routes them to callbacks set from outside:
 * activity, key presses and two number ranges of posted events. Activity is only reported and
 * never stops an event, while for the others the callback's result decides whether the event goes
 * on. Every callback runs inside filterGuarded, so an exception is logged here instead of
 * unwinding through Qt's event dispatch.
 */
#include "client/app/kova_event_filter.h"

#include "client/app/app_events.h"
#include "client/events/activity_events.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/threads/sanitizer_hand_over.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>

#include <algorithm>
#include <exception>

namespace {

// The fallback is the answer after an exception: false lets the event travel on, true ends it
// here.
template <typename Call>
bool filterGuarded(const char* name, bool fallback, Call&& call)
{
    try {
        return call();
    } catch (...) {
        vms_common::logger::logCaughtException(name);
    }
    return fallback;
}

}  // namespace

KovaEventFilter::KovaEventFilter() = default;

KovaEventFilter::~KovaEventFilter() = default;

// Without callbacks key presses still reach their widgets, but posted events of the two known
// classes are consumed unhandled.
void KovaEventFilter::unbind()
{
    onActivity = nullptr;
    onKovaEvent = nullptr;
    onObjectEvent = nullptr;
    onKeyPress = nullptr;
    isActivityWatched = nullptr;
}

bool KovaEventFilter::activityWatched()
{
    return isActivityWatched && filterGuarded("KovaEventFilter::isActivityWatched", false, isActivityWatched);
}

void KovaEventFilter::trackDialog(QObject* object, QEvent::Type type)
{
    if (!object->isWidgetType()) {
        return;
    }
    const bool tracked =
        qobject_cast<QColorDialog*>(object) || qobject_cast<QFileDialog*>(object) || qobject_cast<QMessageBox*>(object);
    if (!tracked) {
        return;
    }
    const QString name = object->objectName();
    // Boxes with these names never enter the list, so having one open does not turn other events
    // into activity.
    if (name == QLatin1String("AutoLogoutMessageBox") || name == QLatin1String("CustomMessageBox")) {
        return;
    }
    auto* dialog = static_cast<QDialog*>(object);
    if (type == QEvent::Show) {
        openDialogs_.push_back(dialog);
    } else {
        // Takes out every copy, so a dialog listed twice is cleared by one hide, and one never
        // listed does no harm.
        openDialogs_.erase(std::remove(openDialogs_.begin(), openDialogs_.end(), dialog), openDialogs_.end());
    }
}

bool KovaEventFilter::eventFilter(QObject* object, QEvent* event)
{
    // A posted event may come from another thread (QtMessagePoster announced the hand-over); nothing at all
    // outside a thread-sanitizer build.
    vms_common::threads::handOverAcquired(event);
    const int type = event->type();
    if ((isActivityEventType(type) || !openDialogs_.empty() || type == QEvent::Show || type == QEvent::Hide) &&
        activityWatched()) {
        if (type == QEvent::Show || type == QEvent::Hide) {
            trackDialog(object, static_cast<QEvent::Type>(type));
        }
        // While a listed dialog is open any event type counts, even a timer's; the hide that
        // empties the list does not, unless its own type is an activity type.
        if ((!openDialogs_.empty() || isActivityEventType(type)) && onActivity && !object->signalsBlocked()) {
            filterGuarded("KovaEventFilter::onActivity", false, [this] {
                onActivity();
                return true;
            });
        }
    }
    if (type == QEvent::KeyPress) {
        if (!onKeyPress) {
            return false;
        }
        return filterGuarded("KovaEventFilter::onKeyPress", false,
                             [&] { return onKeyPress(*static_cast<QKeyEvent*>(event)); });
    }
    if (type >= 1002 && type <= 1094) {
        // Another component's event that happens to use a number of this range is none of ours.
        if (auto* posted = dynamic_cast<KovaEvent*>(event)) {
            if (!onKovaEvent) {
                return true;
            }
            // A throwing handler still ends the event here, whereas a key press whose handler
            // throws goes on to its widget.
            return filterGuarded("KovaEventFilter::onKovaEvent", true, [&] { return onKovaEvent(*posted); });
        }
    }
    if (type >= 1097 && type <= 1126) {
        if (auto* posted = dynamic_cast<ObjectPostEvent*>(event)) {
            if (!onObjectEvent) {
                return true;
            }
            return filterGuarded("KovaEventFilter::onObjectEvent", true, [&] { return onObjectEvent(*posted); });
        }
    }
    // What QObject's own filter answers, without a call for every event of the program.
    return false;
}
