/*
 * Lets the user paint a grid mask over a video picture: one byte per cell, row by row, and one
 * overlay rectangle per cell that shows it. setPicture works out where the picture lies in the
 * panel and lays out the rectangles; the mouse handlers map a position back to a cell, change the
 * mask and refresh the panel. Changes to rectangles go through changeCells, so the owner can guard
 * them against other users of the overlay. The layout and the mouse mapping handle rotation
 * separately and must agree.
 */
#include "client/search/search_bitmap_mask.h"

#include "client/viewer/panels/viewer_panel_video.h"
#include "common/system/logger/logger_check.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Cells are red (COLORREF order) and half transparent while marked.
constexpr int32_t kMaskCellColour = 0x0000FF;
constexpr int32_t kMaskMarkedTransparency = 50;
// A free cell stays in the overlay and differs from a marked one in its transparency alone.
constexpr int32_t kMaskFreeTransparency = 100;

}  // namespace

TCtrlBitmapMask::TCtrlBitmapMask(int32_t columns, int32_t rows)
    : columns_(std::max(columns, 1)), rows_(std::max(rows, 1))
{
    // At least one column and one row, so the divisions by them are valid. The mask, its copy and
    // the cells share this size and index.
    const size_t count = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
    mask.assign(count, 0);
    maskAtPress_.assign(count, 0);
    cells_.resize(count);
    for (vms_common::graphics::TRyxBitmapRectangle& cell : cells_) {
        cell.setColor(kMaskCellColour);
        cell.setFilled(true);
        cell.setTransparency(kMaskFreeTransparency);
    }
}

TCtrlBitmapMask::~TCtrlBitmapMask()
{
    attachment_.setPanel(nullptr);
}

TfoViewerPanelVideo* TCtrlBitmapMask::panel() const
{
    return attachment_.panel();
}

void TCtrlBitmapMask::setPanel(TfoViewerPanelVideo* panel)
{
    attachment_.setPanel(panel);
}

double TCtrlBitmapMask::pixelRatio() const
{
    return attachment_.pixelRatio();
}

void TCtrlBitmapMask::setPicture(int32_t width, int32_t height, int32_t rotation)
{
    pictureWidth_ = width;
    pictureHeight_ = height;
    rotation_ = rotation;
    // A size of zero or less means no picture: the mouse handlers then stop painting, and the last
    // area is kept.
    if (width <= 0 || height <= 0) {
        active_ = false;
    } else {
        const TfoViewerPanelVideo* shown = panel();
        // Without a panel there is nothing to fit into; size and rotation are stored, but the area
        // and the active state stay as they were.
        if (shown == nullptr) {
            return;
        }
        active_ = true;
        const double ratio = pixelRatio();
        // A frame of one (logical) pixel on each side of the panel.
        const auto frame = static_cast<int32_t>(std::lround(ratio));
        // Widget sizes are logical pixels, the area is in device pixels.
        const auto pw = static_cast<int32_t>(std::lround(shown->width() * ratio));
        const auto ph = static_cast<int32_t>(std::lround(shown->height() * ratio));
        const int32_t uw = std::max(pw - 2 * frame, 0);
        const int32_t uh = std::max(ph - 2 * frame, 0);
        // A picture wider in proportion than the panel takes the full width with bars above and
        // below, otherwise the full height with bars at the sides. At ratio 1, a panel of 802 x
        // 602 leaves 800 x 600 inside the frame; a 1920 x 1080 picture becomes 800 x 450 with
        // areaTop_ 75. Width and height are not swapped for the rotation, so they must be those of
        // the picture as displayed.
        if (ph > 0 &&
            static_cast<float>(width) / static_cast<float>(height) > static_cast<float>(pw) / static_cast<float>(ph)) {
            areaWidth_ = uw;
            areaHeight_ = static_cast<int32_t>(static_cast<int64_t>(height) * uw / width);
            areaLeft_ = 0;
            areaTop_ = (uh - areaHeight_) / 2;
        } else {
            areaWidth_ = static_cast<int32_t>(static_cast<int64_t>(width) * uh / height);
            areaHeight_ = uh;
            areaLeft_ = (uw - areaWidth_) / 2;
            areaTop_ = 0;
        }
    }
    changeCells([this] { layOutCells(); });
}

void TCtrlBitmapMask::layOutCells()
{
    const int32_t w = areaWidth_;
    const int32_t h = areaHeight_;
    const int32_t cs = columns_;
    const int32_t rs = rows_;
    for (int32_t r = 0; r < rs; ++r) {
        for (int32_t c = 0; c < cs; ++c) {
            vms_common::graphics::TRyxBitmapRectangle& cell =
                cells_[static_cast<size_t>(r) * static_cast<size_t>(cs) + static_cast<size_t>(c)];
            // Rectangles count from the picture's corner, without areaLeft_ and areaTop_. Each one
            // ends a pixel before the next begins, so rounding leaves neither gaps nor overlaps:
            // 100 pixels in 3 columns give 0-32, 33-65 and 66-99.
            switch (rotation_) {
            case 90:
                // Columns run upwards and rows to the right: the mask's first cell lies at the
                // bottom left.
                cell.setRect(r * w / rs, (cs - c - 1) * h / cs, (r + 1) * w / rs - 1, (cs - c) * h / cs - 1);
                break;
            case 180:
                cell.setRect((cs - c - 1) * w / cs, (rs - r - 1) * h / rs, (cs - c) * w / cs - 1,
                             (rs - r) * h / rs - 1);
                break;
            case 270:
                // Columns run downwards and rows to the left: the first cell lies at the top
                // right.
                cell.setRect((rs - r - 1) * w / rs, c * h / cs, (rs - r) * w / rs - 1, (c + 1) * h / cs - 1);
                break;
            default:
                cell.setRect(c * w / cs, r * h / rs, (c + 1) * w / cs - 1, (r + 1) * h / rs - 1);
                break;
            }
        }
    }
}

void TCtrlBitmapMask::setMask(const std::vector<uint8_t>& bytes)
{
    std::fill(mask.begin(), mask.end(), 0);
    // A short input leaves the remaining cells free, a long one is cut. Unlike clear(), this
    // neither refreshes the panel nor calls onChanged.
    std::copy_n(bytes.begin(), std::min(bytes.size(), mask.size()), mask.begin());
    updateCells();
}

void TCtrlBitmapMask::clear()
{
    std::fill(mask.begin(), mask.end(), 0);
    updateCells();
    refreshPanel();
    if (onChanged) {
        onChanged(*this);
    }
}

void TCtrlBitmapMask::addCells(OverlayList& overlay)
{
    for (vms_common::graphics::TRyxBitmapRectangle& cell : cells_) {
        // The overlay gets pointers into cells_, so the vector must not be resized, nor this
        // object destroyed, before removeCells() has taken them out.
        overlay.Add(&cell);
    }
}

void TCtrlBitmapMask::removeCells(OverlayList& overlay) const
{
    using vms_common::graphics::TRyxBitmapRectangle;
    const TRyxBitmapRectangle* first = cells_.data();
    const TRyxBitmapRectangle* last = first + cells_.size();
    overlay.erase(std::remove_if(overlay.begin(), overlay.end(),
                                 [&](const vms_common::graphics::TRyxBitmapObject* object) {
                                     const auto* rectangle = dynamic_cast<const TRyxBitmapRectangle*>(object);
                                     // Recognises the own cells by address within the vector's
                                     // storage. std::less gives a defined order even for pointers
                                     // to unrelated objects, which the plain operator does not.
                                     return rectangle != nullptr && !std::less<>()(rectangle, first) &&
                                            std::less<>()(rectangle, last);
                                 }),
                  overlay.end());
}

void TCtrlBitmapMask::updateCells()
{
    // Brings a mask of another length back to one byte per cell before it is indexed below.
    mask.resize(cells_.size(), 0);
    changeCells([this] {
        for (size_t i = 0; i < cells_.size(); ++i) {
            // Only the value 1 shows as marked; other bytes stay in the mask but look free.
            cells_[i].setTransparency(mask[i] == 1 ? kMaskMarkedTransparency : kMaskFreeTransparency);
        }
    });
}

const vms_common::graphics::TRyxBitmapRectangle& TCtrlBitmapMask::cell(int32_t column, int32_t row) const
{
    const int32_t c = std::clamp(column, 0, columns_ - 1);
    const int32_t r = std::clamp(row, 0, rows_ - 1);
    return cells_[static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c)];
}

void TCtrlBitmapMask::changeCells(const std::function<void()>& change)
{
    if (guardCells) {
        // The guard must run the change before it returns: the mouse handlers pass lambdas that
        // refer to their local variables and refresh the panel right afterwards.
        guardCells(change);
    } else {
        change();
    }
}

bool TCtrlBitmapMask::cellAt(double x, double y, int32_t& column, int32_t& row) const
{
    const int32_t w = areaWidth_;
    const int32_t h = areaHeight_;
    // Also keeps the divisions by the area's size below from dividing by zero.
    if (!active_ || w <= 0 || h <= 0) {
        return false;
    }
    const double ratio = pixelRatio();
    const auto frame = static_cast<int32_t>(std::lround(ratio));
    auto px = static_cast<int32_t>(std::lround(x * ratio)) - (areaLeft_ + frame);
    auto py = static_cast<int32_t>(std::lround(y * ratio)) - (areaTop_ + frame);
    // A position outside the picture counts as its nearest edge, so a drag may leave the picture
    // and still reach the outer cells.
    px = std::clamp(px, 0, w - 1);
    py = std::clamp(py, 0, h - 1);
    const int32_t cs = columns_;
    const int32_t rs = rows_;
    // Undoes the rotation of layOutCells(); a change to one switch needs the same in the other.
    // Unrotated, with the 800 pixel wide area above and 20 columns, x = 401 gives px = 400 and
    // column 10.
    switch (rotation_) {
    case 90:
        column = (h - py - 1) * cs / h;
        row = px * rs / w;
        break;
    case 180:
        column = (w - px - 1) * cs / w;
        row = (h - py - 1) * rs / h;
        break;
    case 270:
        column = py * cs / h;
        row = (w - px - 1) * rs / w;
        break;
    default:
        column = px * cs / w;
        row = py * rs / h;
        break;
    }
    column = std::clamp(column, 0, cs - 1);
    row = std::clamp(row, 0, rs - 1);
    return true;
}

void TCtrlBitmapMask::setCell(int32_t column, int32_t row, uint8_t value)
{
    // Not range-checked: column and row must come from cellAt(), which clamps them. With 20
    // columns, column 3 of row 2 is index 43.
    const size_t index = static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
    mask[index] = value;
    cells_[index].setTransparency(value == 1 ? kMaskMarkedTransparency : kMaskFreeTransparency);
}

void TCtrlBitmapMask::refreshPanel()
{
    if (TfoViewerPanelVideo* shown = panel()) {
        shown->refreshViewer();
    }
}

void TCtrlBitmapMask::mousePressEvent(QMouseEvent* event)
{
    VEXOR_CHECK_OR_RETURN(event != nullptr, );
    if (!active_) {
        if (onInactivePress) {
            onInactivePress(*this);
        }
        // The owner may have learnt the picture's size meanwhile: the press then paints, so that the first
        // drag over a picture whose size came late is not lost.
        if (!active_) {
            return;
        }
    }
    if (readOnly) {
        return;
    }
    int32_t column = 0;
    int32_t row = 0;
    if (!cellAt(event->localPos().x(), event->localPos().y(), column, row)) {
        return;
    }
    // Taken before the pressed cell changes, so that each move can start again from the state
    // before the press.
    maskAtPress_ = mask;
    startColumn_ = column;
    startRow_ = row;
    // Another button sets neither flag, and the moves that follow are ignored.
    if (event->button() == Qt::LeftButton) {
        painting_ = true;
        changeCells([&] { setCell(column, row, 1); });
    } else if (event->button() == Qt::RightButton) {
        erasing_ = true;
        changeCells([&] { setCell(column, row, 0); });
    }
    refreshPanel();
}

void TCtrlBitmapMask::mouseMoveEvent(QMouseEvent* event)
{
    VEXOR_CHECK_OR_RETURN(event != nullptr, );
    if (!active_ || readOnly || !(painting_ || erasing_)) {
        return;
    }
    const uint8_t value = painting_ ? 1 : 0;
    int32_t column = 0;
    int32_t row = 0;
    if (!cellAt(event->localPos().x(), event->localPos().y(), column, row)) {
        return;
    }
    // Each move replaces the block of the last one: dragging back shrinks it to what the press left.
    mask = maskAtPress_;
    // The block spans the pressed and the current cell in either direction: from column 5, row 2
    // to column 3, row 4 it covers columns 3 to 5 and rows 2 to 4, nine cells.
    const int32_t left = std::min(startColumn_, column);
    const int32_t right = std::max(startColumn_, column);
    const int32_t top = std::min(startRow_, row);
    const int32_t bottom = std::max(startRow_, row);
    for (int32_t r = top; r <= bottom; ++r) {
        for (int32_t c = left; c <= right; ++c) {
            mask[static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c)] = value;
        }
    }
    // The loop writes only the mask, so the guard is entered once per move and not once per cell.
    updateCells();
    refreshPanel();
}

void TCtrlBitmapMask::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    if (!active_ || readOnly) {
        return;
    }
    painting_ = false;
    erasing_ = false;
    // Reported once at the end of a drag and not for each move, even if the mask ended up
    // unchanged.
    if (onChanged) {
        onChanged(*this);
    }
}

void TCtrlBitmapMask::mouseDoubleClickEvent(QMouseEvent* /*event*/)
{
}
