// The timeline's per-day data in the form the camera bars are painted from: for each kind ("Motion",
// "Audio", "Event", "videotag") one decoded record per (server, device, day), with tables indexed by the
// second of the day, so that each pixel column is answered with a few table reads.
//
//   TimelinePreprocessedCache cache;
//   cache.setDataService(&timelineCacheClient);                 // not owned
//   const int64_t stamp = monotonicNanoseconds();               // one per painted row
//   int level = cache.motionLevel(server, device, t0, t1, rangeEnd, stamp);
//
// Each question fetches the day's data from the data service (TimelineCacheClient::load) and rebuilds the
// tables when the data grew; a day the service lacks is asked for (TimelineCacheClient::request), and
// today's data again once its last rebuild and its last request are both more than 5 s old: a server that
// answers with the data it sent before leads to no rebuild, and the answer's redraw must not ask again. A record is fetched at most once per
// stamp, so the columns of one painted row share one copy of the day. At most 100 records per server and
// kind are kept; the least recently used go first.
//
// Day data (little-endian): "Motion"/"Audio" one byte per second of the day; "Event" an int32 count, then
// per event a double time and a zero-terminated text; "videotag" an int32 count, then per tag a uint64 id,
// three doubles (start, a second time, end) and two zero-terminated texts. A count above what the data
// holds yields the whole records that are there; reading never passes the end of the data.
//
// UI thread only; no lock (the data service guards its own store).
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/base/streams/memory_stream.h"

namespace vms_common::kova_core_client {

class TimelineCacheClient;

struct TimelineVideoTag {
    uint64_t id = 0;
    double start = 0;
    double dateTime = 0;  // the tag's own moment, passed on unchanged
    double end = 0;
    std::string title;
    std::string comment;
};

// A camera of the timeline, as far as the cache cares.
struct TimelineCamera {
    uint64_t serverId = 0;
    int32_t deviceId = 0;
};

// One device's day of motion or audio levels.
struct PreprocessedInfo {
    static constexpr int kSecondsPerDay = 86400;

    uint64_t serverId = 0;
    int32_t deviceId = 0;
    int32_t day = 0;
    // The day's data as last fetched from the service.
    TRyxMemoryStream data;
    // Entry i: the sum of the values of seconds 0 to i-1; entry 86400 the day's total.
    std::vector<int32_t> cumulative = std::vector<int32_t>(kSecondsPerDay + 1, 0);
    int64_t rebuiltAt = INT64_MIN;  // stamp of the last rebuild of the tables
    int64_t lastUsed = 0;  // stamp of creation or of the latest lookup
    int64_t fetchedAt = INT64_MIN;  // stamp of the latest fetch from the service
    int64_t requestedAt = INT64_MIN;  // stamp of the latest request to the service
};

struct PreprocessedEventInfo : PreprocessedInfo {
    // Events per second of the day (cumulative sums these).
    std::vector<int32_t> counts = std::vector<int32_t>(kSecondsPerDay, 0);
    // Event time -> text; equal times are all kept, in the order read.
    std::multimap<double, std::string> events;
    // The record may lack data the service was asked for.
    bool pending = false;
};

struct PreprocessedVideoTagInfo : PreprocessedInfo {
    // Tags covering each second of the day (cumulative sums these).
    std::vector<int32_t> coverage = std::vector<int32_t>(kSecondsPerDay, 0);
    std::vector<TimelineVideoTag> tags;
};

// The readers of a day's data, from position 0: the whole records the data holds, never more than its count
// announces and never past its end. Events whose time is not a number are left out.
std::vector<std::pair<double, std::string>> readEventDay(TRyxMemoryStream& data);
std::vector<TimelineVideoTag> readVideoTagDay(TRyxMemoryStream& data);

// Rebuild a record's tables from its data stream (read from position 0) and stamp rebuiltAt. Motion and
// audio keep their table when the stream is empty; events and tags clear theirs first.
void rebuildPreprocessedRecord(PreprocessedInfo& record, int64_t stamp);
void rebuildPreprocessedRecord(PreprocessedEventInfo& record, int64_t stamp);
void rebuildPreprocessedRecord(PreprocessedVideoTagInfo& record, int64_t stamp);

// The day of a date-time (its whole part) and its second of the day (0 to 86399).
int32_t timelineDayOf(double dateTime);
int timelineSecondOfDay(double dateTime);

class TimelinePreprocessedCache {
public:
    static constexpr size_t kMaxRecordsPerServer = 100;
    static constexpr int64_t kTodayRefreshNs = 5000000000;
    // Takes of a pending day in the event searches.
    static constexpr int kEventSearchTakes = 3;

    using MonotonicClock = std::function<int64_t()>;  // nanoseconds
    using UtcClock = std::function<double()>;  // day count

    TimelinePreprocessedCache();
    ~TimelinePreprocessedCache();
    TimelinePreprocessedCache(const TimelinePreprocessedCache&) = delete;
    TimelinePreprocessedCache& operator=(const TimelinePreprocessedCache&) = delete;

    // Not owned; null detaches (records are then created empty and never filled).
    void setDataService(TimelineCacheClient* service) { service_ = service; }
    TimelineCacheClient* dataService() const { return service_; }
    // The clocks the event searches read (the steady clock and the current UTC time by default).
    void setClocks(MonotonicClock monotonic, UtcClock utcNow);

    // Per pixel column. The reference's day is the one refreshed (today); it travels to the service as
    // the request time. When to's second of the day lies before from's, the interval crosses midnight into
    // to's day; otherwise only from's day is consulted.
    // Average motion level 0-255 over the seconds of [from, to].
    int32_t motionLevel(uint64_t serverId, int32_t deviceId, double from, double to, double reference, int64_t stamp);
    // Sum of the audio levels over the seconds of [from, to].
    int32_t audioLevel(uint64_t serverId, int32_t deviceId, double from, double to, double reference, int64_t stamp);
    // Sum over the interval's seconds of the tags covering each; when above 0, the first tag of the day
    // holding from or to is copied into tag (otherwise tag is left as it was).
    int32_t videoTagsBetween(uint64_t serverId, int32_t deviceId, double from, double to, double reference,
                             int64_t stamp, TimelineVideoTag& tag);
    // Adds the events with from <= time <= to to events (which keeps what it held).
    void eventsBetween(uint64_t serverId, int32_t deviceId, double from, double to, double reference,
                       std::multimap<double, std::string>& events, int64_t stamp);

    // The first event later than after and not later than now; 0 when none.
    double nextEventTime(uint64_t serverId, int32_t deviceId, double after, double reference);
    // The last event earlier than before and not earlier than notBefore; 0 when none.
    double previousEventTime(uint64_t serverId, int32_t deviceId, double notBefore, double before);

    // Drops the records of cameras not in the list, and the servers left without cameras.
    void retainCameras(const std::vector<TimelineCamera>& cameras);

    // The shared record of the day, created and asked for as needed. A caller may keep it after the
    // cache dropped it.
    std::shared_ptr<PreprocessedInfo> motionInfo(uint64_t serverId, int32_t deviceId, int32_t day, double reference,
                                                 int64_t stamp);
    std::shared_ptr<PreprocessedInfo> audioInfo(uint64_t serverId, int32_t deviceId, int32_t day, double reference,
                                                int64_t stamp);
    std::shared_ptr<PreprocessedEventInfo> eventInfo(uint64_t serverId, int32_t deviceId, int32_t day, double reference,
                                                     int64_t stamp);
    std::shared_ptr<PreprocessedVideoTagInfo> videoTagInfo(uint64_t serverId, int32_t deviceId, int32_t day,
                                                           double reference, int64_t stamp);

private:
    template <typename Record>
    using RecordLists = std::map<uint64_t, std::vector<std::shared_ptr<Record>>>;

    // reuseFetch: a record already fetched at this stamp is returned as it is.
    template <typename Record>
    std::shared_ptr<Record> recordOf(RecordLists<Record>& lists, const char* kind, uint64_t serverId, int32_t deviceId,
                                     int32_t day, double reference, int64_t stamp, bool reuseFetch);
    template <typename Record>
    static void retainIn(RecordLists<Record>& lists, const std::vector<TimelineCamera>& cameras);
    // The one-day or crossing-midnight sum of an interval over the kind's cumulative tables.
    int64_t levelSum(RecordLists<PreprocessedInfo>& lists, const char* kind, uint64_t serverId, int32_t deviceId,
                     double from, double to, double reference, int64_t stamp, int64_t& seconds);

    TimelineCacheClient* service_ = nullptr;  // Not owned.
    RecordLists<PreprocessedInfo> motion_;
    RecordLists<PreprocessedEventInfo> events_;
    RecordLists<PreprocessedInfo> audio_;
    RecordLists<PreprocessedVideoTagInfo> videoTags_;
    MonotonicClock monotonic_;
    UtcClock utcNow_;
};

}  // namespace vms_common::kova_core_client
