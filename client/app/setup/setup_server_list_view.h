// The server list of the servers page as the setup mode's server list holder sees it: the real list view of
// the server administration behind IServerListView.
#pragma once

#include "client/app/setup/setup_server_list_ctrl.h"

#include <memory>

class ServerListView;

// A new list view, owned by the returned object (parentless until its holder places it).
std::unique_ptr<IServerListView> makeServerListView();
// The list view behind the interface; null for another implementation.
ServerListView* serverListViewOf(IServerListView& view);
