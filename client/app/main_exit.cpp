/*
 * Ends the program in two steps: a request settles changed settings and logs the user out, then
 * the final step logs the reason and stops the event loop. The operator's name is passed between
 * the steps as text because the login record no longer has it after the logout.
 */
#include "client/app/main_exit.h"

#include "client/app/ctrl_main.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/login/controller/ctrl_login.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "common/base/strings/delimited_fields.h"
#include "common/http/login/http_current_login.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>

bool MainExit::confirmDiscardSettings()
{
    // Any answer but Cancel lets the caller go on.
    return main_.settingsBar().askSave(QString()) != QMessageBox::Cancel;
}

bool MainExit::exportClipsBusy()
{
    TCtrlMainViewer* viewer = main_.viewer();
    // Without a viewer or its export controller nothing holds the program back.
    return viewer && viewer->ctrlExport && viewer->ctrlExport->confirmClipsRunning();
}

void MainExit::requestExit(int32_t code)
{
    if (!confirmDiscardSettings()) {
        return;
    }
    // The logout empties the current login: the audit line names the operator who closed the program.
    const std::string operatorName = CurrentLogin::instance().get().userName;
    main_.ctrlLogin().logout();
    exitAs(code, operatorName);
}

void MainExit::exit(int32_t code)
{
    exitAs(code, CurrentLogin::instance().get().userName);
}

void MainExit::exitAs(int32_t code, const std::string& operatorName)
{
    vms_common::logger::ILogger& log = vms_common::logger::Logger::instance();
    if (code != 0) {
        log.infof("Exiting with error: %d, %s", code, exitCodeText(code));
    } else {
        // Only code 0 asks about clips; an error code ends the program regardless. Returning here,
        // before the audit line, keeps the log from reporting a close that did not happen.
        if (exportClipsBusy()) {
            return;
        }
        log.userf("CloseProgram;Operator;OperatorName=%s;", kova::auditField(operatorName).c_str());
    }
    QCoreApplication::exit(0);
}

bool MainExit::isMonitorWindow(const void* window) const
{
    MonitorsCtrl* monitors = main_.monitorsCtrl();
    // A null window is refused first, as it would otherwise equal the window() of a monitor that
    // has none.
    if (!monitors || window == nullptr) {
        return false;
    }
    for (ILayoutMonitorView* monitor : monitors->monitors()) {
        if (monitor && monitor->window() == window) {
            return true;
        }
    }
    return false;
}
