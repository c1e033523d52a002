// A server tab's view on the servers page: it fills the tab's frame (the frame gets a vertical layout
// without margins when it has none), and a tab that follows the server list keeps its view registered
// with the list model for as long as both live.
#pragma once

#include "common/base/models/generic_model.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QWidget;

// Nothing for a null frame or view.
void placeServerTabView(QWidget* page, QWidget* view);

// Owns the view until a page takes it (the page then deletes it with its children; the guarded pointer
// reads null afterwards) and takes it out of the model it was registered with when either goes.
template <typename View>
class ListedServerTabView {
public:
    explicit ListedServerTabView(View* view) : view_(view)
    {
        // The pointer is taken here: by the time the view reports its end, the guarded pointer reads null.
        viewGone_ = QObject::connect(view, &QObject::destroyed, [this, view] {
            if (list_ != nullptr) {
                list_->removeView(view);
            }
        });
    }
    ~ListedServerTabView()
    {
        QObject::disconnect(viewGone_);
        if (view_) {
            if (list_ != nullptr) {
                list_->removeView(view_.data());
            }
            if (view_->parent() == nullptr) {
                delete view_.data();
            }
        }
    }
    ListedServerTabView(const ListedServerTabView&) = delete;
    ListedServerTabView& operator=(const ListedServerTabView&) = delete;

    // Registers the view with the model (none for null).
    void attach(GenericModel* list)
    {
        list_ = list;
        if (list_ != nullptr && view_) {
            list_->addView(view_.data());
        }
    }

    View* data() const { return view_.data(); }
    explicit operator bool() const { return !view_.isNull(); }
    View* operator->() const { return view_.data(); }
    View& operator*() const { return *view_; }

private:
    QPointer<View> view_;
    QMetaObject::Connection viewGone_;
    GenericModel* list_ = nullptr;
};
