// The one log sink of the running program: it maps each kind of message to a level text and to one or two
// of the three channels (DEBUG gets everything, NORMAL all but debug and user, USER the operator audit
// lines) and hands the lines to the log writer. Registered and removed by ryx::LogThreadWrapper.
#pragma once

#include "common/system/logfiles/log_thread.h"
#include "common/system/logger/logger.h"

#include <map>
#include <memory>
#include <string>

namespace vms_common::logger {

class LogThreadSink : public ILogSink {
public:
    // Not owned: the writer outlives the sink.
    explicit LogThreadSink(ILogThread& writer);
    // Removes the channels from the writer (each writes its closing separator), in name order.
    ~LogThreadSink() override;
    LogThreadSink(const LogThreadSink&) = delete;
    LogThreadSink& operator=(const LogThreadSink&) = delete;

    void debug(const std::string& text) override;
    void writeDebugChannel(const std::string& levelText, const std::string& text) override;
    void normalDebug(const std::string& text) override;
    void info(const std::string& text) override;
    void warning(const std::string& text) override;
    void error(const std::string& text) override;
    void critical(const std::string& text) override;
    void user(const std::string& text) override;
    // Waits until the writer has written every line queued so far.
    void flush() override;

    // Stores the texts and gives the folder to the writer.
    virtual void configure(const std::string& folder, const std::string& baseName, const std::string& header);
    // To the named channel; to the writer's default channel when the name is unknown.
    virtual void write(const std::string& levelText, const std::string& text, const std::string& channelName);
    // To NORMAL, then DEBUG.
    virtual void writeNormal(const std::string& levelText, const std::string& text);

    // Registers the DEBUG, NORMAL and USER channels ("<base>-DEBUG", "<base>", "<base>-USER"; USER ends
    // as the default) and writes the header text plus " startup" to each.
    void setUpChannels();

private:
    ILogThread& writer_;
    std::string folder_;
    std::string baseName_;
    std::string header_;
    // Written only at set-up and destruction, while no other thread logs.
    std::map<std::string, std::unique_ptr<LogChannelTag>> channels_;
};

}  // namespace vms_common::logger
