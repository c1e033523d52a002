#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/model/environment/client_environment.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "common/repositories/repositories_data_model.h"
#include "common/repositories/repositories_openapi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vms_common::data_dict::resources::TokenResponse;
using vms_common::repositories::IRepository;
using vms_common::unit_of_work::HttpInfo;

const char* const kUnitOfWorkNames[] = {"edge-requests", "edgedevices", "edgeservers", "onvifaudio"};

// Sets the environment's mode for one test and puts the client mode back.
class UnitOfWorkMode {
public:
    explicit UnitOfWorkMode(int mode) { vms_common::kova_core_client::ClientEnvironment::instance().clientMode = mode; }
    ~UnitOfWorkMode() { vms_common::kova_core_client::ClientEnvironment::instance().clientMode = 1; }
};

TEST(UnitOfWork, LookupsOfNamesNeverStored)
{
    ClientUnitOfWork unit;
    EXPECT_EQ(unit.getRepository("edgeservers"), nullptr);
    const HttpInfo info = unit.getHttpInfo(ClientUnitOfWork::kHttpInfo);
    EXPECT_EQ(info.scheme, "");
    EXPECT_EQ(info.host, "");
    EXPECT_EQ(info.port, 0);
}

TEST(UnitOfWork, EndpointRecordsAndTexts)
{
    ClientUnitOfWork unit;
    unit.setHttpInfo({"https", "h", 443}, "httpInfo");
    unit.setHttpInfo({"http", "other", 8443}, "httpInfo");
    const HttpInfo info = unit.getHttpInfo("httpInfo");
    EXPECT_EQ(info.scheme, "http");
    EXPECT_EQ(info.host, "other");
    EXPECT_EQ(info.port, 8443);
    unit.setText("t");
    EXPECT_EQ(unit.text(), "t");
    unit.removeHttpInfo("httpInfo");
    unit.removeHttpInfo("never");
    EXPECT_EQ(unit.getHttpInfo("httpInfo").port, 0);
}

TEST(UnitOfWork, TokenIsSharedAndResetReplacesIt)
{
    ClientUnitOfWork unit;
    const std::shared_ptr<TokenResponse> held = unit.token();
    auto source = std::make_shared<TokenResponse>();
    source->access_token = "a";
    source->expires_in = 3600;
    unit.setToken(source);
    EXPECT_EQ(held->expires_in, 3600) << "every holder sees the new values";
    EXPECT_EQ(held->access_token, "a");
    EXPECT_EQ(unit.token(), held);

    unit.setText("t");
    unit.setHttpInfo({"https", "h", 443}, "httpInfo");
    unit.reset();
    EXPECT_EQ(unit.text(), "");
    EXPECT_EQ(unit.getHttpInfo("httpInfo").host, "");
    ASSERT_NE(unit.token(), nullptr);
    EXPECT_NE(unit.token(), held);
    EXPECT_EQ(unit.token()->expires_in, 0);
    EXPECT_EQ(held->expires_in, 3600);
}

TEST(UnitOfWork, ClientModeBuildsTheFourCollections)
{
    UnitOfWorkMode mode(1);
    ClientUnitOfWork unit;
    unit.connect("h", 8443);
    const HttpInfo info = unit.getHttpInfo("httpInfo");
    EXPECT_EQ(info.scheme, "https");
    EXPECT_EQ(info.host, "h");
    EXPECT_EQ(info.port, 8443);
    const std::pair<const char*, const char*> urls[] = {
        {"edge-requests", "https://h:8443/edge/requests"},
        {"edgedevices", "https://h:8443/edge/servers/0/devices"},
        {"edgeservers", "https://h:8443/edge/servers"},
        {"onvifaudio", "https://h:8443/onvifaudio/v2/devices"},
    };
    for (const auto& [name, url] : urls) {
        const auto repository = unit.getRepository(name);
        ASSERT_NE(repository, nullptr) << name;
        EXPECT_EQ(repository->model()->name(), name);
        EXPECT_EQ(repository->model()->url(), url);
        EXPECT_EQ(repository->model()->count(), 0);
    }
    EXPECT_EQ(unit.getRepository("users"), nullptr);

    // A second login replaces all four; one held from before still names the old host.
    const std::shared_ptr<IRepository> earlier = unit.getRepository("edgeservers");
    unit.connect("h2", 443);
    for (const char* name : kUnitOfWorkNames) {
        EXPECT_NE(unit.getRepository(name), nullptr);
    }
    EXPECT_NE(unit.getRepository("edgeservers"), earlier);
    EXPECT_EQ(earlier->model()->url(), "https://h:8443/edge/servers");
    EXPECT_EQ(unit.getRepository("edgeservers")->model()->url(), "https://h2:443/edge/servers");
}

TEST(UnitOfWork, PlayerModeHasNoRepositories)
{
    UnitOfWorkMode mode(0);
    ClientUnitOfWork unit;
    unit.connect("h", 443);
    EXPECT_EQ(unit.getHttpInfo("httpInfo").host, "h");
    for (const char* name : kUnitOfWorkNames) {
        EXPECT_EQ(unit.getRepository(name), nullptr) << name;
    }
}

TEST(UnitOfWork, PortOutsideTheRangeIsRefused)
{
    UnitOfWorkMode mode(1);
    ClientUnitOfWork unit;
    unit.connect("h", 70000);
    unit.connect("h", 0);
    EXPECT_EQ(unit.getHttpInfo("httpInfo").host, "");
    EXPECT_EQ(unit.getRepository("edgeservers"), nullptr);
}

TEST(UnitOfWork, StoredRepositoryReplacesTheEarlierOne)
{
    ClientUnitOfWork unit;
    unit.connect("h", 443);
    const auto first = unit.getRepository("onvifaudio");
    const auto second = unit.getRepository("edgeservers");
    unit.setRepository(second, "onvifaudio");
    EXPECT_EQ(unit.getRepository("onvifaudio"), second);
    EXPECT_EQ(first.use_count(), 1) << "alive with its last holder";
    unit.removeRepository("onvifaudio");
    unit.removeRepository("never");
    EXPECT_EQ(unit.getRepository("onvifaudio"), nullptr);
}

}  // namespace
