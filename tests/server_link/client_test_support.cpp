#include "tests/server_link/client_test_support.h"

#include "common/media/tags/video_tag.h"

namespace vexor::test {

void RecordingIdHandler::handleVideoTag(uint64_t serverId, vms_common::kova_storage::VideoTag& tag, int value)
{
    add({"tag", serverId, static_cast<int64_t>(tag.id), value,
         tag.startText + "|" + tag.eventText + "|" + tag.endText + "|" + tag.comment + "|" + tag.secondText});
}

}  // namespace vexor::test
