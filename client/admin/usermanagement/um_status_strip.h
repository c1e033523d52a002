// The status strip of the user-management pages (users and roles, device groups, user schemes): the
// connection label shows "Connecting to: <host>" while the page opens its connection, then "Connected to:
// <host>" or "Disconnected from: <host>" (its "type" property "connected" or "disconnected"), and nothing
// before the page first connects; the message label what a report means in the user's words
// (restStatusText; its "level" "info" or "error") until 10 s after the last report, while the report's own
// text goes to the log:
//
//   UmStatusStrip strip(ui->connectionStatus, ui->logEntry, this, "foUserGroup");
//   strip.connecting(host);                // in showEvent, as the page connects
//   strip.connected(host);                 // in onConnected
//   strip.report(level, source, message);  // in onError
//
// One single-shot timer clears the message label; each report restarts it, so an earlier report never clears
// a later message. UI thread.
#pragma once

#include <QString>
#include <QTimer>

#include <string>

class QLabel;
class QObject;

class UmStatusStrip {
public:
    static constexpr int kClearMs = 10000;

    // The labels are not owned and outlive the strip; the page context translates the connection texts. Both
    // labels are emptied: what the form holds there stands for texts of a connection not made yet.
    UmStatusStrip(QLabel* connectionStatus, QLabel* logEntry, QObject* timerParent, const char* pageContext);
    UmStatusStrip(const UmStatusStrip&) = delete;
    UmStatusStrip& operator=(const UmStatusStrip&) = delete;

    // The page opens its connection: no earlier message stands for it.
    void connecting(const std::string& host);
    void connected(const std::string& host);
    void disconnected(const std::string& host);
    // Level 1 error, 0 information (both logged and shown), 2 debug (logged as "WebSocket" only); other
    // levels are neither. Every report restarts the clearing timer.
    void report(int level, int source, const std::string& message);

    // "http", "WebSocket" or "unknown": the log's name of the report's source.
    static QString sourceText(int source);

    QTimer& clearTimer() { return timer; }

private:
    void clearMessage();

    QLabel* connectionLabel;  // Not owned.
    QLabel* logLabel;  // Not owned.
    const char* context;
    QTimer timer;
};
