/*
 * Holds the login record behind one mutex and overwrites its secrets whenever a record is assigned
 * to, reset or destroyed. Readers get copies from get, so they work without the lock, and each
 * copy wipes its own credential and token at the end.
 */
#include "common/http/login/http_current_login.h"

#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"

CurrentLogin::Record& CurrentLogin::Record::operator=(const Record& other)
{
    // Without this test a self-assignment would wipe the secrets it is about to copy.
    if (this != &other) {
        // The old secrets go before their buffers can be reused or released by the assignment.
        crypto::wipe(credential);
        crypto::wipe(token);
        host = other.host;
        port = other.port;
        userId = other.userId;
        userName = other.userName;
        credential = other.credential;
        isAdmin = other.isAdmin;
        foreignKey = other.foreignKey;
        oldPasswords = other.oldPasswords;
        loginKind = other.loginKind;
        token = other.token;
    }
    return *this;
}

CurrentLogin::Record::~Record()
{
    crypto::wipe(credential);
    crypto::wipe(token);
}

CurrentLogin& CurrentLogin::instance()
{
    static CurrentLogin login;
    return login;
}

CurrentLogin::CurrentLogin() = default;

CurrentLogin::Record CurrentLogin::get() const
{
    // The returned copy is built before the lock is released, so host, user and credential belong
    // to the same login.
    std::lock_guard<std::mutex> lock(mutex_);
    return record_;
}

void CurrentLogin::reset()
{
    // Encrypted before the lock is taken: the key file may have to be read.
    const std::string emptyCredential = crypto::encrypt("").value_or("");
    std::lock_guard<std::mutex> lock(mutex_);
    record_.host.clear();
    record_.port = 0;
    record_.userId.clear();
    record_.userName.clear();
    crypto::wipe(record_.credential);
    record_.credential = emptyCredential;
    record_.isAdmin = false;
    record_.foreignKey.clear();
    record_.oldPasswords.clear();
    record_.loginKind = 1;
    crypto::wipe(record_.token);
}
