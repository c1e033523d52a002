// The recording server's video tags of the demonstration site: three tagged stretches of its recordings
// (camera 1's corridor, camera 2's door, camera 4's gate), sent to a client that asks for them (0x40030107)
// as one video tag record each (0x400102BF: id, status, comment, title, server id, device id, then the start,
// the end and the tagged moment) and the progress 100 (0x400102C0); the texts of a tag set by a client
// (0x40030109: id, comment, title) are kept and the tag sent again; a tag released (0x40030108: id) goes, and
// its release is sent (0x400102DF).
//
//   DemoVideoTags tags(recorder, 7300, firstFrame, [&](const std::string& kind, const std::string& text) { log });
//
// The responders run on the server's thread; the tags are kept under a lock of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexor::test {
class NvRecordingServer;
}

namespace vexor::demo {

class DemoVideoTags {
public:
    // Told each change a client made ("video tag" with the tag's id and texts, "video tag released" with
    // its id), outside the lock.
    using Changed = std::function<void(const std::string& kind, const std::string& text)>;
    // The tags lie in the recordings from firstFrame (the site's first recorded picture) on.
    DemoVideoTags(vexor::test::NvRecordingServer& server, uint64_t serverId, int64_t firstFrame, Changed onChanged);
    ~DemoVideoTags();
    DemoVideoTags(const DemoVideoTags&) = delete;
    DemoVideoTags& operator=(const DemoVideoTags&) = delete;

private:
    struct State;
    vexor::test::NvRecordingServer& server_;
    std::shared_ptr<State> state_;
};

}  // namespace vexor::demo
