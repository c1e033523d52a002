/*
 * Times the start and the login by watching events as they pass, with CPU time and thread count
 * read from the system for the log lines. eventFilter ends the first wait when the login window
 * paints; a Return typed there calls returnTyped, which takes a baseline and arms the other two
 * waits. A paint of another plain window ends the monitor wait, while video widgets' paints queue
 * checkPictures until it finds all pictures drawn. The waiting flags keep a wait from being logged
 * twice for one Return.
 */
#include "client/app/startup_times.h"

#include "client/widgets/video/video_widget.h"
#include "common/system/logger/logger.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

long long startupElapsedMs(StartupTimes::Clock::time_point from)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(StartupTimes::Clock::now() - from).count();
}

// The line must end with the closing bracket: checkPictures inserts its own figure just before it.
std::string startupLine(const char* what, long long ms)
{
    char line[256];
    std::snprintf(line, sizeof(line), "%s %lld ms (%.3f CPU s, %d threads)", what, ms, startupCpuSeconds(),
                  startupThreadCount());
    return line;
}

}  // namespace

StartupTimes::Clock::time_point startupProcessStart()
{
    // Taken first, as the answer for each failure below and the point the age is subtracted from.
    const StartupTimes::Clock::time_point now = StartupTimes::Clock::now();
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks: the fields are counted after its closing one.
    const size_t close = text.rfind(')');
    // The kernel counts a process's start from boot with suspended time included, which is what
    // CLOCK_BOOTTIME measures.
    timespec boot{};
    const long ticks = sysconf(_SC_CLK_TCK);
    if (close == std::string::npos || ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0) {
        return now;
    }
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // Field 22 of the whole line, the start time; the state is field 3, the first after the name.
    for (int index = 3; index <= 22 && fields >> field; ++index) {}
    unsigned long long startTicks = 0;
    try {
        startTicks = std::stoull(field);
    } catch (...) {
        return now;
    }
    const long double sinceBoot = static_cast<long double>(boot.tv_sec) + boot.tv_nsec / 1e9L;
    // With 100 ticks a second, a start at tick 123450 is 1234.5 s after boot; if the boot clock
    // reads 1236.0 s, the process is 1.5 s old.
    const long double age = sinceBoot - static_cast<long double>(startTicks) / ticks;
    // An age below zero or above an hour is not believed, and the count starts now.
    if (age < 0 || age > 3600) {
        return now;
    }
    return now - std::chrono::duration_cast<StartupTimes::Clock::duration>(std::chrono::duration<long double>(age));
}

int startupThreadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 8, "Threads:") == 0) {
            try {
                return std::stoi(line.substr(8));
            } catch (...) {
                return -1;
            }
        }
    }
    return -1;
}

double startupCpuSeconds()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return 0;
    }
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

StartupTimes::StartupTimes(Clock::time_point programStart, std::function<bool(const QWidget*)> isLoginWindow,
                           std::function<void(const std::string&)> log)
    : start_(programStart), isLoginWindow_(std::move(isLoginWindow)), log_(std::move(log))
{
}

StartupTimes::~StartupTimes() = default;

void StartupTimes::write(const std::string& line)
{
    if (log_) {
        log_(line);
    } else {
        vms_common::logger::Logger::instance().info(line);
    }
}

bool StartupTimes::eventFilter(QObject* object, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // A press the widget ignores goes on to its parents and passes here again; returnTyped
        // then just takes its baseline anew.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && object->isWidgetType()) {
            const QWidget* window = static_cast<QWidget*>(object)->window();
            if (window && isLoginWindow_ && isLoginWindow_(window)) {
                returnTyped();
            }
        }
        return false;
    }
    default:
        // A frame the X server put onto a video widget's window shows without a paint event.
        if (event->type() != VideoWidget::framePutEventType()) {
            return false;
        }
        break;
    }
    if (!object->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (widget->isWindow()) {
        // The sign of loginWindowMs_ makes the first wait a one-time matter. The monitor wait asks
        // for the type Qt::Window, so dialogs, popups and tool tips do not end it.
        const bool login = isLoginWindow_ && isLoginWindow_(widget);
        if (login && loginWindowMs_ < 0) {
            loginWindowMs_ = startupElapsedMs(start_);
            write(startupLine("Start-up: the login window showed after", loginWindowMs_));
        } else if (!login && waitingForMonitor_ && widget->windowType() == Qt::Window) {
            waitingForMonitor_ = false;
            monitorWindowMs_ = startupElapsedMs(returnAt_);
            write(startupLine("Login: the monitor window showed after the Return in", monitorWindowMs_));
        }
    }
    // However many video paints arrive before the timer fires, one check is queued.
    if (waitingForPictures_ && !checkQueued_ && qobject_cast<VideoWidget*>(widget)) {
        // The paint has not run yet: the count it adds is read once it has.
        checkQueued_ = true;
        // The window may be deleted before the timer fires, hence the QPointer; with this as
        // context, the call is dropped if the object itself is gone.
        QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(widget->window())] { checkPictures(window); });
    }
    return false;
}

void StartupTimes::returnTyped()
{
    returnAt_ = Clock::now();
    cpuAtReturn_ = startupCpuSeconds();
    waitingForMonitor_ = true;
    waitingForPictures_ = true;
    paintsAtReturn_.clear();
    // Video widgets made after the Return are not in the table; checkPictures reads their baseline
    // as 0.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (const auto* video = qobject_cast<const VideoWidget*>(widget)) {
            paintsAtReturn_.insert(video, video->framePaintCount());
        }
    }
}

void StartupTimes::checkPictures(QPointer<QWidget> window)
{
    // Cleared before any return, or no later paint could queue another check.
    checkQueued_ = false;
    // isLoginWindow_ needs no test for empty here: waitingForPictures_ is set only by returnTyped,
    // which eventFilter calls after testing it.
    if (!waitingForPictures_ || window.isNull() || !window->isVisible() || isLoginWindow_(window.data())) {
        return;
    }
    int shown = 0;
    for (const VideoWidget* video : window->findChildren<VideoWidget*>()) {
        if (!video->isVisible()) {
            continue;
        }
        // A widget with 12 paints at the Return must reach 13. One that lags ends this check but
        // not the wait; the next video paint queues another.
        if (video->framePaintCount() <= paintsAtReturn_.value(video, 0)) {
            return;
        }
        ++shown;
    }
    // A window without a visible video widget proves nothing, so the wait goes on.
    if (shown == 0) {
        return;
    }
    waitingForPictures_ = false;
    paintsAtReturn_.clear();
    picturesMs_ = startupElapsedMs(returnAt_);
    char what[128];
    std::snprintf(what, sizeof(what), "Login: all %d pictures drew after the Return in", shown);
    // With the CPU the login took, to the microsecond (the process's clock ticks count in hundredths).
    char spent[64];
    std::snprintf(spent, sizeof(spent), ", %.6f CPU s since the Return", startupCpuSeconds() - cpuAtReturn_);
    std::string line = startupLine(what, picturesMs_);
    // Goes in before the final bracket: "(2.100 CPU s, 24 threads)" becomes "(2.100 CPU s, 24
    // threads, 0.700000 CPU s since the Return)".
    line.insert(line.size() - 1, spent);
    write(line);
}
