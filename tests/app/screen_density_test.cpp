// Texts drawn into video frames keep their size on the screen at every scale: frames are drawn 1:1 in device
// pixels, so the start-up gives the frame texts the screen's device-pixel density. Run at QT_SCALE_FACTOR=1
// and 2 (app_osd_caption_scale_2_offscreen): the OSD bar of a panel and its caption cover the same part of
// the panel at both.
#include "client/app/app_startup.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/scaling/layout_scaler.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_osd.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/osd_style.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/platform/platform_display.h"
#include "common/translator/translator.h"
#include "tests/common/test_support.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using vms_common::graphics::RyxBitmap;
using vms_common::kova_core_client::DeviceViewerEngine;
using vms_common::kova_core_client::DisplayTask;
using vms_common::kova_core_client::StatusIcons;
using vms_common::kova_core_client::TDisplayContextItem;
using vms_common::kova_core_client::ViewerItem;
namespace osd = vms_common::kova_core_client::osd;

class DensityTestHandle : public vms_common::kova_core_types::IBitmapOutputHandle {
public:
    bool equals(const IBitmapOutputHandle* other) const override { return other == this; }
};

class DensityTestOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    void draw(const RyxBitmap&) override {}
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    DensityTestHandle handle_;
};

class ScreenDensity : public ::testing::Test {
protected:
    ScreenDensity() : app_(argc_, argv_) {}
    // The densities the case changes go back as they were.
    ~ScreenDensity() override
    {
        FontSize::setScreenDpi(savedDpi_);
        vexor::platform::setScreenLogicalDpiY(savedLogicalDpi_);
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    const int savedDpi_ = FontSize::screenDpi();
    const int savedLogicalDpi_ = vexor::platform::screenLogicalDpiY();
};

// Rows of the column, from the top, in the bar's blend of black over the frame's grey 100.
int densityBarRows(const RyxBitmap& shown, int x)
{
    const uint32_t bar = ((100 * 128) >> 8) * 0x010101u;
    int rows = 0;
    while (rows < shown.height() && shown.pixel(x, rows) == bar) {
        ++rows;
    }
    return rows;
}

// Rows of the bar that hold a pixel of the caption's white text.
int densityCaptionRows(const RyxBitmap& shown, int barRows)
{
    int rows = 0;
    for (int y = 0; y < barRows; ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) == 0xFFFFFFu) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// A panel of width x height device pixels of a camera named "Entrance gate", its frame grey 100, rendered by
// the task with the style the caller sets; the item holds the rendered bitmap.
struct DensityRendered {
    std::shared_ptr<ViewerItem> item;
    const RyxBitmap* shown = nullptr;
};

DensityRendered densityRender(DeviceViewerEngine& engine, DisplayTask& task, int width, int height,
                              const std::function<void(TDisplayContextItem&)>& style)
{
    engine.updateDeviceSettings([](vms_common::kova_core::TDeviceSettings& device) {
        device.CameraUid->setText("uid-7");
        device.CameraName->setText("Entrance gate");
    });
    task.renderTime = kova::TDateTime(46000.5);
    TDisplayContextItem* panel = nullptr;
    {
        std::unique_ptr<vms_common::kova_core_types::IBitmapOutput> output = std::make_unique<DensityTestOutput>();
        kova::TWriteLocker writer(*engine.displayContexts().lock);
        panel = engine.displayContexts().add(output, width, height);
    }
    osd::Style cleared = *panel->style;
    for (auto& [number, on] : cleared.indicators) {
        on = false;
    }
    panel->setStyle(cleared);
    style(*panel);
    DensityRendered rendered{engine.createItem()};
    RyxBitmap& picture = *rendered.item->resource->bitmap();
    picture.setFormat(vms_common::graphics::BGR24);
    picture.resize(width, height, false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.setPixel(x, y, 100, 100, 100);
        }
    }
    const char encoded = 1;
    rendered.item->resource->frameStream()->write(&encoded, 1);
    rendered.item->resource->setFrameTime(task.renderTime);
    rendered.item->resource->releaseExtraBitmaps();
    task.render(*rendered.item->resource, *panel);
    for (const auto& [target, bitmap] : rendered.item->resource->extraBitmaps()) {
        if (target == panel) {
            rendered.shown = bitmap.get();
        }
    }
    return rendered;
}

void densitySave(const RyxBitmap& shown, const QString& name, qreal ratio)
{
    const QImage image = bitmapToImage(shown);
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    const QString folder =
        QString::fromUtf8(binaryDir != nullptr ? binaryDir : ".") + QStringLiteral("/screenshots/vexor_app");
    QDir().mkpath(folder);
    const QString suffix = ratio != 1 ? QStringLiteral("_x%1").arg(ratio) : QString();
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + suffix + QStringLiteral(".png")));
}

TEST_F(ScreenDensity, ThePanelsOsdCaptionScalesWithTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const qreal ratio = screen->devicePixelRatio();
    applyScreenDensity(screen);
    const int deviceDpi = qRound(screen->logicalDotsPerInchY() * ratio);
    EXPECT_EQ(FontSize::screenDpi(), deviceDpi);
    EXPECT_EQ(vexor::platform::screenLogicalDpiY(), qRound(screen->logicalDotsPerInchY()));

    // A panel of 320 x 120 on the screen, its frame in device pixels as the panel asks for it; the bar on top
    // with the camera's name at 9 points.
    DeviceViewerEngine engine{"", 0, 1};
    StatusIcons icons;
    DisplayTask task{nullptr, &icons, std::make_unique<ryx::Translator>()};
    const int width = qRound(320 * ratio);
    const int height = qRound(120 * ratio);
    const DensityRendered rendered = densityRender(engine, task, width, height, [](TDisplayContextItem& panel) {
        osd::Style style = *panel.style;
        style.indicators[osd::TextDeviceName] = true;
        style.position = 1;
        style.backgroundColor = 0;
        style.fontColor = 0xFFFFFF;
        style.fontSize = 9;
        panel.setStyle(style);
        panel.viewerFlags = 8;
    });
    ASSERT_NE(rendered.shown, nullptr);
    const RyxBitmap* shown = rendered.shown;
    ASSERT_EQ(shown->width(), width);
    densitySave(*shown, QStringLiteral("osd_caption"), ratio);

    // 9 points at the device pixels' density, and a row above and below: 14 rows at 96 dpi, 26 at 192.
    const int barRows = densityBarRows(*shown, width - 4);
    EXPECT_EQ(barRows, 9 * deviceDpi / 72 + 2);
    // On the screen the bar keeps its logical height (within the rounding of the point size).
    EXPECT_NEAR(barRows / ratio, 14.0, 1.0);
    // The caption's glyphs grow with it: "Entrance gate" spans most of the bar's rows at every scale.
    const int captionRows = densityCaptionRows(*shown, barRows);
    EXPECT_GE(captionRows, barRows / 2) << "caption rows " << captionRows << " of " << barRows;
}

// The status icon at the start of the bar (a live camera's circle, a recording's triangle) grows with the
// screen as the caption beside it does: 16 pixels of the file at 96 dpi, each pixel doubled at 192, so on the
// screen it keeps its size beside the caption instead of shrinking to half.
TEST_F(ScreenDensity, TheStatusIconGrowsWithTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const qreal ratio = screen->devicePixelRatio();
    applyScreenDensity(screen);
    const int scale = qRound(ratio);
    EXPECT_EQ(StatusIcons::scaleForDpi(FontSize::screenDpi()), scale);

    StatusIcons icons;
    icons.load(vexor::test::dataDir() + "/../../resources/");
    StatusIcons plain;
    plain.load(vexor::test::dataDir() + "/../../resources/", 1);
    const RyxBitmap& circle = icons.icons[1];  // recording off: the live camera's circle
    const RyxBitmap& file = plain.icons[1];
    ASSERT_EQ(file.width(), 16);
    ASSERT_EQ(circle.width(), 16 * scale);
    ASSERT_EQ(circle.height(), 16 * scale);
    for (int y = 0; y < circle.height(); ++y) {
        for (int x = 0; x < circle.width(); ++x) {
            ASSERT_EQ(circle.pixel(x, y), file.pixel(x / scale, y / scale)) << x << "," << y;
        }
    }

    // Drawn into a live panel's bottom bar: the icon's rows are its grown height.
    DeviceViewerEngine engine{"", 0, 1};
    DisplayTask task{nullptr, &icons, std::make_unique<ryx::Translator>()};
    const int width = qRound(320 * ratio);
    const int height = qRound(120 * ratio);
    const DensityRendered rendered = densityRender(engine, task, width, height, [](TDisplayContextItem& panel) {
        osd::Style style = *panel.style;
        style.indicators[osd::IconRecord] = true;
        style.indicators[osd::TextDeviceName] = true;
        style.position = 2;
        style.backgroundColor = 0;
        style.fontColor = 0xFFFFFF;
        style.fontSize = 9;
        panel.setStyle(style);
        panel.viewerFlags = 8;
    });
    ASSERT_NE(rendered.shown, nullptr);
    densitySave(*rendered.shown, QStringLiteral("osd_status_icon"), ratio);
    // The icon's column at its middle: the rows that hold the file's own colours (not the bar's or the frame's).
    const int column = 5 + circle.width() / 2;
    int iconRows = 0;
    for (int y = 0; y < rendered.shown->height(); ++y) {
        const uint32_t pixel = rendered.shown->pixel(column, y);
        for (int row = 0; row < file.height(); ++row) {
            if (pixel == file.pixel(8, row) && pixel != 0xFFFFFFu) {
                ++iconRows;
                break;
            }
        }
    }
    EXPECT_GE(iconRows, 8 * scale) << "the icon's drawn rows grow with the screen";
    EXPECT_LE(iconRows, 16 * scale);
}

TEST_F(ScreenDensity, WithoutAScreenNothingChanges)
{
    const int savedDpi = FontSize::screenDpi();
    applyScreenDensity(nullptr);
    EXPECT_EQ(FontSize::screenDpi(), savedDpi);
}

}  // namespace
