/*
 * Turns the current style of an observed on-screen-message list into drawing objects, a rectangle
 * and a name text for each box. A model update either empties the drawing or discards the old
 * objects and builds them all again, so state set on an earlier object does not carry over. Each
 * pair is filled completely before the drawing takes ownership of it, and one write lock covers
 * the whole loop.
 */
#include "client/widgets/drawing/ctrl_bitmap_osm.h"

#include "common/base/threads/thread_locks.h"
#include "common/model/environment/client_environment.h"
#include "common/model/osm/osm_model.h"

#include <memory>

namespace {

constexpr int32_t kOsmDrawingTextInset = 5;

}  // namespace

CtrlBitmapOSM::CtrlBitmapOSM() = default;

CtrlBitmapOSM::~CtrlBitmapOSM() = default;

void CtrlBitmapOSM::update(const GenericModel* model)
{
    // A model of another type fails the cast and leaves the drawing as it is; only a style list
    // with no valid current index empties it.
    const auto* styles = dynamic_cast<const ryx::mvc::Model<OSMModel>*>(model);
    if (styles == nullptr) {
        return;
    }
    if (styles->current < 0 || size_t(styles->current) >= styles->items.size()) {
        clearObjects();
        return;
    }
    const OSMModel& style = styles->items[size_t(styles->current)];
    setEnabled(style.enabled);
    buildBoxes(style);
}

void CtrlBitmapOSM::buildBoxes(const OSMModel& style)
{
    clearObjects();
    const bool setupMode = vms_common::kova_core_client::ClientEnvironment::instance().setupMode;
    // Held across the loop because the locked getters and appendObject run under it, which gives
    // all boxes the same picture size and editable state.
    kova::TWriteLocker writer(drawingLock());
    for (size_t i = 0; i < style.boxes.size(); ++i) {
        const OSMBox& box = style.boxes[i];
        auto rectangle = std::make_unique<CtrlBitmapDrawRectangle>();
        rectangle->index = static_cast<int32_t>(i);
        rectangle->kind = "boxes";
        // In setup mode with selectedBox 1, only the second box is marked.
        rectangle->selected = !setupMode || static_cast<int32_t>(i) == style.selectedBox;
        rectangle->bitmapWidth = lockedWidth();
        rectangle->bitmapHeight = lockedHeight();
        // A box that sizes itself cannot be dragged or resized, even while the drawing is
        // editable.
        rectangle->editable = box.autoResize ? false : lockedEditable();
        // -1 means no pixel height is known, so no lower limit applies; a height of 24 stops a
        // resize at 24 pixels.
        rectangle->minimumSize = box.fontPixelHeight != -1 ? box.fontPixelHeight : 0;

        vms_common::kova_core::VcaPoints corners;
        corners.reserve(box.corners.size());
        for (const OSMPoint& corner : box.corners) {
            corners.push_back({corner.x, corner.y});
        }
        vms_common::graphics::vca::VcaRyxBitmapRectangle& shape = rectangle->rectangle;
        shape.points = toBitmapPoints(corners);
        shape.setPen(lineThickness, lineColor, lineTransparency);
        // The box's colours go to the painter as they are stored.
        shape.setFill(box.backgroundColor, box.backgroundOpacity);
        shape.filled = true;
        shape.visible = box.enabled;

        auto text = std::make_unique<CtrlBitmapDrawText>();
        text->index = -1;
        text->bitmapWidth = lockedWidth();
        text->bitmapHeight = lockedHeight();
        vms_common::graphics::vca::VcaRyxBitmapText& label = text->text;
        label.lineWidth = 1;
        label.textColor = -1;
        label.fontSize = 9;
        label.flags = 33;
        label.shadowColor = 0xFFFFFF;
        label.shadow = false;
        label.selected = false;
        label.visible = true;
        // Corners (100, 50), (300, 50) and (300, 120) give a text area from (105, 55) to (295,
        // 115). With fewer than three points the area keeps its initial value.
        if (shape.points.size() >= 3) {
            label.rect.left = shape.points[0].x + kOsmDrawingTextInset;
            label.rect.top = shape.points[0].y + kOsmDrawingTextInset;
            label.rect.right = shape.points[1].x - kOsmDrawingTextInset;
            label.rect.bottom = shape.points[2].y - kOsmDrawingTextInset;
        }
        label.lines = {box.name};
        label.fontName = box.fontFamily;
        label.fontSize = box.fontSize;
        label.textColor = box.fontColor;
        label.penColor = box.fontColor;
        label.flags = box.alignment;
        label.shadowColor = box.textOutlineColor;
        label.shadow = box.textOutline;

        // Handed over last, since the text layout above still reads the rectangle's points; both
        // local pointers are empty afterwards.
        appendObject(std::move(rectangle));
        appendObject(std::move(text));
    }
}
