// The ONVIF audio devices of microphone actions, looked up in the "onvifaudio" collection that the HTTPS
// stand-in plays (a throw-away authority trusted through SSL_CERT_FILE), as the setup screens reach it.
#include "client/macros/convert/kova_macro_converter.h"
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/action_parameter_configurator.h"
#include "common/http/login/http_current_login.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "tests/client_macros/client_macros_fixtures.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// The ids, names and hosts below are what the tests expect back, joined as "name : host", so a
// change here has to be made in the expected strings as well. "count" is kept equal to the number
// of items.
constexpr char kOnvifDevices[] =
    R"({"count":2,"items":[{"id":"a1","name":"Gate","host":"10.0.0.7"},{"id":"b2","name":"Hall","host":"10.0.0.8"}]})";

class MacroOnvif_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        client_macros_test::app();
        ASSERT_TRUE(vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost"));
        // Kept in a member and not in a local, so that the setting lasts through the test body,
        // where the device requests are made.
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
        vexor::test::HttpStandin::Options options;
        options.certificate = certificates.file("server.pem");
        options.key = certificates.file("server.key");
        rest = std::make_unique<vexor::test::HttpStandin>(options);
        ASSERT_TRUE(rest->ok());
        ASSERT_TRUE(rest->script("/onvifaudio/v2/devices", 200, kOnvifDevices));
        // The login is filled in before connect(), so a user and token are in place by the time a
        // test makes its first request.
        CurrentLogin::instance().update([](CurrentLogin::Record& login) {
            login.userName = "operator1";
            login.token = "t0ken";
            login.loginKind = 4;
        });
        ClientUnitOfWork::instance().connect("127.0.0.1", rest->port());
    }
    void TearDown() override
    {
        ClientUnitOfWork::instance().reset();
        CurrentLogin::instance().reset();
    }

    std::vector<std::string> collectionRequests()
    {
        std::vector<std::string> paths;
        for (const auto& request : rest->requests()) {
            if (request.path.find("/onvifaudio/") != std::string::npos) {
                paths.push_back(request.path);
            }
        }
        return paths;
    }

    vexor::test::TempDir certificates;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::unique_ptr<vexor::test::HttpStandin> rest;
};

}  // namespace

TEST_F(MacroOnvif_peer, MicrophoneActionsNameTheirDeviceAfterOneReload)
{
    KovaMacroConverter converter(2);
    MacroModel model;
    model.actionsModel.items = {
        client_macros_test::fixtureAction("StartMicrophoneConversation", {{"serverid", "0"}, {"value", "b2"}}, 3),
        client_macros_test::fixtureAction("StopMicrophoneConversation", {{"serverid", "0"}, {"value", "zz"}}, 3),
    };
    converter.actionsToText(model);
    EXPECT_EQ(model.actionsText, "Perform the following actions:\n"
                                 "1: Start microphone conversation with value 'Hall : 10.0.0.8' \n"
                                 "2: Stop microphone conversation with value ' : ' \n");
    // One reload for the whole text, paged as every reload of a collection is.
    const auto requests = collectionRequests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_NE(requests[0].find("offset=0&limit=10000"), std::string::npos) << requests[0];

    // The devices are already loaded, so a second conversion adds no request, although "zz" is
    // still not found.
    converter.actionsToText(model);
    EXPECT_EQ(collectionRequests().size(), 1U);
}

TEST_F(MacroOnvif_peer, MicrophoneChoicesListEveryDevice)
{
    ActionParameterConfigurator configurator;
    MacroParameterModel model;
    configurator.configure("StartMicrophoneConversation", model);
    EXPECT_TRUE(model.visible);
    ASSERT_EQ(model.items.size(), 2U);
    // Each choice shows the name and host but carries the id, the same id that an action stores as
    // its "value".
    EXPECT_EQ(model.items[0], (ParameterData{"Gate : 10.0.0.7", "a1", false}));
    EXPECT_EQ(model.items[1], (ParameterData{"Hall : 10.0.0.8", "b2", false}));
    EXPECT_EQ(collectionRequests().size(), 1U);
}
