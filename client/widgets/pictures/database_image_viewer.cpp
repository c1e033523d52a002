#include "client/widgets/pictures/database_image_viewer.h"

#include "client/widgets/pictures/custom_image.h"
#include "common/base/scaling/picture_size_limit.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QLayout>
#include <QTransform>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int imageViewerScaleKeepAspect = 2;

// A stored picture's header may claim 65500 x 65500 in a few hundred bytes.
bool imageViewerSizeAllowed(const QSize& size)
{
    return kova::pictureSizeAllowed(size.width(), size.height());
}

}  // namespace

TDatabaseImageViewer::TDatabaseImageViewer() : label_(new QCustomImage())
{
    resetLabel();
    QCustomImage* label = label_;
    label->onLeftClick = [this](QCustomImage*) {
        if (onLeftClick) {
            onLeftClick(this);
        }
    };
    label->onMiddleClick = [this](QCustomImage*) {
        if (onMiddleClick) {
            onMiddleClick(this);
        }
    };
    label->onRightClick = [this](QCustomImage*) {
        if (onRightClick) {
            onRightClick(this);
        }
    };
    label->onDoubleClick = [this](QCustomImage*) {
        if (onDoubleClick) {
            onDoubleClick(this);
        }
    };
    label->onSelectedChanged = [this](QCustomImage*) {
        if (onSelectedChanged) {
            onSelectedChanged(this);
        }
    };
    label->onPress = [this](QCustomImage* image, int x, int y) {
        if (onPress) {
            onPress(image, x, y);
        }
    };
    label->onMouseMove = [this](QCustomImage*) {
        if (onMouseMove) {
            onMouseMove(this);
        }
    };
}

TDatabaseImageViewer::TDatabaseImageViewer(const TDatabaseImageViewer& other) : TDatabaseImageViewer()
{
    assign(&other);
}

TDatabaseImageViewer::~TDatabaseImageViewer()
{
    if (QCustomImage* label = label_) {
        // The label may outlive this call for a moment (a parent's deferred delete): it must not call back.
        label->onLeftClick = nullptr;
        label->onMiddleClick = nullptr;
        label->onRightClick = nullptr;
        label->onDoubleClick = nullptr;
        label->onSelectedChanged = nullptr;
        label->onPress = nullptr;
        label->onMouseMove = nullptr;
        delete label;
    }
}

QCustomImage* TDatabaseImageViewer::label() const
{
    return label_;
}

bool TDatabaseImageViewer::hasParent() const
{
    return label_ != nullptr && label_->parentWidget() != nullptr;
}

void TDatabaseImageViewer::clearLabel()
{
    if (label_ == nullptr) {
        return;
    }
    // The label keeps its own copy to render on resizes: that goes too.
    label_->setPicture(QPixmap());
    label_->clear();
}

void TDatabaseImageViewer::resetLabel()
{
    reset_ = true;
    id = 0;
    secondNumber = 0;
    rotation = 0;
    if (label_ != nullptr) {
        label_->setScaleMode(imageViewerScaleKeepAspect);
        label_->setAlignment(Qt::AlignCenter);
        label_->setObjectName("DatabaseImageViewer");
    }
    text_ = kDefaultText;
}

void TDatabaseImageViewer::clearData()
{
    setJpegData(nullptr, 0);
    clearLabel();
    pixmap_ = QPixmap();
    clearPictures();
    text_.clear();
    rotation = 0;
    id = 0;
    secondNumber = 0;
    pictureTime = 0;
}

void TDatabaseImageViewer::clear()
{
    clearData();
    resetLabel();
}

void TDatabaseImageViewer::hide()
{
    clearLabel();
    if (label_ != nullptr) {
        label_->hide();
    }
}

void TDatabaseImageViewer::setParentWidget(QWidget* widget)
{
    if (label_ == nullptr) {
        return;
    }
    if (widget == nullptr) {
        // Out of the parent, not only hidden: a parent deleted later would take the label with it, and a
        // viewer kept for another parent (a picture kept while its panels are made again) would show nothing.
        label_->hide();
        label_->setParent(nullptr);
        return;
    }
    label_->setParent(widget);
    if (widget->layout() == nullptr) {
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    widget->layout()->addWidget(label_);
    label_->show();
}

bool TDatabaseImageViewer::loadPixmap()
{
    QPixmap made;
    if (hasData()) {
        const QByteArray bytes = QByteArray::fromRawData(jpegData().memory(), static_cast<int>(jpegData().size()));
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "JPEG");
        if (!imageViewerSizeAllowed(reader.size())) {
            return false;
        }
        QImage image;
        if (!reader.read(&image)) {
            return false;
        }
        made = QPixmap::fromImage(image);
    } else if (!decodedPicture().empty()) {
        const vms_common::kova_core::DatabasePicture& picture = decodedPicture();
        const QImage view(picture.pixels.data(), picture.width, picture.height, picture.width * 3,
                          QImage::Format_BGR888);
        made = QPixmap::fromImage(view.copy());
    }
    if (made.isNull()) {
        return false;
    }
    if (rotation != 0) {
        made = made.transformed(QTransform().rotate(rotation, Qt::ZAxis));
    }
    pixmap_ = made;
    return true;
}

void TDatabaseImageViewer::showImage()
{
    if (!loadPixmap()) {
        showText();
        return;
    }
    if (label_ == nullptr) {
        return;
    }
    clearLabel();
    label_->setPicture(pixmap_);
    if (hasParent()) {
        label_->show();
    }
}

void TDatabaseImageViewer::showText()
{
    if (label_ == nullptr) {
        return;
    }
    clearLabel();
    label_->setText(QString::fromStdString(text_));
    if (hasParent()) {
        label_->show();
    }
}

void TDatabaseImageViewer::ensureShown()
{
    if (label_ != nullptr && label_->pixmap(Qt::ReturnByValue).width() > 0) {
        return;
    }
    showImage();
}

void TDatabaseImageViewer::assign(const TDatabaseImageViewer* other)
{
    if (other == nullptr) {
        clear();
        return;
    }
    setJpegData(other->jpegData().memory(), static_cast<int32_t>(other->jpegData().size()));
    const int32_t previousRotation = rotation;
    // The other's rotation turns its own pixmap.
    rotation = other->rotation;
    if (!loadPixmap()) {
        rotation = previousRotation;
        clear();
        return;
    }
    id = other->id;
    secondNumber = other->secondNumber;
    pictureTime = other->pictureTime;
}

void TDatabaseImageViewer::setImage(const TDatabaseImageViewer* other)
{
    if (other == nullptr) {
        clear();
        showText();
        return;
    }
    id = other->id;
    secondNumber = other->secondNumber;
    rotation = other->rotation;
    setJpegData(other->jpegData().memory(), static_cast<int32_t>(other->jpegData().size()));
    if (!loadPixmap()) {
        clear();
        showText();
        return;
    }
    showImage();
}

double TDatabaseImageViewer::aspectRatio() const
{
    if (pixmap_.height() <= 0) {
        return 0.0;
    }
    return static_cast<double>(pixmap_.width()) / static_cast<double>(pixmap_.height());
}

void TDatabaseImageViewer::cropPixmap(const QRect& rectangle)
{
    if (rectangle == QRect() || (label_ != nullptr && rectangle == label_->geometry())) {
        return;
    }
    pixmap_ = pixmap_.copy(rectangle);
}

bool TDatabaseImageViewer::decodeImage()
{
    if (hasParent()) {
        return decodeFitting(label_->width(), label_->height());
    }
    return decodeFitting(0, 0);
}

bool TDatabaseImageViewer::encodeToLabelSize()
{
    const vms_common::kova_core::DatabasePicture& picture = decodedPicture();
    int32_t targetWidth = picture.width;
    int32_t targetHeight = picture.height;
    if (hasParent()) {
        targetWidth = label_->width();
        targetHeight = label_->height();
    }
    return encodeDecodedAs(targetWidth, targetHeight, kLabelQuality);
}

bool TDatabaseImageViewer::setBitmapAndEncode(const vms_common::kova_core::DatabasePicture& picture)
{
    setDecodedPicture(picture);
    return encodeToLabelSize();
}

bool TDatabaseImageViewer::decodeAndEncode()
{
    return decodeImage() && encodeToLabelSize();
}

bool TDatabaseImageViewer::decodeAndEncodeHasPicture()
{
    decodeAndEncode();
    return !decodedPicture().empty();
}
