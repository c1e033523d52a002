/*
 * Turns each kind of log call into a level text plus one or two channel names, and queues the line
 * on the writer once per channel. The message methods all end in write(), which finds the
 * channel's handle by name. configure() has to run before setUpChannels(), which builds the file
 * names and startup lines from the stored texts.
 */
#include "common/system/logfiles/log_thread_sink.h"

namespace vms_common::logger {

namespace {
const std::string kDebugLevel = "DEBUG";
const std::string kInfoLevel = "INFO";
const std::string kWarningLevel = "WARNING";
const std::string kErrorLevel = "ERROR";
const std::string kCriticalLevel = "CRITICAL";
const std::string kDebugChannel = "DEBUG";
const std::string kNormalChannel = "NORMAL";
const std::string kUserChannel = "USER";
}  // namespace

LogThreadSink::LogThreadSink(ILogThread& writer) : writer_(writer)
{
}

LogThreadSink::~LogThreadSink()
{
    // The map still owns the tags here, so the writer forgets each handle before its address is
    // freed and could be reused.
    for (const auto& entry : channels_) {
        writer_.removeChannel(entry.second.get());
    }
}

void LogThreadSink::configure(const std::string& folder, const std::string& baseName, const std::string& header)
{
    folder_ = folder;
    baseName_ = baseName;
    header_ = header;
    writer_.setDirectory(folder);
}

void LogThreadSink::setUpChannels()
{
    for (const std::string* name : {&kDebugChannel, &kNormalChannel, &kUserChannel}) {
        // A tag that exists is kept, so a repeated call registers the same handles; the [] lookups
        // below then never insert a null one.
        if (channels_.find(*name) == channels_.end()) {
            channels_.emplace(*name, std::make_unique<LogChannelTag>());
        }
    }
    writer_.addChannel(channels_[kDebugChannel].get(), baseName_ + "-" + kDebugChannel, header_, true);
    writer_.addChannel(channels_[kNormalChannel].get(), baseName_, header_, true);
    writer_.addChannel(channels_[kUserChannel].get(), baseName_ + "-" + kUserChannel, header_, true);
    for (const std::string* name : {&kDebugChannel, &kNormalChannel, &kUserChannel}) {
        write(kInfoLevel, header_ + " startup", *name);
    }
}

void LogThreadSink::write(const std::string& levelText, const std::string& text, const std::string& channelName)
{
    // find() leaves the map unchanged, where operator[] would add a null handle for an unknown
    // name. Before setUpChannels() the map is empty, so every line takes the log() path.
    const auto it = channels_.find(channelName);
    if (it != channels_.end()) {
        writer_.logTo(levelText, text, it->second.get());
    } else {
        writer_.log(levelText, text);
    }
}

void LogThreadSink::writeNormal(const std::string& levelText, const std::string& text)
{
    write(levelText, text, kNormalChannel);
    write(levelText, text, kDebugChannel);
}

void LogThreadSink::debug(const std::string& text)
{
    write(kDebugLevel, text, kDebugChannel);
}

void LogThreadSink::writeDebugChannel(const std::string& levelText, const std::string& text)
{
    write(levelText, text, kDebugChannel);
}

void LogThreadSink::normalDebug(const std::string& text)
{
    writeNormal(kDebugLevel, text);
}

void LogThreadSink::info(const std::string& text)
{
    writeNormal(kInfoLevel, text);
}

void LogThreadSink::warning(const std::string& text)
{
    writeNormal(kWarningLevel, text);
}

void LogThreadSink::error(const std::string& text)
{
    writeNormal(kErrorLevel, text);
}

void LogThreadSink::critical(const std::string& text)
{
    writeNormal(kCriticalLevel, text);
}

void LogThreadSink::user(const std::string& text)
{
    // One call queues two separate items: user("x") gives an INFO line in USER and another in
    // DEBUG.
    write(kInfoLevel, text, kUserChannel);
    write(kInfoLevel, text, kDebugChannel);
}

void LogThreadSink::flush()
{
    writer_.waitUntilWritten();
}

}  // namespace vms_common::logger
