// The tools layouts as the program composes them: the live mode made with the program's own makers shows the
// search layout and the video-tag list on a monitor window in the client's style, through the layout
// controller (as a choice in the live menu does), and each shows its parts: the search form with its tabs,
// its two panels, the results table and the Search button; the video tags' table, filters and buttons. The
// pictures are checked in device pixels (also at a device-pixel ratio of 2) and kept under the build folder.
#include "client/app/app_composition.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout.h"
#include "common/model/environment/client_environment.h"
#include "tests/app/live_mode_test_support.h"
#include "tests/common/client_style_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using vms_common::kova_core_client::ClientEnvironment;

class LiveToolsLayoutsScreen : public live_test::LiveModeFixture {
protected:
    LiveToolsLayoutsScreen()
    {
        qApp->setStyleSheet(vexor::test::clientStyleSheet());
        EXPECT_FALSE(qApp->styleSheet().isEmpty()) << "the client's style sheet was not found";
        adjustParts = [](LiveModeParts& parts) {
            parts = composeMainControllerParts(ClientEnvironment::instance().directories).live;
        };
        local.window()->resize(1600, 1000);
        local.selected = true;
    }
    ~LiveToolsLayoutsScreen() override
    {
        viewer.reset();
        qApp->setStyleSheet(QString());
    }

    // The monitor window as drawn, in device pixels, kept as <name>_x<ratio>.png.
    QImage shoot(const std::string& name)
    {
        local.window()->show();
        QApplication::processEvents();
        QTest::qWait(100);
        const QPixmap pixmap = local.window()->grab();
        ratio_ = pixmap.devicePixelRatio();
        const QImage shot = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
        const char* binary = std::getenv("VEXOR_BINARY_DIR");
        const QString folder = QDir(QString::fromUtf8(binary != nullptr ? binary : ".")).filePath("screenshots/app");
        QDir().mkpath(folder);
        shot.save(folder + QStringLiteral("/%1_x%2.png").arg(QString::fromStdString(name)).arg(std::lround(ratio_)));
        return shot;
    }
    // The widget's rectangle in the picture (device pixels).
    QRect placeOf(const QWidget& widget) const
    {
        const QRect logical(widget.mapTo(local.window(), QPoint(0, 0)), widget.size());
        return QRect(static_cast<int>(logical.x() * ratio_), static_cast<int>(logical.y() * ratio_),
                     static_cast<int>(logical.width() * ratio_), static_cast<int>(logical.height() * ratio_));
    }
    // The difference between the brightest and the darkest pixel of the widget's place: a caption, a border
    // or a header drawn there gives more than a plain area.
    static int spreadIn(const QImage& shot, const QRect& place)
    {
        int low = 255;
        int high = 0;
        const QRect inside = place.intersected(shot.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                low = std::min(low, qGray(shot.pixel(x, y)));
                high = std::max(high, qGray(shot.pixel(x, y)));
            }
        }
        return inside.isEmpty() ? 0 : high - low;
    }
    // The widget is shown and lies whole inside the window.
    ::testing::AssertionResult shownWhole(const QWidget* widget) const
    {
        if (widget == nullptr) {
            return ::testing::AssertionFailure() << "no such widget";
        }
        if (!widget->isVisibleTo(local.window()) || widget->width() <= 0 || widget->height() <= 0) {
            return ::testing::AssertionFailure() << widget->objectName().toStdString() << " is not shown";
        }
        const QRect logical(widget->mapTo(local.window(), QPoint(0, 0)), widget->size());
        if (!local.window()->rect().contains(logical)) {
            return ::testing::AssertionFailure() << widget->objectName().toStdString() << " lies outside the window";
        }
        return ::testing::AssertionSuccess();
    }
    template <typename T>
    T* child(const char* name) const
    {
        return local.window()->findChild<T*>(QString::fromLatin1(name));
    }

    qreal ratio_ = 1.0;
};

TEST_F(LiveToolsLayoutsScreen, TheSearchLayoutShowsItsFormTabsPanelsAndResults)
{
    makeAndInit();
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    ASSERT_NE(layouts.hooks().externalLayouts.findByName("Vexor Search"), nullptr)
        << "the program made the search layout";
    ASSERT_TRUE(layouts.placement().selectLayout("Vexor Search"));
    ASSERT_NE(local.layout(), nullptr);
    EXPECT_EQ(local.layout()->sectionName, "Vexor Search");
    const QImage shot = shoot("live_search_layout");

    auto* tabs = child<QTabWidget>("tbSearchTabs");
    auto* search = child<QAbstractButton>("btSearch");
    ASSERT_TRUE(shownWhole(tabs));
    ASSERT_TRUE(shownWhole(search));
    EXPECT_EQ(tabs->count(), 6);
    EXPECT_GT(spreadIn(shot, placeOf(*search)), 40) << "the Search button carries its caption";
    EXPECT_GT(spreadIn(shot, placeOf(*tabs->tabBar())), 40) << "the tabs carry their names";
    QTableView* results = nullptr;
    for (QTableView* table : local.window()->findChildren<QTableView*>()) {
        results = table->isVisibleTo(local.window()) ? table : results;
    }
    ASSERT_TRUE(shownWhole(results));
    EXPECT_GT(spreadIn(shot, placeOf(*results)), 20) << "the results table with its header";
    // The live and the event panels of the layout sit in the window, not left out.
    const TLayout& layout = *local.layout();
    int panelsShown = 0;
    for (const TfoViewerPanel* panel : layout.panels) {
        panelsShown += shownWhole(panel) ? 1 : 0;
    }
    EXPECT_GE(panelsShown, 3) << "the live panel, the event panel and the current tab's preview";
}

TEST_F(LiveToolsLayoutsScreen, TheVideoTagListShowsItsTableFiltersAndButtons)
{
    makeAndInit();
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    ASSERT_NE(layouts.hooks().externalLayouts.findByName("Video Tags"), nullptr)
        << "the program made the video-tag layout";
    ASSERT_TRUE(layouts.placement().selectLayout("Video Tags"));
    ASSERT_NE(local.layout(), nullptr);
    EXPECT_EQ(local.layout()->sectionName, "Video Tags");
    const QImage shot = shoot("live_video_tags_layout");

    auto* table = child<QTableView>("twVideoTag");
    auto* refresh = child<QAbstractButton>("pbRefresh");
    auto* range = child<QAbstractButton>("btDateTimeFilter");
    ASSERT_TRUE(shownWhole(table));
    ASSERT_TRUE(shownWhole(refresh));
    ASSERT_TRUE(shownWhole(range));
    EXPECT_GT(spreadIn(shot, placeOf(*refresh)), 40) << "the Refresh button carries its caption";
    EXPECT_GT(spreadIn(shot, placeOf(*range)), 40) << "the time filter carries its text";
    EXPECT_GT(spreadIn(shot, placeOf(*table)), 20) << "the tag table with its header";
}

}  // namespace
