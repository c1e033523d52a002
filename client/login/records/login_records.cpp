#include "client/login/records/login_records.h"

#include "common/system/crypto/crypto_wipe.h"

#include <QtGlobal>

const char* loginErrorSourceText(int type)
{
    switch (static_cast<LoginErrorType>(type)) {
    case LoginErrorType::InvalidHost:
        return QT_TRANSLATE_NOOP("LoginWindow", "The host you entered is invalid.");
    case LoginErrorType::InvalidCredentials:
        return QT_TRANSLATE_NOOP("LoginWindow", "The credentials you entered are invalid.");
    case LoginErrorType::SameUser:
        return QT_TRANSLATE_NOOP("LoginWindow", "The second user can not be the same as the first.");
    case LoginErrorType::EnterpriseAuthenticationFailed:
        return QT_TRANSLATE_NOOP("LoginWindow", "Enterprise authentication failed");
    case LoginErrorType::DualLoginRequired:
        return QT_TRANSLATE_NOOP("LoginWindow", "Dual login required for previous user.");
    case LoginErrorType::AuthorizationRefused:
        return QT_TRANSLATE_NOOP("LoginWindow", "The user server did not let this user in.");
    case LoginErrorType::CertificateExpired:
        return QT_TRANSLATE_NOOP("LoginWindow", "The user server's certificate has expired.");
    case LoginErrorType::CertificateNotYetValid:
        return QT_TRANSLATE_NOOP("LoginWindow", "The user server's certificate is not valid yet.");
    case LoginErrorType::CertificateRefused:
        return QT_TRANSLATE_NOOP("LoginWindow", "The user server's certificate is not trusted.");
    default:
        return nullptr;
    }
}

LoginWindowSettings& LoginWindowSettings::operator=(const LoginWindowSettings& other)
{
    if (this != &other) {
        crypto::wipe(preferredPassword);
        preferredHost = other.preferredHost;
        preferredUsername = other.preferredUsername;
        preferredPassword = other.preferredPassword;
        videowall = other.videowall;
        autoStart = other.autoStart;
        autoSignin = other.autoSignin;
        sso = other.sso;
        dualLogin = other.dualLogin;
        screenIndex = other.screenIndex;
        hostFixed = other.hostFixed;
        commandLineHost = other.commandLineHost;
    }
    return *this;
}

LoginWindowSettings::~LoginWindowSettings()
{
    crypto::wipe(preferredPassword);
}
