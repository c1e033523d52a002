#include "client/admin/usermanagement/um_connected_page.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/session/connection_settings.h"
#include "common/http/login/http_current_login.h"

#include <utility>

void UmConnectedPage::post(std::function<void()> function)
{
    postFunction(this, std::move(function));
}

vms_common::rest_collection::ConnectionInfo UmConnectedPage::connectionInfo()
{
    return connectionSource ? connectionSource() : currentConnectionSettings();
}

void UmConnectedPage::onConnected()
{
    // Usable again after a reconnection.
    setEnabled(true);
    strip->connected(CurrentLogin::instance().get().host);
}

void UmConnectedPage::onDisconnected(bool)
{
    strip->disconnected(CurrentLogin::instance().get().host);
    setEnabled(false);
}

void UmConnectedPage::onError(int level, int source, const std::string& message)
{
    strip->report(level, source, message);
}
