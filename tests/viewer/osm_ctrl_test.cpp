// The on-screen-message controller driven as its dialog and preview drive it: the styles and boxes it keeps,
// the pixel and 1/10000 conversions of the geometry fields with their clamps, auto-resize at a known screen
// resolution, the box property setters, loading, "Apply to Layout" and the modal run.
#include "client/viewer/styles/osm_ctrl.h"

#include "ui_osm_view.h"

#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"
#include "common/media/overlay/overlay_text.h"
#include "common/model/environment/client_environment.h"
#include "common/platform/platform_display.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/osm_editor_test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using osm_editor_test::RecordingOsmDrawing;

// The preview's size in pixels. The geometry fields count in these pixels, while the boxes are
// stored in 1/10000 of the width and height.
constexpr int kOsmTestWidth = 400;
constexpr int kOsmTestHeight = 296;

// One pixel across is 25 units, so widths convert without loss: 10 pixels are 250 units and come
// back as 10.
int osmTestUnitsX(int pixels)
{
    return kova::scaleValue(pixels, 0, kOsmTestWidth, 0, 10000);
}

// One pixel down is about 33.8 units and the fraction is dropped: 20 pixels are 675 units, not
// 676. Expected values go through the same conversion so that they round as the boxes do.
int osmTestUnitsY(int pixels)
{
    return kova::scaleValue(pixels, 0, kOsmTestHeight, 0, 10000);
}

// The way back truncates once more, so a height or top edge can come out one pixel smaller than it
// went in.
int osmTestPixelsY(int units)
{
    return kova::scaleValue(units, 0, 10000, 0, kOsmTestHeight);
}

std::vector<std::string> osmTestBoxNames(const OSMModel& style)
{
    std::vector<std::string> names;
    for (const OSMBox& box : style.boxes) {
        names.push_back(box.name);
    }
    return names;
}

// Builds the input for loadFromXml() with the styles' own writer, so the loading tests need no XML
// written by hand. The temporary model has no views, so nothing is notified.
std::string osmTestStylesText(const std::vector<OSMModel>& styles)
{
    ryx::mvc::Model<OSMModel> list;
    list.items = styles;
    PugiXmlDocument document;
    writeOsmXml(list, document, "");
    return document.toString();
}

class OsmCtrlTest : public ::testing::Test, public layouts_test::WithApp {
protected:
    // The resolution is set before the controller exists because init() already works out a font
    // height in pixels: 9 * 96 / 72 = 12.
    OsmCtrlTest()
    {
        // 9 points are 12 pixels at 96 dots per inch.
        vexor::platform::setScreenLogicalDpiY(96);
        auto recording = std::make_unique<RecordingOsmDrawing>();
        // The plain pointer is taken before the drawing moves into the controller. It is valid
        // only as long as ctrl is.
        drawing = recording.get();
        ctrl = std::make_unique<OSMCtrl>(std::move(recording));
        ctrl->init();
    }
    ~OsmCtrlTest() override
    {
        // The controller goes first, while the test's resolution is still in force. The resolution
        // is a setting outside the fixture, so it is put back for the tests that follow.
        ctrl.reset();
        vexor::platform::setScreenLogicalDpiY(savedDpi);
    }

    // Needs a current style: with current at -1 the cast gives a huge index. Tests that empty the
    // list look at the model directly.
    OSMModel& style() { return ctrl->model.items[static_cast<size_t>(ctrl->model.current)]; }
    OSMBox& box(int index) { return style().boxes[static_cast<size_t>(index)]; }
    // view() makes the dialog on first use, so calling form() or fields() also creates it. A test
    // that expects hasView() to be false must check that before either of them.
    Ui_OSMView& form() { return *ctrl->view().form(); }
    std::vector<int> fields()
    {
        return {ctrl->view().boxLeft(), ctrl->view().boxTop(), ctrl->view().boxWidth(), ctrl->view().boxHeight()};
    }

    // Initialised before the constructor's body runs, so it holds the resolution from before the
    // change to 96.
    const int savedDpi = vexor::platform::screenLogicalDpiY();
    RecordingOsmDrawing* drawing = nullptr;  // Owned by ctrl.
    std::unique_ptr<OSMCtrl> ctrl;
};

TEST_F(OsmCtrlTest, AfterInitTheDefaultStyleHoldsBox1AndTheEditorIsWired)
{
    ASSERT_EQ(ctrl->model.items.size(), 1u);
    EXPECT_EQ(ctrl->model.current, 0);
    EXPECT_EQ(style().name, "Default");
    EXPECT_FALSE(style().id.empty());
    EXPECT_EQ(style().selectedBox, 0);
    ASSERT_EQ(style().boxes.size(), 1u);
    EXPECT_EQ(box(0).name, "Box 1");
    // In the 400 by 296 preview, 3500 and 6500 across are pixels 140 and 260, and 2500 and 5500
    // down are 74 and 162. The fields therefore read left 140, top 74, width 120 and height 88.
    EXPECT_EQ(box(0).corners, (std::vector<OSMPoint>{{3500, 2500}, {6500, 2500}, {6500, 5500}, {3500, 5500}}));
    EXPECT_EQ(box(0).fontPixelHeight, 12);
    // Creating the default style counts as a change, so tests that watch this flag clear it first.
    EXPECT_TRUE(ctrl->modified);
    EXPECT_TRUE(ctrl->appliedStyleId.empty());

    // The dialog is not made before it is first needed; only the drawing observes the list.
    EXPECT_FALSE(ctrl->hasView());
    EXPECT_EQ(ctrl->model.registeredViews(), std::vector<GenericView*>{static_cast<GenericView*>(drawing)});
    ctrl->view();
    ASSERT_TRUE(ctrl->hasView());

    // The preview drawing: not editable, sized to the preview, reporting to the controller; it observes the
    // list before the dialog does.
    EXPECT_EQ(drawing->editable, std::vector<bool>{false});
    // The drawing has to have the size the fields count in, or a drag in the preview and the typed
    // pixels would disagree.
    EXPECT_EQ(drawing->width, kOsmTestWidth);
    EXPECT_EQ(drawing->height, kOsmTestHeight);
    EXPECT_EQ(drawing->source, ctrl.get());
    EXPECT_EQ(ctrl->model.registeredViews(), (std::vector<GenericView*>{static_cast<GenericView*>(drawing),
                                                                        static_cast<GenericView*>(&ctrl->view())}));
    // The geometry fields show box 1 in preview pixels; the lists show the style and its box.
    EXPECT_EQ(fields(), (std::vector<int>{140, 74, 120, 88}));
    // The dialog shows the list from its first refresh on.
    ctrl->model.notifyViews();
    EXPECT_EQ(form().styles->count(), 1);
    EXPECT_EQ(form().styles->currentRow(), 0);
    ASSERT_EQ(form().lvBox->count(), 1);
    EXPECT_EQ(form().lvBox->item(0)->text(), QStringLiteral("Box 1"));
    EXPECT_EQ(form().lvBox->currentRow(), 0);
}

// One run of box operations on a fresh controller, which starts with the style "Default" and its
// "Box 1", and the names and selected index it must leave.
struct OsmBoxListCase {
    const char* name;
    std::function<void(OSMCtrl&)> steps;
    std::vector<std::string> boxes;
    int selected;
};

class OsmBoxListTest : public OsmCtrlTest, public ::testing::WithParamInterface<OsmBoxListCase> {};

TEST_P(OsmBoxListTest, BoxesAndTheirSelection)
{
    // The steps act on the controller alone. The checks then compare the model with the
    // expectation and the dialog's list with the same expectation.
    GetParam().steps(*ctrl);
    EXPECT_EQ(osmTestBoxNames(style()), GetParam().boxes);
    EXPECT_EQ(style().selectedBox, GetParam().selected);
    // The dialog's box list follows.
    ASSERT_EQ(form().lvBox->count(), static_cast<int>(GetParam().boxes.size()));
    // With no box left selectedBox is still 0, but the list has no row 0 to compare with, so the
    // row check is left out.
    if (GetParam().selected < form().lvBox->count()) {
        EXPECT_EQ(form().lvBox->currentRow(), GetParam().selected);
    }
}

INSTANTIATE_TEST_SUITE_P(Osm, OsmBoxListTest,
                         ::testing::Values(OsmBoxListCase{"AFifthBoxIsRefused",
                                                          [](OSMCtrl& c) {
                                                              EXPECT_TRUE(c.addObject());
                                                              EXPECT_TRUE(c.addObject());
                                                              EXPECT_TRUE(c.addObject());
                                                              // Four boxes are the limit for adding. The refused
                                                              // call returns false and leaves the selection on the
                                                              // last box, index 3.
                                                              EXPECT_FALSE(c.addObject());
                                                          },
                                                          {"Box 1", "Box 2", "Box 3", "Box 4"},
                                                          3},
                                           OsmBoxListCase{"CopyingInAFourBoxStyleOnlySelectsTheLast",
                                                          [](OSMCtrl& c) {
                                                              c.addObject();
                                                              c.addObject();
                                                              c.addObject();
                                                              c.selectObject("", 0);
                                                              // With four boxes present the copy adds nothing, yet
                                                              // the call succeeds: the selection moves from box 0
                                                              // to the last one, index 3.
                                                              EXPECT_TRUE(c.duplicateSelectedObject());
                                                          },
                                                          {"Box 1", "Box 2", "Box 3", "Box 4"},
                                                          3},
                                           OsmBoxListCase{"ANewBoxIsNamedAfterTheCountAtItsCreation",
                                                          [](OSMCtrl& c) {
                                                              c.addObject();
                                                              c.addObject();
                                                              // Removing "Box 2" leaves two boxes, so the next one
                                                              // is named after the new count of three although a
                                                              // "Box 3" exists. Names are therefore not unique,
                                                              // and boxes are told apart by index.
                                                              c.selectObject("", 1);
                                                              EXPECT_TRUE(c.removeSelectedObject());
                                                              c.addObject();
                                                          },
                                                          {"Box 1", "Box 3", "Box 3"},
                                                          2},
                                           OsmBoxListCase{"DeletingTheSecondSelectsTheFirst",
                                                          [](OSMCtrl& c) {
                                                              c.addObject();
                                                              c.addObject();
                                                              // After the removal index 1 holds "Box 3", but the
                                                              // selection goes to index 0. Styles behave
                                                              // differently: deleting one selects the one that
                                                              // takes its place.
                                                              c.selectObject("", 1);
                                                              c.removeSelectedObject();
                                                          },
                                                          {"Box 1", "Box 3"},
                                                          0},
                                           OsmBoxListCase{"DeletingTheFirstSelectsTheNewFirst",
                                                          [](OSMCtrl& c) {
                                                              c.addObject();
                                                              // "Box 2" moves up to index 0, so the selection
                                                              // stays valid without a change of index.
                                                              c.selectObject("", 0);
                                                              c.removeSelectedObject();
                                                          },
                                                          {"Box 2"},
                                                          0},
                                           OsmBoxListCase{"DeletingTheOnlyBoxLeavesNoCurrentBox",
                                                          [](OSMCtrl& c) {
                                                              // The first removal succeeds and empties the style.
                                                              // After that removing, copying and updating each
                                                              // return false instead of touching a box that is not
                                                              // there.
                                                              EXPECT_TRUE(c.removeSelectedObject());
                                                              EXPECT_FALSE(c.removeSelectedObject());
                                                              EXPECT_FALSE(c.duplicateSelectedObject());
                                                              EXPECT_FALSE(c.updateSelectedObject());
                                                          },
                                                          {},
                                                          0},
                                           OsmBoxListCase{"APressOutsideEveryBoxKeepsTheSelection",
                                                          [](OSMCtrl& c) {
                                                              c.addObject();
                                                              // Clearing the selection leaves index 1, the box
                                                              // added last, as the current one, so the dialog's
                                                              // controls keep a box to work on.
                                                              c.clearSelection();
                                                          },
                                                          {"Box 1", "Box 2"},
                                                          1}),
                         [](const ::testing::TestParamInfo<OsmBoxListCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(OsmCtrlTest, ACopiedBoxLiesOverItsSourceUnderTheNewName)
{
    // The box is changed directly in the model, with values a new box would not have, so that the
    // copy can be told from a freshly added box.
    box(0).backgroundColor = 0x123456;
    box(0).textPrefix = "Gate";
    ASSERT_TRUE(ctrl->duplicateSelectedObject());
    ASSERT_EQ(style().boxes.size(), 2u);
    EXPECT_EQ(box(1).name, "Box 2");
    // The copy is not shifted, so it hides its source exactly until one of the two is moved.
    EXPECT_EQ(box(1).corners, box(0).corners);
    EXPECT_EQ(box(1).backgroundColor, 0x123456);
    EXPECT_EQ(box(1).textPrefix, "Gate");
    EXPECT_EQ(style().selectedBox, 1);
}

TEST_F(OsmCtrlTest, WithoutACurrentBoxTheBoxControlsAreOffAndTheSettersDoNothing)
{
    ctrl->removeSelectedObject();
    ctrl->modified = false;
    // The count is taken after the removal, so any later increase would come from one of the
    // setters below.
    const int updates = drawing->updates;
    // Each setter must return before it marks the styles or redraws, since there is no box to
    // store the value in.
    ctrl->setTextPrefix("x");
    ctrl->setColor(1, Qt::red);
    ctrl->setFontSize(20);
    ctrl->boxGeometryEdited(true);
    EXPECT_FALSE(ctrl->modified);
    EXPECT_EQ(drawing->updates, updates);
    EXPECT_FALSE(form().frBoxDimensions->isEnabled());
    EXPECT_FALSE(form().bgndColor->isEnabled());
    EXPECT_FALSE(form().btDeleteBox->isEnabled());
    EXPECT_FALSE(form().btCopyBox->isEnabled());
    // Adding is the one box action that stays on, because it is the way out of a style without
    // boxes.
    EXPECT_TRUE(form().btAddBox->isEnabled());
    EXPECT_EQ(form().laOSDFontSizeValue->text(), QStringLiteral("0 pt"));
}

TEST_F(OsmCtrlTest, CopyingNightGivesNightCopyWithANewIdAndTheSameBoxes)
{
    ctrl->setStyleName("Night");
    ctrl->addObject();
    // Renaming and adding a box are edits too. The flag is cleared here so that the check below
    // proves copyStyle() sets it.
    ctrl->modified = false;
    ctrl->copyStyle();
    ASSERT_EQ(ctrl->model.items.size(), 2u);
    EXPECT_EQ(ctrl->model.current, 1);
    // The references are taken only after the copy was added, because growing the vector may move
    // its elements and leave earlier references dangling.
    const OSMModel& night = ctrl->model.items[0];
    const OSMModel& copy = ctrl->model.items[1];
    EXPECT_EQ(copy.name, "Night (copy)");
    EXPECT_FALSE(copy.id.empty());
    EXPECT_NE(copy.id, night.id);
    EXPECT_EQ(copy.boxes, night.boxes);
    // Adding a box had selected index 1 in the source. The copy takes over the boxes but starts at
    // its first one.
    EXPECT_EQ(copy.selectedBox, 0);
    EXPECT_TRUE(ctrl->modified);
    EXPECT_EQ(form().styles->count(), 2);
    EXPECT_EQ(form().styles->item(1)->text(), QStringLiteral("Night (copy)"));
}

TEST_F(OsmCtrlTest, DeletingAStyleMakesTheFollowingOneCurrentOrTheLastOrNone)
{
    ctrl->addStyle("B");
    ctrl->addStyle("C");
    // The list is Default, B, C with B current. Deleting B leaves current at 1, which is now C.
    // Deleting C, the last row, steps back to 0, and deleting Default leaves -1.
    ctrl->selectStyle(1);
    ctrl->deleteStyle();
    EXPECT_EQ(ctrl->model.current, 1);
    EXPECT_EQ(style().name, "C");
    ctrl->deleteStyle();
    EXPECT_EQ(ctrl->model.current, 0);
    EXPECT_EQ(style().name, "Default");
    ctrl->deleteStyle();
    EXPECT_EQ(ctrl->model.current, -1);
    EXPECT_TRUE(ctrl->model.items.empty());
    EXPECT_FALSE(form().deleteStyle->isEnabled());
    EXPECT_FALSE(form().copyStyle->isEnabled());
    // Without a style nothing is deleted, copied, renamed or boxed.
    ctrl->deleteStyle();
    ctrl->copyStyle();
    ctrl->setStyleName("x");
    EXPECT_FALSE(ctrl->addObject());
    EXPECT_TRUE(ctrl->model.items.empty());
}

TEST_F(OsmCtrlTest, AutoResizeSizesTheBoxToItsMeasuredNamePlus10)
{
    // Measures the name on its own with the font a new box has, 9 points or 12 pixels, so that the
    // expected size does not come from the controller under test.
    vms_common::graphics::TRyxBitmapText text;
    text.font().size.pointSize = 9;
    text.font().size.pixelHeight = -12;
    text.createFont();
    text.setText("Box 1");
    const vms_common::graphics::TextExtent name = text.textSize();
    // If the font could not be measured, the width would be 0 and the expected box would shrink to
    // the bare 10 pixels of margin, which would prove little.
    ASSERT_GT(name.width, 0);
    const int w = name.width + 10;
    const int h = name.height + 10;

    // The 7 by 7 size is a decoy: auto-resize takes only left and top from the fields and replaces
    // width and height by the measured w and h.
    ctrl->view().setBoxGeometry(100, 50, 7, 7);
    ctrl->modified = false;
    ctrl->setAutoResize(true);
    EXPECT_TRUE(ctrl->modified);
    EXPECT_TRUE(box(0).autoResize);
    // The corners run clockwise from the top left, so corner 0 holds the left and top edges and
    // corner 2 the right and bottom ones.
    EXPECT_EQ(box(0).corners, (std::vector<OSMPoint>{{osmTestUnitsX(100), osmTestUnitsY(50)},
                                                     {osmTestUnitsX(100 + w), osmTestUnitsY(50)},
                                                     {osmTestUnitsX(100 + w), osmTestUnitsY(50 + h)},
                                                     {osmTestUnitsX(100), osmTestUnitsY(50 + h)}}));
    // The size now follows the name, so typing a width or height is switched off.
    EXPECT_FALSE(form().edWidth->isEnabled());
    EXPECT_FALSE(form().edHeight->isEnabled());

    // Right alignment: the left edge is the left field's value plus the width.
    ctrl->setAlignment(32, 2);
    // Vertical and horizontal alignment are kept in one number: 32 and 2 give 34.
    EXPECT_EQ(box(0).alignment, 34);
    // The fields are filled again because a finished edit overwrites them with the box's own
    // geometry, and the expected values start from left 100.
    ctrl->view().setBoxGeometry(100, 50, 7, 7);
    ctrl->boxGeometryEdited(true);
    EXPECT_EQ(box(0).corners[0].x, osmTestUnitsX(100 + w));
    EXPECT_EQ(box(0).corners[2].x, osmTestUnitsX(100 + 2 * w));
    // After the finished edit the left field shows the box's real edge, 100 + w converted to units
    // and back, and no longer the typed 100.
    EXPECT_EQ(ctrl->view().boxLeft(), kova::scaleValue(osmTestUnitsX(100 + w), 0, 10000, 0, kOsmTestWidth));
}

// The values typed into the four fields, in preview pixels, and the box they must give, in units.
struct OsmClampCase {
    const char* name;
    int left, top, width, height;
    // The box's corners 0 and 2 in units.
    int x, y, x2, y2;
};

class OsmClampTest : public OsmCtrlTest, public ::testing::WithParamInterface<OsmClampCase> {};

TEST_P(OsmClampTest, TheGeometryFieldsPlaceTheBox)
{
    const OsmClampCase& c = GetParam();
    ctrl->modified = false;
    // Fills the fields from code. The box is changed by the boxGeometryEdited() calls that follow,
    // first as during typing, then as when the edit is finished.
    ctrl->view().setBoxGeometry(c.left, c.top, c.width, c.height);
    // While typing the fields stay as typed.
    ctrl->boxGeometryEdited(false);
    EXPECT_EQ(fields(), (std::vector<int>{c.left, c.top, c.width, c.height}));
    ctrl->boxGeometryEdited(true);
    EXPECT_EQ(box(0).corners[0], (OSMPoint{c.x, c.y}));
    EXPECT_EQ(box(0).corners[2], (OSMPoint{c.x2, c.y2}));
    // Placing a box, even with a finished edit, does not set the modified flag, unlike switching
    // auto-resize on.
    EXPECT_FALSE(ctrl->modified);
}

// In the second case the typed left of 395 becomes 400 - 50 - 1 = 349 and the top of 290 becomes
// 296 - 20 - 1 = 275. The box keeps its size and ends at 399 and 295. In the last case the typed
// height of 5 gives way to 12, so the bottom is 10 + 12 = 22.
INSTANTIATE_TEST_SUITE_P(
    Osm, OsmClampTest,
    ::testing::Values(OsmClampCase{"Inside", 10, 20, 50, 30, osmTestUnitsX(10), osmTestUnitsY(20), osmTestUnitsX(60),
                                   osmTestUnitsY(50)},
                      // W - w - 1 and H - h - 1.
                      OsmClampCase{"PastTheRightAndBottomEdges", 395, 290, 50, 20, osmTestUnitsX(349),
                                   osmTestUnitsY(275), osmTestUnitsX(399), osmTestUnitsY(295)},
                      // The conversion clamps the left edge at 0; the right edge stays at left + width.
                      OsmClampCase{"NegativeLeft", -10, 10, 50, 20, 0, osmTestUnitsY(10), osmTestUnitsX(40),
                                   osmTestUnitsY(30)},
                      // At least one text line high: 12 pixels for 9 points.
                      OsmClampCase{"LowerThanTheFont", 10, 10, 50, 5, osmTestUnitsX(10), osmTestUnitsY(10),
                                   osmTestUnitsX(60), osmTestUnitsY(22)}),
    [](const ::testing::TestParamInfo<OsmClampCase>& info) { return std::string(info.param.name); });

TEST_F(OsmCtrlTest, ALargerFontLowersTheBottomEdgeAndASmallerOneNeverShrinksTheBox)
{
    // A height of 12 pixels is exactly one line of the 9 point font, so any larger font must make
    // the box grow.
    ctrl->view().setBoxGeometry(10, 10, 50, 12);
    ctrl->boxGeometryEdited(true);
    // The top is read back from the box, not taken as the typed 10: 10 pixels are 337 units, which
    // convert back to 9. The new bottom edge is counted from that 9.
    const int top = osmTestPixelsY(box(0).corners[0].y);
    ctrl->modified = false;
    // Both 51 and 0 are refused: the size stays at 9 and the styles stay unmarked.
    ctrl->setFontSize(51);
    ctrl->setFontSize(0);
    EXPECT_FALSE(ctrl->modified);
    EXPECT_EQ(box(0).fontSize, 9);

    // 20 * 96 / 72 is 26.67, and the fraction is dropped.
    ctrl->setFontSize(20);  // 26 pixels
    EXPECT_TRUE(ctrl->modified);
    EXPECT_EQ(box(0).fontSize, 20);
    EXPECT_EQ(box(0).fontPixelHeight, 26);
    // Corners 2 and 3 form the bottom edge. Both have to move together or the box would no longer
    // be a rectangle.
    EXPECT_EQ(box(0).corners[2].y, osmTestUnitsY(top + 26));
    EXPECT_EQ(box(0).corners[3].y, osmTestUnitsY(top + 26));
    EXPECT_EQ(form().laOSDFontSizeValue->text(), QStringLiteral("20 pt"));
    const std::vector<OSMPoint> tall = box(0).corners;
    // 6 points need only 8 pixels, but the height of 26 stays. The box can be made lower only
    // through its geometry, not through the font.
    ctrl->setFontSize(6);
    EXPECT_EQ(box(0).corners, tall);
    EXPECT_EQ(box(0).fontSize, 6);
}

TEST_F(OsmCtrlTest, TheBoxSettersStoreTheirFieldAndMarkTheStylesModified)
{
    // A setter call, the state of the box it must leave, and whether it counts as a change.
    struct Step {
        std::function<void()> call;
        std::function<bool(const OSMBox&)> holds;
        bool changes;
    };
    // The steps share one box and build on each other. The step with colour type 2 expects the red
    // and green set before it, and the refused opacities expect the starting value of 75. Colours
    // are stored as 0xRRGGBB, so the alpha of 20 in the second step is dropped.
    const std::vector<Step> steps = {
        {[&] { ctrl->setColor(1, QColor(255, 0, 0)); }, [](const OSMBox& b) { return b.backgroundColor == 0xFF0000; },
         true},
        {[&] { ctrl->setColor(3, QColor(0, 255, 0, 20)); }, [](const OSMBox& b) { return b.fontColor == 0x00FF00; },
         true},
        {[&] { ctrl->setColor(4, QColor(0, 0, 255)); }, [](const OSMBox& b) { return b.textOutlineColor == 0xFF; },
         true},
        // Another type changes no colour but still counts as an edit.
        {[&] { ctrl->setColor(2, QColor(1, 2, 3)); },
         [](const OSMBox& b) { return b.backgroundColor == 0xFF0000 && b.fontColor == 0x00FF00; }, true},
        {[&] { ctrl->setBackgroundOpacity(101); }, [](const OSMBox& b) { return b.backgroundOpacity == 75; }, false},
        {[&] { ctrl->setBackgroundOpacity(-1); }, [](const OSMBox& b) { return b.backgroundOpacity == 75; }, false},
        {[&] { ctrl->setBackgroundOpacity(0); }, [](const OSMBox& b) { return b.backgroundOpacity == 0; }, true},
        {[&] { ctrl->setBackgroundOpacity(100); }, [](const OSMBox& b) { return b.backgroundOpacity == 100; }, true},
        {[&] { ctrl->setTextPrefix("Door: "); }, [](const OSMBox& b) { return b.textPrefix == "Door: "; }, true},
        {[&] { ctrl->setAlignment(64, 4); }, [](const OSMBox& b) { return b.alignment == 68; }, true},
        {[&] { ctrl->setTextOutline(true); }, [](const OSMBox& b) { return b.textOutline; }, true},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        ctrl->modified = false;
        // The count and the flag are taken anew for each step, so a change is credited to the step
        // that made it.
        const int updates = drawing->updates;
        steps[i].call();
        EXPECT_TRUE(steps[i].holds(box(0)));
        EXPECT_EQ(ctrl->modified, steps[i].changes);
        // Redrawing and marking go together: an accepted value does both and a refused one does
        // neither.
        EXPECT_EQ(drawing->updates > updates, steps[i].changes);
    }
    // The dialog shows the transparency: 100 minus the opacity.
    EXPECT_EQ(form().bgndOpacity->value(), 0);
    EXPECT_EQ(form().laOSDBackgroundOpacityValue->text(), QStringLiteral("0 %"));
    EXPECT_TRUE(form().cxTextOutlineEnabled->isChecked());
    // The stored 68 is split again for the two boxes, 64 for the vertical and 4 for the horizontal
    // alignment.
    EXPECT_EQ(form().cbVerticalAlignment->currentData().toInt(), 64);
    EXPECT_EQ(form().cbHorizontalAlignment->currentData().toInt(), 4);
}

TEST_F(OsmCtrlTest, ApplyToLayoutTakesTheRowsIdOnlyForARowOfTheList)
{
    ctrl->addStyle("Night");
    // A copy of the id, so that the comparison does not depend on which style is current later.
    const std::string nightId = style().id;
    ctrl->modified = false;
    // The list has rows 0 and 1, so -1 and 2 lie just outside it on either side and must leave the
    // applied id empty.
    ctrl->applyToLayout(-1);
    ctrl->applyToLayout(2);
    EXPECT_TRUE(ctrl->appliedStyleId.empty());
    ctrl->applyToLayout(1);
    EXPECT_EQ(ctrl->appliedStyleId, nightId);
    // Applying picks a style for the layout and changes none, so the styles do not count as
    // modified.
    EXPECT_FALSE(ctrl->modified);
    // Through the dialog without a row selected: unchanged.
    ctrl->appliedStyleId.clear();
    // With no row selected the list reports -1, so the click takes the same refused path as the
    // direct call above.
    form().styles->setCurrentRow(-1);
    form().applyToLayout->click();
    EXPECT_TRUE(ctrl->appliedStyleId.empty());
    form().styles->setCurrentRow(0);
    form().applyToLayout->click();
    EXPECT_EQ(ctrl->appliedStyleId, ctrl->model.items[0].id);
}

TEST_F(OsmCtrlTest, TheDialogsButtonsReachTheController)
{
    // Goes only through widgets from here on, so a button or list that is not connected to the
    // controller shows up as a missing change.
    form().addStyle->click();
    ASSERT_EQ(ctrl->model.items.size(), 2u);
    EXPECT_EQ(style().name, "New Style");
    form().btAddBox->click();
    // Adding had selected "Box 2", so this copies that box. The copy becomes "Box 3" after the
    // count.
    form().btCopyBox->click();
    EXPECT_EQ(osmTestBoxNames(style()), (std::vector<std::string>{"Box 1", "Box 2", "Box 3"}));
    form().lvBox->setCurrentRow(0);
    EXPECT_EQ(style().selectedBox, 0);
    // Selecting the row has to refill the fields with the geometry of "Box 1", which still has its
    // starting corners.
    EXPECT_EQ(fields(), (std::vector<int>{140, 74, 120, 88}));
    form().btDeleteBox->click();
    EXPECT_EQ(osmTestBoxNames(style()), (std::vector<std::string>{"Box 2", "Box 3"}));
    // The list is now Default, New Style and New Style (copy), with the copy current.
    form().copyStyle->click();
    EXPECT_EQ(style().name, "New Style (copy)");
    form().styles->setCurrentRow(0);
    EXPECT_EQ(ctrl->model.current, 0);
    // Deletes Default at row 0. The following style moves up to that row and becomes current.
    form().deleteStyle->click();
    EXPECT_EQ(ctrl->model.items.size(), 2u);
    EXPECT_EQ(style().name, "New Style");
}

TEST_F(OsmCtrlTest, TheDrawingsDragsMoveTheBoxWithoutMarkingTheStyles)
{
    ctrl->modified = false;
    const vms_common::kova_core::VcaPoints moved = {{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}};
    // Three points do not make a box, and index 1 does not exist in a style with one box. Both
    // calls are refused and the box keeps its corners.
    EXPECT_FALSE(ctrl->setObjectPoints("boxes", 0, {{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_FALSE(ctrl->setObjectPoints("boxes", 1, moved));
    EXPECT_TRUE(ctrl->setObjectPoints("boxes", 0, moved));
    EXPECT_EQ(box(0).corners, (std::vector<OSMPoint>{{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}}));
    // 1000 and 2000 units are pixels 40 and 80 across, and 29 and 59 down with the fractions
    // dropped. That gives a width of 40 and a height of 30.
    EXPECT_EQ(fields(), (std::vector<int>{40, 29, 40, 30}));
    // A drag, like typing in the geometry fields, moves the box without setting the flag.
    EXPECT_FALSE(ctrl->modified);
    ctrl->addObject();
    // Adding had selected the second box. Picking the first one in the drawing must move both the
    // model's selection and the dialog's row.
    ctrl->selectObject("boxes", 0);
    EXPECT_EQ(style().selectedBox, 0);
    EXPECT_EQ(form().lvBox->currentRow(), 0);
}

// A style made current shows its own box in the geometry fields, so that typing in one field moves only that
// edge of its box (fields left showing the previous style's box would move the box there).
TEST_F(OsmCtrlTest, AStyleMadeCurrentShowsItsOwnBoxInTheGeometryFields)
{
    ctrl->addStyle("Night");
    // Gives the current style, Night, a box unlike the default one, so that the fields tell which
    // style they show.
    ctrl->setObjectPoints("boxes", 0, {{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}});
    ctrl->selectStyle(0);
    EXPECT_EQ(fields(), (std::vector<int>{140, 74, 120, 88}));
    // This time the style is changed through the dialog's list, which must refill the fields just
    // as selectStyle() does.
    form().styles->setCurrentRow(1);
    ASSERT_EQ(ctrl->model.current, 1);
    EXPECT_EQ(fields(), (std::vector<int>{40, 29, 40, 30}));
    // setText() emits textChanged, so the new value reaches the box as if typed. The other three
    // fields keep their values: the right edge becomes 60 + 40 = 100 and the bottom stays at 29 +
    // 30 = 59.
    form().edLeft->setText(QStringLiteral("60"));
    EXPECT_EQ(box(0).corners[0], (OSMPoint{osmTestUnitsX(60), osmTestUnitsY(29)}));
    EXPECT_EQ(box(0).corners[2], (OSMPoint{osmTestUnitsX(100), osmTestUnitsY(59)}));
    // The conversions truncate: 29 pixels are 979 units, which show as 28.
    ctrl->copyStyle();
    EXPECT_EQ(fields(), (std::vector<int>{60, 28, 40, 30}));
    // Deleting Default moves Night to row 0. The index stays 0 but the style behind it is another
    // one, so the fields have to be refilled all the same.
    ctrl->selectStyle(0);
    ctrl->deleteStyle();
    EXPECT_EQ(style().name, "Night");
    EXPECT_EQ(fields(), (std::vector<int>{60, 28, 40, 30}));
    // Night and its copy have equal boxes, so the fields would look right even if they were not
    // refilled. Zeroing them first makes the check mean something.
    ctrl->view().setBoxGeometry(0, 0, 0, 0);
    ctrl->selectStyleById(ctrl->model.items[1].id);
    EXPECT_EQ(fields(), (std::vector<int>{60, 28, 40, 30}));
}

// Loading and selecting make no dialog; the dialog made afterwards shows the list, the current style and its
// box as if it had watched every change.
TEST_F(OsmCtrlTest, TheDialogMadeAfterTheListChangedShowsTheCurrentStyleAndBox)
{
    OSMModel doors;
    doors.name = "Doors";
    doors.setBoxCount(1, false);
    OSMModel night;
    night.name = "Night";
    night.setBoxCount(2, false);
    // Corners that differ from the starting ones, so that values left over from another box cannot
    // pass for these.
    night.boxes[0].corners = {{1000, 2000}, {3000, 2000}, {3000, 5000}, {1000, 5000}};
    // Doors and Night go through the XML text, and then the second one is selected, all before
    // anything asks for the dialog.
    ctrl->loadFromXml(osmTestStylesText({doors, night}));
    ctrl->selectStyleById(ctrl->model.items[1].id);
    ASSERT_FALSE(ctrl->hasView());

    // This first call of form() makes the dialog. No notifyViews() follows, so everything checked
    // below must be filled in while it is made.
    EXPECT_EQ(form().styles->count(), 2);
    EXPECT_EQ(form().styles->currentRow(), 1);
    EXPECT_EQ(form().styleName->text(), QStringLiteral("Night"));
    EXPECT_EQ(form().lvBox->count(), 2);
    EXPECT_EQ(form().lvBox->currentRow(), 0);
    // 1000 units are pixel 40 and 3000 are 120, a width of 80. Down, 2000 is 59 and 5000 is 148, a
    // height of 89. Width and height are differences of converted edges, not converted lengths.
    const int left = kova::scaleValue(1000, 0, 10000, 0, kOsmTestWidth);
    const int top = osmTestPixelsY(2000);
    EXPECT_EQ(fields(), (std::vector<int>{left, top, kova::scaleValue(3000, 0, 10000, 0, kOsmTestWidth) - left,
                                          osmTestPixelsY(5000) - top}));
    // The dialog's edits reach the list it was made for.
    form().styleName->setText(QStringLiteral("Nights"));
    // setText() does not emit textEdited, which Qt keeps for the user's typing, so the slot is
    // called directly.
    ctrl->view().on_styleName_textEdited(QStringLiteral("Nights"));
    EXPECT_EQ(ctrl->model.items[1].name, "Nights");
}

TEST_F(OsmCtrlTest, LoadingReplacesTheStylesAndSelectsTheFirst)
{
    OSMModel doors;
    doors.name = "Doors";
    // Five boxes are one more than the editor lets a user add, so this tests that loading does not
    // cut a style down to the editor's limit.
    doors.setBoxCount(5, false);
    OSMModel night;
    night.name = "Night";
    night.setBoxCount(2, false);
    ctrl->loadFromXml(osmTestStylesText({doors, night}));
    ASSERT_EQ(ctrl->model.items.size(), 2u);
    EXPECT_EQ(ctrl->model.current, 0);
    EXPECT_EQ(style().selectedBox, 0);
    EXPECT_EQ(style().boxes.size(), 5u);  // The editor shows five but adds no sixth.
    EXPECT_FALSE(form().btAddBox->isEnabled());
    EXPECT_FALSE(form().btCopyBox->isEnabled());
    // The ids survive writing and loading, so the id of the local style finds the loaded one.
    EXPECT_TRUE(ctrl->findStyle(night.id).has_value());
    EXPECT_EQ(ctrl->findById(night.id)->name, "Night");
    EXPECT_FALSE(ctrl->findStyle("none").has_value());
    EXPECT_TRUE(ctrl->findByName("Night").has_value());
    // findByName() tells upper from lower case. Only findByNameIgnoringCase() finds "Night" by
    // "NIGHT".
    EXPECT_FALSE(ctrl->findByName("night").has_value());
    EXPECT_EQ(ctrl->findByNameIgnoringCase("NIGHT")->id, night.id);

    ctrl->selectStyleById(night.id);
    EXPECT_EQ(ctrl->model.current, 1);
    // An unknown id leaves the current style as it is and does not clear the selection.
    ctrl->selectStyleById("none");
    EXPECT_EQ(ctrl->model.current, 1);

    // A text that does not parse holds no style: "Default" in client mode, nothing in player mode.
    ctrl->loadFromXml("<osm><osm><name>cut");
    ASSERT_EQ(ctrl->model.items.size(), 1u);
    EXPECT_EQ(style().name, "Default");
    auto& environment = vms_common::kova_core_client::ClientEnvironment::instance();
    // The environment is a shared instance, so the mode is saved here and put back right after the
    // load, before the checks. Otherwise later tests would run in player mode.
    const int32_t mode = environment.clientMode;
    environment.clientMode = 0;
    ctrl->loadFromXml("");
    environment.clientMode = mode;
    EXPECT_TRUE(ctrl->model.items.empty());
    // An empty list has to set current to -1. An old row number would index past the end of the
    // list.
    EXPECT_EQ(ctrl->model.current, -1);
    EXPECT_EQ(form().styles->count(), 0);
}

TEST_F(OsmCtrlTest, TheModalRunMakesThePreviewEditableAndCloseSelectsTheFirstStyleOfTheName)
{
    // Two styles get the same name, with the second one current, so that a lookup by name can be
    // told from keeping the current row.
    ctrl->setStyleName("Night");
    ctrl->addStyle("Night");
    ASSERT_EQ(ctrl->model.current, 1);
    QTimer* refresh = form().label->refreshTimer();
    // The preview refreshes itself only while the dialog runs, so the timer must be idle before
    // edit() and again after it.
    EXPECT_FALSE(refresh->isActive());
    bool refreshedWhileShown = false;
    std::vector<bool> editableWhileShown;
    // edit() returns only when the dialog is closed, so the checks and the click are queued
    // beforehand. They run as soon as the dialog's event loop starts.
    QTimer::singleShot(0, &ctrl->view(), [&] {
        // Results are kept in variables and checked after edit(). The interval of 40 ms means 25
        // refreshes a second.
        refreshedWhileShown = refresh->isActive() && refresh->interval() == 40;
        editableWhileShown = drawing->editable;
        form().close->click();
    });
    ctrl->edit();
    EXPECT_TRUE(refreshedWhileShown);
    EXPECT_EQ(editableWhileShown, (std::vector<bool>{false, true}));
    // The drawing records each switch: false from its setup, true when the run starts and false
    // when it ends.
    EXPECT_EQ(drawing->editable, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(refresh->isActive());
    // Closing with the button looks the style up by its name and takes the first match, so the
    // current row goes from 1 to 0.
    EXPECT_EQ(ctrl->model.current, 0);

    // Closed otherwise: the current style stays, and so do the edits made meanwhile.
    ctrl->selectStyle(1);
    QTimer::singleShot(0, &ctrl->view(), [&] {
        ctrl->setStyleName("Late");
        // Rejecting skips the lookup by name, so row 1 stays current. It does not undo anything
        // either: the name "Late", set while the dialog was open, remains in the list.
        ctrl->view().reject();
    });
    ctrl->edit();
    EXPECT_EQ(ctrl->model.current, 1);
    EXPECT_EQ(style().name, "Late");
}

}  // namespace
