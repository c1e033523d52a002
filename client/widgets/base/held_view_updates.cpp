/*
 * Queues notifications while the widget is hidden and replays them through the view's update. Both
 * hold overloads go through keep, which decides and removes duplicates; release empties the queue
 * when the Show event arrives or holding is switched off. Since the replay calls the same update
 * that asks hold first, releasing_ makes hold answer false meanwhile.
 */
#include "client/widgets/base/held_view_updates.h"

#include "common/base/models/generic_model.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

HeldViewUpdates::HeldViewUpdates(QWidget& widget, GenericView& view) : widget_(widget), view_(view)
{
}

HeldViewUpdates::~HeldViewUpdates() = default;

void HeldViewUpdates::setEnabled(bool enabled)
{
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (enabled_) {
        widget_.installEventFilter(this);
    } else {
        widget_.removeEventFilter(this);
        release();
    }
}

bool HeldViewUpdates::hold(const GenericModel* model)
{
    return keep({model, true, 0});
}

bool HeldViewUpdates::hold(const GenericModel* model, int code)
{
    return keep({model, false, code});
}

bool HeldViewUpdates::keep(const Held& held)
{
    if (!enabled_ || releasing_ || widget_.isVisible() || held.model == nullptr) {
        return false;
    }
    // A later notification of the same kind supersedes the earlier: the view reads the model's state then.
    held_.erase(std::remove_if(held_.begin(), held_.end(),
                               [&](const Held& h) {
                                   return h.model == held.model && h.whole == held.whole && h.code == held.code;
                               }),
                held_.end());
    // Appending after the erase puts a repeat last: codes 5, 7, 5 leave 7, 5. A whole update and
    // code 0 stay separate entries.
    held_.push_back(held);
    return true;
}

void HeldViewUpdates::release()
{
    if (releasing_ || held_.empty()) {
        return;
    }
    std::vector<Held> pending;
    // The queue is moved out first, so calls to hold or forget from within an update cannot
    // disturb the loop.
    pending.swap(held_);
    releasing_ = true;
    for (const Held& held : pending) {
        if (held.whole) {
            view_.update(held.model);
        } else {
            view_.update(held.model, held.code);
        }
    }
    releasing_ = false;
}

void HeldViewUpdates::forget(const GenericModel* model)
{
    held_.erase(std::remove_if(held_.begin(), held_.end(), [&](const Held& h) { return h.model == model; }),
                held_.end());
}

bool HeldViewUpdates::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &widget_ && event->type() == QEvent::Show) {
        release();
    }
    // The base returns false, so the widget still gets its Show event, after the view was
    // refilled.
    return QObject::eventFilter(watched, event);
}
