#include "client/widgets/pictures/custom_image.h"

#include "client/widgets/base/widget_style.h"
#include "client/widgets/base/widgets_guard.h"

#include <QMouseEvent>

namespace {

template <typename Callback, typename... Args>
void customImageCall(const char* what, const Callback& callback, Args... args)
{
    if (callback) {
        widgets::details::guardedCall(what, [&] { callback(args...); });
    }
}

}  // namespace

QCustomImage::QCustomImage(QWidget* parent) : QCustomLabel(parent), picture_(std::make_unique<QPixmap>())
{
    setScaledContents(false);
}

QCustomImage::~QCustomImage() = default;

void QCustomImage::setPicture(const QPixmap& picture)
{
    pictureSize_ = picture.size();
    picture_ = std::make_unique<QPixmap>(picture);
    renderPicture();
}

void QCustomImage::setScaleMode(int mode)
{
    if (mode == scaleMode_) {
        return;
    }
    scaleMode_ = mode;
    switch (mode) {
    case 0:
        stretch_ = false;
        keepAspect_ = false;
        setScaledContents(false);
        break;
    case 1:
        stretch_ = true;
        keepAspect_ = false;
        setScaledContents(true);
        break;
    case 2:
        stretch_ = false;
        keepAspect_ = true;
        setScaledContents(false);
        break;
    default:
        break;
    }
    renderPicture();
}

QRect QCustomImage::pictureRect() const
{
    const int left = static_cast<int>((width() - shownSize_.width()) * 0.5);
    const int top = static_cast<int>((height() - shownSize_.height()) * 0.5);
    return QRect(left, top, shownSize_.width(), shownSize_.height());
}

void QCustomImage::setSelected(bool selected)
{
    selected_ = selectable_ && selected;
    refreshStyle(this);
}

void QCustomImage::resetSelected()
{
    selected_ = false;
    refreshStyle(this);
}

void QCustomImage::setSelectable(bool selectable)
{
    selectable_ = selectable;
    if (!selectable) {
        selected_ = false;
    }
    refreshStyle(this);
}

void QCustomImage::resetSelectable()
{
    // The reset of this property clears the selection, not the selectable flag.
    selected_ = false;
    refreshStyle(this);
}

void QCustomImage::on_this_selectedChanged()
{
    customImageCall("QCustomImage::onSelectedChanged", onSelectedChanged, this);
}

void QCustomImage::renderPicture()
{
    if (picture_->isNull()) {
        return;
    }
    setMargin(0);
    const QSize target(width() - 2, height() - 2);
    QPixmap shown;
    if (keepAspect_) {
        shown = picture_->scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else if (stretch_) {
        shown = picture_->scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        shown = *picture_;
    }
    setAlignment(centred_ ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignHCenter);
    setPixmap(shown);
    if (shown.width() != shownSize_.width() && shown.height() != shownSize_.height()) {
        emit pictureResized();
    }
    shownSize_ = shown.size();
}

void QCustomImage::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->localPos().toPoint();
    customImageCall("QCustomImage::onPress", onPress, this, at.x(), at.y());
    QCustomLabel::mousePressEvent(event);
}

void QCustomImage::mouseReleaseEvent(QMouseEvent* event)
{
    switch (event->button()) {
    case Qt::LeftButton:
        customImageCall("QCustomImage::onLeftClick", onLeftClick, this);
        break;
    case Qt::MiddleButton:
        customImageCall("QCustomImage::onMiddleClick", onMiddleClick, this);
        break;
    case Qt::RightButton:
        customImageCall("QCustomImage::onRightClick", onRightClick, this);
        break;
    default:
        break;
    }
    QCustomLabel::mouseReleaseEvent(event);
}

void QCustomImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    customImageCall("QCustomImage::onDoubleClick", onDoubleClick, this);
    QCustomLabel::mouseDoubleClickEvent(event);
}

void QCustomImage::mouseMoveEvent(QMouseEvent* event)
{
    customImageCall("QCustomImage::onMouseMove", onMouseMove, this);
    QCustomLabel::mouseMoveEvent(event);
}

void QCustomImage::resizeEvent(QResizeEvent* event)
{
    renderPicture();
    QCustomLabel::resizeEvent(event);
}

void QCustomImage::showEvent(QShowEvent* event)
{
    if (!picture_->isNull()) {
        setPixmap(*picture_);
        renderPicture();
    }
    QCustomLabel::showEvent(event);
}
