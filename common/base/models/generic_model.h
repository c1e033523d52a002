// The observer pattern of the screens: a model holds data and the views that show it; whoever changes
// the model calls notifyViews afterwards, and the model calls every registered view synchronously, in
// registration order. Nothing here locks: models and their views live on one thread (the UI thread).
//
//   class CameraListView : public QWidget, public GenericView {
//       void update(const GenericModel* model) override { ...refill from the model... }
//   };
//   model.addView(&view);             // the owner removes it again before either side goes
//   model.items.push_back(camera);
//   model.notifyViews(2);             // the code's meaning is agreed between a model and its views
//
// Bulk changes: set notificationsBlocked, make the changes, clear it, then notify once. Blocked
// notifications are dropped, not remembered.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

class GenericModel;

// The observer interface. Views are never deleted through it.
class GenericView {
public:
    // The model changed as a whole.
    virtual void update(const GenericModel* model) = 0;
    // A change of the kind named by code; ignored unless the view overrides it.
    virtual void update(const GenericModel* model, int code);

protected:
    GenericView() = default;
    GenericView(const GenericView&) = default;
    GenericView& operator=(const GenericView&) = default;
    ~GenericView() = default;
};

class GenericModel {
public:
    GenericModel() = default;
    // A copy starts without views and with notifications not blocked; views are never copied.
    GenericModel(const GenericModel&) {}
    GenericModel& operator=(const GenericModel&) { return *this; }
    virtual ~GenericModel() = default;

    // Appends the view unless it is registered already. Not owned; must not be null.
    void addView(GenericView* view);
    // Unregisters the view; null or an unregistered view changes nothing. A view removed during a
    // notification is not called afterwards in that notification.
    void removeView(GenericView* view);
    // Calls update(this) / update(this, code) on every view, first registered first, unless blocked.
    // A view added during the walk is called in it too.
    void notifyViews();
    void notifyViews(int code);

    const std::vector<GenericView*>& registeredViews() const { return views; }

    // While true, notifications do nothing. A plain flag, not a counter.
    bool notificationsBlocked = false;

protected:
    std::vector<GenericView*> views;  // not owned, in registration order

private:
    template <typename Call>
    void walk(Call call);

    // Positions of the walks under way (a view may notify again from its update).
    std::vector<size_t*> walkPositions_;
};

namespace ryx::mvc {

// A model holding a vector of records and the position of the current one (-1: none). Users read and
// change items directly, check current against the size themselves, and notify afterwards: no operation
// here notifies.
template <typename T>
class Model : public GenericModel {
public:
    Model() = default;
    Model(const Model&) = default;
    Model& operator=(const Model&) = default;
    ~Model() override = default;

    // Appends a copy, makes it current and returns its index.
    int add(const T& item)
    {
        items.push_back(item);
        current = static_cast<int>(items.size()) - 1;
        return current;
    }

    // Index of the first element equal to item, -1 when none. current is not changed.
    int indexOf(const T& item) const
    {
        auto it = std::find(items.begin(), items.end(), item);
        return it == items.end() ? -1 : static_cast<int>(it - items.begin());
    }

    // Index of the first element whose `name` member equals the text, -1 when none. current is not changed.
    int indexOfName(const std::string& name) const
    {
        auto it = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.name == name; });
        return it == items.end() ? -1 : static_cast<int>(it - items.begin());
    }

    // The current record; null when current is -1 or past the end.
    T* currentItem() { return current >= 0 && size_t(current) < items.size() ? &items[size_t(current)] : nullptr; }
    const T* currentItem() const
    {
        return current >= 0 && size_t(current) < items.size() ? &items[size_t(current)] : nullptr;
    }

    // Ascending order of T's less-than; equal elements in no defined order. current is not adjusted.
    void sort() { std::sort(items.begin(), items.end()); }

    std::vector<T> items;
    int current = -1;
};

}  // namespace ryx::mvc
