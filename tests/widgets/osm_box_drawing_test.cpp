// The on-screen-message box drawing: a rectangle and a text per box, selection by setup mode, boxes that
// resize themselves or are switched off, the font's height as the smallest size; then on the preview label,
// a box drawn at its place over the sample picture with its background opacity as fill transparency, and
// moved and resized with the mouse through a recording controller that stores what the drawing reports.
#include "client/widgets/drawing/ctrl_bitmap_osm.h"

#include "client/widgets/previews/osm_label.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/model/environment/client_environment.h"
#include "common/model/osm/osm_model.h"
#include "tests/widgets/drawing_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vms_common::graphics::vca::IntPoint;

// The on-screen-message editor's side: the style list, whose changes the drawing observes, and what the
// drawing reported; like the real controller it stores and notifies inside each call.
class OsmRecordingOwner : public IVcaObjects {
public:
    OsmRecordingOwner()
    {
        OSMModel style;
        style.setBoxCount(2, false);
        styles.add(style);
    }
    OSMModel& style() { return styles.items[0]; }

    void selectObject(const std::string& kind, int32_t index) override
    {
        calls.push_back("selectObject " + kind + " " + std::to_string(index));
        if (style().selectBox(index)) {
            styles.notifyViews();
        }
    }
    void clearSelection() override
    {
        calls.push_back("clearSelection");
        if (style().clearSelectedBox()) {
            styles.notifyViews();
        }
    }
    bool setObjectPoints(const std::string& kind, int32_t index,
                         const vms_common::kova_core::VcaPoints& points) override
    {
        std::string text = "setObjectPoints " + kind + " " + std::to_string(index);
        for (const auto& p : points) {
            text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        }
        calls.push_back(text);
        if (kind != "boxes" || index < 0 || size_t(index) >= style().boxes.size() || points.size() < 4) {
            return false;
        }
        OSMBox box = style().boxes[size_t(index)];
        box.corners.clear();
        for (const auto& p : points) {
            box.corners.push_back({p.x, p.y});
        }
        style().setBox(index, box);
        styles.notifyViews();
        return true;
    }

    ryx::mvc::Model<OSMModel> styles;
    std::vector<std::string> calls;
};

class OsmBoxDrawing : public ::testing::Test, protected widgets_test::WithApp {
protected:
    OsmBoxDrawing() : environment(vms_common::kova_core_client::ClientEnvironment::instance())
    {
        savedSetupMode = environment.setupMode;
        owner.styles.addView(&drawing);
        drawing.setObjects(&owner);
        drawing.setSize(1000, 1000, 1.0);
    }
    ~OsmBoxDrawing() override
    {
        owner.styles.removeView(&drawing);
        environment.setupMode = savedSetupMode;
    }

    struct Listed {
        std::string kind;
        int index;
        bool selected;
        bool editable;
        bool visible;
        std::vector<IntPoint> points;
        int minimumSize;
    };
    std::vector<Listed> listed()
    {
        std::vector<Listed> out;
        drawing.withObjects([&](const auto& objects) {
            for (const auto& object : objects) {
                const auto* box = dynamic_cast<const CtrlBitmapDrawRectangle*>(object.get());
                out.push_back({object->kind, object->index, object->selected, object->editable,
                               object->shape()->visible, object->shape()->points, box ? box->minimumSize : -1});
            }
        });
        return out;
    }
    std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        drawing.withObjects([&](const auto& objects) {
            for (const auto& object : objects) {
                if (const auto* text = dynamic_cast<const CtrlBitmapDrawText*>(object.get())) {
                    const auto& t = text->text;
                    out.push_back(std::to_string(t.rect.left) + " " + std::to_string(t.rect.top) + " " +
                                  std::to_string(t.rect.right) + " " + std::to_string(t.rect.bottom) + " " +
                                  (t.lines.empty() ? "" : t.lines[0]) + " " + t.fontName + " " +
                                  std::to_string(t.fontSize) + " " + std::to_string(t.flags));
                }
            }
        });
        return out;
    }

    vms_common::kova_core_client::ClientEnvironment& environment;
    bool savedSetupMode = false;
    OsmRecordingOwner owner;
    CtrlBitmapOSM drawing;
};

TEST_F(OsmBoxDrawing, EachBoxIsARectangleThenItsText)
{
    environment.setupMode = true;
    owner.style().boxes[1].autoResize = true;
    owner.style().boxes[1].enabled = false;
    owner.style().boxes[0].fontPixelHeight = 18;
    owner.style().boxes[1].fontPixelHeight = -1;
    owner.style().boxes[0].alignment = 132;
    owner.style().boxes[0].fontSize = 14;
    owner.style().selectBox(0);
    owner.styles.notifyViews();
    const auto list = listed();
    ASSERT_EQ(list.size(), 4U);
    // Box 1 at (3500, 2500)-(6500, 5500), box 2 500 units further.
    EXPECT_EQ(list[0].kind, "boxes");
    EXPECT_EQ(list[0].index, 0);
    EXPECT_TRUE(list[0].selected);
    EXPECT_TRUE(list[0].editable);
    EXPECT_TRUE(list[0].visible);
    EXPECT_EQ(list[0].minimumSize, 18);
    EXPECT_EQ(list[0].points, (std::vector<IntPoint>{{350, 250}, {650, 250}, {650, 550}, {350, 550}}));
    EXPECT_EQ(list[1].kind, "");
    EXPECT_EQ(list[1].index, -1);
    EXPECT_FALSE(list[1].selected);
    EXPECT_EQ(list[2].index, 1);
    EXPECT_FALSE(list[2].selected);
    EXPECT_FALSE(list[2].editable) << "a box that sizes itself is not edited";
    EXPECT_FALSE(list[2].visible) << "a switched-off box is not drawn";
    EXPECT_EQ(list[2].minimumSize, 0);
    EXPECT_TRUE(list[3].visible) << "its text still is";
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"355 255 645 545 Box 1 Tahoma 14 132", "405 305 695 595 Box 2 Tahoma 9 33"}));

    // The fill: the box's background colour, its opacity as the fill transparency.
    drawing.withObjects([](const auto& objects) {
        const auto& box = static_cast<const CtrlBitmapDrawRectangle&>(*objects[0]).rectangle;
        EXPECT_EQ(box.fillColor, 65535);
        EXPECT_EQ(box.fillTransparency, 75);
        EXPECT_TRUE(box.filled);
        EXPECT_EQ(box.penColor, 0x00FFFF);
        EXPECT_EQ(box.lineWidth, 2);
        EXPECT_EQ(box.transparency, 25);
    });

    // Outside setup mode every box is selected.
    environment.setupMode = false;
    owner.styles.notifyViews();
    EXPECT_TRUE(listed()[0].selected);
    EXPECT_TRUE(listed()[2].selected);
}

TEST_F(OsmBoxDrawing, ABoxResizesDownToItsFontHeightAndAnAutoResizeBoxStays)
{
    environment.setupMode = true;
    owner.style().boxes[0].fontPixelHeight = 18;
    owner.style().boxes[1].autoResize = true;
    owner.style().selectBox(0);
    owner.styles.notifyViews();
    vms_common::graphics::RyxBitmap bitmap;
    drawing_test::DrawingRecordingPainter painter;
    drawing.draw(bitmap, painter);  // shows the handle marks, which the handle test needs
    // The bottom-right corner (650, 550) far up and left: stops 18 px right of and below the other corner.
    drawing_test::pressAt(drawing, {650, 550});
    drawing_test::moveTo(drawing, {100, 100});
    drawing_test::releaseAt(drawing, {100, 100});
    ASSERT_EQ(owner.calls.size(), 1U);
    EXPECT_EQ(owner.calls[0], "setObjectPoints boxes 0 3500,2500 3680,2500 3680,2680 3500,2680");

    // Box 2 sizes itself: a press selects it, nothing moves it.
    owner.calls.clear();
    drawing_test::pressAt(drawing, {600, 500});
    drawing_test::releaseAt(drawing, {600, 500});
    ASSERT_EQ(owner.calls, std::vector<std::string>{"selectObject boxes 1"});
    drawing.draw(bitmap, painter);
    EXPECT_EQ(listed()[2].selected, true);
    drawing_test::pressAt(drawing, {600, 500});
    drawing_test::moveTo(drawing, {700, 700});
    drawing_test::releaseAt(drawing, {700, 700});
    drawing_test::pressAt(drawing, {700, 600});  // its corner
    drawing_test::moveTo(drawing, {740, 640});
    drawing_test::releaseAt(drawing, {740, 640});
    EXPECT_EQ(owner.calls.size(), 1U) << owner.calls.back();
}

TEST_F(OsmBoxDrawing, OutsideSetupModeAPressSelectsNothing)
{
    environment.setupMode = false;
    owner.styles.notifyViews();
    drawing_test::pressAt(drawing, {500, 400});
    drawing_test::releaseAt(drawing, {500, 400});
    drawing_test::pressAt(drawing, {680, 580});
    drawing_test::releaseAt(drawing, {680, 580});
    EXPECT_TRUE(owner.calls.empty());
    // Every box is selected, and the one pressed is the one dragged.
    drawing_test::pressAt(drawing, {680, 580});
    drawing_test::moveTo(drawing, {690, 590});
    drawing_test::releaseAt(drawing, {690, 590});
    ASSERT_EQ(owner.calls.size(), 1U);
    EXPECT_EQ(owner.calls[0], "setObjectPoints boxes 1 4100,3100 7100,3100 7100,6100 4100,6100");
    owner.calls.clear();
    drawing_test::pressAt(drawing, {50, 50});
    EXPECT_EQ(owner.calls, std::vector<std::string>{"clearSelection"});
}

TEST_F(OsmBoxDrawing, AStyleWithoutBoxesIsEmptyAndNoStyleEmptiesTheDrawing)
{
    owner.style().setBoxCount(0, false);
    owner.style().enabled = false;
    owner.styles.notifyViews();
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(drawing.enabled());
    owner.style().enabled = true;
    owner.style().setBoxCount(1, false);
    owner.styles.notifyViews();
    EXPECT_EQ(listed().size(), 2U);
    EXPECT_TRUE(drawing.enabled());
    owner.styles.current = -1;
    owner.styles.notifyViews();
    EXPECT_TRUE(listed().empty());
    // Another model is not the drawing's.
    GenericModel other;
    other.addView(&drawing);
    owner.styles.current = 0;
    owner.styles.notifyViews();
    other.notifyViews();
    EXPECT_EQ(listed().size(), 2U);
    other.removeView(&drawing);
}

// ---- On the preview label

// RyxPainter's blend of one byte: the colour at transparency 0, the picture at 100.
int osmBlend(int colour, int picture, int transparency)
{
    return colour - (colour - picture) * transparency / 100;
}

TEST_F(OsmBoxDrawing, OnThePreviewTheBoxIsDrawnOverTheSampleAndFollowsTheMouse)
{
    environment.setupMode = true;
    owner.style().selectBox(0);
    // Box 2 sizes itself, down at the left, clear of box 1.
    owner.style().boxes[1].autoResize = true;
    owner.style().boxes[1].corners = {{500, 6500}, {3500, 6500}, {3500, 9500}, {500, 9500}};
    QOSMLabel label;
    label.resize(400, 296);
    label.setDrawing(&drawing);
    ASSERT_EQ(label.setController(&owner), &drawing);
    owner.styles.notifyViews();
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    const double ratio = label.devicePixelRatioF();
    EXPECT_EQ(drawing.width(), qRound(400 * ratio));
    ASSERT_EQ(label.background().width(), drawing.width());

    // Box 1: (3500, 2500)-(6500, 5500) of 400 x 296 points. Its centre (200, 118), away from its name at the
    // top left, blends the background colour (0x00FFFF: red and green 255, blue 0) over the sample at 75.
    const QImage shot = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    widgets_test::saveScreenshot(shot, ratio > 1.0 ? "osm_boxes_scale_2" : "osm_boxes", "drawing");
    auto expectBlended = [&](int x, int y) {
        const int px = qRound(x * ratio);
        const int py = qRound(y * ratio);
        const uint32_t sample = label.background().pixel(px, py);
        const QRgb shown = shot.pixel(px, py);
        EXPECT_NEAR(qRed(shown), osmBlend(255, int(sample >> 16) & 0xFF, 75), 2) << x << "," << y;
        EXPECT_NEAR(qGreen(shown), osmBlend(255, int(sample >> 8) & 0xFF, 75), 2) << x << "," << y;
        EXPECT_NEAR(qBlue(shown), osmBlend(0, int(sample) & 0xFF, 75), 2) << x << "," << y;
    };
    expectBlended(200, 118);
    expectBlended(230, 140);
    // Outside the boxes the sample shows unchanged.
    const uint32_t outside = label.background().pixel(qRound(350 * ratio), qRound(250 * ratio));
    EXPECT_EQ(shot.pixel(qRound(350 * ratio), qRound(250 * ratio)) & 0xFFFFFFU, outside);

    // Dragged by 40 x 20 points from its inside: the controller receives the moved corners in model units.
    // QTest presses and releases; the moves go as the window system sends them (QTest's own move only sets
    // the cursor position, which the offscreen platform does not turn into events).
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(200, 118));
    for (int step = 1; step <= 4; ++step) {
        widgets_test::move(&label, QPoint(200 + 10 * step, 118 + 5 * step), Qt::LeftButton);
    }
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(240, 138));
    ASSERT_FALSE(owner.calls.empty());
    EXPECT_EQ(owner.calls.back(), "setObjectPoints boxes 0 4500,3176 7500,3176 7500,6182 4500,6182");
    const auto& moved = owner.style().boxes[0].corners;
    ASSERT_EQ(moved.size(), 4U);
    EXPECT_EQ(moved[0], (OSMPoint{4500, 3176}));

    // Resized by its bottom-right corner, now at (300, 183) points.
    owner.calls.clear();
    label.grab();  // a paint shows the rebuilt box's handle marks, which the handle test needs
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(300, 183));
    widgets_test::move(&label, QPoint(330, 200), Qt::LeftButton);
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(330, 200));
    ASSERT_EQ(owner.calls.size(), 1U);
    EXPECT_EQ(owner.calls[0], "setObjectPoints boxes 0 4500,3176 8250,3176 8250,6757 4500,6757");

    // The box that sizes itself follows neither.
    owner.calls.clear();
    const std::vector<OSMPoint> before = owner.style().boxes[1].corners;
    owner.style().selectBox(1);
    owner.styles.notifyViews();
    label.grab();
    // From inside (box 2 spans 20..140 x 192..281 points), and from its corner.
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(80, 240));
    widgets_test::move(&label, QPoint(110, 260), Qt::LeftButton);
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(110, 260));
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(140, 281));
    widgets_test::move(&label, QPoint(170, 290), Qt::LeftButton);
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(170, 290));
    EXPECT_EQ(owner.style().boxes[1].corners, before);
    for (const std::string& call : owner.calls) {
        EXPECT_EQ(call.rfind("setObjectPoints", 0), std::string::npos) << call;
    }
    label.setDrawing(nullptr);
    label.setMouseHandler(nullptr);
}

}  // namespace
