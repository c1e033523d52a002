/*
 * Turns the actions of a style editor into changes of a shared list model, and reads and writes
 * that list as XML. The editor's callbacks call the setters, which change the current style
 * through currentStyle() and end in changed(); the model's notification then brings the new state
 * back to the editor. Selecting and loading notify the views as well, while applying only records
 * an id for the owner to collect. The editor is made at the first view() and is taken off the
 * model before it is destroyed.
 */
#include "client/viewer/styles/osd_style_ctrl.h"

#include "client/views/osd/osd_style_xml.h"
#include "client/widgets/helpers/color_conversions.h"
#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace ryx::osd {

StyleCtrl::StyleCtrl() = default;

StyleCtrl::~StyleCtrl()
{
    // The editor is registered with styles as a view: it is taken off first, so that the list
    // keeps no pointer to a destroyed editor.
    detachView();
}

void StyleCtrl::init()
{
    addStyle("Default");
}

OsdStyleView& StyleCtrl::view()
{
    if (view_) {
        return *view_;
    }
    view_ = std::make_unique<OsdStyleView>();
    OsdStyleView& made = *view_;
    made.init();
    // The callbacks hold this controller by address. That address stays good for them because the
    // class cannot be copied and owns the editor.
    made.onSelectionChanged = [this](int row) { selectStyle(row); };
    made.onAddStyle = [this](const std::string& name) { addStyle(name); };
    made.onDeleteStyle = [this](int row) { deleteStyle(row); };
    made.onNameChanged = [this](const std::string& text) { setName(text); };
    made.onPositionChanged = [this](int position) { setPosition(position); };
    made.onColorChanged = [this](int type, const QColor& color) { setColor(type, color); };
    made.onIndicatorChanged = [this](int indicator, bool on) { setIndicator(indicator, on); };
    made.onBackgroundOpacityChanged = [this](int percent) { setBackgroundOpacity(percent); };
    made.onFontSizeChanged = [this](int points) { setFontSize(points); };
    made.onEnabledChanged = [this](bool on) { setEnabled(on); };
    made.onBorderWidthChanged = [this](int width) { setBorderWidth(width); };
    made.onApplyToLayout = [this](int row) { applyStyle(row); };
    styles.addView(&made);
    made.update(&styles);
    return made;
}

void StyleCtrl::load(const std::string& text)
{
    PugiXmlDocument document;
    // A text that does not parse is read as an emptied document, so it ends like one without
    // styles: with "Default", and with modified set by addStyle.
    if (!document.loadString(text)) {
        document.reset();
    }
    StyleXml().read(document, styles);
    if (styles.items.empty()) {
        addStyle("Default");
    }
    styles.notifyViews();
}

void StyleCtrl::detachView()
{
    // The editor itself stays alive and owned; view() goes on returning it without adding it to
    // the list again.
    if (view_) {
        styles.removeView(view_.get());
    }
}

void StyleCtrl::selectStyleById(int32_t id)
{
    for (size_t i = 0; i < styles.items.size(); ++i) {
        if (styles.items[i].id == id) {
            styles.current = static_cast<int>(i);
            styles.notifyViews();
        }
    }
    styles.notifyViews();
}

StyleCtrl::Style StyleCtrl::styleById(int32_t id) const
{
    return findById(id).value_or(Style());
}

std::optional<StyleCtrl::Style> StyleCtrl::findById(int32_t id) const
{
    for (const Style& style : styles.items) {
        if (style.id == id) {
            return style;
        }
    }
    return std::nullopt;
}

std::optional<StyleCtrl::Style> StyleCtrl::findByName(const std::string& name) const
{
    for (const Style& style : styles.items) {
        if (kova::sameText(style.name, name)) {
            return style;
        }
    }
    return std::nullopt;
}

std::string StyleCtrl::text() const
{
    PugiXmlDocument document;
    StyleXml().write(styles, document);
    return document.toString();
}

void StyleCtrl::edit()
{
    styles.notifyViews();
    if (!view().runModal() || styles.items.empty()) {
        return;
    }
    const int count = static_cast<int>(styles.items.size());
    // Row numbers are sorted instead of the styles, so that the current row can be followed to its
    // new place. Names "b", "A", "a" with row 0 current give the order 1, 2, 0, and the current
    // row becomes 2.
    std::vector<int> order(styles.items.size());
    std::iota(order.begin(), order.end(), 0);
    // std::string compares its characters as unsigned bytes; a prefix sorts first.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return styles.items[static_cast<size_t>(a)].name < styles.items[static_cast<size_t>(b)].name;
    });
    std::vector<Style> sorted;
    sorted.reserve(order.size());
    int current = 0;
    for (size_t position = 0; position < order.size(); ++position) {
        sorted.push_back(styles.items[static_cast<size_t>(order[position])]);
        if (order[position] == styles.current) {
            current = static_cast<int>(position);
        }
    }
    // Without a valid current row the first style becomes current; the list is not empty here, so
    // row 0 exists.
    const bool hadCurrent = styles.current >= 0 && styles.current < count;
    styles.items = std::move(sorted);
    styles.current = hadCurrent ? current : 0;
}

// selectStyle stores rows unchecked, so the range is tested here and the setters do nothing on
// null. The pointer goes into the vector: it is good only until a style is added, removed or
// sorted.
StyleCtrl::Style* StyleCtrl::currentStyle()
{
    if (styles.current < 0 || styles.current >= static_cast<int>(styles.items.size())) {
        return nullptr;
    }
    return &styles.items[static_cast<size_t>(styles.current)];
}

void StyleCtrl::changed()
{
    // Set before the notification, so that a view which reads it while updating finds it true.
    modified = true;
    styles.notifyViews();
}

void StyleCtrl::selectStyle(int row)
{
    styles.current = row;
    styles.notifyViews();
}

void StyleCtrl::addStyle(const std::string& name)
{
    Style style;
    style.name = name;
    // The new id is one above the largest in the list: ids 1, 2 and 5 give 6, and an empty list
    // gives 1.
    int32_t largest = 0;
    for (const Style& each : styles.items) {
        largest = std::max(largest, each.id);
    }
    style.id = largest + 1;
    styles.items.push_back(style);
    styles.current = styles.indexOf(style);
    changed();
}

void StyleCtrl::deleteStyle(int index)
{
    const int count = static_cast<int>(styles.items.size());
    if (index >= 0 && index < count) {
        styles.items.erase(styles.items.begin() + index);
        const int left = count - 1;
        // The style that moves up into the row becomes current, or the new last one. Deleting row
        // 2 of three leaves row 1 current; deleting the only style gives -1, no current style.
        styles.current = index < left ? index : left - 1;
    } else if (index < 0) {
        styles.current = -1;
    } else {
        styles.current = count - 1;
    }
    changed();
}

void StyleCtrl::setName(const std::string& text)
{
    if (Style* style = currentStyle()) {
        style->name = text;
        changed();
    }
}

void StyleCtrl::setPosition(int position)
{
    if (Style* style = currentStyle()) {
        style->position = position;
        changed();
    }
}

void StyleCtrl::setColor(int type, const QColor& color)
{
    Style* style = currentStyle();
    // Tested before anything is written, so an unknown type neither sets modified nor notifies.
    if (style == nullptr || type < 1 || type > 3) {
        return;
    }
    const int32_t rgb = colorToInt(color);
    if (type == 1) {
        style->backgroundColor = rgb;
    } else if (type == 2) {
        style->borderColor = rgb;
    } else {
        style->fontColor = rgb;
    }
    changed();
}

void StyleCtrl::setIndicator(int32_t indicator, bool on)
{
    if (Style* style = currentStyle()) {
        style->indicators[indicator] = on;
        changed();
    }
}

void StyleCtrl::setBackgroundOpacity(int percent)
{
    // A value out of range is dropped, not clamped: 101 leaves the old opacity and modified as
    // they were.
    if (percent < 0 || percent > 100) {
        return;
    }
    if (Style* style = currentStyle()) {
        style->backgroundOpacity = percent;
        changed();
    }
}

void StyleCtrl::setFontSize(int points)
{
    if (points < 6 || points > 36) {
        return;
    }
    if (Style* style = currentStyle()) {
        style->fontSize = points;
        changed();
    }
}

void StyleCtrl::setEnabled(bool on)
{
    if (Style* style = currentStyle()) {
        style->enabled = on;
        changed();
    }
}

void StyleCtrl::setBorderWidth(int width)
{
    if (width < 0 || width > 10) {
        return;
    }
    if (Style* style = currentStyle()) {
        style->borderWidth = width;
        changed();
    }
}

void StyleCtrl::applyStyle(int row)
{
    if (row >= 0 && row < static_cast<int>(styles.items.size())) {
        // The id is kept, not the row, because the sorting in edit() moves rows. addStyle numbers
        // from 1, which leaves 0 free to mean that nothing was chosen.
        appliedStyleId = styles.items[static_cast<size_t>(row)].id;
    }
}

}  // namespace ryx::osd
