#include "common/repositories/repositories_client_unit_of_work.h"

#include "common/http/client/http_curl_client.h"
#include "common/model/environment/client_environment.h"
#include "common/repositories/repositories_openapi.h"
#include "common/repositories/repositories_table_model.h"
#include "common/system/logger/logger_check.h"

#include <functional>
#include <map>

namespace {

using vms_common::data_dict::resources::EdgeDevices;
using vms_common::data_dict::resources::EdgeRequest;
using vms_common::data_dict::resources::EdgeServers;
using vms_common::data_dict::resources::OnvifAudioDevice;
using vms_common::repositories::IDataModel;
using vms_common::repositories::TableModel;

struct UnitOfWorkCollection {
    const char* name;
    const char* path;
    std::function<std::unique_ptr<IDataModel>()> makeModel;
};

// The edge-device path names server 0 and no other.
const UnitOfWorkCollection kUnitOfWorkCollections[] = {
    {"edge-requests", "edge/requests", [] { return std::make_unique<TableModel<EdgeRequest>>(); }},
    {"edgedevices", "edge/servers/0/devices", [] { return std::make_unique<TableModel<EdgeDevices>>(); }},
    {"edgeservers", "edge/servers", [] { return std::make_unique<TableModel<EdgeServers>>(); }},
    {"onvifaudio", "onvifaudio/v2/devices", [] { return std::make_unique<TableModel<OnvifAudioDevice>>(); }},
};

}  // namespace

ClientUnitOfWork& ClientUnitOfWork::instance()
{
    static ClientUnitOfWork unitOfWork;
    return unitOfWork;
}

void ClientUnitOfWork::connect(const std::string& host, int port)
{
    VEXOR_CHECK_OR_RETURN(port > 0 && port <= 0xFFFF, );
    vms_common::unit_of_work::HttpInfo info;
    info.scheme = "https";
    info.host = host;
    info.port = static_cast<uint16_t>(port);
    setHttpInfo(info, kHttpInfo);
    if (vms_common::kova_core_client::ClientEnvironment::instance().clientMode != 0) {
        createRepositories();
    }
}

void ClientUnitOfWork::createRepositories()
{
    const vms_common::unit_of_work::HttpInfo info = getHttpInfo(kHttpInfo);
    const auto client = std::make_shared<vms_common::http::client::CurlClient>(false);
    for (const UnitOfWorkCollection& collection : kUnitOfWorkCollections) {
        std::unique_ptr<IDataModel> model = collection.makeModel();
        model->setName(collection.name);
        model->setUrl(vms_common::unit_of_work::toUrl(info, collection.path));
        setRepository(vms_common::openapi::makeRepository(client, std::move(model)), collection.name);
    }
}
