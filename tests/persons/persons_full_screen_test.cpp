// The full-screen ID image dialog offscreen: the placeholder texts, the copied image drawn large (checked by
// its pixels, also at scale 2), the three ways to close it, a second image replacing the first, the minimum
// size, dragging by the title bar and a language change.
#include "client/search/persons/database_image_full_screen.h"

#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/pictures/custom_image.h"

#include "tests/widgets/widgets_test_support.h"

#include "ui_database_image_full_screen.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace persons_full_screen_test {

// Left half `left`, right half `right`.
QImage fullScreenHalves(QColor left, QColor right)
{
    // The 4:3 shape matters: fullScreenHalfColours works out its sample points from it.
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 320, 480, left);
    painter.fillRect(320, 0, 320, 480, right);
    return image;
}

// Passes the picture on as JPEG bytes, the form the viewer takes. The encoding is lossy, so the
// tests compare colours with a tolerance and not for equality.
void fullScreenSetJpeg(TDatabaseImageViewer& viewer, const QImage& image)
{
    const QByteArray jpeg = widgets_test::encodeImage(image, "JPEG");
    viewer.setJpegData(jpeg.constData(), jpeg.size());
}

// The colour in the middle of the left and of the right half of the label, as the window shows it.
std::pair<QRgb, QRgb> fullScreenHalfColours(TfoDatabaseImageFullScreen& dialog, const std::string& screenshot)
{
    dialog.repaint();
    QCoreApplication::processEvents();
    const QImage shot = widgets_test::grabWindowPixels(dialog);
    // An empty name means that no screenshot is saved.
    if (!screenshot.empty()) {
        widgets_test::saveScreenshot(shot, screenshot, "search");
    }
    QWidget* label = dialog.viewer().label();
    const qreal ratio = dialog.devicePixelRatioF();
    // The label's rectangle is mapped into the dialog's coordinates, because the grab covers the
    // whole dialog.
    const QRect area(label->mapTo(&dialog, QPoint(0, 0)), label->size());
    // A 4:3 image fitted to the label's height h is 4h/3 wide, so the middle of each half lies h/3
    // from the centre. With h = 600 the image is 800 wide, each half 400, and the samples sit 200
    // to either side.
    const QPoint left(area.left() + area.width() / 2 - area.height() / 3, area.center().y());
    const QPoint right(area.left() + area.width() / 2 + area.height() / 3, area.center().y());
    return {shot.pixel(left * ratio), shot.pixel(right * ratio)};
}

// Each channel may be off by up to 39, enough for JPEG loss and scaling yet far too little to
// confuse red, green and blue.
bool fullScreenNear(QRgb pixel, QColor colour)
{
    return std::abs(qRed(pixel) - colour.red()) < 40 && std::abs(qGreen(pixel) - colour.green()) < 40 &&
           std::abs(qBlue(pixel) - colour.blue()) < 40;
}

class DbImageFullScreen : public ::testing::Test, protected widgets_test::WithApp {
protected:
    // init has to run before a test touches the form or the viewer.
    DbImageFullScreen() { dialog.init(); }

    QString shownText() const { return dialog.viewer().label()->text(); }

    TfoDatabaseImageFullScreen dialog;
};

TEST_F(DbImageFullScreen, FramelessAtLeast1024By768WithTheIdPlaceholder)
{
    // Masking out the window type bits leaves only the hints, and the frameless one must be the
    // only hint set.
    EXPECT_EQ(dialog.windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.minimumSize(), QSize(1024, 768));
    // Qt raises a smaller request to the minimum size, so 300 by 200 cannot shrink the dialog.
    dialog.resize(300, 200);
    EXPECT_GE(dialog.width(), 1024);
    EXPECT_GE(dialog.height(), 768);
    EXPECT_EQ(dialog.viewer().label()->parentWidget(), dialog.form().imageParent);
    EXPECT_EQ(shownText(), "No ID Image");
    EXPECT_EQ(dialog.form().laTitleBar->text(), "ID Image");
    EXPECT_EQ(dialog.windowTitle(), "ID Image");
}

TEST_F(DbImageFullScreen, AnEmptyViewerShowsTheViewersOwnText)
{
    TDatabaseImageViewer empty;
    QString during;
    // The runner takes the place of the blocking modal loop: showModal calls this lambda, which
    // shows the dialog, acts as the user and returns the result.
    modal_dialogs::ScopedModalRunner runner([&](QDialog& shown) {
        shown.show();
        // Has to be read before the click, because closing resets the viewer's placeholder.
        during = shownText();
        dialog.form().btClose->click();
        return shown.result();
    });
    EXPECT_FALSE(dialog.showModal(empty));
    // The text comes from the viewer passed in, not from the dialog, whose own placeholder is "No
    // ID Image".
    EXPECT_EQ(during, "No image");
    // Close resets the viewer to its own placeholder; the hidden label shows it again from clearImage on.
    EXPECT_EQ(dialog.viewer().placeholderText(), "No ID Image");
    dialog.clearImage();
    EXPECT_EQ(shownText(), "No ID Image");
}

TEST_F(DbImageFullScreen, TheCopiedImageIsDrawnLargeAndGoneAfterClose)
{
    TDatabaseImageViewer source;
    fullScreenSetJpeg(source, fullScreenHalves(Qt::red, Qt::blue));
    std::pair<QRgb, QRgb> colours;
    QSize shownSize;
    modal_dialogs::ScopedModalRunner runner([&](QDialog& shown) {
        shown.show();
        // EXPECT and not ASSERT, because ASSERT contains a plain return and would not compile in a
        // lambda that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown));
        shownSize = shown.size();
        // Size and colours are taken while the dialog is open; the close button then drops the
        // copied image.
        colours = fullScreenHalfColours(dialog, "database_image_full_screen");
        dialog.form().btClose->click();
        return shown.result();
    });
    EXPECT_FALSE(dialog.showModal(source));
    EXPECT_GE(shownSize.width(), 1024);
    EXPECT_GE(shownSize.height(), 768);
    EXPECT_TRUE(fullScreenNear(colours.first, Qt::red)) << std::hex << colours.first;
    EXPECT_TRUE(fullScreenNear(colours.second, Qt::blue)) << std::hex << colours.second;
    // The button resets: nothing of the copy is kept, the caller's image is untouched.
    EXPECT_TRUE(dialog.viewer().pixmap().isNull());
    EXPECT_EQ(dialog.viewer().jpegData().size(), 0u);
    EXPECT_GT(source.jpegData().size(), 0u);
}

TEST_F(DbImageFullScreen, TheRotationOfTheCallersImageIsKept)
{
    TDatabaseImageViewer source;
    fullScreenSetJpeg(source, fullScreenHalves(Qt::red, Qt::blue));
    // Half a turn swaps the two sides, so blue is expected on the left and red on the right.
    // Without the rotation the colours would come out as in the JPEG.
    source.rotation = 180;
    std::pair<QRgb, QRgb> colours;
    modal_dialogs::ScopedModalRunner runner([&](QDialog& shown) {
        shown.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown));
        colours = fullScreenHalfColours(dialog, "");
        dialog.form().btClose->click();
        return shown.result();
    });
    dialog.showModal(source);
    EXPECT_TRUE(fullScreenNear(colours.first, Qt::blue)) << std::hex << colours.first;
    EXPECT_TRUE(fullScreenNear(colours.second, Qt::red)) << std::hex << colours.second;
}

TEST_F(DbImageFullScreen, DoubleClickAndEscapeCloseWithFalse)
{
    TDatabaseImageViewer source;
    fullScreenSetJpeg(source, fullScreenHalves(Qt::green, Qt::green));
    bool hidden = false;
    {
        // Each way of closing has its own block, so this runner is gone before the next one is
        // installed.
        modal_dialogs::ScopedModalRunner runner([&](QDialog& shown) {
            shown.show();
            QWidget* label = dialog.viewer().label();
            widgets_test::doubleClick(label, label->rect().center());
            // Recorded inside the runner, to show that the double click itself closed the dialog
            // and not the end of showModal.
            hidden = !shown.isVisible();
            return shown.result();
        });
        EXPECT_FALSE(dialog.showModal(source));
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(dialog.viewer().pixmap().isNull());
    }
    {
        // Cleared again, as the true left by the double click would let the Escape check pass
        // without being tested.
        hidden = false;
        modal_dialogs::ScopedModalRunner runner([&](QDialog& shown) {
            shown.show();
            QTest::keyClick(&shown, Qt::Key_Escape);
            hidden = !shown.isVisible();
            return shown.result();
        });
        EXPECT_FALSE(dialog.showModal(source));
        EXPECT_TRUE(hidden);
        // Escape rejects without the reset: the image stays until the next show or clearImage.
        EXPECT_FALSE(dialog.viewer().pixmap().isNull());
        dialog.clearImage();
        EXPECT_TRUE(dialog.viewer().pixmap().isNull());
        EXPECT_EQ(shownText(), "No ID Image");
    }
}

TEST_F(DbImageFullScreen, ASecondImageReplacesTheFirstWholly)
{
    TDatabaseImageViewer first;
    fullScreenSetJpeg(first, fullScreenHalves(Qt::red, Qt::red));
    TDatabaseImageViewer second;
    fullScreenSetJpeg(second, fullScreenHalves(Qt::blue, Qt::blue));
    std::pair<QRgb, QRgb> colours;
    modal_dialogs::ScopedModalRunner runner([&](QDialog& shown) {
        shown.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown));
        colours = fullScreenHalfColours(dialog, "");
        // Escape is used because it closes without the reset: the first image is still in the
        // viewer when the second one is shown, which is the case under test.
        QTest::keyClick(&shown, Qt::Key_Escape);
        return shown.result();
    });
    // One runner serves both calls, and the second overwrites colours, so the checks below see
    // only the blue image.
    dialog.showModal(first);
    dialog.showModal(second);
    EXPECT_TRUE(fullScreenNear(colours.first, Qt::blue)) << std::hex << colours.first;
    EXPECT_TRUE(fullScreenNear(colours.second, Qt::blue)) << std::hex << colours.second;
    EXPECT_EQ(dialog.viewer().jpegData().size(), second.jpegData().size());
}

TEST_F(DbImageFullScreen, TheTitleBarDragsTheDialog)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint before = dialog.pos();
    QWidget* title = dialog.form().laTitleBar;
    // The points are relative to the title bar. Going from (40, 10) to (140, 60) is a drag of 100
    // to the right and 50 down, and the dialog has to move by just that much.
    widgets_test::press(title, QPoint(40, 10));
    widgets_test::move(title, QPoint(140, 60), Qt::LeftButton);
    widgets_test::release(title, QPoint(140, 60));
    EXPECT_EQ(dialog.pos(), before + QPoint(100, 50));
    dialog.hide();
}

TEST_F(DbImageFullScreen, ALanguageChangeRetranslatesTitleAndButtonOnly)
{
    // Overwrites the texts first, so that finding the proper ones later proves the event restored
    // them.
    dialog.form().laTitleBar->setText("x");
    dialog.form().btClose->setText("y");
    dialog.setToolTip("z");
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(dialog.form().laTitleBar->text(), "ID Image");
    EXPECT_EQ(dialog.form().btClose->text(), "Close");
    // The tool tip has no text to translate, so the language change leaves it empty instead of
    // keeping "z".
    EXPECT_TRUE(dialog.toolTip().isEmpty());
    EXPECT_EQ(dialog.windowTitle(), "ID Image");
}

}  // namespace persons_full_screen_test
