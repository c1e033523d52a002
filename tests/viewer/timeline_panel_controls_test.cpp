// The timeline panel's controls on screen (offscreen, with the client's style sheet) do what they show: the
// speed slider's knob dragged to another step asks for that speed when it is let go, its groove right of the
// knob stands out from the controls behind it, the wheel over either strip of the ruler steps the zoom, and
// the small and large magnifiers beside the zoom slider, which take no click, are pictures, not buttons.
#include "client/viewer/panels/viewer_panel_timeline.h"

#include "ui_viewer_panel_timeline.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/viewer/panels/panel_state_cache.h"
#include "tests/viewer/timeline_test_panel.h"
#include "tests/viewer/viewer_panels_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

// Each test gets its own shown panel, and every speed the panel asks for lands in speeds, in
// order. The callback captures this, so the panel must not outlive the fixture; TearDown destroys
// it first.
class TimelineControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgets_test::app();
        // The cache is one instance shared by the whole process, so it is emptied before the panel
        // is built; otherwise a test could start from state that an earlier one left there.
        PanelStateCache::instance().clear();
        panel = std::make_unique<TfoViewerPanelTimeline>();
        panel->setStyleSheet(panels_test::styleSheetText());
        panel->speedControl().onSpeed = [this](int code) { speeds.push_back(code); };
        panel->resize(1400, 360);
        panel->show();
        // Knob positions, geometry and grabs are read from a laid-out window. A failed assertion
        // in SetUp also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    void TearDown() override
    {
        // The panel goes before the cache is cleared, so that anything stored while it is being
        // destroyed is cleared too.
        panel.reset();
        PanelStateCache::instance().clear();
    }
    Ui_foViewerPanelTimeline& form() { return *panel->form; }

    // The centre of the speed slider's knob, in the slider's pixels.
    QPoint knobCentre()
    {
        QSlider* slider = form().tbSpeed;
        // The option is filled in by hand because QSlider::initStyleOption is protected. The
        // slider's own style then places the handle, so the style sheet's knob size and margins
        // count. sliderPosition and value are both passed, as they can differ while the knob is
        // held down.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.singleStep = slider->singleStep();
        option.pageStep = slider->pageStep();
        option.subControls = QStyle::SC_All;
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    }
    void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        // The left button is the one that changes, while buttons holds what is still down after
        // the event: the left button for a press or move, none for a release. sendEvent delivers
        // at once, so a test can check the outcome on its next line.
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    std::unique_ptr<TfoViewerPanelTimeline> panel;
    std::vector<int> speeds;
};

TEST_F(TimelineControlsTest, TheSpeedKnobDraggedToAnotherStepAsksForItsSpeedWhenLetGo)
{
    QSlider* slider = form().tbSpeed;
    // The drag needs room to the right: from the last step it would change nothing and ask for
    // nothing.
    ASSERT_EQ(slider->value(), 1);
    const QPoint from = knobCentre();
    mouse(slider, QEvent::MouseButtonPress, from, Qt::LeftButton);
    ASSERT_TRUE(slider->isSliderDown()) << "the press met the knob";
    // Two pixels inside the right edge is far enough for the slider to reach its maximum. The
    // height stays the knob's own.
    const QPoint to(slider->width() - 2, from.y());
    // A stop halfway gives the slider an intermediate position, where a speed asked for too early
    // would already show up in speeds.
    mouse(slider, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(slider, QEvent::MouseMove, to, Qt::LeftButton);
    EXPECT_TRUE(speeds.empty()) << "nothing is asked for while the knob moves";
    mouse(slider, QEvent::MouseButtonRelease, to, Qt::NoButton);
    ASSERT_EQ(slider->value(), slider->maximum());
    EXPECT_EQ(speeds, std::vector<int>{9}) << "the last step, \"Skip more\", code 9";
    EXPECT_EQ(slider->toolTip(), "Skip more");

    // The controller's answer sets the same step: a press and release on the knob asks nothing more.
    panel->speedControl().setSpeed(9);
    // Cleared after setSpeed, so the check below covers the press and release alone.
    speeds.clear();
    // The knob now stands at the right end, so its centre is measured again; the old point would
    // miss it.
    const QPoint knob = knobCentre();
    mouse(slider, QEvent::MouseButtonPress, knob, Qt::LeftButton);
    mouse(slider, QEvent::MouseButtonRelease, knob + QPoint(1, 0), Qt::NoButton);
    EXPECT_TRUE(speeds.empty());
}

TEST_F(TimelineControlsTest, TheSpeedGrooveRightOfTheKnobStandsOutFromTheControlsBehindIt)
{
    QSlider* slider = form().tbSpeed;
    const QImage shot = slider->grab().toImage();
    ASSERT_FALSE(timeline_test::saveViewerScreenshot(panel->grab().toImage(), "timeline_speed_slider").empty());
    const QPoint knob = knobCentre();
    // Halfway between the knob's centre and the right edge: with the knob at 20 in a slider 100
    // wide, column 60.
    const int x = (knob.x() + slider->width()) / 2;
    const QColor groove = timeline_test::probe(shot, slider, x, knob.y());
    // The same column, one pixel below the slider's top edge and so clear of the groove, which
    // runs at the knob's height.
    const QColor behind = timeline_test::probe(shot, slider, x, 1);
    // Grey values run from 0 to 255, and the absolute difference lets the groove be either lighter
    // or darker. Greys of 100 and 150 pass, 100 and 130 do not.
    EXPECT_GT(std::abs(qGray(groove.rgb()) - qGray(behind.rgb())), 40)
        << "groove " << groove.name().toStdString() << " on " << behind.name().toStdString();
}

TEST_F(TimelineControlsTest, TheWheelOverEitherStripOfTheRulerStepsTheZoom)
{
    for (const char* strip : {"timeRibbon", "dateRibbon"}) {
        SCOPED_TRACE(strip);
        auto* widget = panel->findChild<QWidget*>(strip);
        ASSERT_NE(widget, nullptr);
        // Read anew for each strip, so the second check does not rest on the first. The slider
        // must start below its maximum for the step up to show.
        const int before = form().slZoomFactor->value();
        const QPoint at(widget->width() / 2, widget->height() / 2);
        // An angle delta of 120 is one notch of an ordinary wheel; the pixel delta stays empty, as
        // with a plain mouse.
        QWheelEvent up(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &up);
        EXPECT_EQ(form().slZoomFactor->value(), before + 1) << "one step finer";
        QWheelEvent down(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &down);
        EXPECT_EQ(form().slZoomFactor->value(), before);
    }
}

TEST_F(TimelineControlsTest, TheZoomMagnifiersAreDrawnAsPicturesEitherSideOfTheSlider)
{
    QSlider* slider = form().slZoomFactor;
    QWidget* strip = slider->parentWidget();
    ASSERT_NE(strip, nullptr);
    // findChildren searches all levels below the strip, so a button nested inside another widget
    // would be found too.
    EXPECT_TRUE(strip->findChildren<QAbstractButton*>().isEmpty()) << "nothing beside the zoom slider looks clickable";

    struct Magnifier {
        QLabel* label;
        bool leftOfSlider;
    };
    for (const Magnifier& magnifier : {Magnifier{form().laZoomSmall, true}, Magnifier{form().laZoomLarge, false}}) {
        QLabel* label = magnifier.label;
        SCOPED_TRACE(label->objectName().toStdString());
        ASSERT_EQ(label->parentWidget(), strip);
        EXPECT_TRUE(label->isVisible());
        EXPECT_FALSE(label->pixmap(Qt::ReturnByValue).isNull());
        // Qt owns the interface it returns, so the test must not delete it.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->role(), QAccessible::Graphic) << "a screen reader meets a picture";
        if (magnifier.leftOfSlider) {
            // right() is left() + width() - 1: a label at 0 that is 16 wide has right() 15 and
            // clears a slider starting at 16.
            EXPECT_LE(label->geometry().right(), slider->geometry().left());
        } else {
            EXPECT_GE(label->geometry().left(), slider->geometry().right());
        }
        // The magnifier is drawn: its pixels are not all of one colour.
        const QImage shot = label->grab().toImage();
        std::set<QRgb> colours;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                colours.insert(shot.pixel(x, y));
            }
        }
        // A bare background gives one colour and a flat shape on it two, so a third is asked for
        // as a sign of a real picture.
        EXPECT_GT(colours.size(), 2U);
    }
    EXPECT_TRUE(slider->isEnabled());
}

}  // namespace
