// The render step of a viewer's chain: one finished bitmap per display context (panel) from the
// frame's decoded picture, scaled by the context's fit mode, zoom and pan, or dewarped for fisheye
// cameras, with the on-screen bar, the frame's overlays and the privacy mask drawn over it
// (display_osd_render.cpp). A live camera without a picture gets the "No Image" screen, an audio-only
// panel its placeholder. The bitmaps are handed to the frame (addExtraBitmap) for the output step to
// present. A plain view whose overlays all draw on 32 bits is scaled by libswscale straight into RGB32, the
// format the window paints without converting (paintsIn32Bits); every other picture is BGR24.
//
// Geometry of the plain view (W x H output, sw x sh source): fit modes 0 and 1 keep the aspect ratio, 2
// stretches; the zoom enlarges the fitted picture, the pan (source pixels) chooses the visible region and
// is kept inside the source. The results (visible region, picture rectangle, output scale) are written
// back into the context for the panels.
//
// Threads: process runs on the task's strand. It takes the display-context list's shared lock, then each
// context's lock, shared to decide and exclusive to render; the panels change contexts under the same locks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/media/bitmap/bitmap_conversion.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/overlay_text.h"
#include "common/media_engine/dewarper_cache.h"
#include "common/media_engine/engine_resource.h"
#include "common/media_engine/lens_corrector.h"
#include "common/system/datetime/date_time.h"
#include "common/translator/translator_interface.h"

namespace vms_common::kova_core {
class TDeviceSettings;
}

namespace vms_common::kova_core_client {

class IOsmRenderer;
class TDisplayContextItem;

// The six status icons every display task shares, in this order: recording on, recording off, playback
// on, VCA on, live delayed on, audio on. Loaded once, read-only afterwards.
struct StatusIcons {
    static constexpr const char* fileNames[6] = {"icons/recording-on.bmp",    "icons/recording-off.bmp",
                                                 "icons/playback-on.bmp",     "icons/vca-on.bmp",
                                                 "icons/live-delayed-on.bmp", "icons/audio-on.bmp"};
    // Each file below the images folder; a file that does not load leaves its bitmap empty. The icons grow
    // with the screen as the bar's text does (FontSize::screenDpi): twice their size at 192 dots per inch.
    void load(const std::string& imagesDirectory);
    // The same at a whole scale (1: as the files hold them), each pixel repeated, so their lines stay sharp.
    void load(const std::string& imagesDirectory, int scale);
    // The icons' whole scale for a screen's dots per inch: 96 of them a step, rounded, at least 1.
    static int scaleForDpi(int dpi);

    std::array<graphics::RyxBitmap, 6> icons;
};

// The region of the source picture a render showed (source pixels, right and bottom exclusive).
struct DisplaySourceRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class DisplayTask : public ViewerTask {
public:
    // The display type of the dewarping panels.
    static constexpr int32_t dewarpingPanelType = 25;

    DisplayTask(std::shared_ptr<core::StrandExecutionContext> strand, const StatusIcons* statusIcons,
                std::unique_ptr<ITranslator> translator, DewarperCache::Clock dewarperClock = {});
    ~DisplayTask() override;

    void process(const std::shared_ptr<ViewerItem>& item) override;
    const char* taskName() const override { return "DisplayTask"; }

    // Renders one context into a pooled bitmap and hands it to the frame. The caller holds the context's
    // lock exclusively. An exception is logged and the bitmap goes back to its pool.
    void render(TProcessItemViewer& viewer, TDisplayContextItem& context);
    // The picture of an audio-only context: a black bitmap with the audio message and the on-screen bar,
    // handed to the frame like a rendered one.
    void placeholder(TProcessItemViewer& viewer, TDisplayContextItem& context);

    // The text of the on-screen bar for the context (the latency piece also takes a sample).
    std::string statusLine(TProcessItemViewer& viewer, TDisplayContextItem& context);

    // The on-screen-message renderer of the chain; without one the message boxes are not drawn.
    std::shared_ptr<IOsmRenderer> osmRenderer;
    // The lens and perspective corrector of the chain; without one no picture is corrected.
    std::shared_ptr<LensCorrector> corrector;
    // The client option "DeviceLatencyInterval" in milliseconds (0: 550); the chain builder keeps it
    // current, the render reads it every frame.
    std::atomic<int32_t> deviceLatencyInterval{550};
    // The current UTC time, taken at the start of each pass.
    kova::TDateTime renderTime;
    // The one text object of the task (font "Tahoma" at 8 points).
    graphics::TRyxBitmapText text;
    // The lines of the "No Image" screen.
    std::vector<std::string> lines;
    // x of the next status icon in the bar.
    int32_t iconX = 5;
    // Latency samples in milliseconds and how many the window keeps.
    std::vector<uint32_t> latencySamples;
    uint64_t maxLatencySamples = 1500;
    // The translated object class names the SVG overlays show.
    std::map<std::string, std::string> classNames;

    // Set by the chain builder from the "HighlightColor" option.
    int32_t highlightColor = 0;
    // Source size at the last scaling.
    double sourceWidth = 0;
    double sourceHeight = 0;
    // The shown source region and the output area the picture covers (a view into the output bitmap), both
    // of the context rendered last.
    DisplaySourceRect sourceRect;
    graphics::RyxBitmap picture{false};

    DewarperCache& dewarpers() { return dewarpers_; }
    // The status icons the on-screen bar draws; the bar joins the render step with the on-screen display.
    const StatusIcons* statusIcons() const { return statusIcons_; }

private:
    // Whether the render of a picture scales it straight into RGB32, the format the window paints as it is:
    // when everything drawn over it this frame draws on RGB32 (the plain view with the on-screen bar, its
    // icons, text and border). Dewarping, lens correction and the overlays of the 24-bit painters (regions,
    // the latency cross, process data, privacy mask, drawing objects, SVG, messages, grid) take BGR24.
    bool paintsIn32Bits(TProcessItemViewer& viewer, TDisplayContextItem& context);
    // Whether the camera's picture is corrected: a corrector, and a barrel distortion (coefficient below 0)
    // or perspective correction on.
    bool lensCorrected(kova_core::TDeviceSettings* device) const;
    // The on-screen bar's latency warning is due: on in the style, a live picture with a time, and its
    // age beyond the device latency interval.
    bool latencyExceeded(TProcessItemViewer& viewer, TDisplayContextItem& context) const;
    // A corrected camera has the shown picture corrected in place.
    void correctLens(TProcessItemViewer& viewer);
    // The view mode of the context into the output; false when nothing was drawn.
    bool drawView(TProcessItemViewer& viewer, TDisplayContextItem& context, graphics::RyxBitmap& output);
    bool drawPlain(TProcessItemViewer& viewer, TDisplayContextItem& context, const graphics::RyxBitmap& source,
                   graphics::RyxBitmap& output);
    bool drawDewarped(TProcessItemViewer& viewer, TDisplayContextItem& context, fish_eye::FisheyeDewarp& dewarper,
                      graphics::RyxBitmap& output);
    bool drawPanorama(TProcessItemViewer& viewer, TDisplayContextItem& context, fish_eye::FisheyeDewarp& dewarper,
                      graphics::RyxBitmap& output);
    // The source as BGR24 for the dewarpers: the decoded picture itself, or its conversion made once per pass.
    const graphics::RyxBitmap* packedSource(const graphics::RyxBitmap& source);
    void applyPrivacyMask(TProcessItemViewer& viewer, TDisplayContextItem& context);

    // The on-screen display and the frame overlays (display_osd_render.cpp).
    std::string translate(const char* context, const std::string& source) const;
    void setFontSize(int32_t points);
    int32_t barHeight() const;
    void drawBar(TProcessItemViewer& viewer, TDisplayContextItem& context, graphics::RyxBitmap& output);
    void drawOsd(TProcessItemViewer& viewer, TDisplayContextItem& context, graphics::RyxBitmap& output);
    void drawStatusIcons(TProcessItemViewer& viewer, TDisplayContextItem& context, graphics::RyxBitmap& output);
    void drawIconAt(size_t index, TDisplayContextItem& context, graphics::RyxBitmap& output);
    void drawTextLine(TProcessItemViewer& viewer, const std::string& line, int32_t x, int32_t y,
                      graphics::RyxBitmap& output);
    void drawRegions(TProcessItemViewer& viewer, TDisplayContextItem& context);
    void drawNoImage(TProcessItemViewer& viewer, graphics::RyxBitmap& output);
    void drawOverlays(TProcessItemViewer& viewer, TDisplayContextItem& context, graphics::RyxBitmap& output);
    void drawSvg(const std::string& markup);
    void drawMessages(TProcessItemViewer& viewer, TDisplayContextItem& context);
    void postLatencyState(TProcessItemViewer& viewer, TDisplayContextItem& context, const char* state);

    const StatusIcons* statusIcons_;  // Not owned; lives as long as the program.
    std::unique_ptr<ITranslator> translator_;
    DewarperCache dewarpers_;
    // The format the plain view scales into for the render under way (paintsIn32Bits).
    int32_t pictureFormat_ = graphics::BGR24;
    graphics::RyxBitmap convertedFrame_;
    graphics::FormatConverter converter_;
};

}  // namespace vms_common::kova_core_client
