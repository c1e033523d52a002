#include "client/admin/servers/tabs/edit_server_database.h"

#include "client/admin/servers/tabs/server_ctrl_interface.h"
#include "client/widgets/dialogs/database_config_dlg.h"

#include <QDialog>

void editServerDatabase(IServerCtrl& servers)
{
    const std::optional<SelectedServerInfo> server = servers.selectedServer();
    if (!server) {
        return;
    }
    DatabaseConfigDlg dialog(false, nullptr);
    dialog.setOptions(servers.databaseOptions(server->host));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    servers.setDatabaseOptions(*server, dialog.options());
}
