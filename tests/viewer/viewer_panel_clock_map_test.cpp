// The clock panel (its first text, the locale's designators, digits that scale with the panel) and the image
// map panel's canvas.
#include "client/viewer/panels/viewer_panel_clock.h"
#include "client/viewer/panels/viewer_panel_map.h"

#include "ui_viewer_panel_clock.h"

#include "common/system/datetime/date_time.h"
#include "tests/viewer/layouts_test_support.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace layouts_test;

namespace {

class ClockPanelTest : public ::testing::Test, public WithApp {
protected:
    TfoViewerPanelClock clock;
};

kova::TDateTime afternoon()
{
    kova::TDateTime time;
    time.encodeDateTime(2026, 3, 14, 13, 5, 9, 250);
    return time;
}

TEST_F(ClockPanelTest, ANewClockShowsMidnightUntilTheFirstUpdate)
{
    EXPECT_EQ(clock.getPanelType(), 19);
    EXPECT_EQ(clock.form()->clock->text(), QStringLiteral("00:00:00 AM"));
    EXPECT_EQ(clock.form()->clock->font().family(), QStringLiteral("Digital Readout ExpUpright"));
    EXPECT_TRUE(clock.allowsMultiple);
    EXPECT_FALSE(clock.selectOnChildClick);
    clock.setTime(afternoon());
    EXPECT_TRUE(clock.form()->clock->text().contains(QStringLiteral("05:09")))
        << clock.form()->clock->text().toStdString();
}

// Run once per locale, each in a process of its own (the locale's patterns are read once per process): the
// test entries set LC_ALL.
TEST(ClockPanelLocaleTest, DesignatorsFollowTheLocalesClock)
{
    WithApp withApp;
    const char* locale = std::getenv("LC_ALL");
    const std::string name = locale == nullptr ? std::string() : std::string(locale);
    TfoViewerPanelClock clock;
    clock.setTime(afternoon());
    const QString text = clock.form()->clock->text();
    if (name.rfind("de_DE", 0) == 0) {
        EXPECT_EQ(text, QStringLiteral("13:05:09"));
    } else if (name.rfind("en_US", 0) == 0) {
        // Recent locale data puts a narrow no-break space before the designator.
        const auto plain = [](QString shown) { return shown.replace(QChar(0x202F), QLatin1Char(' ')); };
        EXPECT_EQ(plain(text), QStringLiteral("1:05:09 PM"));
        kova::TDateTime morning;
        morning.encodeDateTime(2026, 3, 14, 9, 0, 0, 0);
        clock.setTime(morning);
        EXPECT_EQ(plain(clock.form()->clock->text()), QStringLiteral("9:00:00 AM"));
    } else {
        GTEST_SKIP() << "runs under LC_ALL=en_US.UTF-8 and de_DE.UTF-8 (their own test entries)";
    }
}

TEST_F(ClockPanelTest, DigitsScaleWithThePanelUpTo150Pixels)
{
    clock.setStyleSheet(QStringLiteral("background: #000000; color: #00ff00;"));
    clock.setTime(afternoon());
    clock.show();
    clock.resize(120, 60);
    const QImage small = clock.grab().toImage();
    const int smallSize = clock.form()->clock->lastPixelSize();
    clock.resize(1600, 900);
    const QImage large = clock.grab().toImage();
    saveScreenshot(large, "clock_panel");
    EXPECT_GE(smallSize, 10);
    EXPECT_LT(smallSize, 40);
    EXPECT_EQ(clock.form()->clock->lastPixelSize(), 150);
    // The digits are drawn: green pixels, more of them on the large panel.
    const auto greenPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += (c.green() > 200 && c.red() < 80 && c.blue() < 80) ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(greenPixels(small), 20);
    EXPECT_GT(greenPixels(large), 20 * greenPixels(small));
}

class MapPanelTest : public ::testing::Test, public WithApp {
protected:
    TfoViewerPanelMap map;
};

TEST_F(MapPanelTest, AFramedCanvasTakesTheMapView)
{
    EXPECT_EQ(map.getPanelType(), 11);
    EXPECT_TRUE(map.skipRaise);
    EXPECT_TRUE(map.allowsMultiple);
    EXPECT_FALSE(map.selectOnChildClick);
    ASSERT_NE(map.canvas(), nullptr);
    EXPECT_EQ(map.canvas()->objectName(), QStringLiteral("canvas"));
    EXPECT_TRUE(map.canvas()->hasMouseTracking());
    auto* grid = qobject_cast<QGridLayout*>(map.canvas()->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->count(), 0);

    // The maps subsystem puts its view in and takes it out again.
    auto* view = new QLabel(QStringLiteral("map view"));
    view->setStyleSheet(QStringLiteral("background: #ff00ff;"));
    grid->addWidget(view, 0, 0);
    map.resize(802, 520);
    map.show();
    view->show();
    const QImage picture = map.grab().toImage();
    saveScreenshot(picture, "image_map_panel");
    EXPECT_EQ(pixelAt(picture, 401, 260), QColor(0xff, 0x00, 0xff));
    grid->removeWidget(view);
    delete view;
    EXPECT_EQ(grid->count(), 0);
}

}  // namespace
