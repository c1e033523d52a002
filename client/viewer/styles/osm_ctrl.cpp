/*
 * Keeps a list of overlay styles, each with its text boxes, and carries out the edits made to them
 * in a dialog and a preview drawing. Both observe the same model, so a change is written to the
 * list and reaches them through notify(). Most setters copy the selected box, alter the copy and
 * hand it to storeCurrentBox(). Corners are stored in units of 0 to 10000 and converted to preview
 * pixels for the dialog's fields, from which fitBox() reads them back. The dialog is made on
 * demand and is wired once both it and init() are done, in either order.
 */
#include "client/viewer/styles/osm_ctrl.h"

#include "client/widgets/helpers/color_conversions.h"
#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"
#include "common/media/overlay/overlay_text.h"
#include "common/model/environment/client_environment.h"
#include "common/platform/platform_display.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <cstdlib>

namespace {

// The limit that addObject and duplicateSelectedObject check before they add a box.
constexpr int kOsmMaxEditorBoxes = 4;
// Corners are stored in these units in both directions, which makes them independent of the
// preview's size: 2500 is pixel 100 in a preview 400 wide and pixel 200 in one 800 wide.
constexpr int kOsmUnits = 10000;
// Added once to the text's whole width and once to its height, not per side: a text of 80 x 16
// gives a box of 90 x 26.
constexpr int kOsmAutoResizeMargin = 10;
constexpr int kOsmLineGap = 5;
// The alignments are bits, one horizontal and one vertical joined by OR: right and bottom are 2 |
// 64 = 66. fitBox takes a direction with neither of its bits set as centred.
constexpr int kOsmAlignLeft = 1;
constexpr int kOsmAlignRight = 2;
constexpr int kOsmAlignTop = 32;
constexpr int kOsmAlignBottom = 64;

int osmToUnits(int value, int size)
{
    return kova::scaleValue(value, 0, size, 0, kOsmUnits);
}

int osmToPixels(int units, int size)
{
    return kova::scaleValue(units, 0, kOsmUnits, 0, size);
}

// |(-points x dpi) / 72|, the division truncating toward zero.
int osmFontPixelHeight(int points)
{
    // The product comes before the division, so that the fraction is lost only once. At 96 dpi 12
    // points give -1152 / 72 = -16, so 16 pixels; 10 points give -13.33, cut to -13, so 13.
    return std::abs(-points * vexor::platform::screenLogicalDpiY() / 72);
}

}  // namespace

// Takes over the given drawing, or makes a plain one for null, so the other methods use drawing_
// without a check.
OSMCtrl::OSMCtrl(std::unique_ptr<CtrlBitmapOSM> drawing)
    : drawing_(drawing ? std::move(drawing) : std::make_unique<CtrlBitmapOSM>())
{
}

OSMCtrl::~OSMCtrl()
{
    // The drawing and the dialog go before the list they observe.
    model.removeView(drawing_->modelView());
    if (view_) {
        model.removeView(view_.get());
    }
}

// Meant to run once, as it adds a style and registers the drawing. The style is added before the
// drawing observes the list, and modified is true afterwards because addStyle sets it.
void OSMCtrl::init()
{
    addStyle("Default");
    drawing_->setEditable(false);
    model.addView(drawing_->modelView());
    initialised_ = true;
    // A dialog made before this point was left unwired by view(); it is wired now.
    if (view_) {
        wireView(*view_);
    }
}

OSMView& OSMCtrl::view()
{
    if (!view_) {
        // Stored in view_ before the wiring, because wireView ends by filling the geometry fields
        // and showBoxGeometry does nothing while view_ is null.
        view_ = std::make_unique<OSMView>();
        if (initialised_) {
            wireView(*view_);
        }
    }
    return *view_;
}

// Connects the dialog to this controller, then to the list. The callbacks and attachController
// hold this object's address, so the dialog must not outlive it.
void OSMCtrl::wireView(OSMView& made)
{
    made.init(drawing_.get());
    made.selectStyleCallback = [this](int row) { selectStyle(row); };
    made.selectBoxCallback = [this](int row) { selectObject("", row); };
    made.addStyleCallback = [this](const std::string& name) { addStyle(name); };
    made.deleteStyleCallback = [this] { deleteStyle(); };
    made.copyStyleCallback = [this] { copyStyle(); };
    made.addBoxCallback = [this] { addObject(); };
    made.deleteBoxCallback = [this] { removeSelectedObject(); };
    made.copyBoxCallback = [this] { duplicateSelectedObject(); };
    made.styleNameCallback = [this](const std::string& text) { setStyleName(text); };
    made.boxGeometryCallback = [this](bool commit) { boxGeometryEdited(commit); };
    made.colorCallback = [this](int type, const QColor& color) { setColor(type, color); };
    made.prefixCallback = [this](const std::string& text) { setTextPrefix(text); };
    made.opacityCallback = [this](int value) { setBackgroundOpacity(value); };
    made.fontSizeCallback = [this](int value) { setFontSize(value); };
    made.enableCallback = [this](bool on) { setStyleEnabled(on); };
    made.applyToLayoutCallback = [this](int row) { applyToLayout(row); };
    made.alignmentCallback = [this](int vertical, int horizontal) { setAlignment(vertical, horizontal); };
    made.textOutlineCallback = [this](bool on) { setTextOutline(on); };
    made.autoResizeCallback = [this](bool on) { setAutoResize(on); };
    made.attachController(this);
    model.addView(&made);
    made.update(&model);
    // The styles may be older than the dialog, and showBoxGeometry had no fields to fill until
    // now.
    showCurrentBoxGeometry();
}

void OSMCtrl::loadFromXml(const std::string& text)
{
    PugiXmlDocument document;
    // A text that does not parse is treated as an emptied document.
    if (!document.loadString(text)) {
        document.reset();
    }
    readOsmXml(document, model);
    // With clientMode 0 the list may stay empty; currentStyle() is then null and the setters do
    // nothing.
    if (model.items.empty() && vms_common::kova_core_client::ClientEnvironment::instance().clientMode != 0) {
        addStyle("Default");
    }
    const int count = static_cast<int>(model.items.size());
    // A current row inside the list is kept with its selected box. Otherwise the first style and
    // its first box are taken: row 5 of two styles becomes row 0.
    if (count > 0 && (model.current < 0 || model.current >= count)) {
        model.current = 0;
        OSMModel& first = model.items.front();
        first.selectedBox = 0;
        if (!first.boxes.empty()) {
            showBoxGeometry(first.boxes.front());
        }
        // Tests view_ instead of calling view(), so that loading does not make the dialog.
        if (view_) {
            view_->selectBoxRow(0);
        }
    }
    notify();
}

// The first style with the id becomes current, with its first box selected. An unknown id changes
// nothing and notifies no view.
void OSMCtrl::selectStyleById(const std::string& id)
{
    for (size_t i = 0; i < model.items.size(); ++i) {
        if (model.items[i].id == id) {
            model.current = static_cast<int>(i);
            model.items[i].selectedBox = 0;
            showCurrentBoxGeometry();
            notify();
            return;
        }
    }
}

void OSMCtrl::edit()
{
    // The drawing takes edits only while the dialog runs; the call at the end of this method takes
    // that back whichever way the dialog closes.
    drawing_->setEditable(true);
    notify();
    if (view().execDialog()) {
        // When the dialog returns true, the current row is looked up again by its style's name;
        // without a current style the first one is taken. When it returns false, the row stays as
        // the dialog left it.
        if (const OSMModel* style = currentStyle()) {
            model.current = model.indexOfName(style->name);
        } else if (!model.items.empty()) {
            model.current = 0;
        }
    }
    // A cursor the preview's drags left behind goes back to the arrow. Only an override that exists is
    // changed: pushing one at every run would pile them up and keep the arrow over every widget.
    if (QApplication::overrideCursor() != nullptr) {
        QApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
    }
    drawing_->setEditable(false);
}

std::optional<OSMModel> OSMCtrl::findStyle(const std::string& id) const
{
    for (const OSMModel& style : model.items) {
        if (style.id == id) {
            return style;
        }
    }
    return std::nullopt;
}

std::optional<OSMModel> OSMCtrl::findByName(const std::string& name) const
{
    const int index = model.indexOfName(name);
    return index >= 0 ? std::optional<OSMModel>(model.items[static_cast<size_t>(index)]) : std::nullopt;
}

// Of several names that differ only in case, the first in the list wins. The result is a copy, so
// later edits do not reach it.
std::optional<OSMModel> OSMCtrl::findByNameIgnoringCase(const std::string& name) const
{
    for (const OSMModel& style : model.items) {
        if (kova::sameText(style.name, name)) {
            return style;
        }
    }
    return std::nullopt;
}

std::string OSMCtrl::text() const
{
    PugiXmlDocument document;
    writeOsmXml(model, document, "");
    return document.toString();
}

// Null when the current row is outside the list, which selectStyle allows. The pointer goes into
// the vector and must be fetched again after styles are added or removed.
OSMModel* OSMCtrl::currentStyle()
{
    if (model.current < 0 || model.current >= static_cast<int>(model.items.size())) {
        return nullptr;
    }
    return &model.items[static_cast<size_t>(model.current)];
}

// A box that is not null implies a current style that is not null: callers that have tested the
// box use the style without a test of its own. Adding or removing boxes can leave the pointer
// dangling.
OSMBox* OSMCtrl::currentBox()
{
    OSMModel* style = currentStyle();
    if (style == nullptr || style->selectedBox < 0 || style->selectedBox >= static_cast<int>(style->boxes.size())) {
        return nullptr;
    }
    return &style->boxes[static_cast<size_t>(style->selectedBox)];
}

// Called before selectObject when boxes were added or removed: no box then counts as selected,
// whatever index the old selection had. This matters because selectObject neither shows nor
// notifies when selectBox returns false.
void OSMCtrl::clearBoxSelection()
{
    if (OSMModel* style = currentStyle()) {
        style->selectedBox = -1;
    }
}

void OSMCtrl::showCurrentBoxGeometry()
{
    if (const OSMBox* box = currentBox()) {
        showBoxGeometry(*box);
    }
}

void OSMCtrl::selectStyle(int row)
{
    // The row is stored unchecked; one outside the list leaves no current style, and the views are
    // still notified.
    model.current = row;
    if (OSMModel* style = currentStyle()) {
        style->selectedBox = 0;
        showCurrentBoxGeometry();
    }
    notify();
}

void OSMCtrl::addStyle(const std::string& name)
{
    OSMModel style;
    style.name = name;
    style.setBoxCount(1, false);
    model.add(style);
    // The list holds its own copy of the style, so the selection is set on that element and not on
    // the local variable.
    OSMModel& added = model.items.back();
    added.selectedBox = 0;
    clearBoxSelection();
    selectObject("", static_cast<int>(added.boxes.size()) - 1);
    modified = true;
    notify();
}

void OSMCtrl::deleteStyle()
{
    if (currentStyle() == nullptr) {
        return;
    }
    const int index = model.current;
    model.items.erase(model.items.begin() + index);
    const int count = static_cast<int>(model.items.size());
    if (count > 0) {
        // The style that moves up into the row becomes current, or the new last one: deleting row
        // 2 of three gives row 1, deleting row 0 keeps row 0.
        model.current = index < count ? index : count - 1;
        model.items[static_cast<size_t>(model.current)].selectedBox = 0;
        showCurrentBoxGeometry();
    } else {
        model.current = -1;
    }
    modified = true;
    notify();
}

void OSMCtrl::copyStyle()
{
    const OSMModel* style = currentStyle();
    if (style == nullptr) {
        return;
    }
    // Copied by value before model.add, since growing the list can move its elements and leave the
    // style pointer dangling.
    OSMModel copy = *style;
    // findStyle, selectStyleById and appliedStyleId go by id; with the source's id the lookups
    // would stop at whichever of the two comes first.
    copy.id = OSMModel::newId();
    copy.name += " (copy)";
    model.add(copy);
    model.items.back().selectedBox = 0;
    showCurrentBoxGeometry();
    modified = true;
    notify();
}

void OSMCtrl::setStyleName(const std::string& text)
{
    if (OSMModel* style = currentStyle()) {
        style->name = text;
        modified = true;
        notify();
    }
}

void OSMCtrl::setStyleEnabled(bool on)
{
    if (OSMModel* style = currentStyle()) {
        style->enabled = on;
        modified = true;
        notify();
    }
}

void OSMCtrl::applyToLayout(int row)
{
    if (row >= 0 && row < static_cast<int>(model.items.size())) {
        // The id is kept because rows shift when styles are deleted. The list itself does not
        // change, so modified is left alone.
        appliedStyleId = model.items[static_cast<size_t>(row)].id;
    }
}

// The common end of the box setters: puts the edited copy in place of the selected box, marks the
// list modified and notifies. Callers have tested currentBox() first, as only the style is tested
// here.
void OSMCtrl::storeCurrentBox(const OSMBox& box)
{
    OSMModel* style = currentStyle();
    if (style == nullptr) {
        return;
    }
    style->setBox(style->selectedBox, box);
    modified = true;
    notify();
}

void OSMCtrl::setTextPrefix(const std::string& text)
{
    if (const OSMBox* box = currentBox()) {
        OSMBox copy = *box;
        copy.textPrefix = text;
        storeCurrentBox(copy);
    }
}

void OSMCtrl::setAlignment(int vertical, int horizontal)
{
    if (const OSMBox* box = currentBox()) {
        OSMBox copy = *box;
        // Only the flags change here; the corners follow at the next fitBox.
        copy.alignment = vertical | horizontal;
        storeCurrentBox(copy);
    }
}

void OSMCtrl::setColor(int type, const QColor& color)
{
    if (const OSMBox* box = currentBox()) {
        OSMBox copy = *box;
        const int rgb = colorToInt(color);
        // Type 1 is the background, 3 the font and 4 the text's outline.
        if (type == 1) {
            copy.backgroundColor = rgb;
        } else if (type == 3) {
            copy.fontColor = rgb;
        } else if (type == 4) {
            copy.textOutlineColor = rgb;
        }
        storeCurrentBox(copy);
    }
}

void OSMCtrl::setBackgroundOpacity(int value)
{
    // A value out of range is dropped, not clamped, and the box keeps its old opacity.
    if (value < 0 || value > 100) {
        return;
    }
    if (const OSMBox* box = currentBox()) {
        OSMBox copy = *box;
        copy.backgroundOpacity = value;
        storeCurrentBox(copy);
    }
}

void OSMCtrl::setTextOutline(bool on)
{
    if (const OSMBox* box = currentBox()) {
        OSMBox copy = *box;
        copy.textOutline = on;
        storeCurrentBox(copy);
    }
}

void OSMCtrl::setFontSize(int value)
{
    if (value < 1 || value > 50) {
        return;
    }
    const OSMBox* box = currentBox();
    if (box == nullptr) {
        return;
    }
    OSMBox copy = *box;
    copy.fontSize = value;
    // Derived from the size and the screen's dpi, and stored beside it: fitBox uses it as the
    // least height of a box with a fixed size, so the two must change together.
    copy.fontPixelHeight = osmFontPixelHeight(value);
    if (copy.autoResize) {
        fitBox(copy);
    } else if (copy.corners.size() >= 4) {
        const int height = previewHeight();
        const int top = osmToPixels(copy.corners[0].y, height);
        const int bottom = osmToPixels(copy.corners[2].y, height);
        // A fixed box grows downwards when the font no longer fits, and does not shrink for a
        // smaller one. In a preview 500 high, corners at 1000 and 1200 are pixels 50 and 60; a
        // font of 16 pixels moves the bottom to 66, which is 1320 units.
        if (bottom - top < copy.fontPixelHeight) {
            const int lowered = osmToUnits(top + copy.fontPixelHeight, height);
            copy.corners[2].y = lowered;
            copy.corners[3].y = lowered;
        }
    }
    // The fields have to follow the box, because the next fitBox takes the position from them and
    // not from the corners.
    showBoxGeometry(copy);
    storeCurrentBox(copy);
}

void OSMCtrl::setAutoResize(bool on)
{
    if (const OSMBox* box = currentBox()) {
        OSMBox copy = *box;
        copy.autoResize = on;
        // Switched on, the size comes from the text; switched off, the box takes the size that the
        // fields show.
        fitBox(copy);
        showBoxGeometry(copy);
        storeCurrentBox(copy);
    }
}

void OSMCtrl::boxGeometryEdited(bool commit)
{
    OSMModel* style = currentStyle();
    const OSMBox* box = currentBox();
    if (box == nullptr) {
        return;
    }
    OSMBox copy = *box;
    // fitBox reads the edited fields, so the copy receives the new geometry here.
    fitBox(copy);
    // The fitted values, which may differ from the typed ones, go back into the fields only on a
    // commit; before that the fields are left as the operator has them.
    if (commit) {
        showBoxGeometry(copy);
    }
    if (style->setBox(style->selectedBox, copy)) {
        notify();
    }
}

void OSMCtrl::showBoxGeometry(const OSMBox& box)
{
    // Without the dialog there are no fields: it shows the current box when it is made.
    if (!view_ || box.corners.size() < 3) {
        return;
    }
    // Corner 0 is the top left and corner 2 the bottom right. In a preview 400 wide, x from 2500
    // to 5000 units gives left 100 and width 100.
    const int width = previewWidth();
    const int height = previewHeight();
    const int x = osmToPixels(box.corners[0].x, width);
    const int y = osmToPixels(box.corners[0].y, height);
    const int x2 = osmToPixels(box.corners[2].x, width);
    const int y2 = osmToPixels(box.corners[2].y, height);
    view_->setBoxGeometry(x, y, x2 - x, y2 - y);
}

// Rebuilds the box's corners from the dialog's position fields and a size, which is the measured
// text or the size fields. It changes only the given box, so the caller stores it. It calls
// view(), which makes the dialog if there is none yet.
void OSMCtrl::fitBox(OSMBox& box)
{
    const int width = previewWidth();
    const int height = previewHeight();
    int w = 0;
    int h = 0;
    int x = view().boxLeft();
    int y = view().boxTop();
    if (box.autoResize) {
        const auto [textWidth, textHeight] = measureLines({box.name}, box.fontSize, kOsmLineGap);
        w = textWidth + kOsmAutoResizeMargin;
        h = textHeight + kOsmAutoResizeMargin;
        const bool left = (box.alignment & kOsmAlignLeft) != 0;
        const bool right = (box.alignment & kOsmAlignRight) != 0;
        if (right && !left) {
            x += w;
        } else if (!right && !left) {
            x += w / 2;
        }
        const bool top = (box.alignment & kOsmAlignTop) != 0;
        const bool bottom = (box.alignment & kOsmAlignBottom) != 0;
        if (bottom && !top) {
            y += h;
        } else if (!bottom && !top) {
            y += h / 2;
        }
    } else {
        w = view().boxWidth();
        // A fixed box is at least as high as its font: a field of 10 with a font of 16 pixels
        // gives 16.
        h = std::max(view().boxHeight(), box.fontPixelHeight);
    }
    // Pulls the box back inside the right and bottom edges. With a preview 400 wide and a box of
    // 100, x is at most 299, so the right edge falls on 399, the last pixel.
    x = std::min(x, width - w - 1);
    y = std::min(y, height - h - 1);
    const int left = osmToUnits(x, width);
    const int top = osmToUnits(y, height);
    const int right = osmToUnits(x + w, width);
    const int bottom = osmToUnits(y + h, height);
    // Clockwise from the top left. showBoxGeometry and setFontSize rely on this order when they
    // pick corners by index.
    box.corners = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

std::pair<int, int> OSMCtrl::measureLines(const std::vector<std::string>& lines, int fontSize, int lineGap) const
{
    // Without lines the sum at the end would count a gap of minus one line.
    if (lines.empty()) {
        return {0, 0};
    }
    vms_common::graphics::TRyxBitmapText text;
    text.font().size.pointSize = fontSize;
    text.font().size.pixelHeight = -fontSize * vexor::platform::screenLogicalDpiY() / 72;
    text.createFont();
    int widest = 0;
    int height = 0;
    for (const std::string& line : lines) {
        text.setText(line);
        const vms_common::graphics::TextExtent extent = text.textSize();
        widest = std::max(widest, static_cast<int>(extent.width));
        height += extent.height;
    }
    // Gaps lie between the lines only: three lines of 15 pixels with a gap of 5 give 45 + 10 = 55.
    // The width is that of the widest line.
    return {widest, height + lineGap * (static_cast<int>(lines.size()) - 1)};
}

// ---- IVcaObjects

bool OSMCtrl::addObject()
{
    OSMModel* style = currentStyle();
    if (style == nullptr || static_cast<int>(style->boxes.size()) >= kOsmMaxEditorBoxes) {
        return false;
    }
    style->setBoxCount(static_cast<int32_t>(style->boxes.size()) + 1, true);
    clearBoxSelection();
    // The new box is the last one, so it is selected by the new count less one: index 3 when a
    // fourth is added.
    selectObject("", static_cast<int>(style->boxes.size()) - 1);
    return true;
}

bool OSMCtrl::removeSelectedObject()
{
    OSMModel* style = currentStyle();
    if (currentBox() == nullptr) {
        return false;
    }
    const int index = style->selectedBox;
    style->removeBox(index);
    if (!style->boxes.empty()) {
        clearBoxSelection();
        // The box before the removed one is selected, or the new first: removing box 2 selects 1,
        // removing box 0 selects 0.
        selectObject("", index > 0 ? index - 1 : 0);
    } else {
        // selectObject returns early for a style without boxes, so the views are told here.
        notify();
    }
    return true;
}

bool OSMCtrl::updateSelectedObject()
{
    OSMModel* style = currentStyle();
    const OSMBox* box = currentBox();
    if (box == nullptr) {
        return false;
    }
    // A copy, because currentBox() points into the boxes that setBox writes to.
    const OSMBox copy = *box;
    style->setBox(style->selectedBox, copy);
    notify();
    return true;
}

bool OSMCtrl::setObjectPoints(const std::string& /*kind*/, int32_t index,
                              const vms_common::kova_core::VcaPoints& points)
{
    OSMModel* style = currentStyle();
    // Fewer than four points cannot give the corners that the other methods index.
    if (style == nullptr || index < 0 || index >= static_cast<int>(style->boxes.size()) || points.size() <= 3) {
        return false;
    }
    OSMBox box = style->boxes[static_cast<size_t>(index)];
    box.corners.clear();
    for (const vms_common::kova_core::VcaPoint& point : points) {
        // The points are stored unconverted, so they must come in units of 0 to 10000 and in the
        // order fitBox uses.
        box.corners.push_back({point.x, point.y});
    }
    showBoxGeometry(box);
    if (!style->setBox(index, box)) {
        return false;
    }
    notify();
    return true;
}

bool OSMCtrl::duplicateSelectedObject()
{
    OSMModel* style = currentStyle();
    const OSMBox* box = currentBox();
    if (box == nullptr) {
        return false;
    }
    // Copied before setBoxCount, which can move the boxes in memory and leave the pointer
    // dangling.
    const OSMBox source = *box;
    if (static_cast<int>(style->boxes.size()) < kOsmMaxEditorBoxes) {
        style->setBoxCount(static_cast<int32_t>(style->boxes.size()) + 1, true);
        OSMBox copy = source;
        // The duplicate takes everything from the source except the name, which stays the one the
        // new box was given.
        copy.name = style->boxes.back().name;
        style->setBox(static_cast<int32_t>(style->boxes.size()) - 1, copy);
    }
    clearBoxSelection();
    selectObject("", static_cast<int>(style->boxes.size()) - 1);
    return true;
}

void OSMCtrl::selectObject(const std::string& /*kind*/, int32_t index)
{
    OSMModel* style = currentStyle();
    if (style == nullptr || style->boxes.empty() || index < 0 || index >= static_cast<int>(style->boxes.size())) {
        return;
    }
    // When selectBox returns false, neither the dialog nor the views are touched.
    if (!style->selectBox(index)) {
        return;
    }
    showBoxGeometry(style->boxes[static_cast<size_t>(index)]);
    // Selecting a box does not make the dialog; init() comes through here by way of addStyle.
    if (view_) {
        view_->selectBoxRow(index);
    }
    notify();
}
