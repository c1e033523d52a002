// The external database of the server the setup shows, edited in the database connection dialog and sent to
// the server when the administrator accepts it. Runs on the UI thread and blocks in the modal dialog.
//
//   editServerDatabase(serverCtrl);          // the general tab's database button
#pragma once

class IServerCtrl;

// Nothing is shown without a selected server; nothing is sent unless the dialog is accepted.
void editServerDatabase(IServerCtrl& servers);
