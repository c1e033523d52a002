// The map image view offscreen over the controllers filled from tests/data/maps/gen2.ini: one map panel
// with the hall map (the home map, with items) and the store map, the item editor in its canvas as the map
// panel controller places it. The owner's file requests are recorded; pictures are handed back as the
// layout controller hands them.
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/map_records.h"
#include "client/maps/editor/map_image_file.h"
#include "client/maps/editor/map_panel_image_view.h"
#include "client/maps/editor/map_panel_item_view.h"
#include "client/maps/ini/layout_config_set.h"
#include "client/maps/scene/graphics_map_view.h"
#include "client/views/config/abstract_base_model.h"
#include "common/model/environment/client_environment.h"
#include "tests/maps/maps_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTranslator>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using vms_common::kova_core_client::ClientEnvironment;

const QString kImagePanel = QStringLiteral("Y29udHJvbC1wYW5lbC0wMQ==");
const QString kImageHall = QStringLiteral("aGFsbC1tYXAtdWlkLTAwMQ==");
const QString kImageStore = QStringLiteral("c3RvcmUtbWFwLXVpZC0wMg==");

class MapImageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        maps_test::app();
        ClientEnvironment::instance().setupMode = false;
        vms_common::config::LayoutConfigSet set;
        set.readIni(maps_test::fixture("gen2.ini"));
        maps_test::loadControllers(set);
    }
    void TearDown() override
    {
        images.reset();
        maps_test::clearControllers();
        ClientEnvironment::instance().setupMode = false;
    }

    // Built and bound in the map panel controller's order; shown at 600 x 500.
    MapPanelImageView& showImages()
    {
        images = std::make_unique<MapPanelImageView>();
        images->filterByParent = true;
        images->setParentUid(kImagePanel);
        images->imageFileRequested = [this](const std::string& file) { requests.push_back(file); };
        images->shownMapChanged = [this](const QString& panel, const QString& map) { shown.emplace_back(panel, map); };
        auto* items = new MapPanelItemView;
        items->filterByParent = true;
        items->setConfigCtrl(&maps_test::mapItems());
        items->init();
        images->canvas()->layout()->addWidget(items);
        images->init();
        images->setConfigCtrl(&maps_test::mapImages());
        images->addCurrentUidCallback([items](const QString& uid) { items->setParentUid(uid); });
        images->resize(600, 500);
        images->show();
        QApplication::processEvents();
        return *images;
    }
    GraphicsMapView* view() const { return images->itemView()->graphicsView(); }
    QPushButton* home() const { return images->findChild<QPushButton*>(QStringLiteral("pbHome")); }
    void setImageValue(const QString& uid, const std::string& member, const QVariant& value, bool status = false)
    {
        maps_test::mapImages().setData(uid, member, value, status, false);
    }

    std::unique_ptr<MapPanelImageView> images;
    std::vector<std::string> requests;
    std::vector<std::pair<QString, QString>> shown;
};

TEST_F(MapImageViewTest, TheFileIsAskedForOncePerCurrentChangeAndAgainOnANewFile)
{
    showImages();
    images->setCurrentUid(kImageHall);
    EXPECT_EQ(requests, std::vector<std::string>{"hall.png"});
    EXPECT_EQ(images->currentImageFile, QStringLiteral("hall.png"));
    // The same image again: no change, no request.
    images->setCurrentUid(kImageHall);
    EXPECT_EQ(requests.size(), 1U);
    // Another column changed: nothing; the current image's file changed: asked for at once.
    setImageValue(kImageHall, "Name", QStringLiteral("Hall 2"));
    EXPECT_EQ(requests.size(), 1U);
    setImageValue(kImageHall, "File", QStringLiteral("hall-2.png"));
    EXPECT_EQ(requests, (std::vector<std::string>{"hall.png", "hall-2.png"}));
    images->setCurrentUid(kImageStore);
    EXPECT_EQ(requests.back(), "store.png");
    // The shown map is handed to the owner per panel.
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[1], std::make_pair(kImagePanel, kImageStore));
}

TEST_F(MapImageViewTest, AnEmptyOrUnsafeFileIsNeverAskedFor)
{
    showImages();
    images->setCurrentUid(kImageHall);
    requests.clear();
    // An empty name leaves the wait on the previous file; a name that could leave the image folder is
    // refused the same way.
    const std::vector<QString> refused = {QString(),
                                          QStringLiteral("../hall.png"),
                                          QStringLiteral("maps/hall.png"),
                                          QStringLiteral("maps\\hall.png"),
                                          QStringLiteral("/etc/passwd"),
                                          QStringLiteral(".."),
                                          QStringLiteral("hall") + QChar(0) + QStringLiteral(".png")};
    for (const QString& file : refused) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(isPlainMapImageFile(file));
        setImageValue(kImageHall, "File", file);
        EXPECT_TRUE(requests.empty());
        EXPECT_EQ(images->currentImageFile, QStringLiteral("hall.png"));
    }
    for (const QString& file :
         {QStringLiteral("hall.png"), QStringLiteral("Hall plan v2.jpeg"), QStringLiteral(".x")}) {
        EXPECT_TRUE(isPlainMapImageFile(file)) << file.toStdString();
    }
}

TEST_F(MapImageViewTest, AHandedPictureShowsWithItsItemsZoomAndScroll)
{
    showImages();
    images->setCurrentUid(kImageHall);
    setImageValue(kImageHall, "ZoomFactor", 60, true);
    setImageValue(kImageHall, "PanX", 40, true);
    setImageValue(kImageHall, "PanY", 30, true);
    images->setImage(widgets_test::solidImage(800, 600, QColor(0x40, 0x40, 0x40)));
    ASSERT_NE(view()->background(), nullptr);
    EXPECT_EQ(view()->sceneRect(), QRectF(0, 0, 800, 600));
    // The hall's camera, target, polygon and text.
    EXPECT_NE(view()->itemByUid(QStringLiteral("aGFsbC1jYW0tdWlkLTAwMQ==")), nullptr);
    EXPECT_NE(view()->itemByUid(QStringLiteral("ZXhpdC10ZXh0LXVpZC0wMQ==")), nullptr);
    EXPECT_EQ(view()->zoomLevel(), 60);
    EXPECT_EQ(view()->horizontalScrollBar()->value(), 40);
    EXPECT_EQ(view()->verticalScrollBar()->value(), 30);

    // Zooming and scrolling are written into the current image's status.
    view()->setZoom(72);
    EXPECT_EQ(maps_test::mapImages().data(kImageHall, "ZoomFactor", true).toInt(), 72);
    // A pan with the right button, 15 pixels to the left and 10 up.
    QWidget* viewport = view()->viewport();
    widgets_test::press(viewport, QPoint(200, 200), Qt::RightButton);
    widgets_test::move(viewport, QPoint(185, 190), Qt::RightButton);
    widgets_test::release(viewport, QPoint(185, 190), Qt::RightButton);
    EXPECT_EQ(maps_test::mapImages().data(kImageHall, "PanX", true).toInt(), view()->horizontalScrollBar()->value());
    EXPECT_EQ(maps_test::mapImages().data(kImageHall, "PanY", true).toInt(), view()->verticalScrollBar()->value());
    EXPECT_NE(maps_test::mapImages().data(kImageHall, "PanX", true).toInt(), 40);
    // The store map keeps its own.
    EXPECT_EQ(maps_test::mapImages().data(kImageStore, "ZoomFactor", true).toInt(), 0);
}

TEST_F(MapImageViewTest, TheHomeButtonLeadsToTheFirstHomeMap)
{
    showImages();
    images->setCurrentUid(kImageHall);
    EXPECT_EQ(images->homeMapUid(), kImageHall);
    EXPECT_FALSE(home()->isEnabled());
    images->setCurrentUid(kImageStore);
    EXPECT_TRUE(home()->isEnabled());
    home()->click();
    EXPECT_EQ(images->currentUid(), kImageHall);
    EXPECT_FALSE(home()->isEnabled());

    // Two home maps: the first in model order counts.
    setImageValue(kImageStore, "IsHome", true);
    EXPECT_EQ(images->homeMapUid(), kImageHall);
    // None: the button stays off whatever is current.
    setImageValue(kImageStore, "IsHome", false);
    setImageValue(kImageHall, "IsHome", false);
    EXPECT_EQ(images->homeMapUid(), QStringLiteral("-"));
    images->setCurrentUid(kImageStore);
    EXPECT_FALSE(home()->isEnabled());
}

TEST_F(MapImageViewTest, RemovingTheLastImageClearsTheMap)
{
    showImages();
    images->setCurrentUid(kImageHall);
    images->setImage(widgets_test::solidImage(800, 600, QColor(0x40, 0x40, 0x40)));
    view()->setZoom(36);
    maps_test::mapImages().remove(kImageStore, true, false);
    // One of several: only the pending file is forgotten.
    EXPECT_TRUE(images->currentImageFile.isEmpty());
    EXPECT_NE(view()->background(), nullptr);
    EXPECT_EQ(view()->zoomLevel(), 36);
    EXPECT_TRUE(images->isEnabled());

    maps_test::mapImages().remove(kImageHall, true, false);
    EXPECT_EQ(view()->background(), nullptr);
    EXPECT_TRUE(view()->scene()->items().isEmpty());
    EXPECT_EQ(view()->zoomLevel(), 0);
    EXPECT_EQ(view()->horizontalScrollBar()->value(), 0);
}

TEST_F(MapImageViewTest, APanelWithoutImagesIsOff)
{
    showImages();
    EXPECT_TRUE(images->isEnabled());
    images->setParentUid(QStringLiteral("bm8tc3VjaC1wYW5lbC0wMDE="));
    EXPECT_FALSE(images->isEnabled());
    EXPECT_EQ(images->homeMapUid(), QStringLiteral("-"));
}

TEST_F(MapImageViewTest, TheBarIsHiddenInSetupMode)
{
    showImages();
    auto* bar = images->findChild<QFrame*>(QStringLiteral("frame"));
    EXPECT_TRUE(bar->isVisible());
    images->hide();
    ClientEnvironment::instance().setupMode = true;
    images->show();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(MapImageViewTest, TheFormAsDesigned)
{
    MapPanelImageView form;
    EXPECT_EQ(form.objectName(), QStringLiteral("MapPanelImageView"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(form.size(), QSize(755, 194));
    EXPECT_EQ(form.styleSheet(), QStringLiteral("#MapPanelImageView {background-color: transparent;}"));
    auto* bar = form.findChild<QFrame*>(QStringLiteral("frame"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimumSize(), QSize(0, 30));
    EXPECT_EQ(bar->maximumSize(), QSize(16777215, 30));
    EXPECT_EQ(bar->styleSheet(), QStringLiteral("#frame {background-color: #323232;}"));
    EXPECT_EQ(bar->frameShape(), QFrame::StyledPanel);
    auto* button = form.findChild<QPushButton*>(QStringLiteral("pbHome"));
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->metaObject()->className(), "QCustomPushButton");
    EXPECT_EQ(button->minimumSize(), QSize(30, 30));
    EXPECT_EQ(button->maximumSize(), QSize(30, 30));
    EXPECT_EQ(button->iconSize(), QSize(30, 30));
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(button->hasMouseTracking());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Go to top-level map image"));
    EXPECT_EQ(button->text(), QString());
    EXPECT_EQ(button->styleSheet(), QStringLiteral("QPushButton{border:none; background-color: none;}"));
    EXPECT_FALSE(QImage(QStringLiteral(":/mapIcons/images/map icons/home.png")).isNull());
    EXPECT_FALSE(QImage(QStringLiteral(":/mapIcons/images/map icons/homeDisabled.png")).isNull());
    ASSERT_NE(form.imageListFrame(), nullptr);
    EXPECT_EQ(form.imageListFrame()->objectName(), QStringLiteral("imageListFrame"));
    EXPECT_EQ(form.imageListFrame()->minimumSize(), QSize(250, 0));
    EXPECT_EQ(form.imageListFrame()->maximumSize(), QSize(16777215, 25));
    EXPECT_EQ(form.imageListFrame()->layout()->count(), 0);
    ASSERT_NE(form.canvas(), nullptr);
    EXPECT_EQ(form.canvas()->objectName(), QStringLiteral("canvas"));
    EXPECT_EQ(form.canvas()->layout()->count(), 0);
    // In the bar: home, the selector's frame, the spacer.
    QLayout* row = bar->layout();
    ASSERT_EQ(row->count(), 3);
    EXPECT_EQ(row->itemAt(0)->widget(), button);
    EXPECT_EQ(row->itemAt(1)->widget(), form.imageListFrame());
    EXPECT_NE(row->itemAt(2)->spacerItem(), nullptr);
    // Without an editor in the canvas there is nothing to show on.
    EXPECT_EQ(form.itemView(), nullptr);
    form.init();
    form.setImage(widgets_test::solidImage(10, 10, Qt::red));

    QTranslator catalogue;
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    ASSERT_TRUE(catalogue.load(QString::fromUtf8(binaryDir ? binaryDir : ".") +
                               QStringLiteral("/tests/translations/maps_test_markers.qm")));
    QCoreApplication::installTranslator(&catalogue);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&form, &change);
    EXPECT_EQ(button->toolTip(), QStringLiteral("XX:Go to top-level map image"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Form"));
    QCoreApplication::removeTranslator(&catalogue);
}

// A map panel's upper half in live mode on the home map: the bar with the home button off, the map with
// its items. Kept for a person to look at; the home button's disabled picture and an icon are checked.
TEST_F(MapImageViewTest, TheLivePanelAsShown)
{
    showImages();
    images->setCurrentUid(kImageHall);
    images->setImage(widgets_test::solidImage(800, 600, QColor(0x40, 0x40, 0x40)));
    // On a real X server the window must be mapped, and the picture painted, before its pixels are read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(images.get()));
    images->repaint();
    const QImage shot = widgets_test::grabWindowPixels(*images);
    widgets_test::saveScreenshot(shot, "live_map_panel", "maps");
    const double ratio = shot.width() / double(images->width());
    const auto at = [&](QWidget* widget, QPoint local) {
        const QPoint inView = widget->mapTo(images.get(), local);
        return QColor(shot.pixel(int(inView.x() * ratio), int(inView.y() * ratio)));
    };
    ASSERT_FALSE(home()->isEnabled());
    // The disabled picture's outline is the disabled grey, where the enabled one is the idle grey.
    const QColor outline = at(home(), QPoint(1, 15));
    EXPECT_NEAR(outline.red(), 0x50, 20);
    EXPECT_LT(outline.red(), 0x80);
    // The tool bar of the editor is not shown outside setup mode.
    EXPECT_FALSE(images->itemView()->findChild<QFrame*>(QStringLiteral("itemsControls"))->isVisible());
    QGraphicsItem* camera = view()->itemByUid(QStringLiteral("aGFsbC1jYW0tdWlkLTAwMQ=="));
    ASSERT_NE(camera, nullptr);
    const QColor icon = at(view()->viewport(), view()->mapFromScene(camera->sceneBoundingRect().center()));
    EXPECT_NE(icon.name(), QColor(0x40, 0x40, 0x40).name());
}

}  // namespace
