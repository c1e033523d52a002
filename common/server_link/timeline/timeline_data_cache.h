// The client's cache of timeline data (what a recording server knows about a device's recordings, one
// day per record): at most 100 records in memory, least recently used dropped first, and every record
// that was put also kept as a file "<server>-<device>-<name>-<start>-<end>.dat" in the cache folder, so
// that it survives a restart. The files are written by a thread of the cache's own (TimelineCacheWriter):
// put returns at once, a file is written at most once every 10 s, and data equal to what is held is not
// written again.
//
//   TimelineDataCache cache(folder + "TimelineCacheClient/");
//   TRyxMemoryStream data;
//   if (!cache.get(key, data)) { ...ask the server...; cache.put(key, reply); }
//
// Safe to call from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TRyxMemoryStream;

namespace vms_common::kova_core {

class TimelineData;
class TimelineCacheWriter;

// The identity of a cached record. Keys are equal when server, device, name, start and end are (the
// doubles exactly); the two marks travel with the request into the record and take no part in matching.
struct TimelineKey {
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    std::string name;
    double start = 0;  // day counts; the timeline asks for whole days (end = start + 1)
    double end = 0;
    int64_t markA = 0;
    int64_t markB = 0;
};

bool operator==(const TimelineKey& a, const TimelineKey& b);

class TimelineDataCache {
public:
    static constexpr size_t kMaxRecords = 100;

    // Creates the folder (and missing parents); a separator is added when it lacks one.
    explicit TimelineDataCache(std::string directory);
    // With a writer of the caller's (a test's save and clock).
    TimelineDataCache(std::string directory, std::unique_ptr<TimelineCacheWriter> writer);
    ~TimelineDataCache();
    TimelineDataCache(const TimelineDataCache&) = delete;
    TimelineDataCache& operator=(const TimelineDataCache&) = delete;

    // Fills stream (position 0) with the key's data from memory, else from its file. True when the data
    // was in memory or the file existed. A miss is remembered with empty data, so a second get of that key
    // returns true with an empty stream until put replaces it.
    bool get(const TimelineKey& key, TRyxMemoryStream& stream);
    // Keeps the data in memory and hands it to the writer for the key's file (replaced whole or left as it
    // was). False, and nothing written, when the cache already held exactly these bytes for the key.
    bool put(const TimelineKey& key, const TRyxMemoryStream& stream);
    // Deletes the files and memory records of exactly this server and device whose start lies before
    // the day of time (a day count).
    void removeOlderThan(uint64_t serverId, int32_t deviceId, double time);
    // The key's cache file: the folder, then the name with any character unsafe in a file name ("/",
    // "\", control characters) replaced by "_".
    std::string fileName(const TimelineKey& key) const;

    const std::string& directory() const { return directory_; }
    // Writes every file still waiting for its turn; true once they are written.
    bool flush();
    TimelineCacheWriter& writer() { return *writer_; }

private:
    struct Entry {
        std::shared_ptr<TimelineData> record;
        // The bytes are what was put or what the file held, not a miss remembered empty.
        bool known = false;
    };

    // Requires mutex_.
    void enter(const TimelineKey& key, const TRyxMemoryStream& stream, bool known);
    int64_t nextStamp();

    std::mutex mutex_;
    std::string directory_;
    // Guarded by mutex_.
    std::vector<Entry> entries_;
    // Guarded by mutex_. The last stamp handed out: stamps strictly increase, so the order of use is
    // exact even when the clock reads the same twice.
    int64_t lastStamp_ = 0;
    std::unique_ptr<TimelineCacheWriter> writer_;
};

}  // namespace vms_common::kova_core
