#include "tests/edge/edge_admin_test_support.h"

#include "client/widgets/base/function_event.h"
#include "common/http/login/http_current_login.h"
#include "common/repositories/repositories_client_unit_of_work.h"

#include <functional>

namespace edge_test {

EdgeAdminPoster::EdgeAdminPoster()
{
    setMessagePoster(this);
}

EdgeAdminPoster::~EdgeAdminPoster()
{
    setMessagePoster(nullptr);
}

bool EdgeAdminPoster::postObject(int code, const std::shared_ptr<void>& object, bool)
{
    if (code != 112 || object == nullptr) {
        return false;
    }
    return postFunction(&receiver_, [this, object] {
        ++ran_;
        (*static_cast<const std::function<void()>*>(object.get()))();
    });
}

EdgeCollections::EdgeCollections()
{
    if (!vexor::test::makeTestCertificates(dir_.path(), "IP:127.0.0.1,DNS:localhost")) {
        return;
    }
    trust_ = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", dir_.file("ca.pem").c_str());
    vexor::test::EdgeStandin::Options options;
    options.certificate = dir_.file("server.pem");
    options.key = dir_.file("server.key");
    options.token = kToken;
    standin_ = std::make_unique<vexor::test::EdgeStandin>(options);
    if (!standin_->ok()) {
        return;
    }
    CurrentLogin::instance().update([](CurrentLogin::Record& login) {
        login.userName = kOperator;
        login.token = kToken;
        login.loginKind = 4;
    });
    ClientUnitOfWork::instance().connect("127.0.0.1", standin_->port());
}

EdgeCollections::~EdgeCollections()
{
    ClientUnitOfWork::instance().reset();
    CurrentLogin::instance().reset();
}

std::string EdgeCollections::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(standin_->port()) + path;
}

}  // namespace edge_test
