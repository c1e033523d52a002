// The servers controller's parts built as the controller builds them, without the controller and without a
// page: the owner's callbacks in a CtrlServersHooks, and every step of the sessions and of the selection
// recorded in events and handed on as the controller hands it on (a connection is only recorded: no session
// connects; the selection's refresh is only recorded).
#pragma once

#include "client/admin/servers/ctrl_servers_hooks.h"
#include "client/admin/servers/server_list_model.h"
#include "client/admin/servers/server_page_tabs.h"
#include "client/admin/servers/server_session_list.h"
#include "client/admin/servers/tabs/ctrl_plavik_countries.h"
#include "client/admin/servers/transcode_settings.h"
#include "common/base/strings/string_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/admin/server_tabs_fakes.h"

#include <string>
#include <vector>

// The hosts of the sessions in list order, read under the list's lock.
inline std::vector<std::string> serverSessionHosts(ServerSessionList& sessions)
{
    std::vector<std::string> listed;
    kova::TReadLocker reader(*sessions.list().lock);
    for (vms_common::kova_core_client::TKovaServer* server : sessions.list()) {
        listed.push_back(server->Host());
    }
    return listed;
}

class ServerPartsFixture {
public:
    using TKovaServer = vms_common::kova_core_client::TKovaServer;

    ServerPartsFixture()
        : sessions({transcode, hooks.onSignalViewer, hooks.onServerText, hooks.onEventText, hooks.onSignal,
                    hooks.onSaveServerList, hooks.onServerRemoved},
                   {[this](kova::TIniFile& ini) {
                        events.push_back("load");
                        sessions.loadFromIni(ini);
                    },
                    [this](const std::string& host, int command, int stream) {
                        events.push_back("add " + host);
                        return sessions.addNewServer(host, command, stream);
                    },
                    [this](TKovaServer* server) { events.push_back("connect " + server->Host()); },
                    [this] { events.push_back("changed"); }},
                   1),
          model(sessions.list(), sessions.restartingIds(), transcode, hooks.onSelectedServerChanged,
                {[this](int row) {
                     events.push_back("select " + std::to_string(row));
                     model.select(row);
                 },
                 [this] { events.push_back("refresh"); }}),
          tabs({tabServers, model.infos(), hooks.askSaveChanges, hooks.onDatabaseOptions, hooks.onDatabaseStatus,
                hooks.onDatabaseNotification, hooks.onShowOpenConnections, hooks.selectCountries},
               {[this](bool) { events.push_back("edited"); }, [] {}, [] {}})
    {
    }

    // A session of the host with the default ports, not connected.
    TKovaServer* add(const std::string& host)
    {
        kova::TWriteLocker writer(*sessions.list().lock);
        return sessions.addNewServer(host, ServerSessionList::kDefaultCommandPort,
                                     ServerSessionList::kDefaultStreamPort);
    }

    std::vector<std::string> hosts() { return serverSessionHosts(sessions); }

    CtrlServersHooks hooks;
    TranscodeSettings transcode;
    StfServers tabServers;
    std::vector<std::string> events;
    ServerSessionList sessions;
    ServerListModel model;
    ServerPageTabs tabs;
};

// The country list's installed and active packs, each a comma-separated text.
inline void serverPartsSetCountries(CtrlPlavikAvailableCountries& countries, const std::string& installedText,
                                    const std::string& activeText)
{
    kova::StringList installed;
    installed.setDelimitedText(installedText, ",");
    kova::StringList active;
    active.setDelimitedText(activeText, ",");
    countries.setCountries(installed, active);
}
