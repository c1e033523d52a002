// The video widget's two frame formats: BGR24 frames are converted at the paint, RGB32 frames (the format
// of Qt's backing stores, which the render step scales into) reach the painter as they are, their memory
// and format unchanged, so the UI thread makes no pass over their pixels. Both show pixel-exact on the
// offscreen platform and on a real X server, at both device-pixel ratios.
#include "client/widgets/video/video_widget.h"

#include "common/media/bitmap/frame_slot.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "tests/widgets/widgets_test_support.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using vms_common::graphics::BGR24;
using vms_common::graphics::RGB32;
using vms_common::graphics::RyxBitmap;

QRgb formatsPatternPixel(int x, int y, int seed)
{
    return qRgb((x * 11 + seed) & 0xFF, (y * 3 + seed * 5) & 0xFF, ((x >> 3) * 7 + (y >> 3) * 13 + seed) & 0xFF);
}

void fillFormatsPattern(RyxBitmap& frame, int format, int width, int height, int seed)
{
    frame.setFormat(format);
    ASSERT_TRUE(frame.resize(width, height, false));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb rgb = formatsPatternPixel(x, y, seed);
            frame.setPixel(x, y, qRed(rgb), qGreen(rgb), qBlue(rgb));
        }
    }
}

int formatsMismatches(const QImage& image, QRect area, int seed)
{
    int wrong = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            wrong += (image.pixel(x, y) & 0xFFFFFF) != (formatsPatternPixel(x, y, seed) & 0xFFFFFF) ? 1 : 0;
        }
    }
    return wrong;
}

const char* formatName(int format)
{
    return format == RGB32 ? "RGB32" : "BGR24";
}

class VideoWidgetFormatsTest : public ::testing::TestWithParam<int>, protected widgets_test::WithApp {
protected:
    VideoWidgetFormatsTest()
    {
        widget_ = std::make_unique<VideoWidget>();
        widget_->resize(640, 480);
        widget_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget_.get()));
        output_ = createWinGDIOutput(widget_.get());
        scale_ = qRound(widget_->devicePixelRatioF());
    }

    int px(int length) const { return length * scale_; }

    // Hands the frame over from an engine-like thread and waits for the widget to paint it.
    void handOverFromThread(RyxBitmap& frame)
    {
        const int before = widget_->framePaintCount();
        std::thread engine([&] { output_->handOver(frame); });
        engine.join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->framePaintCount() > before; }, 5000));
    }

    std::unique_ptr<VideoWidget> widget_;
    std::unique_ptr<WinGDIOutput> output_;
    int scale_ = 1;
};

// A whole frame, then a smaller one with padded rows over it: each shows exactly where it lies, the rest
// keeps the first; then an expose of two parts paints the newest frame there only.
TEST_P(VideoWidgetFormatsTest, FramesShowPixelExactInTheirPartsOnly)
{
    const int format = GetParam();
    RyxBitmap whole;
    fillFormatsPattern(whole, format, px(640), px(480), 1);
    handOverFromThread(whole);
    QImage shown = widgets_test::grabWindowPixels(*widget_);
    EXPECT_EQ(0, formatsMismatches(shown, QRect(0, 0, px(640), px(480)), 1));
    widgets_test::saveScreenshot(shown, std::string("video_widget_") + formatName(format) + "_" +
                                            QGuiApplication::platformName().toStdString() + "_x" +
                                            std::to_string(scale_));

    RyxBitmap padded;
    padded.setAlign16(true);
    fillFormatsPattern(padded, format, px(637), px(479), 2);
    handOverFromThread(padded);
    shown = widgets_test::grabWindowPixels(*widget_);
    EXPECT_EQ(0, formatsMismatches(shown, QRect(0, 0, px(637), px(479)), 2));
    EXPECT_EQ(0, formatsMismatches(shown, QRect(px(637), 0, px(3), px(480)), 1));
    EXPECT_EQ(0, formatsMismatches(shown, QRect(0, px(479), px(640), px(1)), 1));

    RyxBitmap newest;
    fillFormatsPattern(newest, format, px(640), px(480), 3);
    output_->draw(newest);
    QCoreApplication::removePostedEvents(widget_.get(), QEvent::MetaCall);
    const QRegion exposed = QRegion(100, 50, 40, 30) + QRegion(300, 200, 200, 250);
    widget_->repaint(exposed);
    shown = widgets_test::grabWindowPixels(*widget_);
    int wrong = 0;
    for (int y = 0; y < px(479); ++y) {
        for (int x = 0; x < px(637); ++x) {
            const int seed = exposed.contains(QPoint(x / scale_, y / scale_)) ? 3 : 2;
            wrong += (shown.pixel(x, y) & 0xFFFFFF) != (formatsPatternPixel(x, y, seed) & 0xFFFFFF) ? 1 : 0;
        }
    }
    EXPECT_EQ(0, wrong);
}

// A frame larger than the widget is cut at its right and bottom edges, in both formats.
TEST_P(VideoWidgetFormatsTest, LargerFrameIsCut)
{
    RyxBitmap large;
    fillFormatsPattern(large, GetParam(), px(700), px(520), 4);
    handOverFromThread(large);
    EXPECT_EQ(0, formatsMismatches(widgets_test::grabWindowPixels(*widget_), QRect(0, 0, px(640), px(480)), 4));
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoWidgetFormatsTest, ::testing::Values(int(BGR24), int(RGB32)),
                         [](const ::testing::TestParamInfo<int>& info) { return formatName(info.param); });

// A paint device whose engine records the images it is given.
class FormatsRecordingEngine : public QPaintEngine {
public:
    struct Drawn {
        const uchar* bits;
        QImage::Format format;
        QRectF source;
    };

    FormatsRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++pixmaps; }
    void drawImage(const QRectF&, const QImage& image, const QRectF& source, Qt::ImageConversionFlags) override
    {
        images.push_back({image.constBits(), image.format(), source});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<Drawn> images;
    int pixmaps = 0;
};

class FormatsRecordingDevice : public QPaintDevice {
public:
    explicit FormatsRecordingDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine; }

    mutable FormatsRecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    QSize size_;
};

// The paint of an RGB32 frame hands the painter the frame's own memory in its own format: nothing on the
// UI thread converts or copies it before Qt's copy into the backing store. A BGR24 frame, for contrast,
// reaches the painter only converted.
TEST(VideoWidgetPaint, RgbThirtyTwoFrameReachesThePainterAsItIs)
{
    widgets_test::app();
    for (const int format : {int(RGB32), int(BGR24)}) {
        SCOPED_TRACE(formatName(format));
        VideoWidget widget;
        widget.resize(320, 240);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        std::unique_ptr<WinGDIOutput> output = createWinGDIOutput(&widget);
        const QSize pixels = widget.pixelSize();
        RyxBitmap frame;
        fillFormatsPattern(frame, format, pixels.width(), pixels.height(), 5);
        const uint8_t* memory = frame.plane(0);
        const int before = widget.framePaintCount();
        output->handOver(frame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget.framePaintCount() > before; }, 5000));

        FormatsRecordingDevice device(pixels);
        widget.render(&device);
        const std::vector<FormatsRecordingEngine::Drawn>& images = device.engine.images;
        ASSERT_FALSE(images.empty());
        bool asItIs = false;
        qreal area = 0;
        for (const FormatsRecordingEngine::Drawn& drawn : images) {
            asItIs = asItIs || (drawn.bits == memory && drawn.format == QImage::Format_RGB32);
            area += drawn.source.width() * drawn.source.height();
        }
        EXPECT_EQ(format == RGB32, asItIs);
        if (format == RGB32) {
            EXPECT_EQ(1u, images.size());
            EXPECT_EQ(qreal(pixels.width()) * pixels.height(), area);
        }
        EXPECT_EQ(0, device.engine.pixmaps);
    }
}

}  // namespace
