#include "common/system/logger/log_thread.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_search.h"
#include "common/base/strings/string_list.h"
#include "common/system/datetime/date_time.h"
#include "common/system/files/file_handle.h"
#include "common/system/os/os_utilities.h"

#include <cerrno>
#include <unistd.h>

namespace vms_common::logger {

namespace {

const char kStampPattern[] = "yyyymmdd - hh:nn:ss:zzz";
const char kFileStampPattern[] = "yyyymmdd-hhnnss";
// Distinct names for files created within the same second: "_01" ... "_99".
constexpr int kMaxSameSecondFiles = 99;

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
    TThread::Terminate();
    written_.notify_all();
    {
        std::lock_guard<std::mutex> channels(channelsMutex_);
        std::lock_guard<ProtectedObjectBase<std::vector<std::unique_ptr<LogItem>>>> queue(queue_);
        for (const auto& entry : channels_)
            queue_.value.push_back(std::make_unique<LogItem>(LogItem{entry.first, separator()}));
    }
    writeQueued();
    std::lock_guard<std::mutex> channels(channelsMutex_);
    for (auto& entry : channels_) {
        if (entry.second->file)
            std::fclose(entry.second->file);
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
        if (!(rec.attributes & kova::faDirectory))
            files.lines.push_back(folder_ + "/" + rec.name);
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
                channel->file = kova::fopenUtf8(files.back(), "a+b");
                if (channel->file && std::fseek(channel->file, 0, SEEK_END) == 0)
                    channel->size = std::ftell(channel->file);
            }
            channels_.emplace(handle, std::move(channel));
            if (isDefault)
                defaultChannel_ = handle;
        }
    }
    enqueue(separator(), handle);
}

void LogThread::removeChannel(LogChannelHandle handle)
{
    std::lock_guard<std::mutex> lock(channelsMutex_);
    const auto it = channels_.find(handle);
    if (it == channels_.end())
        return;
    Channel& channel = *it->second;
    if (channel.file) {
        writeRaw(channel, kova::TDateTime::now().format(kStampPattern), " " + separator());
        std::fclose(channel.file);
        channel.file = nullptr;
    }
    channels_.erase(it);
    if (defaultChannel_ == handle)
        defaultChannel_ = nullptr;
}

void LogThread::push(std::unique_ptr<LogItem> item)
{
    if (isTerminated())
        return;
    std::lock_guard<ProtectedObjectBase<std::vector<std::unique_ptr<LogItem>>>> lock(queue_);
    queue_.value.push_back(std::move(item));
    // Under the queue mutex: a writer deciding to pause sees this item or is woken by this call.
    SetActive(true);
}

void LogThread::enqueue(const std::string& text, LogChannelHandle handle)
{
    push(std::make_unique<LogItem>(LogItem{handle, text}));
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
    enqueueDefault(lineText(level, text));
}

void LogThread::logTo(const std::string& level, const std::string& text, LogChannelHandle handle)
{
    enqueue(lineText(level, text), handle);
}

void LogThread::waitUntilWritten()
{
    // The writer itself (a log call made while writing) must not wait for itself.
    if (threadId() != 0 && threadId() == kova::currentThreadId())
        return;
    std::unique_lock<std::mutex> lock(queue_.mutex);
    written_.wait(lock, [this] { return (queue_.value.empty() && !batchInProgress_) || isTerminated(); });
}

void LogThread::Execute()
{
    writeQueued();
    std::lock_guard<ProtectedObjectBase<std::vector<std::unique_ptr<LogItem>>>> lock(queue_);
    if (queue_.value.empty())
        SetActive(false);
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
    {
        std::lock_guard<ProtectedObjectBase<std::vector<std::unique_ptr<LogItem>>>> lock(queue_);
        batchInProgress_ = false;
    }
    written_.notify_all();
}

void LogThread::writeItem(const LogItem& item)
{
    const auto it = channels_.find(item.handle);
    if (it == channels_.end())
        return;
    Channel& channel = *it->second;
    if (echo_)
        std::puts(item.text.c_str());
    const std::string stamp = kova::TDateTime::now().format(kStampPattern);
    if (item.text == channel.lastText) {
        if (++channel.repeatCount >= kRepeatLineLimit) {
            writeLine(channel, stamp, " last message repeated 100 times");
            channel.repeatCount = 0;
        }
        return;
    }
    if (channel.repeatCount > 0) {
        writeLine(channel, stamp, " last message repeated " + std::to_string(channel.repeatCount) + " times");
        channel.repeatCount = 0;
    }
    writeLine(channel, stamp, " " + item.text);
    channel.lastText = item.text;
}

void LogThread::writeRaw(Channel& channel, const std::string& stamp, const std::string& text)
{
    std::string line;
    line.reserve(stamp.size() + text.size() + 3);
    line += stamp;
    line += text;
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), channel.file);
    channel.size = std::ftell(channel.file);
    std::fflush(channel.file);
}

void LogThread::writeLine(Channel& channel, const std::string& stamp, const std::string& text)
{
    if (!channel.file || channel.size > maxFileSize_.load())
        rotate(channel);
    if (channel.file)
        writeRaw(channel, stamp, text);
}

void LogThread::rotate(Channel& channel)
{
    if (channel.file) {
        std::fclose(channel.file);
        channel.file = nullptr;
    }
    std::vector<std::string> files = listFiles(channel);
    size_t first = 0;
    for (; files.size() - first > kOlderFilesKept; ++first)
        kova::DeleteFile(files[first]);

    const kova::TDateTime now = kova::TDateTime::now();
    const std::string stem = channel.basePath + " " + now.format(kFileStampPattern);
    // A file created earlier in this same second keeps its content: the new one gets a suffix.
    for (int n = 0; n <= kMaxSameSecondFiles && !channel.file; ++n) {
        char suffix[8] = "";
        if (n > 0)
            std::snprintf(suffix, sizeof suffix, "_%02d", n);
        channel.file = kova::fopenUtf8(stem + suffix + ".txt", "w+bx");
        if (!channel.file && errno != EEXIST)
            break;
    }
    channel.size = 0;
    if (channel.file && !channel.header.empty())
        writeRaw(channel, now.format(kStampPattern), " " + channel.header);
}

}  // namespace vms_common::logger
