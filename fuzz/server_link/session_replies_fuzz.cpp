// Any bytes as a reply on a session's command connection, with every callback of the list-shaped and
// callback replies attached so that each of their steps runs: macros, matches, stored images, discovered
// devices, statistics, texts, POS connections, ranges, data blocks, time ranges, binary information,
// signals and the image reply. No count or size in the reply may take a handler past its items.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/macros/signals/signal_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_image_request.h"

namespace {

using vms_common::kova_core_client::TKovaServer;
namespace kova_server = vms_common::kova_core_client::kova_server;

struct RepliesFuzzSession {
    RepliesFuzzSession()
    {
        session.Callbacks().onDatabaseImage = [](uint64_t, vms_common::kova_core::TDatabaseImage& image) {
            volatile size_t size = image.jpegData().size();
            (void)size;
        };
        session.Callbacks().onDataBlocks = [](uint64_t, int32_t, const std::vector<kova_server::DataBlock>& blocks) {
            volatile size_t count = blocks.size();
            (void)count;
        };
        session.Callbacks().onDateTimeRanges = [](uint64_t, const std::vector<kova_server::DateTimeRange>&, int32_t) {};
        session.Callbacks().onBinaryInfo = [](int32_t, const kova_server::BinaryInfo* info) {
            if (info != nullptr) {
                volatile size_t size = info->blocks[0].size() + info->blocks[1].size() + info->blocks[2].size();
                (void)size;
            }
        };
        session.Callbacks().onSignalViewer = [](vms_common::kova_core_client::SignalViewer&) {};
        session.versionOk = true;
    }
    TKovaServer session;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::network;
    static RepliesFuzzSession* fuzz = new RepliesFuzzSession();
    auto stream = makeOwnedNVStream();
    stream->write(data, static_cast<int>(size));
    TNVPacket packet{NVStreamHandle()};
    if (!packet.setStream(std::move(stream))) {
        return 0;
    }
    fuzz->session.Dispatch().DispatchPacket(packet);
    // The image reply is also read whatever its command says.
    fuzz->session.ImageRequests().ProcessReply(packet);
    return 0;
}
