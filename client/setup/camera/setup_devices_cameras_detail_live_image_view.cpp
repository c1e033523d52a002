#include "client/setup/camera/setup_devices_cameras_detail_live_image_view.h"

#include "common/system/logger/logger_exception.h"

#include "ui_setup_devices_cameras_detail_live_image_view.h"

#include <QEvent>
#include <QLabel>

SetupDevicesCamerasDetailLiveImageView::SetupDevicesCamerasDetailLiveImageView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui_SetupDevicesCamerasDetailLiveImageView>())
{
    form_->setupUi(this);
    // Video is painted over the whole strip: nothing may be erased under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The two pictures carry no text of their own: a screen reader names them by what they show.
    form_->paPreview->setAccessibleName(tr("Live image"));
    form_->paRefImage->setAccessibleName(tr("Reference image"));
    // Not in the panel's layout, which the viewer's picture fills: laid over the whole panel, below it.
    noReference_ = new QLabel(tr("No reference image"), form_->paRefImage);
    noReference_->setObjectName(QStringLiteral("laNoReferenceImage"));
    noReference_->setAlignment(Qt::AlignCenter);
    noReference_->setWordWrap(true);
    noReference_->setStyleSheet(QStringLiteral("color: #999999; background: transparent;"));
    noReference_->setGeometry(form_->paRefImage->rect());
    noReference_->lower();
    form_->paRefImage->installEventFilter(this);
}

SetupDevicesCamerasDetailLiveImageView::~SetupDevicesCamerasDetailLiveImageView() = default;

void SetupDevicesCamerasDetailLiveImageView::setRefImageButtonVisible(bool visible)
{
    form_->btSetRefImage->setVisible(visible);
}

QWidget* SetupDevicesCamerasDetailLiveImageView::getPreviewPanel() const
{
    return form_->paPreview;
}

QWidget* SetupDevicesCamerasDetailLiveImageView::getRefImagePanel() const
{
    return form_->paRefImage;
}

void SetupDevicesCamerasDetailLiveImageView::setReferenceImageShown(bool shown)
{
    if (noReference_ != nullptr) {
        noReference_->setVisible(!shown);
    }
}

bool SetupDevicesCamerasDetailLiveImageView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_->paRefImage && event->type() == QEvent::Resize && noReference_ != nullptr) {
        noReference_->setGeometry(form_->paRefImage->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void SetupDevicesCamerasDetailLiveImageView::on_btSetRefImage_clicked()
{
    if (onSetReferenceImage) {
        vms_common::logger::guardedCall("SetupDevicesCamerasDetailLiveImageView::on_btSetRefImage_clicked",
                                        [this] { onSetReferenceImage(); });
    }
}
