#include "client/login/dialogs/auto_logout_message_box.h"

#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/os/os_utilities.h"

#include <QResizeEvent>
#include <QShowEvent>
#include <QTimerEvent>

AutoLogoutMessageBox::AutoLogoutMessageBox(QWidget* parent) : QMessageBox(parent), clock(&kova::performanceTickMs)
{
    setObjectName(QStringLiteral("AutoLogoutMessageBox"));
    setWindowModality(Qt::NonModal);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setIcon(QMessageBox::Warning);
    setInformativeText(tr("Due to inactivity you will be logged out in ... seconds"));
    setWindowTitle(tr("Inactivity Warning!"));
    setText(tr("Inactivity Warning!"));
    // No buttons at all: without this QMessageBox adds an OK button when it is first shown.
    setStandardButtons(QMessageBox::NoButton);
}

AutoLogoutMessageBox::~AutoLogoutMessageBox()
{
    if (isVisible()) {
        setVisible(false);
    }
    expiryCallback = nullptr;
}

void AutoLogoutMessageBox::resetActivity()
{
    lastActivity_ = clock();
    setVisible(false);
}

void AutoLogoutMessageBox::checkInactivity()
{
    using vms_common::kova_core_client::ClientEnvironment;
    using vms_common::kova_core_client::ClientOption;
    const auto& options = ClientEnvironment::instance().options;
    if (!options.getBool(ClientOption::EnableAutoLogout) || isVisible()) {
        return;
    }
    const int64_t minutes = options.getInt(ClientOption::AutoLogoutInterval);
    const int64_t idleSeconds = (clock() - lastActivity_) / 1000;
    if (idleSeconds + (kCountdownSeconds - 1) < minutes * 60) {
        return;
    }
    setVisible(true);
}

void AutoLogoutMessageBox::setVisible(bool visible)
{
    if (visible == isVisible()) {
        return;
    }
    if (visible) {
        startCountdown();
    } else {
        stopCountdown();
    }
    QMessageBox::setVisible(visible);
}

void AutoLogoutMessageBox::startCountdown()
{
    if (timerId_ != 0) {
        killTimer(timerId_);
    }
    timerId_ = startTimer(1000, Qt::CoarseTimer);
    showSecondsLeft();
}

void AutoLogoutMessageBox::stopCountdown()
{
    if (timerId_ != 0) {
        killTimer(timerId_);
    }
    timerId_ = 0;
    secondsLeft_ = kCountdownSeconds;
}

void AutoLogoutMessageBox::showSecondsLeft()
{
    setInformativeText(tr("Due to inactivity you will be logged out in %1 seconds").arg(secondsLeft_));
}

void AutoLogoutMessageBox::timerEvent(QTimerEvent* event)
{
    Q_UNUSED(event);
    --secondsLeft_;
    showSecondsLeft();
    if (secondsLeft_ > 0) {
        return;
    }
    setVisible(false);
    if (!expiryCallback) {
        return;
    }
    vms_common::logger::guardedCall("AutoLogoutMessageBox::timerEvent", [this] { expiryCallback(); });
}

void AutoLogoutMessageBox::resizeEvent(QResizeEvent* event)
{
    QMessageBox::resizeEvent(event);
    setFixedWidth(kWidth);
}

void AutoLogoutMessageBox::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    setFixedWidth(kWidth);
    // The text wraps anew at the fixed width: the height it takes decides the centred place.
    adjustSize();
    if (centreWindow) {
        const QPoint centre = centreWindow->geometry().center();
        move(centre - QPoint((width() - 1) / 2, (height() - 1) / 2));
    }
}
