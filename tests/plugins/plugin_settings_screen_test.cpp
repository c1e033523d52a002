// The plug-in settings form in the client's style sheet, as a person sees it: the status line in the
// colour a plug-in pushed, and in "#BBBBBB" when the pushed colour is none. Kept as
// screenshots/plugins/settings_form.png (settings_form_x2.png at scale 2); pixels are read in device pixels.
#include "client/plugins/page/tfo_plugin_settings.h"
#include "client/widgets/controls/custom_label.h"
#include "tests/plugins/plugins_test_app.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include <string>

namespace {

struct PssConfig : IPluginConfigCtrl {
    void setChanged(bool value) override { changed = value; }
    bool isChanged() const override { return changed; }
    bool changed = false;
};

// How many device pixels inside the label's rectangle have exactly that colour.
int pssPixelsOf(const QImage& image, QWidget& form, QWidget& label, const QColor& color, qreal ratio)
{
    const QRect area(label.mapTo(&form, QPoint(0, 0)), label.size());
    int count = 0;
    for (int y = static_cast<int>(area.top() * ratio); y < static_cast<int>((area.bottom() + 1) * ratio); ++y) {
        for (int x = static_cast<int>(area.left() * ratio); x < static_cast<int>((area.right() + 1) * ratio); ++x) {
            // Near the colour: the strokes of a small face are mostly edges, smoothed into the background.
            const QColor found = image.pixelColor(x, y);
            if (std::abs(found.red() - color.red()) <= 16 && std::abs(found.green() - color.green()) <= 16 &&
                std::abs(found.blue() - color.blue()) <= 16) {
                ++count;
            }
        }
    }
    return count;
}

QImage pssGrab(QWidget& form, qreal& ratio)
{
    QCoreApplication::processEvents();
    const QPixmap grab = form.grab();
    ratio = grab.devicePixelRatio();
    return grab.toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(PluginSettingsScreen, StatusLineInThePushedColourElseTheDefaultGrey)
{
    QApplication& app = plugins_test::application();
    QFile css(QStringLiteral(VEXOR_PLUGINS_TEST_SOURCE "/resources/kova.css"));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly)) << "resources/kova.css";
    app.setStyleSheet(QString::fromUtf8(css.readAll()));

    kova::PluginApi api(1);  // nobody listens; the form makes no request here
    PssConfig config;
    {
        TfoPluginSettings form(api, config);
        reflect::PluginSettings tree;
        tree.groups.resize(1);
        tree.groups[0].id = 3;
        tree.groups[0].name = "General";
        tree.groups[0].subgroups.resize(1);
        tree.groups[0].subgroups[0].name = "Lamp";
        reflect::PluginSetting status;
        status.name = "lamp";
        status.type = "status";
        status.value = "unknown";
        status.show = status.enable = true;
        reflect::PluginSetting events = status;
        events.name = "events";
        events.type = "notification";
        reflect::PluginSetting label = status;
        label.name = "label";
        label.type = "string";
        label.value = "Hall";
        tree.groups[0].subgroups[0].settings = {label, status, events};
        form.setSettings("Lights", tree);
        form.resize(800, 500);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QCustomLabel* line = form.statusLabel();
        ASSERT_NE(line, nullptr);

        reflect::Notification pushed;
        pushed.sender = "Lights";
        pushed.type = "status";
        pushed.message = "LAMP ON - ALL ZONES LIT";
        pushed.color = "#2e8b57";
        form.setNotificationMsg(pushed);
        qreal ratio = 1;
        QImage image = pssGrab(form, ratio);
        const QString folder = QStringLiteral(VEXOR_PLUGINS_TEST_BINARY "/screenshots/plugins");
        QDir().mkpath(folder);
        const QString suffix = ratio > 1 ? QStringLiteral("_x%1").arg(static_cast<int>(ratio)) : QString();
        image.save(folder + "/settings_form" + suffix + ".png");
        const QColor green("#2e8b57");
        const QColor grey("#bbbbbb");
        EXPECT_GT(pssPixelsOf(image, form, *line, green, ratio), 20) << "the text's strokes in the pushed colour";
        EXPECT_EQ(pssPixelsOf(image, form, *line, grey, ratio), 0);

        pushed.color = "not-a-colour";
        form.setNotificationMsg(pushed);
        image = pssGrab(form, ratio);
        image.save(folder + "/settings_form_invalid_colour" + suffix + ".png");
        EXPECT_GT(pssPixelsOf(image, form, *line, grey, ratio), 20) << "an invalid colour gives #BBBBBB";
        EXPECT_EQ(pssPixelsOf(image, form, *line, green, ratio), 0);
        form.hide();
    }
    app.setStyleSheet(QString());
}

}  // namespace
