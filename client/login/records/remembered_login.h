// The remembered default login: the four [Settings] keys of the client settings file that the login window's
// settings page edits and the first login reads ("DefaultHost", "DefaultUsername", "DefaultPassword" and the
// last "UserServerAddress"), and their save. MainRememberedLogin implements it over the client settings
// file, which it stores encrypted.
//
//   remembered.setDefaultHost(host);
//   if (!remembered.saveRemembered()) ...   // the file keeps its old content; logged by the implementation
//
// UI thread only.
#pragma once

#include <string>

class IRememberedLogin {
public:
    virtual ~IRememberedLogin() = default;

    virtual std::string defaultHost() const = 0;
    virtual std::string defaultUsername() const = 0;
    // Secret: never logged or shown.
    virtual std::string defaultPassword() const = 0;
    virtual std::string userServerAddress() const = 0;

    virtual void setDefaultHost(const std::string& host) = 0;
    virtual void setDefaultUsername(const std::string& name) = 0;
    virtual void setDefaultPassword(const std::string& password) = 0;
    // Writes the client settings file; false when it could not be written.
    virtual bool saveRemembered() = 0;
};
