// The tile painter of the edge-recording grid, painted into pictures at device-pixel ratios 1 and 2 and
// checked at the places the tile's geometry gives: border, inner field, selection box, picture frame, the
// greyed camera picture, "No image preview", the state text and the button label; and its live button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

#include "client/edge/models/edge_list_model.h"
#include "client/edge/tiles/edge_recording_delegate.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using edge_recording::EdgeRecordingDelegate;
using edge_recording::ListModel;
using kova::edge_recordings_scheme::EdgeRecordings;
using kova::edge_recordings_scheme::Recording;

// The three times differ on purpose for the checks below: a picture request carrying 08:05:00 can
// only have taken eventtime, not start or end. The id 12 comes back in the image request and in
// the button callbacks.
Recording tileRecording(const std::string& syncstate, bool selected = false, int progress = 0)
{
    Recording r;
    r.id = 12;
    r.deviceid = 5;
    r.serverid = 7;
    r.syncstate = syncstate;
    r.progress = progress;
    r.start = "2024-01-15 08:00:00";
    r.end = "2024-01-15 08:10:00";
    r.eventtime = "2024-01-15 08:05:00";
    r.selected = selected;
    return r;
}

struct TileColour {
    int r;
    int g;
    int b;
};

// Compares channel by channel with the tolerance included, so 68 at the default of 3 accepts 65 to
// 71. Alpha is not looked at.
bool tileColourNear(const QColor& c, TileColour want, int tolerance = 3)
{
    return std::abs(c.red() - want.r) <= tolerance && std::abs(c.green() - want.g) <= tolerance &&
           std::abs(c.blue() - want.b) <= tolerance;
}

class EdgeRecordingDelegateTiles : public ::testing::TestWithParam<qreal>, public widgets_test::WithApp {
protected:
    // The tile of the recording painted alone at the parameter's ratio; pixels are read in tile coordinates.
    QImage paint(const Recording& recording, QStyle::State extra = QStyle::State_None)
    {
        // Several tests paint more than once with the same model; emptying it first keeps the new
        // recording at row 0, the row painted below.
        model.clear();
        EdgeRecordings envelope;
        envelope.recordings = {recording};
        model.onAddMultiple(envelope);
        const qreal ratio = GetParam();
        // At ratio 2 the image has 520 x 542 device pixels, while the ratio set on the next line
        // lets the painter keep working in the tile's 260 x 271 coordinates. It has to be set
        // before the painter is opened on the image.
        QImage image(QSize(260, 271) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels. With black underneath, a spot the delegate leaves
        // out reads as 0 and misses even the darkest colour checked, 33 with a tolerance of 3.
        image.fill(Qt::black);
        QStyleOptionViewItem option;
        option.initFrom(&host);
        option.rect = QRect(0, 0, 260, 271);
        // Replaces the state that initFrom took from the host widget, so hovering comes from the
        // argument alone.
        option.state = QStyle::State_Enabled | extra;
        option.font = QApplication::font();
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0));
        painter.end();
        return image;
    }
    // Reads one device pixel, the top left of those that make up the tile coordinate: (130, 135)
    // is read at (260, 270) when the ratio is 2.
    QColor at(const QImage& image, int x, int y) const
    {
        const qreal ratio = GetParam();
        return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
    }
    // Whether some pixel of the area has the colour (text is drawn smoothed: the strongest pixels carry it).
    bool areaHas(const QImage& image, QRect area, TileColour want, int tolerance = 6) const
    {
        const qreal ratio = GetParam();
        // QRect's right and bottom are the last pixels inside it, which is why the loops include
        // them. At ratio 2, x 15 with width 150 becomes device columns 30 to 329.
        const QRect device(area.topLeft() * ratio, area.size() * ratio);
        for (int y = device.top(); y <= device.bottom(); ++y) {
            for (int x = device.left(); x <= device.right(); ++x) {
                if (tileColourNear(image.pixelColor(x, y), want, tolerance)) {
                    return true;
                }
            }
        }
        return false;
    }
    // The first column (tile coordinates) of the band with a near-white pixel; -1 when none.
    int firstWhiteColumn(const QImage& image, int top, int bottom) const
    {
        const qreal ratio = GetParam();
        // Columns are the outer loop, so the first hit is the leftmost one whatever its row. All
        // three channels must pass 150, which keeps the lime colours out through their low blue
        // (61 or 0). The white border of a hovered tile would count as column 0, so the callers
        // paint tiles that are not hovered.
        for (int x = 0; x < image.width(); ++x) {
            for (int y = static_cast<int>(top * ratio); y <= static_cast<int>(bottom * ratio); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() > 150 && c.blue() > 150) {
                    // Back to tile coordinates, rounded down: device column 67 at ratio 2 gives
                    // 33.
                    return static_cast<int>(x / ratio);
                }
            }
        }
        return -1;
    }

    // GoogleTest builds a new fixture for each test, so a previewPixmap or a connection set on the
    // delegate in one test does not reach the next.
    QWidget host;
    ListModel model;
    EdgeRecordingDelegate delegate;
};

TEST_P(EdgeRecordingDelegateTiles, TheBorderTellsSelectedHoveredAndPlainTiles)
{
    struct Case {
        bool selected;
        bool hovered;
        TileColour border;
    };
    const Case cases[] = {
        {false, false, {68, 68, 68}},
        {false, true, {255, 255, 255}},
        {true, false, {189, 228, 61}},
        {true, true, {189, 228, 61}},  // selected wins over hovered
    };
    for (const Case& c : cases) {
        // The trace shows the two flags as digits: "10" is selected and not hovered.
        SCOPED_TRACE(std::to_string(c.selected) + std::to_string(c.hovered));
        const QImage tile =
            paint(tileRecording("IDLE", c.selected), c.hovered ? QStyle::State_MouseOver : QStyle::State_None);
        // The top and left edges are read near their middle. Row 1, checked below, already has the
        // inner field's colour, so the border is one tile unit thick.
        EXPECT_TRUE(tileColourNear(at(tile, 130, 0), c.border)) << at(tile, 130, 0).name().toStdString();
        EXPECT_TRUE(tileColourNear(at(tile, 0, 135), c.border)) << at(tile, 0, 135).name().toStdString();
        EXPECT_TRUE(tileColourNear(at(tile, 130, 1), {37, 37, 37}));
        EXPECT_TRUE(tileColourNear(at(tile, 258, 230), {37, 37, 37}));
        // The selection box: grey frame, dark ring, lime only when selected.
        EXPECT_TRUE(tileColourNear(at(tile, 25, 17), {68, 68, 68}));
        // Rows 17, 20 and 25 in the same column go inwards through the box: frame, ring, then the
        // filling that shows the selection.
        EXPECT_TRUE(tileColourNear(at(tile, 25, 20), {37, 37, 37}));
        EXPECT_TRUE(tileColourNear(at(tile, 25, 25), c.selected ? TileColour{189, 228, 61} : TileColour{37, 37, 37}));
    }
}

TEST_P(EdgeRecordingDelegateTiles, SynchronisedTilesHaveALimeFrameAndNoSelectionBox)
{
    for (const char* state : {"COMPLETED", "INCORRECT"}) {
        SCOPED_TRACE(state);
        const QImage tile = paint(tileRecording(state, true));
        EXPECT_TRUE(tileColourNear(at(tile, 25, 25), {37, 37, 37}));  // no box even when selected
        EXPECT_TRUE(tileColourNear(at(tile, 25, 17), {37, 37, 37}));
        // The event time starts at x + 33 without the box.
        const int first = firstWhiteColumn(tile, 18, 30);
        // The range leaves five units for the blank space before the first glyph, which depends on
        // the font. The selected tile's lime border at column 0 is not mistaken for text.
        EXPECT_GE(first, 33);
        EXPECT_LE(first, 38);
    }
    // Two points on opposite sides of the picture frame, so a frame drawn only along the top would
    // not pass.
    EXPECT_TRUE(tileColourNear(at(paint(tileRecording("COMPLETED")), 20, 69), {160, 204, 0}));
    EXPECT_TRUE(tileColourNear(at(paint(tileRecording("COMPLETED")), 244, 200), {160, 204, 0}));
    // INCORRECT is in this list too: it goes without the selection box like COMPLETED, yet its
    // frame stays grey. The state "odd" stands for text the delegate does not know and is painted
    // with the same grey frame.
    for (const char* state : {"IDLE", "PENDING", "SYNCING", "FAILED", "ABORTED", "INCORRECT", "odd"}) {
        SCOPED_TRACE(state);
        const QImage tile = paint(tileRecording(state));
        EXPECT_TRUE(tileColourNear(at(tile, 20, 69), {68, 68, 68}));
        EXPECT_TRUE(tileColourNear(at(tile, 40, 100), {33, 33, 33}));
    }
    // With the box the event time starts at x + 50.
    const int first = firstWhiteColumn(paint(tileRecording("IDLE")), 18, 30);
    EXPECT_GE(first, 50);
    EXPECT_LE(first, 55);
}

TEST_P(EdgeRecordingDelegateTiles, WithoutACameraPictureTheAreaSaysNoImagePreview)
{
    const QImage tile = paint(tileRecording("IDLE"));
    // Points near two opposite corners of the picture area, where the text does not reach, so the
    // plain background shows.
    EXPECT_TRUE(tileColourNear(at(tile, 16, 71), {33, 33, 33}));
    EXPECT_TRUE(tileColourNear(at(tile, 243, 198), {33, 33, 33}));
    // The text sits centred on the area's middle, its baseline 65 below the area's top.
    EXPECT_TRUE(areaHas(tile, QRect(80, 122, 100, 14), {221, 221, 221}, 20));
    // The upper left of the area must stay free of text. The wider tolerance makes this check
    // stricter, since fainter text pixels would count as well.
    EXPECT_FALSE(areaHas(tile, QRect(16, 72, 40, 30), {221, 221, 221}, 40));
}

TEST_P(EdgeRecordingDelegateTiles, OtherTilesShowTheCameraPictureGreyedAndDimmed)
{
    // The channels are unequal so that missing grey conversion shows: dimming alone would leave
    // red at about 106 and blue at about 26, not 66 in both.
    delegate.previewPixmap = QPixmap::fromImage(widgets_test::solidImage(200, 150, QColor(200, 100, 50)));
    const QImage tile = paint(tileRecording("IDLE"));
    const QColor centre = at(tile, 130, 135);
    // Grey (0.299 R + 0.587 G + 0.114 B = 124), then 120/255 black over it: about 66 in every channel.
    EXPECT_NEAR(centre.red(), 66, 5);
    EXPECT_NEAR(centre.green(), 66, 5);
    EXPECT_NEAR(centre.blue(), 66, 5);
    // The same area and tolerance found the text in the test without a picture, so here it must be
    // gone.
    EXPECT_FALSE(areaHas(tile, QRect(80, 122, 100, 14), {221, 221, 221}, 20));
}

TEST_P(EdgeRecordingDelegateTiles, ASynchronisedTileShowsItsOwnPictureOrAsksForIt)
{
    struct Asked {
        uint64_t serverId;
        int deviceId;
        std::string eventtime;
        int recordingId;
    };
    std::vector<Asked> asked;
    // Connected without a receiver object, the lambda runs directly inside paint, so the vector
    // can be read as soon as paint returns.
    QObject::connect(&delegate, &EdgeRecordingDelegate::requestImage,
                     [&](uint64_t serverId, int deviceId, const std::string& eventtime, int recordingId) {
                         asked.push_back({serverId, deviceId, eventtime, recordingId});
                     });
    Recording synced = tileRecording("COMPLETED");
    synced.imageData = widgets_test::encodeImage(widgets_test::solidImage(200, 150, QColor(30, 60, 230)), "JPG");
    const QImage own = paint(synced);
    // JPEG is lossy, hence the wider tolerance. It still tells that the picture is not dimmed:
    // 120/255 black over it would bring blue from 230 down to about 122.
    EXPECT_TRUE(tileColourNear(at(own, 130, 135), {30, 60, 230}, 12)) << at(own, 130, 135).name().toStdString();
    EXPECT_TRUE(asked.empty());

    delegate.previewPixmap = QPixmap::fromImage(widgets_test::solidImage(200, 150, Qt::white));
    const QImage waiting = paint(tileRecording("COMPLETED"));
    // Fatal, because the lines below read the first entry. One paint makes exactly one request.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].serverId, 7u);
    EXPECT_EQ(asked[0].deviceId, 5);
    EXPECT_EQ(asked[0].eventtime, "2024-01-15 08:05:00");
    EXPECT_EQ(asked[0].recordingId, 12);
    // White stays 255 when greyed, and 120/255 black over it leaves 255 * 135 / 255 = 135.
    EXPECT_NEAR(at(waiting, 130, 135).red(), 135, 5);  // the camera's picture stands in meanwhile

    // The white camera picture is still set, so 33 instead of 135 shows that data which is present
    // but cannot be decoded leaves the area empty rather than falling back to the camera's
    // picture.
    Recording broken = tileRecording("COMPLETED");
    broken.imageData = QByteArray("no picture");
    EXPECT_TRUE(tileColourNear(at(paint(broken), 130, 135), {33, 33, 33}));
}

TEST_P(EdgeRecordingDelegateTiles, TheStateLineAndTheButtonLabelTakeTheirColours)
{
    struct Case {
        const char* state;
        TileColour stateColour;
        bool sync;
        bool abort;
    };
    const Case cases[] = {
        {"SYNCING", {204, 204, 0}, false, true},   {"COMPLETED", {204, 204, 0}, false, false},
        {"IDLE", {166, 166, 166}, true, false},  // rgba(255,255,255,153) over the inner field
        {"PENDING", {166, 166, 166}, false, true}, {"FAILED", {211, 47, 47}, true, false},
        {"ABORTED", {211, 47, 47}, true, false},   {"INCORRECT", {211, 47, 47}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const QImage tile = paint(tileRecording(c.state, false, 42));
        EXPECT_TRUE(areaHas(tile, QRect(15, 236, 150, 18), c.stateColour, 14));
        // The live button's rectangle, (160, 221, 100, 50) in the editor test below, drawn in by
        // one unit on each side. That keeps the tile's border at column 259 and row 270 out of the
        // search.
        const QRect button(161, 222, 98, 48);
        // Comparing with the flag checks absence as well as presence. FAILED and ABORTED have a
        // red state line but no abort label, so that red must not reach into the button's area.
        EXPECT_EQ(areaHas(tile, button, {231, 231, 231}, 14), c.sync);  // rgba(255,255,255,222)
        EXPECT_EQ(areaHas(tile, button, {211, 47, 47}, 14), c.abort);
    }
    EXPECT_EQ(delegate.stateText("PENDING"), "Waiting");
    EXPECT_EQ(delegate.stateText("IDLE"), "on Camera");
    EXPECT_EQ(delegate.stateText("SYNCING"), "Syncing");
    EXPECT_EQ(delegate.stateText("ABORTED"), "Aborted");
    EXPECT_EQ(delegate.stateText("COMPLETED"), "Synced");
    EXPECT_EQ(delegate.stateText("FAILED"), "Failed");
    EXPECT_EQ(delegate.stateText("INCORRECT"), "Cannot be synced");
    EXPECT_EQ(delegate.stateText("whatever"), "Unknown");
    // An empty option and an invalid index suffice: the size does not depend on the item.
    EXPECT_EQ(delegate.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(260, 271));
}

// Runs each test of the suite twice. At 1.0 tile and device coordinates are the same; 2.0 brings
// out painting that mixes them up.
INSTANTIATE_TEST_SUITE_P(Ratios, EdgeRecordingDelegateTiles, ::testing::Values(1.0, 2.0));

class EdgeRecordingDelegateEditor : public ::testing::Test, public widgets_test::WithApp {
protected:
    // Each call empties the model before adding its recording, so an index from an earlier call no
    // longer holds. The tests delete the returned editor themselves.
    QWidget* editorFor(const Recording& recording)
    {
        model.clear();
        EdgeRecordings envelope;
        envelope.recordings = {recording};
        model.onAddMultiple(envelope);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 260, 271);
        return delegate.createEditor(&parent, option, model.index(0));
    }

    QWidget parent;
    ListModel model;
    edge_recording::EdgeRecordingDelegate delegate;
};

TEST_F(EdgeRecordingDelegateEditor, TheEditorOffersSyncOrAbortByState)
{
    struct Case {
        const char* state;
        const char* button;  // "" for none
    };
    const Case cases[] = {{"IDLE", "Sync"},     {"ABORTED", "Sync"}, {"FAILED", "Sync"}, {"SYNCING", "Abort"},
                          {"PENDING", "Abort"}, {"COMPLETED", ""},   {"INCORRECT", ""},  {"something else", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        QWidget* editor = editorFor(tileRecording(c.state));
        // The editor covers the whole tile even in the states that get no button.
        EXPECT_EQ(editor->geometry(), QRect(0, 0, 260, 271));
        auto* button = editor->findChild<QPushButton*>(QStringLiteral("syncButton"));
        if (std::string(c.button).empty()) {
            EXPECT_EQ(button, nullptr);
        } else {
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), c.button);
            // The button fills the tile's lower right corner: 160 + 100 = 260 and 221 + 50 = 271.
            EXPECT_EQ(button->geometry(), QRect(160, 221, 100, 50));
            EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
            EXPECT_TRUE(button->styleSheet().startsWith("border:none; background:none; font-size:12px;"));
        }
        delete editor;
    }
}

TEST_F(EdgeRecordingDelegateEditor, TheButtonCallsItsCallbackOnlyWhenBothAreSet)
{
    std::vector<std::string> calls;
    // Created before either callback is set. The later click still reaches syncCallback, so the
    // button has to look the callbacks up on the delegate when clicked, not when the editor is
    // made.
    QWidget* syncEditor = editorFor(tileRecording("IDLE"));
    auto* sync = syncEditor->findChild<QPushButton*>(QStringLiteral("syncButton"));
    ASSERT_NE(sync, nullptr);
    delegate.syncCallback = [&](int id) { calls.push_back("sync " + std::to_string(id)); };
    QTest::mouseClick(sync, Qt::LeftButton);
    EXPECT_TRUE(calls.empty());  // the abort callback is not set yet
    delegate.abortCallback = [&](int id) { calls.push_back("abort " + std::to_string(id)); };
    QTest::mouseClick(sync, Qt::LeftButton);
    // Made after the clicks on the first editor, because editorFor empties the model that editor
    // was created from.
    QWidget* abortEditor = editorFor(tileRecording("PENDING"));
    QTest::mouseClick(abortEditor->findChild<QPushButton*>(QStringLiteral("syncButton")), Qt::LeftButton);
    // A single "sync 12" for two clicks: the one made while a callback was missing is dropped, not
    // kept for later.
    EXPECT_EQ(calls, (std::vector<std::string>{"sync 12", "abort 12"}));
    delete syncEditor;
    delete abortEditor;
}

}  // namespace
