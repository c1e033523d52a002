// The layout editor's windows as the operator sees them with the client's style sheet: the layout manager's
// title bar, body, section frames and titles, and the multi-layout editor's buttons drawn with their pictures
// (and the disabled pictures). On two X screens: the manager let go over the other screen reports it once.
#include "client/viewer/editor/layout_manager_view.h"
#include "client/viewer/editor/multi_layouts_dialog.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"

#include "ui_layout_manager.h"
#include "ui_multi_layouts_dialog.h"

#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The smallest mean difference per channel between the picture, laid over the button's own background, and
// the shot at any offset within the button (both in logical pixels).
double editorBestPictureMatch(const QImage& shot, const QImage& picture, QSize area)
{
    const QColor background = layouts_test::pixelAt(shot, 1, 1);
    double best = std::numeric_limits<double>::max();
    for (int dy = 0; dy + picture.height() <= area.height(); ++dy) {
        for (int dx = 0; dx + picture.width() <= area.width(); ++dx) {
            double sum = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QColor over = picture.pixelColor(x, y);
                    const double a = over.alphaF();
                    const QColor got = layouts_test::pixelAt(shot, dx + x, dy + y);
                    sum += (std::abs(over.red() * a + background.red() * (1 - a) - got.red()) +
                            std::abs(over.green() * a + background.green() * (1 - a) - got.green()) +
                            std::abs(over.blue() * a + background.blue() * (1 - a) - got.blue())) /
                           3.0;
                }
            }
            best = std::min(best, sum / (picture.width() * picture.height()));
        }
    }
    return best;
}

class LayoutEditorPictureTest : public ::testing::Test, public layouts_test::WithApp {};

TEST_F(LayoutEditorPictureTest, TheManagerLooksAsTheStyleSheetSays)
{
    TfoLayoutManagerView view;
    view.setStyleSheet(panels_test::styleSheetText());
    view.offerPanelKinds(false, false);
    view.setPanelControlsEnabled(true);
    view.setPanelType(1);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage shot = view.grab().toImage();
    ASSERT_FALSE(layouts_test::saveScreenshot(shot, "layout_manager" + panels_test::screenshotVariant()).empty());

    const auto at = [&](QWidget* widget, QPoint place) {
        const QPoint origin = widget->mapTo(&view, QPoint(0, 0));
        return layouts_test::pixelAt(shot, origin.x() + place.x(), origin.y() + place.y());
    };
    auto& ui = view.form();
    QWidget* title = ui.laLayoutManagerTitleBar;
    EXPECT_EQ(at(title, QPoint(3, 3)), QColor("#202020"));
    EXPECT_EQ(at(title, QPoint(3, title->height() - 1)), QColor("#c2cd23"));
    EXPECT_EQ(at(ui.paLayoutManager, QPoint(ui.paLayoutManager->width() - 3, 2)), QColor("#303030"));
    for (QWidget* section : {static_cast<QWidget*>(ui.paMultiLayouts), static_cast<QWidget*>(ui.paLayouts),
                             static_cast<QWidget*>(ui.paPanelSettings)}) {
        EXPECT_EQ(at(section, QPoint(3, 3)), QColor("#2b2b2b")) << section->objectName().toStdString();
    }
    for (QWidget* heading : {static_cast<QWidget*>(ui.laMultiLayouts), static_cast<QWidget*>(ui.laLayouts),
                             static_cast<QWidget*>(ui.laPanels), static_cast<QWidget*>(ui.laPanelSettings)}) {
        EXPECT_EQ(at(heading, QPoint(3, 3)), QColor("#2d2d2d")) << heading->objectName().toStdString();
    }
}

TEST_F(LayoutEditorPictureTest, TheMultiLayoutButtonsShowTheirPictures)
{
    TfoEditMultiLayoutsDlg dialog;
    dialog.setStyleSheet(panels_test::styleSheetText());
    dialog.init();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage shot = dialog.grab().toImage();
    ASSERT_FALSE(layouts_test::saveScreenshot(shot, "multi_layout_editor" + panels_test::screenshotVariant()).empty());
    struct Row {
        const char* button;
        const char* picture;
        bool enabled;
    };
    // No multi-layout yet: only adding one is possible.
    const Row rows[] = {
        {"btAddMultiLayout", ":/Buttons/images/add_buttonIcon.png", true},
        {"btDeleteMultiLayout", ":/Buttons/images/remove_buttonIconDisabled.png", false},
        {"btEditMultiLayout", ":/Buttons/images/edit_buttonIconDisabled.png", false},
        {"btAddView", ":/Buttons/images/add_buttonIconDisabled.png", false},
        {"btDeleteView", ":/Buttons/images/remove_buttonIconDisabled.png", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        auto* button = dialog.findChild<QPushButton*>(row.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), row.enabled);
        const QImage picture(row.picture);
        ASSERT_FALSE(picture.isNull());
        const QPoint origin = button->mapTo(&dialog, QPoint(0, 0));
        const qreal ratio = shot.devicePixelRatio();
        const QImage area =
            shot.copy(QRect(QPoint(static_cast<int>(origin.x() * ratio), static_cast<int>(origin.y() * ratio)),
                            button->size() * ratio));
        QImage logical = area;
        logical.setDevicePixelRatio(ratio);
        EXPECT_LT(editorBestPictureMatch(logical, picture.convertToFormat(QImage::Format_ARGB32), button->size()),
                  12.0);
    }
}

// Run under two X screens only (its CTest entry); the heads overlap on Xvfb, so the window is handed to the
// second screen as the window system hands a window dragged there.
TEST_F(LayoutEditorPictureTest, DISABLED_LetGoOverTheOtherScreenTheManagerReportsItOnce)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_GE(screens.size(), 2) << "needs two screens";
    TfoLayoutManagerView view;
    view.setStyleSheet(panels_test::styleSheetText());
    view.offerPanelKinds(false, false);
    std::vector<int> reported;
    view.onScreenChanged = [&](int screen) { reported.push_back(screen); };
    view.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    view.move(screens[0]->geometry().topLeft() + QPoint(100, 100));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Over heads that overlap, which one the window system names for the window is not fixed (on a busy
    // machine its first configuration may come after the show): the first screen is given as the second is below.
    view.windowHandle()->setScreen(screens[0]);
    QCoreApplication::processEvents();
    QWidget* title = view.form().laLayoutManagerTitleBar;
    const QPoint grip(20, 10);
    QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(title, grip + QPoint(30, 0));
    QTest::mouseRelease(title, Qt::LeftButton, Qt::NoModifier, grip + QPoint(30, 0));
    EXPECT_TRUE(reported.empty());

    QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, grip);
    view.windowHandle()->setScreen(screens[1]);
    QTest::mouseMove(title, grip + QPoint(40, 0));
    QTest::mouseRelease(title, Qt::LeftButton, Qt::NoModifier, grip + QPoint(40, 0));
    EXPECT_EQ(reported, std::vector<int>{1});
    const QImage shot = view.grab().toImage();
    layouts_test::saveScreenshot(shot, "layout_manager_screen_1" + panels_test::screenshotVariant());
    EXPECT_EQ(layouts_test::pixelAt(shot, 3, 3), QColor("#202020"));
}

}  // namespace
