#include "client/export/pdf/pdf_export.h"

#include "common/model/analytics/images/database_image.h"
#include "common/model/environment/client_environment.h"
#include "common/platform/platform_files.h"
#include "common/system/logger/logger.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

const QColor kPdfFill(205, 205, 205);
const QColor kPdfFrame(80, 80, 80);
constexpr double kPdfStroke = 16.0;
// Points between a caption's name and its time.
constexpr double kPdfCaptionGap = 6.0;

QString pdfLabel(const char* text)
{
    return QCoreApplication::translate("PdfExport", text);
}

QString pdfPictureTime(const kova::TDateTime& utc)
{
    return QString::fromUtf8(utc.utcToLocal().toString(1).c_str());
}

QImage pdfDecode(const vms_common::kova_core::TDatabaseImage* image)
{
    QImage picture;
    if (image != nullptr && image->hasData()) {
        picture.loadFromData(reinterpret_cast<const uchar*>(image->jpegData().memory()),
                             static_cast<int>(image->jpegData().size()), "JPEG");
    }
    return picture;
}

}  // namespace

TPdfExportImage::TPdfExportImage() : image(std::make_unique<vms_common::kova_core::TDatabaseImage>())
{
}

TPdfExportImage::~TPdfExportImage() = default;

// ---- PdfPainter

PdfPainter::PdfPainter()
    : font(QStringLiteral("Helvetica"), 10), pen(QBrush(Qt::black), 16.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)
{
    font.setStyleHint(QFont::Helvetica);
    pen.setCosmetic(false);
}

void PdfPainter::applyDefaults()
{
    if (!painter.isActive()) {
        return;
    }
    painter.setFont(font);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
}

void PdfPainter::drawLine(const QLineF& line, const QColor& colour, double width)
{
    if (!painter.isActive()) {
        return;
    }
    pen.setColor(colour);
    pen.setWidthF(width);
    painter.setPen(pen);
    painter.drawLine(line);
}

void PdfPainter::drawRect(const QRect& rectangle, const QColor& colour, double width)
{
    if (!painter.isActive()) {
        return;
    }
    pen.setColor(colour);
    pen.setWidthF(width);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rectangle);
}

void PdfPainter::drawText(const QPointF& point, const QString& text, const QColor& colour)
{
    if (!painter.isActive()) {
        return;
    }
    pen.setColor(colour);
    painter.setPen(pen);
    painter.drawText(point, text);
}

int PdfPainter::drawTextInRect(const QRect& rectangle, const QString& text, const QColor& colour)
{
    if (!painter.isActive()) {
        return 0;
    }
    pen.setColor(colour);
    painter.setPen(pen);
    const int ascent = painter.fontMetrics().ascent();
    const QRect moved(rectangle.left(), rectangle.top() - ascent, rectangle.width(), rectangle.height() + ascent);
    QRect needed;
    painter.drawText(moved, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, &needed);
    return needed.height() - ascent;
}

void PdfPainter::drawImageFit(const QRectF& rectangle, const QImage& picture)
{
    if (!painter.isActive() || picture.isNull() || rectangle.width() < 1 || rectangle.height() < 1) {
        return;
    }
    const QSizeF fitted = QSizeF(picture.size()).scaled(rectangle.size(), Qt::KeepAspectRatio);
    const QRectF target(rectangle.left() + (rectangle.width() - fitted.width()) / 2,
                        rectangle.top() + (rectangle.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    painter.drawImage(target, picture);
}

// ---- TPdfExport

TPdfExport::TPdfExport(QString name) : fileName(std::move(name)), painter_(std::make_unique<PdfPainter>())
{
    const auto& environment = vms_common::kova_core_client::ClientEnvironment::instance();
    imagesFolder = environment.directories.imagesDirectory;
    settingsFolder = environment.directories.settingsDirectory;
    hideApplicationLogo = environment.options.getBool(vms_common::kova_core_client::ClientOption::HideApplicationLogo);
}

TPdfExport::~TPdfExport()
{
    if (painter_->painter.isActive()) {
        painter_->painter.end();
    }
}

bool TPdfExport::begin()
{
    if (painter_->painter.isActive()) {
        painter_->painter.end();
    }
    writer_.reset();
    buffer_.reset();
    document_.reset();
    open_ = false;
    cropRect = QRect();
    lastError_ = 0;
    // The file is written only at the end; a folder that is missing or refuses writing fails here.
    const std::string path = fileName.toUtf8().toStdString();
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    if (path.empty() || ::access(folder.c_str(), W_OK) != 0) {
        lastError_ = path.empty() ? ENOENT : errno;
        vms_common::logger::Logger::instance().errorf("The PDF report %s cannot be written: %s", path.c_str(),
                                                      std::strerror(lastError_));
        return false;
    }
    document_ = std::make_unique<QByteArray>();
    buffer_ = std::make_unique<QBuffer>(document_.get());
    buffer_->open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(buffer_.get());
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    layout.setMode(QPageLayout::FullPageMode);
    writer_->setPageLayout(layout);
    open_ = painter_->painter.begin(writer_.get());
    if (!open_) {
        lastError_ = EIO;
        vms_common::logger::Logger::instance().errorf("The PDF report %s cannot be written", path.c_str());
        return false;
    }
    painter_->applyDefaults();
    return true;
}

bool TPdfExport::addImage(std::unique_ptr<TPdfExportImage>& picture)
{
    if (!picture) {
        return false;
    }
    std::unique_lock<std::shared_mutex> lock(imagesLock_);
    for (const auto& held : images_) {
        if (held->dateTime.value() == picture->dateTime.value()) {
            return false;
        }
    }
    images_.push_back(std::move(picture));
    return true;
}

bool TPdfExport::addNearestImage(std::unique_ptr<TPdfExportImage>& picture, const kova::TDateTime& requested,
                                 bool& selected)
{
    selected = false;
    if (!picture) {
        return false;
    }
    std::unique_lock<std::shared_mutex> lock(imagesLock_);
    TPdfExportImage* current = nullptr;
    for (const auto& held : images_) {
        if (held->dateTime.value() == picture->dateTime.value()) {
            return false;
        }
        if (current == nullptr && held->selected) {
            current = held.get();
        }
    }
    const auto distance = [&](const kova::TDateTime& time) { return std::llabs(requested.millisecondsBetween(time)); };
    selected = current == nullptr || !(distance(current->dateTime) < distance(picture->dateTime));
    picture->selected = selected;
    if (selected && current != nullptr) {
        current->selected = false;
    }
    images_.push_back(std::move(picture));
    return true;
}

TPdfExportImage* TPdfExport::selectedImage() const
{
    std::shared_lock<std::shared_mutex> lock(imagesLock_);
    for (const auto& held : images_) {
        if (held->selected) {
            return held.get();
        }
    }
    return nullptr;
}

bool TPdfExport::hasSelectedImage() const
{
    return selectedImage() != nullptr;
}

size_t TPdfExport::imageCount() const
{
    std::shared_lock<std::shared_mutex> lock(imagesLock_);
    return images_.size();
}

size_t TPdfExport::selectedCount() const
{
    std::shared_lock<std::shared_mutex> lock(imagesLock_);
    return static_cast<size_t>(
        std::count_if(images_.begin(), images_.end(), [](const auto& held) { return held->selected; }));
}

std::vector<kova::TDateTime> TPdfExport::imageTimes() const
{
    std::shared_lock<std::shared_mutex> lock(imagesLock_);
    std::vector<kova::TDateTime> times;
    for (const auto& held : images_) {
        times.push_back(held->dateTime);
    }
    return times;
}

void TPdfExport::clearImages()
{
    std::vector<std::unique_ptr<TPdfExportImage>> gone;
    {
        std::unique_lock<std::shared_mutex> lock(imagesLock_);
        gone.swap(images_);
    }
}

bool TPdfExport::writePage()
{
    if (!open_ && !begin()) {
        return false;
    }
    renderPage();
    const std::string path = fileName.toUtf8().toStdString();
    bool written = painter_->painter.end();
    writer_.reset();
    open_ = false;
    clearImages();
    if (!written) {
        lastError_ = EIO;
        vms_common::logger::Logger::instance().errorf("The PDF report %s was not completed", path.c_str());
    } else {
        buffer_->close();
        lastError_ = vexor::platform::saveFileAtomically(
            path, std::string(document_->constData(), static_cast<size_t>(document_->size())), 0644);
        written = lastError_ == 0;
        if (!written) {
            vms_common::logger::Logger::instance().errorf("The PDF report %s could not be saved: %s", path.c_str(),
                                                          std::strerror(lastError_));
        }
    }
    buffer_.reset();
    document_.reset();
    return written;
}

void TPdfExport::renderPage()
{
    pageWidth_ = writer_->width();
    pageHeight_ = writer_->height();
    drawHeader();

    std::unique_lock<std::shared_mutex> lock(imagesLock_);
    std::stable_sort(images_.begin(), images_.end(),
                     [](const auto& a, const auto& b) { return a->dateTime.value() < b->dateTime.value(); });
    const int left = static_cast<int>(x(30));
    const int top = static_cast<int>(y(112));
    const int bottom = static_cast<int>(y(542));
    const int right = static_cast<int>(x(565));
    const int leftColumnEnd = static_cast<int>(x(282.5));
    const int rightColumnStart = static_cast<int>(x(312.5));
    const int topRowEnd = static_cast<int>(y(312));
    const int bottomRowStart = static_cast<int>(y(342));

    size_t selected = images_.size();
    for (size_t i = 0; i < images_.size(); ++i) {
        if (images_[i]->selected) {
            selected = i;
            break;
        }
    }
    if (includePrePostImages) {
        drawImageBox(QRect(QPoint(left, top), QPoint(leftColumnEnd, topRowEnd)), 0);
        drawImageBox(QRect(QPoint(rightColumnStart, top), QPoint(right, topRowEnd)), 1);
        drawImageBox(QRect(QPoint(left, bottomRowStart), QPoint(leftColumnEnd, bottom)), 2);
        drawImageBox(QRect(QPoint(rightColumnStart, bottomRowStart), QPoint(right, bottom)), 3);
    } else if (selected < images_.size()) {
        drawImageBox(QRect(QPoint(left, top), QPoint(right, bottom)), selected);
    }
    if (selected < images_.size()) {
        drawInfoBlock(left, static_cast<int>(y(582)), right - left + 1, *images_[selected]);
    }
}

void TPdfExport::drawHeader()
{
    const auto logo = [](const std::string& path) {
        QImage picture;
        if (!path.empty() && QFile::exists(QString::fromStdString(path))) {
            picture.load(QString::fromStdString(path));
        }
        return picture;
    };
    const QImage leftLogo = logo(imagesFolder.empty() ? std::string() : imagesFolder + "Logo/" + leftLogoName);
    const std::string rightPath =
        hideApplicationLogo ? (settingsFolder.empty() ? std::string() : settingsFolder + "Logo/" + oemLogoName)
                            : (imagesFolder.empty() ? std::string() : imagesFolder + "Logo/" + rightLogoName);
    const QImage rightLogo = logo(rightPath);
    drawPicture(QRectF(QPointF(x(30), y(62)), QPointF(x(100), y(92))), leftLogo);
    drawPicture(QRectF(QPointF(x(495), y(62)), QPointF(x(565), y(92))), rightLogo);
    painter_->drawLine(QLineF(x(30), y(102), x(565), y(102)), kPdfFrame, kPdfStroke);
}

void TPdfExport::drawPicture(const QRectF& area, const QImage& picture)
{
    if (picture.isNull()) {
        return;
    }
    if (!scaleToDevicePixels) {
        painter_->drawImageFit(area, picture);
        return;
    }
    const QImage scaled = picture.scaled(static_cast<int>(area.width()), static_cast<int>(area.height()),
                                         Qt::KeepAspectRatio, Qt::FastTransformation);
    const QPointF at(area.left() + (area.width() - scaled.width()) / 2,
                     area.top() + (area.height() - scaled.height()) / 2);
    painter_->painter.drawImage(at, scaled);
}

void TPdfExport::drawImageBox(const QRect& box, size_t index)
{
    if (index >= images_.size()) {
        return;
    }
    const TPdfExportImage& picture = *images_[index];
    QPainter& painter = painter_->painter;
    painter.fillRect(box, kPdfFill);
    painter_->drawRect(box, picture.selected && includePrePostImages ? QColor(Qt::black) : kPdfFrame, kPdfStroke);

    const QRectF area(box.left() + box.width() * 0.025, box.top() + box.height() * 0.025, box.width() * 0.95,
                      box.height() * 0.95);
    QImage decoded = pdfDecode(picture.image.get());
    if (!decoded.isNull() && !cropRect.isNull()) {
        decoded = decoded.copy(cropRect);
    }
    drawPicture(area, decoded);

    // The time stands 115 points before the box's right edge, or further left where it would pass the
    // edge; the name gets the room before it (less a gap) and is elided to it, so that neither leaves its
    // cell nor meets the other, whatever the face's widths.
    const double caption = box.bottom() + y(10);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const QString time = pdfPictureTime(picture.dateTime);
    const double timeX = std::min(box.right() - x(115), box.right() - metrics.horizontalAdvance(time));
    const QString name = metrics.elidedText(QString::fromUtf8(picture.cameraName.c_str()), Qt::ElideRight,
                                            std::max(0.0, timeX - x(kPdfCaptionGap) - box.left()));
    painter_->drawText(QPointF(box.left(), caption), name, Qt::black);
    painter_->drawText(QPointF(timeX, caption), time, Qt::black);
}

double TPdfExport::breakPage(double top, int x0, int width)
{
    const double bottom = y(pageBottomPoints);
    painter_->drawRect(QRect(QPoint(x0, static_cast<int>(top)), QPoint(x0 + width - 1, static_cast<int>(bottom))),
                       kPdfFrame, kPdfStroke);
    writer_->newPage();
    painter_->applyDefaults();
    return y(continuedTopPoints);
}

void TPdfExport::drawInfoBlock(int x0, int y0, int width, const TPdfExportImage& picture)
{
    const double line = y(14);
    const double labelX = x0 + x(10);
    const double colonX = x0 + x(105);
    const double valueX = x0 + x(120);
    // Values end 10 points inside the frame; a longer one is elided there.
    const double valueWidth = x0 + width - x(10) - valueX;
    const QFontMetricsF metrics(painter_->painter.font(), painter_->painter.device());
    const double bottom = y(pageBottomPoints);
    double top = y0;
    double baseline = y0 + line;
    // A line whose text would reach below the bottom margin goes on the next page with the rest.
    const auto room = [&] {
        if (baseline + metrics.descent() > bottom) {
            top = breakPage(top, x0, width);
            baseline = top + line;
        }
    };
    const auto row = [&](const char* label, const QString& value) {
        room();
        painter_->drawText(QPointF(labelX, baseline), pdfLabel(label), Qt::black);
        painter_->drawText(QPointF(colonX, baseline), QStringLiteral(":"), Qt::black);
        if (!value.isEmpty()) {
            painter_->drawText(QPointF(valueX, baseline), metrics.elidedText(value, Qt::ElideRight, valueWidth),
                               Qt::black);
        }
    };
    const auto text = [](const std::string& value) { return QString::fromUtf8(value.c_str()); };
    row("Camera Name", text(picture.cameraName));
    baseline += line;
    row("Server Name", text(picture.serverName));
    if (!picture.eventType.empty() && !picture.eventValue.empty()) {
        baseline += line;
        row("Event Type", text(picture.eventType));
        baseline += line;
        row("Event Value", text(picture.eventValue));
    }
    baseline += line;
    row("Date/Time", pdfPictureTime(picture.dateTime));
    baseline += line;
    row("Operator", text(operatorName));
    if (!reference.empty()) {
        baseline += line;
        row("Reference", text(reference));
    }
    baseline += line;
    row("Comments", QString());

    const double end = comments.empty() ? std::min(baseline + line, bottom)
                                        : drawComments(valueX, std::min(x(400), valueWidth), baseline, top, x0, width);
    painter_->drawRect(QRect(QPoint(x0, static_cast<int>(top)), QPoint(x0 + width - 1, static_cast<int>(end))),
                       kPdfFrame, kPdfStroke);
}

double TPdfExport::drawComments(double valueX, double valueWidth, double baseline, double& top, int x0, int width)
{
    QStringList joined;
    for (const std::string& text : comments) {
        joined << QString::fromUtf8(text.c_str());
    }
    QPainter& painter = painter_->painter;
    const QFontMetricsF metrics(painter.font(), painter.device());
    // The lines as the text wraps at the column's width (inside a word that is wider than it).
    QStringList lines;
    for (const QString& paragraph : joined.join(QLatin1Char('\n')).split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, painter.font(), painter.device());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine wrapped = layout.createLine(); wrapped.isValid(); wrapped = layout.createLine()) {
            wrapped.setLineWidth(valueWidth);
            lines << paragraph.mid(wrapped.textStart(), wrapped.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty()) {
            lines << QString();
        }
    }
    // The first baseline lies on the "Comments" line; the text has 12 line heights. What would reach
    // into the last font height of them is left out whole (no half-drawn line), and the frame then ends
    // at their bottom.
    const double area = y(14) * commentLines;
    const double spacing = metrics.lineSpacing();
    const double bottom = y(pageBottomPoints);
    const double fits = std::floor((area - metrics.height() - metrics.descent()) / spacing) + 1;
    const int shown = static_cast<int>(std::min<double>(lines.size(), std::max(0.0, fits)));
    const bool cut = shown < lines.size();
    const double areaBottom = baseline + area;
    bool broken = false;
    for (int k = 0; k < shown; ++k) {
        if (k > 0) {
            baseline += spacing;
        }
        if (baseline + metrics.descent() > bottom) {
            top = breakPage(top, x0, width);
            baseline = top + y(14);
            broken = true;
        }
        painter_->drawText(QPointF(valueX, baseline), lines[k], Qt::black);
    }
    if (cut && !broken) {
        return std::min(areaBottom, bottom);
    }
    return std::min(baseline + metrics.descent(), bottom);
}
