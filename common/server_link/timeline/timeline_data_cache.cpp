#include "common/server_link/timeline/timeline_data_cache.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "common/base/files/file_functions.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/text/text_conversions.h"
#include "common/model/analytics/process/timeline_data.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

namespace {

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
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool operator==(const TimelineKey& a, const TimelineKey& b)
{
    return a.serverId == b.serverId && a.deviceId == b.deviceId && a.name == b.name && a.start == b.start &&
           a.end == b.end;
}

TimelineDataCache::TimelineDataCache(std::string directory) : directory_(std::move(directory))
{
    if (!directory_.empty() && directory_.back() != '/' && directory_.back() != '\\') {
        directory_ += '/';
    }
    if (!kova::ForceDirectories(directory_)) {
        logger::Logger::instance().warningf("TimelineDataCache: could not create the folder '%s'", directory_.c_str());
    }
}

TimelineDataCache::~TimelineDataCache() = default;

std::string TimelineDataCache::fileName(const TimelineKey& key) const
{
    return directory_ + std::to_string(key.serverId) + "-" + std::to_string(key.deviceId) + "-" +
           timelineCacheSafeName(key.name) + "-" + kova::fixedToStr(key.start, 3) + "-" + kova::fixedToStr(key.end, 3) +
           ".dat";
}

int64_t TimelineDataCache::nextStamp()
{
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    lastStamp_ = std::max(now, lastStamp_ + 1);
    return lastStamp_;
}

void TimelineDataCache::enter(const TimelineKey& key, const TRyxMemoryStream& stream)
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
    entries_.push_back(std::move(record));
    if (entries_.size() > kMaxRecords) {
        std::sort(entries_.begin(), entries_.end(),
                  [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(entries_.size() - kMaxRecords));
    }
}

bool TimelineDataCache::get(const TimelineKey& key, TRyxMemoryStream& stream)
{
    stream.clear();
    const std::string path = fileName(key);
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : entries_) {
        if (timelineCacheKeyMatches(*entry, key)) {
            stream.writeStream(entry->data);
            stream.seek(0);
            entry->lastUse = nextStamp();
            return true;
        }
    }
    bool found = false;
    if (kova::FileExists(path)) {
        found = stream.loadFromFile(path);
        if (!found) {
            stream.clear();
        }
    }
    enter(key, stream);
    return found;
}

void TimelineDataCache::put(const TimelineKey& key, const TRyxMemoryStream& stream)
{
    const std::string path = fileName(key);
    std::lock_guard<std::mutex> lock(mutex_);
    // saveToFile replaces the file whole through a rename, so a failed write keeps the old one.
    TRyxMemoryStream copy;
    copy.writeStream(stream);
    if (!copy.saveToFile(path)) {
        logger::Logger::instance().warningf("TimelineDataCache: could not write '%s'", path.c_str());
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&key](const auto& entry) { return timelineCacheKeyMatches(*entry, key); }),
                   entries_.end());
    enter(key, copy);
}

void TimelineDataCache::removeOlderThan(uint64_t serverId, int32_t deviceId, double time)
{
    if (std::isnan(time)) {
        return;
    }
    const double day = std::floor(time);
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code error;
    std::vector<std::filesystem::path> doomed;
    for (std::filesystem::directory_iterator it(directory_, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::vector<std::string_view> parts = kova::splitStringView(name, "-", true);
        if (parts.size() != 5) {
            continue;
        }
        uint64_t fileServer = 0;
        int32_t fileDevice = 0;
        double fileStart = 0;
        // Server and device compared as numbers, whole: device 1 must not take device 10's files.
        if (!timelineCacheParseWhole(parts[0], fileServer) || fileServer != serverId ||
            !timelineCacheParseWhole(parts[1], fileDevice) || fileDevice != deviceId ||
            !timelineCacheParseWhole(parts[3], fileStart)) {
            continue;
        }
        if (day > fileStart) {
            doomed.push_back(it->path());
        }
    }
    for (const auto& path : doomed) {
        std::filesystem::remove(path, error);
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) {
                                      return entry->serverId == serverId && entry->deviceId == deviceId &&
                                             entry->startDay < day;
                                  }),
                   entries_.end());
}

}  // namespace vms_common::kova_core
