/*
 * Decides whether the local monitors are sent to the server and, when the server's answer comes
 * back, splits its tag text and hands the tags to the monitors controller to be marked.
 */
#include "client/app/main_monitor_migration.h"

#include "client/app/ctrl_main.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "common/system/logger/logger.h"

#include <vector>

void MainMonitorMigration::check()
{
    if (MonitorsCtrl* monitors = main_.monitorsCtrl()) {
        check(monitors->locals().file().emptyLocalFile(), monitors->locals().file().tagMigrationRequired());
    }
}

void MainMonitorMigration::check(bool emptyLocalFile, bool updateRequired)
{
    vms_common::logger::ILogger& log = vms_common::logger::Logger::instance();
    // A required update is sent even when the local file is empty; an empty file with no update
    // required leaves no log line.
    if (updateRequired) {
        log.info("[Migrate Monitors] - required; sending local monitors to server");
        main_.settingsBar().sendLocalMonitors();
    } else if (!emptyLocalFile) {
        log.infof("[Migrate Monitors] - not required; empty ini(%s) && required update(%s)",
                  emptyLocalFile ? "true" : "false", updateRequired ? "true" : "false");
    }
}

void MainMonitorMigration::finishTagMigration(const std::string& tags, uint64_t serverId)
{
    vms_common::logger::ILogger& log = vms_common::logger::Logger::instance();
    log.infof("[Migrate Monitors] - finishing tag migration for tags: %s", tags.c_str());
    std::vector<std::string> list;
    std::string::size_type start = 0;
    // Empty pieces are kept: "a;b" gives "a" and "b", "a;" gives "a" and an empty tag, and an
    // empty text gives one empty tag.
    while (true) {
        const std::string::size_type end = tags.find(';', start);
        list.push_back(tags.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    log.debugf("[Migrate Monitors] - %zu tags of server %llu", list.size(), static_cast<unsigned long long>(serverId));
    // Without the monitors controller the tags are logged but not marked.
    if (MonitorsCtrl* monitors = main_.monitorsCtrl()) {
        monitors->markTagsMigrated(list, serverId);
    }
}
