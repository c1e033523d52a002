#include "common/system/logfiles/log_thread.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_handle.h"
#include "common/base/files/file_search.h"
#include "common/base/strings/string_list.h"
#include "common/platform/platform_files.h"
#include "common/system/datetime/date_time.h"
#include "common/system/os/os_utilities.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <utility>

namespace vms_common::logger {

namespace {

const char kStampPattern[] = "yyyymmdd - hh:nn:ss:zzz";
const char kFileStampPattern[] = "yyyymmdd-hhnnss";
// Distinct names for files created within the same second: "_01" ... "_99".
constexpr int kMaxSameSecondFiles = 99;
// A file's buffer: a wake-up's lines up to this size go out in one write.
constexpr size_t kLogFileBufferBytes = 65536;
// How long a woken writer lets further lines gather before it writes, and how many lines end that wait
// early: a burst costs one wake-up and one write instead of one of each per line.
constexpr auto kLogGatherTime = std::chrono::milliseconds(2);
constexpr size_t kLogGatherLines = 2048;

// The number of a file of this stem: 0 for "<stem>.txt", n for "<stem>_nn.txt", -1 for another name.
int sameSecondNumber(const std::string& path, const std::string& stem)
{
    if (path.size() < stem.size() + 4 || path.compare(0, stem.size(), stem) != 0 ||
        path.compare(path.size() - 4, 4, ".txt") != 0) {
        return -1;
    }
    const std::string middle = path.substr(stem.size(), path.size() - stem.size() - 4);
    if (middle.empty()) {
        return 0;
    }
    if (middle.size() != 3 || middle[0] != '_' || !std::isdigit(static_cast<unsigned char>(middle[1])) ||
        !std::isdigit(static_cast<unsigned char>(middle[2]))) {
        return -1;
    }
    return (middle[1] - '0') * 10 + (middle[2] - '0');
}

// Oldest first: by modification time (which, unlike the local-time names, does not repeat an hour when
// the clocks go back), then by name, which orders the files of one second.
void sortByAge(std::vector<std::string>& files)
{
    std::vector<std::pair<struct timespec, std::string>> dated;
    dated.reserve(files.size());
    for (std::string& file : files) {
        struct stat st {};
        const struct timespec when = ::stat(file.c_str(), &st) == 0 ? st.st_mtim : timespec{0, 0};
        dated.emplace_back(when, std::move(file));
    }
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
        if (a.first.tv_sec != b.first.tv_sec) {
            return a.first.tv_sec < b.first.tv_sec;
        }
        if (a.first.tv_nsec != b.first.tv_nsec) {
            return a.first.tv_nsec < b.first.tv_nsec;
        }
        return a.second < b.second;
    });
    files.clear();
    for (auto& entry : dated) {
        files.push_back(std::move(entry.second));
    }
}

std::string lineText(const std::string& level, const std::string& text)
{
    char thread[16];
    std::snprintf(thread, sizeof thread, "(%04x) (", kova::currentThreadId());
    std::string line;
    line.reserve(text.size() + level.size() + 16);
    line += thread;
    line += level;
    line += ") ";
    line += text;
    return line;
}

bool isUrgentLevel(const std::string& level)
{
    return level == "ERROR" || level == "CRITICAL";
}

void appendDigits(std::string& out, int value, int width)
{
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<size_t>(width));
}

}  // namespace

const std::string& LogThread::separator()
{
    static const std::string text(80, '=');
    return text;
}

LogThread::LogThread() : echo_(isatty(STDOUT_FILENO) == 1)
{
    setName("LogThread");
}

LogThread::~LogThread()
{
    {
        std::lock_guard<ProtectedObjectBase<std::vector<std::unique_ptr<LogItem>>>> lock(queue_);
        hurry_ = true;
    }
    gather_.notify_all();
    TThread::Terminate();
    written_.notify_all();
    {
        std::lock_guard<std::mutex> channels(channelsMutex_);
        std::lock_guard<ProtectedObjectBase<std::vector<std::unique_ptr<LogItem>>>> queue(queue_);
        for (const auto& entry : channels_) {
            queue_.value.push_back(
                std::make_unique<LogItem>(LogItem{entry.first, separator(), false, std::chrono::system_clock::now()}));
        }
    }
    writeQueued();
    std::lock_guard<std::mutex> channels(channelsMutex_);
    for (auto& entry : channels_) {
        if (entry.second->file) {
            std::fclose(entry.second->file);
        }
    }
    channels_.clear();
}

void LogThread::setDirectory(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(channelsMutex_);
    folder_ = folder;
}

std::vector<std::string> LogThread::listFiles(const Channel& channel) const
{
    kova::StringList files;
    kova::TSearchRec rec;
    for (int rc = kova::FindFirst(channel.basePath + " *.txt", kova::faAnyFile, rec); rc == 0;
         rc = kova::FindNext(rec)) {
        if (!(rec.attributes & kova::faDirectory)) {
            files.lines.push_back(folder_ + "/" + rec.name);
        }
    }
    kova::FindClose(rec);
    files.sort();
    return std::move(files.lines);
}

void LogThread::addChannel(LogChannelHandle handle, const std::string& name, const std::string& header, bool isDefault)
{
    {
        std::lock_guard<std::mutex> lock(channelsMutex_);
        if (channels_.find(handle) == channels_.end()) {
            auto channel = std::make_unique<Channel>();
            channel->basePath = folder_ + "/" + name;
            channel->header = header;
            const std::vector<std::string> files = listFiles(*channel);
            // Continue the newest file; no header goes into a continued file.
            if (!files.empty()) {
                channel->file = openFile(*channel, files.back(), "a+b");
                if (channel->file && std::fseek(channel->file, 0, SEEK_END) == 0) {
                    channel->size = std::ftell(channel->file);
                    channel->path = files.back();
                }
            }
            channels_.emplace(handle, std::move(channel));
            if (isDefault) {
                defaultChannel_ = handle;
            }
        }
    }
    enqueue(separator(), handle);
}

void LogThread::removeChannel(LogChannelHandle handle)
{
    std::lock_guard<std::mutex> lock(channelsMutex_);
    const auto it = channels_.find(handle);
    if (it == channels_.end()) {
        return;
    }
    Channel& channel = *it->second;
    if (channel.file) {
        const std::string& stamp = stampNow();
        writePendingRepeat(channel, stamp);
        writeRaw(channel, stamp, separator());
        std::fclose(channel.file);
        channel.file = nullptr;
    }
    channels_.erase(it);
    if (defaultChannel_ == handle) {
        defaultChannel_ = nullptr;
    }
}

void LogThread::push(std::unique_ptr<LogItem> item)
{
    if (isTerminated()) {
        return;
    }
    bool hurry = false;
    {
        std::lock_guard<ProtectedObjectBase<std::vector<std::unique_ptr<LogItem>>>> lock(queue_);
        hurry = item->urgent || queue_.value.size() + 1 >= kLogGatherLines;
        hurry_ = hurry_ || hurry;
        // Stamped in queue order, when the line was logged rather than when it is written.
        item->time = std::chrono::system_clock::now();
        queue_.value.push_back(std::move(item));
        // Under the queue mutex: a writer deciding to pause sees this item or is woken by this call.
        SetActive(true);
    }
    if (hurry) {
        gather_.notify_one();
    }
}

void LogThread::enqueue(const std::string& text, LogChannelHandle handle)
{
    push(std::make_unique<LogItem>(LogItem{handle, text, false, {}}));
}

void LogThread::enqueueDefault(const std::string& text)
{
    LogChannelHandle handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(channelsMutex_);
        handle = defaultChannel_;
    }
    enqueue(text, handle);
}

void LogThread::log(const std::string& level, const std::string& text)
{
    LogChannelHandle handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(channelsMutex_);
        handle = defaultChannel_;
    }
    logTo(level, text, handle);
}

void LogThread::logTo(const std::string& level, const std::string& text, LogChannelHandle handle)
{
    push(std::make_unique<LogItem>(LogItem{handle, lineText(level, text), isUrgentLevel(level), {}}));
}

void LogThread::waitUntilWritten()
{
    // The writer itself (a log call made while writing) must not wait for itself.
    if (threadId() != 0 && threadId() == kova::currentThreadId()) {
        return;
    }
    std::unique_lock<std::mutex> lock(queue_.mutex);
    hurry_ = true;
    gather_.notify_one();
    written_.wait(lock, [this] { return (queue_.value.empty() && !batchInProgress_) || isTerminated(); });
}

void LogThread::Execute()
{
    {
        // Woken by the first line of a burst: the rest of it joins the same write, unless someone waits
        // for the lines, an error came or the batch is already large.
        std::unique_lock<std::mutex> lock(queue_.mutex);
        gather_.wait_for(lock, kLogGatherTime, [this] { return hurry_; });
        hurry_ = false;
    }
    writeQueued();
    std::lock_guard<ProtectedObjectBase<std::vector<std::unique_ptr<LogItem>>>> lock(queue_);
    if (queue_.value.empty()) {
        SetActive(false);
    }
}

void LogThread::writeQueued()
{
    {
        std::lock_guard<ProtectedObjectBase<std::vector<std::unique_ptr<LogItem>>>> lock(queue_);
        batch_.swap(queue_.value);
        batchInProgress_ = !batch_.empty();
    }
    for (const auto& item : batch_) {
        std::lock_guard<std::mutex> lock(channelsMutex_);
        writeItem(*item);
    }
    batch_.clear();
    WriteFailureHandler tell;
    std::string failedPath;
    int failedError = 0;
    {
        // The wake-up's lines reach the files before anyone waiting for them is told.
        std::lock_guard<std::mutex> lock(channelsMutex_);
        flushChannels();
        // Kept until a handler is there to be told.
        if (writeFailureNoted_ && failedError_ != 0 && writeFailureHandler_) {
            tell = writeFailureHandler_;
            failedPath = std::move(failedPath_);
            failedError = failedError_;
            failedError_ = 0;
        }
    }
    if (tell) {
        tell(failedPath, failedError);
    }
    {
        std::lock_guard<ProtectedObjectBase<std::vector<std::unique_ptr<LogItem>>>> lock(queue_);
        batchInProgress_ = false;
    }
    written_.notify_all();
}

void LogThread::writeItem(const LogItem& item)
{
    const auto it = channels_.find(item.handle);
    if (it == channels_.end()) {
        return;
    }
    Channel& channel = *it->second;
    if (echo_) {
        std::puts(item.text.c_str());
    }
    const std::string& stamp = stampAt(item.time);
    if (item.text == channel.lastText) {
        if (++channel.repeatCount >= kRepeatLineLimit) {
            writeLine(channel, stamp, "last message repeated 100 times");
            channel.repeatCount = 0;
        }
    } else {
        writePendingRepeat(channel, stamp);
        writeLine(channel, stamp, item.text);
        channel.lastText = item.text;
    }
    if (item.urgent) {
        flushChannel(channel);
    }
}

void LogThread::flushChannels()
{
    for (auto& entry : channels_) {
        flushChannel(*entry.second);
    }
}

void LogThread::flushChannel(Channel& channel)
{
    if (channel.unflushed && channel.file && std::fflush(channel.file) != 0) {
        const int error = errno;
        // What could not be written is dropped: the next write tries afresh, not again with these lines.
        std::clearerr(channel.file);
        __fpurge(channel.file);
        noteWriteFailure(channel.path, error);
    }
    channel.unflushed = false;
    channel.buffered = 0;
}

void LogThread::noteWriteFailure(const std::string& path, int error)
{
    if (!writeFailureNoted_) {
        writeFailureNoted_ = true;
        failedPath_ = path;
        failedError_ = error;
    }
}

void LogThread::setWriteFailureHandler(WriteFailureHandler handler)
{
    std::lock_guard<std::mutex> lock(channelsMutex_);
    writeFailureHandler_ = std::move(handler);
}

FILE* LogThread::openFile(Channel& channel, const std::string& path, const char* mode)
{
    FILE* file = kova::fopenUtf8(path, mode);
    // Full buffering: lines go out when the wake-up ends (or the buffer fills), not one call per line.
    if (file) {
        if (!channel.buffer) {
            channel.buffer = std::make_unique<char[]>(kLogFileBufferBytes);
        }
        std::setvbuf(file, channel.buffer.get(), _IOFBF, kLogFileBufferBytes);
    }
    return file;
}

const std::string& LogThread::stampNow()
{
    return stampAt(std::chrono::system_clock::now());
}

const std::string& LogThread::stampAt(std::chrono::system_clock::time_point time)
{
    const auto sinceEpoch = time.time_since_epoch();
    const int64_t milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    int64_t second = milliseconds / 1000;
    int64_t millisecond = milliseconds % 1000;
    if (millisecond < 0) {
        millisecond += 1000;
        --second;
    }
    if (second != stampSecond_) {
        // "yyyymmdd - hh:nn:ss:" in local time, made once a second.
        const time_t whole = static_cast<time_t>(second);
        struct tm local {};
        stamp_.clear();
        if (localtime_r(&whole, &local) != nullptr) {
            appendDigits(stamp_, local.tm_year + 1900, 4);
            appendDigits(stamp_, local.tm_mon + 1, 2);
            appendDigits(stamp_, local.tm_mday, 2);
            stamp_ += " - ";
            appendDigits(stamp_, local.tm_hour, 2);
            stamp_ += ':';
            appendDigits(stamp_, local.tm_min, 2);
            stamp_ += ':';
            appendDigits(stamp_, local.tm_sec, 2);
            stamp_ += ':';
            stampSecond_ = second;
        } else {
            stamp_ = "00000000 - 00:00:00:";
            stampSecond_ = INT64_MIN;
        }
    }
    stamp_.resize(20);
    appendDigits(stamp_, static_cast<int>(millisecond), 3);
    return stamp_;
}

void LogThread::writePendingRepeat(Channel& channel, const std::string& stamp)
{
    if (channel.repeatCount > 0) {
        writeLine(channel, stamp, "last message repeated " + std::to_string(channel.repeatCount) + " times");
        channel.repeatCount = 0;
    }
}

void LogThread::writeRaw(Channel& channel, const std::string& stamp, const std::string& text)
{
    line_.clear();
    line_ += stamp;
    line_ += ' ';
    line_ += text;
    line_ += "\r\n";
    // A line goes out whole in one write: the buffer is written before a line that does not fit in it, and
    // a line longer than the buffer goes out on its own, past it.
    if (channel.buffered + line_.size() > kLogFileBufferBytes) {
        flushChannel(channel);
    }
    if (line_.size() > kLogFileBufferBytes) {
        const int error = vexor::platform::writeAll(fileno(channel.file), line_.data(), line_.size());
        if (error != 0) {
            noteWriteFailure(channel.path, error);
            return;
        }
    } else {
        if (std::fwrite(line_.data(), 1, line_.size(), channel.file) != line_.size()) {
            noteWriteFailure(channel.path, errno);
            return;
        }
        channel.buffered += line_.size();
        channel.unflushed = true;
    }
    channel.size += static_cast<int64_t>(line_.size());
}

void LogThread::writeLine(Channel& channel, const std::string& stamp, const std::string& text)
{
    if (!channel.file || channel.size > maxFileSize_.load()) {
        rotate(channel);
    }
    if (channel.file) {
        writeRaw(channel, stamp, text);
    }
}

void LogThread::rotate(Channel& channel)
{
    if (channel.file) {
        flushChannel(channel);
        std::fclose(channel.file);
        channel.file = nullptr;
    }
    const kova::TDateTime now = kova::TDateTime::now();
    const std::string stem = channel.basePath + " " + now.format(kFileStampPattern);
    std::vector<std::string> files = listFiles(channel);
    // Files created earlier in this same second keep their content and their names: the new one is
    // numbered after the highest of them, also after one already pruned, so it never sorts before them.
    int next = channel.lastStem == stem ? channel.lastNumber + 1 : 0;
    for (const std::string& file : files) {
        next = std::max(next, sameSecondNumber(file, stem) + 1);
    }
    sortByAge(files);
    for (size_t first = 0; files.size() - first > kOlderFilesKept; ++first) {
        kova::DeleteFile(files[first]);
    }

    for (int n = next; n <= kMaxSameSecondFiles && !channel.file; ++n) {
        char suffix[16] = "";  // room for any int, which the compiler cannot see is bounded
        if (n > 0) {
            std::snprintf(suffix, sizeof suffix, "_%02d", n);
        }
        // Appending: a second program continuing this file adds its lines after ours, and ours after its.
        const std::string path = stem + suffix + ".txt";
        channel.file = openFile(channel, path, "a+bx");
        if (channel.file) {
            channel.lastStem = stem;
            channel.lastNumber = n;
            channel.path = path;
        } else if (errno != EEXIST) {
            noteWriteFailure(path, errno);
            break;
        }
    }
    channel.size = 0;
    if (channel.file && !channel.header.empty()) {
        writeRaw(channel, now.format(kStampPattern), channel.header);
    }
}

}  // namespace vms_common::logger
