// Shared pieces of the REST screen tests: the user server's collections played by the HTTPS stand-in
// (a throw-away authority trusted through SSL_CERT_FILE) with the unit of work connected to it as after a
// login, and the program's own poster with the main controller's handling of posted functions.
#pragma once

#include "client/app/qt_message_poster.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

#include <QObject>

#include <memory>
#include <string>

namespace views_test {

class RestCollections {
public:
    // The login's user name, written into every log entry of the data service.
    static constexpr const char* kOperator = "operator1";

    // Starts the stand-in, logs in as kOperator (with a token) and connects the unit of work to it; check
    // ok() before use.
    RestCollections();
    // Empties the unit of work and the login.
    ~RestCollections();

    bool ok() const { return standin_ != nullptr && standin_->ok(); }
    vexor::test::HttpStandin& standin() { return *standin_; }
    // https://127.0.0.1:<port><path>
    std::string url(const std::string& path) const;
    // Connects the unit of work again, as a new login does: every collection gets a new repository.
    void loginAgain();

private:
    vexor::test::TempDir dir_;
    std::unique_ptr<vexor::test::ScopedEnv> trust_;
    std::unique_ptr<vexor::test::HttpStandin> standin_;
};

// Installs the program's poster and runs each posted function (code 112) on the UI thread as the main
// controller does; both go with the object.
class PostedFunctions : public QObject {
public:
    PostedFunctions();
    ~PostedFunctions() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    int ran() const { return ran_; }

private:
    QtMessagePoster poster_;
    int ran_ = 0;
};

}  // namespace views_test
