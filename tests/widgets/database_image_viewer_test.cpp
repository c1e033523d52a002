// The stored-picture viewer on the offscreen platform: the placeholder text, clear against clearData, a
// quarter turn, cropping, the re-encoding at the label's size and quality 80, and the label's life.
#include "client/widgets/pictures/custom_image.h"
#include "client/widgets/pictures/database_image_viewer.h"

#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace database_image_viewer_test {

// Left half red, right half blue, 400 x 300.
QImage viewerHalves()
{
    // Qt leaves the pixels of a new QImage of this format uninitialised. The two rectangles cover
    // columns 0 to 199 and 200 to 399 in full, so no pixel stays undefined.
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 200, 300, Qt::red);
    painter.fillRect(200, 0, 200, 300, Qt::blue);
    return image;
}

// The byte array ends with this function, while the tests decode afterwards, so they rely on the
// viewer not reading through this pointer later.
void viewerSetJpeg(TDatabaseImageViewer& viewer, const QImage& image)
{
    const QByteArray jpeg = widgets_test::encodeImage(image, "JPEG");
    viewer.setJpegData(jpeg.constData(), jpeg.size());
}

// Reads back whatever JPEG bytes the viewer holds now: after decodeAndEncode or setBitmapAndEncode
// that is the new encoding. If they do not load, the image stays null and the callers' size checks
// fail.
QImage viewerDecoded(const TDatabaseImageViewer& viewer)
{
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(viewer.jpegData().memory()),
                       static_cast<int>(viewer.jpegData().size()), "JPEG");
    return image;
}

// The first value of the first quantisation table: libjpeg's 16 scaled by the quality (6 at 80, 8 at 75).
int viewerFirstQuantiser(const TDatabaseImageViewer& viewer)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(viewer.jpegData().memory());
    const size_t size = viewer.jpegData().size();
    // After the marker FF DB come two length bytes and one byte for precision and table number, so
    // the first value is at i + 5. Quality 80 gives the scale 200 - 2 * 80 = 40, and (16 * 40 +
    // 50) / 100 = 6 in whole numbers.
    for (size_t i = 0; i + 5 < size; ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDB) {
            return bytes[i + 5];
        }
    }
    // No table found: -1 matches no expected quantiser, so the comparison fails instead of reading
    // past the data.
    return -1;
}

// JPEG is lossy, so a decoded pixel is compared with margins, not with pure red. The tests sample
// well away from the border between the colours, where the two would blend.
bool viewerIsRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qBlue(pixel) < 60;
}

bool viewerIsBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60;
}

class DatabaseImageViewerTest : public ::testing::Test, protected widgets_test::WithApp {};

TEST_F(DatabaseImageViewerTest, ALabelReadyForPicturesOrText)
{
    TDatabaseImageViewer viewer;
    EXPECT_TRUE(viewer.wasReset());
    EXPECT_EQ(viewer.label()->objectName(), "DatabaseImageViewer");
    EXPECT_EQ(viewer.label()->scaleMode(), 2);
    // 132 is Qt::AlignCenter: AlignHCenter (4) plus AlignVCenter (128).
    EXPECT_EQ(static_cast<int>(viewer.label()->alignment()), 132);
    EXPECT_EQ(viewer.placeholderText(), "No image");
    EXPECT_EQ(viewer.label()->parentWidget(), nullptr);
    // Before any picture is loaded there is no height to divide by, and the ratio reads 0.
    EXPECT_DOUBLE_EQ(viewer.aspectRatio(), 0.0);
}

TEST_F(DatabaseImageViewerTest, BytesThatAreNoJpegShowNoImage)
{
    TDatabaseImageViewer viewer;
    const std::string notJpeg = "GIF89a, not a JPEG at all";
    viewer.setJpegData(notJpeg.data(), static_cast<int32_t>(notJpeg.size()));
    // setJpegData reports nothing about the content; bad bytes only come to light here, as a false
    // return, and in showImage, which falls back to the placeholder.
    EXPECT_FALSE(viewer.loadPixmap());
    viewer.showImage();
    EXPECT_EQ(viewer.label()->text(), "No image");
    EXPECT_TRUE(viewer.label()->pixmap(Qt::ReturnByValue).isNull());
}

// A header that claims 65500 x 65500 pixels is refused before anything is allocated for it.
TEST_F(DatabaseImageViewerTest, AHugeClaimedSizeIsRefused)
{
    QByteArray jpeg = widgets_test::encodeImage(viewerHalves(), "JPEG");
    // FF C0 starts the baseline frame header. The length 2 is passed explicitly, and a result of
    // -1 (no such marker) stops the test before it would patch unrelated bytes.
    const int frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    // Behind the marker (2 bytes), the length (2) and the precision (1) come the height at offset
    // 5 and the width at 7, both high byte first: FF DC is 65500.
    for (int offset : {5, 7}) {
        jpeg[frame + offset] = static_cast<char>(0xFF);
        jpeg[frame + offset + 1] = static_cast<char>(0xDC);
    }
    TDatabaseImageViewer viewer;
    viewer.setJpegData(jpeg.constData(), jpeg.size());
    EXPECT_FALSE(viewer.loadPixmap());
    // The limit is checked on both ways of decoding: loadPixmap, which makes the pixmap, and
    // decodeImage.
    EXPECT_FALSE(viewer.decodeImage());
    viewer.showImage();
    EXPECT_EQ(viewer.label()->text(), "No image");
}

TEST_F(DatabaseImageViewerTest, ClearRestoresThePlaceholderClearDataEmptiesIt)
{
    TDatabaseImageViewer viewer;
    viewerSetJpeg(viewer, viewerHalves());
    viewer.id = 4;
    viewer.secondNumber = 9;
    viewer.rotation = 180;
    // Set to false on purpose: this is how the test sees that clearData leaves the flag alone and
    // clear sets it.
    viewer.setWasReset(false);
    viewer.showImage();
    // A picture must really be on the label first, or the null checks after clearData would pass
    // without proving anything.
    ASSERT_FALSE(viewer.label()->pixmap(Qt::ReturnByValue).isNull());

    // clearData drops the bytes, both pixmaps, the numbers and the rotation. As the viewer does
    // not count as reset, the next showImage writes an empty text instead of the placeholder.
    viewer.clearData();
    EXPECT_FALSE(viewer.hasData());
    EXPECT_TRUE(viewer.pixmap().isNull());
    EXPECT_TRUE(viewer.label()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(viewer.id, 0);
    EXPECT_EQ(viewer.secondNumber, 0);
    EXPECT_EQ(viewer.rotation, 0);
    EXPECT_FALSE(viewer.wasReset());
    viewer.showImage();
    EXPECT_EQ(viewer.label()->text(), "");

    // Nothing is left to drop by now, so what changes is the flag, and with it the text that
    // showImage chooses.
    viewer.clear();
    EXPECT_TRUE(viewer.wasReset());
    viewer.showImage();
    EXPECT_EQ(viewer.label()->text(), "No image");
    // A resize must not bring the old picture back.
    viewer.label()->resize(300, 300);
    EXPECT_TRUE(viewer.label()->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(DatabaseImageViewerTest, RotationNinetyTurnsThePictureAndItsAspectRatio)
{
    struct Case {
        int rotation;
        QSize size;
        double aspect;
    };
    for (const Case& c : {Case{0, QSize(400, 300), 400.0 / 300.0}, Case{90, QSize(300, 400), 0.75},
                          Case{180, QSize(400, 300), 400.0 / 300.0}, Case{270, QSize(300, 400), 0.75}}) {
        TDatabaseImageViewer viewer;
        viewerSetJpeg(viewer, viewerHalves());
        // The rotation has to be set before loadPixmap, which turns the picture as it loads. A
        // quarter turn swaps the sides, so the ratio becomes 300 / 400 = 0.75; a half turn keeps
        // both.
        viewer.rotation = c.rotation;
        ASSERT_TRUE(viewer.loadPixmap()) << c.rotation;
        EXPECT_EQ(viewer.pixmap().size(), c.size) << c.rotation;
        EXPECT_DOUBLE_EQ(viewer.aspectRatio(), c.aspect) << c.rotation;
    }
    // Clockwise: the red left half becomes the top.
    TDatabaseImageViewer viewer;
    viewerSetJpeg(viewer, viewerHalves());
    viewer.rotation = 90;
    ASSERT_TRUE(viewer.loadPixmap());
    const QImage turned = viewer.pixmap().toImage();
    // The turned picture is 300 wide and 400 high with its colour border at row 200. Rows 40 and
    // 360 lie far on either side of it, and a turn the other way would swap their colours.
    EXPECT_TRUE(viewerIsRed(turned.pixel(150, 40)));
    EXPECT_TRUE(viewerIsBlue(turned.pixel(150, 360)));
}

TEST_F(DatabaseImageViewerTest, CropKeepsTheRectangleUnlessNullOrTheLabelsGeometry)
{
    TDatabaseImageViewer viewer;
    viewerSetJpeg(viewer, viewerHalves());
    ASSERT_TRUE(viewer.loadPixmap());
    viewer.cropPixmap(QRect());
    EXPECT_EQ(viewer.pixmap().size(), QSize(400, 300));
    viewer.label()->setGeometry(0, 0, 120, 80);
    // This rectangle would be a valid cut from the 400 x 300 pixmap. It is ignored only because it
    // equals the label's geometry, set on the line before.
    viewer.cropPixmap(QRect(0, 0, 120, 80));
    EXPECT_EQ(viewer.pixmap().size(), QSize(400, 300));
    // The cut takes columns 190 to 289, so the colour border at 200 lands on column 10 of the
    // result: column 2 is red and column 97 blue. The rectangle counts in pixels of the pixmap,
    // not of the label.
    viewer.cropPixmap(QRect(190, 10, 100, 50));
    EXPECT_EQ(viewer.pixmap().size(), QSize(100, 50));
    const QImage cropped = viewer.pixmap().toImage();
    EXPECT_TRUE(viewerIsRed(cropped.pixel(2, 25)));
    EXPECT_TRUE(viewerIsBlue(cropped.pixel(97, 25)));
}

TEST_F(DatabaseImageViewerTest, ReEncodesAtTheLabelsSizeWithQualityEighty)
{
    QWidget cell;
    cell.resize(200, 100);
    TDatabaseImageViewer viewer;
    viewer.setParentWidget(&cell);
    // The cell had no layout, so setParentWidget made one. Its zero margins let the label fill the
    // whole 200 x 100 cell.
    ASSERT_NE(cell.layout(), nullptr);
    EXPECT_EQ(cell.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    cell.show();
    // Layout requests are posted events. They are handled before the label's size is read, because
    // the encoding below is measured against that size.
    QApplication::processEvents();
    const QSize labelSize = viewer.label()->size();
    ASSERT_EQ(labelSize, QSize(200, 100));

    viewerSetJpeg(viewer, viewerHalves());
    ASSERT_TRUE(viewer.decodeAndEncode());
    // The decoder's own scale: 400 x 300 fits 200 x 100 at one quarter (100 x 75).
    EXPECT_EQ(viewer.decodedPicture().width, 100);
    // One half would give 200 x 150, still higher than the label's 100, so the next smaller step
    // is taken.
    EXPECT_EQ(viewer.decodedPicture().height, 75);
    const QImage encoded = viewerDecoded(viewer);
    // The 100 x 75 picture is stretched to 200 x 100 without keeping its proportions. With bars at
    // the sides, columns 20 and 180 would not both show the picture's colours.
    EXPECT_EQ(encoded.size(), labelSize);
    EXPECT_EQ(viewerFirstQuantiser(viewer), 6);
    EXPECT_TRUE(viewerIsRed(encoded.pixel(20, 50)));
    EXPECT_TRUE(viewerIsBlue(encoded.pixel(180, 50)));

    // Without a parent the decoded size is kept.
    TDatabaseImageViewer alone;
    viewerSetJpeg(alone, viewerHalves());
    EXPECT_TRUE(alone.decodeAndEncodeHasPicture());
    EXPECT_EQ(viewerDecoded(alone).size(), QSize(400, 300));
    EXPECT_EQ(viewerFirstQuantiser(alone), 6);

    // A picture handed in is encoded the same way; bytes that do not decode give no picture.
    TDatabaseImageViewer handed;
    vms_common::kova_core::DatabasePicture picture;
    // Only the size is set and checked here; the pixels' colours play no part.
    picture.resize(64, 32);
    EXPECT_TRUE(handed.setBitmapAndEncode(picture));
    EXPECT_EQ(viewerDecoded(handed).size(), QSize(64, 32));
    TDatabaseImageViewer broken;
    broken.setJpegData("xx", 2);
    EXPECT_FALSE(broken.decodeAndEncode());
    EXPECT_FALSE(broken.decodeAndEncodeHasPicture());
}

TEST_F(DatabaseImageViewerTest, ParentWidgetShowsOrHidesTheLabel)
{
    TDatabaseImageViewer viewer;
    QWidget cell;
    auto* layout = new QHBoxLayout(&cell);
    viewer.setParentWidget(&cell);
    EXPECT_EQ(viewer.label()->parentWidget(), &cell);
    EXPECT_EQ(cell.layout(), layout);  // an existing layout is kept
    // indexOf gives -1 for a widget the layout does not hold, so this shows that the label was put
    // into the layout and not just made a child of the cell.
    EXPECT_GE(layout->indexOf(viewer.label()), 0);
    cell.show();
    EXPECT_TRUE(viewer.label()->isVisible());
    viewer.setParentWidget(nullptr);
    EXPECT_FALSE(viewer.label()->isVisible());

    // The parent may delete the label first.
    auto owner = std::make_unique<QWidget>();
    auto early = std::make_unique<TDatabaseImageViewer>();
    early->setParentWidget(owner.get());
    // Deleting a QWidget deletes its children, the label among them. The viewer has to notice:
    // label() is null from here on, and showImage, clear and the destructor must all do without
    // it.
    owner.reset();
    EXPECT_EQ(early->label(), nullptr);
    early->showImage();
    early->clear();
    early.reset();
}

// A viewer kept while the widget it showed in goes (a panel made anew): the label it gave up is not deleted
// with that widget, and shows its picture in the next one.
TEST_F(DatabaseImageViewerTest, ALabelGivenUpOutlivesItsFormerParent)
{
    TDatabaseImageViewer viewer;
    viewerSetJpeg(viewer, viewerHalves());
    auto first = std::make_unique<QWidget>();
    viewer.setParentWidget(first.get());
    viewer.showImage();
    // This has to come before the old parent is deleted: it takes the label out of the parent's
    // children, so the deletion does not reach it.
    viewer.setParentWidget(nullptr);
    EXPECT_EQ(viewer.label()->parentWidget(), nullptr);
    EXPECT_TRUE(viewer.label()->isHidden());
    first.reset();
    ASSERT_NE(viewer.label(), nullptr);

    QWidget second;
    // The label was hidden explicitly, and Qt does not show such a child along with its parent, so
    // setParentWidget has to lift that. showImage is not called again: the width checked below is
    // that of the picture drawn earlier.
    viewer.setParentWidget(&second);
    second.show();
    EXPECT_EQ(viewer.label()->parentWidget(), &second);
    EXPECT_TRUE(viewer.label()->isVisible());
    EXPECT_GT(viewer.label()->pixmap(Qt::ReturnByValue).width(), 0);
}

TEST_F(DatabaseImageViewerTest, AssignSetImageAndCopyTakeWhatGivesAPicture)
{
    TDatabaseImageViewer source;
    viewerSetJpeg(source, viewerHalves());
    source.id = 7;
    source.secondNumber = 8;
    source.rotation = 90;

    TDatabaseImageViewer copy(source);
    EXPECT_EQ(copy.id, 7);
    EXPECT_EQ(copy.secondNumber, 8);
    EXPECT_EQ(copy.rotation, 90);
    // Neither viewer had loadPixmap called by the test, yet the copy holds a pixmap already turned
    // by 90 degrees.
    EXPECT_EQ(copy.pixmap().size(), QSize(300, 400));
    EXPECT_TRUE(copy.label()->pixmap(Qt::ReturnByValue).isNull());  // assign does not draw

    TDatabaseImageViewer shown;
    shown.setImage(&source);
    EXPECT_EQ(shown.id, 7);
    EXPECT_EQ(shown.label()->pixmap(Qt::ReturnByValue).isNull(), false);
    shown.ensureShown();

    TDatabaseImageViewer broken;
    broken.setJpegData("nope", 4);
    broken.id = 3;
    // The broken source has bytes and an id, but gives no picture. The target then takes neither
    // its 3 nor keeps its own 7: it is emptied and shows the placeholder.
    shown.setImage(&broken);
    EXPECT_EQ(shown.id, 0);
    EXPECT_FALSE(shown.hasData());
    EXPECT_EQ(shown.label()->text(), "No image");
    copy.assign(&broken);
    EXPECT_EQ(copy.id, 0);
    EXPECT_FALSE(copy.hasData());
    // A null source is accepted by both assign and setImage; the latter also draws, so the
    // placeholder can be checked.
    copy.assign(nullptr);
    shown.setImage(nullptr);
    EXPECT_EQ(shown.label()->text(), "No image");
}

TEST_F(DatabaseImageViewerTest, TheLabelsEventsReachTheViewersCallbacks)
{
    QWidget cell;
    cell.resize(100, 100);
    TDatabaseImageViewer viewer;
    viewer.setParentWidget(&cell);
    cell.show();
    std::vector<std::string> log;
    // Each callback gets the viewer as its argument. Another pointer would log the name with a
    // question mark and fail the comparison at the end.
    viewer.onLeftClick = [&](TDatabaseImageViewer* v) { log.push_back(v == &viewer ? "left" : "left?"); };
    viewer.onRightClick = [&](TDatabaseImageViewer* v) { log.push_back(v == &viewer ? "right" : "right?"); };
    viewer.onDoubleClick = [&](TDatabaseImageViewer* v) { log.push_back(v == &viewer ? "double" : "double?"); };
    viewer.onPress = [&](QCustomImage* label, int x, int y) {
        log.push_back((label == viewer.label() ? "press " : "press? ") + std::to_string(x) + "," + std::to_string(y));
    };
    // onPress fires on the press for either button, the click callbacks on the release. The two
    // presses use different points, so the log also shows which one each entry came from.
    widgets_test::press(viewer.label(), QPoint(10, 20));
    widgets_test::release(viewer.label(), QPoint(10, 20));
    widgets_test::press(viewer.label(), QPoint(11, 21), Qt::RightButton);
    widgets_test::release(viewer.label(), QPoint(11, 21), Qt::RightButton);
    widgets_test::doubleClick(viewer.label(), QPoint(5, 5));
    // No middle-click callback set: skipped.
    widgets_test::release(viewer.label(), QPoint(5, 5), Qt::MiddleButton);
    // Qt hands a double click on to the press handler as well.
    EXPECT_EQ(log, (std::vector<std::string>{"press 10,20", "left", "press 11,21", "right", "double", "press 5,5"}));
}

// Two cells as a person sees them: a picture turned a quarter, and a cell without picture.
TEST_F(DatabaseImageViewerTest, Screenshot)
{
    QWidget window;
    window.setStyleSheet("QWidget { background: #202020; color: #e0e0e0; }");
    window.resize(420, 240);
    auto* row = new QHBoxLayout(&window);
    QWidget* left = new QWidget(&window);
    QWidget* right = new QWidget(&window);
    row->addWidget(left);
    row->addWidget(right);
    TDatabaseImageViewer picture;
    TDatabaseImageViewer empty;
    picture.setParentWidget(left);
    empty.setParentWidget(right);
    viewerSetJpeg(picture, viewerHalves());
    picture.rotation = 90;
    window.show();
    // The cells get their sizes from the layout first, so showImage works on labels already laid
    // out. The second round of events lets the changes settle before the window is grabbed.
    QApplication::processEvents();
    picture.showImage();
    empty.showImage();
    QApplication::processEvents();
    const QImage shot = window.grab().toImage();
    EXPECT_FALSE(widgets_test::saveScreenshot(shot, "database_image_viewer").empty());
    EXPECT_EQ(empty.label()->text(), "No image");
    EXPECT_FALSE(picture.label()->pixmap(Qt::ReturnByValue).isNull());
}

}  // namespace database_image_viewer_test
