// The shape-drawing layer and the analytics drawing against a recording owner that keeps a real rule-set
// list and notifies the drawing again inside every call (a call made with the drawing's lock held deadlocks
// the test): coordinate maps, which press calls what, points reported in model units, the scale and size
// rules, the override cursor; then the objects built from the golden rule sets, their styles, arrows and
// labels, pixels drawn through the OpenCV painter into a grey 1920 x 1080 frame, and the engine thread drawing
// while the UI thread rebuilds and drags.
#include "client/widgets/drawing/ctrl_bitmap_pelmar_vca.h"

#include "client/widgets/video/video_widget.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/opencv_painter.h"
#include "tests/model/vca_golden_models.h"
#include "tests/widgets/drawing_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using drawing_test::DrawingRecordingPainter;
using drawing_test::RecordingVcaOwner;
using vms_common::graphics::vca::IntPoint;
using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::VcaPoints;
namespace golden = vexor::test::vca;

std::string vcaPointsText(const VcaPoints& points)
{
    std::string out;
    for (const auto& p : points) {
        out += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    }
    return out;
}

std::string vcaPixelText(const std::vector<IntPoint>& points)
{
    std::string out;
    for (const auto& p : points) {
        out += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    }
    return out;
}

// A zone rule set in a 1000 x 1000 picture: zone 1 at (200..400, 200..400) px, zone 2 at (600..800, 600..800) px.
class VcaDrawingFixture : public ::testing::Test, protected widgets_test::WithApp {
protected:
    VcaDrawingFixture()
    {
        PelmarVcaModel rules;
        rules.ruleSetType = "zone";
        vms_common::kova_core::PelmarVcaZone zone;
        zone.points = {{2000, 2000}, {4000, 2000}, {4000, 4000}, {2000, 4000}};
        rules.zones.push_back(zone);
        zone.points = {{6000, 6000}, {8000, 6000}, {8000, 8000}, {6000, 8000}};
        rules.zones.push_back(zone);
        owner.setRuleSet(rules);
        bind(1000, 1000);
    }
    ~VcaDrawingFixture() override
    {
        owner.ruleSets.removeView(&drawing);
        owner.settings.removeView(&drawing);
        owner.objectSettings.removeView(&drawing);
    }

    // As the analytics panel binds a drawing: views in model order, owner, size, then a full refresh.
    void bind(int width, int height)
    {
        owner.ruleSets.addView(&drawing);
        owner.settings.addView(&drawing);
        owner.objectSettings.addView(&drawing);
        drawing.setObjects(&owner);
        drawing.setSize(width, height, 1.0);
        owner.ruleSets.notifyViews();
    }

    // The kinds, indices and labels in list order.
    std::vector<std::string> listed()
    {
        std::vector<std::string> out;
        drawing.withObjects([&](const auto& objects) {
            for (const auto& object : objects) {
                out.push_back(object->kind + " " + std::to_string(object->index) + " " + object->label +
                              (object->selected ? " selected" : ""));
            }
        });
        return out;
    }

    // The points of the object of that kind and index in the list.
    std::string drawnPoints(const std::string& kind, int index)
    {
        std::string out = "none";
        drawing.withObjects([&](const auto& objects) {
            for (const auto& object : objects) {
                if (object->kind == kind && object->index == index) {
                    out = vcaPixelText(object->shape()->points);
                }
            }
        });
        return out;
    }

    RecordingVcaOwner owner;
    CtrlBitmapPelmarVca drawing;
};

// ---- The layer

class ShapeLayer : public VcaDrawingFixture {};

struct MapCase {
    int width;
    int height;
    VcaPoints model;
    std::string pixels;
};

TEST_F(ShapeLayer, ModelPointsMapToPixelsRoundingToNearest)
{
    const std::vector<MapCase> cases{
        {1920, 1080, {{0, 0}, {10000, 10000}, {5000, 5000}}, "(0,0)(1920,1080)(960,540)"},
        // 2604 x 0.192 = 499.968 -> 500; 4629 x 0.108 = 499.93 -> 500; 23 -> 4.416 -> 4, 42 -> 4.536 -> 5.
        {1920, 1080, {{2604, 4629}, {26, 46}, {23, 42}}, "(500,500)(5,5)(4,5)"},
        {640, 360, {{5000, 5000}, {10000, 10000}}, "(320,180)(640,360)"},
        // 8 x 0.064 = 0.512 -> 1, 14 x 0.036 = 0.504 -> 1; 7 -> 0.448 -> 0, 13 -> 0.468 -> 0.
        {640, 360, {{23, 42}, {8, 14}, {7, 13}}, "(1,2)(1,1)(0,0)"},
    };
    for (const MapCase& c : cases) {
        drawing.setSize(c.width, c.height, 1.0);
        EXPECT_EQ(vcaPixelText(drawing.toBitmapPoints(c.model)), c.pixels) << c.width << "x" << c.height;
    }
    struct Back {
        int width;
        int height;
        std::vector<IntPoint> pixels;
        std::string model;
    };
    const std::vector<Back> back{
        // 10000 / 1920 = 5.21 -> 5; 10000 / 1080 = 9.26 -> 9; 1919 -> 9994.8 -> 9995; 1079 -> 9990.7 -> 9991.
        {1920, 1080, {{1, 1}, {1919, 1079}, {960, 540}}, "(5,9)(9995,9991)(5000,5000)"},
        // 15.625 -> 16, 27.8 -> 28; 639 -> 9984.375 -> 9984; 359 -> 9972.2 -> 9972; 3 -> 46.875 -> 47, 83.3 -> 83.
        {640, 360, {{1, 1}, {639, 359}, {3, 3}}, "(16,28)(9984,9972)(47,83)"},
    };
    for (const Back& b : back) {
        drawing.setSize(b.width, b.height, 1.0);
        EXPECT_EQ(vcaPointsText(drawing.toModelPoints(b.pixels)), b.model) << b.width << "x" << b.height;
    }
}

TEST_F(ShapeLayer, PointerPositionsMapByScaleAndOriginAndStayInThePicture)
{
    drawing.setSize(640, 360, 2.0);
    drawing.setOrigin(10, 20);
    struct Case {
        int x;
        int y;
        int px;
        int py;
    };
    // Rounded to whole widget points first (15.6 -> 16, 30.4 -> 30), then x 2 and minus the origin.
    for (const Case& c : std::vector<Case>{{16, 30, 22, 40}, {0, 0, 0, 0}, {4, 9, 0, 0}, {400, 300, 639, 359}}) {
        int x = c.x;
        int y = c.y;
        drawing.mapToBitmap(x, y);
        EXPECT_EQ(x, c.px) << c.x;
        EXPECT_EQ(y, c.py) << c.y;
    }
    // Through an event: (15.6, 30.4) is (16, 30) in whole points; zone 1 is not there, so the press clears.
    drawing_test::pressAt(drawing, {15.6, 30.4});
    EXPECT_EQ(owner.names(), std::vector<std::string>{"clearSelection"});
}

TEST_F(ShapeLayer, APressSelectsClearsOrCallsNothing)
{
    drawing_test::pressAt(drawing, {300, 300});
    drawing_test::releaseAt(drawing, {300, 300});
    EXPECT_EQ(owner.names(), std::vector<std::string>{"selectObject zone 0"});
    // The owner's notification rebuilt the drawing inside the call: the copy of zone 0 is now selected.
    EXPECT_EQ(listed(), (std::vector<std::string>{"zone 0 zone 1 selected", "zone 1 zone 2"}));

    owner.calls.clear();
    drawing_test::pressAt(drawing, {310, 300});
    drawing_test::releaseAt(drawing, {310, 300});
    EXPECT_TRUE(owner.calls.empty()) << "press and release on the selected zone report nothing";

    drawing_test::pressAt(drawing, {700, 700});
    EXPECT_EQ(owner.names(), std::vector<std::string>{"selectObject zone 1"});
    drawing_test::releaseAt(drawing, {700, 700});
    owner.calls.clear();
    drawing_test::pressAt(drawing, {100, 900});
    EXPECT_EQ(owner.names(), std::vector<std::string>{"clearSelection"});
    drawing_test::releaseAt(drawing, {100, 900});
    EXPECT_EQ(listed(), (std::vector<std::string>{"zone 0 zone 1", "zone 1 zone 2"}));

    // The right button does nothing.
    owner.calls.clear();
    drawing_test::pressAt(drawing, {300, 300}, Qt::RightButton);
    drawing_test::releaseAt(drawing, {300, 300}, Qt::RightButton);
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(ShapeLayer, ADragReachesTheOwnerInModelUnitsAfterTheLockIsReleased)
{
    owner.current().setSelection(0, "zone");
    owner.ruleSets.notifyViews();
    // Corner (400, 400) px dragged to (450, 430) px.
    drawing_test::pressAt(drawing, {401, 399});
    for (int step = 1; step <= 10; ++step) {
        drawing_test::moveTo(drawing, {401.0 + 5 * step, 399.0 + 3 * step});
    }
    // The drawn copy moved; the owner has heard nothing yet.
    EXPECT_EQ(drawnPoints("zone", 0), "(200,200)(400,200)(450,430)(200,400)");
    EXPECT_TRUE(owner.calls.empty());
    drawing_test::releaseAt(drawing, {451, 429});
    ASSERT_EQ(owner.calls.size(), 1U);
    EXPECT_EQ(owner.calls[0].name, "setObjectPoints");
    EXPECT_EQ(owner.calls[0].kind, "zone");
    EXPECT_EQ(owner.calls[0].index, 0);
    EXPECT_EQ(vcaPointsText(owner.calls[0].points), "(2000,2000)(4000,2000)(4500,4300)(2000,4000)");
    // The owner stored them and the rebuild shows what it stored.
    EXPECT_EQ(vcaPointsText(owner.current().zones[0].points), "(2000,2000)(4000,2000)(4500,4300)(2000,4000)");
    EXPECT_EQ(drawnPoints("zone", 0), "(200,200)(400,200)(450,430)(200,400)");
}

TEST_F(ShapeLayer, ADragThatTheOwnerRefusesShowsTheStoredShapeAtTheNextRefresh)
{
    owner.current().setSelection(0, "zone");
    owner.storePoints = false;
    owner.ruleSets.notifyViews();
    drawing_test::pressAt(drawing, {300, 300});
    drawing_test::moveTo(drawing, {350, 300});
    drawing_test::releaseAt(drawing, {350, 300});
    ASSERT_EQ(owner.calls.size(), 1U);
    EXPECT_EQ(drawnPoints("zone", 0), "(250,200)(450,200)(450,400)(250,400)");
    owner.ruleSets.notifyViews();
    EXPECT_EQ(drawnPoints("zone", 0), "(200,200)(400,200)(400,400)(200,400)");
    // The prototypes never moved.
    EXPECT_EQ(vcaPixelText(drawing.zoneObjects[0].polygon.points), "(200,200)(400,200)(400,400)(200,400)");
}

TEST_F(ShapeLayer, ScaleOutsideItsRangeKeepsTheOldOneButTakesTheSize)
{
    drawing.setSize(800, 600, 2.0);
    for (double scale : {0.0, -1.0, 5.0, 4.0000001}) {
        drawing.setSize(640, 360, scale);
        EXPECT_EQ(drawing.scale(), 2.0) << scale;
        EXPECT_EQ(drawing.width(), 640);
        EXPECT_EQ(drawing.height(), 360);
    }
    drawing.setSize(640, 360, 4.0);
    EXPECT_EQ(drawing.scale(), 4.0);
    drawing.setSize(640, 360, 0.5);
    EXPECT_EQ(drawing.scale(), 0.5);
    drawing.withObjects([](const auto& objects) {
        for (const auto& object : objects) {
            EXPECT_EQ(object->bitmapWidth, 640);
            EXPECT_EQ(object->bitmapHeight, 360);
        }
    });
}

TEST_F(ShapeLayer, WithoutSizeOrWhenLockedTheMouseIsIgnoredButShapesAreDrawn)
{
    struct Case {
        const char* name;
        int width;
        int height;
        bool editable;
        bool enabled;
    };
    for (const Case& c : std::vector<Case>{{"no width", 0, 1000, true, true},
                                           {"no height", 1000, 0, true, true},
                                           {"not editable", 1000, 1000, false, true},
                                           {"not enabled", 1000, 1000, true, false}}) {
        drawing.setSize(c.width, c.height, 1.0);
        drawing.setEditable(c.editable);
        drawing.setEnabled(c.enabled);
        owner.calls.clear();
        drawing_test::pressAt(drawing, {300, 300});
        drawing_test::moveTo(drawing, {350, 300});
        drawing_test::releaseAt(drawing, {350, 300});
        drawing_test::doubleClickAt(drawing, {100, 100});
        EXPECT_TRUE(owner.calls.empty()) << c.name;
        EXPECT_EQ(drawing.hasSize(), c.width != 0 && c.height != 0) << c.name;
        DrawingRecordingPainter painter;
        vms_common::graphics::RyxBitmap bitmap;
        drawing.draw(bitmap, painter);
        EXPECT_EQ(painter.of("polygon").size(), 2U) << c.name;
    }
    drawing.setVisible(false);
    DrawingRecordingPainter hidden;
    vms_common::graphics::RyxBitmap bitmap;
    drawing.draw(bitmap, hidden);
    EXPECT_TRUE(hidden.shapes.empty());
}

TEST_F(ShapeLayer, WithoutAnOwnerTheMouseChangesOnlyTheDrawnCopy)
{
    drawing.setObjects(nullptr);
    owner.current().setSelection(0, "zone");
    owner.ruleSets.notifyViews();
    drawing_test::pressAt(drawing, {300, 300});
    drawing_test::moveTo(drawing, {320, 300});
    drawing_test::releaseAt(drawing, {320, 300});
    drawing_test::pressAt(drawing, {100, 900});
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(drawnPoints("zone", 0), "(220,200)(420,200)(420,400)(220,400)");
}

TEST_F(ShapeLayer, TheDrawingKeepsAtMostOneOverrideCursorAndTakesItBack)
{
    const int before = drawing_test::overrideCursorDepth();
    owner.current().setSelection(0, "zone");
    owner.ruleSets.notifyViews();
    // Nothing selected or pressed changes no cursor: with zone 0 selected the pointer over zone 1 shows the
    // selected zone's answer for that place (outside it: the arrow).
    for (int i = 0; i < 100; ++i) {
        // Alternating inside (move-all), on the edge (cross) and on a corner (pointing hand).
        const QPointF at = i % 3 == 0 ? QPointF(300, 300) : i % 3 == 1 ? QPointF(300, 202) : QPointF(400, 400);
        drawing_test::moveTo(drawing, at);
        ASSERT_LE(drawing_test::overrideCursorDepth(), before + 1) << i;
    }
    EXPECT_EQ(drawing.cursorShape(), 9);  // the last move, i = 99, inside
    EXPECT_TRUE(drawing.cursorInstalled());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
    drawing.mouseLeaveEvent();
    EXPECT_EQ(drawing_test::overrideCursorDepth(), before);
    EXPECT_FALSE(drawing.cursorInstalled());

    // A drag installs one again; the release takes it back.
    drawing_test::pressAt(drawing, {300, 300});
    drawing_test::moveTo(drawing, {310, 300});
    EXPECT_EQ(drawing_test::overrideCursorDepth(), before + 1);
    drawing_test::releaseAt(drawing, {310, 300});
    EXPECT_EQ(drawing_test::overrideCursorDepth(), before);

    // A drawing that goes with its cursor installed takes it along.
    {
        CtrlBitmapPelmarVca second;
        owner.ruleSets.addView(&second);
        second.setSize(1000, 1000, 1.0);
        owner.ruleSets.notifyViews();
        drawing_test::moveTo(second, {300, 300});
        EXPECT_EQ(drawing_test::overrideCursorDepth(), before + 1);
        owner.ruleSets.removeView(&second);
    }
    EXPECT_EQ(drawing_test::overrideCursorDepth(), before);

    // Another window's cursor stays: only the drawing's own comes off.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    drawing_test::moveTo(drawing, {300, 300});
    drawing.mouseLeaveEvent();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(drawing_test::overrideCursorDepth(), before);
}

TEST_F(ShapeLayer, AHostThatHandsTheMouseElsewhereTakesTheDrawingsCursorBack)
{
    const int before = drawing_test::overrideCursorDepth();
    owner.current().setSelection(0, "zone");
    owner.ruleSets.notifyViews();
    VideoWidget video;
    video.resize(1000, 1000);
    video.setMouseHandler(&drawing);
    widgets_test::move(&video, QPoint(300, 300), Qt::NoButton);
    EXPECT_EQ(drawing_test::overrideCursorDepth(), before + 1);
    // The analytics panel's dome mode takes the mouse from the shapes.
    video.setMouseHandler(nullptr);
    EXPECT_EQ(drawing_test::overrideCursorDepth(), before);
    video.setMouseHandler(&drawing);
    widgets_test::move(&video, QPoint(300, 300), Qt::NoButton);
    EXPECT_EQ(drawing_test::overrideCursorDepth(), before + 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&video, &leave);
    EXPECT_EQ(drawing_test::overrideCursorDepth(), before);
    video.setMouseHandler(nullptr);
}

// ---- The analytics drawing

class VcaShapeDrawing : public VcaDrawingFixture {};

TEST_F(VcaShapeDrawing, TheObjectListFollowsTheRuleSetType)
{
    owner.setRuleSet(golden::goldenZoneRuleSet());
    owner.ruleSets.notifyViews();
    EXPECT_EQ(listed(), (std::vector<std::string>{"zone 0 zone 1", "zone 1 zone 2", "ignore 0 ignoreline 1",
                                                  "perspective 0 perspective", "maxobject 0 max"}));

    owner.setRuleSet(golden::goldenMultizoneRuleSet());
    owner.current().ignoreLines.resize(1);
    owner.current().ignoreLines[0].points = {{100, 100}, {900, 900}};
    owner.ruleSets.notifyViews();
    EXPECT_EQ(listed(), std::vector<std::string>{"multizone 0 zone 1"});

    owner.setRuleSet(golden::goldenLeftObjectRuleSet());
    owner.ruleSets.notifyViews();
    EXPECT_EQ(listed(), (std::vector<std::string>{"leftobject 0 leftobject 1", "minobject 0 min"}));

    owner.setRuleSet(golden::goldenDorskRuleSet());
    owner.ruleSets.notifyViews();
    EXPECT_EQ(listed(), (std::vector<std::string>{"dorsk 0 Zone 1", "dorsk 1 Line 2", "dorsk 2 Zone 3 selected"}));

    // The first rule set of the golden list: tripwires with arrows from their trigger texts.
    golden::RuleSets list = golden::goldenRuleSetList();
    PelmarVcaModel lines = list.items[0];
    for (const char* trigger : {"pass clockwise", "pass counter clockwise", "both", "sideways"}) {
        lines.lines.push_back(lines.lines[0]);
        lines.lines.back().shapeTrigger = trigger;
    }
    lines.setSelection(1, "line");
    owner.setRuleSet(lines);
    owner.ruleSets.notifyViews();
    EXPECT_EQ(listed(), (std::vector<std::string>{"line 0 line 1", "line 1 line 2 selected", "line 2 line 3",
                                                  "line 3 line 4", "line 4 line 5"}));
    std::vector<int> arrows;
    for (const auto& prototype : drawing.lineObjects) {
        arrows.push_back(prototype.polygon.arrows);
        EXPECT_FALSE(prototype.polygon.closed);
        EXPECT_FALSE(prototype.polygon.filled);
        EXPECT_EQ(prototype.polygon.minPoints, 2);
    }
    EXPECT_EQ(arrows, (std::vector<int>{0, 1, 2, 3, 0}));
    // The same index under another kind marks nothing.
    owner.current().setSelection(1, "zone");
    owner.ruleSets.notifyViews();
    EXPECT_EQ(listed()[1], "line 1 line 2");
    // As "multiline": the same lines, without arrows.
    owner.current().ruleSetType = "multiline";
    owner.ruleSets.notifyViews();
    EXPECT_EQ(listed()[2], "multiline 2 line 3");
    for (const auto& prototype : drawing.multilineObjects) {
        EXPECT_EQ(prototype.polygon.arrows, 0);
    }

    // No current rule set empties the drawing.
    owner.ruleSets.current = -1;
    owner.ruleSets.notifyViews();
    EXPECT_TRUE(listed().empty());
    owner.ruleSets.current = 5;
    owner.ruleSets.notifyViews();
    EXPECT_TRUE(listed().empty());
}

TEST_F(VcaShapeDrawing, FixedStyles)
{
    owner.setRuleSet(golden::goldenZoneRuleSet());
    owner.current().minObjectEnabled = true;
    owner.ruleSets.notifyViews();
    const auto& zone = drawing.zoneObjects.at(0).polygon;
    EXPECT_EQ(zone.lineWidth, 2);
    EXPECT_EQ(zone.penColor, 0x00FFFF);
    EXPECT_EQ(zone.transparency, 25);
    EXPECT_EQ(zone.fillColor, 0x00FFFF);
    EXPECT_EQ(zone.fillTransparency, 75);
    EXPECT_TRUE(zone.closed);
    EXPECT_TRUE(zone.filled);
    EXPECT_EQ(zone.minPoints, 3);
    const auto& ignore = drawing.ignoreObjects.at(0).polygon;
    EXPECT_EQ(ignore.lineWidth, 3);
    EXPECT_EQ(ignore.penColor, 0x3333FF);
    EXPECT_EQ(ignore.transparency, 25);
    EXPECT_FALSE(ignore.filled);
    EXPECT_FALSE(ignore.closed);
    EXPECT_EQ(ignore.minPoints, 0);
    const auto& perspective = drawing.perspectiveObject.polygon;
    EXPECT_EQ(perspective.lineWidth, 3);
    EXPECT_EQ(perspective.penColor, 0x339900);
    EXPECT_EQ(perspective.fillColor, 0x339900);
    EXPECT_EQ(perspective.fillTransparency, 75);
    EXPECT_EQ(perspective.minPoints, 4);
    for (const CtrlBitmapDrawObjectSize* box : {&drawing.minimumBox, &drawing.maximumBox}) {
        EXPECT_EQ(box->rectangle.lineWidth, 3);
        EXPECT_EQ(box->rectangle.penColor, 0xCC9900);
        EXPECT_EQ(box->rectangle.transparency, 25);
        EXPECT_EQ(box->rectangle.fillColor, 0xCC9900);
        EXPECT_EQ(box->rectangle.fillTransparency, 75);
        EXPECT_EQ(box->minimumSize, 20);
        // The golden perspective is on: both boxes scale against its horizon (row 0 on 1000 x 1000).
        EXPECT_EQ(box->horizonRow, 0);
    }
    EXPECT_EQ(drawing.perspectiveObject.horizonRow, 0);
    EXPECT_EQ(drawing.minimumBox.label, "min");
    EXPECT_EQ(drawing.maximumBox.label, "max");
    // Copies carry the prototypes' horizon.
    drawing.withObjects([](const auto& objects) {
        for (const auto& object : objects) {
            if (const auto* box = dynamic_cast<const CtrlBitmapDrawObjectSize*>(object.get())) {
                EXPECT_EQ(box->horizonRow, 0);
                EXPECT_TRUE(box->enabled);
            }
        }
    });

    // Without the perspective the boxes move as plain rectangles.
    owner.current().perspectiveEnabled = false;
    owner.ruleSets.notifyViews();
    EXPECT_EQ(drawing.minimumBox.horizonRow, -1);
    EXPECT_EQ(drawing.maximumBox.horizonRow, -1);

    // A fresh drawing: perspective and boxes off.
    CtrlBitmapPelmarVca fresh;
    EXPECT_FALSE(fresh.perspectiveObject.enabled);
    EXPECT_FALSE(fresh.minimumBox.enabled);
    EXPECT_FALSE(fresh.maximumBox.enabled);
    EXPECT_TRUE(fresh.privacyMaskType.empty());
}

TEST_F(VcaShapeDrawing, CountingShapesTakeTheStyleOfTheirOwnType)
{
    owner.setRuleSet(golden::goldenDorskRuleSet());
    owner.ruleSets.notifyViews();
    ASSERT_EQ(drawing.dorskObjects.size(), 3U);
    const auto& line = drawing.dorskObjects[1].polygon;
    EXPECT_FALSE(line.closed);
    EXPECT_FALSE(line.filled);
    EXPECT_EQ(line.minPoints, 2);
    EXPECT_EQ(line.maxPoints, 2);
    // "pass clockwise" on a counting line is code 2, on a tripwire code 1.
    EXPECT_EQ(line.arrows, 2);
    const auto& zone = drawing.dorskObjects[0].polygon;
    EXPECT_TRUE(zone.closed);
    EXPECT_TRUE(zone.filled);
    EXPECT_EQ(zone.minPoints, 3);
    EXPECT_EQ(zone.arrows, 0);

    // The zone prototype becomes a line and the line a zone: each takes its whole new style.
    std::swap(owner.current().counters[0], owner.current().counters[1]);
    owner.current().counters[0].triggerMode = "any_direction";
    owner.ruleSets.notifyViews();
    EXPECT_FALSE(drawing.dorskObjects[0].polygon.closed);
    EXPECT_EQ(drawing.dorskObjects[0].polygon.maxPoints, 2);
    EXPECT_EQ(drawing.dorskObjects[0].polygon.arrows, 3);
    EXPECT_TRUE(drawing.dorskObjects[1].polygon.filled);
    EXPECT_EQ(drawing.dorskObjects[1].polygon.arrows, 0);
    EXPECT_GT(drawing.dorskObjects[1].polygon.maxPoints, 2);
    EXPECT_EQ(drawing.dorskObjects[0].label, "Line 1");
    EXPECT_EQ(drawing.dorskObjects[1].label, "Zone 2");
}

TEST_F(VcaShapeDrawing, PrivacyRegionsArePolygonsOnTheServerAndRectanglesOtherwise)
{
    PelmarVcaModel rules;
    rules.ruleSetType = "privacymask";
    vms_common::kova_core::VcaShapeRecord region;
    region.name = "Window";
    region.points = {{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}};
    region.selected = false;
    rules.privacyMasks.push_back(region);
    region.name = "Door";
    region.points = {{6000, 6000}, {8000, 6000}, {8000, 8000}, {6000, 8000}};
    region.selected = true;
    rules.privacyMasks.push_back(region);
    owner.setRuleSet(rules);
    owner.ruleSets.notifyViews();
    EXPECT_EQ(listed(), (std::vector<std::string>{"privacymask 0 Window", "privacymask 1 Door"}));
    ASSERT_EQ(drawing.privacyRectangles.size(), 2U);
    EXPECT_FALSE(drawing.privacyRectangles[0].rectangle.visible);
    EXPECT_TRUE(drawing.privacyRectangles[1].rectangle.visible);
    DrawingRecordingPainter painter;
    vms_common::graphics::RyxBitmap bitmap;
    drawing.draw(bitmap, painter);
    // Only the region being edited is drawn.
    ASSERT_EQ(painter.of("rect").size(), 1U);
    EXPECT_EQ(painter.of("rect")[0].points[0], IntPoint(600, 600));
    // A press on the hidden one still hits it, and clears the selection.
    drawing_test::pressAt(drawing, {200, 200});
    EXPECT_EQ(owner.names(), std::vector<std::string>{"clearSelection"});
    drawing_test::releaseAt(drawing, {200, 200});

    owner.settings.privacyMaskType = "server";
    owner.settings.notifyViews();
    owner.ruleSets.notifyViews();
    EXPECT_EQ(drawing.privacyPolygons.size(), 2U);
    DrawingRecordingPainter server;
    drawing.draw(bitmap, server);
    EXPECT_EQ(server.of("polygon").size(), 2U);
    EXPECT_TRUE(server.of("rect").empty());

    owner.settings.privacyMaskType = "camera";
    owner.settings.notifyViews();
    owner.ruleSets.notifyViews();
    DrawingRecordingPainter camera;
    drawing.draw(bitmap, camera);
    EXPECT_EQ(camera.of("rect").size(), 1U);
    EXPECT_TRUE(camera.of("polygon").empty());
}

TEST_F(VcaShapeDrawing, SettingsSwitchTheMouseAndHandleMarks)
{
    owner.settings.enabled = false;
    owner.settings.notifyViews();
    EXPECT_FALSE(drawing.enabled());
    drawing_test::pressAt(drawing, {300, 300});
    EXPECT_TRUE(owner.calls.empty());
    owner.objectSettings.enabled = true;
    owner.objectSettings.notifyViews();
    EXPECT_TRUE(drawing.enabled());
    drawing_test::pressAt(drawing, {300, 300});
    EXPECT_EQ(owner.names(), std::vector<std::string>{"selectObject zone 0"});
    drawing_test::releaseAt(drawing, {300, 300});
}

TEST_F(VcaShapeDrawing, AnIgnoreLineLosesAPointOnlyInTheDrawnCopy)
{
    owner.current().ignoreLines.resize(1);
    owner.current().ignoreLines[0].points = {{1000, 5000}, {9000, 5000}};
    owner.current().setSelection(0, "ignore");
    owner.ruleSets.notifyViews();
    ASSERT_EQ(drawnPoints("ignore", 0), "(100,500)(900,500)");
    // A double click as Qt sends it: press, release, double click, release.
    drawing_test::pressAt(drawing, {900, 500});
    drawing_test::releaseAt(drawing, {900, 500});
    drawing_test::doubleClickAt(drawing, {900, 500});
    EXPECT_EQ(drawnPoints("ignore", 0), "(100,500)");
    drawing_test::releaseAt(drawing, {900, 500});
    ASSERT_EQ(owner.calls.size(), 1U);
    EXPECT_EQ(owner.calls[0].kind, "ignore");
    EXPECT_EQ(vcaPointsText(owner.calls[0].points), "(1000,5000)");
    // The owner refuses a line of one point; the next refresh shows the stored line.
    owner.ruleSets.notifyViews();
    EXPECT_EQ(drawnPoints("ignore", 0), "(100,500)(900,500)");
}

TEST_F(VcaShapeDrawing, ADoubleClickOnAZoneEdgeAddsAPointThroughTheOwner)
{
    owner.current().setSelection(1, "zone");
    owner.ruleSets.notifyViews();
    drawing_test::pressAt(drawing, {700, 602});
    drawing_test::releaseAt(drawing, {700, 602});
    drawing_test::doubleClickAt(drawing, {700, 602});
    drawing_test::releaseAt(drawing, {700, 602});
    ASSERT_EQ(owner.calls.size(), 1U);
    EXPECT_EQ(vcaPointsText(owner.calls[0].points), "(6000,6000)(7000,6000)(8000,6000)(8000,8000)(6000,8000)");
    EXPECT_EQ(owner.current().zones[1].points.size(), 5U);
}

// ---- Pixels

// Grey 128 blended with a colour byte at a transparency, as the drawing blends it (0: the colour,
// 100: the picture).
double vcaBlend(int colour, int transparency)
{
    return colour + (128.0 - colour) * transparency / 100.0;
}

TEST_F(VcaShapeDrawing, ZonesBlendIntoAGreyFrameThroughTheOpenCvPainter)
{
    owner.current().zones.push_back(owner.current().zones[0]);
    owner.current().zones[2].points = {{2000, 6000}, {4000, 6000}, {4000, 8000}, {2000, 8000}};
    owner.current().setSelection(0, "zone");
    bind(1920, 1080);
    vms_common::graphics::RyxBitmap frame;
    frame.setFormat(vms_common::graphics::BGR24);
    ASSERT_TRUE(frame.resize(1920, 1080, false));
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1920; ++x) {
            frame.setPixel(x, y, 128, 128, 128);
        }
    }
    vms_common::graphics::OpenCVPainter painter(frame);
    drawing.draw(frame, painter);

    auto channels = [&](int x, int y) {
        const uint32_t rgb = frame.pixel(x, y);
        return std::array<int, 3>{int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF};
    };
    // Yellow: red 255, green 255, blue 0. Zone 1 (selected) spans 384..768 x 216..432 px, zone 2
    // 1152..1536 x 648..864, zone 3 384..768 x 648..864. The sample keeps away from outlines, handle marks and
    // the labels (40 px below and right of each first point).
    auto expectInside = [&](int left, int top, int transparency, const char* what) {
        const int redGreen = static_cast<int>(std::lround(vcaBlend(255, transparency)));
        const int blue = static_cast<int>(std::lround(vcaBlend(0, transparency)));
        int wrong = 0;
        for (int y = top + 60; y < top + 200; y += 7) {
            for (int x = left + 120; x < left + 370; x += 11) {
                const auto c = channels(x, y);
                if (std::abs(c[0] - redGreen) > 1 || std::abs(c[1] - redGreen) > 1 || std::abs(c[2] - blue) > 1) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << what << " expected " << redGreen << "," << redGreen << "," << blue << " got "
                            << channels(left + 200, top + 100)[0] << "," << channels(left + 200, top + 100)[2];
    };
    expectInside(384, 216, 75, "selected zone");
    expectInside(1152, 648, 93, "unselected zone");
    expectInside(384, 648, 93, "another unselected zone");
    // Outside every zone the frame is untouched.
    for (const auto& at : std::vector<std::pair<int, int>>{{100, 100}, {1000, 500}, {1800, 1000}, {900, 300}}) {
        EXPECT_EQ(frame.pixel(at.first, at.second), 0x808080U) << at.first << "," << at.second;
    }
    // The outline of the unselected zone 2, in the middle of its top edge: the OpenCV painter draws lines
    // opaque, so the pixel is yellow whatever the outline's transparency.
    EXPECT_EQ(frame.pixel(1344, 648), 0xFFFF00U);

    // The transparencies handed to the painter: selected outline 25, unselected 81 (fills 75 and 93).
    DrawingRecordingPainter recorded;
    drawing.draw(frame, recorded);
    const auto polygons = recorded.of("polygon");
    ASSERT_EQ(polygons.size(), 3U);
    EXPECT_EQ(polygons[0].transparency, 25);
    EXPECT_EQ(polygons[0].fillTransparency, 75);
    EXPECT_EQ(polygons[1].transparency, 81);
    EXPECT_EQ(polygons[1].fillTransparency, 93);
    EXPECT_EQ(polygons[2].transparency, 81);
    EXPECT_EQ(polygons[0].points[0], IntPoint(384, 216));
}

// ---- Threads

TEST_F(VcaShapeDrawing, ConcurrentDrawsWhileTheUiThreadRebuildsAndDrags)
{
    owner.setRuleSet(golden::goldenZoneRuleSet());
    owner.current().minObjectEnabled = true;
    owner.current().setSelection(0, "zone");
    bind(640, 360);
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::thread engine([&] {
        vms_common::graphics::RyxBitmap frame;
        frame.setFormat(vms_common::graphics::BGR24);
        frame.resize(640, 360, false);
        frame.clear();
        auto next = std::chrono::steady_clock::now();
        // 25 pictures a second, as a camera delivers them, until the UI thread is through.
        while (!done.load()) {
            vms_common::graphics::OpenCVPainter painter(frame);
            drawing.draw(frame, painter);
            frames.fetch_add(1);
            next += std::chrono::milliseconds(40);
            std::this_thread::sleep_until(next);
        }
    });
    // 10,000 rebuilds and drags, and on until the engine thread has drawn a few pictures among them.
    for (int i = 0; i < 10000 || frames.load() < 10; ++i) {
        if (i % 10 == 0) {
            // A drag of the selected zone (256..448 x 108..216 px) by 5 pixels, to and fro, stored by the owner
            // inside the release.
            const double dx = (i / 10) % 2 == 0 ? 5.0 : -5.0;
            drawing_test::pressAt(drawing, {350, 160});
            drawing_test::moveTo(drawing, {350.0 + dx, 160});
            drawing_test::releaseAt(drawing, {350.0 + dx, 160});
        } else {
            owner.ruleSets.notifyViews();
        }
    }
    done.store(true);
    engine.join();
    EXPECT_GT(frames.load(), 0);
    EXPECT_FALSE(owner.calls.empty());
    EXPECT_EQ(listed().size(), 6U);
}

}  // namespace
