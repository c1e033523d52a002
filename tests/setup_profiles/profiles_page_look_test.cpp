// Where a person looks at the "Profiles" page under the program's style sheet: the OSD colour swatch of the
// General page in the true colour of the camera's setting, and the licence-plate perspective picture of the
// Plavik page grey while the correction is off and in colour once it is on.
#include "client/setup/profiles/profiles_admin_page.h"

#include "client/views/setup/profile_models.h"
#include "tests/common/test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_profiles_admin_page.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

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
