// The timeline cache's files, written by a thread of their own: a caller (the UI thread, with a reply of a
// recording server) hands over a file's new bytes and goes on. Each file is written at most once an interval
// (10 s), with the latest bytes handed over meanwhile; bytes equal to the file's are not written at all;
// and the file is replaced whole through a rename but not synced, for a cache is rebuilt from the servers.
//
//   TimelineCacheWriter writer;                       // or with a save and a clock of a test's own
//   writer.write(path, bytes);                        // returns at once
//   if (auto waiting = writer.pending(path)) ...      // bytes not yet on disk, newer than the file's
//   writer.holdFiles(doomed, [&] { ...delete files while nothing is written... });
//
// Safe to call from any thread. The destructor writes what is still pending, then ends the thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vms_common::kova_core {

class TimelineCacheWriter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Replaces the file's bytes whole; false when it could not.
    using Save = std::function<bool(const std::string& path, const std::string& bytes)>;

    // Today's day changes at each of the timeline's refreshes (every 5 s), and its file serves only a restart,
    // which asks for today again anyway: rewriting it at every refresh would cost a day's file (86,400 bytes
    // of levels) each time for nothing. A past day is written once.
    static constexpr std::chrono::milliseconds kInterval{10000};

    // Empty save and clock: the file replaced through a rename without fsync, and the steady clock.
    explicit TimelineCacheWriter(Save save = {}, Clock clock = {}, std::chrono::milliseconds interval = kInterval);
    ~TimelineCacheWriter();
    TimelineCacheWriter(const TimelineCacheWriter&) = delete;
    TimelineCacheWriter& operator=(const TimelineCacheWriter&) = delete;

    // The file is to hold the bytes; replaces what was handed for it and not yet written.
    void write(const std::string& path, std::string bytes);
    // The bytes handed for the path and not yet written.
    std::optional<std::string> pending(const std::string& path) const;
    // Drops the pending writes whose path `doomed` names, then runs `whileHeld` with no file being written:
    // what it deletes stays deleted.
    void holdFiles(const std::function<bool(const std::string& path)>& doomed, const std::function<void()>& whileHeld);
    // Writes everything pending now, whatever the interval; true once it is written, false when the time ran out.
    bool flush(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // True once the thread has looked at everything handed before the call (written it, or set a time for it).
    bool waitUntilSeen(std::chrono::milliseconds timeout);
    // How many files were written.
    uint64_t writes() const;

private:
    void run();
    // Requires fileMutex_, not mutex_.
    void writeOne(const std::string& path, const std::string& bytes);

    Save save_;
    Clock clock_;
    const std::chrono::milliseconds interval_;
    // Held while a file is written or deleted; taken before mutex_ where both are.
    std::mutex fileMutex_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    // Guarded by mutex_.
    std::map<std::string, std::string> pending_;
    // Guarded by mutex_. When each file was last written, while that is within an interval.
    std::map<std::string, std::chrono::steady_clock::time_point> lastWritten_;
    // Guarded by mutex_. Writes handed over, and of them those the thread has looked at.
    uint64_t handed_ = 0;
    uint64_t seen_ = 0;
    // Guarded by mutex_.
    uint64_t flushesWanted_ = 0;
    uint64_t writes_ = 0;
    // Guarded by mutex_. Writes taken from pending_ are being made.
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vms_common::kova_core
