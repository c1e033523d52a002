/*
 * Passes each read and write of the remembered login straight to the client settings, with no
 * checks or conversions of its own.
 */
#include "client/app/main_remembered_login.h"

#include "client/app/client_settings.h"

std::string MainRememberedLogin::defaultHost() const
{
    return settings_.defaultHost();
}

std::string MainRememberedLogin::defaultUsername() const
{
    return settings_.defaultUsername();
}

std::string MainRememberedLogin::defaultPassword() const
{
    return settings_.defaultPassword();
}

std::string MainRememberedLogin::userServerAddress() const
{
    return settings_.userServerAddress();
}

void MainRememberedLogin::setDefaultHost(const std::string& host)
{
    settings_.setDefaultHost(host);
}

void MainRememberedLogin::setDefaultUsername(const std::string& name)
{
    settings_.setDefaultUsername(name);
}

void MainRememberedLogin::setDefaultPassword(const std::string& password)
{
    settings_.setDefaultPassword(password);
}

// The setters above do not call save() themselves, so this call follows them; the result of save()
// is returned unchanged.
bool MainRememberedLogin::saveRemembered()
{
    return settings_.save();
}
