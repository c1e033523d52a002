// A view widget that only mirrors its model's state need not follow the model while nobody sees it: the setup
// pages, the monitor drop-down's popup and the editing dialogs are notified at the login and at every change
// after it, yet most sessions never open them. Such a view asks first in its update: while its widget is not
// visible the notification is held and the view skips it; when the widget shows (its own show or an
// ancestor's, before the first paint) the held notifications reach the view again, each code once, in the
// order of its last arrival, against the model's state of that moment.
//
//   void ServerListView::update(const GenericModel* model, int code)
//   {
//       if (held_.hold(model, code)) {
//           return;
//       }
//       ...refill from the model...
//   }
//
// Off until setEnabled(true), by the composition that knows the widget starts hidden: a view made on its own
// follows its model at once. Only for views that read what they show from the model, never from the
// notifications' order. The models must outlive what is held for them (forget drops it). UI thread only.
#pragma once

#include <QObject>

#include <vector>

class GenericModel;
class GenericView;
class QEvent;
class QWidget;

class HeldViewUpdates final : public QObject {
public:
    // Watches the widget's showing. Neither is owned; both outlive this object (a member of the view).
    HeldViewUpdates(QWidget& widget, GenericView& view);
    ~HeldViewUpdates() override;
    HeldViewUpdates(const HeldViewUpdates&) = delete;
    HeldViewUpdates& operator=(const HeldViewUpdates&) = delete;

    // Off hands what is held to the view at once.
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }

    // True when the notification is held: the view skips it. False while off, while the widget is visible
    // and while the held ones are handed on.
    bool hold(const GenericModel* model);
    bool hold(const GenericModel* model, int code);
    // Hands the held notifications to the view now, visible or not.
    void release();
    // Drops what is held for a model that goes.
    void forget(const GenericModel* model);
    bool holding() const { return !held_.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        const GenericModel* model;
        bool whole;  // update(model) rather than update(model, code)
        int code;
    };
    bool keep(const Held& held);

    QWidget& widget_;
    GenericView& view_;
    bool enabled_ = false;
    bool releasing_ = false;
    std::vector<Held> held_;
};
