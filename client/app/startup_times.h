// The three waits an operator sees at the start, each logged once at info level with the CPU time the
// process has used and its threads:
// - from the program's start to the login window's first paint;
// - from the last Return typed into the login window to the first paint of the monitor window that follows;
// - from that Return until every video picture shown in that window has painted a frame.
// A new Return in the login window (a second login after a logout) starts the last two again.
//
//   StartupTimes times(programStart, [](const QWidget* w) { return qobject_cast<const LoginWindow*>(w); });
//   application.installEventFilter(&times);
//
// Installed on the application object it sees paints and key presses of the UI thread; it changes no event.
// The common path is one switch on the event type. UI thread only.
#pragma once

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <string>

class QWidget;
class VideoWidget;

class StartupTimes : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    // isLoginWindow tells the login window's top-level widget from the others; log takes each line (the
    // client's logger at info level when empty).
    StartupTimes(Clock::time_point programStart, std::function<bool(const QWidget*)> isLoginWindow,
                 std::function<void(const std::string&)> log = nullptr);
    ~StartupTimes() override;

    bool eventFilter(QObject* object, QEvent* event) override;

    // Milliseconds of the three waits last logged; -1 while not yet logged.
    long long loginWindowMs() const { return loginWindowMs_; }
    long long monitorWindowMs() const { return monitorWindowMs_; }
    long long picturesMs() const { return picturesMs_; }

private:
    void returnTyped();
    // After a video widget's paint has run: logs the pictures' time once every picture shown in its window
    // has painted a frame since the Return.
    void checkPictures(QPointer<QWidget> window);
    void write(const std::string& line);

    Clock::time_point start_;
    std::function<bool(const QWidget*)> isLoginWindow_;
    std::function<void(const std::string&)> log_;
    long long loginWindowMs_ = -1;
    long long monitorWindowMs_ = -1;
    long long picturesMs_ = -1;
    bool waitingForMonitor_ = false;
    bool waitingForPictures_ = false;
    bool checkQueued_ = false;
    Clock::time_point returnAt_;
    // The process's CPU seconds when the Return came.
    double cpuAtReturn_ = 0;
    // The frame paints each video widget had made at the Return: a widget counts once it has made more.
    QHash<const VideoWidget*, int> paintsAtReturn_;
};

// When the kernel started this process, on the steady clock (to its 10 ms ticks): the dynamic loader's work
// before main counts too. Now when /proc cannot be read.
StartupTimes::Clock::time_point startupProcessStart();
// The process's threads as the kernel counts them; -1 when /proc cannot be read.
int startupThreadCount();
// CPU seconds the process has used in all its threads.
double startupCpuSeconds();
