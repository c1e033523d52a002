#include "client/widgets/views/resource_delegate.h"
#include "client/widgets/views/resource_list_view.h"

#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolTip>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>

namespace {

const QColor kHighlight(0xC2, 0xCD, 0x23);
const QColor kErrorText(0x60, 0x60, 0x60);
const QColor kBackground(Qt::white);

bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class ResourceDelegateTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    ResourceDelegateTest()
    {
        model_.setHorizontalHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("image"), QStringLiteral("image_hover"), QStringLiteral("status"),
             QStringLiteral("statusCode"), QStringLiteral("model"), QStringLiteral("address")});
        model_.appendRow({new QStandardItem(QStringLiteral("Lobby")), new QStandardItem, new QStandardItem,
                          new QStandardItem, new QStandardItem, new QStandardItem, new QStandardItem});
        palette_.setColor(QPalette::Text, QColor(0, 0, 160));  // no grey, even where text is smoothed
    }

    void set(const char* column, const QVariant& value)
    {
        const int c = [&] {
            for (int i = 0; i < model_.columnCount(); ++i) {
                if (model_.headerData(i, Qt::Horizontal).toString() == QLatin1String(column)) {
                    return i;
                }
            }
            return -1;
        }();
        ASSERT_GE(c, 0) << column;
        model_.setData(model_.index(0, c), value, Qt::DisplayRole);
    }

    // Paints row 0 into a white 248 x 50 picture with the given state.
    QImage paintRow(QStyle::State state = QStyle::State_Enabled | QStyle::State_Active, const QWidget* widget = nullptr)
    {
        QImage picture(248, 50, QImage::Format_ARGB32);
        picture.fill(kBackground);
        QPainter painter(&picture);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 248, 50);
        option.state = state;
        option.palette = palette_;
        option.widget = widget;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        delegate_.paint(&painter, option, model_.index(0, 0));
        return picture;
    }

    // The rows (y) holding pixels that pass the test, within the text column.
    static std::set<int> textRows(const QImage& picture, const std::function<bool(QColor)>& test)
    {
        std::set<int> ys;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 69; x < 227; ++x) {
                if (test(picture.pixelColor(x, y))) {
                    ys.insert(y);
                }
            }
        }
        return ys;
    }

    QStandardItemModel model_;
    QPalette palette_;
    ryx::view::ResourceDelegate delegate_;
};

bool dark(QColor c)
{
    return c.lightness() < 128;
}

}  // namespace

TEST_F(ResourceDelegateTest, ImageAreaIs50By30AtTenPixelsInAndTextLinesSitWhereTheyShould)
{
    EXPECT_EQ(delegate_.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(248, 50));
    delegate_.imageColumn = QStringLiteral("image");
    delegate_.detailColumns = QStringList{QStringLiteral("model")};
    set("image", widgets_test::encodeImage(widgets_test::solidImage(100, 60, Qt::red)));
    set("model", QStringLiteral("PTZ dome"));
    QImage picture = paintRow();
    EXPECT_EQ(picture.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(59, 39), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(9, 10), kBackground);
    EXPECT_EQ(picture.pixelColor(10, 9), kBackground);
    EXPECT_EQ(picture.pixelColor(60, 39), kBackground);
    EXPECT_EQ(picture.pixelColor(59, 40), kBackground);
    // Title from y 11 to 24, detail from 27 to 40 (text in the palette's text colour).
    const std::set<int> ys = textRows(picture, dark);
    ASSERT_FALSE(ys.empty());
    EXPECT_GE(*ys.begin(), 11);
    EXPECT_LE(*ys.rbegin(), 40);
    EXPECT_TRUE(ys.count(11) + ys.count(12) + ys.count(13) + ys.count(14) + ys.count(15) + ys.count(16) > 0);
    EXPECT_TRUE(ys.count(27) + ys.count(28) + ys.count(29) + ys.count(30) + ys.count(31) + ys.count(32) > 0);

    // Without detail columns the title line alone runs from 19 to 32.
    delegate_.detailColumns.clear();
    picture = paintRow();
    const std::set<int> titleOnly = textRows(picture, dark);
    ASSERT_FALSE(titleOnly.empty());
    EXPECT_GE(*titleOnly.begin(), 19);
    EXPECT_LE(*titleOnly.rbegin(), 32);
}

TEST_F(ResourceDelegateTest, ImageIsCutToTheAreasShapeNotSquashed)
{
    delegate_.imageColumn = QStringLiteral("image");
    // 200 x 100: the sides beyond the middle 166 x 100 are cut.
    QImage wide = widgets_test::solidImage(200, 100, Qt::red);
    QPainter(&wide).fillRect(0, 0, 16, 100, Qt::blue);
    QPainter(&wide).fillRect(184, 0, 16, 100, Qt::blue);
    set("image", widgets_test::encodeImage(wide));
    QImage picture = paintRow();
    for (int x = 10; x < 60; ++x) {
        ASSERT_TRUE(near(picture.pixelColor(x, 25), Qt::red, 40)) << x;
    }
    // 100 x 200: top and bottom are cut (the middle 100 x 60 shows).
    QImage tall = widgets_test::solidImage(100, 200, Qt::red);
    QPainter(&tall).fillRect(0, 0, 100, 69, Qt::blue);
    QPainter(&tall).fillRect(0, 131, 100, 69, Qt::blue);
    set("image", widgets_test::encodeImage(tall));
    picture = paintRow();
    for (int y = 10; y < 40; ++y) {
        ASSERT_TRUE(near(picture.pixelColor(35, y), Qt::red, 40)) << y;
    }
}

TEST_F(ResourceDelegateTest, HighlightedRowPrefersTheHoverImageAndCanFrameIt)
{
    delegate_.imageColumn = QStringLiteral("image");
    delegate_.frameHighlighted = true;
    set("image", widgets_test::encodeImage(widgets_test::solidImage(50, 30, Qt::red)));
    set("image_hover", widgets_test::encodeImage(widgets_test::solidImage(50, 30, Qt::blue)));
    EXPECT_EQ(paintRow().pixelColor(35, 25), QColor(Qt::red));
    const QImage hovered = paintRow(QStyle::State_Enabled | QStyle::State_MouseOver);
    EXPECT_EQ(hovered.pixelColor(35, 25), QColor(Qt::blue));
    EXPECT_EQ(hovered.pixelColor(10, 10), kHighlight);  // the frame in the highlight pen
    set("image_hover", QByteArray("not an image"));
    EXPECT_EQ(paintRow(QStyle::State_Enabled | QStyle::State_Selected).pixelColor(35, 25), QColor(Qt::red));
}

TEST_F(ResourceDelegateTest, RowWithoutImageAsksForOneOnEveryRepaint)
{
    delegate_.imageColumn = QStringLiteral("image");
    QSignalSpy requests(&delegate_, &ryx::view::ResourceDelegate::onRequestImage);
    paintRow();
    paintRow();
    ASSERT_EQ(requests.count(), 2);
    EXPECT_EQ(requests[0][0].value<QModelIndex>(), model_.index(0, 0));
    EXPECT_EQ(requests[0][1].toSize(), QSize(50, 30));
    set("image", widgets_test::encodeImage(widgets_test::solidImage(50, 30, Qt::red)));
    paintRow();
    EXPECT_EQ(requests.count(), 2);
    delegate_.imageColumn.clear();
    set("image", QVariant());
    paintRow();
    EXPECT_EQ(requests.count(), 2);  // rows without image column ask for nothing
}

TEST_F(ResourceDelegateTest, StatusIconTakesTheCheckedAndErrorSuffixes)
{
    widgets_test::IconFolder icons;
    icons.add(QStringLiteral("ServerIcon.png"), Qt::red);
    icons.add(QStringLiteral("ServerIcon_checked.png"), Qt::green);
    icons.add(QStringLiteral("ServerIcon_error.png"), Qt::blue);
    delegate_.statusIcon = icons.path() + QStringLiteral("ServerIcon.png");
    const QPoint iconCentre(10 + 13 + 12, 10 + 3 + 12);
    const QStyle::State hovered = QStyle::State_Enabled | QStyle::State_MouseOver;
    EXPECT_EQ(paintRow().pixelColor(iconCentre), QColor(Qt::red));
    EXPECT_EQ(paintRow(hovered).pixelColor(iconCentre), QColor(Qt::green));
    EXPECT_EQ(delegate_.statusIconFile(true, false), icons.path() + QStringLiteral("ServerIcon_checked.png"));
    set("statusCode", -1);
    EXPECT_EQ(paintRow().pixelColor(iconCentre), QColor(Qt::blue));
    EXPECT_EQ(paintRow(hovered).pixelColor(iconCentre), QColor(Qt::blue));
    // The icon is 24 x 24, centred in the image area.
    const QImage picture = paintRow();
    EXPECT_EQ(picture.pixelColor(23, 13), QColor(Qt::blue));
    EXPECT_EQ(picture.pixelColor(46, 36), QColor(Qt::blue));
    EXPECT_EQ(picture.pixelColor(22, 13), kBackground);
    EXPECT_EQ(picture.pixelColor(47, 36), kBackground);
    // A name without "." is used as it is.
    delegate_.statusIcon = QStringLiteral(":/TopMenu/Monitor");
    EXPECT_EQ(delegate_.statusIconFile(true, true), QStringLiteral(":/TopMenu/Monitor"));
}

TEST_F(ResourceDelegateTest, ListViewRowsUseTheViewsIconWithCheckedForHighlightedRows)
{
    widgets_test::IconFolder icons;
    icons.add(QStringLiteral("Camera.png"), Qt::red);
    icons.add(QStringLiteral("CameraChecked.png"), Qt::green);
    ryx::view::ListView view;
    view.iconFolder = icons.path();
    view.iconName = QStringLiteral("Camera");
    view.iconSuffix = QStringLiteral(".png");
    delegate_.statusIcon = QStringLiteral("unused.png");
    const QPoint iconCentre(35, 25);
    EXPECT_EQ(paintRow(QStyle::State_Enabled, &view).pixelColor(iconCentre), QColor(Qt::red));
    EXPECT_EQ(paintRow(QStyle::State_Enabled | QStyle::State_Selected, &view).pixelColor(iconCentre),
              QColor(Qt::green));
}

// A row icon's file is read once for all the rows a delegate paints, not again for each row at each paint:
// with the file gone the rows still show it, and another view's icon is read when first needed.
TEST_F(ResourceDelegateTest, EachRowIconFileIsReadOnceForAllRows)
{
    widgets_test::IconFolder icons;
    icons.add(QStringLiteral("Camera.png"), Qt::red);
    icons.add(QStringLiteral("Monitor.png"), Qt::blue);
    ryx::view::ListView view;
    view.iconFolder = icons.path();
    view.iconName = QStringLiteral("Camera");
    view.iconSuffix = QStringLiteral(".png");
    const QPoint iconCentre(35, 25);
    ASSERT_EQ(paintRow(QStyle::State_Enabled, &view).pixelColor(iconCentre), QColor(Qt::red));
    ASSERT_TRUE(QFile::remove(icons.path() + QStringLiteral("Camera.png")));
    EXPECT_EQ(paintRow(QStyle::State_Enabled, &view).pixelColor(iconCentre), QColor(Qt::red));
    view.iconName = QStringLiteral("Monitor");
    EXPECT_EQ(paintRow(QStyle::State_Enabled, &view).pixelColor(iconCentre), QColor(Qt::blue));
}

TEST_F(ResourceDelegateTest, DetailLineJoinsNonEmptyValuesWithTheSeparator)
{
    delegate_.detailColumns = QStringList{QStringLiteral("model"), QStringLiteral("status"), QStringLiteral("address")};
    delegate_.separator = QStringLiteral("|");
    set("model", QStringLiteral("A"));
    set("address", QStringLiteral("B"));
    EXPECT_EQ(delegate_.detailText(model_.index(0, 0)), QStringLiteral("A | B"));
    set("model", QString());
    set("address", QString());
    EXPECT_EQ(delegate_.detailText(model_.index(0, 0)), QStringLiteral("-"));
    delegate_.detailColumns = QStringList{QStringLiteral("missing column")};
    EXPECT_EQ(delegate_.detailText(model_.index(0, 0)), QStringLiteral("-"));
}

TEST_F(ResourceDelegateTest, ErrorRowsGetTheMarkAndGreyTextNormalOnesNeither)
{
    delegate_.showStatus = true;
    delegate_.detailColumns = QStringList{QStringLiteral("model")};
    set("model", QStringLiteral("Entrance"));
    ASSERT_EQ(delegate_.errorImage.size(), QSize(3, 11));
    const QColor mark = delegate_.errorImage.pixelColor(1, 1);
    for (const char* status : {"", "CameraNormal"}) {
        set("status", QString::fromLatin1(status));
        const QImage picture = paintRow();
        EXPECT_NE(picture.pixelColor(234, 16), mark) << status;
        EXPECT_TRUE(textRows(picture, [](QColor c) { return near(c, kErrorText, 4); }).empty()) << status;
    }
    set("status", QStringLiteral("ConnectionLost"));
    QImage picture = paintRow();
    EXPECT_EQ(picture.pixelColor(234, 16), mark);  // top-left corner at (248 - 15, 15)
    EXPECT_NE(picture.pixelColor(232, 16), mark);
    EXPECT_FALSE(textRows(picture, [](QColor c) { return near(c, kErrorText, 4); }).empty());
    // Highlighted error rows use the highlight colour.
    picture = paintRow(QStyle::State_Enabled | QStyle::State_MouseOver);
    EXPECT_FALSE(textRows(picture, [](QColor c) { return near(c, kHighlight, 4); }).empty());
    EXPECT_TRUE(textRows(picture, [](QColor c) { return near(c, kErrorText, 4); }).empty());
    // Without showStatus nothing is marked.
    delegate_.showStatus = false;
    EXPECT_NE(paintRow().pixelColor(234, 16), mark);
}

TEST_F(ResourceDelegateTest, ToolTipExplainsTheStatusOnlyNearTheRightEdgeAsPlainText)
{
    QWidget host;
    host.resize(248, 50);
    host.move(0, 0);
    host.show();
    QApplication::processEvents();
    delegate_.showStatus = true;
    set("status", QStringLiteral("<b>NoVideo</b>"));

    QCursor::setPos(host.mapToGlobal(QPoint(200, 20)));
    paintRow(QStyle::State_Enabled, &host);
    EXPECT_FALSE(QToolTip::isVisible());

    QCursor::setPos(host.mapToGlobal(QPoint(240, 20)));
    paintRow(QStyle::State_Enabled, &host);
    ASSERT_TRUE(QToolTip::isVisible());
    // Shown as text: the markup's characters are escaped, not interpreted.
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;NoVideo&lt;/b&gt;")))
        << QToolTip::text().toStdString();

    // A normal row hides it (Qt lets a tool tip go after a short delay).
    set("status", QStringLiteral("CameraNormal"));
    paintRow(QStyle::State_Enabled, &host);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}

TEST_F(ResourceDelegateTest, ScreenshotOfAResourceListWithNormalHoveredSelectedAndErrorRows)
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("model"), QStringLiteral("address"),
                                     QStringLiteral("status"), QStringLiteral("thumbnail")});
    const char* names[] = {"Lobby", "Entrance north", "Parking deck", "Loading bay"};
    const char* statuses[] = {"CameraNormal", "CameraNormal", "CameraNormal", "ConnectionLost"};
    const QColor pictures[] = {QColor(0x33, 0x66, 0x99), QColor(0x99, 0x66, 0x33), QColor(0x33, 0x99, 0x66),
                               QColor(0x66, 0x33, 0x99)};
    for (int i = 0; i < 4; ++i) {
        auto* thumbnail = new QStandardItem;
        thumbnail->setData(widgets_test::encodeImage(widgets_test::solidImage(160, 90, pictures[i])), Qt::DisplayRole);
        model.appendRow({new QStandardItem(QString::fromLatin1(names[i])), new QStandardItem(QStringLiteral("Dome")),
                         new QStandardItem(QStringLiteral("10.0.0.%1").arg(i + 10)),
                         new QStandardItem(QString::fromLatin1(statuses[i])), thumbnail});
    }
    ryx::view::ListView view;
    view.setStyleSheet(QStringLiteral("QListView { background-color: #2b2b2b; color: #e0e0e0; }"));
    view.setFrameShape(QFrame::NoFrame);
    view.setModel(&model);
    delegate_.imageColumn = QStringLiteral("thumbnail");
    delegate_.detailColumns = QStringList{QStringLiteral("model"), QStringLiteral("address")};
    delegate_.separator = QStringLiteral("|");
    delegate_.showStatus = true;
    delegate_.frameHighlighted = true;
    view.setItemDelegate(&delegate_);
    view.viewport()->setAttribute(Qt::WA_Hover);
    view.resize(248, 200);
    view.show();
    QApplication::processEvents();
    view.selectionModel()->select(model.index(2, 0), QItemSelectionModel::ClearAndSelect);
    widgets_test::move(view.viewport(), QPoint(120, 75));  // over row 1
    QApplication::processEvents();
    const QImage shot = view.grab().toImage();
    EXPECT_FALSE(widgets_test::saveScreenshot(shot, "resource_list").empty());

    // Normal row: its picture, no frame. Hovered and selected rows: the green frame around the picture.
    EXPECT_EQ(shot.pixelColor(35, 25), pictures[0]);
    EXPECT_NE(shot.pixelColor(10, 10), kHighlight);
    EXPECT_EQ(shot.pixelColor(10, 60), kHighlight);
    EXPECT_EQ(shot.pixelColor(10, 110), kHighlight);
    // Error row: the mark at the right edge.
    EXPECT_EQ(shot.pixelColor(234, 166), delegate_.errorImage.pixelColor(1, 1));
    EXPECT_NE(shot.pixelColor(234, 16), delegate_.errorImage.pixelColor(1, 1));
}
