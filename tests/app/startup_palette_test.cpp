// The program's start-up palette under its style sheet: a page shown as a window of its own and the parts a
// style draws from the palette (a table's corner, a plain widget that fills its background) take the dark
// theme, where the platform's palette gave them its light grey 239; the disabled bevel stays black.
#include "client/app/app_startup.h"
#include "tests/common/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The application of the test program when one runs (the cases of a batch share it: a second one would take
// its place and leave the others none once it went), else one of its own. The palette and the sheet go back as
// they were once a test's widgets are gone: they leave under the style that polished them.
// The grab in RGB, saved as screenshots/app/<name>_x<ratio>.png.
QImage startupPaletteShot(const QPixmap& grab, const char* name)
{
    const QImage shot = grab.toImage().convertToFormat(QImage::Format_RGB32);
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder = QDir(QString::fromUtf8(binary != nullptr ? binary : ".")).filePath("screenshots/app");
    QDir().mkpath(folder);
    shot.save(
        folder +
        QStringLiteral("/%1_x%2.png").arg(QString::fromUtf8(name)).arg(static_cast<int>(grab.devicePixelRatio())));
    return shot;
}

class StartupPalette : public ::testing::Test {
protected:
    StartupPalette()
        : own_(QCoreApplication::instance() == nullptr ? std::make_unique<QApplication>(argc_, argv_) : nullptr),
          app_(*qApp), palette_(QApplication::palette()), sheet_(app_.styleSheet())
    {
    }
    ~StartupPalette() override
    {
        app_.setStyleSheet(sheet_);
        QApplication::setPalette(palette_);
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    std::unique_ptr<QApplication> own_;
    QApplication& app_;
    const QPalette palette_;
    const QString sheet_;
};

TEST_F(StartupPalette, APageOnItsOwnAndPaletteDrawnPartsTakeTheDarkTheme)
{
    applyStartupPalette();
    const QString sheet = styleSheetText();
    ASSERT_FALSE(sheet.isEmpty());
    app_.setStyleSheet(sheet);
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::Light), QColor(Qt::black));

    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* filled = new QWidget;
    filled->setAutoFillBackground(true);
    filled->setFixedHeight(20);
    layout->addWidget(filled);
    auto* table = new QTableWidget(4, 3);
    layout->addWidget(table);
    page.resize(320, 200);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QPixmap grab = page.grab();
    const QImage shot = startupPaletteShot(grab, "startup_palette_page");
    const qreal ratio = grab.devicePixelRatio();
    const auto at = [&](QWidget& widget, QPoint local) {
        const QPoint point = widget.mapTo(&page, local);
        return shot.pixelColor(static_cast<int>(point.x() * ratio), static_cast<int>(point.y() * ratio));
    };
    const QColor window(0x30, 0x30, 0x30);
    EXPECT_EQ(at(page, QPoint(2, 2)), window) << "the page's own background";
    EXPECT_EQ(at(*filled, QPoint(filled->width() / 2, 10)), window) << "a widget filling its background";
    const QPoint corner(table->frameWidth() + table->verticalHeader()->width() / 2,
                        table->frameWidth() + table->horizontalHeader()->height() / 2);
    EXPECT_LT(at(*table, corner).lightness(), 0x50) << "the table's corner";
}

// The strips a style draws between the style sheet's parts: the base line of a tab bar right of its tabs, the
// pane under them and a splitter's handle between two pages stand dark on the dark page, not the platform's
// grey 239.
TEST_F(StartupPalette, TabBarBaseAndSplitterHandleStandDarkOnTheDarkPage)
{
    applyStartupPalette();
    app_.setStyleSheet(styleSheetText());

    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("General"));
    tabs->addTab(new QWidget, QStringLiteral("Network"));
    layout->addWidget(tabs);
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(new QFrame);
    splitter->addWidget(new QFrame);
    splitter->setHandleWidth(6);
    layout->addWidget(splitter);
    page.resize(480, 320);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QPixmap grab = page.grab();
    const QImage shot = startupPaletteShot(grab, "startup_palette_strips");
    const qreal ratio = grab.devicePixelRatio();
    // The lightest pixel of a rectangle of the page (logical pixels).
    const auto lightest = [&](QRect area) {
        int most = 0;
        const QRect device(QPoint(qFloor(area.left() * ratio), qFloor(area.top() * ratio)),
                           QPoint(qCeil((area.right() + 1) * ratio) - 1, qCeil((area.bottom() + 1) * ratio) - 1));
        for (int y = device.top(); y <= device.bottom(); ++y) {
            for (int x = device.left(); x <= device.right(); ++x) {
                most = std::max(most, shot.pixelColor(x, y).lightness());
            }
        }
        return most;
    };
    const QTabBar* bar = tabs->tabBar();
    const QRect lastTab = bar->tabRect(bar->count() - 1);
    const QPoint barAt = bar->mapTo(&page, QPoint());
    // Right of the last tab, from the bar's top to a few pixels into the pane below it.
    const QRect base(barAt.x() + lastTab.right() + 4, barAt.y(), tabs->width() - lastTab.right() - 12,
                     bar->height() + 4);
    EXPECT_LT(lightest(base), 0x50) << "the tab bar's base";
    QSplitterHandle* handle = splitter->handle(1);
    ASSERT_NE(handle, nullptr);
    const QPoint handleAt = handle->mapTo(&page, QPoint());
    EXPECT_LT(lightest(QRect(handleAt, handle->size())), 0x50) << "the splitter's handle";
}

}  // namespace
