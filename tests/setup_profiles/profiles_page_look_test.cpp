// Where a person looks at the "Profiles" page under the program's style sheet: the OSD colour swatch of the
// General page in the true colour of the camera's setting, and the licence-plate perspective picture of the
// Plavik page grey while the correction is off and in colour once it is on.
#include "client/setup/profiles/profiles_admin_page.h"

#include "client/views/setup/profile_models.h"
#include "tests/common/test_support.h"
#include "tests/widgets/whole_tabs.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_profiles_admin_page.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class ProfilesPageLook : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override
    {
        QFile css(QString::fromStdString(vexor::test::dataDir() + "/../../resources/kova.css"));
        ASSERT_TRUE(css.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
        page = std::make_unique<ProfilesAdminPage>(std::weak_ptr<vms_common::kova_core_client::ImageRequester>());
        page->initForm();
        page->setSettingsTabsEnabled(true);
        page->resize(1680, 826);
    }
    void TearDown() override
    {
        page.reset();
        qApp->setStyleSheet(QString());
    }

    QImage shoot(const char* name)
    {
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        const QImage shot = page->grab().toImage();
        EXPECT_FALSE(widgets_test::saveScreenshot(shot, name, "setup").empty());
        return shot;
    }
    static QColor colourAt(const QImage& shot, const QWidget* page, const QWidget* widget, QPoint offset)
    {
        return shot.pixelColor(widget->mapTo(page, offset) * shot.devicePixelRatio());
    }

    std::unique_ptr<ProfilesAdminPage> page;
};

TEST_F(ProfilesPageLook, TheGeneralPageShowsTheOsdColourWithRedAndBlueInTheirPlaces)
{
    ProfileDeviceSettingsModel m;
    m.deviceActive = true;
    m.osdTextColor = 0x3366CC;  // blue 0x33, green 0x66, red 0xCC
    m.osdBarOpacity = 50;
    page->update(&m);
    const QImage shot = shoot("profiles_general");
    const QWidget* swatch = page->form().pblaOSDTextColor;
    EXPECT_EQ(colourAt(shot, page.get(), swatch, swatch->rect().center()), QColor(0xCC, 0x66, 0x33));
    // Inside the one-pixel border the whole swatch has the colour.
    EXPECT_EQ(colourAt(shot, page.get(), swatch, QPoint(3, 3)), QColor(0xCC, 0x66, 0x33));
}

TEST_F(ProfilesPageLook, ThePerspectivePictureIsGreyUntilTheCorrectionIsOn)
{
    ProfileDeviceSettingsModel m;
    m.deviceActive = true;
    m.plavikActive = true;
    m.plavikPerspectiveCorrection = false;
    m.perspective = {{{0.1F, 0.1F}, {0.9F, 0.1F}, {0.1F, 0.9F}, {0.9F, 0.9F}}};
    page->update(&m);
    page->plavikPerspectiveView().setPicture(
        QPixmap::fromImage(widgets_test::solidImage(381, 215, QColor(200, 40, 40))));
    page->form().tabWidget->setCurrentWidget(page->form().tabPlavik);
    const QWidget* picture = page->form().frPlavikPreviewImage;
    // Off the shape's outline: a quarter of the way in.
    const QPoint spot(picture->width() / 2, picture->height() / 4 + 10);

    const QImage grey = shoot("profiles_plavik");
    const QColor off = colourAt(grey, page.get(), picture, spot);
    EXPECT_LE(std::abs(off.red() - off.green()), 1) << off.name().toStdString();
    EXPECT_LE(std::abs(off.green() - off.blue()), 1) << off.name().toStdString();
    EXPECT_GT(off.red(), 20) << "the picture is there, not the black frame";

    page->form().cxPlavikPerspectiveCorrection->click();
    const QImage colour = page->grab().toImage();
    const QColor on = colourAt(colour, page.get(), picture, spot);
    EXPECT_GT(on.red(), on.green() + 100) << on.name().toStdString();
}

}  // namespace

namespace {

// The page's size on a 1920 x 1080 screen at scale 1 and at scale 2 (half the logical pixels).
struct ProfilesTabsCase {
    const char* scale;
    QSize size;
};

class ProfilesPageTabs : public ProfilesPageLook, public ::testing::WithParamInterface<ProfilesTabsCase> {};

// Every settings tab shows its whole text: none is elided, cut by the row's end or under scroll arrows, also
// with the thermal tab shown; each can be chosen and its page comes below the rows.
TEST_P(ProfilesPageTabs, EverySettingsTabShowsItsWholeText)
{
    page->setThermalTabShown(true);
    page->resize(GetParam().size);
    const QImage shot = shoot((std::string("profiles_tabs_") + GetParam().scale).c_str());
    EXPECT_EQ(widgets_test::cutTabs(*page), std::vector<std::string>{});
    QTabWidget* tabs = page->form().tabWidget;
    for (const char* title : {"General", "Storage", "Motion", "Thermal", "Face Detection", "Plavik"}) {
        SCOPED_TRACE(title);
        int index = -1;
        for (int i = 0; i < tabs->count(); ++i) {
            index = tabs->tabText(i) == QString::fromUtf8(title) ? i : index;
        }
        ASSERT_GE(index, 0);
        tabs->setCurrentIndex(index);
        const QWidget* shown = tabs->currentWidget();
        ASSERT_TRUE(shown->isVisible());
        // The page lies below every tab row, within the tab widget.
        int rowsBottom = 0;
        for (const QTabBar* bar : tabs->findChildren<QTabBar*>()) {
            if (bar->isVisible()) {
                rowsBottom = std::max(rowsBottom, bar->geometry().bottom());
            }
        }
        EXPECT_GT(shown->mapTo(tabs, QPoint(0, 0)).y(), rowsBottom);
        EXPECT_LE(shown->mapTo(tabs, QPoint(0, shown->height())).y(), tabs->height());
    }
    (void)shot;
}

INSTANTIATE_TEST_SUITE_P(Scales, ProfilesPageTabs,
                         ::testing::Values(ProfilesTabsCase{"1", QSize(1680, 826)},
                                           ProfilesTabsCase{"2", QSize(960, 430)}),
                         [](const auto& info) { return std::string("scale_") + info.param.scale; });

}  // namespace
