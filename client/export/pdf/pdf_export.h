// TPdfExport: the A4 report of an export. A header with two logos and a rule, the picture the report is
// about (or, with pre and post pictures, the four earliest of the list in a 2 x 2 grid) with its caption
// (the camera's name elided to the room before the time), and a framed information block with the camera,
// server, event, date and time, operator, reference and up to twelve line heights of comments. The block
// continues on a second page where it would pass the bottom margin (every line of it with a reference and
// an event does). Drawn with Qt's PDF writer at its 1200 dpi; the layout is given in A4 points (595 x 842)
// and scaled to the writer's device pixels. The document is made in memory and saved as every file of the
// client is (a temporary file renamed over the target), so a full disk never leaves a truncated report.
//
//   TPdfExport report{QString()};
//   report.fileName = path;
//   report.begin();
//   report.operatorName = "op1";
//   report.comments = {"first line", "second line"};
//   report.addImage(picture);             // any thread; the list takes pictures of distinct times
//   report.writePage();                   // writes and closes the file, then empties the list
//
// Pictures enter from the engine's threads while the owner writes the report: the list has its own
// reader/writer lock. The writer, the painter and the texts belong to one thread at a time (the owner).
#pragma once

#include "common/system/datetime/date_time.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

class QBuffer;
class QByteArray;
class QPdfWriter;

namespace vms_common::kova_core {
class TDatabaseImage;
}

// One picture offered for a report.
class TPdfExportImage {
public:
    TPdfExportImage();
    virtual ~TPdfExportImage();

    // The encoded picture (JPEG).
    std::unique_ptr<vms_common::kova_core::TDatabaseImage> image;
    std::string note;
    std::string cameraName;
    std::string serverName;
    std::string eventValue;
    std::string eventType;
    // The frame's time, UTC.
    kova::TDateTime dateTime{0.0};
    // Of the rendered picture; not drawn.
    int32_t width = 0;
    int32_t height = 0;
    // The picture the report is about.
    bool selected = false;
};

// The drawing state of a report page: the painter with its font (Helvetica 10) and pen (16 device
// pixels, square cap, miter join).
class PdfPainter {
public:
    PdfPainter();

    void applyDefaults();
    void drawLine(const QLineF& line, const QColor& colour, double width);
    void drawRect(const QRect& rectangle, const QColor& colour, double width);
    // The text's baseline at the point.
    void drawText(const QPointF& point, const QString& text, const QColor& colour);
    // Word-wrapped, with the first baseline on the rectangle's top edge; the height the wrapped text needs
    // (measured from that top edge).
    int drawTextInRect(const QRect& rectangle, const QString& text, const QColor& colour);
    // The picture scaled (by the PDF) to fit the rectangle, keeping its aspect ratio, centred in it.
    void drawImageFit(const QRectF& rectangle, const QImage& picture);

    QPainter painter;
    QFont font;
    QPen pen;
};

class TPdfExport {
public:
    // Logo files under "Logo/": the maker's two in the images folder, the OEM one in the settings folder
    // (used with the client option "HideApplicationLogo").
    static constexpr const char* leftLogoName = "Vexor_logo_pdf.png";
    static constexpr const char* rightLogoName = "Vexor_client_logo_pdf.png";
    static constexpr const char* oemLogoName = "Oem_logo_pdf.png";
    static constexpr int commentLines = 12;

    explicit TPdfExport(QString fileName);
    virtual ~TPdfExport();
    TPdfExport(const TPdfExport&) = delete;
    TPdfExport& operator=(const TPdfExport&) = delete;

    // A new PDF writer on fileName (A4, the whole sheet as paint area) with the painter started on it;
    // cropRect becomes null. False when the file cannot be written.
    bool begin();
    // Takes the picture unless one of the same time is listed (then it stays with the caller, false). Its
    // `selected` flag is kept as given.
    bool addImage(std::unique_ptr<TPdfExportImage>& picture);
    // The same, and the picture nearest to the requested time is the selected one: a new picture takes
    // the role unless the held selected one is strictly nearer (so a tie goes to the new one). Decided
    // under the list's lock and only for a picture the list takes; `selected` tells the result.
    bool addNearestImage(std::unique_ptr<TPdfExportImage>& picture, const kova::TDateTime& requested, bool& selected);
    // The first selected picture, or null. It lives until the owner clears or writes the report.
    TPdfExportImage* selectedImage() const;
    bool hasSelectedImage() const;
    size_t imageCount() const;
    size_t selectedCount() const;
    // The listed pictures' times, in list order.
    std::vector<kova::TDateTime> imageTimes() const;
    void clearImages();
    // begin when needed; draws the page, saves the file and empties the list. False (nothing drawn or
    // cleared) when the file cannot be opened; false too (the list emptied) when the file could not be
    // saved, with lastError telling why.
    bool writePage();
    // The system's error number of the last failed begin or save; 0 after a written report.
    int lastError() const { return lastError_; }
    // The information block's lowest point (A4 points): below it the block goes on on the next page.
    static constexpr double pageBottomPoints = 822;
    // Where a continued block starts on the next page.
    static constexpr double continuedTopPoints = 62;

    QString fileName;
    std::string operatorName;
    std::vector<std::string> comments;
    // The "Reference" line only when not empty.
    std::string reference;
    bool includePrePostImages = false;
    // In picture pixels; not null: every picture is cut to it.
    QRect cropRect;
    // Where the logos are looked up; by default the client's images and settings folders.
    std::string imagesFolder;
    std::string settingsFolder;
    bool hideApplicationLogo = false;
    // Pictures scaled to the page's device pixels before they are drawn (for comparisons only; the PDF
    // scales a picture drawn into its box by itself, at a fraction of the memory and file size).
    bool scaleToDevicePixels = false;

    bool isOpen() const { return open_; }

private:
    void renderPage();
    void drawHeader();
    void drawImageBox(const QRect& box, size_t index);
    void drawInfoBlock(int x0, int y0, int width, const TPdfExportImage& picture);
    // The block's comment lines from the baseline on; the block's end (device pixels). top is the frame's
    // top on the current page and moves with a page break.
    double drawComments(double valueX, double valueWidth, double baseline, double& top, int x0, int width);
    // Frames the block's part on this page and starts the next page; the new page's first free point.
    double breakPage(double top, int x0, int width);
    void drawPicture(const QRectF& area, const QImage& picture);
    double x(double points) const { return points * pageWidth_ / 595.0; }
    double y(double points) const { return points * pageHeight_ / 842.0; }

    std::unique_ptr<PdfPainter> painter_;
    // The document as the writer makes it; saved to fileName by writePage.
    std::unique_ptr<QByteArray> document_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    int lastError_ = 0;
    mutable std::shared_mutex imagesLock_;
    // Guarded by imagesLock_.
    std::vector<std::unique_ptr<TPdfExportImage>> images_;
    bool open_ = false;
    // The current page's device size, read when it is drawn.
    int pageWidth_ = 0;
    int pageHeight_ = 0;
};
