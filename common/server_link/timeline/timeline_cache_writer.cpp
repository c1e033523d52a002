#include "common/server_link/timeline/timeline_cache_writer.h"

#include <fcntl.h>

#include <algorithm>
#include <vector>

#include "common/platform/platform_files.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core {

namespace {

// Nothing pending: the thread sleeps until a write comes, and looks again now and then all the same.
constexpr std::chrono::seconds kIdleWait{60};

bool timelineWriterSave(const std::string& path, const std::string& bytes)
{
    return vexor::platform::saveRebuildableFile(path, bytes) == 0;
}

// Whether the file holds exactly these bytes: a reply equal to what the cache already has on disk (a restart,
// or a day asked for again) is not written once more.
bool timelineWriterFileHolds(const std::string& path, const std::string& bytes)
{
    std::string held;
    const int fd = vexor::platform::openFile(path, O_RDONLY);
    if (fd < 0) {
        return false;
    }
    const int err = vexor::platform::readToEnd(fd, held);
    vexor::platform::closeFile(fd);
    return err == 0 && held == bytes;
}

}  // namespace

TimelineCacheWriter::TimelineCacheWriter(Save save, Clock clock, std::chrono::milliseconds interval)
    : save_(save ? std::move(save) : Save(timelineWriterSave)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })), interval_(interval)
{
    thread_ = std::thread([this] { logger::guardedCall("TimelineCacheWriter", [this] { run(); }); });
}

TimelineCacheWriter::~TimelineCacheWriter()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TimelineCacheWriter::write(const std::string& path, std::string bytes)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_[path] = std::move(bytes);
        ++handed_;
    }
    wake_.notify_all();
}

std::optional<std::string> TimelineCacheWriter::pending(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = pending_.find(path);
    if (found == pending_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void TimelineCacheWriter::holdFiles(const std::function<bool(const std::string& path)>& doomed,
                                    const std::function<void()>& whileHeld)
{
    std::lock_guard<std::mutex> files(fileMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = pending_.begin(); it != pending_.end();) {
            it = doomed(it->first) ? pending_.erase(it) : std::next(it);
        }
    }
    whileHeld();
}

bool TimelineCacheWriter::flush(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    ++flushesWanted_;
    wake_.notify_all();
    const uint64_t target = handed_;
    const bool done = done_.wait_for(lock, timeout, [&] { return pending_.empty() && !writing_ && seen_ >= target; });
    --flushesWanted_;
    return done;
}

bool TimelineCacheWriter::waitUntilSeen(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t target = handed_;
    wake_.notify_all();
    // A write being made counts as not yet seen: its file and the count of writes are not done with.
    return done_.wait_for(lock, timeout, [&] { return seen_ >= target && !writing_; });
}

uint64_t TimelineCacheWriter::writes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

void TimelineCacheWriter::writeOne(const std::string& path, const std::string& bytes)
{
    if (timelineWriterFileHolds(path, bytes)) {
        return;
    }
    if (!save_(path, bytes)) {
        logger::Logger::instance().warningf("TimelineDataCache: could not write '%s'", path.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++writes_;
}

void TimelineCacheWriter::run()
{
    for (;;) {
        // The file lock comes first, so that holdFiles never meets a write taken from the list but not yet made.
        std::unique_lock<std::mutex> files(fileMutex_);
        std::unique_lock<std::mutex> lock(mutex_);
        const uint64_t seen = handed_;
        const auto now = clock_();
        const bool all = stopping_ || flushesWanted_ > 0;
        std::vector<std::pair<std::string, std::string>> due;
        std::optional<std::chrono::steady_clock::time_point> next;
        for (auto it = pending_.begin(); it != pending_.end();) {
            const auto last = lastWritten_.find(it->first);
            const bool ready = all || last == lastWritten_.end() || now >= last->second + interval_;
            if (ready) {
                due.emplace_back(it->first, std::move(it->second));
                it = pending_.erase(it);
            } else {
                next = next ? std::min(*next, last->second + interval_) : last->second + interval_;
                ++it;
            }
        }
        for (const auto& [path, bytes] : due) {
            lastWritten_[path] = now;
        }
        // Files not written within an interval need no time of their own any more.
        for (auto it = lastWritten_.begin(); it != lastWritten_.end();) {
            it = now >= it->second + interval_ && pending_.count(it->first) == 0 ? lastWritten_.erase(it)
                                                                                 : std::next(it);
        }
        writing_ = !due.empty();
        lock.unlock();
        for (const auto& [path, bytes] : due) {
            logger::guardedCall("TimelineCacheWriter write",
                                [&, &path = path, &bytes = bytes] { writeOne(path, bytes); });
        }
        files.unlock();
        lock.lock();
        writing_ = false;
        seen_ = std::max(seen_, seen);
        done_.notify_all();
        if (stopping_ && pending_.empty()) {
            return;
        }
        const auto moreToDo = [&] { return stopping_ || handed_ != seen || flushesWanted_ > 0; };
        if (!due.empty() && (handed_ != seen || flushesWanted_ > 0)) {
            continue;
        }
        if (next) {
            // The clock may be a test's: the wait is bounded by the interval, so a clock moved on is read again.
            const auto wait = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(*next - now),
                                         std::chrono::milliseconds(1), interval_);
            wake_.wait_for(lock, wait, moreToDo);
        } else {
            wake_.wait_for(lock, kIdleWait, moreToDo);
        }
    }
}

}  // namespace vms_common::kova_core
