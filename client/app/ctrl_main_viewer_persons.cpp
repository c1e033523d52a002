// The live mode's person list from the chosen server's session.
#include "client/app/ctrl_main_viewer.h"

#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_lists.h"

#include <memory>

// Parses each entry of the current server's text list into a person and passes the finished list
// to personListReceived; a null server, or one that is not currentServer, is ignored.
void TCtrlMainViewer::serverPersonsReceived(vms_common::kova_core_client::TKovaServer* server)
{
    if (server == nullptr || server != currentServer) {
        return;
    }
    vms_common::kova_core::TPersonList persons(true);
    {
        // Held across the count and every read so both see the same list; the block ends before
        // personListReceived, which therefore runs without this lock.
        kova::TReadLocker reader(*server->Lists().textList->lock);
        for (int i = 0; i < server->Lists().textList->Count(); ++i) {
            auto person = std::make_unique<vms_common::kova_core::TPerson>();
            // Until release() below, the unique_ptr frees the person if parsing throws.
            person->fromText(*(*server->Lists().textList)[i]);
            persons.Add(person.release());
        }
    }
    personListReceived(persons);
}
