// ImageCropSelector: laid over a picture in the still-image export, it darkens everything outside the crop
// rectangle (black, alpha 200) and outlines the rectangle in #c3ce1a. The owner sets cropRect directly, in
// the selector's coordinates. UI thread only.
#pragma once

#include <QRect>
#include <QWidget>

class ImageCropSelector : public QWidget {
    Q_OBJECT

public:
    explicit ImageCropSelector(QWidget* parent = nullptr);

    // Pulls cropRect back to the selector's area (right and bottom at most width - 2 and height - 2). With
    // keepSize the rectangle moves left and up instead of shrinking, so its left or top may become negative
    // when it is wider or higher than the selector. A rectangle strictly inside is left alone.
    void clampCropRect(bool keepSize);
    // Places the selector (over the picture's pictureRect) and moves the crop rectangle into it.
    void setSelectorGeometry(const QRect& geometry);

    QRect cropRect;

protected:
    void paintEvent(QPaintEvent* event) override;
};
