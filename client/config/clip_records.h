// The records of event clips: a clip the operator exports (camera, time span, overlays, export folder and
// the state the recording server reports while it builds the clip) and its status (whether the client is
// done with the clip).
//
// "status": 0 pending, 1 and 2 in progress (2: built, ready for download), 3 deleted, 4 failed ("errorcode"
// holds the code).
#pragma once

#include "client/config/config_members.h"

#include <initializer_list>

namespace vms_common::config {

class EventClipConfig : public BaseConfig {
public:
    EventClipConfig() : BaseConfig("clip") { appendOwn(); }
    EventClipConfig(const EventClipConfig& other)
        : BaseConfig(other), fileSize(other.fileSize), serverId(other.serverId), deviceId(other.deviceId),
          startDate(other.startDate), endDate(other.endDate), description(other.description), vca(other.vca),
          storageLocation(other.storageLocation), progress(other.progress), clipId(other.clipId),
          errorCode(other.errorCode), status(other.status), liftPrivacyMask(other.liftPrivacyMask),
          tempFilePaths(other.tempFilePaths), osmId(other.osmId)
    {
        appendOwn();
    }

    Uint64 fileSize{"fileSize"};
    Uint64 serverId{"serverid"};
    Int deviceId{"deviceid"};
    // Date-time values (days since 1899-12-30 with the time of day as fraction).
    Double startDate{"startdate"};
    Double endDate{"enddate"};
    String description{"description"};
    String vca{"vca"};
    // The export folder the clip goes to.
    String storageLocation{"storageLocation"};
    Int progress{"progress"};
    Uint64 clipId{"clipid"};
    Int errorCode{"errorcode"};
    Int status{"status"};
    Bool liftPrivacyMask{"liftprivacymask"};
    // Downloaded files of the clip not yet moved into place, joined by ",".
    String tempFilePaths{"tempFilePaths"};
    String osmId{"osmId"};

private:
    void appendOwn()
    {
        for (Member* member : std::initializer_list<Member*>{
                 &fileSize, &serverId, &deviceId, &startDate, &endDate, &description, &vca, &storageLocation, &progress,
                 &clipId, &errorCode, &status, &liftPrivacyMask, &tempFilePaths, &osmId}) {
            append(*member);
        }
    }
};

class EventClipStatus : public BaseConfig {
public:
    explicit EventClipStatus(std::string uid) : BaseConfig("clipstatus", std::move(uid)) { append(complete); }
    EventClipStatus(const EventClipStatus& other) : BaseConfig(other), complete(other.complete) { append(complete); }

    // Downloaded and moved, or given up.
    Bool complete{"complete"};
};

}  // namespace vms_common::config
