// The main timer's ticks.
#include "client/app/main_timer.h"

#include "client/app/ctrl_main.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/main_memory_report.h"
#include "client/app/main_user_steps.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/login/controller/ctrl_login.h"
#include "client/login/dialogs/auto_logout_message_box.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "client/maps/blink/blink_item_execute_ctrl.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/widgets/controls/custom_timer.h"
#include "common/http/login/http_current_login.h"
#include "common/media_service/media_service_client.h"
#include "common/model/environment/client_environment.h"
#include "common/system/datetime/date_time.h"

namespace {

bool mainTimerPlayerMode()
{
    return vms_common::kova_core_client::ClientEnvironment::instance().clientMode == 0;
}

}  // namespace

MainTimer::MainTimer(TCtrlMain& main) : main_(main), timer_(std::make_unique<QCustomTimer>())
{
    timer_->stop();
    timer_->setInterval(kInterval);
    timer_->onTimeout = [this] { tick(); };
}

MainTimer::~MainTimer() = default;

uint32_t MainTimer::tick()
{
    const uint32_t n = tickCount_;
    // 1
    if (!firstTickDone_) {
        main_.autoLogoutBox_->resetActivity();
        if (mainTimerPlayerMode()) {
            main_.userSteps_->applyPlayerUser();
            if (main_.monitorsCtrl_) {
                main_.monitorsCtrl_->windows().showMonitorWindows(true);
            }
            main_.userSteps_->createVexorPlayerCtrl();
        } else if (currentOperator.empty()) {
            main_.ctrlLogin_->startLogin();
        }
        firstTickDone_ = true;
    }
    // 2
    if (n % 10 == 0 && !CurrentLogin::instance().get().userName.empty()) {
        main_.autoLogoutBox_->checkInactivity();
    }
    // The media service's look at the live streams (a stopped server, a silent stream): twice a second.
    if (n % 5 == 0 && main_.mediaService_) {
        main_.mediaService_->checkLiveStreams();
    }
    // 3
    if (n % 2 == 0) {
        const kova::TDateTime now = kova::TDateTime::now();
        if (main_.monitorsCtrl_) {
            main_.monitorsCtrl_->windows().updateTime(now);
        }
        if (main_.viewer_) {
            main_.viewer_->timerTick(now);
            main_.viewer_->layoutReport().sendLayoutReport();
        }
        main_.blinkItems_->tick(now);
        if (main_.viewerMacroEngine_) {
            main_.viewerMacroEngine_->periodicStep(now);
        }
    }
    // 4
    if (n % 600 == 0) {
        main_.memoryReport_->minute();
    }
    // The media service gives back the memory its streams no longer use (idle pictures, the heap's free
    // pages) every five seconds: a layout's streams settle within seconds of their start, and until then the
    // burst of their first frames holds pictures and heap that no stream needs afterwards.
    if (n % 50 == 0 && main_.mediaService_) {
        main_.mediaService_->maintenance();
    }
    // 5: the statistics of the selected server are asked for here once the server link has that request.
    // 6
    if (main_.admin_) {
        main_.admin_->timerTick(n);
    }
    // 7
    if (n % 100 == 0 && main_.monitorsCtrl_) {
        main_.monitorsCtrl_->windows().checkDisplays();
    }
    // 8
    tickCount_ = n + 1;
    return tickCount_;
}
