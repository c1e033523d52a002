#include "client/admin/usermanagement/um_status_strip.h"

#include "client/views/rest/rest_status_text.h"
#include "client/widgets/base/widget_style.h"
#include "common/system/logger/log_entry.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVariant>

UmStatusStrip::UmStatusStrip(QLabel* connectionStatus, QLabel* logEntry, QObject* timerParent, const char* pageContext)
    : connectionLabel(connectionStatus), logLabel(logEntry), context(pageContext), timer(timerParent)
{
    timer.setSingleShot(true);
    timer.setTimerType(Qt::CoarseTimer);
    timer.setInterval(kClearMs);
    timer.setObjectName(QStringLiteral("statusClearTimer"));
    QObject::connect(&timer, &QTimer::timeout, &timer, [this] { clearMessage(); });
    if (connectionLabel != nullptr) {
        connectionLabel->clear();
    }
    clearMessage();
}

void UmStatusStrip::connecting(const std::string& host)
{
    timer.stop();
    clearMessage();
    if (connectionLabel == nullptr) {
        return;
    }
    connectionLabel->setText(
        QCoreApplication::translate(context, "Connecting to: %1").arg(QString::fromStdString(host)));
    setStyleProperty(connectionLabel, "type", QStringLiteral("connected"));
}

void UmStatusStrip::connected(const std::string& host)
{
    if (connectionLabel == nullptr) {
        return;
    }
    connectionLabel->setText(
        QCoreApplication::translate(context, "Connected to: %1").arg(QString::fromStdString(host)));
    setStyleProperty(connectionLabel, "type", QStringLiteral("connected"));
}

void UmStatusStrip::disconnected(const std::string& host)
{
    if (connectionLabel == nullptr) {
        return;
    }
    connectionLabel->setText(
        QCoreApplication::translate(context, "Disconnected from: %1").arg(QString::fromStdString(host)));
    setStyleProperty(connectionLabel, "type", QStringLiteral("disconnected"));
}

QString UmStatusStrip::sourceText(int source)
{
    switch (source) {
    case 1:
        return QStringLiteral("http");
    case 2:
        return QStringLiteral("WebSocket");
    default:
        return QStringLiteral("unknown");
    }
}

void UmStatusStrip::report(int level, int source, const std::string& message)
{
    const QString from = sourceText(source);
    switch (level) {
    case 1:
    case 0: {
        if (level == 1) {
            Error(0).cmd(from.toStdString()).add("msg", message);
        } else {
            Info(0).cmd(from.toStdString()).add("msg", message);
        }
        // The log keeps the client's own text; the label says it in the user's words, or nothing.
        const QString shown = restStatusText(level, source, message);
        if (logLabel != nullptr && !shown.isEmpty()) {
            logLabel->setText(shown);
            setStyleProperty(logLabel, "level", level == 1 ? QStringLiteral("error") : QStringLiteral("info"));
        }
        break;
    }
    case 2:
        Debug(0).cmd("WebSocket").add("msg", message);
        break;
    default:
        break;
    }
    timer.start();
}

void UmStatusStrip::clearMessage()
{
    if (logLabel == nullptr) {
        return;
    }
    logLabel->clear();
    setStyleProperty(logLabel, "level", QStringLiteral("info"));
}
