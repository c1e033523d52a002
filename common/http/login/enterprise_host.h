// The machine-wide file naming the user server that enterprise users log in to, written by an
// administrator from the system settings and read by the login window. It lies below the all-users data
// folder ("dazevizadadera/dazideze/vexorclient/settings/enterprisehost.json") and holds the JSON object
// {"host": ...} (indent 2, non-ASCII written as is), encrypted with the site key set: every user of the
// machine reads it, and the local key set is each user's own.
//
//   storeEnterpriseHost();                       // the current login's host
//   std::string host = loadEnterpriseHost();     // "" when there is none or it is unreadable
//   removeEnterpriseHostFile();
//
// Nothing here throws; failures are logged. Each function takes the all-users folder for tests; by
// default it is the special folder 9, the same folder for every user of the machine (/var/lib), whose
// "settings" folder the installation prepares: readable by all, written by administrators (README).
#pragma once

#include <string>

// The file's path; creates the folder chain below the root (errors ignored: the operations then fail).
std::string enterpriseHostFilePath(const std::string& root = std::string());
// Saves the current login's host atomically (mode 0644 whatever the umask). Without a site key set "no
// site key" is logged and nothing is written. A folder this user may not write (the installation gives it
// to administrators) is reported as such. False when nothing was written.
bool storeEnterpriseHost(const std::string& root = std::string());
// The stored host; "" (logged) for a missing, unreadable, undecryptable or malformed file. A file holding
// the plain JSON text is read as well.
std::string loadEnterpriseHost(const std::string& root = std::string());
// Deletes the file when it exists (logged); a failure is logged.
void removeEnterpriseHostFile(const std::string& root = std::string());
