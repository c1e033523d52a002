// What the export controller's files share: its log, its texts and its progress in percent.
#pragma once

#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdint>

namespace export_details {

inline vms_common::logger::Logger& exportLog()
{
    return vms_common::logger::Logger::instance();
}

inline QString exportTr(const char* text)
{
    return QCoreApplication::translate("Export", text);
}

// Progress in percent, 0 while nothing is known, never beyond 0 to 100.
inline int32_t exportPercent(uint64_t done, uint64_t total)
{
    if (total == 0) {
        return 0;
    }
    const double percent = static_cast<double>(done) / static_cast<double>(total) * 100.0;
    return static_cast<int32_t>(std::clamp(percent, 0.0, 100.0));
}

}  // namespace export_details
