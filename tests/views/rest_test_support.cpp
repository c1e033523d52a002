/*
 * Runs an HTTPS server on the local machine under its own certificate authority, fills in a login
 * and connects the unit of work to that server; a second class runs functions posted to the UI
 * thread. The order of the set-up matters: the trust variable and the server come before the
 * connect, and a failed step returns early and leaves ok() false. Both classes change process-wide
 * state, which their destructors take back.
 */
#include "tests/views/rest_test_support.h"

#include "client/app/app_events.h"
#include "common/http/login/http_current_login.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "common/system/logger/logger_exception.h"
#include "tests/views/views_test_support.h"

#include <QApplication>

#include <functional>

namespace views_test {

RestCollections::RestCollections()
{
    if (!vexor::test::makeTestCertificates(dir_.path(), "IP:127.0.0.1,DNS:localhost")) {
        return;
    }
    trust_ = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", dir_.file("ca.pem").c_str());
    vexor::test::HttpStandin::Options options;
    options.certificate = dir_.file("server.pem");
    options.key = dir_.file("server.key");
    standin_ = std::make_unique<vexor::test::HttpStandin>(options);
    if (!standin_->ok()) {
        return;
    }
    CurrentLogin::instance().update([](CurrentLogin::Record& login) {
        login.userName = kOperator;
        login.token = "t";
        login.loginKind = 4;
    });
    loginAgain();
}

RestCollections::~RestCollections()
{
    ClientUnitOfWork::instance().reset();
    CurrentLogin::instance().reset();
}

std::string RestCollections::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(standin_->port()) + path;
}

void RestCollections::loginAgain()
{
    ClientUnitOfWork::instance().connect("127.0.0.1", standin_->port());
}

PostedFunctions::PostedFunctions()
{
    app().installEventFilter(this);
    setMessagePoster(&poster_);
}

PostedFunctions::~PostedFunctions()
{
    // The poster is a member, so it is unregistered here, before it is destroyed.
    setMessagePoster(nullptr);
    app().removeEventFilter(this);
}

bool PostedFunctions::eventFilter(QObject* watched, QEvent* event)
{
    auto* posted = dynamic_cast<ObjectPostEvent*>(event);
    if (posted == nullptr || posted->code() != 112) {
        return QObject::eventFilter(watched, event);
    }
    // The object arrives untyped; the check for code 112 above is what allows this cast.
    const auto& function = *static_cast<const std::function<void()>*>(posted->object().get());
    ++ran_;
    vms_common::logger::guardedCall("posted function", function);
    return true;
}

}  // namespace views_test
