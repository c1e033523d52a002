// The start-up and login waits the log reports: the login window's first paint, the monitor window after
// the Return typed into the login window, and every shown picture's first frame after it.
#include "client/app/startup_times.h"

#include "client/widgets/video/video_widget.h"
#include "common/media/bitmap/ryx_bitmap.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::graphics::RyxBitmap;

class StartupTimesTest : public ::testing::Test {
protected:
    StartupTimesTest()
        : app_(argc_, argv_), times_(
                                  StartupTimes::Clock::now() - std::chrono::seconds(2),
                                  [this](const QWidget* window) { return window == login_.get(); },
                                  [this](const std::string& line) { lines_.push_back(line); })
    {
        app_.installEventFilter(&times_);
        login_ = std::make_unique<QWidget>();
        login_->setWindowTitle(QStringLiteral("login"));
        auto* layout = new QVBoxLayout(login_.get());
        password_ = new QLineEdit(login_.get());
        layout->addWidget(password_);
        login_->resize(200, 80);
    }
    ~StartupTimesTest() override { app_.removeEventFilter(&times_); }

    // Lines holding text, in the order they came.
    std::vector<std::string> linesWith(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& line : lines_) {
            if (line.find(text) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    bool waitForLine(const std::string& text) const
    {
        return QTest::qWaitFor([&] { return !linesWith(text).empty(); }, 10000);
    }

    void showLogin()
    {
        login_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(login_.get()));
        ASSERT_TRUE(waitForLine("login window showed"));
    }

    void typeReturnInLogin()
    {
        password_->setFocus();
        QTest::keyClick(password_, Qt::Key_Return);
    }

    // A monitor window of two video pictures, shown.
    void showMonitor()
    {
        monitor_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(monitor_.get());
        for (auto*& video : videos_) {
            video = new VideoWidget(monitor_.get());
            video->setMinimumSize(64, 48);
            layout->addWidget(video);
        }
        monitor_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor_.get()));
        for (VideoWidget* video : videos_) {
            outputs_.push_back(createWinGDIOutput(video));
        }
    }

    // Hands picture number index a frame and waits until it has painted it.
    void drawFrame(size_t index)
    {
        RyxBitmap frame;
        ASSERT_TRUE(frame.resize(32, 24, false));
        const int before = videos_[index]->framePaintCount();
        outputs_[index]->draw(frame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return videos_[index]->framePaintCount() > before; }, 10000));
        // The filter counts the paint after it has run.
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    std::unique_ptr<QWidget> login_;
    QLineEdit* password_ = nullptr;
    std::unique_ptr<QWidget> monitor_;
    VideoWidget* videos_[2] = {nullptr, nullptr};
    std::vector<std::unique_ptr<WinGDIOutput>> outputs_;
    std::vector<std::string> lines_;
    StartupTimes times_;
};

TEST_F(StartupTimesTest, LoginWindowsFirstPaintIsLoggedOnceFromTheProgramsStart)
{
    showLogin();
    login_->update();
    login_->hide();
    login_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login_.get()));
    QTest::qWait(50);
    const std::vector<std::string> shown = linesWith("login window showed");
    ASSERT_EQ(1u, shown.size());
    // The start lies two seconds back.
    EXPECT_GE(times_.loginWindowMs(), 2000);
    EXPECT_LT(times_.loginWindowMs(), 60000);
    EXPECT_NE(std::string::npos, shown[0].find(std::to_string(times_.loginWindowMs()) + " ms"));
    EXPECT_NE(std::string::npos, shown[0].find("threads)"));
    EXPECT_GT(startupThreadCount(), 0);
    EXPECT_GT(startupCpuSeconds(), 0.0);
}

TEST_F(StartupTimesTest, MonitorWindowAndEveryPictureAfterTheReturnAreLogged)
{
    showLogin();
    typeReturnInLogin();
    login_->hide();
    showMonitor();
    ASSERT_TRUE(waitForLine("monitor window showed after the Return"));
    EXPECT_GE(times_.monitorWindowMs(), 0);

    // One of the two pictures is not yet all of them.
    drawFrame(0);
    drawFrame(0);
    EXPECT_TRUE(linesWith("pictures drew").empty());
    EXPECT_EQ(-1, times_.picturesMs());
    drawFrame(1);
    ASSERT_TRUE(waitForLine("all 2 pictures drew after the Return"));
    EXPECT_GE(times_.picturesMs(), times_.monitorWindowMs());
    // With the CPU since the Return: more than none (the monitor window was shown and painted), no more than
    // the process's whole CPU so far.
    const std::string drew = linesWith("pictures drew").at(0);
    double total = 0;
    int threads = 0;
    double sinceReturn = -1;
    ASSERT_EQ(3, std::sscanf(drew.c_str() + drew.find(" ms (") + 5,
                             "%lf CPU s, %d threads, %lf CPU s since the Return)", &total, &threads, &sinceReturn))
        << drew;
    EXPECT_GT(sinceReturn, 0.0) << drew;
    EXPECT_LE(sinceReturn, total) << drew;

    // Later frames log nothing more.
    drawFrame(0);
    drawFrame(1);
    EXPECT_EQ(1u, linesWith("pictures drew").size());
    EXPECT_EQ(1u, linesWith("monitor window showed").size());
}

TEST_F(StartupTimesTest, NoReturnInTheLoginWindowStartsNoWait)
{
    showLogin();
    // A Return typed elsewhere is no login.
    showMonitor();
    QLineEdit elsewhere;
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    QTest::keyClick(&elsewhere, Qt::Key_Return);
    monitor_->update();
    drawFrame(0);
    drawFrame(1);
    EXPECT_TRUE(linesWith("after the Return").empty());
}

TEST_F(StartupTimesTest, PicturesPaintedBeforeTheReturnMustPaintAgainAndASecondLoginIsTimedAnew)
{
    showLogin();
    showMonitor();
    drawFrame(0);
    drawFrame(1);
    typeReturnInLogin();
    monitor_->hide();
    monitor_->show();
    ASSERT_TRUE(waitForLine("monitor window showed"));
    drawFrame(0);
    EXPECT_TRUE(linesWith("pictures drew").empty());
    drawFrame(1);
    ASSERT_TRUE(waitForLine("pictures drew"));

    // A logout and a second login: both waits again.
    monitor_->hide();
    typeReturnInLogin();
    monitor_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return linesWith("monitor window showed").size() == 2; }, 10000));
    drawFrame(0);
    drawFrame(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return linesWith("pictures drew").size() == 2; }, 10000));
}

}  // namespace
