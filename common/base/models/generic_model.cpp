#include "common/base/models/generic_model.h"

void GenericView::update(const GenericModel*, int)
{
}

void GenericModel::addView(GenericView* view)
{
    if (std::find(views.begin(), views.end(), view) == views.end()) {
        views.push_back(view);
    }
}

void GenericModel::removeView(GenericView* view)
{
    if (!view) {
        return;
    }
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) {
        return;
    }
    const size_t index = static_cast<size_t>(it - views.begin());
    views.erase(it);
    // Keep walks under way on the view they would call next.
    for (size_t* position : walkPositions_) {
        if (index < *position) {
            --*position;
        }
    }
}

template <typename Call>
void GenericModel::walk(Call call)
{
    if (notificationsBlocked) {
        return;
    }
    // position is the index of the next view to call; removeView moves it back when an earlier entry
    // goes, so no view is skipped or called twice.
    size_t position = 0;
    walkPositions_.push_back(&position);
    struct PopOnExit {
        std::vector<size_t*>& positions;
        ~PopOnExit() { positions.pop_back(); }
    } pop{walkPositions_};
    while (position < views.size()) {
        GenericView* view = views[position];
        ++position;
        call(view);
    }
}

void GenericModel::notifyViews()
{
    walk([this](GenericView* view) { view->update(this); });
}

void GenericModel::notifyViews(int code)
{
    walk([this, code](GenericView* view) { view->update(this, code); });
}
