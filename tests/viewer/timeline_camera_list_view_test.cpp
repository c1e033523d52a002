// The camera list drawn and used: stripes over the shown rows only, the open row, the display toggles with
// their tooltips and clicks, the information icon's text, the loader that runs only while a row loads.
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QToolTip>
#include <QTranslator>

#include <gtest/gtest.h>

#include "tests/viewer/timeline_test_panel.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using namespace timeline_test;

const QColor kListBackground(0x30, 0x30, 0x30);
const QColor kListTopLine[2] = {QColor(0x3D, 0x3D, 0x3D), QColor(0x3B, 0x3B, 0x3B)};
const QColor kListFill[2] = {QColor(0x30, 0x30, 0x30), QColor(0x34, 0x34, 0x34)};
const QColor kListBottomLine[2] = {QColor(0x2C, 0x2C, 0x2C), QColor(0x2A, 0x2A, 0x2A)};
const QColor kListExpander(0x77, 0x77, 0x77);

constexpr uint64_t kListServer = 7;
constexpr int kListWidth = 199;

class TimelineCameraList : public ::testing::Test {
protected:
    TimelineCameraList()
    {
        panel.state.rangeStart = kJan15;
        panel.state.rangeEnd = kJan15 + 1;
        panel.addCamera(kListServer, 1, "Entrance", kJan15);
        panel.addCamera(kListServer, 2, "Parking", kJan15);
        panel.addCamera(kListServer, 3, "Lobby", kJan15);
    }
    ~TimelineCameraList() override
    {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        while (QGuiApplication::overrideCursor() != nullptr) {
            QGuiApplication::restoreOverrideCursor();
        }
    }

    QWidget* label() const { return panel.list->findChild<QWidget*>(QStringLiteral("laCameraList")); }
    QImage paint() { return panel.grab(label()); }
    // A press and a release in one place with the pointer there, as the window system delivers a click.
    void click(QPoint at)
    {
        QCursor::setPos(label()->mapToGlobal(at));
        // The window system's notices of the pointer's move come first.
        QCoreApplication::processEvents();
        widgets_test::press(label(), at);
        widgets_test::release(label(), at);
    }
    // The tooltip shown after the pointer moved there; "" once a hidden one is gone.
    QString hoverText(QPoint at)
    {
        // A tip closed by a press is deleted later: gone first, as the event loop would have it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        widgets_test::move(label(), at);
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible() || QToolTip::text().size() > 0; }, 5000)) {
            return QStringLiteral("(still hiding)");
        }
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    TimelineTestPanel panel;
};

TEST_F(TimelineCameraList, StripesRunOverTheShownRowsOnly)
{
    // The filter is sought in both search texts: Entrance by its second text, Lobby by its name; Parking hidden.
    panel.state.cameras[0].secondSearchText = "entrance hall lobby";
    panel.state.cameraFilter = "lobby";
    panel.makeList(kListWidth, 200);
    const QImage pixels = paint();
    QWidget* surface = label();

    for (int row = 0; row < 2; ++row) {
        const int top = row * 30;
        EXPECT_EQ(probe(pixels, surface, 5, top), kListTopLine[row]) << row;
        EXPECT_EQ(probe(pixels, surface, 5, top + 25), kListFill[row]) << row;
        EXPECT_EQ(probe(pixels, surface, 5, top + 29), kListBottomLine[row]) << row;
        // The closed expander points right.
        EXPECT_EQ(probe(pixels, surface, 11, top + 14), kListExpander) << row;
        EXPECT_EQ(probe(pixels, surface, 18, top + 10), kListFill[row]) << row;
    }
    // No third row; the last column is never part of a row.
    EXPECT_EQ(probe(pixels, surface, 5, 65), kListBackground);
    EXPECT_EQ(probe(pixels, surface, kListWidth - 1, 15), kListBackground);
    // The toggles of the shown rows name their cameras.
    ASSERT_EQ(panel.list->toggleRegions().size(), 8u);
    EXPECT_EQ(panel.list->toggleRegions()[4].deviceId, 3);
}

TEST_F(TimelineCameraList, ClickingARowOpensItAloneAndClickingItAgainClosesIt)
{
    panel.makeList(kListWidth, 300);
    paint();
    click(QPoint(60, 45));  // the second row
    EXPECT_TRUE(panel.state.cameras[1].showThumbnails);
    EXPECT_FALSE(panel.state.cameras[0].showThumbnails);
    ASSERT_EQ(panel.camerasSelected.size(), 1u);
    EXPECT_EQ(panel.camerasSelected.back(), std::make_pair(kListServer, 2));
    EXPECT_EQ(panel.refreshes, 1);

    // Open, the row is 120 high with the expander pointing down; the next row starts at 150.
    panel.state.cameras[2].loading = true;
    panel.list->setLoading(true);
    const QImage pixels = paint();
    saveViewerScreenshot(pixels, "camera_list_open_and_loading");
    EXPECT_EQ(probe(pixels, label(), 15, 30 + 11), kListExpander);
    EXPECT_EQ(probe(pixels, label(), 5, 30 + 100), kListFill[1]);
    EXPECT_EQ(probe(pixels, label(), 5, 150), kListTopLine[0]);

    click(QPoint(60, 100));  // the open row again
    EXPECT_FALSE(panel.state.cameras[1].showThumbnails);
    EXPECT_EQ(panel.camerasSelected.size(), 2u);
    // Below the last row nothing is selected.
    click(QPoint(60, 250));
    EXPECT_EQ(panel.camerasSelected.size(), 2u);
}

TEST_F(TimelineCameraList, AToggleSaysWhatAClickDoesAndTheClickDoesIt)
{
    panel.makeList(kListWidth, 200);
    paint();
    const QPoint audio(kListWidth - 36, 30 + 14);  // the second row's audio toggle
    EXPECT_EQ(hoverText(audio), QStringLiteral("Enable audio display"));
    EXPECT_EQ(hoverText(QPoint(kListWidth - 60, 14)), QStringLiteral("Disable motion display"));

    click(audio);
    EXPECT_TRUE(panel.state.cameras[1].kindShown["audio"]);
    EXPECT_FALSE(panel.state.cameras[1].showThumbnails) << "a toggle does not open its row";
    EXPECT_EQ(panel.displayChanges, 1);
    EXPECT_TRUE(panel.camerasSelected.empty());
    paint();
    EXPECT_EQ(hoverText(audio), QStringLiteral("Disable audio display"));

    // Away from every region the tooltip goes.
    widgets_test::move(label(), QPoint(60, 14));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}

TEST_F(TimelineCameraList, TheToggleTextsComeFromTheCatalogue)
{
    QTranslator catalogue;
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    ASSERT_TRUE(catalogue.load(QString::fromUtf8(binaryDir ? binaryDir : ".") +
                               QStringLiteral("/tests/translations/timeline_test_de.qm")));
    QCoreApplication::installTranslator(&catalogue);
    panel.makeList(kListWidth, 200);
    paint();
    EXPECT_EQ(hoverText(QPoint(kListWidth - 36, 14)), QStringLiteral("Anzeige audio einschalten"));
    QCoreApplication::removeTranslator(&catalogue);
}

TEST_F(TimelineCameraList, TheInformationIconTellsFromWhenShownKindsHaveData)
{
    TimelineCameraRow& row = panel.state.cameras[0];
    row.firstRecordingDateTime = kova::TDateTime(kJan15);
    row.firstMotionDateTime = kova::TDateTime(kJan15 + 4);
    row.firstAudioDateTime = kova::TDateTime(kJan15 + 6);  // audio is hidden
    panel.state.cameras[1].firstMotionDateTime = kova::TDateTime(0.0);  // never a line
    panel.makeList(kListWidth, 200);
    paint();
    ASSERT_EQ(panel.list->infoRegions().size(), 1u);
    const QString expected = QStringLiteral("No motion graphical data available before ") +
                             QString::fromStdString(kova::TDateTime(kJan15 + 4).toString(2));
    EXPECT_EQ(panel.list->infoRegions()[0].text, expected);
    EXPECT_EQ(hoverText(QPoint(kListWidth - 12, 14)), expected);

    row.kindShown["motion"] = false;
    paint();
    EXPECT_TRUE(panel.list->infoRegions().empty());
}

TEST_F(TimelineCameraList, TheLoaderRunsOnlyWhileARowLoads)
{
    panel.makeList(kListWidth, 200);
    EXPECT_FALSE(panel.list->loaderRunning());
    panel.list->setLoading(true);
    EXPECT_TRUE(panel.list->loaderRunning());
    panel.list->setLoading(true);
    EXPECT_TRUE(panel.list->loaderRunning());
    panel.list->setLoading(false);
    EXPECT_FALSE(panel.list->loaderRunning());
}

TEST_F(TimelineCameraList, TheWheelScrollsThroughThePanelOnlyWhileItsBarIsShown)
{
    panel.makeList(kListWidth, 200);
    widgets_test::wheel(label(), QPoint(50, 50), QPoint(0, -120));
    EXPECT_EQ(panel.scrollValue, 0);
    panel.scrollMaximum = 300;
    widgets_test::wheel(label(), QPoint(50, 50), QPoint(0, -120));
    EXPECT_EQ(panel.scrollValue, 120);
    widgets_test::wheel(label(), QPoint(50, 50), QPoint(0, 240));
    EXPECT_EQ(panel.scrollValue, 0);
}

}  // namespace
