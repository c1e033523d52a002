// The log writer: one named thread ("LogThread") that owns the log files. Any thread hands it lines
// through a queue (a short lock, no disk access); the writer alone opens, writes, rotates and deletes.
//
// A channel is a series of rotating files "<folder>/<name> yyyymmdd-hhnnss.txt" (a second file created
// within the same second gets "_01", "_02"... before ".txt", numbered on from the highest one of that
// second, so no file is ever overwritten and a newer file never takes a freed older name). A file grows
// past the maximum size by at most one line; then a new file is started and only the 9 newest older
// files are kept (by modification time, then name). Every line is "yyyymmdd - hh:nn:ss:zzz <text>\r\n".
// The lines taken in one wake-up reach the file together, in one write per file and wake-up unless they
// outgrow the file buffer. A woken writer lets a burst gather for 2 ms before writing it; an error or
// critical line, a flush and a large backlog end that wait, and an error line is flushed at once. Repeated
// texts are folded into "last message repeated N times" lines, and a count
// still open when the channel closes is written before its closing separator.
//
// Every file is opened for appending and every line reaches it whole in one write, so that two programs
// started on one configuration folder, continuing each other's files, overwrite and split none of the
// other's lines. A write that fails (a full disk, a file size limit) is told once per writer to the failure
// handler; the lines of that write are lost, the writer goes on.
//
// Lock order: channels mutex, then queue mutex. Most code uses the wrapper (log_thread_wrapper.h).
#pragma once

#include "common/base/guarded/guarded_object.h"
#include "common/system/threads/named_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vms_common::logger {

// Identity of a channel: the address of a small object its owner allocates once per channel. The writer
// compares handles and never reads through them.
struct LogChannelTag {};
using LogChannelHandle = const LogChannelTag*;

// One queued line: its channel and its text (no time stamp, no line break).
struct LogItem {
    LogChannelHandle handle = nullptr;
    std::string text;
    // Written through to the file at once (errors), not only at the end of the wake-up.
    bool urgent = false;
    // When it was queued: the time of its stamp.
    std::chrono::system_clock::time_point time;
};

class ILogThread {
public:
    virtual ~ILogThread() = default;
    // The log folder for later addChannel calls and file listings.
    virtual void setDirectory(const std::string& folder) = 0;
    // Registers a channel writing files "<folder>/<name> ...txt", continuing its newest existing file, and
    // queues a separator line for it. With isDefault the channel receives enqueueDefault and log lines.
    virtual void addChannel(LogChannelHandle handle, const std::string& name, const std::string& header,
                            bool isDefault) = 0;
    // Writes a closing separator into the channel's open file, closes it and forgets the channel.
    virtual void removeChannel(LogChannelHandle handle) = 0;
    virtual void enqueueDefault(const std::string& text) = 0;
    virtual void enqueue(const std::string& text, LogChannelHandle handle) = 0;
    // Queue "(<thread id>) (<level>) <text>" for the default channel or for the handle.
    virtual void log(const std::string& level, const std::string& text) = 0;
    virtual void logTo(const std::string& level, const std::string& text, LogChannelHandle handle) = 0;
    // Returns once every line queued before the call has been written (at once on the writer thread, or
    // when the writer has been terminated).
    virtual void waitUntilWritten() = 0;
};

class LogThread : public ILogThread, public kova::TThread {
public:
    static constexpr int64_t kDefaultMaxFileSize = 5242880;  // 5 MiB
    static constexpr size_t kOlderFilesKept = 9;
    static constexpr int kRepeatLineLimit = 100;

    LogThread();
    // Stops the thread, queues a separator for every channel still registered, writes what is queued on
    // the calling thread and closes the files.
    ~LogThread() override;

    void setDirectory(const std::string& folder) override;
    void addChannel(LogChannelHandle handle, const std::string& name, const std::string& header,
                    bool isDefault) override;
    void removeChannel(LogChannelHandle handle) override;
    void enqueueDefault(const std::string& text) override;
    void enqueue(const std::string& text, LogChannelHandle handle) override;
    void log(const std::string& level, const std::string& text) override;
    void logTo(const std::string& level, const std::string& text, LogChannelHandle handle) override;
    void waitUntilWritten() override;

    // Called once, the first time a log file cannot be opened or written, with the file's path and the
    // error number (ENOSPC, EDQUOT, EFBIG...); on the writer thread, with no lock held, so it may log. A
    // failure before the handler is set is told to it when set, at the next write.
    using WriteFailureHandler = std::function<void(const std::string& path, int error)>;
    void setWriteFailureHandler(WriteFailureHandler handler);

    // Bytes after which a file is rotated (5 MiB unless set).
    void setMaxFileSize(int64_t bytes) { maxFileSize_.store(bytes); }
    int64_t maxFileSize() const { return maxFileSize_.load(); }

    // The 80 equals signs written when a channel is registered or removed.
    static const std::string& separator();

protected:
    void Execute() override;

private:
    struct Channel {
        int32_t repeatCount = 0;
        FILE* file = nullptr;
        // Bytes in the file, counted as they are written (asking the file would cost a system call a line).
        int64_t size = 0;
        // Lines were written into the file's buffer since its last flush, and how many bytes.
        bool unflushed = false;
        std::size_t buffered = 0;
        std::string path;  // of the open file
        // The file's buffer; it outlives every file of the channel (each is closed before it goes).
        std::unique_ptr<char[]> buffer;
        std::string basePath;
        std::string lastText;
        std::string header;
        // The file-name stem (up to the time stamp) and number of the last file this channel created.
        std::string lastStem;
        int lastNumber = -1;
    };

    void writeQueued();
    // Guarded by channelsMutex_ (the callers hold it).
    void writeItem(const LogItem& item);
    // A line "<stamp> <text>\r\n" (the space is written here).
    void writeLine(Channel& channel, const std::string& stamp, const std::string& text);
    void writeRaw(Channel& channel, const std::string& stamp, const std::string& text);
    // Writes the "repeated" line of a count still being folded.
    void writePendingRepeat(Channel& channel, const std::string& stamp);
    void rotate(Channel& channel);
    // Opens a channel's file with a buffer large enough for a wake-up's lines.
    FILE* openFile(Channel& channel, const std::string& path, const char* mode);
    void flushChannels();
    // Writes the channel's buffer out; a failure is noted.
    void flushChannel(Channel& channel);
    // Notes the first failed write for the handler (channels mutex held).
    void noteWriteFailure(const std::string& path, int error);
    // The line stamp of the current local time; the part up to the seconds is kept for reuse.
    const std::string& stampNow();
    const std::string& stampAt(std::chrono::system_clock::time_point time);
    std::vector<std::string> listFiles(const Channel& channel) const;
    void push(std::unique_ptr<LogItem> item);

    // Guarded by channelsMutex_: the channel records and their open files.
    std::mutex channelsMutex_;
    std::map<LogChannelHandle, std::unique_ptr<Channel>> channels_;
    LogChannelHandle defaultChannel_ = nullptr;
    std::string folder_;

    // The queue, and whether a batch taken from it is being written (guarded by the queue's mutex).
    ProtectedObject<std::vector<std::unique_ptr<LogItem>>> queue_;
    bool batchInProgress_ = false;
    std::condition_variable written_;
    // Ends the writer's wait for more lines (guarded by the queue's mutex): an error line, a full batch,
    // someone waiting for the lines, shutdown.
    bool hurry_ = false;
    std::condition_variable gather_;
    // Touched only by the code that writes the queued items.
    std::vector<std::unique_ptr<LogItem>> batch_;
    // Guarded by channelsMutex_: the line being laid out, and the stamp cache of stampNow().
    std::string line_;
    std::string stamp_;
    int64_t stampSecond_ = INT64_MIN;

    std::atomic<int64_t> maxFileSize_{kDefaultMaxFileSize};
    // Guarded by channelsMutex_: the handler, whether a failure was noted, and the one not yet told.
    WriteFailureHandler writeFailureHandler_;
    bool writeFailureNoted_ = false;
    std::string failedPath_;
    int failedError_ = 0;
    // Echo each line to standard output when it is a terminal (a pipe nobody reads would stall us).
    const bool echo_;
};

}  // namespace vms_common::logger
