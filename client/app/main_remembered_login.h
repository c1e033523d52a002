// MainRememberedLogin: the remembered default login over the client settings file, which stores the
// password encrypted. The main controller hands it to the login controller.
//
//   MainRememberedLogin remembered(clientSettings);
//   remembered.setDefaultHost(host);
//   remembered.saveRemembered();
//
// UI thread only, as the settings are.
#pragma once

#include "client/login/records/remembered_login.h"

#include <string>

class ClientSettings;

class MainRememberedLogin : public IRememberedLogin {
public:
    // `settings` outlives this object.
    explicit MainRememberedLogin(ClientSettings& settings) : settings_(settings) {}

    std::string defaultHost() const override;
    std::string defaultUsername() const override;
    std::string defaultPassword() const override;
    std::string userServerAddress() const override;
    void setDefaultHost(const std::string& host) override;
    void setDefaultUsername(const std::string& name) override;
    void setDefaultPassword(const std::string& password) override;
    bool saveRemembered() override;

private:
    ClientSettings& settings_;
};
