// What another client's command API sends a mirrored monitor is outside input: any layout state or reply text
// (the first byte picks which, the rest are the packet's bytes) goes through the monitor's packet handler to
// the remote layout, whose posted function applies it on this thread, without a crash or a read outside an
// item; an applied state names the mirrored layout by its first section.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "client/monitors/remote/remote_layout_mirror.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/messages/message_poster.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// The UI thread of the target: keeps what is posted for the input's own turn.
class RemoteStateFuzzPoster : public MessagePoster {
public:
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        if (code == 112) {
            posted.push_back(std::static_pointer_cast<std::function<void()>>(object));
        }
        return true;
    }
    std::deque<std::shared_ptr<std::function<void()>>> posted;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    if (size < 1 + 28) {
        return 0;
    }
    static RemoteStateFuzzPoster* poster = [] {
        auto* made = new RemoteStateFuzzPoster;
        setMessagePoster(made);
        return made;
    }();
    static TKovaMonitor* other = [] {
        auto* made = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        made->setName("Monitor 1");
        made->setAddress("192.168.77.2");
        made->setType(ILayoutMonitorView::kRemoteClient);
        return made;
    }();
    static RemoteLayoutMirror* mirror = [] {
        auto* made = new RemoteLayoutMirror;
        made->showWarning = [](const QString&) {};
        return made;
    }();
    static const uint32_t commands[] = {monitor_messages::kCmdLayoutState, monitor_messages::kCmdReplyText};
    std::vector<uint8_t> bytes(data + 1, data + size);
    const uint32_t command = commands[data[0] % 2];
    std::memcpy(&bytes[24], &command, 4);
    auto stream = vms_common::network::makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    vms_common::network::TNVPacket packet{vms_common::network::NVStreamHandle()};
    if (!packet.setStream(std::move(stream))) {
        return 0;
    }
    mirror->setRemoteKovaMonitor(other);
    bool received = false;
    mirror->onLayoutReceived = [&](kova::TIniFile*) { received = true; };
    other->peer().ReceiveCommandPacket(&packet);
    fuzzCheck(poster->posted.size() <= 1);
    while (!poster->posted.empty()) {
        auto next = poster->posted.front();
        poster->posted.pop_front();
        (*next)();
    }
    if (received) {
        fuzzCheck(!mirror->sectionName.empty());
    }
    return 0;
}
