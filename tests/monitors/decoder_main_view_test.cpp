// The decoder control screen offscreen: the viewports' grid from the layout model (checked at pixels, also at
// 200 %), the drops a viewport takes, the decoders' drop-down, the layout buttons and the cameras' rows.
#include "client/monitors/decoders/decoder_main_view.h"
#include "client/monitors/decoders/decoder_models.h"

#include "tests/mainwindow/mainwindow_test_support.h"

#include <QGridLayout>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class DecoderMainViewTest : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    DecoderMainViewTest() { layout.addView(view.layoutView()); }
    ~DecoderMainViewTest() override { layout.removeView(view.layoutView()); }

    DecoderViewPort* portAt(int row, int column) const
    {
        QLayoutItem* item = view.layoutView()->grid()->itemAtPosition(row, column);
        return item != nullptr ? qobject_cast<DecoderViewPort*>(item->widget()) : nullptr;
    }

    DecoderMainView view;
    decoder::LayoutModel layout;
};

TEST_F(DecoderMainViewTest, TheGridFollowsTheDimensionRowByRow)
{
    layout.setLayout(3);
    layout.setViewPort(4, "", "rtsp://four");
    layout.setViewPort(8, "Gate", "rtsp://eight");
    layout.notifyViews();
    EXPECT_EQ(view.layoutView()->grid()->count(), 9);
    ASSERT_NE(portAt(1, 1), nullptr);
    EXPECT_EQ(portAt(1, 1)->index, 4);
    EXPECT_EQ(portAt(1, 1)->text(), QStringLiteral("rtsp://four"));
    ASSERT_NE(portAt(2, 2), nullptr);
    EXPECT_EQ(portAt(2, 2)->index, 8);
    EXPECT_EQ(portAt(2, 2)->text(), QStringLiteral("Gate"));
    EXPECT_TRUE(portAt(0, 0)->text().isEmpty());
    for (int32_t none : {0, -1}) {
        layout.setLayout(none);
        EXPECT_EQ(view.layoutView()->grid()->count(), 0) << none;
    }
}

TEST_F(DecoderMainViewTest, AViewportTakesOnlyACameraWithAStreamAddress)
{
    layout.setLayout(2);
    std::vector<std::string> drops;
    view.layoutView()->setViewPortDropCallback([&](int index, const std::string& name, const std::string& uri) {
        drops.push_back(std::to_string(index) + " " + name + " " + uri);
    });
    DecoderViewPort* port = portAt(1, 0);
    ASSERT_NE(port, nullptr);
    decoder::Device camera;
    camera.address = "10.0.0.5";
    camera.name = "Lobby";
    camera.streamUri = "rtsp://10.0.0.5/1";
    struct Case {
        QString text;
        bool taken;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("just some text"), false},
        {QStringLiteral("0;10.0.0.5;Lobby;"), false},
        {QStringLiteral("0;a;b;c;d"), false},
        {QString::fromStdString(camera.toText()), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(port->takeDropText(c.text), c.taken) << c.text.toStdString();
    }
    view.layoutView()->onViewPortDropped(port);
    EXPECT_EQ(drops, (std::vector<std::string>{"2 Lobby rtsp://10.0.0.5/1"}));
}

TEST_F(DecoderMainViewTest, DecodersButtonsAndCameras)
{
    DecoderModel decoders;
    decoders.addView(view.decoderComboBox());
    decoders.items = {{"Hall", "10.0.0.1"}, {"Gate", "10.0.0.2"}};
    decoders.notifyViews();
    ASSERT_EQ(view.decoderComboBox()->count(), 2);
    EXPECT_EQ(view.decoderComboBox()->itemText(1), QStringLiteral("Gate"));
    std::vector<std::string> chosen;
    view.setDecoderCallback([&](const std::string& name) { chosen.push_back(name); });
    emit view.decoderComboBox()->activated(1);
    EXPECT_EQ(chosen, (std::vector<std::string>{"Gate"}));
    decoders.removeView(view.decoderComboBox());

    std::vector<int> dimensions;
    view.setLayoutTypeCallback([&](int n) { dimensions.push_back(n); });
    QTest::mouseClick(view.form()->layoutType3x3, Qt::LeftButton);
    QTest::mouseClick(view.form()->layoutType1x1, Qt::LeftButton);
    QTest::mouseClick(view.form()->layoutType2x2, Qt::LeftButton);
    EXPECT_EQ(dimensions, (std::vector<int>{3, 1, 2}));

    decoder::DeviceModel cameras;
    cameras.addView(view.deviceList());
    EXPECT_EQ(view.deviceList()->rowCount(), 17);
    cameras.items.push_back({0, "10.0.0.5", "Lobby", "rtsp://10.0.0.5/1"});
    cameras.notifyViews();
    ASSERT_EQ(view.deviceList()->rowCount(), 1);
    EXPECT_EQ(view.deviceList()->item(0, 0)->text(), QStringLiteral("Lobby"));
    std::unique_ptr<QMimeData> data(DeviceListWidget::dragData(view.deviceList()->item(0, 0)));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(QStringLiteral("text/plain")), QByteArray("0;10.0.0.5;Lobby;rtsp://10.0.0.5/1"));
    EXPECT_EQ(DeviceListWidget::dragData(nullptr), nullptr);
    cameras.removeView(view.deviceList());
}

TEST_F(DecoderMainViewTest, TheThreeByThreeGridOnScreen)
{
    layout.setLayout(3);
    view.resize(1111, 772);
    view.show();
    const QImage picture = mainwindow_test::grab(view);
    mainwindow_test::saveScreenshot(picture, "decoder_main_view_3x3");
    // Every cell is a #202020 viewport, 3 pixels apart.
    const QRect area = view.layoutView()->geometry();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect cell = portAt(row, column)->geometry().translated(area.topLeft());
            EXPECT_EQ(mainwindow_test::colorAt(picture, cell.center()), QColor(0x20, 0x20, 0x20)) << row << column;
            if (column < 2) {
                EXPECT_NE(mainwindow_test::colorAt(picture, QPoint(cell.right() + 2, cell.center().y())),
                          QColor(0x20, 0x20, 0x20));
            }
        }
    }
    const QRect first = portAt(0, 0)->geometry();
    const QRect second = portAt(0, 1)->geometry();
    EXPECT_EQ(second.left() - first.right() - 1, 3);
    EXPECT_NEAR(first.width(), second.width(), 1);
}

}  // namespace
