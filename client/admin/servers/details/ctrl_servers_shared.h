// What the servers controller and its parts share: their log line for a callback nobody installed, and their texts.
#pragma once

#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QString>

namespace ctrl_servers_details {

// A callback that nobody installed is skipped, and said so.
inline void serversSkipped(const char* callback)
{
    vms_common::logger::Logger::instance().debugf("CtrlServers: %s is not set; skipped", callback);
}

inline QString serversTr(const char* text)
{
    return QCoreApplication::translate("CtrlServers", text);
}

}  // namespace ctrl_servers_details
