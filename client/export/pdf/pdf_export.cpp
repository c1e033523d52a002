#include "client/export/pdf/pdf_export.h"

#include "common/model/analytics/images/database_image.h"
#include "common/model/environment/client_environment.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

const QColor kPdfFill(205, 205, 205);
const QColor kPdfFrame(80, 80, 80);
constexpr double kPdfStroke = 16.0;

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
    open_ = false;
    cropRect = QRect();
    // QPdfWriter opens its file only when the painter starts; an unwritable path fails there.
    writer_ = std::make_unique<QPdfWriter>(fileName);
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    layout.setMode(QPageLayout::FullPageMode);
    writer_->setPageLayout(layout);
    open_ = painter_->painter.begin(writer_.get());
    if (!open_) {
        vms_common::logger::Logger::instance().errorf("The PDF report %s cannot be written",
                                                      fileName.toUtf8().constData());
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
    if (!painter_->painter.end()) {
        vms_common::logger::Logger::instance().errorf("The PDF report %s was not completed",
                                                      fileName.toUtf8().constData());
    }
    writer_.reset();
    open_ = false;
    clearImages();
    return true;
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

    const double caption = box.bottom() + y(10);
    painter_->drawText(QPointF(box.left(), caption), QString::fromUtf8(picture.cameraName.c_str()), Qt::black);
    painter_->drawText(QPointF(box.right() - x(115), caption), pdfPictureTime(picture.dateTime), Qt::black);
}

void TPdfExport::drawInfoBlock(int x0, int y0, int width, const TPdfExportImage& picture)
{
    const double line = y(14);
    const double labelX = x0 + x(10);
    const double colonX = x0 + x(105);
    const double valueX = x0 + x(120);
    double baseline = y0 + line;
    const auto row = [&](const char* label, const std::string& value) {
        painter_->drawText(QPointF(labelX, baseline), pdfLabel(label), Qt::black);
        painter_->drawText(QPointF(colonX, baseline), QStringLiteral(":"), Qt::black);
        if (!value.empty()) {
            painter_->drawText(QPointF(valueX, baseline), QString::fromUtf8(value.c_str()), Qt::black);
        }
    };
    row("Camera Name", picture.cameraName);
    baseline += line;
    row("Server Name", picture.serverName);
    if (!picture.eventType.empty() && !picture.eventValue.empty()) {
        baseline += line;
        row("Event Type", picture.eventType);
        baseline += line;
        row("Event Value", picture.eventValue);
    }
    baseline += line;
    painter_->drawText(QPointF(labelX, baseline), pdfLabel("Date/Time"), Qt::black);
    painter_->drawText(QPointF(colonX, baseline), QStringLiteral(":"), Qt::black);
    painter_->drawText(QPointF(valueX, baseline), pdfPictureTime(picture.dateTime), Qt::black);
    baseline += line;
    row("Operator", operatorName);
    if (!reference.empty()) {
        baseline += line;
        row("Reference", reference);
    }
    baseline += line;
    row("Comments", std::string());

    double end = baseline + line;
    if (!comments.empty()) {
        QStringList lines;
        for (const std::string& text : comments) {
            lines << QString::fromUtf8(text.c_str());
        }
        const QRect box(static_cast<int>(valueX), static_cast<int>(baseline), static_cast<int>(x(400)),
                        static_cast<int>(line * commentLines));
        const int needed = painter_->drawTextInRect(box, lines.join(QLatin1Char('\n')), Qt::black);
        if (needed > box.height()) {
            // The cut: the last line that would reach below the box is erased with everything under it.
            const int fontHeight = painter_->painter.fontMetrics().height();
            painter_->painter.fillRect(
                QRect(QPoint(box.left(), box.bottom() - fontHeight), QPoint(box.right(), pageHeight_)), Qt::white);
            end = box.bottom();
        } else {
            end = baseline + needed;
        }
    }
    painter_->drawRect(QRect(QPoint(x0, y0), QPoint(x0 + width - 1, static_cast<int>(end))), kPdfFrame, kPdfStroke);
}
