// The status strip of the user-management pages (users and roles, device groups, user schemes): the
// connection label shows "Connected to: <host>" or "Disconnected from: <host>" (its "type" property
// "connected" or "disconnected"), the message label "<source>: <message>" (its "level" "info" or "error")
// until 10 s after the last report:
//
//   UmStatusStrip strip(ui->connectionStatus, ui->logEntry, this, "foUserGroup", UmStatusStrip::SplitRule::Apostrophe);
//   strip.connected(host);                 // in onConnected
//   strip.report(level, source, message);  // in onError
//
// One single-shot timer clears the message label; each report restarts it, so an earlier report never clears
// a later message. The pages differ in how a message is cut before its translation (SplitRule). UI thread.
#pragma once

#include "common/translator/translator.h"

#include <QString>
#include <QTimer>

#include <string>

class QLabel;
class QObject;

class UmStatusStrip {
public:
    // How a message is cut before it is translated in the context "logging".
    enum class SplitRule {
        // Without an apostrophe: unchanged. Otherwise the text before the first " '" is translated and the
        // rest appended; with an apostrophe but no " '" the whole message is translated.
        Apostrophe,
        // Only at " '": the text before it translated, the rest appended; a message without " '" unchanged.
        BlankApostrophe,
    };

    static constexpr int kClearMs = 10000;

    // The labels are not owned and outlive the strip; the page context translates the connection texts.
    UmStatusStrip(QLabel* connectionStatus, QLabel* logEntry, QObject* timerParent, const char* pageContext,
                  SplitRule rule);
    UmStatusStrip(const UmStatusStrip&) = delete;
    UmStatusStrip& operator=(const UmStatusStrip&) = delete;

    void connected(const std::string& host);
    void disconnected(const std::string& host);
    // Level 1 error, 0 information (both logged and shown), 2 debug (logged as "WebSocket" only); other
    // levels are neither. Every report restarts the clearing timer.
    void report(int level, int source, const std::string& message);

    // "http", "WebSocket" or "unknown".
    static QString sourceText(int source);
    // The message as the label shows it.
    static QString displayedMessage(const ryx::Translator& translator, const std::string& message, SplitRule rule);

    QTimer& clearTimer() { return timer; }

private:
    void clearMessage();

    QLabel* connectionLabel;  // Not owned.
    QLabel* logLabel;  // Not owned.
    const char* context;
    SplitRule rule;
    ryx::Translator translator;
    QTimer timer;
};
