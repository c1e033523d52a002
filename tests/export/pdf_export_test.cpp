// The PDF report writer, checked as a reader of the file sees it: pdfinfo (one A4 page), pdftotext (the
// labels, the UTF-8 camera name, the optional lines), pdfimages (how many pictures are embedded) and a
// pdftoppm render at 144 dpi, looked at where the page layout puts the box fill, the frames and the cut
// of a long comment. The picture list's selection rule needs no tools.
#include "client/export/pdf/pdf_export.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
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

// ---- Where the texts lie: pdftotext's word boxes

struct PdfWord {
    int page = 0;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
    QString text;
};

struct PdfWords {
    std::vector<QSizeF> pages;
    std::vector<PdfWord> words;
    QString all() const
    {
        QStringList texts;
        for (const PdfWord& word : words) {
            texts << word.text;
        }
        return texts.join(' ');
    }
};

PdfWords pdfWordBoxes(const std::string& pdftotext, const std::string& pdf)
{
    PdfWords found;
    const QString html = QString::fromStdString(pdfToolOutput(pdftotext, {"-bbox", QString::fromStdString(pdf), "-"}));
    const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">([^<]*)</word>"));
    const QRegularExpression any(QStringLiteral("<page |<word "));
    for (auto it = any.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch at = it.next();
        const QStringRef rest = html.midRef(at.capturedStart());
        if (rest.startsWith(QLatin1String("<page "))) {
            const QRegularExpressionMatch m = page.match(html, at.capturedStart());
            found.pages.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
            continue;
        }
        const QRegularExpressionMatch m = word.match(html, at.capturedStart());
        if (!m.hasMatch() || m.capturedStart() != at.capturedStart()) {
            continue;
        }
        found.words.push_back({static_cast<int>(found.pages.size()) - 1, m.captured(1).toDouble(),
                               m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble(),
                               m.captured(5)});
    }
    return found;
}

// Every word inside its page and no two words of a page overlapping (touching edges allowed).
void pdfExpectInsideAndApart(const PdfWords& found)
{
    ASSERT_FALSE(found.pages.empty());
    constexpr double touch = 0.05;
    for (size_t i = 0; i < found.words.size(); ++i) {
        const PdfWord& a = found.words[i];
        ASSERT_GE(a.page, 0);
        const QSizeF size = found.pages[static_cast<size_t>(a.page)];
        EXPECT_TRUE(a.xMin >= 0 && a.yMin >= 0 && a.xMax <= size.width() && a.yMax <= size.height())
            << a.text.toStdString() << " at " << a.xMin << "," << a.yMin << " - " << a.xMax << "," << a.yMax
            << " on page " << a.page + 1;
        for (size_t j = i + 1; j < found.words.size(); ++j) {
            const PdfWord& b = found.words[j];
            const bool apart = a.page != b.page || a.xMax <= b.xMin + touch || b.xMax <= a.xMin + touch ||
                               a.yMax <= b.yMin + touch || b.yMax <= a.yMin + touch;
            EXPECT_TRUE(apart) << "\"" << a.text.toStdString() << "\" (" << a.xMin << "," << a.yMin << " - " << a.xMax
                               << "," << a.yMax << ") overlaps \"" << b.text.toStdString() << "\" (" << b.xMin << ","
                               << b.yMin << " - " << b.xMax << "," << b.yMax << ") on page " << a.page + 1;
        }
    }
}

// Thirty characters each: the longest names the sites give their cameras, servers and events.
const char* const kPdfLongCamera = "Parkhaus Nord Einfahrt Ost 12A";
const char* const kPdfLongServer = "Aufzeichnungsserver Halle West";
const char* const kPdfLongEvent = "Objekt verweilt im Sperrgebiet";

std::unique_ptr<TPdfExportImage> pdfLongPicture(int index, bool selected)
{
    auto picture =
        pdfPicture(kPdfBaseTime + index * kPdfStep, kPdfLongCamera, QColor(40 + 40 * index, 90, 160), selected);
    picture->serverName = kPdfLongServer;
    picture->eventType = kPdfLongEvent;
    picture->eventValue = kPdfLongEvent;
    return picture;
}

// Every line of the information block (events, reference, twenty lines of comments) after a picture:
// 582 + 8 x 14 + 12 x 14 points would pass the page's 842, so the block goes on on a second page; no
// text leaves its page or meets another.
TEST_F(PdfExport, EveryInformationLineWithLongNamesStaysOnThePageAndApart)
{
    VEXOR_REQUIRE_PROGRAM(pdftotext, "pdftotext");
    VEXOR_REQUIRE_PROGRAM(pdfinfo, "pdfinfo");
    VEXOR_REQUIRE_PROGRAM(pdftoppm, "pdftoppm");
    ASSERT_TRUE(report.begin());
    report.operatorName = "Schichtleitung Leitstelle Nord";
    report.reference = "Vorgang 2024-05-01 Zufahrt Ost";
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i) {
        lines.push_back("Kommentarzeile " + std::to_string(i + 1) + " mit etwas mehr Text");
    }
    // One word too wide for the column: it is broken, not drawn past the frame.
    lines[3] = std::string(120, 'W');
    report.comments = lines;
    auto picture = pdfLongPicture(0, true);
    ASSERT_TRUE(report.addImage(picture));
    ASSERT_TRUE(report.writePage());
    EXPECT_EQ(report.lastError(), 0);

    const std::string info = pdfToolOutput(pdfinfo, {QString::fromStdString(path)});
    EXPECT_TRUE(
        QString::fromStdString(info).contains(QRegularExpression("^Pages:\\s+2$", QRegularExpression::MultilineOption)))
        << info;
    const PdfWords found = pdfWordBoxes(pdftotext, path);
    ASSERT_EQ(found.pages.size(), 2u);
    pdfExpectInsideAndApart(found);
    const QString all = found.all();
    for (const char* text :
         {"Camera Name", "Server Name", "Event Type", "Event Value", "Date/Time", "Operator", "Reference", "Comments",
          kPdfLongCamera, kPdfLongServer, kPdfLongEvent, "Schichtleitung Leitstelle Nord",
          "Vorgang 2024-05-01 Zufahrt Ost", "Kommentarzeile 1 mit", "Kommentarzeile 3 mit"}) {
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text << "\n" << all.toStdString();
    }
    // The block's last lines are on the second page, below its top margin.
    int second = 0;
    for (const PdfWord& word : found.words) {
        if (word.page == 1) {
            ++second;
            EXPECT_GT(word.yMin, TPdfExport::continuedTopPoints) << word.text.toStdString();
        }
    }
    EXPECT_GT(second, 0);
    const QImage page = pdfRender(pdftoppm, path, folder.path() + "/every_line");
    ASSERT_FALSE(page.isNull());
    export_test::saveScreenshot(page, "pdf_report_every_line");
}

// Four pictures of cameras with 30-character names: each caption's name is elided before its time, and
// every caption stays inside its picture's column.
TEST_F(PdfExport, LongCameraNamesInTheGridAreElidedToTheirCell)
{
    VEXOR_REQUIRE_PROGRAM(pdftotext, "pdftotext");
    VEXOR_REQUIRE_PROGRAM(pdftoppm, "pdftoppm");
    ASSERT_TRUE(report.begin());
    report.includePrePostImages = true;
    report.operatorName = "op1";
    report.comments = {"Tor offen"};
    for (int i = 0; i < 4; ++i) {
        auto picture = pdfLongPicture(i, i == 1);
        ASSERT_TRUE(report.addImage(picture));
    }
    ASSERT_TRUE(report.writePage());
    const PdfWords found = pdfWordBoxes(pdftotext, path);
    ASSERT_EQ(found.pages.size(), 1u);
    pdfExpectInsideAndApart(found);
    // The captions' lines: 10 points below each row of boxes (312 and 542 points).
    const double columns[2][2] = {{30, 282.5}, {312.5, 565}};
    int captions = 0;
    for (const double rowBottom : {312.0, 542.0}) {
        for (const auto& column : columns) {
            std::vector<const PdfWord*> caption;
            for (const PdfWord& word : found.words) {
                if (word.yMin < rowBottom + 10 && word.yMax > rowBottom + 10 && word.xMin >= column[0] - 1 &&
                    word.xMin < column[1]) {
                    caption.push_back(&word);
                }
            }
            ASSERT_GE(caption.size(), 3u) << "the caption below " << column[0] << "," << rowBottom;
            ++captions;
            for (const PdfWord* word : caption) {
                EXPECT_LE(word->xMax, column[1] + 0.5) << word->text.toStdString();
            }
            // Elided: the name's last word ends with the ellipsis.
            QString text;
            for (const PdfWord* word : caption) {
                text += word->text + ' ';
            }
            EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
            EXPECT_FALSE(text.contains(QString::fromUtf8(kPdfLongCamera))) << text.toStdString();
        }
    }
    EXPECT_EQ(captions, 4);
    const QImage page = pdfRender(pdftoppm, path, folder.path() + "/grid_names");
    ASSERT_FALSE(page.isNull());
    export_test::saveScreenshot(page, "pdf_report_grid_long_names");
}

// A report on a full disk: writing fails with the system's error, and no partial file is left.
TEST_F(PdfExport, FullDiskFailsTheReportAndLeavesNoPartialFile)
{
    VEXOR_EXPORT_RUN_ON_SMALL_DISK("1m");
    const std::string target = export_test::smallDisk() + "/report.pdf";
    ASSERT_TRUE(export_test::fillDisk(export_test::smallDisk() + "/filler", 4096));
    report.fileName = QString::fromStdString(target);
    ASSERT_TRUE(report.begin());
    // A picture of noise: its JPEG needs far more than the page left.
    QImage frame(640, 360, QImage::Format_RGB32);
    for (int py = 0; py < frame.height(); ++py) {
        for (int px = 0; px < frame.width(); ++px) {
            frame.setPixel(px, py, qRgb((px * 37 + py * 11) % 256, (px * py) % 256, (px ^ py) % 256));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPEG", 100);
    auto picture = std::make_unique<TPdfExportImage>();
    picture->image->setJpegData(jpeg.constData(), jpeg.size());
    picture->selected = true;
    ASSERT_TRUE(report.addImage(picture));
    EXPECT_FALSE(report.writePage());
    EXPECT_EQ(report.lastError(), ENOSPC);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(target)));
    // Nor a temporary file beside it.
    EXPECT_EQ(QDir(QString::fromStdString(export_test::smallDisk())).entryList(QDir::Files | QDir::Hidden),
              QStringList{"filler"});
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
