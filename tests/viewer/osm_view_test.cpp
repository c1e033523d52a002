// The on-screen-message dialog: a refresh from the style list sends nothing back, what it shows for a style,
// a disabled style and no style, the opacity slider's 0..99 range, the alignment choices; and on screen, the
// preview with the sample picture and the boxes over it and the selected style's row, read back from the
// window (offscreen, under Xvfb and at device-pixel ratio 2).
#include "client/viewer/styles/osm_view.h"

#include "ui_osm_view.h"

#include "client/viewer/styles/osm_ctrl.h"
#include "common/base/xml/xml_document.h"
#include "common/platform/platform_display.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/osm_editor_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using osm_editor_test::RecordingOsmDrawing;

// Selects the first box when there is one and -1 when there is none, so the selection stays a
// valid index into the boxes. Tests that need another box selected change selectedBox afterwards.
OSMModel osmViewStyle(const std::string& name, int boxes)
{
    OSMModel style;
    style.name = name;
    style.setBoxCount(boxes, false);
    style.selectedBox = boxes > 0 ? 0 : -1;
    return style;
}

// Every callback set here adds to sent, so a count of 0 after some refreshes means the view told
// its listener nothing. The callbacks whose arguments matter also keep them in a vector, in call
// order. WithApp is a base class, so it is constructed before the view member and outlives it.
class OsmViewTest : public ::testing::Test, public layouts_test::WithApp {
protected:
    OsmViewTest()
    {
        // Runs before the callbacks are set, so nothing the view does while initialising can count
        // as sent.
        view.init(nullptr);
        view.selectStyleCallback = [this](int) { ++sent; };
        view.selectBoxCallback = [this](int) { ++sent; };
        view.addStyleCallback = [this](const std::string&) { ++sent; };
        view.deleteStyleCallback = [this] { ++sent; };
        view.copyStyleCallback = [this] { ++sent; };
        view.addBoxCallback = [this] { ++sent; };
        view.deleteBoxCallback = [this] { ++sent; };
        view.copyBoxCallback = [this] { ++sent; };
        view.styleNameCallback = [this](const std::string&) { ++sent; };
        // The commit flag is kept for each geometry report, so a test can tell an intermediate
        // change from a committed one.
        view.boxGeometryCallback = [this](bool commit) {
            ++sent;
            geometry.push_back(commit);
        };
        view.colorCallback = [this](int, const QColor&) { ++sent; };
        view.prefixCallback = [this](const std::string&) { ++sent; };
        view.opacityCallback = [this](int value) {
            ++sent;
            opacities.push_back(value);
        };
        view.fontSizeCallback = [this](int value) {
            ++sent;
            fontSizes.push_back(value);
        };
        view.enableCallback = [this](bool) { ++sent; };
        view.applyToLayoutCallback = [this](int) { ++sent; };
        view.alignmentCallback = [this](int vertical, int horizontal) {
            ++sent;
            alignments.emplace_back(vertical, horizontal);
        };
        view.textOutlineCallback = [this](bool) { ++sent; };
        view.autoResizeCallback = [this](bool) { ++sent; };
        model.addView(&view);
    }
    // Detaches while both objects are alive: members are destroyed in reverse order, so the model
    // goes before the view.
    ~OsmViewTest() override { model.removeView(&view); }

    Ui_OSMView& form() { return *view.form(); }

    OSMView view;
    // The tests assign to the items and to current directly, which tells no one; the view sees a
    // change at the next notifyViews().
    ryx::mvc::Model<OSMModel> model;
    int sent = 0;
    std::vector<bool> geometry;
    std::vector<int> opacities;
    std::vector<int> fontSizes;
    std::vector<std::pair<int, int>> alignments;
};

TEST_F(OsmViewTest, ARefreshShowsTheCurrentStyleAndBoxAndSendsNothing)
{
    OSMModel doors = osmViewStyle("Doors", 3);
    // The second of three boxes, so a view that fell back to the first box would fail the checks
    // below.
    doors.selectedBox = 1;
    OSMBox& second = doors.boxes[1];
    // Three different channel values, read back as QColor(0x20, 0x40, 0xC0), so swapped red and
    // blue would show.
    second.backgroundColor = 0x2040C0;
    second.fontColor = 0xFFFFFF;
    second.textOutlineColor = 0xFF0000;
    // The slider shows the complement: 100 - 30 = 70, with the label "70 %".
    second.backgroundOpacity = 30;
    second.fontSize = 14;
    second.textPrefix = "Gate: ";
    // One vertical and one horizontal flag in a single number: 64 shows as "Down" and 2 as
    // "Right".
    second.alignment = 64 | 2;
    second.autoResize = true;
    second.textOutline = true;
    model.add(doors);
    model.add(osmViewStyle("Night", 1));
    model.current = 0;
    // Needed for the isVisible() checks: a child widget does not count as visible until its window
    // is shown.
    view.show();
    model.notifyViews();
    model.notifyViews();  // Same rows: renamed, not rebuilt.
    // Taken before the rename: the same pointer afterwards shows that the row was updated in
    // place, which keeps the list's selection undisturbed.
    QListWidgetItem* firstRow = form().styles->item(0);
    model.items[0].name = "Front doors";
    model.notifyViews();
    EXPECT_EQ(form().styles->item(0), firstRow);
    EXPECT_EQ(firstRow->text(), QStringLiteral("Front doors"));
    EXPECT_EQ(form().styles->currentRow(), 0);
    EXPECT_EQ(form().styleName->text(), QStringLiteral("Front doors"));
    ASSERT_EQ(form().lvBox->count(), 3);
    EXPECT_EQ(form().lvBox->currentRow(), 1);
    EXPECT_EQ(form().bgndColor->color(), QColor(0x20, 0x40, 0xC0));
    EXPECT_EQ(form().fontColor->color(), QColor(255, 255, 255));
    EXPECT_EQ(form().cbTextOutlineColor->color(), QColor(255, 0, 0));
    EXPECT_EQ(form().bgndOpacity->value(), 70);
    EXPECT_EQ(form().laOSDBackgroundOpacityValue->text(), QStringLiteral("70 %"));
    EXPECT_EQ(form().fontSize->value(), 14);
    EXPECT_EQ(form().laOSDFontSizeValue->text(), QStringLiteral("14 pt"));
    EXPECT_EQ(form().edPrefix->text(), QStringLiteral("Gate: "));
    EXPECT_EQ(form().cbVerticalAlignment->currentText(), QStringLiteral("Down"));
    EXPECT_EQ(form().cbHorizontalAlignment->currentText(), QStringLiteral("Right"));
    EXPECT_TRUE(form().cxAutoResize->isChecked());
    EXPECT_TRUE(form().cxTextOutlineEnabled->isChecked());
    // Auto-resize is on for this box, so its width cannot be typed, while its position still can.
    EXPECT_FALSE(form().edWidth->isEnabled());
    EXPECT_TRUE(form().edLeft->isEnabled());
    EXPECT_TRUE(form().btAddBox->isEnabled());
    EXPECT_TRUE(form().btCopyBox->isEnabled());
    EXPECT_TRUE(form().label->isVisible());

    // A disabled style: no preview, its settings off, but "Enable" still usable.
    model.items[0].enabled = false;
    model.notifyViews();
    EXPECT_FALSE(form().label->isVisible());
    EXPECT_FALSE(form().enable->isChecked());
    EXPECT_TRUE(form().enable->isEnabled());
    EXPECT_FALSE(form().frSettingsBottom->isEnabled());
    EXPECT_FALSE(form().styleName->isEnabled());
    EXPECT_FALSE(form().lvBox->isEnabled());

    // No current style.
    model.current = -1;
    model.notifyViews();
    EXPECT_EQ(form().styles->currentRow(), -1);
    EXPECT_TRUE(form().styleName->text().isEmpty());
    EXPECT_EQ(form().lvBox->count(), 0);
    EXPECT_EQ(form().bgndColor->color(), QColor(0, 0, 0));
    EXPECT_EQ(form().laOSDFontSizeValue->text(), QStringLiteral("0 pt"));
    EXPECT_EQ(form().fontSize->value(), 1);  // 0 is shown at the minimum.
    EXPECT_TRUE(form().deleteStyle->isEnabled());

    // Four boxes: no adding or copying.
    model.items[1] = osmViewStyle("Night", 4);
    model.current = 1;
    model.notifyViews();
    EXPECT_FALSE(form().btAddBox->isEnabled());
    EXPECT_FALSE(form().btCopyBox->isEnabled());
    EXPECT_TRUE(form().btDeleteBox->isEnabled());

    // Another model only disables deleting.
    GenericModel other;
    view.update(&other);
    EXPECT_FALSE(form().deleteStyle->isEnabled());

    // Covers every refresh above: the renames, the disabled style, no style, four boxes and the
    // foreign model.
    EXPECT_EQ(sent, 0);
    // The controller's geometry writes send nothing either; typing does.
    view.setBoxGeometry(1, 2, 3, 4);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(view.boxLeft(), 1);
    EXPECT_EQ(view.boxHeight(), 4);
    // An empty field reads as 0, and so does one into which a letter was typed. The last report
    // the typing leaves behind has its commit flag false.
    form().edTop->clear();
    EXPECT_EQ(view.boxTop(), 0);
    QTest::keyClicks(form().edTop, "x");
    EXPECT_EQ(view.boxTop(), 0);
    ASSERT_FALSE(geometry.empty());
    EXPECT_FALSE(geometry.back());
}

TEST_F(OsmViewTest, TheOpacitySliderRunsFrom0To99AndSends100MinusItsPosition)
{
    EXPECT_EQ(form().bgndOpacity->minimum(), 0);
    EXPECT_EQ(form().bgndOpacity->maximum(), 99);
    EXPECT_EQ(form().bgndOpacity->pageStep(), 1);
    EXPECT_EQ(form().fontSize->minimum(), 1);
    EXPECT_EQ(form().fontSize->maximum(), 50);
    // With opacity 0 the slider would need 100 - 0 = 100, one past its maximum. The label is
    // worked out from the opacity, not from the clamped slider, so the two differ here.
    OSMModel clear = osmViewStyle("Clear", 1);
    clear.boxes[0].backgroundOpacity = 0;
    model.add(clear);
    model.notifyViews();
    // 100 % transparent: the slider stops at its maximum, the label says 100.
    EXPECT_EQ(form().bgndOpacity->value(), 99);
    EXPECT_EQ(form().laOSDBackgroundOpacityValue->text(), QStringLiteral("100 %"));

    // Emitted by hand, as a drag would do. Position 99 sends 100 - 99 = 1, so the slider cannot
    // send 0.
    emit form().bgndOpacity->sliderMoved(99);
    // Fractions are cut off, not rounded, before the subtraction: 99.9 becomes 99 and sends 1,
    // 20.7 becomes 20 and sends 80.
    view.setBackgroundOpacity(99.9);
    view.setBackgroundOpacity(20.7);
    EXPECT_EQ(opacities, (std::vector<int>{1, 1, 80}));
    // The font size is cut off the same way, 12.9 to 12, but is sent as it is, without a
    // complement.
    view.setFontSize(12.9);
    emit form().fontSize->sliderMoved(30);
    EXPECT_EQ(fontSizes, (std::vector<int>{12, 30}));
}

TEST_F(OsmViewTest, AnUnknownHorizontalFlagShowsLeftAndAnAlignmentChoiceSendsBothCombos)
{
    OSMModel odd = osmViewStyle("Odd", 1);
    // 32 is the vertical flag shown as "Up"; 8 matches no horizontal choice, so that combo falls
    // back to "Left".
    odd.boxes[0].alignment = 32 | 8;
    model.add(odd);
    model.notifyViews();
    EXPECT_EQ(form().cbHorizontalAlignment->currentText(), QStringLiteral("Left"));
    EXPECT_EQ(form().cbVerticalAlignment->currentText(), QStringLiteral("Up"));
    // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so the
    // signal is emitted separately. Both combos are read each time: the first choice sends 64 with
    // the fallback's 1, not the stored 8, and the second sends 64 with 4.
    form().cbVerticalAlignment->setCurrentIndex(2);
    emit form().cbVerticalAlignment->activated(2);
    form().cbHorizontalAlignment->setCurrentIndex(1);
    emit form().cbHorizontalAlignment->activated(1);
    EXPECT_EQ(alignments, (std::vector<std::pair<int, int>>{{64, 1}, {64, 4}}));
}

// The editor as the operator sees it, read back from the window.
class OsmEditorScreenTest : public ::testing::Test, public layouts_test::WithApp {
protected:
    OsmEditorScreenTest()
    {
        // A fixed DPI keeps the drawing independent of the screen the test runs on. savedDpi is a
        // member initialiser, so it has read the old value before this line.
        vexor::platform::setScreenLogicalDpiY(96);
        auto recording = std::make_unique<RecordingOsmDrawing>();
        // The raw pointer is taken before the move, after which the unique_ptr here is empty.
        drawing = recording.get();
        ctrl = std::make_unique<OSMCtrl>(std::move(recording));
        ctrl->init();
    }
    ~OsmEditorScreenTest() override
    {
        // The controller and its view go first, while the DPI they were built with still holds;
        // then the old value is put back.
        ctrl.reset();
        vexor::platform::setScreenLogicalDpiY(savedDpi);
    }

    const int savedDpi = vexor::platform::screenLogicalDpiY();
    RecordingOsmDrawing* drawing = nullptr;  // Owned by ctrl.
    std::unique_ptr<OSMCtrl> ctrl;
};

TEST_F(OsmEditorScreenTest, ThePreviewShowsTheSampleWithTheBoxesAndTheSelectedStyleRow)
{
    OSMModel doors = osmViewStyle("Doors", 1);
    // Corners are in ten-thousandths of the picture on both axes. In the 400 by 296 preview this
    // box covers x 200 to 280 and y 148 to 207.
    doors.boxes[0].corners = {{5000, 5000}, {7000, 5000}, {7000, 7000}, {5000, 7000}};
    doors.boxes[0].backgroundColor = 0x20C040;
    doors.boxes[0].backgroundOpacity = 100;
    OSMModel night = osmViewStyle("Night", 1);
    // Covers x 40 to 120 and about y 178 to 266 in the preview, well apart from the other style's
    // box.
    night.boxes[0].corners = {{1000, 6000}, {3000, 6000}, {3000, 9000}, {1000, 9000}};
    // Opaque, in a colour whose red and blue differ: the preview shows it as the live picture does.
    night.boxes[0].backgroundColor = 0x802040;
    night.boxes[0].backgroundOpacity = 100;
    ryx::mvc::Model<OSMModel> list;
    list.items = {doors, night};
    // The styles reach the controller as XML, so the test also covers writing them and loading
    // them back.
    PugiXmlDocument document;
    writeOsmXml(list, document, "");
    ctrl->loadFromXml(document.toString());
    // Selecting the row in the list has to travel through the view to the controller, which the
    // next check confirms by the model's current index.
    ctrl->view().form()->styles->setCurrentRow(1);
    ASSERT_EQ(ctrl->model.current, 1);

    OSMView& view = ctrl->view();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QOSMLabel* preview = view.form()->label;
    QListWidget* styles = view.form()->styles;
    const qreal ratio = preview->devicePixelRatioF();
    // The window holds a repaint of the preview with the drawing's boxes.
    const QImage sample = QPixmap(QStringLiteral(":/OSD/images/OSD/previewImage.png"))
                              .toImage()
                              .scaled(400, 296, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(sample.isNull());
    // The centre of the "Night" box, in logical pixels; at ratio 2 it is read from the grab at
    // (160, 444).
    const QPoint inNight(80, 222);
    QImage shot;
    // A first grab may come before the preview has painted its box, so this polls until the
    // drawing has run and the pixel no longer matches the bare sample. The null check comes first,
    // as a null image has no pixel to read.
    const bool boxShown = QTest::qWaitFor(
        [&] {
            shot = widgets_test::grabWindowPixels(*preview);
            return !shot.isNull() && drawing->draws > 0 &&
                   shot.pixel(static_cast<int>(inNight.x() * ratio), static_cast<int>(inNight.y() * ratio)) !=
                       sample.pixel(inNight);
        },
        15000);
    // Saved before the assertion, so a failed run leaves the picture behind too.
    layouts_test::saveScreenshot(shot, "osm_view_preview");
    ASSERT_TRUE(boxShown);
    layouts_test::saveScreenshot(view.grab().toImage(), "osm_view");
    EXPECT_EQ(shot.width(), static_cast<int>(400 * ratio));
    const QRgb nightFill = shot.pixel(static_cast<int>(inNight.x() * ratio), static_cast<int>(inNight.y() * ratio));
    EXPECT_EQ(nightFill, qRgb(0x80, 0x20, 0x40)) << std::hex << nightFill;
    // The other style's box is not drawn.
    const QPoint inDoors(240, 178);
    EXPECT_EQ(shot.pixel(static_cast<int>(inDoors.x() * ratio), static_cast<int>(inDoors.y() * ratio)),
              sample.pixel(inDoors));

    // The sky and the road away from the box are the sample picture at the preview's size.
    double difference = 0;
    int count = 0;
    for (int y = 0; y < 296; y += 3) {
        for (int x = 0; x < 400; x += 3) {
            // The box with a margin of about four pixels, so its blended edges do not enter the
            // mean.
            if (x >= 36 && x <= 124 && y >= 174 && y <= 270) {
                continue;  // The box.
            }
            const QRgb want = sample.pixel(x, y);
            const QRgb got = shot.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
            difference += std::abs(qRed(want) - qRed(got)) + std::abs(qGreen(want) - qGreen(got)) +
                          std::abs(qBlue(want) - qBlue(got));
            count += 3;
        }
    }
    EXPECT_LE(difference / count, 2.0);

    // The selected style's row is highlighted, the other shows the list's dark background.
    const QImage rows = widgets_test::grabWindowPixels(*styles);
    const QRect selected = styles->visualItemRect(styles->item(1));
    const QRect other = styles->visualItemRect(styles->item(0));
    // Near the row's right end, away from the short style name, so the pixel is background and not
    // text.
    const int x = static_cast<int>((selected.right() - 4) * ratio);
    const QRgb selectedPixel = rows.pixel(x, static_cast<int>(selected.center().y() * ratio));
    const QRgb otherPixel = rows.pixel(x, static_cast<int>(other.center().y() * ratio));
    EXPECT_EQ(otherPixel, qRgb(0x28, 0x28, 0x28));
    EXPECT_NE(selectedPixel, otherPixel);
    // The style's selection colour, give or take the shading the style draws it with.
    const QColor highlight = styles->palette().color(QPalette::Highlight);
    const QColor seen(selectedPixel);
    // The limit is on the sum over the three channels, for example 4 in each.
    EXPECT_LE(std::abs(seen.red() - highlight.red()) + std::abs(seen.green() - highlight.green()) +
                  std::abs(seen.blue() - highlight.blue()),
              12)
        << std::hex << selectedPixel;

    // The preview repaints every 40 ms while shown, and not once hidden.
    EXPECT_TRUE(preview->refreshTimer()->isActive());
    // Counted from here, so paints made while the window was being shown do not help. Three more
    // paints take roughly 120 ms; the long limit allows for a slow machine.
    const int draws = drawing->draws;
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawing->draws >= draws + 3; }, 15000));
    view.hide();
    // Hiding has to stop the timer itself, so a hidden preview costs no repaints.
    EXPECT_FALSE(preview->refreshTimer()->isActive());
}

}  // namespace
