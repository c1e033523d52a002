// VexorSyncCtrl: the action that synchronises every client, on the system settings tab. It holds the view
// with its one button, which asks "Are you sure you want to sync all Vexor Clients?" itself, and hands a
// confirmed click to whoever bound onSync: the system tab passes it on to the setup-mode controller, which
// has the user server send the synchronisation (command 0x4011012F).
//
//   VexorSyncCtrl sync(std::move(view));
//   layout->addWidget(sync.view->widget());
//   sync.onSync = [&] { admin.notifyUserServer(); };
//
// UI thread only.
#pragma once

#include <functional>
#include <memory>

class QWidget;

// What the holder needs of the synchronisation view of the server administration.
class IVexorSyncView {
public:
    virtual ~IVexorSyncView() = default;
    // Owned by this object.
    virtual QWidget* widget() = 0;
    // Run when the operator answered Yes to the view's question.
    virtual void setConfirmedClick(std::function<void()> confirmed) = 0;
};

class VexorSyncCtrl {
public:
    // The view's confirmed click runs onSync when it is set. A null view is kept as null (nothing to show).
    explicit VexorSyncCtrl(std::unique_ptr<IVexorSyncView> syncView);
    ~VexorSyncCtrl();
    VexorSyncCtrl(const VexorSyncCtrl&) = delete;
    VexorSyncCtrl& operator=(const VexorSyncCtrl&) = delete;

    const std::unique_ptr<IVexorSyncView> view;
    std::function<void()> onSync;
};
