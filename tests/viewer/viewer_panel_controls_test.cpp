// The control panels: what each kind embeds, binding and releasing their strips (release before the strips
// are deleted), edit mode, the tabs of the live-and-playback panel and their pictures.
#include "client/viewer/panels/viewer_panel_controls.h"

#include "ui_viewer_panel.h"
#include "ui_viewer_panel_controls.h"
#include "ui_viewer_panel_controls_live_playback.h"

#include "client/viewer/controls/live_controls_form.h"
#include "client/viewer/controls/playback_form.h"
#include "common/base/ini/ini_file.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace layouts_test;

namespace {

enum class Kind { live, playback, both };

std::unique_ptr<TfoViewerPanelControls> makePanel(Kind kind)
{
    switch (kind) {
    case Kind::live:
        return std::make_unique<TfoViewerPanelControlsLive>();
    case Kind::playback:
        return std::make_unique<TfoViewerPanelControlsPlayback>();
    case Kind::both:
        return std::make_unique<TfoViewerPanelControlsLivePlayback>();
    }
    return nullptr;
}

class ControlsPanelTest : public ::testing::Test, public WithApp {};

TEST_F(ControlsPanelTest, EachKindEmbedsItsStripsAndKeepsOnlyTheBaseKeys)
{
    struct Case {
        Kind kind;
        int type;
        QSize minimum;
        bool live;
        bool playback;
    };
    const std::vector<Case> cases = {
        {Kind::live, 7, QSize(655, 115), true, false},
        {Kind::playback, 8, QSize(640, 175), false, true},
        {Kind::both, 9, QSize(655, 195), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<TfoViewerPanelControls> panel = makePanel(c.kind);
        EXPECT_EQ(panel->getPanelType(), c.type);
        EXPECT_EQ(panel->positioning.minimumSize, c.minimum);
        EXPECT_EQ(panel->liveControlsForm() != nullptr, c.live);
        EXPECT_EQ(panel->playbackForm() != nullptr, c.playback);
        QFrame* controls = panel->controlsForm()->paControls;
        if (c.kind != Kind::both) {
            // The strip sits in the frame, which fills the panel.
            QWidget* strip = c.live ? static_cast<QWidget*>(panel->liveControlsForm()) : panel->playbackForm();
            EXPECT_EQ(strip->parentWidget(), controls);
            EXPECT_EQ(controls->layout()->indexOf(strip), 0);
        } else {
            EXPECT_EQ(controls->layout()->count(), 0) << "the frame stays empty under the tabs";
        }

        kova::TIniFile ini(nullptr, false);
        panel->saveToIni(ini, "L", 4);
        std::vector<std::string> keys = ini.getKeys("L");
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (std::vector<std::string>{"Panel.4.Height", "Panel.4.Id", "Panel.4.Left", "Panel.4.Name",
                                                  "Panel.4.Top", "Panel.4.Type", "Panel.4.Width", "Panel.4.tag"}));
        EXPECT_EQ(ini.readString("L", "Panel.4.Type", ""), std::to_string(c.type));
    }
}

TEST_F(ControlsPanelTest, TheTabsStartOnLiveAndTakeThePanelsSize)
{
    TfoViewerPanelControlsLivePlayback panel;
    QTabWidget* tabs = panel.tabsForm()->tabWidget;
    EXPECT_EQ(tabs->parentWidget(), &panel);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Live"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Playback"));
    EXPECT_EQ(tabs->widget(0)->layout()->indexOf(panel.liveControlsForm()), 0);
    EXPECT_EQ(tabs->widget(1)->layout()->indexOf(panel.playbackForm()), 0);
    EXPECT_EQ(panel.playbackIndex, 0);

    panel.resize(700, 240);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(tabs->geometry(), QRect(0, 0, 700, 240));
    panel.resize(810, 300);
    EXPECT_EQ(tabs->geometry(), QRect(0, 0, 810, 300));

    panel.setCurrentTab(1);
    EXPECT_EQ(tabs->currentWidget(), tabs->widget(1));
    // A language change puts the titles back on their pages and keeps the operator's tab.
    tabs->setTabText(0, QStringLiteral("x"));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&panel, &change);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Live"));
    EXPECT_EQ(tabs->currentIndex(), 1);
    panel.setCurrentTab(0);
    EXPECT_EQ(tabs->currentIndex(), 0);
}

// The dome's controls of "Demo map" on a 1280x1024 screen: the layout's 720 x 125 design pixels of its
// 1920 x 1080 (less the bar) drawn in the 1230 x 983 pixels right of the live menu and below the bar. Every
// button of the live strip and its preset box lie inside the panel, the last preset column and the last
// button too; wider, the buttons keep their full size.
TEST_F(ControlsPanelTest, TheLiveStripFitsItsPanelOnASmallScreen)
{
    struct Size {
        int width;
        int height;
        int leastButtonWidth;
    };
    for (const Size& size : {Size{720 * 1230 / 1920, 125 * 983 / 1039, 28}, Size{720, 125, 40}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        // The layout places its panels at their rectangles, whatever their least size.
        QWidget layoutArea;
        layoutArea.setStyleSheet(panels_test::styleSheetText());
        layoutArea.resize(size.width, size.height);
        auto* placed = new TfoViewerPanelControlsLive(&layoutArea);
        placed->setGeometry(0, 0, size.width, size.height);
        layoutArea.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&layoutArea));
        QApplication::processEvents();
        TfoViewerPanelControlsLive& panel = *placed;
        ASSERT_EQ(panel.size(), QSize(size.width, size.height));
        TfoLiveControls* strip = panel.liveControlsForm();
        ASSERT_NE(strip, nullptr);
        const QRect inside = panel.rect();
        auto* left = strip->findChild<QStackedWidget*>(QStringLiteral("swLeft"));
        auto* right = strip->findChild<QStackedWidget*>(QStringLiteral("swRight"));
        ASSERT_TRUE(left != nullptr && right != nullptr);
        int shown = 0;
        // Each page of the right stack, beside each page of the left one.
        for (int page = 0; page < right->count(); ++page) {
            right->setCurrentIndex(page);
            left->setCurrentIndex(page % left->count());
            QApplication::processEvents();
            for (QWidget* control : strip->findChildren<QWidget*>()) {
                const bool button = qobject_cast<QAbstractButton*>(control) != nullptr;
                if ((!button && qobject_cast<QComboBox*>(control) == nullptr) || !control->isVisibleTo(&panel) ||
                    control->objectName().startsWith(QStringLiteral("pbEmpty"))) {
                    continue;
                }
                ++shown;
                const QRect at(control->mapTo(&panel, QPoint(0, 0)), control->size());
                EXPECT_TRUE(inside.contains(at)) << control->objectName().toStdString() << " at " << at.x() << ", "
                                                 << at.y() << " " << at.width() << " x " << at.height();
                if (button && control->objectName().startsWith(QStringLiteral("btPreset"))) {
                    EXPECT_GE(at.width(), size.leastButtonWidth) << control->objectName().toStdString();
                }
            }
        }
        right->setCurrentIndex(0);
        left->setCurrentIndex(0);
        EXPECT_GT(shown, 40);
        saveScreenshot(layoutArea.grab().toImage(), "live_controls_panel_" + std::to_string(size.width));
    }
}

// A layout's controllers as the binding sees them: every call written down in order.
struct Controllers {
    std::vector<std::string> calls;
    bool allowed = true;
    std::vector<bool> playbackEnabledAtCall;

    std::shared_ptr<ControlsRegistration> registration()
    {
        auto r = std::make_shared<ControlsRegistration>();
        r->playbackAllowed = [this] { return allowed; };
        r->registerPlayback = [this](TfoPlayback* strip) {
            calls.push_back("register playback");
            playbackEnabledAtCall.push_back(strip->isEnabled());
        };
        r->registerLive = [this](TfoLiveControls* strip) {
            calls.push_back("register live");
            // The strip is still whole: its children are there.
            EXPECT_FALSE(strip->children().isEmpty());
        };
        r->unregisterPlayback = [this](TfoPlayback* strip) {
            calls.push_back("unregister playback");
            playbackEnabledAtCall.push_back(strip->isEnabled());
            EXPECT_FALSE(strip->children().isEmpty());
        };
        r->unregisterLive = [this](TfoLiveControls* strip) {
            calls.push_back("unregister live");
            EXPECT_FALSE(strip->children().isEmpty());
        };
        return r;
    }

    void watchDeletion(QObject* strip, const std::string& name)
    {
        if (strip != nullptr) {
            QObject::connect(strip, &QObject::destroyed, [this, name] { calls.push_back("deleted " + name); });
        }
    }
};

TEST_F(ControlsPanelTest, BindingRegistersTheStripsAndDestructionReleasesThemBeforeTheyAreDeleted)
{
    struct Case {
        Kind kind;
        bool allowed;
        std::vector<std::string> calls;
        std::vector<bool> playbackEnabled;
    };
    const std::vector<Case> cases = {
        {Kind::live, false, {"register live", "unregister live", "deleted live"}, {}},
        {Kind::playback, true, {"register playback", "unregister playback", "deleted playback"}, {true, true}},
        {Kind::playback, false, {"register playback", "unregister playback", "deleted playback"}, {false, false}},
        {Kind::both,
         false,
         {"register playback", "register live", "unregister playback", "unregister live", "deleted live",
          "deleted playback"},
         {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Controllers controllers;
        controllers.allowed = c.allowed;
        std::unique_ptr<TfoViewerPanelControls> panel = makePanel(c.kind);
        controllers.watchDeletion(panel->liveControlsForm(), "live");
        controllers.watchDeletion(panel->playbackForm(), "playback");
        bindControlsPanel(*panel, controllers.registration());
        ASSERT_TRUE(panel->onControlsRemoved);
        if (panel->liveControlsForm() != nullptr) {
            EXPECT_TRUE(panel->liveControlsForm()->isEnabled()) << "the live strip does not depend on the right";
        }
        // The right is read again at release.
        controllers.allowed = c.allowed;
        panel.reset();
        EXPECT_EQ(controllers.calls, c.calls);
        EXPECT_EQ(controllers.playbackEnabledAtCall, c.playbackEnabled);
    }
}

TEST_F(ControlsPanelTest, AfterClearCallbacksDestructionReleasesNothing)
{
    Controllers controllers;
    auto panel = std::make_unique<TfoViewerPanelControlsLivePlayback>();
    bindControlsPanel(*panel, controllers.registration());
    controllers.calls.clear();
    panel->clearCallbacks();
    EXPECT_FALSE(panel->onControlsRemoved);
    panel.reset();
    EXPECT_TRUE(controllers.calls.empty());
}

TEST_F(ControlsPanelTest, WithoutARightCheckThePlaybackStripIsDisabled)
{
    TfoViewerPanelControlsPlayback panel;
    Controllers controllers;
    auto registration = controllers.registration();
    registration->playbackAllowed = nullptr;
    bindControlsPanel(panel, registration);
    EXPECT_FALSE(panel.playbackForm()->isEnabled());
    panel.clearCallbacks();
}

TEST_F(ControlsPanelTest, EditModeSwapsTheStripsForTheEditFrame)
{
    for (Kind kind : {Kind::live, Kind::playback, Kind::both}) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::unique_ptr<TfoViewerPanelControls> panel = makePanel(kind);
        panel->resize(700, 220);
        panel->show();
        QWidget* content =
            kind == Kind::both
                ? static_cast<QWidget*>(
                      static_cast<TfoViewerPanelControlsLivePlayback*>(panel.get())->tabsForm()->tabWidget)
                : panel->controlsForm()->paControls;
        QWidget* strip =
            kind == Kind::playback ? static_cast<QWidget*>(panel->playbackForm()) : panel->liveControlsForm();
        EXPECT_TRUE(strip->isVisible());
        panel->setEditMode(true);
        EXPECT_TRUE(panel->editMode);
        EXPECT_FALSE(content->isVisible());
        EXPECT_FALSE(strip->isVisible());
        panel->setEditMode(false);
        EXPECT_TRUE(content->isVisible());
        EXPECT_TRUE(strip->isVisible());
    }
}

TEST_F(ControlsPanelTest, TargetActionsSwitchTheFirstLiveAndPlaybackPanel)
{
    struct Case {
        int displayType;
        int playbackIndex;
        int startTab;
        int firstTab;
    };
    const std::vector<Case> cases = {
        {1, 0, 1, 0}, {5, 0, 1, 0}, {2, 0, 0, 1}, {6, 0, 0, 1}, {4, 0, 1, 1}, {17, 0, 0, 0}, {6, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayType);
        TfoViewerPanelControlsLive live;
        TfoViewerPanelControlsLivePlayback first;
        TfoViewerPanelControlsLivePlayback second;
        first.setCurrentTab(c.startTab);
        second.setCurrentTab(c.startTab);
        selectControlsTab({&live, &first, &second}, c.displayType, c.playbackIndex);
        EXPECT_EQ(first.tabsForm()->tabWidget->currentIndex(), c.firstTab);
        EXPECT_EQ(second.tabsForm()->tabWidget->currentIndex(), c.startTab) << "only the first one switches";
    }
    EXPECT_EQ(controlsTabForDisplayType(3), -1);
    // A layout without such a panel is left alone.
    selectControlsTab({}, 1, 0);
}

// The mean absolute difference per channel of two pictures of the same size.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull()) {
        return 255;
    }
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

// The pictures with the client's style sheet, at device-pixel ratio 1 and 2: the selected tab's accent
// underline moves with the tab, and a playback panel shows its strip as the strip draws itself.
TEST_F(ControlsPanelTest, Screenshots)
{
    TfoViewerPanelControlsLivePlayback both;
    both.setStyleSheet(panels_test::styleSheetText());
    both.resize(700, 220);
    both.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&both));
    QTabBar* bar = both.tabsForm()->tabWidget->tabBar();
    const auto underlined = [&](const QImage& image, int tab) {
        const QRect r = bar->tabRect(tab);
        const QPoint bottom = bar->mapTo(&both, QPoint(r.center().x(), r.bottom() - 1));
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor c = pixelAt(image, bottom.x(), bottom.y() + dy);
            if (c.name() == QStringLiteral("#c2cd23")) {
                return true;
            }
        }
        return false;
    };
    QImage image;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            image = both.grab().toImage();
            return underlined(image, 0);
        },
        20000));
    saveScreenshot(image, "live_playback_controls_panel");
    EXPECT_FALSE(underlined(image, 1));
    both.setCurrentTab(1);
    image = both.grab().toImage();
    saveScreenshot(image, "live_playback_controls_panel_playback_tab");
    EXPECT_TRUE(underlined(image, 1));
    EXPECT_FALSE(underlined(image, 0));

    TfoViewerPanelControlsPlayback playback;
    playback.setStyleSheet(panels_test::styleSheetText());
    playback.resize(700, 200);
    playback.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&playback));
    QWidget* strip = playback.playbackForm();
    const QImage whole = playback.grab().toImage();
    saveScreenshot(whole, "playback_controls_panel");
    const QRect area(strip->mapTo(&playback, QPoint(0, 0)), strip->size());
    EXPECT_GT(area.width() * area.height(), 600 * 160) << "the strip fills the panel";
    const double ratio = whole.devicePixelRatio();
    const QImage part = whole.copy(QRect(area.topLeft() * ratio, area.size() * ratio));
    EXPECT_LT(meanDifference(part, strip->grab().toImage()), 2.0);
    // In edit mode the strip's place shows something else.
    playback.setEditMode(true);
    const QImage editing = playback.grab().toImage();
    EXPECT_GT(meanDifference(editing.copy(QRect(area.topLeft() * ratio, area.size() * ratio)), part), 2.0);
}

}  // namespace
