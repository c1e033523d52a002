// Shared pieces of the shape-drawing tests: a painter that records the calls and the pen state at each shape,
// a recording owner that stores what the drawing reports into a real rule-set list and notifies it again
// inside the call (so a drawing that calls its owner with its lock held deadlocks the test), and mouse events
// made the way a host widget hands them on.
#pragma once

#include "client/widgets/drawing/ctrl_bitmap_drawing.h"
#include "client/widgets/drawing/vca_objects.h"
#include "common/base/models/generic_model.h"
#include "common/media/overlay/overlay_painter.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>

#include <sstream>
#include <string>
#include <vector>

namespace drawing_test {

// One drawing call with the pen as it was set at that moment.
struct PaintedShape {
    std::string what;  // "polygon", "rect", "line", "text"
    std::vector<vms_common::math::Point2D<int>> points;
    bool closed = false;
    bool filled = false;
    int32_t penColor = 0;
    int32_t transparency = 0;
    int32_t lineWidth = 0;
    int32_t fillColor = 0;
    int32_t fillTransparency = 0;
};

class DrawingRecordingPainter : public vms_common::graphics::IPainter {
public:
    void blendPixel(int32_t, int32_t) override {}
    void plotSubpixel(float, float) override { ++subpixels; }
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override
    {
        shapes.push_back(state("line", {{x1, y1}, {x2, y2}}));
    }
    void drawRect(int32_t x, int32_t y, int32_t w, int32_t h, bool filled) override
    {
        PaintedShape shape = state("rect", {{x, y}, {x + w - 1, y + h - 1}});
        shape.filled = filled;
        shapes.push_back(shape);
    }
    void drawPolygon(const std::vector<vms_common::math::Point2D<int>>& points, bool closed, bool filled) override
    {
        PaintedShape shape = state("polygon", points);
        shape.closed = closed;
        shape.filled = filled;
        shapes.push_back(shape);
    }
    void drawText(int32_t x, int32_t y, const std::string& text) override
    {
        texts.push_back(text);
        shapes.push_back(state("text", {{x, y}}));
    }
    void drawTextBlock(const vms_common::graphics::PainterRect& r, int32_t flags,
                       const std::vector<std::string>& lines) override
    {
        std::ostringstream s;
        s << r.left << " " << r.top << " " << r.right << " " << r.bottom << " " << flags;
        for (const auto& l : lines) {
            s << " [" << l << "]";
        }
        texts.push_back(s.str());
    }
    void setPenColor(int32_t c) override { pen_ = c; }
    void setTransparency(int32_t t) override { transparency_ = t; }
    void setLineWidth(int32_t w) override { width_ = w; }
    void setFillColor(int32_t c) override { fill_ = c; }
    void setFillTransparency(int32_t t) override { fillTransparency_ = t; }
    void setTextColor(int32_t) override {}
    void setShadowColor(int32_t) override {}
    void setShadow(bool) override {}
    void setFontSize(int32_t) override {}
    void setLineSpacing(int32_t) override {}
    vms_common::graphics::PainterSize textBlockSize(const std::vector<std::string>&) override { return {}; }

    // The shapes of one kind, in drawing order.
    std::vector<PaintedShape> of(const std::string& what) const
    {
        std::vector<PaintedShape> out;
        for (const auto& s : shapes) {
            if (s.what == what) {
                out.push_back(s);
            }
        }
        return out;
    }

    std::vector<PaintedShape> shapes;
    std::vector<std::string> texts;
    int subpixels = 0;

private:
    PaintedShape state(const char* what, std::vector<vms_common::math::Point2D<int>> points) const
    {
        PaintedShape s;
        s.what = what;
        s.points = std::move(points);
        s.penColor = pen_;
        s.transparency = transparency_;
        s.lineWidth = width_;
        s.fillColor = fill_;
        s.fillTransparency = fillTransparency_;
        return s;
    }

    int32_t pen_ = 0;
    int32_t transparency_ = 0;
    int32_t width_ = 1;
    int32_t fill_ = 0;
    int32_t fillTransparency_ = 0;
};

// The owner a drawing reports to. It keeps a real rule-set list and the two settings models; each call is
// recorded and, like the real controllers, changes the list and notifies it inside the call, so the drawing's
// own view rebuilds there and then.
class RecordingVcaOwner : public IVcaObjects {
public:
    struct Call {
        std::string name;  // "selectObject", "clearSelection", "setObjectPoints"
        std::string kind;
        int32_t index = -1;
        vms_common::kova_core::VcaPoints points;
    };

    RecordingVcaOwner() = default;

    // The list with one rule set, current.
    void setRuleSet(const vms_common::kova_core::PelmarVcaModel& rules)
    {
        ruleSets.items = {rules};
        ruleSets.current = 0;
    }
    vms_common::kova_core::PelmarVcaModel& current() { return ruleSets.items.at(size_t(ruleSets.current)); }

    bool setObjectPoints(const std::string& kind, int32_t index,
                         const vms_common::kova_core::VcaPoints& points) override
    {
        calls.push_back({"setObjectPoints", kind, index, points});
        if (!storePoints) {
            return false;
        }
        auto& rules = current();
        bool stored = false;
        auto put = [&](auto& list, size_t minimum) {
            if (index >= 0 && size_t(index) < list.size() && points.size() >= minimum) {
                list[size_t(index)].points = points;
                stored = true;
            }
        };
        if (kind == "zone" || kind == "multizone") {
            put(rules.zones, 3);
        } else if (kind == "line" || kind == "multiline") {
            put(rules.lines, 2);
        } else if (kind == "leftobject") {
            put(rules.leftObjectZones, 3);
        } else if (kind == "ignore") {
            put(rules.ignoreLines, 2);
        } else if (kind == "dorsk") {
            put(rules.counters, 2);
        } else if (kind == "privacymask") {
            put(rules.privacyMasks, 3);
        } else if (kind == "perspective") {
            rules.perspective = points;
            stored = true;
        } else if (kind == "minobject") {
            rules.minObjectBox = points;
            stored = true;
        } else if (kind == "maxobject") {
            rules.maxObjectBox = points;
            stored = true;
        }
        if (stored) {
            ruleSets.notifyViews();
        }
        return stored;
    }
    void selectObject(const std::string& kind, int32_t index) override
    {
        calls.push_back({"selectObject", kind, index, {}});
        if (current().setSelection(index, kind)) {
            ruleSets.notifyViews();
        }
    }
    void clearSelection() override
    {
        calls.push_back({"clearSelection", "", -1, {}});
        if (current().clearSelection()) {
            ruleSets.notifyViews();
        }
    }
    GenericModel* objectsModel() override { return &ruleSets; }
    GenericModel* settingsModel() override { return &settings; }
    GenericModel* objectSettingsModel() override { return &objectSettings; }

    // The calls' names in order, e.g. "selectObject zone 1".
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            out.push_back(c.name + (c.kind.empty() ? "" : " " + c.kind) +
                          (c.index == -1 ? "" : " " + std::to_string(c.index)));
        }
        return out;
    }

    ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel> ruleSets;
    vms_common::kova_core::PelmarVcaSettings settings;
    vms_common::kova_core::DorskSettings objectSettings;
    std::vector<Call> calls;
    bool storePoints = true;
};

// A mouse event as the host widget hands it on (local position in widget points).
inline QMouseEvent mouseEvent(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    return QMouseEvent(type, at, at, at, button, buttons, Qt::NoModifier);
}

inline void pressAt(IMouseEvents& target, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent e = mouseEvent(QEvent::MouseButtonPress, at, button);
    target.mousePressEvent(&e);
}
inline void moveTo(IMouseEvents& target, QPointF at)
{
    QMouseEvent e(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    target.mouseMoveEvent(&e);
}
inline void releaseAt(IMouseEvents& target, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent e = mouseEvent(QEvent::MouseButtonRelease, at, button);
    target.mouseReleaseEvent(&e);
}
inline void doubleClickAt(IMouseEvents& target, QPointF at)
{
    QMouseEvent e = mouseEvent(QEvent::MouseButtonDblClick, at);
    target.mouseDoubleClickEvent(&e);
}

// Depth of the application's override-cursor stack, found by taking every cursor off; puts them back.
inline int overrideCursorDepth()
{
    std::vector<QCursor> taken;
    while (const QCursor* top = QGuiApplication::overrideCursor()) {
        taken.push_back(*top);
        QGuiApplication::restoreOverrideCursor();
    }
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        QGuiApplication::setOverrideCursor(*it);
    }
    return static_cast<int>(taken.size());
}

}  // namespace drawing_test
