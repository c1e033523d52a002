// What a peer of the command API may send: the first byte picks a command of groups 3 and 0x11 (or one of
// the login requests of group 2), whether the connection's user is an administrator, and the rest are the
// packet's bytes. Any packet reaches its handler (or the login record readers) without a read outside an
// item or an exception leaving, and a handler that fails always has a reply text.
#include "client/monitors/api/client_command_api.h"
#include "client/monitors/monitors_ctrl.h"
#include "common/marshalling/records/failover_login_status.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    if (size < 1 + 28) {
        return 0;
    }
    static const uint32_t commands[] = {0x400300F7, 0x400300FE, 0x40030104, 0x401100F5, 0x4003010E,
                                        0x4003010F, 0x40030199, 0x400200C9, 0x400200D8};
    std::vector<uint8_t> bytes(data + 1, data + size);
    const uint32_t command = commands[(data[0] & 0x7F) % 9];
    std::memcpy(&bytes[24], &command, 4);
    auto stream = vms_common::network::makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    auto packet = std::make_shared<vms_common::network::TNVPacket>(vms_common::network::NVStreamHandle());
    if (!packet->setStream(std::move(stream))) {
        return 0;
    }
    if (command == 0x400200C9) {
        vms_common::network::AuthenticationRequest request;
        vms_common::network::nv::readPayload(request, *packet);
        return 0;
    }
    if (command == 0x400200D8) {
        vms_common::failover::ClientLoginStatusRequest request;
        vms_common::network::nv::readPayload(request, *packet);
        return 0;
    }
    // Port 0: nothing listens; replies to the request's connection go nowhere.
    static MonitorsCtrl* monitors = [] {
        auto* made = new MonitorsCtrl(std::string{});
        made->init({});
        return made;
    }();
    static ClientCommandApi* api = [] {
        auto* made = new ClientCommandApi(0);
        made->videoWallEnabled = [] { return true; };
        made->monitors = monitors;
        made->init();
        made->setUser("op", "Operator");
        return made;
    }();
    auto request = std::make_shared<ClientCommandApi::ApiRequest>();
    request->connectionId = 1;
    request->host = "fuzz";
    request->packet = packet;
    request->administrator = (data[0] & 0x80) != 0;
    api->dispatch(request);
    return 0;
}
