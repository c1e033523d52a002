/*
 * Looks timeline data up in memory, then among the writer's waiting bytes, then in the file, and
 * hands changed data to the writer. get() and put() both add records through enter(), which evicts
 * the least recently used ones beyond kMaxRecords. mutex_ guards the records and the stamps, and
 * it is taken before the writer's own locks.
 */
#include "common/server_link/timeline/timeline_data_cache.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/base/files/file_functions.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/text/text_conversions.h"
#include "common/model/analytics/process/timeline_data.h"
#include "common/server_link/timeline/timeline_cache_writer.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

namespace {

// The marks are not compared, and fileName() leaves them out too: keys that differ only in markA
// or markB share one record and one file.
bool timelineCacheKeyMatches(const TimelineData& data, const TimelineKey& key)
{
    return data.serverId == key.serverId && data.deviceId == key.deviceId && data.name == key.name &&
           data.startDay == key.start && data.endDay == key.end;
}

// Names come from the timeline requests; a "/" or a control character must never make the cache write
// outside its folder or produce a name other tools choke on.
std::string timelineCacheSafeName(const std::string& name)
{
    std::string safe = name;
    for (char& ch : safe) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would pass for control
        // characters; the cast keeps them as they are.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '/' || ch == '\\' || byte < 0x20 || byte == 0x7f) {
            ch = '_';
        }
    }
    return safe;
}

template <typename Number>
bool timelineCacheParseWhole(std::string_view text, Number& value)
{
    if (text.empty()) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12x" parses as 12 but stops at the x, so it is refused; a number too large for the type
    // gives an error. The value counts only when this returns true.
    return error == std::errc() && end == text.data() + text.size();
}

bool timelineCacheSameBytes(const TRyxMemoryStream& a, const TRyxMemoryStream& b)
{
    // The size test keeps memcmp away from the memory pointers of empty streams.
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.memory(), b.memory(), a.size()) == 0);
}

// A cache file "<server>-<device>-<name>-<start>-<end>.dat" of that server and device whose start lies
// before the day.
bool timelineCacheFileBefore(const std::string& name, uint64_t serverId, int32_t deviceId, double day)
{
    // "7-3-Motion-45000.000-45001.000.dat" gives 7, 3, Motion, 45000.000 and 45001.000.dat. The
    // last part keeps its extension and is not parsed. For server 7 and device 3 the file lies
    // before day 45001, but not before day 45000.
    const std::vector<std::string_view> parts = kova::splitStringView(name, "-", true);
    if (parts.size() != 5) {
        return false;
    }
    uint64_t fileServer = 0;
    int32_t fileDevice = 0;
    double fileStart = 0;
    // Server and device compared as numbers, whole: device 1 must not take device 10's files.
    return timelineCacheParseWhole(parts[0], fileServer) && fileServer == serverId &&
           timelineCacheParseWhole(parts[1], fileDevice) && fileDevice == deviceId &&
           timelineCacheParseWhole(parts[3], fileStart) && day > fileStart;
}

}  // namespace

bool operator==(const TimelineKey& a, const TimelineKey& b)
{
    return a.serverId == b.serverId && a.deviceId == b.deviceId && a.name == b.name && a.start == b.start &&
           a.end == b.end;
}

TimelineDataCache::TimelineDataCache(std::string directory)
    : TimelineDataCache(std::move(directory), std::make_unique<TimelineCacheWriter>())
{
}

TimelineDataCache::TimelineDataCache(std::string directory, std::unique_ptr<TimelineCacheWriter> writer)
    : directory_(std::move(directory)), writer_(std::move(writer))
{
    // fileName() appends directly to directory_, so "cache" has to become "cache/". An empty
    // folder stays empty instead of turning into the root.
    if (!directory_.empty() && directory_.back() != '/' && directory_.back() != '\\') {
        directory_ += '/';
    }
    // A failure is only logged; records in memory still work without the folder.
    if (!kova::ForceDirectories(directory_)) {
        logger::Logger::instance().warningf("TimelineDataCache: could not create the folder '%s'", directory_.c_str());
    }
}

TimelineDataCache::~TimelineDataCache() = default;

std::string TimelineDataCache::fileName(const TimelineKey& key) const
{
    // timelineCacheFileBefore() takes this layout apart again, so the order of the fields, the
    // separator and the number format must change in both places together.
    return directory_ + std::to_string(key.serverId) + "-" + std::to_string(key.deviceId) + "-" +
           timelineCacheSafeName(key.name) + "-" + kova::fixedToStr(key.start, 3) + "-" + kova::fixedToStr(key.end, 3) +
           ".dat";
}

int64_t TimelineDataCache::nextStamp()
{
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // Requires mutex_. Stamps rise strictly even if the clock has not moved: with 500 given last
    // and 500 read now, the result is 501. No two records then tie when the oldest is sought.
    lastStamp_ = std::max(now, lastStamp_ + 1);
    return lastStamp_;
}

bool TimelineDataCache::flush()
{
    // Waits without mutex_, so get() and put() can go on meanwhile; false means that the writer's
    // time limit ran out.
    return writer_->flush();
}

// Requires mutex_, and no record of the key may be left, for this appends without looking. With
// known false the record stands for a look-up that found nothing.
void TimelineDataCache::enter(const TimelineKey& key, const TRyxMemoryStream& stream, bool known)
{
    auto record = std::make_shared<TimelineData>();
    record->serverId = key.serverId;
    record->deviceId = key.deviceId;
    record->name = key.name;
    record->startDay = key.start;
    record->endDay = key.end;
    record->markA = key.markA;
    record->markB = key.markB;
    record->data.writeStream(stream);
    record->data.seek(0);
    record->lastUse = nextStamp();
    entries_.push_back(Entry{std::move(record), known});
    // The new record carries the highest stamp, so it sorts last and is not the one evicted.
    // Eviction touches memory only: a file or waiting write remains, and a later get() brings the
    // data back.
    if (entries_.size() > kMaxRecords) {
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return a.record->lastUse < b.record->lastUse; });
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(entries_.size() - kMaxRecords));
    }
}

bool TimelineDataCache::get(const TimelineKey& key, TRyxMemoryStream& stream)
{
    stream.clear();
    const std::string path = fileName(key);
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& entry : entries_) {
        if (timelineCacheKeyMatches(*entry.record, key)) {
            stream.writeStream(entry.record->data);
            stream.seek(0);
            entry.record->lastUse = nextStamp();
            return true;
        }
    }
    bool found = false;
    // Bytes still waiting for their write are newer than the file.
    if (const std::optional<std::string> waiting = writer_->pending(path)) {
        stream.setText(*waiting);
        stream.seek(0);
        found = true;
    } else if (kova::FileExists(path)) {
        found = stream.loadFromFile(path);
        // A failed read must not leave partial bytes in the stream, as enter() copies it next.
        if (!found) {
            stream.clear();
        }
    }
    // A miss is entered as well, so the next get() of this key does not go to the disk again.
    enter(key, stream, found);
    return found;
}

bool TimelineDataCache::put(const TimelineKey& key, const TRyxMemoryStream& stream)
{
    const std::string path = fileName(key);
    std::lock_guard<std::mutex> lock(mutex_);
    TRyxMemoryStream copy;
    copy.writeStream(stream);
    // A record left by a miss holds no server's answer, so even an empty first reply counts as new
    // and is written. Only memory is compared: after an eviction or a restart, equal data count as
    // changed here, and the writer then finds the file already holding them.
    for (const Entry& entry : entries_) {
        // A server asked again answers with what it sent before: nothing to keep, write or show anew.
        if (entry.known && timelineCacheKeyMatches(*entry.record, key) &&
            timelineCacheSameBytes(entry.record->data, copy)) {
            entry.record->lastUse = nextStamp();
            return false;
        }
    }
    // The writer replaces the file whole through a rename, so a failed write keeps the old one.
    writer_->write(path, std::string(copy.size() > 0 ? copy.memory() : "", copy.size()));
    // The old record, or the one left by a miss, has to go first; get() takes the first match and
    // would keep finding it.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&key](const Entry& entry) { return timelineCacheKeyMatches(*entry.record, key); }),
                   entries_.end());
    enter(key, copy, true);
    return true;
}

void TimelineDataCache::removeOlderThan(uint64_t serverId, int32_t deviceId, double time)
{
    if (std::isnan(time)) {
        return;
    }
    // A time of 45001.75 gives day 45001: data starting at 45000 or 45000.5 go, data starting at
    // 45001 stay.
    const double day = std::floor(time);
    std::lock_guard<std::mutex> lock(mutex_);
    // One test serves both waiting writes and files on disk. As mutex_ is held throughout, no
    // put() can hand over a new write in between.
    const auto doomedPath = [&](const std::string& path) {
        return timelineCacheFileBefore(std::filesystem::path(path).filename().string(), serverId, deviceId, day);
    };
    // Writes still waiting for these files are dropped and none is under way while they go, so that no
    // deleted day comes back from the writer.
    writer_->holdFiles(doomedPath, [&] {
        std::error_code error;
        // Paths are collected first and removed afterwards, because whether a directory iterator
        // sees changes made during the scan is unspecified. An error ends the scan, but the files
        // found so far are still removed.
        std::vector<std::filesystem::path> doomed;
        for (std::filesystem::directory_iterator it(directory_, error), end; !error && it != end; it.increment(error)) {
            if (timelineCacheFileBefore(it->path().filename().string(), serverId, deviceId, day)) {
                doomed.push_back(it->path());
            }
        }
        for (const auto& path : doomed) {
            // With the error code this does not throw on a file it cannot remove, and the loop
            // goes on to the next.
            std::filesystem::remove(path, error);
        }
    });
    // Without this, get() would still answer from memory for the days just deleted.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) {
                                      return entry.record->serverId == serverId && entry.record->deviceId == deviceId &&
                                             entry.record->startDay < day;
                                  }),
                   entries_.end());
}

}  // namespace vms_common::kova_core
