#include "client/app/live_system_warnings.h"

void LiveSystemWarnings::setServerList(vms_common::kova_core_client::TKovaServerList* servers)
{
    ctrl_.setServerList(servers);
}

void LiveSystemWarnings::setExecuteAction(std::function<void(vms_common::kova_core::TAction*)> execute)
{
    ctrl_.setActionCallback(std::move(execute));
}

void LiveSystemWarnings::init()
{
    ctrl_.init();
}

void LiveSystemWarnings::setParentWindow(QWidget* window)
{
    ctrl_.setParentWindow(window);
}

void LiveSystemWarnings::addSignal(const vms_common::kova_core::TSignal& signal)
{
    ctrl_.addSignal(signal);
}

void LiveSystemWarnings::showSystemEventView()
{
    ctrl_.showSystemEventView();
}

void LiveSystemWarnings::close()
{
    ctrl_.closeView();
}

void LiveSystemWarnings::clearCallbacks()
{
    ctrl_.disconnectView();
}
