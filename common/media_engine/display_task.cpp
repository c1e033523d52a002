/*
 * Each display context whose stream matches the frame gets its own picture, and everything here
 * serves that one pass. process checks whether the frame is to be rendered and walks the contexts
 * under their locks; render picks the pixel format and the target bitmap, and drawView hands over
 * to the plain, dewarped or panorama drawing. Those leave behind picture, a view into the target,
 * and sourceRect, which the lens correction, the overlays and the privacy mask then work from.
 * Hence the order: view first, correction second, overlays last. This state belongs to the context
 * rendered last, while convertedFrame_ is shared by the contexts of one pass and freed at its end.
 */
#include "common/media_engine/display_task.h"

#include "common/base/scaling/layout_scaler.h"
#include "common/base/threads/thread_locks.h"
#include "common/media/bitmap/bitmap_scale.h"
#include "common/media/dewarp/fisheye_dewarp.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/overlay/privacy_mask.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/engine_texts.h"
#include "common/media_engine/osd_style.h"
#include "common/media_engine/process_data_viewers.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/media_engine/reported_ptz_position.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/devices/device_settings.h"
#include "common/model/functions/model_functions.h"
#include "common/system/logger/logger.h"
#include "common/translator/translator_interface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>

namespace vms_common::kova_core_client {

using graphics::RyxBitmap;

namespace {

// The display type of a live viewer.
constexpr uint32_t displayLiveType = 1;
// The display type of a flashback viewer, whose rendered pictures are presented again later.
constexpr uint32_t displayFlashbackType = 12;

// A pan from the panel that is not a number starts again at the origin.
double displayFinite(double value)
{
    // Infinities become 0 as well. The check has to come before std::clamp, which returns a NaN
    // unchanged, and before the casts to int32_t, which are undefined for such values.
    return std::isfinite(value) ? value : 0.0;
}

// The first blur entry in the order of the process data, or null when the frame has none. Later
// blur entries are ignored, so the mask that is drawn and the mask whose presence is tested are
// the same one.
std::shared_ptr<kova_core::BlurProcessData> displayFirstBlur(const TProcessItemViewer& viewer)
{
    for (const std::shared_ptr<kova_core::TProcessData>& data : viewer.processData()) {
        if (auto blur = std::dynamic_pointer_cast<kova_core::BlurProcessData>(data)) {
            return blur;
        }
    }
    return {};
}

}  // namespace

void StatusIcons::load(const std::string& imagesDirectory)
{
    load(imagesDirectory, scaleForDpi(FontSize::screenDpi()));
}

int StatusIcons::scaleForDpi(int dpi)
{
    // Integer division with half a step added: 96 gives 144 / 96 = 1, 143 still gives 191 / 96 =
    // 1, and 144 gives 192 / 96 = 2. A reading of 0 is lifted to 1, and very dense screens stop at
    // 8.
    return std::clamp((dpi + 48) / 96, 1, 8);
}

void StatusIcons::load(const std::string& imagesDirectory, int scale)
{
    for (size_t i = 0; i < icons.size(); ++i) {
        graphics::RyxBitmap& icon = icons[i];
        // The enlargement copies three bytes per pixel, so an icon in another format keeps the
        // size of its file. A failed load moves on to the next icon instead of ending the loop.
        if (!icon.loadBmp(imagesDirectory + fileNames[i]) || scale <= 1 || icon.format() != graphics::BGR24) {
            continue;
        }
        graphics::RyxBitmap grown;
        // When the larger bitmap cannot be had, the icon stays as loaded, only small.
        if (!grown.resize(icon.width() * scale, icon.height() * scale, false)) {
            continue;
        }
        // Rows keep the file's order (the lowest first), which the drawing expects.
        for (int y = 0; y < grown.height(); ++y) {
            // The division repeats rows: at scale 2, rows 4 and 5 both read file row 2. The two
            // strides differ, so each bitmap is stepped through with its own.
            const uint8_t* from = icon.plane(0) + static_cast<ptrdiff_t>(y / scale) * icon.stride(0);
            uint8_t* to = grown.plane(0) + static_cast<ptrdiff_t>(y) * grown.stride(0);
            for (int x = 0; x < grown.width(); ++x) {
                std::memcpy(to + 3 * x, from + 3 * (x / scale), 3);
            }
        }
        icon.swap(grown);
    }
}

DisplayTask::DisplayTask(std::shared_ptr<core::StrandExecutionContext> strand, const StatusIcons* statusIcons,
                         std::unique_ptr<ITranslator> translator, DewarperCache::Clock dewarperClock)
    : ViewerTask(std::move(strand)), statusIcons_(statusIcons), translator_(std::move(translator)),
      dewarpers_(std::move(dewarperClock))
{
    text.font().name = "Tahoma";
    text.font().size.setPointSize(8);
    // The untranslated name is the key and its translation the value. The loop needs translator_,
    // which the initializer list has already set.
    for (const char* name : {"person", "bicycle", "car", "motorbike", "bus", "train", "truck", "boat", "backpack",
                             "handbag", "suitcase", "laptop", "cell phone"}) {
        classNames[name] = translate("Dorsk", name);
    }
}

DisplayTask::~DisplayTask() = default;

void DisplayTask::process(const std::shared_ptr<ViewerItem>& item)
{
    TProcessItemViewer& viewer = *item->resource;
    if (viewer.stopRequested()) {
        // The viewer is being deleted and waits for every item: nothing more is rendered for it. What was
        // rendered before the stop is still presented by the output step.
        item->result = -1;
        return;
    }
    // With a display flag of 0 the item passes through unrendered, its result untouched.
    if (viewer.displayFlag() != 0) {
        try {
            renderTime = kova::TDateTime::nowUtc();
            kova_core::TDeviceSettings* device = viewer.device();
            // smoothingSkip is asked only when the camera has smoothing switched on. The return
            // leaves the result as it was, so a dropped frame does not count as a failure.
            if (device != nullptr && device->VideoSmoothing->getValue() && viewer.smoothingSkip()) {
                // The output step drops this frame as well.
                return;
            }
            TDisplayContextList* contexts = viewer.displayContexts();
            if (contexts != nullptr) {
                const graphics::TVideoDataStream* encoded = viewer.frameStream();
                // The need for a blur belongs to the frame, so it is worked out once, before the
                // contexts are walked. It holds only for a frame that carries encoded data.
                const bool needsBlur = encoded != nullptr && encoded->size() > 0 && encoded->isBlurRequired();
                const bool hasBlur = needsBlur && displayFirstBlur(viewer) != nullptr;
                // Held shared until the loop ends, so the list cannot change under the iteration
                // by anyone who takes this lock exclusively.
                kova::TReadLocker listReader(*contexts->lock);
                for (TDisplayContextItem* context : *contexts) {
                    {
                        // The inner block exists to end this shared lock before the exclusive one
                        // is requested on the same lock. A continue releases it as well.
                        kova::TReadLocker reader(*context->lock);
                        // An index of -1 accepts a frame of any stream. A context bound to stream
                        // 1 skips a frame of stream 0 and is handed no bitmap for it. A frame
                        // without a stream record is not filtered at all.
                        if (viewer.streamRecord() && context->streamIndex != -1 &&
                            context->streamIndex != viewer.streamRecord()->index) {
                            continue;
                        }
                        // Never shown unmasked: the context keeps its previous picture until the mask is there.
                        if ((context->viewerFlags & 32) != 0 && needsBlur && !hasBlur) {
                            continue;
                        }
                    }
                    kova::TWriteLocker writer(*context->lock);
                    if (context->audioOnly) {
                        placeholder(viewer, *context);
                    } else {
                        render(viewer, *context);
                    }
                }
            }
        } catch (const std::exception& error) {
            // render catches its own standard exceptions, so what arrives here comes from the
            // checks, the locks or placeholder. The loop is over by then: contexts already
            // rendered keep their bitmaps, the remaining ones get none.
            logger::Logger::instance().errorf(engine_texts::failedWithException, "process", error.what());
            item->result = -1;
        }
    }
    // packedSource reuses this bitmap as long as its width is not 0, so without the release the
    // next frame would be dewarped from this frame's pixels. A caught exception gets here too, and
    // the two early returns leave before anything has been converted.
    convertedFrame_.freeData();
}

void DisplayTask::render(TProcessItemViewer& viewer, TDisplayContextItem& context)
{
    kova_core::PooledBitmap output = kova_core::TProcessItem::acquireBitmap();
    try {
        // hasBitmap comes first because bitmap() is dereferenced right after it.
        const bool hasPicture = viewer.hasBitmap() && viewer.bitmap()->width() > 0;
        std::unique_ptr<kova_core_types::ILentFrame> lent;
        if (hasPicture) {
            // Must be settled before a frame is lent and before drawPlain runs: the first depends
            // on it, and the second sizes its pixels by it.
            pictureFormat_ = paintsIn32Bits(viewer, context) ? graphics::RGB32 : graphics::BGR24;
            // A window that shows 32-bit pictures straight from memory of its own lends it: the picture is
            // scaled there and never copied again. Flashback pictures are shown again later: they stay ours.
            if (pictureFormat_ == graphics::RGB32 && context.output && viewer.displayType() != displayFlashbackType) {
                lent = context.output->lendFrame(context.width, context.height);
            }
            // Without a loan, whether none was asked for or none was given, the pooled bitmap is
            // the target. The code below does not need to know which of the two it draws on.
            RyxBitmap& target = lent ? lent->bitmap() : *output;
            const bool drawn = drawView(viewer, context, target);
            // Runs between the view and the overlays so that the bar, text and outlines are not
            // bent along with the camera's picture.
            correctLens(viewer);
            if (drawn) {
                drawOverlays(viewer, context, target);
            } else {
                // Given back undrawn, so that the window is not handed memory holding no picture
                // of this frame.
                lent.reset();
            }
        } else if ((viewer.frameStream() == nullptr || viewer.frameStream()->size() == 0) &&
                   kova_core_types::isLiveDisplayType(viewer.displayType())) {
            // A live camera without a picture: a black panel that says which camera it is.
            output->setFormat(graphics::BGR24);
            if (output->resize(context.width, context.height, false)) {
                output->clear();
                drawNoImage(viewer, *output);
            }
        }
        // Reached whether or not something was drawn. When a lent frame follows, the picture is in
        // that one and this pooled bitmap was not drawn on.
        viewer.addExtraBitmap(&context, std::move(output));
        if (lent) {
            viewer.addLentFrame(&context, std::move(lent));
        }
    } catch (const std::exception& error) {
        logger::Logger::instance().errorf(engine_texts::failedWithException, "render", error.what());
    }
}

bool DisplayTask::lensCorrected(kova_core::TDeviceSettings* device) const
{
    return corrector && device != nullptr &&
           (device->DistortionCoefficient->getValue() < 0 || device->PerspectiveCorrectionEnabled->getValue());
}

// Each return of false stands for something that paints on BGR24 only. An overlay added to the
// render step that cannot draw on four-byte pixels needs its own test here, or it will meet an
// RGB32 picture.
bool DisplayTask::paintsIn32Bits(TProcessItemViewer& viewer, TDisplayContextItem& context)
{
    kova_core::TDeviceSettings* device = viewer.device();
    if (device != nullptr && (device->DewarpingEnabled->getValue() || lensCorrected(device))) {
        return false;
    }
    // Not tied to a viewer flag, unlike most tests below: the mere presence of this data selects
    // BGR24.
    if (viewer.auxiliaryData().size() > 0) {
        return false;
    }
    // As tested below, bit 1 goes with the blob data, 2 with the SVG, 4 with the drawing objects,
    // 8 with the on-screen bar, 16 with the process data viewers and 32 with the privacy mask.
    // Data whose bit is clear does not cost the context its 32-bit picture.
    const int32_t flags = context.viewerFlags;
    if ((flags & 16) != 0) {
        for (const std::shared_ptr<kova_core::TProcessData>& data : viewer.processData()) {
            if (dynamic_cast<TProcessDataViewer*>(data.get()) != nullptr) {
                return false;
            }
        }
    }
    if ((flags & 32) != 0 && displayFirstBlur(viewer) != nullptr) {
        return false;
    }
    if ((flags & 4) != 0) {
        // The overlay objects have a lock of their own; the one held on the context does not stand
        // in for it.
        kova::TReadLocker reader(*context.overlayObjects.lock);
        if (context.overlayObjects.Count() > 0 || context.drawCallback) {
            return false;
        }
    }
    if (((flags & 1) != 0 && viewer.vcaBlobData()) || ((flags & 2) != 0 && viewer.svgData())) {
        return false;
    }
    if (osmRenderer && context.osm && context.osm->enabled) {
        return false;
    }
    if ((flags & 8) != 0 && context.style->enabled) {
        // The bar, its icons, text and the border draw on both formats; a hovered region's outline and the
        // latency warning's cross are drawn by the 24-bit painter.
        if (device != nullptr && device->RegionCount->getValue() > 0 && !context.regions.empty()) {
            return false;
        }
        if (context.style->borderWidth > 0 && latencyExceeded(viewer, context)) {
            return false;
        }
    }
    return true;
}

void DisplayTask::correctLens(TProcessItemViewer& viewer)
{
    kova_core::TDeviceSettings* device = viewer.device();
    if (!lensCorrected(device) || picture.width() <= 0 || picture.height() <= 0) {
        return;
    }
    LensCorrectionSettings settings;
    settings.serverId = viewer.serverId();
    settings.deviceId = viewer.deviceId();
    settings.distortionCoefficient = device->DistortionCoefficient->getValue();
    settings.perspectiveEnabled = device->PerspectiveCorrectionEnabled->getValue();
    // X and Y alternate, so corner i sits at entries 2 * i and 2 * i + 1: for i = 2 these are
    // entries 4 and 5, X3 and Y3.
    const param::TKVParamFloat* const corners[8] = {device->PerspectiveCorrectionX1, device->PerspectiveCorrectionY1,
                                                    device->PerspectiveCorrectionX2, device->PerspectiveCorrectionY2,
                                                    device->PerspectiveCorrectionX3, device->PerspectiveCorrectionY3,
                                                    device->PerspectiveCorrectionX4, device->PerspectiveCorrectionY4};
    for (int i = 0; i < 4; ++i) {
        settings.cornerX[i] = corners[2 * i]->getValue();
        settings.cornerY[i] = corners[2 * i + 1]->getValue();
    }
    settings.zoom = device->PerspectiveCorrectionZoom->getValue();
    settings.frameWidth = device->PerspectiveCorrectionFrameWidth->getValue();
    settings.frameHeight = device->PerspectiveCorrectionFrameHeight->getValue();
    // Works through the view, so the pixels of the output itself change. They are BGR24 here,
    // since paintsIn32Bits turns down every picture for which lensCorrected holds.
    corrector->correct(picture, settings);
}

bool DisplayTask::drawView(TProcessItemViewer& viewer, TDisplayContextItem& context, RyxBitmap& output)
{
    const RyxBitmap& source = *viewer.bitmap();
    kova_core::TDeviceSettings* device = viewer.device();
    if (device == nullptr || !device->DewarpingEnabled->getValue()) {
        return drawPlain(viewer, context, source, output);
    }
    fish_eye::FisheyeDewarp* dewarper =
        dewarpers_.getDewarper(viewer.serverId(), viewer.deviceId(), device->DewarpingAlgorithm->getText(),
                               context.width, context.height, context.dewarpType);
    // Reported as not drawn, so render leaves the overlays out too.
    if (dewarper == nullptr) {
        return false;
    }
    // Written on every render, so a changed camera setting takes effect with the next frame
    // without a new dewarper being asked for.
    dewarper->lensType = device->DewarpingLensType->getText();
    dewarper->location = fish_eye::dewarpLocationCode(device->DewarpingLocation->getText());
    dewarper->centerOffsetX = device->DewarpingCenterOffsetX->getValue();
    dewarper->centerOffsetY = device->DewarpingCenterOffsetY->getValue();
    dewarper->radiusCompensation = device->DewarpingRadiusCompensation->getValue();

    // Outside the dewarping panels a dewarped camera is shown as one corrected view. In such a
    // panel the dewarp type decides instead, and a type other than the two named below draws
    // nothing.
    if (static_cast<int32_t>(viewer.displayType()) != dewarpingPanelType) {
        return drawDewarped(viewer, context, *dewarper, output);
    }
    const bool fisheye = context.dewarpType == "Fisheye";
    const bool panorama = context.dewarpType == "Panorama";
    bool drawn = false;
    if (fisheye) {
        drawn = drawPlain(viewer, context, source, output);
    } else if (panorama) {
        drawn = drawPanorama(viewer, context, *dewarper, output);
    }
    if (drawn && context.dewarpVisualization) {
        // Where the camera's other views look, drawn by its most recently used view.
        fish_eye::FisheyeDewarp* shown =
            dewarpers_.findDewarper(viewer.serverId(), viewer.deviceId(), device->DewarpingAlgorithm->getText());
        // The outline is an extra: with no dewarper found the view is still shown and still counts
        // as drawn. It goes into picture, so its coordinates start at the shown picture's corner
        // and not at the output's.
        if (shown != nullptr && fisheye) {
            shown->drawOutline(picture, source.width(), source.height());
        } else if (shown != nullptr) {
            shown->drawPanoramaOutline(picture, source.width(), source.height());
        }
    }
    return drawn;
}

// An example used below: a 1920 x 1080 source in an 800 x 600 panel, fit mode 0, zoom 2. 800 / 600
// is less than 1920 / 1080, so the width binds and the fitted picture is 800 x 450. The zoom makes
// it 1600 x 900, of which 800 x 600 fits the panel, showing 960 x 720 source pixels.
bool DisplayTask::drawPlain(TProcessItemViewer& viewer, TDisplayContextItem& context, const RyxBitmap& source,
                            RyxBitmap& output)
{
    if (context.width <= 0 || context.height <= 0 || source.width() <= 0 || source.height() <= 0) {
        return false;
    }
    const double W = context.width;
    const double H = context.height;
    const double sw = source.width();
    const double sh = source.height();

    const int32_t divisor = std::max(1, viewer.scaleDivisor());
    if (divisor != context.scaleDivisor) {
        // Another reduction of the same picture: the pan follows so that the same region stays in view.
        const double ratio = static_cast<double>(std::max(1, context.scaleDivisor)) / divisor;
        context.panX *= ratio;
        context.panY *= ratio;
        context.zoom = std::max(context.zoom, context.fillZoom);
        context.scaleDivisor = divisor;
    }
    sourceWidth = sw;
    sourceHeight = sh;

    double dw = 0;
    double dh = 0;
    if (context.fitMode == 2) {
        // Stretching scales both sides of the panel by the same zoom, and the source's shape plays
        // no part. A zoom of 0 means unzoomed.
        const double z = context.zoom == 0 ? 1.0 : context.zoom;
        dw = W * z;
        dh = H * z;
    } else {
        // True when the panel is at least as wide in shape as the source: the height is then
        // filled and bars may remain left and right. Otherwise the width is filled and bars may
        // remain above and below.
        const bool heightBound = W / H >= sw / sh;
        const double fittedWidth = heightBound ? H * sw / sh : W;
        const double fittedHeight = heightBound ? H : W * sh / sw;
        double z = context.zoom;
        if (context.fitMode == 1) {
            // The zoom at which the bars disappear. In the example the fitted height of 450 has to
            // reach 600, so fillZoom is 600 / 450, about 1.33.
            if (heightBound && fittedWidth < W) {
                context.fillZoom = W / fittedWidth;
            } else if (!heightBound && fittedHeight < H) {
                context.fillZoom = H / fittedHeight;
            }
            // Written as a negation so that a NaN zoom, which fails every comparison, is replaced
            // as well. The raised zoom is stored in the context, so the panel goes on from the
            // value in use.
            if (!(context.zoom >= context.fillZoom)) {
                context.zoom = context.fillZoom;
            }
            // An unusable zoom counts as 1 for this render only; the context keeps its own value.
            z = context.zoom;
        } else if (z == 0 || !std::isfinite(z)) {
            z = 1.0;
        }
        dw = fittedWidth * z;
        dh = fittedHeight * z;
    }
    // Stops a negative zoom, a NaN and an overflow to infinity before they reach the integer casts
    // below.
    if (!(dw > 0) || !(dh > 0) || !std::isfinite(dw) || !std::isfinite(dh)) {
        return false;
    }

    // The result for one direction: shown counts output pixels, visible and sourceStart count
    // source pixels. The margin keeps its fraction for computing the far edge, while destination
    // is the same margin cut to a whole pixel.
    struct Axis {
        double shown;
        double visible;
        double sourceStart;
        int32_t destination;
        double margin;
    };
    // The pan is taken by reference, so its limited value goes back into the context. In the
    // example's x direction 960 of 1920 pixels are visible: a pan of 1500 is pulled back to 960.
    // If the picture fits the panel, the pan returns to 0 and the picture is centred: 450 rows in
    // 600 leave a margin of 75.
    auto axis = [](double out, double displayed, double size, double& pan) {
        Axis result{};
        if (displayed > out) {
            result.shown = out;
            result.visible = out * size / displayed;
            pan = std::clamp(displayFinite(pan), 0.0, size - result.visible);
            result.sourceStart = pan;
            result.destination = 0;
            result.margin = 0;
        } else {
            result.shown = displayed;
            result.visible = size;
            pan = 0;
            result.sourceStart = 0;
            result.margin = (out - displayed) / 2;
            result.destination = static_cast<int32_t>(result.margin);
        }
        return result;
    };
    const Axis x = axis(W, dw, sw, context.panX);
    const Axis y = axis(H, dh, sh, context.panY);

    output.setFormat(pictureFormat_);
    if (!output.resize(context.width, context.height, false)) {
        return false;
    }
    const int32_t cropX = static_cast<int32_t>(x.sourceStart);
    const int32_t cropY = static_cast<int32_t>(y.sourceStart);
    // At a very high zoom less than one source pixel may be visible; the scaler still gets one.
    const int32_t cropWidth = std::max(1, static_cast<int32_t>(x.visible));
    const int32_t cropHeight = std::max(1, static_cast<int32_t>(y.visible));
    // The 0.1 catches rounding errors: a computed 449.9999 would otherwise be cut to 449 and lose
    // a row. The minimum keeps the addition from running past the output.
    const int32_t shownWidth = std::min(context.width - x.destination, static_cast<int32_t>(x.shown + 0.1));
    const int32_t shownHeight = std::min(context.height - y.destination, static_cast<int32_t>(y.shown + 0.1));
    if (shownWidth <= 0 || shownHeight <= 0 || cropX + cropWidth > source.width() ||
        cropY + cropHeight > source.height()) {
        return false;
    }
    const int32_t pixelBytes = pictureFormat_ == graphics::RGB32 ? 4 : 3;
    // Address of the first pixel the picture covers. The scaler writes from here with the output's
    // full stride, which leaves the bars to clearOutside.
    uint8_t* target =
        output.plane(0) + static_cast<ptrdiff_t>(y.destination) * output.stride(0) + x.destination * pixelBytes;
    SwsContext* scaler = nullptr;
    if (source.format() == graphics::YUV420P) {
        const uint8_t* planes[3] = {source.plane(0), source.plane(1), source.plane(2)};
        const int strides[3] = {source.stride(0), source.stride(1), source.stride(2)};
        // Ownership leaves the context with release, and the returned pointer is put back with
        // reset below, whether it is the same scaler or another. A null result leaves the context
        // without one, and the render counts as not drawn.
        scaler = graphics::scaleWithCrop(context.scaler.release(), planes, strides, source.width(), source.height(),
                                         cropX, cropY, cropWidth, cropHeight, target, shownWidth, shownHeight,
                                         output.stride(0), graphics::Bilinear, pictureFormat_);
    } else {
        scaler = graphics::scaleWithCrop(context.scaler.release(), source.plane(0), source.stride(0), source.format(),
                                         source.width(), source.height(), cropX, cropY, cropWidth, cropHeight, target,
                                         shownWidth, shownHeight, output.stride(0), graphics::Bilinear, pictureFormat_);
    }
    context.scaler.reset(scaler);
    if (scaler == nullptr) {
        return false;
    }

    // From here on the picture exists. A failed scaling has left these fields describing the
    // previous one, though pan, zoom and divisor may already have changed.
    context.visibleWidth = x.visible;
    context.visibleHeight = y.visible;
    // Output pixels per source pixel, from whole pixels: 800 / 960, about 0.83, in the example.
    // The lower bound of 1 prevents a division by zero when less than one source pixel is visible.
    context.outputScale = std::floor(x.shown) / std::max(1.0, std::floor(x.visible));
    context.sourceWidth = source.width();
    context.sourceHeight = source.height();
    context.pictureLeft = x.destination;
    context.pictureTop = y.destination;
    context.pictureRight = static_cast<int32_t>(x.margin + x.shown + 0.1);
    context.pictureBottom = static_cast<int32_t>(y.margin + y.shown + 0.1);
    // The far edges are cut after the addition, so they can lie one pixel beyond the crop: a start
    // of 10.6 with 20.6 visible ends at 31, while the crop covers 10 to 30.
    sourceRect = {cropX, cropY, static_cast<int32_t>(x.sourceStart + x.visible),
                  static_cast<int32_t>(y.sourceStart + y.visible)};
    picture.setFormat(pictureFormat_);
    picture.resize(shownWidth, shownHeight, false);
    // From here picture shares the target's memory, so what is drawn on it lands in the output. It
    // owns no pixels and holds good only as long as that target does.
    picture.setViewPlane(target, output.stride(0));
    // Pooled bitmaps keep the pixels of earlier frames, of any camera: whatever the picture leaves
    // uncovered is cleared in every fit mode.
    output.clearOutside(x.destination, y.destination, shownWidth, shownHeight);
    return true;
}

const RyxBitmap* DisplayTask::packedSource(const RyxBitmap& source)
{
    if (source.format() != graphics::YUV420P) {
        return &source;
    }
    // A width of 0 means not yet converted in this pass; the first dewarped context pays for the
    // conversion and later ones share it. The source is not compared, which works because one pass
    // has one decoded picture.
    if (convertedFrame_.width() == 0) {
        convertedFrame_.setAlign16(true);
        if (!converter_.convert(source, convertedFrame_)) {
            // Brings the width back to 0, so a half-made conversion is not taken for a finished
            // one by the next context.
            convertedFrame_.freeData();
            return nullptr;
        }
    }
    return &convertedFrame_;
}

bool DisplayTask::drawDewarped(TProcessItemViewer& viewer, TDisplayContextItem& context,
                               fish_eye::FisheyeDewarp& dewarper, RyxBitmap& output)
{
    const RyxBitmap* source = packedSource(*viewer.bitmap());
    if (source == nullptr || context.width <= 0 || context.height <= 0) {
        return false;
    }
    output.setFormat(graphics::BGR24);
    if (!output.resize(context.width, context.height, false)) {
        return false;
    }
    float minPan = 0;
    float maxPan = 0;
    float minTilt = 0;
    float maxTilt = 0;
    // Both ranges depend on the panel's size as well as the lens, so they are asked for again on
    // each render.
    dewarper.panRange(context.width, context.height, minPan, maxPan);
    dewarper.tiltRange(context.width, context.height, minTilt, maxTilt);
    // A live view looks where the camera's PTZ position, as its server last reported it, points; other
    // views where their panel was moved to.
    const ReportedPtzPosition* reported = viewer.displayType() == displayLiveType ? viewer.ptzPosition() : nullptr;
    // Loaded once, so pan, tilt and zoom are taken from the same copy and not from separate reads.
    const PtzPosition position = reported != nullptr ? reported->load() : PtzPosition{};
    float pan = static_cast<float>(displayFinite(reported != nullptr ? position.pan : context.panX));
    float tilt = static_cast<float>(displayFinite(reported != nullptr ? position.tilt : context.panY));
    const float zoom = static_cast<float>(displayFinite(reported != nullptr ? position.zoom : context.zoom));
    // Only a wall camera has its pan limited here; the tilt is limited for every location.
    // std::clamp requires the lower bound first, so the ends are sorted rather than relied on to
    // arrive in order.
    if (dewarper.location == fish_eye::DewarpWall) {
        pan = std::clamp(pan, std::min(minPan, maxPan), std::max(minPan, maxPan));
    }
    tilt = std::clamp(tilt, std::min(minTilt, maxTilt), std::max(minTilt, maxTilt));
    // Other views keep their panel's own values, even where the drawing used limited ones.
    if (reported != nullptr) {
        // The panel shows (and its controls move on from) the view as drawn.
        context.panX = pan;
        context.panY = tilt;
        context.zoom = zoom;
    }
    dewarper.pan = pan;
    dewarper.tilt = tilt;
    dewarper.zoom = zoom;
    sourceRect = {static_cast<int32_t>(pan), static_cast<int32_t>(tilt),
                  static_cast<int32_t>(pan + static_cast<float>(source->width())),
                  static_cast<int32_t>(tilt + static_cast<float>(source->height()))};
    dewarper.dewarp(*source, output, true);
    context.visibleWidth = context.width;
    context.visibleHeight = context.height;
    picture.setFormat(graphics::BGR24);
    picture.resize(output.width(), output.height(), false);
    picture.setViewPlane(output.plane(0), output.stride(0));
    return true;
}

bool DisplayTask::drawPanorama(TProcessItemViewer& viewer, TDisplayContextItem& context,
                               fish_eye::FisheyeDewarp& dewarper, RyxBitmap& output)
{
    const RyxBitmap* source = packedSource(*viewer.bitmap());
    if (source == nullptr || context.width <= 0 || context.height <= 0) {
        return false;
    }
    output.setFormat(graphics::BGR24);
    if (!output.resize(context.width, context.height, false)) {
        return false;
    }
    // The strip covers only part of the height, and a pooled bitmap still holds an older picture
    // above and below it.
    output.clear();
    // The panorama is five times as wide as high: a 1000 x 600 panel gets a band of 200 rows
    // starting at row 200. A panel less than 5 pixels wide has no band and counts as not drawn.
    const int32_t band = std::min(context.height, context.width / 5);
    const int32_t offset = (context.height - band) / 2;
    if (band <= 0) {
        return false;
    }
    // A view of the band's rows inside the output, so the dewarper writes straight into place and
    // nothing is copied afterwards.
    RyxBitmap strip(output.plane(0) + static_cast<ptrdiff_t>(offset) * output.stride(0), context.width, band,
                    output.stride(0), graphics::BGR24);
    dewarper.panorama(*source, strip);
    context.pictureLeft = 0;
    context.pictureTop = offset;
    context.pictureRight = context.width - 1;
    context.pictureBottom = offset + band;
    context.visibleWidth = context.width;
    context.visibleHeight = context.height;
    const double panX = displayFinite(context.panX);
    const double panY = displayFinite(context.panY);
    sourceRect = {static_cast<int32_t>(panX), static_cast<int32_t>(panY), static_cast<int32_t>(source->width() + panX),
                  static_cast<int32_t>(source->height() + panY)};
    // Only the band becomes picture, so overlays that draw on it count from the band's top row and
    // not from the panel's.
    picture.setFormat(graphics::BGR24);
    picture.resize(context.width, band, false);
    picture.setViewPlane(strip.plane(0), output.stride(0));
    return true;
}

// Relies on picture, sourceRect and the source size left by drawing the view, so it has to follow
// that drawing. An empty picture or source size ends it early, which also keeps the divisions
// below from dividing by zero.
void DisplayTask::applyPrivacyMask(TProcessItemViewer& viewer, TDisplayContextItem& context)
{
    const std::shared_ptr<kova_core::BlurProcessData> blur = displayFirstBlur(viewer);
    if (!blur || picture.width() <= 0 || picture.height() <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
        return;
    }
    graphics::ImagePrivacyMask mask(0, 0, picture.width(), picture.height());
    // The mask takes the shown region as fractions of the source: columns 480 to 1440 of 1920 give
    // a start of 0.25 and a width of 0.5. The source size is a double, so these are not integer
    // divisions.
    mask.setZoom(static_cast<float>(sourceRect.left / sourceWidth), static_cast<float>(sourceRect.top / sourceHeight),
                 static_cast<float>((sourceRect.right - sourceRect.left) / sourceWidth),
                 static_cast<float>((sourceRect.bottom - sourceRect.top) / sourceHeight));
    mask.apply(blur->text(), &picture);
}

}  // namespace vms_common::kova_core_client
