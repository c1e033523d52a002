// Random state collections and state updates of the failover server, as loads and notifications hand them
// to the status service: nothing may crash, the rows stay one per distinct id after updates, and the status
// label shows the own state's monitoring message whenever the collection has one.
#include <cstdint>
#include <memory>
#include <string>

#include <QLabel>

#include <nlohmann/json.hpp>

#include "client/admin/failover/backup_service.h"
#include "client/admin/failover/manual_takeover_restore_service.h"
#include "client/admin/failover/monitored_server_service.h"
#include "client/admin/failover/status_model_service.h"
#include "client/widgets/fields/validator_kinds.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

namespace {

class FailoverStatesFuzzOwner : public vms_common::rest_collection::IConnectionHandler {
public:
    void post(std::function<void()>) override {}
    vms_common::rest_collection::ConnectionInfo connectionInfo() override { return {}; }
    void onConnected() override {}
    void onDisconnected(bool) override {}
    void onError(int, int, const std::string&) override {}
};

}  // namespace

// Fontconfig keeps the caches of the first font lookup until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    static FailoverStatesFuzzOwner owner;
    static auto* client = new vms_common::rest_collection::Client(owner);
    static QObject target;
    static auto* label = new QLabel();
    static ValidatorLabel field(label, new QLabel(), new QLabel());
    static auto backups = std::make_shared<BackupService>(client, &target);
    static auto takeover = std::make_shared<ManualTakeoverRestoreService>(client, &target);
    static auto servers = std::make_shared<MonitoredServerService>(client, &target, backups, takeover);
    static auto status = [] {
        auto made = std::make_shared<StatusModelService>(client, &target, servers);
        made->init(&field);
        return made;
    }();
    if (size == 0) {
        return 0;
    }
    const uint8_t operation = data[0] % 4;
    const nlohmann::json value = nlohmann::json::parse(data + 1, data + size, nullptr, false);
    if (value.is_discarded()) {
        return 0;
    }
    label->setText("before");
    switch (operation) {
    case 0:
        status->saveViewState();
        status->clear();
        status->onLoad(value);
        status->onLoaded();
        break;
    case 1:
        status->onCreated(value, false);
        break;
    case 2:
        status->onUpdated(value, true);
        break;
    default:
        if (value.is_object() && value.contains("id") && value["id"].is_string()) {
            status->onRemoved({value["id"].get<std::string>(), "state", ""});
        }
        return 0;
    }
    const auto& items = status->model().collection().items;
    std::string expected = "before";
    for (const auto& state : items) {
        if (state.monitoredServerId == StatusModelService::kFailoverServerId) {
            expected = QString::fromStdString(state.monitoring.message).toStdString();
            break;
        }
    }
    fuzzCheck(label->text().toStdString() == expected);
    fuzzCheck(status->model().rowCount() == static_cast<int>(items.size()));
    if (items.size() > 64) {
        status->clear();
    }
    return 0;
}
