// MainMonitorMigration: the local monitors file's move to the user server. Once the viewer macros'
// configuration has arrived, the local monitors go to the server when their tags still need it; a server's
// answer that it took the tags marks them migrated.
//
//   migration.check();                                    // the configuration arrived
//   migration.finishTagMigration("a;b", serverId);        // UI thread, from the server's answer
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

class TCtrlMain;

class MainMonitorMigration {
public:
    // `main` outlives this object.
    explicit MainMonitorMigration(TCtrlMain& main) : main_(main) {}

    // By the monitors' local file; nothing without the monitors controller.
    void check();
    // The local monitors go to the user server when an update is required.
    void check(bool emptyLocalFile, bool updateRequired);
    // The tags (separated by ';') of that server are marked migrated.
    void finishTagMigration(const std::string& tags, uint64_t serverId);

private:
    TCtrlMain& main_;
};
