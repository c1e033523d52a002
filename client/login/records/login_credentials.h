// The five texts that start a login and fill the login window: the remembered login, the single sign-on
// with the desktop account, the remote login command. Copied whole wherever a login is handed on; the
// password and the token are overwritten when a copy goes.
//
//   LoginCredentials credentials{"https", host, userName, password, ""};
//   ctrlLogin.autoLogin(credentials);
#pragma once

#include <string>

struct LoginCredentials {
    LoginCredentials() = default;
    LoginCredentials(std::string scheme, std::string host, std::string username, std::string password,
                     std::string token);
    LoginCredentials(const LoginCredentials& other) = default;
    LoginCredentials(LoginCredentials&& other) noexcept;
    LoginCredentials& operator=(const LoginCredentials& other);
    LoginCredentials& operator=(LoginCredentials&& other) noexcept;
    ~LoginCredentials();

    std::string scheme;  // "https" wherever one is built
    std::string host;  // the user server
    std::string username;  // the desktop account's name for a single sign-on
    std::string password;  // secret, in clear; empty for single sign-on and token logins
    std::string token;  // secret; the token of a token login, empty otherwise
};
