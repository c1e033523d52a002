#include "client/app/ctrl_main.h"

#include "client/app/app_events.h"
#include "client/app/win_event_filter.h"
#include "client/login/languages/ui_languages.h"
#include "common/base/process/random_generator.h"
#include "common/base/strings/delimited_fields.h"
#include "common/http/login/http_current_login.h"
#include "common/model/environment/client_environment.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <exception>
#include <functional>

namespace {

std::string ctrlMainSettingsFile()
{
    return vms_common::kova_core_client::ClientEnvironment::instance().directories.settingsDirectory +
           "kovaclientsettings.ini";
}

}  // namespace

const char* exitCodeText(int32_t code)
{
    switch (code) {
    case 0:
        return "No error";
    case -2:
        return "Query end session";
    case -100:
        return "Insufficient memory";
    default:
        return "Unknown error";
    }
}

TCtrlMain::TCtrlMain(int const&, int const&, int const&)
    : clientSettings_(ctrlMainSettingsFile()), winEventsMessageHandler_(std::make_unique<WinEventsMessageHandler>())
{
    ensureClientId();
}

TCtrlMain::~TCtrlMain()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::restoreOverrideCursor();
    }
    winEventsMessageHandler_.reset();
}

void TCtrlMain::init(const std::string&)
{
    // Before any window is built, so every text comes up in the operator's language.
    loadTranslation();
    winEventsMessageHandler_->onExitRequest = [this](int32_t code) { requestExit(code); };
    winEventsMessageHandler_->canExit = [this] { return confirmDiscardSettings(); };
    winEventsMessageHandler_->isMonitorWindow = [this](const void* window) { return isMonitorWindow(window); };
}

void TCtrlMain::stop()
{
    // The macro engine, the command API, the main timer, the user-server link and the mode controllers
    // stop here once they exist; none of them is built yet.
}

void TCtrlMain::ensureClientId()
{
    if (clientSettings_.clientId() != 0) {
        return;
    }
    RandomGenerator random;
    uint64_t id = 0;
    for (int i = 0; i < 4; ++i) {
        id = (id << 16) | random.range(0, 65535);
    }
    clientSettings_.setClientId(id);
    if (!clientSettings_.save()) {
        vms_common::logger::Logger::instance().errorf("%s: the new client identifier could not be saved in %s",
                                                      "TCtrlMain::ensureClientId", clientSettings_.fileName().c_str());
    }
}

bool TCtrlMain::handleKovaEvent(KovaEvent&)
{
    return false;
}

bool TCtrlMain::handleKeyPress(QKeyEvent&)
{
    return false;
}

void TCtrlMain::userActivity()
{
}

void TCtrlMain::handleWindowsMessage(const NativeMessage& message, bool& handled)
{
    if (winEventsMessageHandler_) {
        winEventsMessageHandler_->handleMessage(message, handled);
    }
}

bool TCtrlMain::isActivityWatched() const
{
    // Reported by the setup-mode controller once it exists.
    return false;
}

bool TCtrlMain::confirmDiscardSettings()
{
    // Without the settings bar nothing can have changed.
    return true;
}

void TCtrlMain::requestExit(int32_t code)
{
    if (!confirmDiscardSettings()) {
        return;
    }
    exit(code);
}

void TCtrlMain::exit(int32_t code)
{
    if (code != 0) {
        vms_common::logger::Logger::instance().infof("Exiting with error: %d, %s", code, exitCodeText(code));
    } else {
        const std::string operatorName = kova::auditField(CurrentLogin::instance().get().userName);
        vms_common::logger::Logger::instance().userf("CloseProgram;Operator;OperatorName=%s;", operatorName.c_str());
    }
    QCoreApplication::exit(0);
}

bool TCtrlMain::isMonitorWindow(const void*) const
{
    // The monitor windows come with the monitors controller; until then no window's close ends the program.
    return false;
}
