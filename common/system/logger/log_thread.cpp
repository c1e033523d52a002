#include "common/system/logger/log_thread.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_search.h"
#include "common/base/strings/string_list.h"
#include "common/system/datetime/date_time.h"
#include "common/system/files/file_handle.h"
#include "common/system/os/os_utilities.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>

namespace vms_common::logger {

namespace {

const char kStampPattern[] = "yyyymmdd - hh:nn:ss:zzz";
const char kFileStampPattern[] = "yyyymmdd-hhnnss";
// Distinct names for files created within the same second: "_01" ... "_99".
constexpr int kMaxSameSecondFiles = 99;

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
        if (a.first.tv_sec != b.first.tv_sec)
            return a.first.tv_sec < b.first.tv_sec;
        if (a.first.tv_nsec != b.first.tv_nsec)
            return a.first.tv_nsec < b.first.tv_nsec;
        return a.second < b.second;
    });
    files.clear();
    for (auto& entry : dated)
        files.push_back(std::move(entry.second));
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
        const std::string stamp = kova::TDateTime::now().format(kStampPattern);
        writePendingRepeat(channel, stamp);
        writeRaw(channel, stamp, " " + separator());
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
    writePendingRepeat(channel, stamp);
    writeLine(channel, stamp, " " + item.text);
    channel.lastText = item.text;
}

void LogThread::writePendingRepeat(Channel& channel, const std::string& stamp)
{
    if (channel.repeatCount > 0) {
        writeLine(channel, stamp, " last message repeated " + std::to_string(channel.repeatCount) + " times");
        channel.repeatCount = 0;
    }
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
    const kova::TDateTime now = kova::TDateTime::now();
    const std::string stem = channel.basePath + " " + now.format(kFileStampPattern);
    std::vector<std::string> files = listFiles(channel);
    // Files created earlier in this same second keep their content and their names: the new one is
    // numbered after the highest of them, also after one already pruned, so it never sorts before them.
    int next = channel.lastStem == stem ? channel.lastNumber + 1 : 0;
    for (const std::string& file : files)
        next = std::max(next, sameSecondNumber(file, stem) + 1);
    sortByAge(files);
    for (size_t first = 0; files.size() - first > kOlderFilesKept; ++first)
        kova::DeleteFile(files[first]);

    for (int n = next; n <= kMaxSameSecondFiles && !channel.file; ++n) {
        char suffix[8] = "";
        if (n > 0)
            std::snprintf(suffix, sizeof suffix, "_%02d", n);
        channel.file = kova::fopenUtf8(stem + suffix + ".txt", "w+bx");
        if (channel.file) {
            channel.lastStem = stem;
            channel.lastNumber = n;
        } else if (errno != EEXIST) {
            break;
        }
    }
    channel.size = 0;
    if (channel.file && !channel.header.empty())
        writeRaw(channel, now.format(kStampPattern), " " + channel.header);
}

}  // namespace vms_common::logger
