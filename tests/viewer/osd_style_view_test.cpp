// The OSD style editor driven through its callbacks with a real style model, as the style controller drives
// it: what is enabled for which style, the sliders' clicks, the custom colour, names and the preview bar.
#include "client/viewer/osd_style_view.h"

#include "ui_osd_style_view.h"

#include "client/widgets/helpers/color_conversions.h"
#include "common/media_engine/osd_style.h"
#include "tests/viewer/layouts_test_support.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace layouts_test;
using vms_common::kova_core_client::osd::Style;

namespace {

// The style controller's part that the tests need: every callback changes the selected style and
// refreshes the views.
class OsdStyleViewTest : public ::testing::Test, public WithApp {
protected:
    // Wires the view to the model in a loop: an edit in the view fires a callback, the callback
    // changes the style, and notifyViews() refreshes the view. The tests can therefore check both
    // the stored style and the widgets after one click.
    void SetUp() override
    {
        view.init();
        view.onSelectionChanged = [this](int row) {
            model.current = row;
            model.notifyViews();
        };
        view.onAddStyle = [this](const std::string& name) {
            Style style;
            style.name = name;
            style.id = static_cast<int32_t>(model.items.size()) + 1;
            model.add(style);
            model.notifyViews();
        };
        // Applies an edit to the current style and refreshes the views. With no current style, a
        // negative row, the edit is dropped before the row is used as an index.
        const auto change = [this](auto apply) {
            if (model.current >= 0) {
                apply(model.items[static_cast<size_t>(model.current)]);
                model.notifyViews();
            }
        };
        view.onNameChanged = [=](const std::string& name) { change([&](Style& s) { s.name = name; }); };
        view.onIndicatorChanged = [=](int n, bool on) { change([&](Style& s) { s.indicators[n] = on; }); };
        view.onEnabledChanged = [=](bool on) { change([&](Style& s) { s.enabled = on; }); };
        view.onBackgroundOpacityChanged = [=](int percent) {
            opacities.push_back(percent);
            change([&](Style& s) { s.backgroundOpacity = percent; });
        };
        // Colours are only recorded and never written to the style, so a test can count the
        // reports and compare their type and value.
        view.onColorChanged = [=](int type, const QColor& color) { colors.emplace_back(type, color); };
        model.addView(&view);
    }
    // The model holds a plain pointer to the view, so the view is taken out of the list before the
    // fixture's members are destroyed.
    void TearDown() override { model.removeView(&view); }

    void addStyles(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            view.onAddStyle(name);
        }
    }

    OsdStyleView view;
    ryx::mvc::Model<Style> model;
    std::vector<int> opacities;
    std::vector<std::pair<int, QColor>> colors;
};

TEST_F(OsdStyleViewTest, DeleteNeedsASecondStyleAndNoSelectionDisablesEverything)
{
    // With no style in the list this refresh puts the view in its empty state. The size label then
    // reads 0 pt although the size control itself stands at 6.
    model.notifyViews();
    EXPECT_FALSE(view.form()->deleteStyle->isEnabled());
    EXPECT_FALSE(view.form()->frSettingsTop->isEnabled());
    EXPECT_FALSE(view.form()->frSettingsBottom->isEnabled());
    // The dialog is not shown in this test, so isVisible() would be false in any case.
    // isVisibleTo() tells whether the frame itself has been hidden.
    EXPECT_FALSE(view.form()->previewFrame->isVisibleTo(&view));
    EXPECT_EQ(view.form()->laOSDFontSizeValue->text(), QStringLiteral("0 pt"));
    EXPECT_EQ(view.form()->fontSize->value(), 6);

    addStyles({"Default"});
    EXPECT_FALSE(view.form()->deleteStyle->isEnabled());
    EXPECT_TRUE(view.form()->frSettingsTop->isEnabled());
    addStyles({"Second"});
    EXPECT_TRUE(view.form()->deleteStyle->isEnabled());
    EXPECT_EQ(view.form()->styles->count(), 2);
    EXPECT_EQ(view.form()->styles->currentRow(), 1);
    // A disabled style keeps its settings but hides the bar and the lower settings.
    view.form()->enable->click();
    EXPECT_FALSE(model.items[1].enabled);
    EXPECT_FALSE(view.form()->frSettingsBottom->isEnabled());
    EXPECT_FALSE(view.form()->previewFrame->isVisibleTo(&view));
    EXPECT_TRUE(view.form()->styleName->isEnabled());
}

TEST_F(OsdStyleViewTest, IndicatorsEnableTheirControls)
{
    addStyles({"Default"});
    // The boxes are counted from 0 and the indicators from 1, so box 12 carries indicator 13, box
    // 13 indicator 14 and box 4 indicator 5.
    QCheckBox* border = view.indicatorBoxes()[12];
    QCheckBox* latency = view.indicatorBoxes()[13];
    QCheckBox* deviceName = view.indicatorBoxes()[4];
    ASSERT_EQ(border->property("indicator").toInt(), 13);
    EXPECT_FALSE(border->isChecked());
    EXPECT_FALSE(view.form()->borderWidth->isEnabled());
    // The border width serves both indicators, so latency alone enables it. The border colour
    // stays off until the border indicator itself is on.
    latency->click();
    EXPECT_TRUE(model.items[0].indicators[14]);
    EXPECT_TRUE(view.form()->borderWidth->isEnabled());
    EXPECT_FALSE(view.form()->borderColor->isEnabled());
    border->click();
    EXPECT_TRUE(view.form()->borderColor->isEnabled());
    EXPECT_TRUE(view.form()->fontSize->isEnabled());
    // The device name starts switched on, so this click turns it off and takes the font controls
    // and the preview caption with it.
    deviceName->click();
    EXPECT_FALSE(view.form()->fontSize->isEnabled());
    EXPECT_FALSE(view.form()->fontColor->isEnabled());
    EXPECT_FALSE(view.form()->previewLabel->isVisibleTo(&view));
}

TEST_F(OsdStyleViewTest, AClickAtTheOpacitySlidersRightEndGives100)
{
    addStyles({"Default"});
    // The click positions come from the slider's width, so the dialog needs a size and must be
    // shown for its layout to be in force.
    view.resize(820, 640);
    view.show();
    QCustomSlider* slider = view.form()->bgndOpacity;
    // Width minus one is the last pixel column inside the slider. It must give the full 100, not a
    // value just below it.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() - 1, slider->height() / 2));
    ASSERT_FALSE(opacities.empty());
    EXPECT_EQ(opacities.back(), 100);
    EXPECT_EQ(model.items[0].backgroundOpacity, 100);
    EXPECT_EQ(view.form()->laOSDBackgroundOpacityValue->text(), QStringLiteral("100 %"));
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(0, slider->height() / 2));
    EXPECT_EQ(opacities.back(), 0);
}

TEST_F(OsdStyleViewTest, ACancelledCustomColourReportsTheOldOne)
{
    addStyles({"Default"});
    // The stored number reads as 0xRRGGBB, so 0x123456 must open the colour dialog at red 0x12,
    // green 0x34 and blue 0x56.
    model.items[0].backgroundColor = 0x123456;
    model.notifyViews();
    ColorCombobox* box = view.form()->bgndColor;
    bool rejected = false;
    QTimer closer;
    // The colour dialog blocks the test in its own event loop. This timer keeps firing inside that
    // loop, finds the visible dialog, checks it and cancels it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QColorDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
                EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
                EXPECT_EQ(dialog->currentColor(), QColor(0x12, 0x34, 0x56));
                rejected = true;
                dialog->reject();
            }
        }
    });
    closer.start(20);
    box->setCurrentIndex(0);
    // Setting the index from code does not emit activated(), which Qt keeps for the user's choice,
    // so the signal is sent by hand.
    emit box->activated(0);
    closer.stop();
    EXPECT_TRUE(rejected);
    // Cancelling still reports once, with the colour from before. The size is asserted first
    // because the next lines index the list.
    ASSERT_EQ(colors.size(), 1u);
    EXPECT_EQ(colors[0].first, 1);
    EXPECT_EQ(colors[0].second, QColor(0x12, 0x34, 0x56));
}

TEST_F(OsdStyleViewTest, NonAsciiNamesStayAsTyped)
{
    addStyles({"Default"});
    const QString name = QStringLiteral("Eingang Süd – 北");
    view.form()->styleName->setText(QString());
    // Typed key by key, as a keyboard layout with these letters delivers them.
    for (const QChar letter : name) {
        // The key code is 0 and the letter travels only in the event's text, so the field must
        // take the text and not the key. The views may be refreshed between two keys, and a
        // refresh that moved the cursor would mix up the letters.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(view.form()->styleName, &press);
    }
    // toStdString() gives UTF-8, so the model keeps the name in that encoding and the widgets must
    // decode it as such.
    EXPECT_EQ(model.items[0].name, name.toStdString());
    EXPECT_EQ(view.form()->styles->item(0)->text(), name);
    EXPECT_EQ(view.form()->styleName->text(), name);
    EXPECT_EQ(view.form()->previewLabel->text(), name);
}

TEST_F(OsdStyleViewTest, ThePreviewBarShowsTheBackgroundColour)
{
    Style style;
    style.name = "Blue";
    style.backgroundColor = 0x2040c0;
    style.backgroundOpacity = 100;
    style.indicators[5] = false;  // no caption over the sampled pixels
    model.add(style);
    model.notifyViews();
    view.resize(820, 640);
    view.show();
    QApplication::processEvents();
    const QImage picture = view.grab().toImage();
    saveScreenshot(picture, "osd_style_view");
    QWidget* bar = view.form()->previewFrame;
    ASSERT_TRUE(bar->isVisible());
    // Samples 4 pixels in from the bar's right end at half height. The point is mapped to the
    // dialog's coordinates because the picture shows the whole dialog.
    const QPoint inside = bar->mapTo(&view, QPoint(bar->width() - 4, bar->height() / 2));
    // At opacity 100 nothing of the preview picture is mixed in, so the pixel is exactly the
    // stored 0x2040c0.
    EXPECT_EQ(pixelAt(picture, inside.x(), inside.y()), QColor(0x20, 0x40, 0xc0));
    // Top position: the bar sits at the top of the preview picture.
    model.items[0].position = 1;
    model.notifyViews();
    QApplication::processEvents();
    EXPECT_LE(bar->y(), 2);
}

TEST_F(OsdStyleViewTest, KeysNeverCloseTheDialog)
{
    view.show();
    // Escape would normally reject a QDialog. Here the dialog must stay open, and only its close
    // button ends it, with result 1, which is QDialog::Accepted.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(view.isVisible());
    view.form()->close->click();
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.result(), 1);
}

}  // namespace
