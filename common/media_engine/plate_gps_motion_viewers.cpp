// Drawing of the licence-plate, GPS and motion viewers.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/text/text_conversions.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/overlay_objects.h"
#include "common/media/overlay/overlay_text.h"
#include "common/media_engine/details/viewer_drawing.h"
#include "common/media_engine/process_data_viewers.h"

namespace vms_common::kova_core_client {

using details::ViewerTarget;
using details::viewerWindowEmpty;

namespace {

// Grey of the GPS line.
constexpr uint32_t gpsTextColour = 0xC0C0C0;
// Point size of the plate labels and the GPS line.
constexpr int overlayTextPoints = 10;

// A source coordinate through the window, in 64 bits: the product first, then the division.
int64_t plateMap(int32_t source, int32_t windowStart, int32_t windowEnd, int64_t targetSize)
{
    return (int64_t(source) - windowStart) * targetSize / (int64_t(windowEnd) - windowStart);
}

int32_t plateClamp(int64_t value, int64_t last)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::max<int64_t>(last, 0)));
}

// One row of a motion cell blended with the colour: each byte p becomes round((p * weight + c * (255 -
// weight)) / 255), c the colour's byte for its channel, as cv::addWeighted of the cell and a block of the
// colour rounds it (the exact quotient is never halfway, so its float arithmetic rounds the same way).
// `terms` holds c * (255 - weight) + 127 for every byte of the row; the sum stays below 65,153, where
// (x + 1 + (x >> 8)) >> 8 is x / 255, so the row is done in 16-bit lanes, without a colour block to read.
// Chosen when the program loads: with AVX2, twice the lanes an instruction (as OpenCV's blends choose). The
// thread sanitizer instruments the function that chooses, which the loader runs before the sanitizer's
// runtime is up (the program then crashes before main): its builds keep the default clone.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MOTION_BLEND_SANITIZED_THREADS 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define MOTION_BLEND_SANITIZED_THREADS 1
#endif
#if defined(__x86_64__) && !defined(MOTION_BLEND_SANITIZED_THREADS)
__attribute__((target_clones("avx2", "default")))
#endif
void motionBlendRow(uint8_t* row, const uint16_t* terms, int32_t bytes, uint16_t weight)
{
    for (int32_t i = 0; i < bytes; ++i) {
        const auto sum = static_cast<uint16_t>(row[i] * weight + terms[i]);
        row[i] = static_cast<uint8_t>((sum + 1 + (sum >> 8)) >> 8);
    }
}

}  // namespace

void TMotionDataViewer::motionBlendCell(uint8_t* pixels, int64_t stride, int32_t width, int32_t height, int32_t weight,
                                        int32_t colour)
{
    const int32_t bytes = width * 3;
    if (weight != blendTermsWeight_ || colour != blendTermsColour_ || blendTermsBytes_ < static_cast<size_t>(bytes)) {
        if (blendTerms_.size() < static_cast<size_t>(bytes)) {
            blendTerms_.resize(static_cast<size_t>(bytes));
        }
        uint8_t channels[3];
        details::viewerColourBytes(colour, channels);
        const auto term = [weight](uint8_t channel) { return static_cast<uint16_t>(channel * (255 - weight) + 127); };
        const uint16_t first = term(channels[0]);
        const uint16_t second = term(channels[1]);
        const uint16_t third = term(channels[2]);
        for (size_t i = 0; i < static_cast<size_t>(bytes); i += 3) {
            blendTerms_[i] = first;
            blendTerms_[i + 1] = second;
            blendTerms_[i + 2] = third;
        }
        blendTermsWeight_ = weight;
        blendTermsColour_ = colour;
        blendTermsBytes_ = static_cast<size_t>(bytes);
    }
    for (int32_t y = 0; y < height; ++y) {
        motionBlendRow(pixels + y * stride, blendTerms_.data(), bytes, static_cast<uint16_t>(weight));
    }
}

// ---- Licence plates

TPlavikDataViewer::TPlavikDataViewer()
    : box_(std::make_unique<graphics::TRyxBitmapRectangle>()), label_(std::make_unique<graphics::TRyxBitmapText>())
{
    box_->setColor(viewerLoadedColor);
    box_->setTransparency(0);
    label_->setTransparentBackground(false);
    label_->setBackgroundColor(0);
    label_->font().size.setPointSize(overlayTextPoints);
    label_->font().color = viewerLoadedColor;
    label_->createFont();
}

TPlavikDataViewer::~TPlavikDataViewer() = default;

void TPlavikDataViewer::draw(graphics::RyxBitmap& target, const ViewerWindow& window, int32_t, int32_t, int32_t, void*)
{
    const ViewerTarget surface(target);
    if (!surface.usable() || viewerWindowEmpty(window)) {
        return;
    }
    box_->setColor(color());
    label_->font().color = static_cast<uint32_t>(color());
    for (const kova_core::PlavikPlate& plate : plates()) {
        const int32_t left =
            plateClamp(plateMap(plate.left, window.left, window.right, surface.width), surface.width - 1);
        const int32_t right =
            plateClamp(plateMap(plate.right, window.left, window.right, surface.width), surface.width - 1);
        const int32_t top =
            plateClamp(plateMap(plate.top, window.top, window.bottom, surface.height), surface.height - 1);
        const int32_t bottom =
            plateClamp(plateMap(plate.bottom, window.top, window.bottom, surface.height), surface.height - 1);
        if (left == right || top == bottom) {
            continue;
        }
        box_->setRect(left, top, right, bottom);
        box_->draw(target);

        // "%s, %.01f%%, %d" without printf, so the locale never changes the decimal point.
        labelText_.assign(plate.text);
        labelText_ += ", ";
        labelText_ += kova::fixedToStr(plate.confidence / 10.0, 1);
        labelText_ += "%, ";
        labelText_ += std::to_string(plate.value / 100);
        label_->setText(labelText_);
        const int32_t labelHeight = label_->textSize().height;
        label_->setX(left);
        label_->setY(labelHeight < top ? top - labelHeight : bottom + 1);
        label_->draw(target);
    }
}

// ---- GPS

GPSDataViewer::GPSDataViewer() : line_(std::make_unique<graphics::TRyxBitmapText>())
{
    line_->font().name = "Tahoma";
    line_->font().size.setPointSize(overlayTextPoints);
    line_->font().color = gpsTextColour;
    line_->createFont();
}

GPSDataViewer::~GPSDataViewer() = default;

void GPSDataViewer::draw(graphics::RyxBitmap& target, const ViewerWindow&, int32_t, int32_t, int32_t, void*)
{
    const ViewerTarget surface(target);
    if (!surface.usable()) {
        return;
    }
    // "GPS: %lf N, %lf E, %d" with the decimal point whatever the locale.
    lineText_.assign("GPS: ");
    lineText_ += kova::fixedToStr(latitude(), 6);
    lineText_ += " N, ";
    lineText_ += kova::fixedToStr(longitude(), 6);
    lineText_ += " E, ";
    lineText_ += std::to_string(count());
    line_->setText(lineText_);
    line_->setX(0);
    line_->setY(0);

    // The band under the text: its rows at half, the row below at three eighths (its whole stride).
    const int64_t band = std::abs(int64_t(line_->font().size.pixelHeight)) + 2;
    const int64_t rows = std::min(band, surface.height);
    for (int64_t y = 0; y < rows; ++y) {
        uint8_t* row = surface.pixels + y * surface.stride;
        for (int64_t i = 0; i < surface.width * 3; ++i) {
            row[i] = static_cast<uint8_t>(row[i] / 2);
        }
    }
    if (band < surface.height) {
        uint8_t* row = surface.pixels + band * surface.stride;
        for (int64_t i = 0; i < surface.stride; ++i) {
            row[i] = static_cast<uint8_t>(row[i] * 3 / 8);
        }
    }
    line_->draw(target);
}

// ---- Motion

TMotionDataViewer::TMotionDataViewer() = default;

TMotionDataViewer::~TMotionDataViewer() = default;

void TMotionDataViewer::setGridSize(int32_t analysisColumns, int32_t analysisRows, int32_t columns, int32_t rows)
{
    const uint64_t cellCount = uint64_t(std::max(columns, 0)) * uint64_t(std::max(rows, 0));
    if (cellCount != static_cast<uint64_t>(cellBufferSize())) {
        scratch_.setSize(cellCount, false);
    }
    TMotionData::setGridSize(analysisColumns, analysisRows, columns, rows);
}

void TMotionDataViewer::draw(graphics::RyxBitmap& target, const ViewerWindow& window, int32_t sourceWidth,
                             int32_t sourceHeight, int32_t rotation, void*)
{
    const ViewerTarget surface(target);
    if (!isValid() || !surface.usable() || viewerWindowEmpty(window)) {
        return;
    }
    const int32_t columns = this->columns();
    const int32_t rows = this->rows();
    const uint64_t cellCount = uint64_t(std::max(columns, 0)) * uint64_t(std::max(rows, 0));
    if (cellCount == 0 || static_cast<uint64_t>(cellBufferSize()) < cellCount) {
        return;
    }

    // The grid as the turned picture shows it.
    const uint8_t* grid = cells();
    int32_t gridColumns = columns;
    int32_t gridRows = rows;
    if (rotation != 0) {
        if (rotation != 90 && rotation != 180 && rotation != 270) {
            return;
        }
        if (scratch_.size() < cellCount) {
            scratch_.setSize(cellCount, false);
        }
        uint8_t* copy = reinterpret_cast<uint8_t*>(scratch_.memory());
        for (int64_t i = 0; i < rows; ++i) {
            for (int64_t j = 0; j < columns; ++j) {
                const uint8_t level = grid[i * columns + j];
                if (rotation == 90) {
                    copy[(columns - 1 - j) * rows + i] = level;
                } else if (rotation == 180) {
                    copy[(rows - 1 - i) * columns + (columns - 1 - j)] = level;
                } else {
                    copy[j * rows + (rows - 1 - i)] = level;
                }
            }
        }
        grid = copy;
        if (rotation != 180) {
            std::swap(gridColumns, gridRows);
        }
    }

    const float targetWidth = static_cast<float>(surface.width);
    const float targetHeight = static_cast<float>(surface.height);
    const float cellWidth = static_cast<float>(sourceWidth) / static_cast<float>(gridColumns);
    const float cellHeight = static_cast<float>(sourceHeight) / static_cast<float>(gridRows);
    const float left = static_cast<float>(window.left);
    const float top = static_cast<float>(window.top);
    const float windowWidth = static_cast<float>(double(window.right) - window.left);
    const float windowHeight = static_cast<float>(double(window.bottom) - window.top);
    const int32_t colour = color();
    for (int32_t i = 0; i < gridRows; ++i) {
        for (int32_t j = 0; j < gridColumns; ++j) {
            const int32_t level = grid[int64_t(i) * gridColumns + j];
            if (level == 0) {
                continue;
            }
            float x0 = (j * cellWidth - left) * targetWidth / windowWidth;
            float x1 = ((j + 1) * cellWidth - left) * targetWidth / windowWidth - 1;
            float y0 = (i * cellHeight - top) * targetHeight / windowHeight;
            float y1 = ((i + 1) * cellHeight - top) * targetHeight / windowHeight - 1;
            // Written so that values that are not numbers skip the cell too.
            if (!(x1 >= 0 && x0 < targetWidth && y1 >= 0 && y0 < targetHeight)) {
                continue;
            }
            x1 = std::min(x1, targetWidth - 1);
            y1 = std::min(y1, targetHeight - 1);
            x0 = std::max(x0, 0.0f);
            y0 = std::max(y0, 0.0f);
            const int32_t cx0 = static_cast<int32_t>(x0);
            const int32_t cx1 = static_cast<int32_t>(x1);
            const int32_t cy0 = static_cast<int32_t>(y0);
            const int32_t cy1 = static_cast<int32_t>(y1);
            const int32_t w = cx1 + 1 - cx0;
            const int32_t h = cy1 + 1 - cy0;
            if (w <= 0 || h <= 0) {
                continue;
            }
            // The weight of the picture; levels above 20 would make it negative, so it is held at 0.
            const int32_t weight = std::clamp(255 - level * 100 / 8, 0, 255);
            motionBlendCell(surface.pixels + int64_t(cy0) * surface.stride + int64_t(cx0) * 3, surface.stride, w, h,
                            weight, colour);
        }
    }
}

}  // namespace vms_common::kova_core_client
