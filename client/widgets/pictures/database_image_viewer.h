// TDatabaseImageViewer: one stored still picture (person, match result, reference picture, snapshot) shown
// in a QCustomImage label, with the text "No image" when there is none. The lists create one viewer per
// picture cell, put its label into the cell and hear the label's mouse events through the callbacks.
//
//   TDatabaseImageViewer viewer;
//   viewer.setParentWidget(cell);           // the label joins the cell's layout and shows
//   viewer.setJpegData(bytes, length);
//   viewer.rotation = 90;
//   viewer.showImage();                     // the picture turned a quarter, or "No image"
//   viewer.onDoubleClick = [](TDatabaseImageViewer* v) { ... };
//
// The label belongs to the viewer; a parent widget may delete it first, which the viewer notices. UI thread
// only.
#pragma once

#include "common/model/analytics/images/database_image.h"

#include <QPixmap>
#include <QPointer>
#include <QRect>

#include <functional>
#include <string>

class QCustomImage;
class QWidget;

class TDatabaseImageViewer : public vms_common::kova_core::TDatabaseImage {
public:
    static constexpr const char* kDefaultText = "No image";
    static constexpr int32_t kLabelQuality = 80;

    TDatabaseImageViewer();
    // As the default one, then assign(&other).
    TDatabaseImageViewer(const TDatabaseImageViewer& other);
    TDatabaseImageViewer& operator=(const TDatabaseImageViewer&) = delete;
    // Disconnects the label's callbacks, then deletes the label when it still exists.
    ~TDatabaseImageViewer() override;

    // Sets the reset flag; ids and rotation 0; the label scaled keeping its aspect ratio and centred, named
    // "DatabaseImageViewer"; the placeholder text back to "No image".
    void resetLabel();
    // Empties the picture bytes, the label, the pixmap, both working pictures and the placeholder text;
    // ids, picture time and rotation 0.
    void clearData();
    // clearData, then resetLabel.
    void clear();
    // Empties the label and hides it.
    void hide();
    // Puts the label into the widget's layout (a vertical one without margins when it has none); the label
    // is shown only with a widget; null hides it and takes it out of its parent, which may then go without
    // taking the label along.
    void setParentWidget(QWidget* widget);

    // The pixmap from the JPEG bytes, else from the decoded picture, turned by the rotation; false when
    // neither gives one. A picture whose header claims more than the decoding bounds is refused.
    bool loadPixmap();
    // The pixmap in the label, or showText when there is none.
    void showImage();
    // The placeholder text in the label.
    void showText();
    // showImage unless the label already shows a picture.
    void ensureShown();
    // Copies the other's bytes; when they give a pixmap also its ids, picture time and rotation (the label
    // is not redrawn); otherwise (or without other) clear.
    void assign(const TDatabaseImageViewer* other);
    // Takes the other's ids, rotation and bytes and shows them; otherwise (or without other) clear and
    // showText.
    void setImage(const TDatabaseImageViewer* other);
    // Width over height of the pixmap; 0 without one.
    double aspectRatio() const;
    // Replaces the pixmap by its part in the rectangle, unless the rectangle is the label's geometry or
    // the null rectangle.
    void cropPixmap(const QRect& rectangle);
    // Decodes the bytes into the decoded picture at the decoder scale that fits the label (when it has a
    // parent); true on success.
    bool decodeImage();
    // Scales the decoded picture to the label's size (with a parent) or keeps its size, and makes it the
    // JPEG bytes at quality 80; true on success.
    bool encodeToLabelSize();
    // The picture becomes the decoded one, then encodeToLabelSize.
    bool setBitmapAndEncode(const vms_common::kova_core::DatabasePicture& picture);
    // decodeImage, then encodeToLabelSize when it succeeded; returns whether both did.
    bool decodeAndEncode();
    // As decodeAndEncode; returns whether the decoded picture has a positive size afterwards.
    bool decodeAndEncodeHasPicture();

    QCustomImage* label() const;
    const QPixmap& pixmap() const { return pixmap_; }
    const std::string& placeholderText() const { return text_; }
    void setPlaceholderText(const std::string& text) { text_ = text; }
    bool wasReset() const { return reset_; }
    void setWasReset(bool reset) { reset_ = reset; }

    // The label's callbacks, in its order; an empty one is skipped.
    std::function<void(TDatabaseImageViewer*)> onLeftClick;
    std::function<void(TDatabaseImageViewer*)> onMiddleClick;
    std::function<void(TDatabaseImageViewer*)> onRightClick;
    std::function<void(TDatabaseImageViewer*)> onDoubleClick;
    std::function<void(TDatabaseImageViewer*)> onSelectedChanged;
    std::function<void(QCustomImage*, int x, int y)> onPress;
    std::function<void(TDatabaseImageViewer*)> onMouseMove;

private:
    void clearLabel();
    bool hasParent() const;

    QPointer<QCustomImage> label_;
    QPixmap pixmap_;
    std::string text_ = kDefaultText;
    bool reset_ = false;
};
