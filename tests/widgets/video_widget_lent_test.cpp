// Frames rendered into memory the video widget lends: on X with MIT-SHM (the xvfb test entry) the X server puts
// them onto the window, and the window then holds what a grab through Qt's painting of the same frame gives;
// a widget with Qt's widgets over it has Qt paint the frame under them; a segment still shown is not lent
// again; a widget destroyed right after a put leaves no segment. Under the offscreen platform, and with
// VEXOR_VIDEO_XSHM=0, nothing is lent and frames take Qt's path as before.
#include "client/widgets/video/video_widget.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "tests/common/scoped_env.h"
#include "tests/widgets/widgets_test_support.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using vms_common::graphics::RyxBitmap;
using vms_common::kova_core_types::ILentFrame;

bool lentOnX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

QRgb lentPatternPixel(int x, int y, int seed)
{
    return qRgb((x * 11 + seed) & 0xFF, (y * 3 + seed * 5) & 0xFF, ((x ^ y) + seed * 7) & 0xFF);
}

void fillLentPattern(RyxBitmap& frame, int seed)
{
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb rgb = lentPatternPixel(x, y, seed);
            frame.setPixel(x, y, qRed(rgb), qGreen(rgb), qBlue(rgb));
        }
    }
}

int lentPatternMismatches(const QImage& image, const QRect& area, int seed)
{
    if (image.isNull()) {
        return area.width() * area.height();
    }
    int wrong = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            wrong += (image.pixel(x, y) & 0xFFFFFF) != (lentPatternPixel(x, y, seed) & 0xFFFFFF);
        }
    }
    return wrong;
}

// System V segments this process made that the kernel still has (/proc/sysvipc/shm: the creator's pid is the
// fifth field).
int ownSegments()
{
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5 && (fields >> field); ++i) {}
        count += field == std::to_string(::getpid()) ? 1 : 0;
    }
    return count;
}

class VideoWidgetLent : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        widget_ = std::make_unique<VideoWidget>();
        widget_->resize(320, 200);
        widget_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget_.get()));
        output_ = createWinGDIOutput(widget_.get());
    }

    // Lends a frame of the widget's size with the pattern, presents it from an engine-like thread and waits
    // until it is shown and the X server has read it.
    void presentPattern(int seed)
    {
        const QSize pixels = widget_->pixelSize();
        std::unique_ptr<ILentFrame> frame = output_->lendFrame(pixels.width(), pixels.height());
        ASSERT_NE(frame, nullptr);
        fillLentPattern(frame->bitmap(), seed);
        const int before = widget_->framePaintCount();
        std::thread engine([&] { output_->presentLent(std::move(frame)); });
        engine.join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->framePaintCount() > before; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->outstandingPuts() == 0; }, 10000));
    }

    std::unique_ptr<VideoWidget> widget_;
    std::unique_ptr<WinGDIOutput> output_;
};

TEST_F(VideoWidgetLent, TheWindowHoldsWhatQtsPaintingOfTheFrameGives)
{
    if (!lentOnX()) {
        // Offscreen nothing is lent: frames take Qt's path.
        EXPECT_EQ(output_->lendFrame(320, 200), nullptr);
        return;
    }
    presentPattern(3);
    const QRect all(QPoint(0, 0), widget_->pixelSize());
    const QImage onScreen = widgets_test::grabWindowPixels(*widget_);
    EXPECT_EQ(lentPatternMismatches(onScreen, all, 3), 0);
    widgets_test::saveScreenshot(onScreen, "video_widget_lent_xcb");
    // Qt's painting of the same frame (a grab renders the widget): the same pixels.
    const QImage painted = widget_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(lentPatternMismatches(painted, all, 3), 0);
    // Another frame after it, into another segment.
    presentPattern(4);
    EXPECT_EQ(lentPatternMismatches(widgets_test::grabWindowPixels(*widget_), all, 4), 0);
}

TEST_F(VideoWidgetLent, UnderAWidgetOfQtsTheFrameIsPaintedByQtAndTheWidgetStaysOnTop)
{
    if (!lentOnX()) {
        EXPECT_EQ(output_->lendFrame(320, 200), nullptr);
        return;
    }
    auto* label = new QLabel(widget_.get());
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(250, 10, 120));
    label->setPalette(palette);
    label->setGeometry(40, 30, 50, 20);
    label->show();
    QCoreApplication::processEvents();
    presentPattern(5);
    const qreal ratio = widget_->devicePixelRatioF();
    const QImage onScreen = widgets_test::grabWindowPixels(*widget_);
    ASSERT_FALSE(onScreen.isNull());
    const QPoint inLabel = QPoint(60, 40) * ratio;
    EXPECT_EQ(onScreen.pixel(inLabel) & 0xFFFFFF, qRgb(250, 10, 120) & 0xFFFFFF);
    EXPECT_EQ(lentPatternMismatches(onScreen, QRect(QPoint(150, 100) * ratio, QSize(40, 40)), 5), 0);
}

// A frame the X server put stands still (a paused stream sends no other): a window of its own that covered
// part of the widget goes away, and the widget shows the frame there again, not what Qt's backing store held
// before the put (black). The cover is a window of its own, as the live menu's list and the dialogs are.
TEST_F(VideoWidgetLent, AStillFrameIsShownAgainWhereAnotherWindowCoveredIt)
{
    if (!lentOnX()) {
        EXPECT_EQ(output_->lendFrame(320, 200), nullptr);
        return;
    }
    presentPattern(11);
    const QRect all(QPoint(0, 0), widget_->pixelSize());
    ASSERT_EQ(lentPatternMismatches(widgets_test::grabWindowPixels(*widget_), all, 11), 0);
    QWidget cover(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover.setAutoFillBackground(true);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, QColor(20, 200, 40));
    cover.setPalette(palette);
    cover.setGeometry(QRect(widget_->mapToGlobal(QPoint(0, 0)), QSize(150, 200)));
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    const int paintsBefore = widget_->framePaintCount();
    cover.hide();
    // Waits on what the window holds: the frame comes back once the expose was answered.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return lentPatternMismatches(widgets_test::grabWindowPixels(*widget_), all, 11) == 0; }, 10000))
        << lentPatternMismatches(widgets_test::grabWindowPixels(*widget_), all, 11) << " pixels differ";
    widgets_test::saveScreenshot(widgets_test::grabWindowPixels(*widget_), "video_widget_lent_uncovered");
    // No new frame was asked of the engine for it: the widget painted the one it kept.
    EXPECT_EQ(widget_->framePaintCount(), paintsBefore);
}

TEST_F(VideoWidgetLent, AShownSegmentIsNotLentAgainAndAllBusyMeansNone)
{
    if (!lentOnX()) {
        EXPECT_EQ(output_->lendFrame(320, 200), nullptr);
        return;
    }
    presentPattern(6);
    // The shown frame keeps its segment: the two others are lent, then none.
    std::vector<std::unique_ptr<ILentFrame>> held;
    std::set<const uint8_t*> memory;
    for (int i = 0; i < 2; ++i) {
        held.push_back(output_->lendFrame(320, 200));
        ASSERT_NE(held.back(), nullptr);
        memory.insert(held.back()->bitmap().plane(0));
    }
    EXPECT_EQ(memory.size(), 2u);
    EXPECT_EQ(output_->lendFrame(320, 200), nullptr);
    // What the window shows is still the shown frame's, untouched by the lent ones.
    for (const auto& frame : held) {
        fillLentPattern(frame->bitmap(), 99);
    }
    const QImage painted = widget_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(lentPatternMismatches(painted, QRect(0, 0, 320, 200), 6), 0);
    held.pop_back();
    std::unique_ptr<ILentFrame> again = output_->lendFrame(320, 200);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(memory.count(again->bitmap().plane(0)), 1u);
}

TEST_F(VideoWidgetLent, AWidgetDestroyedRightAfterAPutLeavesNoSegment)
{
    if (!lentOnX()) {
        EXPECT_EQ(output_->lendFrame(320, 200), nullptr);
        return;
    }
    presentPattern(7);
    ASSERT_GT(ownSegments(), 0);
    // Destroyed as soon as the put went out, without waiting for the server (the presenter's own test holds a
    // put outstanding with a server grab; Qt's window teardown here asks the server and would wait for it).
    std::unique_ptr<ILentFrame> frame = output_->lendFrame(320, 200);
    ASSERT_NE(frame, nullptr);
    fillLentPattern(frame->bitmap(), 8);
    const int before = widget_->framePaintCount();
    output_->presentLent(std::move(frame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->framePaintCount() > before; }, 10000));
    widget_.reset();
    output_.reset();
    // The server lets go of the segments as it takes in the presenter's goodbye; the kernel frees them then.
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(probe));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            std::free(xcb_get_input_focus_reply(probe, xcb_get_input_focus(probe), nullptr));
            return ownSegments() == 0;
        },
        10000));
    xcb_disconnect(probe);
}

TEST(VideoWidgetLentSwitch, WithTheSwitchOffNothingIsLent)
{
    widgets_test::WithApp app;
    vexor::test::ScopedEnv off("VEXOR_VIDEO_XSHM", "0");
    VideoWidget widget;
    widget.resize(100, 80);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    std::unique_ptr<WinGDIOutput> output = createWinGDIOutput(&widget);
    EXPECT_EQ(output->lendFrame(100, 80), nullptr);
}

}  // namespace
