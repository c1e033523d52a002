// The macro editor rows as the program draws them (the client's style sheet, rows in a row list), kept as
// screenshots under screenshots/vexor_macros/ and checked at their pixels in device pixels, so the same
// checks hold at QT_SCALE_FACTOR=2: each shown list box at its place with the style's face and bevel, the
// places of hidden panes showing the row background, the colour swatch of the chosen colour; and the name a
// screen reader says of the row, which is what the row shows.
#include "client/macros/editors/rows/macro_action_view.h"
#include "client/macros/editors/rows/macro_signal_view.h"
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/action_parameter_configurator.h"
#include "client/macros/parameters/signal_parameter_configurator.h"
#include "client/widgets/helpers/color_conversions.h"
#include "client/widgets/lists/custom_drag_list_widget.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/common/client_style_sheet.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidgetItem>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

QString rowScreenStyleSheet()
{
    return vexor::test::clientStyleSheet();
}

QImage rowScreenshot(QWidget& widget, const QString& name)
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder =
        QDir(QString::fromUtf8(binary != nullptr ? binary : ".")).filePath("screenshots/vexor_macros");
    QDir().mkpath(folder);
    const QPixmap pixmap = widget.grab();
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    image.save(folder + QStringLiteral("/%1_x%2.png").arg(name).arg(static_cast<int>(pixmap.devicePixelRatio())));
    return image;
}

bool rowNear(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of the colour inside the rectangle (logical pixels of top) of the screenshot.
int rowCountPixels(const QImage& shot, const QWidget& top, const QRect& logical, const QColor& colour)
{
    const qreal ratio = static_cast<qreal>(shot.width()) / top.width();
    const QRect area(static_cast<int>(logical.x() * ratio), static_cast<int>(logical.y() * ratio),
                     static_cast<int>(logical.width() * ratio), static_cast<int>(logical.height() * ratio));
    int count = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x) {
            count += rowNear(shot.pixelColor(x, y), colour) ? 1 : 0;
        }
    }
    return count;
}

QColor rowPixel(const QImage& shot, const QWidget& top, QPointF logical)
{
    const qreal ratio = static_cast<qreal>(shot.width()) / top.width();
    return shot.pixelColor(static_cast<int>(logical.x() * ratio), static_cast<int>(logical.y() * ratio));
}

const QColor kRowFace(0x30, 0x30, 0x30);
const QColor kRowBevelDark(0x26, 0x26, 0x26);
const QColor kRowBevelLight(0x74, 0x74, 0x74);

MacroDevice rowScreenDevice(int id, const std::string& name)
{
    MacroDevice device;
    device.serverId = "5";
    device.deviceId = id;
    device.name = name;
    device.location = "Hall";
    device.type = "Camera";
    return device;
}

class MacroRowScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        previousStyle_ = qApp->styleSheet();
        qApp->setStyleSheet(rowScreenStyleSheet());
        ASSERT_FALSE(qApp->styleSheet().isEmpty());
        list.resize(1880, 80);
    }
    void TearDown() override { qApp->setStyleSheet(previousStyle_); }

    // Shows the row as the list controllers do and waits until it is laid out.
    void place(QCustomListWidgetItem* row)
    {
        auto* item = new QCustomDragListWidgetItem();
        item->setSizeHint(QSize(1844, 52));
        list.addItem(item);
        list.setItemWidget(item, row);
        list.show();
        // The focused list box is drawn in its focus colours: the focus stays on the list.
        list.setFocus();
        QApplication::processEvents();
    }

    // Each list box: its face inside, the dark bevel on top and the light one at the bottom, in place
    // within the row and left to right in form order.
    void checkShownCombos(const QImage& shot, QWidget& row, const std::vector<const char*>& names)
    {
        int previousRight = -1;
        for (const char* name : names) {
            SCOPED_TRACE(name);
            auto* combo = row.findChild<QComboBox*>(name);
            ASSERT_NE(combo, nullptr);
            ASSERT_TRUE(combo->isVisible());
            const QRect box(combo->mapTo(&list, QPoint(0, 0)), combo->size());
            EXPECT_GT(box.left(), previousRight);
            previousRight = box.right();
            EXPECT_TRUE(QRect(row.mapTo(&list, QPoint(0, 0)), row.size()).contains(box));
            EXPECT_TRUE(rowNear(rowPixel(shot, list, QPointF(box.left() + 3.5, box.center().y() + 0.5)), kRowFace));
            EXPECT_TRUE(rowNear(rowPixel(shot, list, QPointF(box.center().x(), box.top() + 0.25)), kRowBevelDark));
            EXPECT_TRUE(rowNear(rowPixel(shot, list, QPointF(box.center().x(), box.bottom() + 0.75)), kRowBevelLight));
        }
    }

    // What a screen reader says of the list's first row: the row's name, which is what the row shows.
    QString spokenRow()
    {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&list);
        QAccessibleInterface* cell = table != nullptr && table->childCount() > 0 ? table->child(0) : nullptr;
        return cell != nullptr ? cell->text(QAccessible::Name) : QStringLiteral("(no row)");
    }

    // Right of the last shown pane the row shows its background only: no list box is drawn there.
    void checkRowEnd(const QImage& shot, QWidget& row, const char* lastShown)
    {
        QWidget* last = row.findChild<QWidget*>(lastShown);
        ASSERT_NE(last, nullptr);
        const int from = last->mapTo(&list, QPoint(last->width(), 0)).x() + 2;
        const QRect rest(from, row.mapTo(&list, QPoint(0, 0)).y(), 300, row.height());
        EXPECT_EQ(rowCountPixels(shot, list, rest, kRowBevelLight), 0);
        EXPECT_GT(rowCountPixels(shot, list, rest, kRowFace), rest.width() * rest.height() * 9 / 10);
    }

    // Made before the list: widgets need the application.
    QApplication& application = client_macros_test::app();
    QCustomListWidget list;
    MacroActionModelWrapper actionWrapper;
    MacroSignalModelWrapper signalWrapper;
    ActionParameterConfigurator actionConfigurator;
    SignalParameterConfigurator signalConfigurator;

private:
    QString previousStyle_;
};

}  // namespace

TEST_F(MacroRowScreens, ActionRowGoToPreset)
{
    actionConfigurator.editors["GoToPreset"] = [](MacroParameterModel& model) {
        model.items = {{"North", "", false}, {"East", "", false}, {"South", "", false}};
    };
    auto* row = new MacroActionView(1);
    row->parameterConfigurator = &actionConfigurator;
    row->reset();
    actionWrapper.cameras.items = {rowScreenDevice(9, "Dome"), rowScreenDevice(5, "Gate cam")};
    actionWrapper.addView(row);
    actionWrapper.action.sourceType = 1;
    actionWrapper.action.name = "GoToPreset";
    actionWrapper.action.setParameter("deviceid", "9", "string");
    actionWrapper.action.setParameter("serverid", "5", "string");
    actionWrapper.action.setParameter("value", "2", "string");
    actionWrapper.notifyViews();
    place(row);
    const QImage shot = rowScreenshot(list, "action_row_go_to_preset");
    ASSERT_EQ(row->parameterText(), "East");
    checkShownCombos(
        shot, *row,
        {"cbActionSourceType", "cbActionLocations", "cbActionDevices", "cbActions", "cbActionParameterList"});
    checkRowEnd(shot, *row, "paParameter");
    // A screen reader names the row by what it shows, and follows the operator's choice.
    EXPECT_EQ(spokenRow().toStdString(), "Camera, All locations, Dome, Go to preset, East");
    row->parameterCombo()->setCurrentIndex(row->parameterCombo()->findText("South"));
    EXPECT_EQ(spokenRow().toStdString(), "Camera, All locations, Dome, Go to preset, South");
    actionWrapper.removeView(row);
}

TEST_F(MacroRowScreens, ActionRowCustomColour)
{
    const QColor chosen(0x12, 0xa4, 0x56);
    auto* row = new MacroActionView(1);
    row->parameterConfigurator = &actionConfigurator;
    row->reset();
    actionWrapper.cameras.items = {rowScreenDevice(5, "Gate cam")};
    actionWrapper.addView(row);
    actionWrapper.action.sourceType = 1;
    actionWrapper.action.name = "SetOSDColor";
    actionWrapper.action.setParameter("value", colorToHexString(chosen), "string");
    actionWrapper.notifyViews();
    place(row);
    const QImage shot = rowScreenshot(list, "action_row_custom_colour");
    QComboBox* colours = row->parameterCombo();
    ASSERT_EQ(colours->currentText(), "Custom color");
    checkShownCombos(
        shot, *row,
        {"cbActionSourceType", "cbActionLocations", "cbActionDevices", "cbActions", "cbActionParameterList"});
    // The 16 x 16 swatch inside the list box shows the chosen colour.
    const QRect box(colours->mapTo(&list, QPoint(0, 0)), colours->size());
    const qreal ratio = static_cast<qreal>(shot.width()) / list.width();
    EXPECT_GE(rowCountPixels(shot, list, box, chosen), static_cast<int>(14 * 14 * ratio * ratio));
    checkRowEnd(shot, *row, "paParameter");
    EXPECT_EQ(spokenRow().toStdString(), "Camera, All locations, Gate cam, Set OSD color, Custom color");
    actionWrapper.removeView(row);
}

TEST_F(MacroRowScreens, SignalRowOnAnyDevice)
{
    auto* row = new MacroSignalView(1);
    row->parameterConfigurator = &signalConfigurator;
    row->reset();
    signalWrapper.cameras.items = {rowScreenDevice(5, "Gate cam")};
    signalWrapper.addView(row);
    signalWrapper.signal.sourceType = 1;
    signalWrapper.signal.name = "Motion";
    signalWrapper.notifyViews();
    place(row);
    const QImage shot = rowScreenshot(list, "signal_row_any_device");
    ASSERT_EQ(row->selectedDevice()->deviceId, 134217731);
    checkShownCombos(shot, *row, {"cbSignalSourceType", "cbSignalLocations", "cbSignalDevices", "cbSignals"});
    // "Motion" takes a number: its line edit is the last pane shown.
    checkRowEnd(shot, *row, "paSignalParameter");
    // The empty number field says nothing; the hidden panes say nothing either.
    EXPECT_EQ(spokenRow().toStdString(), "Camera, All locations, Any Device, Motion");
    // The row filled again for another device (its lists filled with their signals blocked) is named anew.
    signalWrapper.signal.setParameter("deviceid", "5", "string");
    signalWrapper.signal.setParameter("serverid", "5", "string");
    signalWrapper.notifyViews();
    ASSERT_EQ(row->selectedDevice()->deviceId, 5);
    EXPECT_EQ(spokenRow().toStdString(), "Camera, All locations, Gate cam, Motion");
    signalWrapper.removeView(row);
}
