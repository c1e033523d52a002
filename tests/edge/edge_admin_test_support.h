// Shared pieces of the tests of the edge request and edge server screens: the edge stand-in over TLS with
// its in-memory collections, a throw-away authority trusted through SSL_CERT_FILE and a bearer token, the
// unit of work connected to it as after a login, and a poster that runs the posted functions (code 112) on
// the UI thread as the main controller does.
#pragma once

#include "common/system/messages/message_poster.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/edge/edge_test_support.h"
#include "tests/peers/edge_peers.h"

#include <atomic>
#include <memory>
#include <string>

namespace edge_test {

// Installed while it lives; every posted function runs on the UI thread through its receiver.
class EdgeAdminPoster : public MessagePoster {
public:
    EdgeAdminPoster();
    ~EdgeAdminPoster() override;
    bool postObject(int code, const std::shared_ptr<void>& object, bool flag) override;
    // How many posted functions ran.
    int ran() const { return ran_; }

private:
    EdgeTestReceiver receiver_;
    std::atomic<int> ran_{0};
};

class EdgeCollections {
public:
    static constexpr const char* kOperator = "operator1";
    static constexpr const char* kToken = "t0ken";

    // Starts the stand-in, logs in as kOperator with kToken and connects the unit of work; check ok().
    EdgeCollections();
    ~EdgeCollections();

    bool ok() const { return standin_ != nullptr && standin_->ok(); }
    vexor::test::EdgeStandin& standin() { return *standin_; }
    // https://127.0.0.1:<port><path>
    std::string url(const std::string& path) const;

private:
    vexor::test::TempDir dir_;
    std::unique_ptr<vexor::test::ScopedEnv> trust_;
    std::unique_ptr<vexor::test::EdgeStandin> standin_;
};

}  // namespace edge_test
