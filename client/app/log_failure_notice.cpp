/*
 * Carries a log write failure from the writer's thread to a message box on the UI thread. The
 * handler writes to standard error first, then queues the box, whose text is built only when it is
 * shown.
 */
#include "client/app/log_failure_notice.h"

#include "client/widgets/dialogs/custom_message_box.h"
#include "common/system/logfiles/log_thread.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include <cstdio>
#include <cstring>

QString logFailureNoticeText(const std::string& path, int error)
{
    const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    // The two-argument arg() fills both places in one pass, so a folder name that contains "%2"
    // stays as it is.
    return QCoreApplication::translate("LogFailureNotice",
                                       "The log files cannot be written in %1: %2.\n"
                                       "The program goes on; what it logs is lost until there is room again.")
        .arg(folder, QString::fromLocal8Bit(std::strerror(error)));
}

QCustomMessageBox* showLogFailureNotice(const std::string& path, int error)
{
    auto* box =
        new QCustomMessageBox(QMessageBox::Warning, QCoreApplication::translate("LogFailureNotice", "Log files"),
                              logFailureNoticeText(path, error), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("logFailureNotice"));
    // The box deletes itself, so the returned pointer is invalid once it has been closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return box;
}

void installLogFailureNotice(vms_common::logger::LogThread& writer)
{
    writer.setWriteFailureHandler([](const std::string& path, int error) {
        std::fprintf(stderr, "The log file %s cannot be written: %s\n", path.c_str(), std::strerror(error));
        if (QCoreApplication* application = QCoreApplication::instance()) {
            // Path and error are captured by value because the queued call runs after this handler
            // has returned.
            QMetaObject::invokeMethod(
                application, [path, error] { showLogFailureNotice(path, error); }, Qt::QueuedConnection);
        }
    });
}
