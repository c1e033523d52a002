// Warns the logged-in operator that nobody has used the client for a while, counts the last 30 seconds down
// in its text and then hands over to the logout step it was given. It logs nobody out by itself.
//
//   AutoLogoutMessageBox box(nullptr);
//   box.expiryCallback = [&] { ctrlLogin.logoutAndShowLogin(); };
//   box.centreWindow = primaryMonitorWindow;
//   box.resetActivity();                            // first main-timer tick, and on every input event
//   if (loggedIn) box.checkInactivity();            // once a second
//
// Switched by the client options EnableAutoLogout and AutoLogoutInterval (whole minutes, 1 to 1440): the
// box appears once M * 60 - 29 whole seconds have passed without activity, and the callback runs 30 timer
// steps of one second later, unless activity (resetActivity) hides the box first.
//
// The application event filter does not count this box (by its object name, "AutoLogoutMessageBox") as an
// open dialog. resetActivity runs for every input event: it reads the clock and returns. UI thread only.
#pragma once

#include <QMessageBox>
#include <QPointer>

#include <cstdint>
#include <functional>

class AutoLogoutMessageBox : public QMessageBox {
    Q_OBJECT

public:
    // Milliseconds of a monotonic clock.
    using Clock = int64_t (*)();
    static constexpr int kCountdownSeconds = 30;
    static constexpr int kWidth = 300;

    explicit AutoLogoutMessageBox(QWidget* parent = nullptr);
    // A visible box stops its count-down and hides first.
    ~AutoLogoutMessageBox() override;

    // The operator did something: the idle time starts again and a shown box hides (no callback).
    void resetActivity();
    // Shows the box when automatic logout is on, the box is hidden and the idle time has come.
    void checkInactivity();
    // Does nothing when the state is the present one; showing starts the count-down, hiding stops it.
    void setVisible(bool visible) override;
    // Starts the one-second steps and shows the seconds left.
    void startCountdown();
    // Stops the steps; the seconds left go back to 30 (the box stays as it is).
    void stopCountdown();

    int secondsLeft() const { return secondsLeft_; }
    // The running step timer's id; 0 while there is none.
    int countdownTimerId() const { return timerId_; }

    // The box centres on this window when shown (the primary monitor's window); not owned.
    QPointer<QWidget> centreWindow;
    // Runs after the last step has hidden the box; may be empty.
    std::function<void()> expiryCallback;
    // kova::performanceTickMs unless replaced (tests give a clock of their own).
    Clock clock;

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showSecondsLeft();

    int64_t lastActivity_ = 0;
    int timerId_ = 0;
    int secondsLeft_ = kCountdownSeconds;
};
