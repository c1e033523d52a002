// The on-screen display and the frame overlays of the render step: the bar with its status icons,
// latency warning and status line, the region outlines, the "No Image" screen, the audio-only picture,
// the grid image, the SVG overlays, the panel's own drawing objects and the on-screen messages.
#include "common/media_engine/display_task.h"

#include "common/base/threads/thread_locks.h"
#include "common/link_records/status/server_status.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/overlay/opencv_painter.h"
#include "common/media/overlay/svg_renderer.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_osd.h"
#include "common/media_engine/engine_texts.h"
#include "common/media_engine/osd_style.h"
#include "common/media_engine/osm_renderer_interface.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/functions/model_functions.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace vms_common::kova_core_client {

using graphics::RyxBitmap;

namespace {

constexpr int kLatencyStatusPost = 104;
constexpr int32_t kLatencyStatusType = 14;
// 550 ms in days.
constexpr double kOsdDefaultLatency = 6.36574074074074e-6;
// 24 x 60 x 60 x 1000, to convert between date values in days and milliseconds.
constexpr double kOsdMillisecondsPerDay = 86400000.0;
constexpr int32_t kOsdRegionColour = 0x23CDC2;
constexpr int32_t kOsdRed = 255;
constexpr int32_t kOsdMaxFontSize = 500;

// The values index the icons array of statusIcons_ in drawIconAt, so their order must match the
// order in which that array is filled.
enum StatusIcon : size_t { RecordingOn, RecordingOff, PlaybackOn, VcaOn, LiveDelayedOn, AudioOn };

// For these display types drawStatusIcons shows the playback icon in place of the recording icon.
bool osdPlaybackType(uint32_t type)
{
    return type == 2 || type == 6 || type == 12 || type == 17;
}

// A difference in days as whole milliseconds, kept inside 32 bits (a frame without a time is days away).
uint32_t osdMilliseconds(double days)
{
    const double milliseconds = std::fabs(days) * kOsdMillisecondsPerDay;
    // Written as a negated comparison so that NaN, which fails every comparison, also takes this
    // branch instead of reaching the cast. In range, the fraction is cut off: 0.000001 days is
    // 86.4 ms and returns 86.
    if (!(milliseconds < static_cast<double>(std::numeric_limits<uint32_t>::max()))) {
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(milliseconds);
}

// How often a frame outline is drawn: the width of the style, but outlines past the middle of the output
// (and crosses shifted past its edges) would draw nothing, so a width from a server cannot stall the render.
int32_t osdFrameRepeats(int32_t width, const RyxBitmap& output)
{
    // A negative width gives 0. On a 1920 x 1080 output a width of 100000 is cut to 1920 repeats.
    return std::clamp(width, 0, std::max(output.width(), output.height()));
}

// Cuts towards zero. Converting a double outside the int32 range is undefined in C++, so the value
// is clamped first, and NaN and infinities become 0.
int32_t osdTruncated(double value)
{
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

}  // namespace

// Without a translator the source text itself is shown, so it has to be readable as it stands.
std::string DisplayTask::translate(const char* context, const std::string& source) const
{
    return translator_ ? translator_->translate(context, source) : source;
}

void DisplayTask::setFontSize(int32_t points)
{
    // Styles come from the servers: a size beyond any screen would overflow the character height.
    text.font().size.setPointSize(std::clamp(points, 1, kOsdMaxFontSize));
}

// Follows the font size set last, so setFontSize must run before this. The stored pixel height can
// be negative, hence the absolute value; a height of -20 gives a bar of 22 rows.
int32_t DisplayTask::barHeight() const
{
    return std::abs(text.font().size.pixelHeight) + 2;
}

// Besides blending the bar, this leaves the style's font size and colour in the shared text
// object. The icon positions and the status line drawn afterwards depend on them, so the bar comes
// first.
void DisplayTask::drawBar(TProcessItemViewer& viewer, TDisplayContextItem& context, RyxBitmap& output)
{
    // Holding a reference of its own keeps this style alive when context.style is replaced further
    // down.
    const std::shared_ptr<const osd::Style> style = context.style;
    setFontSize(style->fontSize);
    text.font().color = static_cast<uint32_t>(osd::drawColour(style->fontColor));
    const int32_t height = barHeight();
    int32_t opacity = style->backgroundOpacity;
    const param::TKVParamInteger* barOpacity = viewer.settings().osdBarOpacity();
    // A device value equal to its default counts as not set and leaves the style's opacity in
    // force.
    if (barOpacity != nullptr && barOpacity->getValue() != barOpacity->getDefault()) {
        opacity = barOpacity->getValue();
        if (style->backgroundOpacity != opacity) {
            // The device's bar opacity is kept in the panel's style; the style is shared, so it is replaced
            // by a changed copy (the render holds the item's lock).
            auto changed = std::make_shared<osd::Style>(*style);
            changed->backgroundOpacity = opacity;
            context.style = std::move(changed);
        }
    }
    // Position 1 puts the bar at the top with the separator just below it; other values put it at
    // the bottom with the separator just above. With a height of 22 on 1080 rows, the bottom bar
    // covers 1058 to 1079 and the separator is row 1057.
    if (style->position == 1) {
        osd::blendBar(output, 0, height, height, opacity, osd::drawColour(style->backgroundColor));
    } else {
        osd::blendBar(output, output.height() - height, height, output.height() - height - 1, opacity,
                      osd::drawColour(style->backgroundColor));
    }
}

void DisplayTask::drawOsd(TProcessItemViewer& viewer, TDisplayContextItem& context, RyxBitmap& output)
{
    // Taken before drawBar, which may put a changed copy into context.style. The two differ in
    // background opacity alone, which is not used here.
    const std::shared_ptr<const osd::Style> style = context.style;
    drawBar(viewer, context, output);
    if (style->indicator(osd::Border)) {
        // Each pass moves one pixel inwards, so the border grows into the picture and its outer
        // edge stays on the output's edge.
        for (int32_t i = 0; i < osdFrameRepeats(style->borderWidth, output); ++i) {
            osd::drawOutline(output, i, i, output.width() - i - 1, output.height() - i - 1,
                             osd::drawColour(style->borderColor));
        }
    }
    // Must come before the status line: it leaves iconX behind the last icon, where the text
    // starts, and may add date texts to the viewer that statusLine then joins in.
    drawStatusIcons(viewer, context, output);
    const int32_t y = style->position == 1 ? 0 : output.height() - std::abs(text.font().size.pixelHeight) - 3;
    drawTextLine(viewer, statusLine(viewer, context), iconX, y, output);
    // Works on the task's picture member, not on the output passed in here.
    drawRegions(viewer, context);
}

// The index is not checked, so pass a StatusIcon value. Each call moves iconX on, which makes the
// order of calls the order of the icons from left to right.
void DisplayTask::drawIconAt(size_t index, TDisplayContextItem& context, RyxBitmap& output)
{
    if (statusIcons_ == nullptr) {
        return;
    }
    const RyxBitmap& icon = statusIcons_->icons[index];
    // The icon stands on the lower edge of the bar, in either position. With a top bar of 22 rows,
    // drawIcon gets 19 as its bottom and the icon's lowest row is 18.
    const int32_t base = context.style->position == 1 ? barHeight() : output.height();
    osd::drawIcon(icon, output, iconX, base - 3);
    iconX += icon.width() + 5;
}

// Draws the icons from left to right, then handles the latency warning for live pictures: a red
// frame with a cross when the frame is too late, and a state message either way. It relies on the
// font size set by drawBar, because drawIconAt asks for the bar height.
void DisplayTask::drawStatusIcons(TProcessItemViewer& viewer, TDisplayContextItem& context, RyxBitmap& output)
{
    const std::shared_ptr<const osd::Style> style = context.style;
    kova_core::TDeviceSettings* device = viewer.device();
    const uint32_t type = viewer.displayType();
    // iconX is kept between calls, so each pass has to start again at the left margin.
    iconX = 5;
    // Playback types get their icon whatever the style says; the recording icon needs its
    // indicator.
    if (osdPlaybackType(type)) {
        drawIconAt(PlaybackOn, context, output);
    } else if (style->indicator(osd::IconRecord)) {
        drawIconAt(viewer.displayOption() ? RecordingOn : RecordingOff, context, output);
    }
    if (viewer.audioPresent() && style->indicator(osd::IconAudio)) {
        drawIconAt(AudioOn, context, output);
    }
    // Either source is enough: the viewer's option byte or the device setting. The byte is tested
    // first, so the setting is read just when the byte is 0 and a device exists.
    if (style->indicator(osd::IconVca) &&
        (viewer.displayOptionByteB() != 0 || (device != nullptr && device->VcaActive->getValue()))) {
        drawIconAt(VcaOn, context, output);
    }
    // Ends the method for pictures without a latency check. The negated comparison also catches a
    // frame time that is NaN.
    if (!style->indicator(osd::BorderLatencyWarning) || !(viewer.frameTime().value() > 0) ||
        !kova_core_types::isLiveDisplayType(type)) {
        return;
    }
    // These texts reach the screen through joinedTexts in statusLine, which needs the additional
    // info indicator as well.
    if (style->indicator(osd::TextLiveVideoDateTime)) {
        viewer.addText(", video: " + osd::formatDateTime(viewer.frameTime().utcToLocal().value()));
        viewer.addText(", system: " + osd::formatDateTime(renderTime.utcToLocal().value()));
    }
    if (!latencyExceeded(viewer, context)) {
        postLatencyState(viewer, context, "LatencyOk");
        return;
    }
    const int32_t n = osdFrameRepeats(style->borderWidth, output);
    for (int32_t i = 0; i < n; ++i) {
        osd::drawOutline(output, i, i, output.width() - i - 1, output.height() - i - 1, kOsdRed);
    }
    // With a border width of 0 there is no frame and no cross, yet the delayed state is still
    // posted below.
    if (n > 0) {
        graphics::OpenCVPainter painter(output);
        painter.setPenColor(kOsdRed);
        painter.setLineWidth(n);
        for (int32_t i = 0; i < n; ++i) {
            // Spreads the lines evenly around the two diagonals: for n = 5 the shift runs from -2
            // to 2.
            const int32_t shift = i - n / 2;
            painter.drawLine(shift, 0, shift + output.width(), output.height());
            painter.drawLine(shift + output.width(), 0, shift, output.height());
        }
    }
    postLatencyState(viewer, context, "LatencyDelayed");
}

// Repeats the conditions of drawStatusIcons, so it also gives a correct answer when called on its
// own. Times are compared in days.
bool DisplayTask::latencyExceeded(TProcessItemViewer& viewer, TDisplayContextItem& context) const
{
    const double frameTime = viewer.frameTime().value();
    if (!context.style->indicator(osd::BorderLatencyWarning) || !(frameTime > 0) ||
        !kova_core_types::isLiveDisplayType(viewer.displayType())) {
        return false;
    }
    // The absolute difference means a frame time ahead of the render time counts as late too.
    const double difference = std::fabs(renderTime.value() - frameTime);
    // Loaded once, so the test for 0 and the division use the same value even if another thread
    // changes it in between. The interval is in milliseconds: 2000 becomes about 0.0000231 days,
    // and 0 selects the default limit.
    const int32_t interval = deviceLatencyInterval.load();
    const double limit = interval != 0 ? interval / kOsdMillisecondsPerDay : kOsdDefaultLatency;
    return difference > limit;
}

void DisplayTask::postLatencyState(TProcessItemViewer& viewer, TDisplayContextItem& context, const char* state)
{
    // Posted when the context's state changes (and the first time): the UI keeps the last state anyway,
    // and a post for every frame of every panel floods its queue.
    if (context.latencyState == state) {
        return;
    }
    context.latencyState = state;
    kova_core::TDeviceSettings* device = viewer.device();
    // Without a device the state is still posted, with an empty uid.
    const std::string uid = device != nullptr ? device->CameraUid->getText() : std::string();
    postObject(kLatencyStatusPost, std::make_shared<status::Status>(uid, state, kLatencyStatusType));
}

// Joins the parts the style switches on into one line, with different parts for live and playback.
// It is not a pure query: with the latency value on, each call adds a sample to latencySamples, so
// a second call for the same frame would count that frame twice.
std::string DisplayTask::statusLine(TProcessItemViewer& viewer, TDisplayContextItem& context)
{
    const std::shared_ptr<const osd::Style> style = context.style;
    kova_core::TDeviceSettings* device = viewer.device();
    kova_core::TProcessSettings& settings = viewer.settings();
    std::string line;
    if (style->indicator(osd::TextDeviceName) && device != nullptr) {
        line += device->getDisplayName();
    }
    // The size of the shown part of the source, not of the output: a sourceRect from 320 to 1600
    // reads as 1280 wide.
    const std::string resolution = " - " + std::to_string(sourceRect.right - sourceRect.left) + "x" +
                                   std::to_string(sourceRect.bottom - sourceRect.top);
    if (kova_core_types::isLiveDisplayType(viewer.displayType())) {
        if (viewer.displayOptionByteA() != 0 && style->indicator(osd::IconPtz)) {
            line += " " + translate("Signal", "PTZ Active");
        }
        if (style->indicator(osd::TextResolution)) {
            line += resolution;
        }
        if (style->indicator(osd::TextLiveVideoDateTime)) {
            line += " - " + osd::formatDateTime(viewer.frameTime().utcToLocal().value());
        }
        if (style->indicator(osd::TextFrameRate)) {
            line += " - " + osd::fixedNumber(viewer.firstFrameRate(), 1) + " fps - " +
                    osd::fixedNumber(viewer.secondFrameRate(), 1) + " fps";
        }
        if (style->indicator(osd::TextLatencyValue)) {
            // The window is counted in samples, and the label takes 25 of them as a second: 250 /
            // 25 shows as "(10s)". At another frame rate the window covers a different time.
            maxLatencySamples = 250;
            const int32_t average = osd::addLatencySample(
                latencySamples, maxLatencySamples, osdMilliseconds(viewer.frameTime().value() - renderTime.value()));
            line += " - " + translate("Signal", "Avg latency") + " (" + std::to_string(maxLatencySamples / 25) + "s) " +
                    std::to_string(average) + " ms";
        }
        // The settings can be null, so the pointer is tested before its value is read.
        if (style->indicator(osd::TextMotionValue) && settings.motionActive() != nullptr &&
            settings.motionActive()->getValue()) {
            const bool grid = settings.sendMotionGrid() != nullptr && settings.sendMotionGrid()->getValue();
            // A motion value of 12.87 shows as "12.87" with the motion grid on and as "12" without
            // it.
            const std::string value =
                grid ? osd::fixedNumber(viewer.motionValue(), 2) : std::to_string(osdTruncated(viewer.motionValue()));
            line += " - " + value + "% " + translate("Signal", "Motion");
        }
        if (style->indicator(osd::TextAdditionalInfo)) {
            line += " " + viewer.joinedTexts();
        }
    } else {
        if (style->indicator(osd::TextResolution)) {
            line += resolution;
        }
        if (style->indicator(osd::TextPlaybackDateTime)) {
            line += " - " + viewer.frameTime().utcToLocal().toString(1);
        }
    }
    return line;
}

// Draws the line twice, first in black one pixel lower as a shadow, then in its colour on top. The
// order matters, as the shadow would otherwise cover the text.
void DisplayTask::drawTextLine(TProcessItemViewer& viewer, const std::string& line, int32_t x, int32_t y,
                               RyxBitmap& output)
{
    const uint32_t styleColour = text.font().color;
    text.font().color = 0;
    text.drawAt(x, y + 1, line, output);
    const param::TKVParamColor* textColour = viewer.settings().osdTextColor();
    // 0xBBBBBB stands for no choice, both as the fallback for a missing setting and as a stored
    // value; the style's colour is used then. Choosing exactly this grey for a device therefore
    // has no effect.
    const uint32_t chosen = textColour != nullptr ? textColour->getColor() : 0xBBBBBB;
    text.font().color = chosen == 0xBBBBBB ? styleColour : chosen;
    text.drawAt(x, y, line, output);
    // Puts the style's colour back for whatever is drawn next with the shared text object.
    text.font().color = styleColour;
}

// Outlines the regions that are listed in the context and lie under the pointer. Points go from
// fractions to source pixels for the hover test, and from there to picture pixels for drawing.
void DisplayTask::drawRegions(TProcessItemViewer& viewer, TDisplayContextItem& context)
{
    kova_core::TDeviceSettings* device = viewer.device();
    if (device == nullptr || picture.width() <= 0 || picture.height() <= 0) {
        return;
    }
    // The stored count and the number of region entries may differ, so the smaller one bounds the
    // index below.
    const int32_t count = std::min<int32_t>(device->RegionCount->getValue(), device->Region.size());
    const double shownWidth = sourceRect.right - sourceRect.left;
    const double shownHeight = sourceRect.bottom - sourceRect.top;
    // Also protects the divisions by the shown width and height in the loop.
    if (count <= 0 || shownWidth <= 0 || shownHeight <= 0) {
        return;
    }
    // Region numbers start at 1, as in context.regions; the array index is one lower.
    for (int32_t number = 1; number <= count; ++number) {
        if (std::find(context.regions.begin(), context.regions.end(), static_cast<uint32_t>(number)) ==
            context.regions.end()) {
            continue;
        }
        const std::vector<osd::RegionPoint> fractions =
            osd::regionPoints(device->Region[static_cast<size_t>(number - 1)]->getText());
        std::vector<osd::RegionPoint> sourcePoints;
        std::vector<math::Point2D<int>> drawn;
        for (const osd::RegionPoint& fraction : fractions) {
            // A fraction of 0.5 on a source 1920 wide gives 960. If 480 to 1440 is shown in a
            // picture 640 wide, the drawn x is (960 - 480) x 640 / 960 = 320.
            const int32_t x = osdTruncated(sourceWidth * fraction.x);
            const int32_t y = osdTruncated(sourceHeight * fraction.y);
            sourcePoints.push_back({static_cast<double>(x), static_cast<double>(y)});
            drawn.push_back({osdTruncated((x - sourceRect.left) * static_cast<double>(picture.width()) / shownWidth),
                             osdTruncated((y - sourceRect.top) * static_cast<double>(picture.height()) / shownHeight)});
        }
        // Fully transparent unless hovered: the painter's outlines are opaque, so it is not drawn at all.
        if (drawn.empty() || !osd::insidePolygon(sourcePoints, context.hoverX, context.hoverY)) {
            continue;
        }
        graphics::OpenCVPainter painter(picture);
        painter.setPenColor(kOsdRegionColour);
        painter.setTransparency(0);
        painter.drawPolygon(drawn, true, false);
    }
}

// Writes three centred lines, shrinking the font until each fits. The shared font is changed on
// the way and restored at the end.
void DisplayTask::drawNoImage(TProcessItemViewer& viewer, RyxBitmap& output)
{
    kova_core::TDeviceSettings* device = viewer.device();
    lines.clear();
    lines.push_back(translate("Signal", "No Image"));
    lines.push_back(translate("Settings", "Device Name") + ": " +
                    (device != nullptr ? device->getDisplayName() : std::string()));
    lines.push_back(translate("Settings", "Ip Address") + ": " +
                    (device != nullptr ? device->CameraAddress->getText() : std::string()));

    const graphics::FontSettings saved = text.font();
    text.font().name = "Tahoma";
    text.font().color = static_cast<uint32_t>(highlightColor);
    text.setCharset(1);
    // The size carries over from line to line and never grows: the heading starts at 30, later
    // lines at 16 or at whatever smaller size the heading needed.
    int32_t size = 30;
    int32_t s = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == 1 && size > 16) {
            size = 16;
        }
        int32_t x = 0;
        graphics::TextExtent extent;
        for (;;) {
            setFontSize(size);
            text.setText(lines[i]);
            text.createFont();
            extent = text.textSize();
            x = output.width() / 2 - extent.width / 2;
            // Accepts a left margin of more than 15 pixels; on an output 320 wide that means a
            // text of at most 289. The second condition ends the search at size 7, where a text
            // that is still too wide is drawn anyway.
            if (x > 15 || size < 8) {
                break;
            }
            --size;
        }
        // s is the negative sum of the heights drawn so far, so subtracting it moves down. On 480
        // rows, heights of 40, 20 and 20 give y = 200, 260 and 280: the heading ends at the middle
        // and the others follow below it.
        const int32_t y = output.height() / 2 - extent.height - s;
        text.drawAt(x, y, lines[i], output);
        s -= extent.height;
    }
    text.font() = saved;
}

// Builds a substitute picture of the context's size in a pooled bitmap and hands it to the viewer.
// Standard exceptions are logged here and do not reach the caller.
void DisplayTask::placeholder(TProcessItemViewer& viewer, TDisplayContextItem& context)
{
    kova_core::PooledBitmap output = kova_core::TProcessItem::acquireBitmap();
    try {
        output->setFormat(graphics::BGR24);
        if (output->resize(context.width, context.height, false)) {
            output->clear();
            const std::shared_ptr<const osd::Style> style = context.style;
            setFontSize(style->fontSize);
            text.font().color = static_cast<uint32_t>(osd::drawColour(style->fontColor));
            const std::string message =
                translate("Signal", "No Image") + " " + translate("Settings", viewer.audioOn() ? "On" : "Off") + " ";
            // Saved after the style's size and colour were set, so the restore brings those back
            // along with the font name.
            const graphics::FontSettings saved = text.font();
            text.font().name = "Tahoma";
            text.font().color = static_cast<uint32_t>(highlightColor);
            setFontSize(16);
            text.setText(message);
            text.createFont();
            const graphics::TextExtent extent = text.textSize();
            text.drawAt(output->width() / 2 - extent.width / 2, output->height() / 2 - extent.height / 2, message,
                        *output);
            text.font() = saved;

            drawBar(viewer, context, *output);
            const int32_t y = style->position == 1 ? 3 : output->height() - std::abs(text.font().size.pixelHeight) - 3;
            // The text starts at a fixed x because the icons are drawn after it, and iconX is not
            // set for this picture until then.
            drawTextLine(viewer, statusLine(viewer, context), 23, y, *output);
            drawStatusIcons(viewer, context, *output);
        }
        // Ownership moves to the viewer here, with the context's address as the key, so the bitmap
        // must not be touched afterwards.
        viewer.addExtraBitmap(&context, std::move(output));
    } catch (const std::exception& error) {
        logger::Logger::instance().errorf(engine_texts::failedWithException, "placeholder", error.what());
    }
}

// Renders SVG markup onto the picture. The view is given as fractions of the source, so overlays
// follow the zoom: a sourceRect from 480 to 1440 of 1920 gives a left of 0.25 and a width of 0.5.
void DisplayTask::drawSvg(const std::string& markup)
{
    // The source size is a divisor below, so a size of 0 has to end here.
    if (picture.width() <= 0 || picture.height() <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
        return;
    }
    graphics::OpenCVPainter painter(picture);
    graphics::SvgRenderer renderer(&painter, 0, 0, picture.width(), picture.height());
    renderer.setView(static_cast<float>(sourceRect.left / sourceWidth),
                     static_cast<float>(sourceRect.top / sourceHeight),
                     static_cast<float>((sourceRect.right - sourceRect.left) / sourceWidth),
                     static_cast<float>((sourceRect.bottom - sourceRect.top) / sourceHeight));
    renderer.render(osd::stripFrameElement(markup), osdTruncated(sourceWidth), osdTruncated(sourceHeight), classNames);
}

// Does nothing unless the context has enabled message settings and a renderer exists. Missing
// process data is no obstacle: the frame text is then empty and the boxes are still drawn.
void DisplayTask::drawMessages(TProcessItemViewer& viewer, TDisplayContextItem& context)
{
    if (!context.osm || !context.osm->enabled) {
        return;
    }
    if (!osmRenderer) {
        return;
    }
    const std::shared_ptr<kova_core::OSMProcessData> data = viewer.osmData();
    const std::string frameText = data ? data->text() : std::string();
    kova_core::TDeviceSettings* device = viewer.device();
    const std::string name = device != nullptr ? device->getDisplayName() : std::string();
    const uint64_t serverId = viewer.serverId();
    const int32_t deviceId = viewer.deviceId();
    const kova::TDateTime frameTime = viewer.frameTime();
    // The callback refers to local variables of this method, so it may be used during draw but not
    // kept for later.
    osmRenderer->draw(picture, *context.osm, frameText, [&](const std::string& boxText) {
        return osd::replaceMessageTokens(boxText, serverId, name, deviceId, frameTime.utcToLocal().toString(0));
    });
}

// Runs the overlay steps in a fixed order, and where two draw on the same pixels the later one
// ends up on top. The bits of viewerFlags switch the steps on; the grid and the messages depend on
// their own data instead. Some steps draw on the output passed in, others on the task's picture
// member.
void DisplayTask::drawOverlays(TProcessItemViewer& viewer, TDisplayContextItem& context, RyxBitmap& output)
{
    const TRyxMemoryStream& grid = viewer.auxiliaryData();
    // No flag is needed: with an empty buffer or a size of 0 copyGrid returns without drawing. The
    // two message values serve as the grid's width and height in cells.
    osd::copyGrid(reinterpret_cast<const uint8_t*>(grid.memory()), static_cast<size_t>(grid.size()),
                  viewer.messageValueA(), viewer.messageValueB(), output);
    const int32_t flags = context.viewerFlags;
    if ((flags & 16) != 0) {
        viewer.drawOverlays(picture,
                            ViewerWindow{sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom});
    }
    if ((flags & 8) != 0 && context.style->enabled) {
        drawOsd(viewer, context, output);
    }
    // Comes after the viewer's overlays and the display bar, but before the drawing objects, the
    // SVG frames and the messages, so moving it changes what those are drawn over.
    if ((flags & 32) != 0) {
        applyPrivacyMask(viewer, context);
    }
    if ((flags & 4) != 0) {
        {
            // The lock is held while the list is walked and released at the end of this block, so
            // the callback below does not run under it.
            kova::TReadLocker reader(*context.overlayObjects.lock);
            for (graphics::TRyxBitmapObject* object : context.overlayObjects) {
                if (object != nullptr) {
                    object->draw(picture);
                }
            }
        }
        if (context.drawCallback) {
            context.drawCallback(&context, &picture);
        }
    }
    if ((flags & 1) != 0) {
        // The local shared pointer keeps the data alive while it is drawn, even if the viewer
        // receives a newer set meanwhile.
        if (const std::shared_ptr<kova_core::VcaBlobProcessData> blobs = viewer.vcaBlobData()) {
            drawSvg(blobs->text());
        }
    }
    if ((flags & 2) != 0) {
        if (const std::shared_ptr<kova_core::SvgProcessData> svg = viewer.svgData()) {
            drawSvg(svg->text());
        }
    }
    drawMessages(viewer, context);
}

}  // namespace vms_common::kova_core_client
