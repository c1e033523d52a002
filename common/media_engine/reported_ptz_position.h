// A device's PTZ position as its recording server last reported it. The media service keeps one per device
// and writes it when a report comes (on the session's packet thread); the render steps of the device's live
// viewers read it per picture (a dewarped view takes its angles and zoom from it). The three values of a
// report are written and read together under the record's own small lock.
//
//   ReportedPtzPosition& cell = ...;        // lives as long as the media service
//   cell.store({12.5F, -3.0F, 2.0F});        // packet thread
//   PtzPosition now = cell.load();           // "Engine" thread
#pragma once

#include <mutex>

#include "common/link_records/messages/server_message_handler.h"

namespace vms_common::kova_core_client {

class ReportedPtzPosition {
public:
    PtzPosition load() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    void store(const PtzPosition& position)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = position;
    }

private:
    mutable std::mutex mutex_;
    PtzPosition value_;  // Guarded by mutex_.
};

}  // namespace vms_common::kova_core_client
