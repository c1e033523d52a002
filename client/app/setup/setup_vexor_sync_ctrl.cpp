#include "client/app/setup/setup_vexor_sync_ctrl.h"

#include "common/system/logger/logger_exception.h"

VexorSyncCtrl::VexorSyncCtrl(std::unique_ptr<IVexorSyncView> syncView) : view(std::move(syncView))
{
    if (view) {
        // The view's callback holds only this holder's address: the holder outlives its view.
        view->setConfirmedClick([this] {
            if (onSync) {
                vms_common::logger::guardedCall("VexorSyncCtrl::onSync", onSync);
            }
        });
    }
}

VexorSyncCtrl::~VexorSyncCtrl()
{
    if (view) {
        view->setConfirmedClick(nullptr);
    }
}
