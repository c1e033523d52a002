// The process-wide record of the current login: written by the login controller (and once by the player
// mode), read by every part of the client that talks to the site's services. All access goes through
// the one mutex:
//
//   CurrentLogin::Record login = CurrentLogin::instance().get();          // a copy, taken under the lock
//   CurrentLogin::instance().update([&](CurrentLogin::Record& record) {  // one locked step
//       record.host = answer.host;
//       record.credential = crypto::encrypt(password).value_or("");
//   });
//   CurrentLogin::instance().reset();                                     // at logout
//
// The password is kept only in its settings-encrypted form (credential). The credential and the token
// are overwritten when a record is released.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CurrentLogin {
public:
    struct Record {
        Record() = default;
        Record(const Record& other) = default;
        Record& operator=(const Record& other);
        ~Record();

        std::string host;  // the user server the login was asked at; empty in player mode
        uint16_t port = 0;  // its HTTPS port
        std::string userId;
        std::string userName;
        std::string credential;  // the password, crypto::encrypt'ed with the local key set
        bool isAdmin = false;
        std::string foreignKey;
        std::vector<std::string> oldPasswords;
        // 1 password login, 2 single sign-on, 4 token login; 0 after a password login without a token.
        int loginKind = 1;
        std::string token;  // the token of a token login; secret
    };

    // The one record of the process.
    static CurrentLogin& instance();

    CurrentLogin();
    CurrentLogin(const CurrentLogin&) = delete;
    CurrentLogin& operator=(const CurrentLogin&) = delete;

    Record get() const;
    // Runs step on the record with the mutex held; step must not call back into this object.
    template <typename Step>
    void update(Step&& step)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        step(record_);
    }
    // Back to the state of no login: texts and lists empty, port 0, not administrator, login kind 1, and
    // the credential the stored form of an empty password.
    void reset();

private:
    mutable std::mutex mutex_;
    Record record_;  // Guarded by mutex_.
};
