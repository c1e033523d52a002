// The PDF report writer, checked as a reader of the file sees it: pdfinfo (one A4 page), pdftotext (the
// labels, the UTF-8 camera name, the optional lines), pdfimages (how many pictures are embedded) and a
// pdftoppm render at 144 dpi, looked at where the page layout puts the box fill, the frames and the cut
// of a long comment. The picture list's selection rule needs no tools.
#include "client/export/pdf/pdf_export.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/model/analytics/images/database_image.h"
#include "tests/common/test_support.h"
#include "tests/export/export_test_support.h"

namespace {

// 2024-05-01 08:05:09 UTC and steps of 40 ms.
const double kPdfBaseTime = 45413.0 + (8 * 3600 + 5 * 60 + 9) / 86400.0;
constexpr double kPdfStep = 0.04 / 86400.0;

std::unique_ptr<TPdfExportImage> pdfPicture(double time, const std::string& camera, QColor colour,
                                            bool selected = false, int width = 320, int height = 180)
{
    QImage frame(width, height, QImage::Format_RGB32);
    frame.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPEG", 95);
    auto picture = std::make_unique<TPdfExportImage>();
    picture->image->setJpegData(jpeg.constData(), jpeg.size());
    picture->dateTime = kova::TDateTime(time);
    picture->cameraName = camera;
    picture->serverName = "Recorder North";
    picture->width = width;
    picture->height = height;
    picture->selected = selected;
    return picture;
}

// A program's standard output; empty when it failed.
std::string pdfToolOutput(const std::string& program, const QStringList& arguments)
{
    QProcess process;
    process.start(QString::fromStdString(program), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::string();
    }
    return process.readAllStandardOutput().toStdString();
}

int pdfImageCount(const std::string& pdfimages, const std::string& file)
{
    const std::string list = pdfToolOutput(pdfimages, {"-list", QString::fromStdString(file)});
    const int lines = QString::fromStdString(list).split('\n', Qt::SkipEmptyParts).size();
    // Two heading lines.
    return lines >= 2 ? lines - 2 : -1;
}

// The writer with no logo folders (their boxes stay empty), one report per test in a folder of its own.
class PdfExport : public ::testing::Test, public export_test::WithApp {
protected:
    void SetUp() override
    {
        report.imagesFolder.clear();
        report.settingsFolder.clear();
        report.hideApplicationLogo = false;
        path = folder.path() + "/report.pdf";
        report.fileName = QString::fromStdString(path);
    }
    vexor::test::TempDir folder;
    std::string path;
    TPdfExport report{QString()};
};

struct PdfPageCase {
    const char* what;
    int pictures;  // at steps of 40 ms; the third one (index 2) selected when there are three or more
    bool prePost;
    const char* reference;
    const char* eventType;
    const char* eventValue;
    int embedded;
    bool infoBlock;
};

TEST_F(PdfExport, PageTable)
{
    VEXOR_REQUIRE_PROGRAM(pdfinfo, "pdfinfo");
    VEXOR_REQUIRE_PROGRAM(pdftotext, "pdftotext");
    VEXOR_REQUIRE_PROGRAM(pdfimages, "pdfimages");
    const PdfPageCase cases[] = {
        {"no pictures: the header only", 0, false, "", "", "", 0, false},
        {"the selected picture alone", 1, false, "", "", "", 1, true},
        {"six without pre and post pictures", 6, false, "R12", "", "", 1, true},
        {"six with pre and post pictures: the four earliest", 6, true, "", "QuiroRule1", "person", 4, true},
        {"an event type without a value", 3, false, "", "QuiroRule1", "", 1, true},
    };
    for (const PdfPageCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(report.begin());
        report.operatorName = "op1";
        report.reference = c.reference;
        report.includePrePostImages = c.prePost;
        report.comments = {"Tor offen", "zweite Zeile"};
        // Added latest first: the page sorts them by time.
        for (int i = c.pictures - 1; i >= 0; --i) {
            auto picture = pdfPicture(kPdfBaseTime + i * kPdfStep,
                                      i == 2 || c.pictures == 1 ? "Kamera S\xC3\xBC"
                                                                  "d"
                                                                : "Hof",
                                      QColor(20 + 30 * i, 90, 160), i == 2 || c.pictures == 1);
            picture->eventType = c.eventType;
            picture->eventValue = c.eventValue;
            ASSERT_TRUE(report.addImage(picture));
        }
        ASSERT_TRUE(report.writePage());
        EXPECT_EQ(report.imageCount(), 0u);
        EXPECT_FALSE(report.isOpen());

        const std::string info = pdfToolOutput(pdfinfo, {QString::fromStdString(path)});
        EXPECT_TRUE(QString::fromStdString(info).contains(
            QRegularExpression("^Pages:\\s+1$", QRegularExpression::MultilineOption)))
            << info;
        EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
        EXPECT_EQ(pdfImageCount(pdfimages, path), c.embedded);

        // The font joins "ff" into its ligature, which pdftotext writes as U+FB00.
        const std::string text = QString::fromStdString(pdfToolOutput(pdftotext, {QString::fromStdString(path), "-"}))
                                     .replace(QChar(0xFB00), QStringLiteral("ff"))
                                     .toStdString();
        const auto has = [&](const char* needle) { return text.find(needle) != std::string::npos; };
        EXPECT_EQ(has("Camera Name"), c.infoBlock) << text;
        EXPECT_EQ(has("Server Name"), c.infoBlock);
        EXPECT_EQ(has("Date/Time"), c.infoBlock);
        EXPECT_EQ(has("Operator"), c.infoBlock);
        EXPECT_EQ(has("Comments"), c.infoBlock);
        EXPECT_EQ(has("Kamera S\xC3\xBC"
                      "d"),
                  c.infoBlock);
        EXPECT_EQ(has("Tor offen"), c.infoBlock) << text;
        EXPECT_EQ(has("Reference"), c.infoBlock && *c.reference != '\0');
        const bool event = c.infoBlock && *c.eventType != '\0' && *c.eventValue != '\0';
        EXPECT_EQ(has("Event Type"), event);
        EXPECT_EQ(has("Event Value"), event);
    }
}

// The page rendered at 144 dpi (2 pixels per point).
QImage pdfRender(const std::string& pdftoppm, const std::string& pdf, const std::string& prefix)
{
    QProcess process;
    process.start(QString::fromStdString(pdftoppm),
                  {"-r", "144", "-png", "-singlefile", QString::fromStdString(pdf), QString::fromStdString(prefix)});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        return QImage();
    }
    return QImage(QString::fromStdString(prefix + ".png")).convertToFormat(QImage::Format_RGB32);
}

bool pdfNear(QRgb pixel, QColor colour, int tolerance = 24)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Pixels darker than mid grey in a rectangle given in points.
int pdfDarkPixels(const QImage& page, double left, double top, double right, double bottom)
{
    int dark = 0;
    for (int py = static_cast<int>(top * 2); py < static_cast<int>(bottom * 2); ++py) {
        for (int px = static_cast<int>(left * 2); px < static_cast<int>(right * 2); ++px) {
            if (qGray(page.pixel(px, py)) < 128) {
                ++dark;
            }
        }
    }
    return dark;
}

TEST_F(PdfExport, RenderedBoxFrameAndTheCutComment)
{
    VEXOR_REQUIRE_PROGRAM(pdftoppm, "pdftoppm");
    ASSERT_TRUE(report.begin());
    report.operatorName = "op1";
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i) {
        lines.push_back("Kommentarzeile " + std::to_string(i + 1));
    }
    report.comments = lines;
    auto picture = pdfPicture(kPdfBaseTime, "Gate 3", QColor(30, 140, 60), true, 640, 360);
    ASSERT_TRUE(report.addImage(picture));
    ASSERT_TRUE(report.writePage());
    const QImage page = pdfRender(pdftoppm, path, folder.path() + "/page");
    // 595 x 842 points at two pixels each (a reader may round the width up by one).
    ASSERT_NEAR(page.width(), 1190, 1);
    ASSERT_NEAR(page.height(), 1684, 1);

    // The single box runs from (30, 112) to (565, 542) points: its fill in the 2.5 % margin, its frame on
    // the left edge, the picture (16:9 in a wider box) in the middle.
    // (Strokes are 16 of the writer's 1200 dpi pixels, about one point, centred on the edge: the pixel
    // from 29.5 to 30 points lies inside the left one.)
    EXPECT_TRUE(pdfNear(page.pixel(35 * 2, 300 * 2), QColor(205, 205, 205), 8));
    EXPECT_TRUE(pdfNear(page.pixel(59, 300 * 2), QColor(80, 80, 80), 40));
    EXPECT_TRUE(pdfNear(page.pixel(297 * 2, 327 * 2), QColor(30, 140, 60), 24));
    // The header rule at 102 points.
    EXPECT_TRUE(pdfNear(page.pixel(300 * 2, 102 * 2), QColor(80, 80, 80), 40));

    // Information block from 582 points; "Comments" on the fifth baseline (652), its box 12 lines of 14
    // points high (to 820). Twenty lines do not fit: the strip from one font height above the box's bottom
    // down is white, the lines above it are drawn, and the block's frame ends at 820.
    EXPECT_GT(pdfDarkPixels(page, 150, 700, 540, 790), 200);
    EXPECT_EQ(pdfDarkPixels(page, 152, 810, 540, 818), 0);
    EXPECT_EQ(pdfDarkPixels(page, 152, 824, 540, 840), 0);
    EXPECT_TRUE(pdfNear(page.pixel(100 * 2, 1639), QColor(80, 80, 80), 40));
    EXPECT_TRUE(pdfNear(page.pixel(59, 700 * 2), QColor(80, 80, 80), 40));
}

TEST_F(PdfExport, PrePostFramesTheSelectedPictureBlack)
{
    VEXOR_REQUIRE_PROGRAM(pdftoppm, "pdftoppm");
    ASSERT_TRUE(report.begin());
    report.includePrePostImages = true;
    for (int i = 0; i < 4; ++i) {
        auto picture = pdfPicture(kPdfBaseTime + i * kPdfStep, "Hof", QColor(200, 40, 40), i == 1);
        ASSERT_TRUE(report.addImage(picture));
    }
    ASSERT_TRUE(report.writePage());
    const QImage page = pdfRender(pdftoppm, path, folder.path() + "/grid");
    ASSERT_FALSE(page.isNull());
    // Top left box (index 0) framed grey at its left edge (30 pt), the top right one (index 1, selected)
    // black at its left edge (312.5 pt); between the columns the page stays white.
    EXPECT_TRUE(pdfNear(page.pixel(59, 200 * 2), QColor(80, 80, 80), 40));
    EXPECT_TRUE(pdfNear(page.pixel(624, 200 * 2), QColor(0, 0, 0), 40));
    EXPECT_TRUE(pdfNear(page.pixel(297 * 2, 200 * 2), QColor(255, 255, 255), 8));
    EXPECT_TRUE(pdfNear(page.pixel(35 * 2, 400 * 2), QColor(205, 205, 205), 8));
}

TEST_F(PdfExport, CropRectCutsEveryPictureAndBeginResetsIt)
{
    VEXOR_REQUIRE_PROGRAM(pdftoppm, "pdftoppm");
    // A picture whose left half is red and right half blue, cut to its right half: only blue is drawn.
    QImage frame(400, 200, QImage::Format_RGB32);
    frame.fill(QColor(220, 20, 20));
    for (int py = 0; py < 200; ++py) {
        for (int px = 200; px < 400; ++px) {
            frame.setPixel(px, py, qRgb(20, 20, 220));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPEG", 95);
    auto picture = std::make_unique<TPdfExportImage>();
    picture->image->setJpegData(jpeg.constData(), jpeg.size());
    picture->selected = true;
    report.cropRect = QRect(0, 0, 10, 10);
    ASSERT_TRUE(report.begin());
    EXPECT_TRUE(report.cropRect.isNull());
    report.cropRect = QRect(200, 0, 200, 200);
    ASSERT_TRUE(report.addImage(picture));
    ASSERT_TRUE(report.writePage());
    const QImage page = pdfRender(pdftoppm, path, folder.path() + "/crop");
    ASSERT_FALSE(page.isNull());
    // The square picture fills the box's height around its centre (297.5, 327 points).
    EXPECT_TRUE(pdfNear(page.pixel(260 * 2, 327 * 2), QColor(20, 20, 220), 40));
    EXPECT_TRUE(pdfNear(page.pixel(335 * 2, 327 * 2), QColor(20, 20, 220), 40));
}

TEST_F(PdfExport, UnwritablePathKeepsThePictures)
{
    report.fileName = QString::fromStdString(folder.path() + "/missing/report.pdf");
    EXPECT_FALSE(report.begin());
    auto picture = pdfPicture(kPdfBaseTime, "Gate", Qt::gray, true);
    ASSERT_TRUE(report.addImage(picture));
    EXPECT_FALSE(report.writePage());
    EXPECT_EQ(report.imageCount(), 1u);
}

TEST_F(PdfExport, WritePageOpensTheFileItself)
{
    auto picture = pdfPicture(kPdfBaseTime, "Gate", Qt::gray, true);
    ASSERT_TRUE(report.addImage(picture));
    ASSERT_TRUE(report.writePage());
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
}

TEST_F(PdfExport, PicturesAreDrawnAtTheirOwnSize)
{
    // A 1080p picture drawn into its box, not first enlarged to the page's 1200 dpi: the file stays
    // near the JPEG's size (about 200 kB for this checkerboard), not the 8 MB of an up-scaled copy.
    QImage frame(1920, 1080, QImage::Format_RGB32);
    for (int py = 0; py < 1080; ++py) {
        for (int px = 0; px < 1920; ++px) {
            frame.setPixel(px, py, (px / 8 + py / 8) % 2 != 0 ? qRgb(230, 230, 230) : qRgb(20, 40, 90));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPEG", 90);
    auto picture = std::make_unique<TPdfExportImage>();
    picture->image->setJpegData(jpeg.constData(), jpeg.size());
    picture->selected = true;
    ASSERT_TRUE(report.begin());
    ASSERT_TRUE(report.addImage(picture));
    ASSERT_TRUE(report.writePage());
    EXPECT_LT(QFile(QString::fromStdString(path)).size(), 1024 * 1024);
}

struct PdfSelectionCase {
    const char* what;
    std::vector<double> arrivals;  // offsets from the requested time in steps of 40 ms
    std::vector<bool> accepted;
    double selected;  // the offset of the one selected picture afterwards
};

TEST(PdfExportSelection, NearestPictureTable)
{
    const PdfSelectionCase cases[] = {
        {"the request's order: at, after, two before", {0, 1, -1, -2}, {true, true, true, true}, 0},
        {"a nearer one later takes the role", {2, -1, 3}, {true, true, true}, -1},
        {"a tie goes to the newer picture", {-1, 1}, {true, true}, 1},
        {"a duplicate time is refused and takes nothing", {1, -2, 1}, {true, true, false}, 1},
        {"a duplicate of the selected one", {0, 0}, {true, false}, 0},
    };
    for (const PdfSelectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPdfExport report{QString()};
        const kova::TDateTime requested(kPdfBaseTime);
        for (size_t i = 0; i < c.arrivals.size(); ++i) {
            auto picture = pdfPicture(kPdfBaseTime + c.arrivals[i] * kPdfStep, "Gate", Qt::gray);
            bool selected = false;
            EXPECT_EQ(report.addNearestImage(picture, requested, selected), c.accepted[i]) << i;
            // A refused picture stays with the caller.
            EXPECT_EQ(picture == nullptr, c.accepted[i]);
        }
        TPdfExportImage* chosen = report.selectedImage();
        ASSERT_NE(chosen, nullptr);
        EXPECT_NEAR(chosen->dateTime.value(), kPdfBaseTime + c.selected * kPdfStep, kPdfStep / 100);
        EXPECT_EQ(report.selectedCount(), 1u);
        report.clearImages();
        EXPECT_EQ(report.selectedImage(), nullptr);
    }
}

}  // namespace
