// One part of a session for a file that is handed the session but uses only that part: the accessors are
// not inline, so such a file includes this header and the part's own header, never the session's whole
// class. Each part lives exactly as long as its session; a part taken here is used while the session is.
//
//   #include "common/server_link/server/kova_server_lists.h"
//   #include "common/server_link/server/kova_server_parts.h"
//   if (const KovaServerLists* lists = ListsOf(server)) { ... lists->calendar ... }
//   CommandsOf(*server).SendLayoutStatus(clientId, text, forced);
#pragma once

namespace vms_common::kova_core_client {

class EventClipClient;
class KovaServerCommands;
class KovaServerConnection;
class KovaServerImageRequest;
class KovaServerLists;
class TKovaServer;

KovaServerLists& ListsOf(TKovaServer& server);
const KovaServerLists& ListsOf(const TKovaServer& server);
// Null for no session.
KovaServerLists* ListsOf(TKovaServer* server);
KovaServerCommands& CommandsOf(TKovaServer& server);
KovaServerConnection& ConnectionOf(TKovaServer& server);
KovaServerImageRequest& ImageRequestsOf(TKovaServer& server);
EventClipClient& EventClipsOf(TKovaServer& server);

}  // namespace vms_common::kova_core_client
