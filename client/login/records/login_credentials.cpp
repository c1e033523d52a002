#include "client/login/records/login_credentials.h"

#include "common/system/crypto/crypto_wipe.h"

#include <utility>

LoginCredentials::LoginCredentials(std::string scheme, std::string host, std::string username, std::string password,
                                   std::string token)
    : scheme(std::move(scheme)), host(std::move(host)), username(std::move(username)), password(std::move(password)),
      token(std::move(token))
{
}

LoginCredentials::LoginCredentials(LoginCredentials&& other) noexcept
    : scheme(std::move(other.scheme)), host(std::move(other.host)), username(std::move(other.username)),
      password(std::move(other.password)), token(std::move(other.token))
{
    // A moved-from text may keep its buffer (short texts live inside the object): leave nothing behind.
    crypto::wipe(other.password);
    crypto::wipe(other.token);
}

LoginCredentials& LoginCredentials::operator=(const LoginCredentials& other)
{
    if (this != &other) {
        crypto::wipe(password);
        crypto::wipe(token);
        scheme = other.scheme;
        host = other.host;
        username = other.username;
        password = other.password;
        token = other.token;
    }
    return *this;
}

LoginCredentials& LoginCredentials::operator=(LoginCredentials&& other) noexcept
{
    if (this != &other) {
        crypto::wipe(password);
        crypto::wipe(token);
        scheme = std::move(other.scheme);
        host = std::move(other.host);
        username = std::move(other.username);
        password = std::move(other.password);
        token = std::move(other.token);
        crypto::wipe(other.password);
        crypto::wipe(other.token);
    }
    return *this;
}

LoginCredentials::~LoginCredentials()
{
    crypto::wipe(password);
    crypto::wipe(token);
}
