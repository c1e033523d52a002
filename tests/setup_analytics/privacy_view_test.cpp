// The privacy-mask page offscreen over a recording controller: its starting state, the video status and the
// enable switch gating the tools, the blur radius and its reversed slider for "Haze", the region list and
// tool buttons against the camera's maximum, the warning of the enable switch, each widget's controller
// call, the camera-based offer, a language change, what a person sees (pixels, also at ratio 2), and the
// form's contract.
#include "client/setup/analytics/privacy/privacy_mask_view.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/controls/custom_color_button.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "tests/setup_analytics/vca_editor_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_privacy_mask_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace privacy_view_test {

using namespace vca_editor_test;
using vms_common::kova_core::VcaShapeRecord;

// The recorder of the analytics views, with the calls only the privacy page makes.
class RecordingPrivacyObjects : public RecordingVcaObjects {
public:
    // This override, like the three below it, does no more than hand a text to note, so the rule
    // set given by a test stays as it was and the calls can be compared as plain strings.
    bool duplicateSelectedObject() override { return note("duplicateSelectedObject"); }
    void selectObject(const std::string& kind, int32_t index) override
    {
        // Kind and index become part of the text, so picking the region at index 2 reads
        // "selectObject privacymask 2".
        note("selectObject " + kind + " " + std::to_string(index));
    }
    void clearMarks() override { note("clearMarks"); }
    void sendObjectText(const std::string& text) override { note("sendObjectText " + text); }
};

// Builds a square region in which tests vary the name, id and status. The mask type, zoom limit
// and colour are fixed, and later tests expect just these values back from the form.
VcaShapeRecord privacyViewRegion(const std::string& name, int32_t id, const std::string& status = "")
{
    VcaShapeRecord region;
    region.points = {{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}};
    region.name = name;
    region.id = id;
    region.status = status;
    region.maskType = "blue";
    region.zoomLimit = "2";
    region.color = "#ff0000";
    return region;
}

// Wraps the regions in one rule set. The selected index counts all regions handed in, removed ones
// included, and a negative index means no selection.
PelmarVcaModel privacyViewRuleSet(std::vector<VcaShapeRecord> regions, int32_t selected)
{
    PelmarVcaModel ruleSet;
    ruleSet.name = "default";
    ruleSet.ruleSetType = "privacymask";
    ruleSet.privacyMasks = std::move(regions);
    ruleSet.selectedIndex = selected;
    // Kind and index have to agree: without a selected index the kind stays empty too.
    ruleSet.selectedKind = selected >= 0 ? "privacymask" : "";
    return ruleSet;
}

// Holds a real view bound to the recording controller. Tests push state in through the models'
// notifyViews and read back either the form's widgets or the recorded calls.
class PrivacyMaskViewTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    // The view is bound before init and shown before a test starts, because isVisible is false for
    // every child of a window that is not shown.
    void SetUp() override
    {
        view = std::make_unique<PrivacyMaskView>();
        view->bindController(&objects);
        view->init(false);
        view->resize(866, 600);
        view->show();
        // Calls made while the page was being built are dropped, so a test starts from an empty
        // record.
        objects.calls.clear();
    }
    // Settings enabled with the given blur, video playing, and the rule set.
    void give(const PelmarVcaModel& ruleSet, const std::string& blur = "color", int32_t radius = 10)
    {
        // The fields are plain data; the view hears of them at notifyViews. Settings, video status
        // and rule sets are given in this order, so the tools are judged last with everything
        // known.
        objects.settings.enabled = true;
        objects.settings.privacyMaskType = "server";
        objects.settings.howToBlur = blur;
        objects.settings.blurRadius = radius;
        objects.settings.notifyViews();
        view->handleVideoStatus("CameraNormal");
        objects.ruleSets.items = {ruleSet};
        objects.ruleSets.current = 0;
        objects.ruleSets.notifyViews();
        // Calls recorded while the state was being handed over do not count as the test's own.
        objects.calls.clear();
    }
    Ui_PrivacyMaskView& form() { return view->form(); }

    // Declared before the view, so it is destroyed after it: the view holds a pointer to this
    // controller until its own end.
    RecordingPrivacyObjects objects;
    std::unique_ptr<PrivacyMaskView> view;
};

// Looks at the page as init leaves it, before settings, a video status or a rule set have arrived.
TEST_F(PrivacyMaskViewTest, StartsWithEverythingOffAndThePanelInItsPlace)
{
    EXPECT_FALSE(form().toolbar->isEnabled());
    EXPECT_FALSE(form().frShapeSettings->isEnabled());
    EXPECT_FALSE(form().frPrivacyMaskSettings->isEnabled());
    EXPECT_FALSE(form().cbEnabled->isChecked());
    EXPECT_TRUE(form().cbPreview->isChecked());
    // The server entry stands alone until setCameraBasedAllowed offers the second one.
    EXPECT_EQ(form().cbAlgType->count(), 1);
    EXPECT_EQ(form().cbAlgType->currentText(), "Server based");
    EXPECT_EQ(form().cbAlgType->currentData().toString(), "server");
    EXPECT_EQ(form().cbHowToBlur->currentText(), "Opaque color");
    EXPECT_EQ(form().hsRadius->value(), 10);
    // The casts give the braced list one element type, which the loop needs. isHidden tells that
    // the widget itself was hidden, where isVisible would also be false because of a hidden
    // parent.
    for (QWidget* hidden : {static_cast<QWidget*>(form().leType), static_cast<QWidget*>(form().laType),
                            static_cast<QWidget*>(form().leZoomRatio), static_cast<QWidget*>(form().laZoomRatio)}) {
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    }
    EXPECT_EQ(view->previewPanel()->parentWidget(), form().wiPanel);
    // Texts and data are compared together with their order, since other tests choose an entry by
    // position: 1 is Pixelized and 2 is Haze.
    std::vector<std::pair<std::string, std::string>> blurs;
    for (int i = 0; i < form().cbHowToBlur->count(); ++i) {
        blurs.emplace_back(form().cbHowToBlur->itemText(i).toStdString(),
                           form().cbHowToBlur->itemData(i).toString().toStdString());
    }
    EXPECT_EQ(blurs, (std::vector<std::pair<std::string, std::string>>{
                         {"Opaque color", "color"}, {"Pixelized", "pixel"}, {"Haze", "haze"}}));
}

// Walks through each status that stands for lost video and returns to a normal one in between, so
// every loss is tested from an enabled page.
TEST_F(PrivacyMaskViewTest, NoVideoDisablesTheToolsUntilTheNextStatus)
{
    // The maximum is in place before the rule set arrives; it takes part in whether the tools can
    // be used.
    view->maxRegionCount = 4;
    give(privacyViewRuleSet({privacyViewRegion("Door", 1)}, 0));
    const std::vector<QWidget*> gated{form().toolbar, form().frGeneral, form().frPrivacyMaskSettings};
    for (QWidget* w : gated) {
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
    for (const char* lost : {"NoVideo", "ConnectionLost", "ServerConnectionLost"}) {
        view->handleVideoStatus(lost);
        // Losing the video disables the tools but must not switch masking itself off, as the
        // switch is a stored setting.
        EXPECT_TRUE(form().cbEnabled->isChecked());
        for (QWidget* w : gated) {
            EXPECT_FALSE(w->isEnabled()) << lost << " " << w->objectName().toStdString();
        }
        view->handleVideoStatus("CameraNormal");
        for (QWidget* w : gated) {
            EXPECT_TRUE(w->isEnabled()) << lost << " " << w->objectName().toStdString();
        }
    }
    // Masking off disables them as well.
    objects.settings.enabled = false;
    // The video is still normal at this point, so the disabled toolbar comes from the switch
    // alone.
    objects.settings.notifyViews();
    EXPECT_FALSE(form().toolbar->isEnabled());
}

// For Haze the slider stands at 51 minus the radius: radius 10 gives 41, and radius 50 gives 1,
// which lies below the slider's minimum of 10. The other kinds show the radius as it is.
TEST_F(PrivacyMaskViewTest, RadiusRunsTheOtherWayForHaze)
{
    // One stored blur kind and radius with what the form must show for them. Slider and label are
    // listed apart because they differ when the slider clamps.
    struct Case {
        const char* blur;
        int32_t radius;
        int slider;
        const char* label;
        bool radiusRows;
        bool colorRow;
    };
    for (const Case& c : std::vector<Case>{{"haze", 10, 41, "41", true, false},
                                           {"haze", 50, 10, "1", true, false},  // the slider clamps, the value does not
                                           {"pixel", 1, 10, "1", true, false},
                                           {"pixel", 30, 30, "30", true, false},
                                           {"color", 25, 25, "25", false, true}}) {
        // All cases share the same checks, so the trace names the kind and radius of the one that
        // failed.
        SCOPED_TRACE(std::string(c.blur) + " " + std::to_string(c.radius));
        give(privacyViewRuleSet({}, -1), c.blur, c.radius);
        EXPECT_EQ(form().hsRadius->value(), c.slider);
        EXPECT_EQ(form().laRadiusValue->text(), c.label);
        // The radius rows and the colour row exclude each other: opaque colour has no radius to
        // set, and the blurring kinds have no colour.
        EXPECT_EQ(form().hsRadius->isVisible(), c.radiusRows);
        EXPECT_EQ(form().laRadius->isVisible(), c.radiusRows);
        EXPECT_EQ(form().pbColor->isVisible(), c.colorRow);
        EXPECT_TRUE(objects.calls.empty());  // showing stores nothing
    }
    give(privacyViewRuleSet({}, -1), "haze", 10);
    // Under Haze slider position 50 is labelled "50" but is read back as 51 - 50 = 1. One move of
    // the slider makes exactly one store call.
    form().hsRadius->setValue(50);
    EXPECT_EQ(form().laRadiusValue->text(), "50");
    EXPECT_EQ(objects.calls, std::vector<std::string>{"applyViewSettings"});
    // A fresh settings object is filled, so the values below can come only from the widgets or the
    // object's own defaults, not from the settings given above.
    PelmarVcaSettings read;
    view->readSettings(read);
    EXPECT_EQ(read.blurRadius, 1);
    EXPECT_EQ(read.howToBlur, "haze");
    EXPECT_EQ(read.privacyMaskType, "server");
    EXPECT_TRUE(read.enabled);
}

// A removed region stays in the rule set but is left out of the list, so a row in the box is not
// the index of its region.
TEST_F(PrivacyMaskViewTest, RegionListAndToolsFollowTheRuleSetAndTheMaximum)
{
    view->maxRegionCount = 4;
    give(privacyViewRuleSet(
        {privacyViewRegion("Door", 1), privacyViewRegion("Gone", 2, "removed"), privacyViewRegion("Till", 3, "added")},
        2));
    QStringList names;
    for (int i = 0; i < form().cbPrivacyMask->count(); ++i) {
        names << form().cbPrivacyMask->itemText(i);
    }
    // Region index 2 is row 1 of the box, because "Gone" at index 1 is skipped. A lookup by row
    // would land on the wrong region.
    EXPECT_EQ(names, (QStringList{"Door", "Till"}));
    EXPECT_EQ(form().cbPrivacyMask->currentText(), "Till");
    EXPECT_EQ(form().laIdValue->text(), "3");
    EXPECT_EQ(form().leName->text(), "Till");
    EXPECT_EQ(form().pbColor->colorCode(), "#ff0000");
    EXPECT_TRUE(form().frShapeSettings->isEnabled());
    EXPECT_TRUE(form().pbAdd->isEnabled());
    EXPECT_TRUE(form().pbCopy->isEnabled());
    EXPECT_TRUE(form().pbDelete->isEnabled());
    EXPECT_TRUE(objects.calls.empty());

    // Four of four: nothing more can be added or copied.
    view->maxRegionCount = 3;
    // The buttons are judged again at this notify. The rule set holds three regions, the removed
    // one among them, while the list shows two; at a maximum of 3 adding and copying go off, but
    // deleting stays possible.
    objects.ruleSets.notifyViews();
    EXPECT_FALSE(form().pbAdd->isEnabled());
    EXPECT_FALSE(form().pbCopy->isEnabled());
    EXPECT_TRUE(form().pbDelete->isEnabled());
    // Before any document the maximum is 0.
    view->maxRegionCount = 0;
    // With no region and no selection there is nothing to copy, delete or edit, so the shape
    // settings go off together with the tools.
    give(privacyViewRuleSet({}, -1));
    EXPECT_FALSE(form().pbAdd->isEnabled());
    EXPECT_FALSE(form().pbCopy->isEnabled());
    EXPECT_FALSE(form().pbDelete->isEnabled());
    EXPECT_FALSE(form().frShapeSettings->isEnabled());
}

// The switch is tested in the page's starting state, where the blur kind is opaque colour. The
// limit applies to that kind, and enabledCount is what is held against the maximum.
TEST_F(PrivacyMaskViewTest, EnablingWithOpaqueColourIsRefusedAtTheMaximum)
{
    // No document yet: the maximum is 0, the switch warns and stays off.
    std::string warning;
    // The answer has to be registered before the click, because the click opens the box and does
    // not return until it is closed.
    answerNextModal([&warning](QWidget* modal) {
        auto* box = qobject_cast<QCustomMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        warning = box->messageBox()->text().toStdString();
        box->messageBox()->button(QMessageBox::Ok)->click();
    });
    form().cbEnabled->click();
    EXPECT_EQ(warning, "You cannot add more privacy masks.");
    // The refused click leaves no trace: the switch is off again, the count is unchanged and
    // nothing is stored.
    EXPECT_FALSE(form().cbEnabled->isChecked());
    EXPECT_EQ(view->enabledCount, 0);
    EXPECT_TRUE(objects.calls.empty());

    // Below the maximum each click counts and is stored.
    view->maxRegionCount = 1;
    // With a count of 0 and a maximum of 1 this click is allowed and raises the count to 1; the
    // next click switches off and brings it back to 0. Both directions are stored.
    form().cbEnabled->click();
    EXPECT_TRUE(form().cbEnabled->isChecked());
    EXPECT_EQ(view->enabledCount, 1);
    form().cbEnabled->click();
    EXPECT_EQ(view->enabledCount, 0);
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"applyViewSettings", "applyViewSettings"}));

    // Another blur kind only counts.
    objects.calls.clear();
    view->maxRegionCount = 0;
    // Changing the blur kind is itself stored, so the two calls expected below are this change and
    // then the click. The maximum of 0 does not stop the switch for Pixelized.
    form().cbHowToBlur->setCurrentIndex(1);
    form().cbEnabled->click();
    EXPECT_TRUE(form().cbEnabled->isChecked());
    EXPECT_EQ(view->enabledCount, 1);
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"applyViewSettings", "applyViewSettings"}));
}

// Drives each widget once and compares the complete list of calls, so an extra or repeated call
// fails as well as a missing one.
TEST_F(PrivacyMaskViewTest, EveryWidgetMakesItsControllerCall)
{
    view->maxRegionCount = 8;
    // Two regions share the name "Twin", so that choosing by name can be seen to touch each region
    // of that name.
    give(privacyViewRuleSet({privacyViewRegion("Door", 1), privacyViewRegion("Twin", 2), privacyViewRegion("Twin", 3)},
                            0));
    // The calls are in the order they must arrive; an empty list means that the widget does not
    // concern the controller.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> calls;
    };
    // The cases run one after another on the same page. The controller only records, so after add,
    // copy and delete the "by name" case still finds both twins at 1 and 2. A case must really
    // change its widget: setting a slider or box to the value it has emits nothing.
    const std::vector<Case> cases = {
        {"add", [&] { form().pbAdd->click(); }, {"addObject"}},
        {"copy", [&] { form().pbCopy->click(); }, {"duplicateSelectedObject"}},
        {"delete", [&] { form().pbDelete->click(); }, {"removeSelectedObject"}},
        {"name", [&] { QTest::keyClick(form().leName, Qt::Key_X); }, {"updateSelectedObject"}},
        {"type", [&] { form().leType->setText("red"); }, {"updateSelectedObject"}},
        {"zoom", [&] { form().leZoomRatio->setText("3"); }, {"updateSelectedObject"}},
        {"colour", [&] { emit form().pbColor->colorChanged(Qt::green); }, {"updateSelectedObject"}},
        {"blur", [&] { form().cbHowToBlur->setCurrentIndex(2); }, {"applyViewSettings"}},
        {"radius", [&] { form().hsRadius->setValue(33); }, {"applyViewSettings"}},
        // The last region of a name ends selected.
        {"by name",
         [&] { form().cbPrivacyMask->setCurrentText("Twin"); },
         {"clearMarks", "selectObject privacymask 1", "selectObject privacymask 2"}},
        {"preview", [&] { form().cbPreview->click(); }, {}},
        {"ptz", [&] { form().pbPtz->click(); }, {}},
    };
    for (const Case& c : cases) {
        objects.calls.clear();
        c.act();
        EXPECT_EQ(objects.calls, c.calls) << c.what;
    }
    // The click in the "ptz" case left this button pressed, as it is a toggle, while the add tool
    // is a plain push button.
    EXPECT_TRUE(form().pbPtz->isChecked());
    EXPECT_FALSE(form().pbAdd->isCheckable());

    // Camera-based masks: offered once, the preview switch hides at once, the type goes to the camera.
    view->setCameraBasedAllowed(true);
    // Repeating the permission must not add a second entry.
    view->setCameraBasedAllowed(true);
    ASSERT_EQ(form().cbAlgType->count(), 2);
    EXPECT_EQ(form().cbAlgType->itemText(1), "Camera based");
    objects.calls.clear();
    // The choice of where masks are made is sent as a text, and it makes no applyViewSettings
    // call: the list below holds this one call.
    form().cbAlgType->setCurrentIndex(1);
    EXPECT_TRUE(form().cbPreview->isHidden());
    EXPECT_EQ(objects.calls, std::vector<std::string>{"sendObjectText camera"});
    form().cbAlgType->setCurrentIndex(0);
    EXPECT_FALSE(form().cbPreview->isHidden());
    view->setCameraBasedAllowed(false);
    // Withdrawing twice is harmless too, and the server entry remains.
    view->setCameraBasedAllowed(false);
    EXPECT_EQ(form().cbAlgType->count(), 1);

    // Without a controller the widgets only change themselves.
    view->bindController(nullptr);
    objects.calls.clear();
    form().pbAdd->click();
    form().hsRadius->setValue(20);
    EXPECT_EQ(form().laRadiusValue->text(), "20");
    EXPECT_TRUE(objects.calls.empty());
}

// readRegion carries the form into a region record handed over by the caller, the opposite way to
// a rule-set notify.
TEST_F(PrivacyMaskViewTest, ReadRegionMarksItChangedUnlessAdded)
{
    view->maxRegionCount = 8;
    give(privacyViewRuleSet({privacyViewRegion("Door", 1)}, 0));
    form().leName->setText("Back door");
    // Given in capitals and read back in small letters, so colour codes must be compared in one
    // spelling.
    form().pbColor->setColorCode("#12AB9C");
    // A fresh record with the old name shows that the new name and colour really come from the
    // form.
    VcaShapeRecord region = privacyViewRegion("Door", 1);
    view->readRegion(region);
    EXPECT_EQ(region.name, "Back door");
    EXPECT_EQ(region.maskType, "blue");
    EXPECT_EQ(region.zoomLimit, "2");
    EXPECT_EQ(region.color, "#12ab9c");
    EXPECT_EQ(region.status, "changed");
    EXPECT_TRUE(region.selected);
    // The same record is read a second time as an added region. It has to stay "added", otherwise
    // the mark that it is new would be lost with the first edit.
    region.status = "added";
    view->readRegion(region);
    EXPECT_EQ(region.status, "added");
}

// After a language change the blur box stands at its first entry although the settings still say
// Haze. The next settings notify puts the stored kind back.
TEST_F(PrivacyMaskViewTest, ALanguageChangeResetsTheBlurKind)
{
    give(privacyViewRuleSet({}, -1), "haze", 10);
    EXPECT_EQ(form().cbHowToBlur->currentIndex(), 2);
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers at once, so the event can live on the stack and the result can be checked
    // on the next line.
    QCoreApplication::sendEvent(view.get(), &change);
    EXPECT_EQ(form().cbHowToBlur->currentIndex(), 0);
    EXPECT_EQ(form().laEnable->text(), "Enable Privacy Mask");
    // Elsewhere a change of the blur box is stored. The reset here must stay silent, or a change
    // of language would overwrite the stored Haze.
    EXPECT_TRUE(objects.calls.empty());
    objects.settings.notifyViews();
    EXPECT_EQ(form().cbHowToBlur->currentIndex(), 2);
}

// What a person looks at: the region's colour on its button, and tool pictures that change with the state.
TEST_F(PrivacyMaskViewTest, ScreenshotShowsTheColourAndTheToolStates)
{
    view->maxRegionCount = 4;
    give(privacyViewRuleSet({privacyViewRegion("Door", 1)}, 0));
    // Pixels mean something only once the window has been exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Pending events are handled first, so that a repaint caused by a state change is in the
    // picture.
    auto grab = [this] {
        QCoreApplication::processEvents();
        return widgets_test::grabWindowPixels(*view);
    };
    const QImage enabled = grab();
    // Widgets are measured in logical pixels and the image in device pixels. At ratio 2 a point at
    // 100, 40 is found at 200, 80.
    const double ratio = view->devicePixelRatioF();
    // The ratio is part of the file name, so pictures taken at different ratios do not overwrite
    // each other.
    const std::string variant = "x" + std::to_string(qRound(ratio));
    EXPECT_FALSE(widgets_test::saveScreenshot(enabled, "privacy_view_" + variant, "setup").empty());

    const QPoint centre = form().pbColor->mapTo(view.get(), form().pbColor->rect().center());
    const QRgb colour = enabled.pixel(qRound(centre.x() * ratio), qRound(centre.y() * ratio));
    // The region's colour is #ff0000. Red must be exact, while green and blue may stray a little.
    EXPECT_EQ(qRed(colour), 255);
    EXPECT_LT(qGreen(colour), 16);
    EXPECT_LT(qBlue(colour), 16);

    // The delete tool shows its disabled picture when the video goes.
    const QRect tool(form().pbDelete->mapTo(view.get(), QPoint(0, 0)), form().pbDelete->size());
    // The tool's rectangle is scaled once and used on both images, so the same spot is compared
    // before and after.
    const QRect device(qRound(tool.x() * ratio), qRound(tool.y() * ratio), qRound(tool.width() * ratio),
                       qRound(tool.height() * ratio));
    view->handleVideoStatus("NoVideo");
    const QImage disabled = grab();
    double difference = 0;
    // QRect's bottom and right name the last row and column inside it, hence the inclusive loops.
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            const QRgb a = enabled.pixel(x, y);
            const QRgb b = disabled.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    // The sum becomes a mean per colour channel and pixel, on a scale of 0 to 255, so the limit
    // does not depend on the button's size or the ratio.
    difference /= 3.0 * device.width() * device.height();
    EXPECT_GT(difference, 3.0) << "the tool looks the same enabled and disabled";
}

// The add tool's picture follows its "vcaType": the form's own style sheet picks the line, zone or
// left-object picture by it once the button is re-polished; kinds of one group look alike, and a kind set
// without the re-polish leaves the picture as it was.
TEST_F(PrivacyMaskViewTest, TheAddToolsPictureFollowsItsKindAfterARepolish)
{
    view->maxRegionCount = 4;
    give(privacyViewRuleSet({}, -1));
    QPushButton* add = form().pbAdd;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // The disabled state has a picture of its own, so the kinds are compared on an enabled button.
    ASSERT_TRUE(add->isEnabled());
    ASSERT_EQ(add->property("vcaType").toString(), "zone");
    // The fixed format drops transparency, so images can be compared by their colours.
    const auto grab = [add] {
        add->repaint();
        return add->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // A style sheet's property selectors are not evaluated again when a property changes. Taking
    // the style off the button and putting it back makes the new kind count.
    const auto shownAs = [&](const char* kind) {
        add->setProperty("vcaType", QString::fromUtf8(kind));
        add->style()->unpolish(add);
        add->style()->polish(add);
        return grab();
    };
    // Mean difference per channel, as in the screenshot test. Unequal sizes are reported, and the
    // loops stay within the smaller image so that no pixel outside it is read.
    const auto difference = [](const QImage& a, const QImage& b) {
        EXPECT_EQ(a.size(), b.size());
        double sum = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
            for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            }
        }
        return sum / (3.0 * a.width() * a.height());
    };
    const QImage zone = grab();
    const QImage line = shownAs("line");
    const QImage left = shownAs("leftobject");
    EXPECT_GT(difference(zone, line), 3.0) << "line and zone pictures";
    EXPECT_GT(difference(zone, left), 3.0) << "left-object and zone pictures";
    EXPECT_GT(difference(line, left), 3.0) << "line and left-object pictures";
    // Kinds of one group must match pixel for pixel, while different groups only have to differ
    // clearly.
    EXPECT_EQ(shownAs("multiline"), line);
    EXPECT_EQ(shownAs("multizone"), zone);
    EXPECT_EQ(shownAs("zone"), zone);
    // Without the re-polish the style sheet is not applied again.
    add->setProperty("vcaType", QStringLiteral("line"));
    // The property already says "line", yet the button still shows the zone picture.
    EXPECT_EQ(grab(), zone);
}

// One expected widget of the form: its object name, a class it must inherit, and a further check
// that may be left empty.
struct PrivacyFormCase {
    QString name;
    const char* className;
    std::function<void(QWidget*)> check;
};

// Adapts a check written for one widget class to the common signature of the table. The class is
// spelled out at each use because it cannot be deduced from a lambda.
template <typename W>
std::function<void(QWidget*)> privacyAs(std::function<void(W*)> check)
{
    return [check](QWidget* widget) { check(qobject_cast<W*>(widget)); };
}

// Serves labels and buttons alike; for a widget that is neither it compares nothing. The pointer
// is kept, not the text, so callers pass string literals.
std::function<void(QWidget*)> privacyText(const char* text)
{
    return [text](QWidget* widget) {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text(), text);
        }
    };
}

// The checks shared by the tool buttons. The tool tip doubles as the failure text. An empty
// vcaType also matches a button without that property, since a missing property reads as an empty
// string.
std::function<void(QWidget*)> privacyTool(bool checkable, const char* tip, const char* vcaType)
{
    return privacyAs<QPushButton>([=](QPushButton* b) {
        EXPECT_EQ(b->property("buttonType").toString(), "tool") << tip;
        EXPECT_EQ(b->property("vcaType").toString(), vcaType) << tip;
        EXPECT_EQ(b->isCheckable(), checkable) << tip;
        EXPECT_EQ(b->toolTip(), tip);
        EXPECT_EQ(b->minimumSize(), QSize(47, 47)) << tip;
        EXPECT_TRUE(b->text().isEmpty()) << tip;
    });
}

// Tests the generated form without the view's code, so it shows which texts and values come from
// the form itself.
TEST(PrivacyMaskForms, PrivacyMaskViewForm)
{
    // The application object must exist before the first widget is made.
    widgets_test::app();
    QWidget form;
    Ui_PrivacyMaskView ui;
    ui.setupUi(&form);
    const std::vector<PrivacyFormCase> cases = {
        {"PrivacyMaskView", "QWidget", [](QWidget* w) { EXPECT_EQ(w->size(), QSize(866, 773)); }},
        {"toolbar", "QFrame",
         [](QWidget* w) {
             EXPECT_EQ(w->minimumWidth(), 55);
             // Equal minimum and maximum fix the column's width, whatever the window's size.
             EXPECT_EQ(w->maximumWidth(), 55);
         }},
        {"pbPtz", "QPushButton", privacyTool(true, "Enable PTZ", "privacymask")},
        {"pbAdd", "QPushButton", privacyTool(false, "Add shape", "zone")},
        {"pbCopy", "QPushButton", privacyTool(false, "", "zone")},
        {"pbDelete", "QPushButton",
         [](QWidget* w) {
             privacyTool(false, "Remove selected shape", "")(w);
             // Together with the shared minimum of 47 this fixes the size of the delete tool.
             EXPECT_EQ(w->maximumSize(), QSize(47, 47));
         }},
        {"wiPanel", "QWidget", [](QWidget* w) { EXPECT_NE(w->layout(), nullptr); }},
        {"scrollArea_2", "QScrollArea", privacyAs<QScrollArea>([](QScrollArea* s) {
             EXPECT_EQ(s->minimumWidth(), 210);
             EXPECT_EQ(s->maximumWidth(), 220);
             EXPECT_EQ(s->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
             EXPECT_TRUE(s->widgetResizable());
         })},
        {"settingsFrame", "QFrame", nullptr},
        {"frEnableSettings", "QFrame", nullptr},
        {"laEnable", "QLabel",
         [](QWidget* w) {
             privacyText("Enable Privacy Mask")(w);
             EXPECT_EQ(w->property("frameType").toString(), "headerTop");
         }},
        {"wiEnabled", "QWidget", nullptr},
        {"cbEnabled", "QCheckBox", privacyText("Enabled")},
        {"cbPreview", "QCheckBox", privacyAs<QCheckBox>([](QCheckBox* c) {
             EXPECT_EQ(c->text(), "Preview privacy mask");
             EXPECT_TRUE(c->isChecked());
         })},
        {"frGeneral", "QFrame", nullptr},
        {"cbAlgType", "QComboBox", privacyAs<QComboBox>([](QComboBox* c) {
             // The form leaves the list empty; the entries seen in the starting-state test are
             // filled in by the view.
             EXPECT_EQ(c->count(), 0);
             EXPECT_TRUE(c->currentText().isEmpty());
         })},
        {"laHowToBlur", "QLabel", privacyText("How to blur")},
        {"cbHowToBlur", "QComboBox", privacyAs<QComboBox>([](QComboBox* c) { EXPECT_EQ(c->count(), 0); })},
        {"laRadius", "QLabel", privacyText("Radius")},
        {"hsRadius", "QSlider", privacyAs<QSlider>([](QSlider* s) {
             // This range does the clamping in the radius test. For Haze, positions 10 to 50 mean
             // a radius from 41 down to 1.
             EXPECT_EQ(s->minimum(), 10);
             EXPECT_EQ(s->maximum(), 50);
             EXPECT_EQ(s->orientation(), Qt::Horizontal);
         })},
        {"laRadiusValue", "QLabel", privacyText("")},
        {"frPrivacyMaskSettings", "QFrame", nullptr},
        {"header_2", "QLabel",
         [](QWidget* w) {
             privacyText("Privacy Mask")(w);
             EXPECT_EQ(w->property("frameType").toString(), "headerBorderTop");
         }},
        {"wiDorskSettings", "QWidget", nullptr},
        {"frAdvanced", "QFrame", nullptr},
        {"laPrivacyMask", "QLabel", privacyText("Privacy Mask")},
        {"cbPrivacyMask", "QComboBox", nullptr},
        {"frShapeSettings", "QFrame", nullptr},
        {"header_3", "QLabel",
         [](QWidget* w) {
             privacyText("Shape Settings")(w);
             EXPECT_EQ(w->font().family(), "Tahoma");
         }},
        {"wiProperties", "QWidget", nullptr},
        {"laId", "QLabel", privacyText("Id")},
        {"laIdValue", "QLabel", privacyText("-")},
        {"laName", "QLabel", privacyText("Name")},
        {"leName", "QLineEdit",
         [](QWidget* w) { EXPECT_EQ(w->toolTip(), "Event text displayed when shape is triggered"); }},
        {"laType", "QLabel", privacyText("Type")},
        {"leType", "QLineEdit", nullptr},
        {"laZoomRatio", "QLabel", privacyText("Zoom Ratio")},
        {"leZoomRatio", "QLineEdit", nullptr},
        {"laColor", "QLabel", privacyText("Color")},
        {"pbColor", "QCustomColorButton", privacyText("")},
    };
    for (const PrivacyFormCase& c : cases) {
        // findChild searches below the form and not the form itself, so the first case needs this
        // comparison by name.
        QWidget* widget = form.objectName() == c.name ? &form : form.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr) << c.name.toStdString();
        EXPECT_TRUE(widget->inherits(c.className)) << c.name.toStdString();
        // A nullptr entry makes an empty function, and then presence and class are all that is
        // checked.
        if (c.check) {
            c.check(widget);
        }
    }
    // The page's three columns, tools, picture and settings, in one row.
    auto* grid = qobject_cast<QGridLayout*>(form.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), ui.toolbar);
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), ui.wiPanel);
    EXPECT_EQ(grid->itemAtPosition(0, 2)->widget(), ui.scrollArea_2);
}

}  // namespace privacy_view_test
