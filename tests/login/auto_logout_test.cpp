// The inactivity auto-logout box with a clock of the test's own and its one-second steps delivered as the
// timer would deliver them: when it appears, the count-down in its text, activity, the callback, the
// centring and its width.
#include "client/login/dialogs/auto_logout_message_box.h"

#include "common/model/options/client_options.h"
#include "tests/login/login_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

using vms_common::kova_core_client::ClientOption;

int64_t g_autoLogoutNowMs = 0;

int64_t autoLogoutTestClock()
{
    return g_autoLogoutNowMs;
}

class AutoLogout : public login_test::WithApp, public ::testing::Test {
protected:
    AutoLogout()
    {
        g_autoLogoutNowMs = 1000000;
        box.clock = &autoLogoutTestClock;
        box.expiryCallback = [this] {
            ++expired;
            textAtExpiry = box.informativeText();
        };
        options.set(ClientOption::EnableAutoLogout, true);
        options.setInt(ClientOption::AutoLogoutInterval, 1);
        box.resetActivity();
    }

    void idleSeconds(int64_t seconds) { g_autoLogoutNowMs += seconds * 1000; }
    // One step of the running count-down, as its timer delivers it.
    void step()
    {
        ASSERT_NE(box.countdownTimerId(), 0);
        QTimerEvent event(box.countdownTimerId());
        QApplication::sendEvent(&box, &event);
    }

    login_test::LoginOptions options;
    AutoLogoutMessageBox box;
    int expired = 0;
    QString textAtExpiry;
};

TEST_F(AutoLogout, BoxAsBuilt)
{
    EXPECT_EQ(box.objectName(), "AutoLogoutMessageBox");
    EXPECT_EQ(box.windowModality(), Qt::NonModal);
    EXPECT_EQ(static_cast<int>(box.windowFlags()), 0x40803);
    EXPECT_EQ(box.icon(), QMessageBox::Warning);
    EXPECT_EQ(box.text(), "Inactivity Warning!");
    EXPECT_EQ(box.windowTitle(), "Inactivity Warning!");
    EXPECT_EQ(box.informativeText(), "Due to inactivity you will be logged out in ... seconds");
    EXPECT_EQ(box.secondsLeft(), 30);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(AutoLogout, IntervalOfOneMinuteShowsAt31SecondsAndExpires30StepsLater)
{
    idleSeconds(30);
    box.checkInactivity();
    EXPECT_FALSE(box.isVisible()) << "30 s idle: 30 + 29 < 60";
    g_autoLogoutNowMs += 999;
    box.checkInactivity();
    EXPECT_FALSE(box.isVisible()) << "whole seconds count";
    g_autoLogoutNowMs += 1;
    box.checkInactivity();
    ASSERT_TRUE(box.isVisible());
    EXPECT_TRUE(box.findChildren<QPushButton*>().isEmpty()) << "no buttons";
    EXPECT_EQ(box.informativeText(), "Due to inactivity you will be logged out in 30 seconds");
    for (int left = 29; left >= 1; --left) {
        step();
        EXPECT_EQ(box.informativeText(), QString("Due to inactivity you will be logged out in %1 seconds").arg(left));
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(expired, 0);
    }
    step();
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(textAtExpiry, "Due to inactivity you will be logged out in 0 seconds");
    EXPECT_FALSE(box.isVisible()) << "hidden before the callback runs";
    EXPECT_EQ(box.secondsLeft(), 30);
    EXPECT_EQ(box.countdownTimerId(), 0);
}

TEST_F(AutoLogout, AMouseMoveCancelsTheCountdown)
{
    idleSeconds(31);
    box.checkInactivity();
    ASSERT_TRUE(box.isVisible());
    for (int i = 0; i < 10; ++i) {
        step();
    }
    EXPECT_EQ(box.secondsLeft(), 20);
    // The application's event filter turns a mouse move into resetActivity.
    box.resetActivity();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.secondsLeft(), 30);
    EXPECT_EQ(box.countdownTimerId(), 0);
    EXPECT_EQ(expired, 0);
    // The idle time starts again from the move.
    idleSeconds(30);
    box.checkInactivity();
    EXPECT_FALSE(box.isVisible());
    idleSeconds(1);
    box.checkInactivity();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.informativeText(), "Due to inactivity you will be logged out in 30 seconds");
}

TEST_F(AutoLogout, OffOrVisibleMeansNoNewCountdown)
{
    options.set(ClientOption::EnableAutoLogout, false);
    idleSeconds(100000);
    box.checkInactivity();
    EXPECT_FALSE(box.isVisible());

    options.set(ClientOption::EnableAutoLogout, true);
    box.checkInactivity();
    ASSERT_TRUE(box.isVisible());
    step();
    step();
    const int timer = box.countdownTimerId();
    box.checkInactivity();
    box.setVisible(true);
    EXPECT_EQ(box.secondsLeft(), 28) << "showing a shown box does not restart the count-down";
    EXPECT_EQ(box.countdownTimerId(), timer);
    box.setVisible(false);
    box.setVisible(false);
    EXPECT_EQ(box.secondsLeft(), 30);
}

TEST_F(AutoLogout, DefaultIntervalShowsAfter271Seconds)
{
    options.setInt(ClientOption::AutoLogoutInterval, 5);
    idleSeconds(270);
    box.checkInactivity();
    EXPECT_FALSE(box.isVisible());
    idleSeconds(1);
    box.checkInactivity();
    EXPECT_TRUE(box.isVisible());
}

TEST_F(AutoLogout, WithoutACallbackTheLastStepOnlyHides)
{
    box.expiryCallback = nullptr;
    idleSeconds(31);
    box.checkInactivity();
    for (int i = 0; i < 30; ++i) {
        step();
    }
    EXPECT_FALSE(box.isVisible());
}

TEST_F(AutoLogout, CentredOnTheMonitorWindowAt300PixelsWide)
{
    QWidget monitor;
    monitor.setGeometry(100, 50, 801, 601);
    box.centreWindow = &monitor;
    idleSeconds(31);
    box.checkInactivity();
    ASSERT_TRUE(box.isVisible());
    EXPECT_EQ(box.width(), 300);
    const QPoint centre = monitor.geometry().center();
    EXPECT_EQ(box.pos(), centre - QPoint((box.width() - 1) / 2, (box.height() - 1) / 2));
    box.resize(500, box.height());
    EXPECT_EQ(box.width(), 300) << "the width holds through resizes";
}

}  // namespace
