// The holder of the setup mode's "Failover" page: it makes the failover administration view through the
// factory it is given, keeps it hidden until the page is chosen, places it into the settings page container
// and shows or hides it. It adds no logic of its own.
//
//   auto failover = std::make_shared<SetupFailoverCtrl>([] { return std::make_unique<SetupFailoverView>(); });
//   failover->addToLayout(pageContainer);
//   failover->setVisible(true);
//
// The container owns the view once it is placed; a container destroyed first takes the view with it, and the
// holder then has nothing left to hide. UI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class SetupFailoverCtrl {
public:
    using ViewFactory = std::function<std::unique_ptr<QWidget>()>;

    // Builds the view (none when the factory is empty or gives none; logged) and hides it.
    explicit SetupFailoverCtrl(const ViewFactory& factory);
    // Hides the view, then destroys it.
    ~SetupFailoverCtrl();
    SetupFailoverCtrl(const SetupFailoverCtrl&) = delete;
    SetupFailoverCtrl& operator=(const SetupFailoverCtrl&) = delete;

    // Adds the view to the container's layout (a vertical one is made when it has none).
    void addToLayout(QWidget* container);
    void setVisible(bool visible);
    // Null without a view, or after its container destroyed it.
    QWidget* view() const { return view_.data(); }

private:
    QPointer<QWidget> view_;
};
