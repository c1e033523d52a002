// One video tag: a span of a device's recording that an operator marked with a title and a comment, so
// that it is kept from deletion and can be listed, exported and released. The recording-server link fills
// it from the server's messages, setting the three date-times through their setters, which also keep the
// local-time texts shown in the lists.
//
//   VideoTag tag;
//   tag.id = 7;
//   tag.setStartTime(startUtc);      // startText = the local time, "yyyy-mm-dd hh:nn:ss.zzz"
//   tag.toString();                  // "7, <start>, <end>, <second text>"
//
// A plain value without lock.
#pragma once

#include <cstdint>
#include <string>

#include "common/system/datetime/date_time.h"

namespace vms_common::kova_storage {

class VideoTag {
public:
    // Each copies the UTC time and stores its local-time text.
    void setStartTime(const kova::TDateTime& time);
    void setEventTime(const kova::TDateTime& time);
    void setEndTime(const kova::TDateTime& time);

    // "%llu, %s, %s, %s": id, start text, end text, second text.
    std::string toString() const;
    // "Unknown", "Active", "Inactive" for 0, 1, 2; empty for other values.
    std::string statusText() const;

    uint64_t id = 0;
    // 0 not set, 1 active, 2 inactive.
    int32_t status = 0;
    std::string comment;
    std::string secondText;
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    std::string title;
    std::string startText;
    std::string eventText;
    std::string endText;
    kova::TDateTime startTime;
    kova::TDateTime eventTime;
    kova::TDateTime endTime;
};

}  // namespace vms_common::kova_storage
