// The video widget under the offscreen platform and, through the xvfb test entry, on a real X server (xcb):
// frames drawn from other threads are read back from the window system's copy of the window. The frames and
// the checks are in device pixels, so the same tests also run with QT_SCALE_FACTOR=2 (test entries of their
// own), where a 640 x 480 widget shows 1280 x 960 frame pixels 1:1.
#include "client/widgets/video/video_widget.h"

#include "common/media/bitmap/frame_slot.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "tests/fakes/fake_mouse_events.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vms_common::graphics::BGR24;
using vms_common::graphics::RyxBitmap;
using vms_common::graphics::YUV420P;

// A pattern where every pixel differs from its neighbours in both directions, so a shear or an offset shows.
QRgb videoPatternPixel(int x, int y, int seed)
{
    return qRgb((x * 7 + seed) & 0xFF, (y * 5 + seed * 3) & 0xFF, ((x >> 4) * 16 + (y >> 4) * 3 + seed) & 0xFF);
}

void fillVideoPattern(RyxBitmap& frame, int width, int height, int seed)
{
    ASSERT_TRUE(frame.resize(width, height, false));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb rgb = videoPatternPixel(x, y, seed);
            frame.setPixel(x, y, qRed(rgb), qGreen(rgb), qBlue(rgb));
        }
    }
}

// The window's pixels as the window system holds them (no repaint through the widget).
QImage grabVideoWindow(QWidget& widget)
{
    return widgets_test::grabWindowPixels(widget);
}

// Counts the pixels of the area that differ from the pattern.
int videoPatternMismatches(const QImage& image, QRect area, int seed)
{
    int wrong = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) != (videoPatternPixel(x, y, seed) & 0xFFFFFF)) {
                ++wrong;
            }
        }
    }
    return wrong;
}

class VideoWidgetTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    VideoWidgetTest()
    {
        widget_ = std::make_unique<VideoWidget>();
        widget_->setRepaintCallback([this] { ++callbacks_; });
        widget_->resize(640, 480);
        widget_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget_.get()));
        output_ = createWinGDIOutput(widget_.get());
        scale_ = qRound(widget_->devicePixelRatioF());
    }

    // Device pixels of a length of the widget.
    int px(int length) const { return length * scale_; }

    // Draws from an engine-like thread and waits for the widget to paint it.
    void drawFromThread(const RyxBitmap& frame)
    {
        const int before = widget_->framePaintCount();
        std::thread engine([&] { output_->draw(frame); });
        engine.join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->framePaintCount() > before; }, 5000));
    }

    std::unique_ptr<VideoWidget> widget_;
    std::unique_ptr<WinGDIOutput> output_;
    int callbacks_ = 0;
    int scale_ = 1;  // the widget's device-pixel ratio
};

TEST_F(VideoWidgetTest, FrameFromAnotherThreadShowsPixelExactAndUpright)
{
    RyxBitmap frame;
    fillVideoPattern(frame, px(640), px(480), 1);
    EXPECT_EQ(QSize(px(640), px(480)), widget_->pixelSize());
    drawFromThread(frame);
    const QImage shown = grabVideoWindow(*widget_);
    ASSERT_EQ(QSize(px(640), px(480)), shown.size());
    EXPECT_EQ(0, videoPatternMismatches(shown, QRect(0, 0, px(640), px(480)), 1));
    widgets_test::saveScreenshot(shown, "video_widget_" + QGuiApplication::platformName().toStdString() + "_x" +
                                            std::to_string(scale_));
}

TEST_F(VideoWidgetTest, SmallerFrameFillsTheTopLeftAndLeavesTheRest)
{
    RyxBitmap full;
    fillVideoPattern(full, px(640), px(480), 1);
    drawFromThread(full);
    RyxBitmap quarter;
    fillVideoPattern(quarter, px(320), px(240), 2);
    drawFromThread(quarter);
    const QImage shown = grabVideoWindow(*widget_);
    EXPECT_EQ(0, videoPatternMismatches(shown, QRect(0, 0, px(320), px(240)), 2));
    EXPECT_EQ(0, videoPatternMismatches(shown, QRect(px(320), 0, px(320), px(480)), 1));
    EXPECT_EQ(0, videoPatternMismatches(shown, QRect(0, px(240), px(320), px(240)), 1));
}

TEST_F(VideoWidgetTest, LargerFrameIsCutAtTheRightAndBottomEdges)
{
    RyxBitmap large;
    fillVideoPattern(large, px(700), px(520), 3);
    drawFromThread(large);
    EXPECT_EQ(0, videoPatternMismatches(grabVideoWindow(*widget_), QRect(0, 0, px(640), px(480)), 3));
    // Only the part that shows was copied into the slot.
    RyxBitmap held;
    ASSERT_TRUE(held.resize(px(640), px(480), false));
    EXPECT_TRUE(widget_->frameSlot().copyTo(held));
}

TEST_F(VideoWidgetTest, SixteenByteRowsAreNotSheared)
{
    RyxBitmap background;
    fillVideoPattern(background, px(640), px(480), 4);
    drawFromThread(background);
    RyxBitmap aligned;
    aligned.setAlign16(true);
    fillVideoPattern(aligned, px(637), px(479), 5);
    ASSERT_NE(px(637) * 3, aligned.stride(0));  // Padded: a copy by width x 3 would shear.
    drawFromThread(aligned);
    const QImage shown = grabVideoWindow(*widget_);
    EXPECT_EQ(0, videoPatternMismatches(shown, QRect(0, 0, px(637), px(479)), 5));
    EXPECT_EQ(0, videoPatternMismatches(shown, QRect(px(637), 0, px(3), px(480)), 4));
    EXPECT_EQ(0, videoPatternMismatches(shown, QRect(0, px(479), px(640), px(1)), 4));
}

// The panel's own window drawing publishes stretched: a frame of half the widget's size covers all of it,
// each of its pixels as a 2 x 2 block.
TEST_F(VideoWidgetTest, StretchedFrameCoversTheWholeWidget)
{
    RyxBitmap half;
    fillVideoPattern(half, px(320), px(240), 6);
    const int before = widget_->framePaintCount();
    std::thread panel([&] { EXPECT_TRUE(half.drawToWindow(widget_->frameSlot())); });
    panel.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->framePaintCount() > before; }, 5000));
    const QImage shown = grabVideoWindow(*widget_);
    int wrong = 0;
    for (int y = 0; y < px(480); ++y) {
        for (int x = 0; x < px(640); ++x) {
            wrong += (shown.pixel(x, y) & 0xFFFFFF) != (videoPatternPixel(x / 2, y / 2, 6) & 0xFFFFFF) ? 1 : 0;
        }
    }
    EXPECT_EQ(0, wrong);
}

// An expose paints the newest frame in its parts only, pixel-exact: a small part, and one taller than the
// rows the widget converts at a time.
TEST_F(VideoWidgetTest, ExposeShowsTheNewestFrameInItsPartsOnly)
{
    RyxBitmap first;
    fillVideoPattern(first, px(640), px(480), 7);
    drawFromThread(first);
    RyxBitmap second;
    fillVideoPattern(second, px(640), px(480), 8);
    output_->draw(second);
    // The frame's own repaint is dropped: only the expose paints.
    QCoreApplication::removePostedEvents(widget_.get(), QEvent::MetaCall);
    const QRegion exposed = QRegion(100, 50, 40, 30) + QRegion(300, 200, 200, 250);
    widget_->repaint(exposed);
    const QImage shown = grabVideoWindow(*widget_);
    int wrong = 0;
    for (int y = 0; y < px(480); ++y) {
        for (int x = 0; x < px(640); ++x) {
            const int seed = exposed.contains(QPoint(x / scale_, y / scale_)) ? 8 : 7;
            wrong += (shown.pixel(x, y) & 0xFFFFFF) != (videoPatternPixel(x, y, seed) & 0xFFFFFF) ? 1 : 0;
        }
    }
    EXPECT_EQ(0, wrong);
}

TEST_F(VideoWidgetTest, OtherFormatsAndEmptyFramesAreDropped)
{
    RyxBitmap yuv;
    yuv.setFormat(YUV420P);
    ASSERT_TRUE(yuv.resize(640, 480, false));
    RyxBitmap empty;
    const uint64_t before = widget_->frameSlot().publishedCount();
    output_->draw(yuv);
    output_->draw(empty);
    EXPECT_EQ(before, widget_->frameSlot().publishedCount());
}

TEST_F(VideoWidgetTest, DrawLeavesTheCallersFrameAsItWas)
{
    RyxBitmap frame;
    fillVideoPattern(frame, px(640), px(480), 13);
    const uint8_t* pixels = frame.plane(0);
    drawFromThread(frame);
    EXPECT_EQ(pixels, frame.plane(0));
    EXPECT_EQ(QSize(px(640), px(480)), QSize(frame.width(), frame.height()));
    for (const QPoint at : {QPoint(0, 0), QPoint(px(640) - 1, px(480) - 1), QPoint(321, 17)}) {
        EXPECT_EQ(videoPatternPixel(at.x(), at.y(), 13) & 0xFFFFFF, frame.pixel(at.x(), at.y())) << at.x();
    }
}

// Handed-over frames show exactly as drawn ones do, and the buffer the engine gets back is not the one on
// screen: rendering the next frame into it changes nothing the widget shows, even when it paints again.
TEST_F(VideoWidgetTest, HandOverShowsTheFrameAndGivesBackAnotherBuffer)
{
    struct HandOverCase {
        int width;
        int height;
        bool align16;
    };
    const HandOverCase cases[] = {{640, 480, false}, {637, 479, true}, {320, 240, false}};
    int seed = 100;
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.width);
        const int backgroundSeed = seed++;
        const int frameSeed = seed++;
        RyxBitmap background;
        fillVideoPattern(background, px(640), px(480), backgroundSeed);
        drawFromThread(background);
        RyxBitmap frame;
        frame.setAlign16(c.align16);
        const int width = px(c.width);
        const int height = px(c.height);
        fillVideoPattern(frame, width, height, frameSeed);
        const uint8_t* pixels = frame.plane(0);
        const int before = widget_->framePaintCount();
        std::thread engine([&] { output_->handOver(frame); });
        engine.join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->framePaintCount() > before; }, 5000));
        EXPECT_TRUE(frame.ownsMemory());
        EXPECT_NE(pixels, frame.plane(0));
        fillVideoPattern(frame, px(640), px(480), 60);  // The engine renders its next frame into what it got back.
        widget_->repaint(QRect(0, 0, c.width, c.height));
        const QImage shown = grabVideoWindow(*widget_);
        EXPECT_EQ(0, videoPatternMismatches(shown, QRect(0, 0, width, height), frameSeed));
        EXPECT_EQ(0, videoPatternMismatches(shown, QRect(width, 0, px(640) - width, px(480)), backgroundSeed));
        EXPECT_EQ(0, videoPatternMismatches(shown, QRect(0, height, width, px(480) - height), backgroundSeed));
    }
}

TEST_F(VideoWidgetTest, HandOverOfALargerFrameIsCutAndLeavesTheFrame)
{
    RyxBitmap large;
    fillVideoPattern(large, px(700), px(520), 16);
    const uint8_t* pixels = large.plane(0);
    const int before = widget_->framePaintCount();
    std::thread engine([&] { output_->handOver(large); });
    engine.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->framePaintCount() > before; }, 5000));
    EXPECT_EQ(0, videoPatternMismatches(grabVideoWindow(*widget_), QRect(0, 0, px(640), px(480)), 16));
    EXPECT_EQ(pixels, large.plane(0));
    EXPECT_EQ(videoPatternPixel(px(700) - 1, px(520) - 1, 16) & 0xFFFFFF, large.pixel(px(700) - 1, px(520) - 1));

    // A view and a frame for a widget that is gone are left alone too.
    std::vector<uint8_t> memory(64 * 48 * 3, 1);
    RyxBitmap view(memory.data(), 64, 48, 64 * 3, BGR24);
    output_->handOver(view);
    EXPECT_EQ(memory.data(), view.plane(0));
    widget_.reset();
    RyxBitmap frame;
    fillVideoPattern(frame, 64, 48, 17);
    pixels = frame.plane(0);
    output_->handOver(frame);
    EXPECT_EQ(pixels, frame.plane(0));
}

TEST_F(VideoWidgetTest, HandlesAreEqualForOneWidgetAndUnequalForTwo)
{
    EXPECT_EQ(widget_->winIdHandle(), widget_->winIdHandle());
    const auto second = createWinGDIOutput(widget_.get());
    EXPECT_EQ(output_->handle(), second->handle());
    EXPECT_TRUE(output_->handle()->equals(second->handle()));

    VideoWidget other;
    const auto otherOutput = createWinGDIOutput(&other);
    EXPECT_FALSE(output_->handle()->equals(otherOutput->handle()));
    EXPECT_FALSE(output_->handle()->equals(nullptr));

    struct ForeignHandle : vms_common::kova_core_types::IBitmapOutputHandle {
        bool equals(const IBitmapOutputHandle*) const override { return true; }
    } foreign;
    EXPECT_FALSE(output_->handle()->equals(&foreign));
}

TEST_F(VideoWidgetTest, ExposeAndUpdateRunTheCallbackFramesDoNot)
{
    EXPECT_GE(callbacks_, 1);  // The first show.
    const int afterShow = callbacks_;
    RyxBitmap frame;
    fillVideoPattern(frame, 640, 480, 6);
    for (int i = 0; i < 3; ++i) {
        drawFromThread(frame);
    }
    RyxBitmap quarter;
    fillVideoPattern(quarter, 320, 240, 7);
    drawFromThread(quarter);
    EXPECT_EQ(afterShow, callbacks_);

    widget_->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return callbacks_ > afterShow; }, 5000));
    const int afterUpdate = callbacks_;
    widget_->resize(600, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return callbacks_ > afterUpdate; }, 5000));
}

TEST_F(VideoWidgetTest, CallbackThatRedrawsDoesNotLoop)
{
    // The panel's callback has the viewer render again; the frame it draws must not call it back.
    RyxBitmap frame;
    fillVideoPattern(frame, 640, 480, 8);
    widget_->setRepaintCallback([&] {
        ++callbacks_;
        output_->draw(frame);
    });
    callbacks_ = 0;
    widget_->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return callbacks_ == 1 && widget_->framePaintCount() > 0; }, 5000));
    const int paints = widget_->framePaintCount();
    QTest::qWait(50);  // Would be enough for a loop to run many rounds.
    EXPECT_EQ(1, callbacks_);
    EXPECT_EQ(paints, widget_->framePaintCount());
}

TEST_F(VideoWidgetTest, AFastStreamQueuesOneRepaintAndShowsTheNewest)
{
    RyxBitmap frame;
    const int before = widget_->framePaintCount();
    std::thread engine([&] {
        for (int seed = 20; seed < 50; ++seed) {
            fillVideoPattern(frame, px(640), px(480), seed);
            output_->draw(frame);
        }
    });
    engine.join();
    QApplication::processEvents();
    EXPECT_EQ(before + 1, widget_->framePaintCount());
    EXPECT_EQ(0, videoPatternMismatches(grabVideoWindow(*widget_), QRect(0, 0, px(640), px(480)), 49));
}

TEST_F(VideoWidgetTest, HiddenWidgetKeepsTakingFrames)
{
    RyxBitmap frame;
    fillVideoPattern(frame, px(640), px(480), 9);
    widget_->hide();
    output_->draw(frame);
    QApplication::processEvents();
    const int beforeShow = callbacks_;
    widget_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget_.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return callbacks_ > beforeShow; }, 5000));  // The expose paint.
    // The pending mark was cleared while hidden, so the next frame queues its repaint.
    fillVideoPattern(frame, px(640), px(480), 10);
    drawFromThread(frame);
    EXPECT_EQ(0, videoPatternMismatches(grabVideoWindow(*widget_), QRect(0, 0, px(640), px(480)), 10));
}

TEST_F(VideoWidgetTest, OutputOfADestroyedWidgetDropsItsFrames)
{
    const auto* handle = output_->handle();
    widget_.reset();
    RyxBitmap frame;
    fillVideoPattern(frame, 64, 48, 11);
    output_->draw(frame);
    QApplication::processEvents();
    EXPECT_EQ(handle, output_->handle());
    EXPECT_TRUE(handle->equals(handle));
}

TEST_F(VideoWidgetTest, OutputForAnotherWidgetDrawsNothing)
{
    QWidget plain;
    const auto output = createWinGDIOutput(&plain);
    ASSERT_NE(nullptr, output->handle());
    RyxBitmap frame;
    fillVideoPattern(frame, 8, 8, 12);
    output->draw(frame);
    const auto none = createWinGDIOutput(nullptr);
    ASSERT_NE(nullptr, none->handle());
    none->draw(frame);
}

// Video widgets are painted by Qt into their window's surface: none becomes a native window, neither when
// shown nor when an output is made for it or for another widget.
TEST_F(VideoWidgetTest, ChildWidgetsStayWithoutANativeWindowOfTheirOwn)
{
    QWidget window;
    window.resize(400, 300);
    auto* video = new VideoWidget(&window);
    video->setGeometry(0, 0, 200, 150);
    auto* plain = new QWidget(&window);
    plain->setGeometry(200, 0, 200, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto videoOutput = createWinGDIOutput(video);
    const auto plainOutput = createWinGDIOutput(plain);
    ASSERT_NE(nullptr, plainOutput->handle());
    EXPECT_FALSE(plainOutput->handle()->equals(videoOutput->handle()));
    for (const QWidget* child : {static_cast<const QWidget*>(video), static_cast<const QWidget*>(plain)}) {
        EXPECT_FALSE(child->testAttribute(Qt::WA_NativeWindow)) << child->metaObject()->className();
        EXPECT_EQ(child->internalWinId(), WId(0)) << child->metaObject()->className();
        EXPECT_EQ(child->windowHandle(), nullptr) << child->metaObject()->className();
    }
    // Frames still reach the child widget.
    RyxBitmap frame;
    fillVideoPattern(frame, 64, 48, 21);
    const int before = video->framePaintCount();
    videoOutput->draw(frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->framePaintCount() > before; }, 5000));
    EXPECT_EQ(videoPatternMismatches(grabVideoWindow(*video), QRect(0, 0, 64, 48), 21), 0);
}

// Child widgets at their places in one window: each shows its own frame where it is (the frame written
// into the window's surface at the widget's offset), and the window's pixels around it stay as they were.
TEST_F(VideoWidgetTest, ChildrenAtOffsetsShowTheirFramesInPlaceAndNothingAround)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    window.setPalette(palette);
    window.resize(400, 300);
    struct Child {
        QRect geometry;
        int seed;
        VideoWidget* video = nullptr;
        std::unique_ptr<WinGDIOutput> output;
    } children[] = {{QRect(37, 23, 120, 90), 31}, {QRect(201, 150, 150, 101), 32}};
    for (Child& child : children) {
        child.video = new VideoWidget(&window);
        child.video->setGeometry(child.geometry);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (Child& child : children) {
        child.output = createWinGDIOutput(child.video);
        RyxBitmap frame;
        const QSize pixels = child.video->pixelSize();
        fillVideoPattern(frame, pixels.width(), pixels.height(), child.seed);
        const int before = child.video->framePaintCount();
        child.output->draw(frame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return child.video->framePaintCount() > before; }, 5000));
    }
    const QImage whole = grabVideoWindow(window);
    ASSERT_FALSE(whole.isNull());
    for (const Child& child : children) {
        SCOPED_TRACE(child.seed);
        EXPECT_EQ(videoPatternMismatches(grabVideoWindow(*child.video), QRect(QPoint(0, 0), child.video->pixelSize()),
                                         child.seed),
                  0);
        // One device pixel outside each edge of the widget: the window's colour.
        const QRect area(child.geometry.topLeft() * px(1), child.geometry.size() * px(1));
        for (const QPoint& outside : {QPoint(area.left() - 1, area.top()), QPoint(area.right() + 1, area.bottom()),
                                      QPoint(area.left(), area.top() - 1), QPoint(area.right(), area.bottom() + 1)}) {
            EXPECT_EQ(whole.pixel(outside) & 0xFFFFFF, qRgb(10, 200, 30) & 0xFFFFFF)
                << outside.x() << "," << outside.y();
        }
    }
}

class VideoMouseTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    // Counts the presses that reach the parent, which the widget's default handling passes on.
    class PressCounter : public QWidget {
    public:
        int presses = 0;

    protected:
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    };
};

TEST_F(VideoMouseTest, HandlerTakesTheEventsUntilCleared)
{
    PressCounter parent;
    parent.resize(200, 100);
    auto* video = new VideoWidget(&parent);
    video->setGeometry(0, 0, 200, 100);
    vexor::fakes::FakeMouseEvents handler;
    video->setMouseHandler(&handler);

    widgets_test::press(video, QPoint(10, 20));
    widgets_test::move(video, QPoint(11, 21), Qt::LeftButton);
    widgets_test::release(video, QPoint(11, 21));
    widgets_test::doubleClick(video, QPoint(12, 22));
    ASSERT_EQ(4u, handler.seen.size());
    const QEvent::Type order[] = {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(order[i], handler.seen[i].type) << i;
    }
    EXPECT_EQ(QPointF(10, 20), handler.seen[0].position);
    EXPECT_EQ(0, parent.presses);

    video->setMouseHandler(nullptr);
    widgets_test::press(video, QPoint(10, 20));
    EXPECT_EQ(4u, handler.seen.size());
    EXPECT_EQ(1, parent.presses);
}

// Engine threads keep drawing while the UI thread paints, resizes and destroys the widgets (run under the
// thread and address sanitizers).
TEST(VideoWidgetThreads, DrawingWhileWidgetsArePaintedResizedAndDestroyed)
{
    widgets_test::app();
    constexpr int kWidgets = 4;
    std::vector<std::unique_ptr<VideoWidget>> widgets;
    std::vector<std::unique_ptr<WinGDIOutput>> outputs;
    for (int i = 0; i < kWidgets; ++i) {
        widgets.push_back(std::make_unique<VideoWidget>());
        widgets.back()->resize(160 + i * 8, 120);
        widgets.back()->show();
        outputs.push_back(createWinGDIOutput(widgets.back().get()));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> drawn{0};
    std::vector<std::thread> engines;
    for (int i = 0; i < kWidgets; ++i) {
        engines.emplace_back([&, i] {
            RyxBitmap frame;
            int round = 0;
            while (!stop.load()) {
                fillVideoPattern(frame, 120 + (round % 3) * 40, 90 + (round % 2) * 60, round);
                // Half the engines hand their frames over, the others have them copied.
                if (i % 2) {
                    outputs[i]->handOver(frame);
                } else {
                    outputs[i]->draw(frame);
                }
                ++round;
                ++drawn;
            }
        });
    }
    const auto drawnAtLeast = [&](int count) { return QTest::qWaitFor([&] { return drawn.load() >= count; }, 10000); };
    for (int step = 0; step < 40; ++step) {
        ASSERT_TRUE(drawnAtLeast(step * 8));
        for (int i = 0; i < kWidgets; ++i) {
            if (widgets[i]) {
                widgets[i]->resize(120 + (step % 5) * 20, 100 + (step % 3) * 20);
                widgets[i]->update();
            }
        }
        QApplication::processEvents();
        if (step % 10 == 9) {
            widgets[step / 10].reset();  // Destroyed while its engine keeps drawing.
        }
    }
    ASSERT_TRUE(drawnAtLeast(400));
    stop = true;
    for (auto& engine : engines) {
        engine.join();
    }
    QApplication::processEvents();
    for (const auto& output : outputs) {
        EXPECT_NE(nullptr, output->handle());
    }
}

}  // namespace

namespace {

// Counts the paint events of every widget but the one left out.
class VideoPaintCounter : public QObject {
public:
    explicit VideoPaintCounter(const QWidget* leftOut) : leftOut_(leftOut) { qApp->installEventFilter(this); }
    ~VideoPaintCounter() override { qApp->removeEventFilter(this); }
    VideoPaintCounter(const VideoPaintCounter&) = delete;
    VideoPaintCounter& operator=(const VideoPaintCounter&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched != leftOut_ && watched->isWidgetType()) {
            names.push_back(watched->objectName().toStdString() + ":" + watched->metaObject()->className());
        }
        return false;
    }
    std::vector<std::string> names;

private:
    const QWidget* leftOut_;
};

}  // namespace

// A live panel's frame repaints paint the video widget alone, and a label shown over the picture on top of
// it: not the window, the scroll area or the panel around it (each would paint its background under the
// whole picture at every frame), also under a style sheet whose rule draws a box for every widget (its
// polish takes the opaque mark from the widgets it styles).
TEST(VideoWidgetInLayout, FrameRepaintsPaintNoOtherWidget)
{
    widgets_test::WithApp app;
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "a label over the picture" : "no label");
        QWidget window;
        window.setObjectName("window");
        window.setStyleSheet(QStringLiteral("QWidget { border: 0px solid black; }"));
        window.resize(660, 520);
        auto* outer = new QVBoxLayout(&window);
        auto* scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        outer->addWidget(scroll);
        auto* content = new QWidget;
        content->setObjectName("content");
        auto* grid = new QVBoxLayout(content);
        auto* panel = new QWidget(content);
        panel->setObjectName("panel");
        panel->setAutoFillBackground(true);
        grid->addWidget(panel);
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(1, 1, 1, 1);
        auto* video = new VideoWidget(panel);
        column->addWidget(video);
        scroll->setWidget(content);
        QLabel* label = nullptr;
        if (overlay) {
            label = new QLabel(QStringLiteral("Camera 1"), panel);
            label->setObjectName("label");
            label->setGeometry(10, 10, 120, 20);
            label->raise();
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        std::unique_ptr<WinGDIOutput> output = createWinGDIOutput(video);
        RyxBitmap frame;
        const QSize pixels = video->pixelSize();
        fillVideoPattern(frame, pixels.width(), pixels.height(), 1);
        output->draw(frame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return video->framePaintCount() > 0; }, 5000));
        QApplication::processEvents();

        VideoPaintCounter counter(video);
        for (int seed = 2; seed < 12; ++seed) {
            const int before = video->framePaintCount();
            fillVideoPattern(frame, pixels.width(), pixels.height(), seed);
            output->draw(frame);
            ASSERT_TRUE(QTest::qWaitFor([&] { return video->framePaintCount() > before; }, 5000));
        }
        std::string painted;
        for (const std::string& name : counter.names) {
            if (name.rfind("label:", 0) != 0) {
                painted += name + " ";
            }
        }
        EXPECT_EQ(painted, "");
    }
}
