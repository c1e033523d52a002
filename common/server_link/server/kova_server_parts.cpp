#include "common/server_link/server/kova_server_parts.h"

#include "common/server_link/server/kova_server.h"

namespace vms_common::kova_core_client {

KovaServerLists& ListsOf(TKovaServer& server)
{
    return server.Lists();
}

const KovaServerLists& ListsOf(const TKovaServer& server)
{
    return server.Lists();
}

KovaServerLists* ListsOf(TKovaServer* server)
{
    return server != nullptr ? &server->Lists() : nullptr;
}

KovaServerCommands& CommandsOf(TKovaServer& server)
{
    return server.Commands();
}

KovaServerConnection& ConnectionOf(TKovaServer& server)
{
    return server.Connection();
}

KovaServerImageRequest& ImageRequestsOf(TKovaServer& server)
{
    return server.ImageRequests();
}

EventClipClient& EventClipsOf(TKovaServer& server)
{
    return server.EventClips();
}

}  // namespace vms_common::kova_core_client
