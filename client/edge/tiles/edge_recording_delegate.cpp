/*
 * Paints a recording's tile by hand and supplies the live button as the view's editor. paint
 * copies the row into a Recording and draws in layers from the background to the button label,
 * choosing colours and contents by the sync state. The label and the editor's button rest on the
 * same two state tests and the same rectangle, so they match. Scaled pictures, tile backgrounds
 * and the greyed preview are kept between paints and depend on the pixel ratio. A synced row
 * without picture bytes asks for them from within paint, through imageRequester, which emits
 * requestImage.
 */
#include "client/edge/tiles/edge_recording_delegate.h"

#include "client/edge/records/edge_recordings_records.h"
#include "common/system/datetime/date_time.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace edge_recording {

using kova::edge_recordings_scheme::Recording;

namespace {

const QColor kTileSelected(189, 228, 61);
const QColor kTileHovered(255, 255, 255);
const QColor kTileBorder(68, 68, 68);
const QColor kTileInner(37, 37, 37);
const QColor kTileSynced(160, 204, 0);
const QColor kTilePicture(33, 33, 33);
const QColor kTileTime(255, 255, 255, 222);
const QColor kTileDetail(255, 255, 255, 153);
const QColor kTileNoPreview(221, 221, 221);
const QColor kTileProgress(204, 204, 0);
const QColor kTileFailed(211, 47, 47);
const QColor kTileDimmed(0, 0, 0, 120);

constexpr int kTilePictureWidth = 230;
constexpr int kTilePictureHeight = 130;

// Reads the row by exact type, without conversion. An invalid index or a value of another type
// gives a default Recording, so callers need no check of their own.
Recording tileRecordingOf(const QModelIndex& index)
{
    if (!index.isValid()) {
        return Recording();
    }
    const QVariant value = index.data(Qt::DisplayRole);
    if (value.userType() == qMetaTypeId<Recording>()) {
        return value.value<Recording>();
    }
    return Recording();
}

// A UTC text of the record in local time, or "" for an empty text.
QString tileLocalTime(const std::string& utc, const char* pattern)
{
    // Returning here keeps an empty text away from the TDateTime parser; the tile then draws an
    // empty string.
    if (utc.empty()) {
        return QString();
    }
    return QString::fromStdString(kova::TDateTime(utc).utcToLocal().format(pattern));
}

bool tileShowsSelectionBox(const std::string& syncstate)
{
    // Written as an exclusion, so a state outside the table gets a box too, although it gets no
    // button.
    return syncstate != "COMPLETED" && syncstate != "INCORRECT";
}

// This test and tileOffersAbort share no state. COMPLETED, INCORRECT and unknown states pass
// neither, which means no label and no button.
bool tileOffersSync(const std::string& syncstate)
{
    return syncstate == "IDLE" || syncstate == "ABORTED" || syncstate == "FAILED";
}

bool tileOffersAbort(const std::string& syncstate)
{
    return syncstate == "SYNCING" || syncstate == "PENDING";
}

QFont tileFont(const QFont& base, qreal pointSize)
{
    QFont font = base;
    font.setPointSizeF(pointSize);
    return font;
}

// The rows' pictures decoded and scaled to the picture area, by their bytes: a tile repaints often (hover,
// scroll, every poll) and its picture changes rarely, so neither the decoding nor the scaling is repeated.
class TilePictures {
public:
    QPixmap picture(const QByteArray& bytes, qreal ratio)
    {
        // The rows hand their bytes over shared (QByteArray), so the same picture comes with the same data:
        // its address is the key, and an entry keeps its data alive, so no other picture can take the
        // address meanwhile.
        const QSize size = QSize(kTilePictureWidth, kTilePictureHeight) * ratio;
        const quintptr key = reinterpret_cast<quintptr>(bytes.constData());
        const auto found = pictures_.constFind(key);
        // The size makes a hit depend on the ratio as well. When the same bytes are asked for at
        // another ratio, the key is found but the entry does not fit, and the insert below
        // replaces it.
        if (found != pictures_.constEnd() && found->size == size && found->bytes.constData() == bytes.constData() &&
            found->bytes.size() == bytes.size()) {
            return found->pixmap;
        }
        // A full cache is dropped as a whole instead of tracking which entry is oldest. The cost
        // is one new decoding for each picture painted afterwards.
        if (pictures_.size() >= kTilePicturesKept) {
            pictures_.clear();
        }
        Entry entry;
        entry.bytes = bytes;
        entry.size = size;
        QPixmap decoded;
        // Bytes that do not decode leave the pixmap null, and the entry is stored all the same, so
        // a broken picture is not decoded again at each repaint. The caller has to test for null.
        if (decoded.loadFromData(bytes)) {
            entry.pixmap = decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            // At ratio 1.5 the pixmap holds 345 x 195 pixels; with the ratio set it is still drawn
            // 230 x 130 in tile coordinates.
            entry.pixmap.setDevicePixelRatio(ratio);
        }
        pictures_.insert(key, entry);
        return entry.pixmap;
    }

private:
    static constexpr int kTilePicturesKept = 256;
    struct Entry {
        QByteArray bytes;
        QSize size;
        QPixmap pixmap;
    };
    QHash<quintptr, Entry> pictures_;
};

// The tile's rounded border and inner field, drawn once per border colour and pixel ratio: the smoothed
// corners are the dearest part of a tile to paint.
QPixmap tileBackground(QHash<QPair<QRgb, int>, QPixmap>& backgrounds, const QColor& border, qreal ratio)
{
    // The ratio goes into the key in whole hundredths, 1.25 as 125, which avoids comparing
    // floating-point numbers.
    const QPair<QRgb, int> key(border.rgba(), qRound(ratio * 100));
    const auto found = backgrounds.constFind(key);
    if (found != backgrounds.constEnd()) {
        return *found;
    }
    QPixmap background(QSize(EdgeRecordingDelegate::kTileWidth, EdgeRecordingDelegate::kTileHeight) * ratio);
    background.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents; the transparent fill lets the view show through outside
    // the rounded corners.
    background.fill(Qt::transparent);
    QPainter painter(&background);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(border);
    painter.drawRoundedRect(QRect(0, 0, EdgeRecordingDelegate::kTileWidth, EdgeRecordingDelegate::kTileHeight), 4, 4);
    // The inner field is inset by one pixel on each side, so what stays visible of the first fill
    // is a one-pixel border.
    painter.setBrush(kTileInner);
    painter.drawRoundedRect(QRect(1, 1, EdgeRecordingDelegate::kTileWidth - 2, EdgeRecordingDelegate::kTileHeight - 2),
                            4, 4);
    // Ended before the insert, because copying a pixmap with an active painter makes a deep copy
    // instead of sharing the data.
    painter.end();
    // Nothing is evicted: paint passes one of three border colours, so there are at most three
    // entries per ratio.
    backgrounds.insert(key, background);
    return background;
}

}  // namespace

// What the delegate keeps between paints; pixmaps, so released with the delegate, before the application.
struct EdgeRecordingDelegate::TileCache {
    TilePictures pictures;
    QHash<QPair<QRgb, int>, QPixmap> backgrounds;
};

namespace {

// Falls back to 1.0 for a painter without a device.
qreal tileRatio(const QPainter* painter)
{
    return painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
}

}  // namespace

EdgeRecordingDelegate::EdgeRecordingDelegate(QObject* parent)
    : QStyledItemDelegate(parent), cache_(std::make_unique<TileCache>())
{
    kova::edge_recordings_scheme::registerEdgeRecordingsMetaTypes();
    stateTexts.insert("PENDING", tr("Waiting"));
    stateTexts.insert("IDLE", tr("on Camera"));
    stateTexts.insert("SYNCING", tr("Syncing"));
    stateTexts.insert("ABORTED", tr("Aborted"));
    stateTexts.insert("COMPLETED", tr("Synced"));
    stateTexts.insert("FAILED", tr("Failed"));
    stateTexts.insert("INCORRECT", tr("Cannot be synced"));
    // The lambda captures a non-const this, which lets the const paint reach the signal by calling
    // the function.
    imageRequester.requestFunction = [this](uint64_t serverId, int devId, const std::string& eventtime,
                                            int recordingId) {
        emit requestImage(serverId, devId, eventtime, recordingId);
    };
}

// Defaulted here and not in the header, since unique_ptr needs the complete TileCache to delete
// it.
EdgeRecordingDelegate::~EdgeRecordingDelegate() = default;

QString EdgeRecordingDelegate::stateText(const std::string& syncstate) const
{
    // Texts in the table were translated when the delegate was built; the fallback is translated
    // at the call.
    const auto found = stateTexts.constFind(syncstate);
    return found != stateTexts.constEnd() ? *found : tr("Unknown");
}

// Needs a non-null previewPixmap, which paint checks first. The reference points at a member that
// a later call may rebuild, so use it at once.
const QPixmap& EdgeRecordingDelegate::greyedPreview(qreal ratio) const
{
    // A new or modified pixmap has another cache key. greyedRatio_ starts at 0, which no real
    // ratio equals, so the first call builds the picture.
    if (greyedKey_ != previewPixmap.cacheKey() || greyedRatio_ != ratio) {
        // Grey, scaled into the picture area, dimmed: as drawn each time, made once per picture.
        const QSize size = QSize(kTilePictureWidth, kTilePictureHeight) * ratio;
        QImage greyed = previewPixmap.toImage()
                            .convertToFormat(QImage::Format_Grayscale16)
                            .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .convertToFormat(QImage::Format_RGB32);
        QPainter dim(&greyed);
        // Black at alpha 120 keeps 135/255 of the brightness: a white pixel of 255 ends at 135.
        dim.fillRect(greyed.rect(), kTileDimmed);
        dim.end();
        greyedPreview_ = QPixmap::fromImage(greyed);
        greyedPreview_.setDevicePixelRatio(ratio);
        greyedKey_ = previewPixmap.cacheKey();
        greyedRatio_ = ratio;
    }
    return greyedPreview_;
}

QSize EdgeRecordingDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kTileWidth, kTileHeight);
}

void EdgeRecordingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Recording record = tileRecordingOf(index);
    const int x = option.rect.x();
    const int y = option.rect.y();
    // A reference into the local copy, so it stays valid even if the picture request below leads
    // to a change in the model.
    const std::string& state = record.syncstate;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);

    // 1. The tile and its border.
    QColor border = kTileBorder;
    // Selection wins over hover. It comes from the record, not from the view's own selection
    // state.
    if (record.selected) {
        border = kTileSelected;
    } else if (option.state & QStyle::State_MouseOver) {
        border = kTileHovered;
    }
    const qreal ratio = tileRatio(painter);
    // Only the rows with the rounded corners are blended from the drawn background; between them the border
    // and the field are plain fills.
    const QPixmap background = tileBackground(cache_->backgrounds, border, ratio);
    // The inner field starts one row down and has a radius of 4, so its curve ends after row 1 + 4
    // = 5. Fewer rows would let the plain fills square off the corners.
    constexpr int kCornerRows = 5;
    painter->drawPixmap(QRectF(x, y, kTileWidth, kCornerRows), background,
                        QRectF(0, 0, kTileWidth * ratio, kCornerRows * ratio));
    // The source rectangle counts the pixmap's own pixels, the target tile coordinates. At ratio 2
    // this strip is read from row (271 - 5) * 2 = 532 and is 10 pixels high.
    painter->drawPixmap(QRectF(x, y + kTileHeight - kCornerRows, kTileWidth, kCornerRows), background,
                        QRectF(0, (kTileHeight - kCornerRows) * ratio, kTileWidth * ratio, kCornerRows * ratio));
    painter->fillRect(QRect(x, y + kCornerRows, 1, kTileHeight - 2 * kCornerRows), border);
    painter->fillRect(QRect(x + kTileWidth - 1, y + kCornerRows, 1, kTileHeight - 2 * kCornerRows), border);
    painter->fillRect(QRect(x + 1, y + kCornerRows, kTileWidth - 2, kTileHeight - 2 * kCornerRows), kTileInner);

    // 2. The selection box.
    const bool selectable = tileShowsSelectionBox(state);
    // Three nested squares of 17, 13 and 9 pixels, each inset by 2, form the ring, the gap and the
    // mark.
    if (selectable) {
        painter->setBrush(kTileBorder);
        painter->drawRoundedRect(QRect(x + 17, y + 17, 17, 17), 4, 4);
        painter->setBrush(kTileInner);
        painter->drawRoundedRect(QRect(x + 19, y + 19, 13, 13), 4, 4);
        painter->setBrush(record.selected ? kTileSelected : kTileInner);
        painter->drawRoundedRect(QRect(x + 21, y + 21, 9, 9), 4, 4);
    }

    // 3. The event time.
    const QFont timeFont = tileFont(option.font, 10.5);
    painter->setFont(timeFont);
    painter->setPen(kTileTime);
    // Half of the rounded point size is 5 here, which puts the baseline at y + 29. Without a box
    // the text moves 17 pixels to the left.
    const int baseline = y + 34 - timeFont.pointSize() / 2;
    painter->drawText(QPoint(selectable ? x + 50 : x + 33, baseline),
                      tileLocalTime(record.eventtime, "dd/mm/yyyy - hh:nn:ss"));

    // 4. The picture area inside its frame.
    const int left = x + 1 + (kTileWidth - 2 - 1 - (kTilePictureWidth - 1)) / 2;
    // With a 260 x 271 tile, left is x + 1 + 28 / 2 = x + 15 and top is y + 1 + 139 / 2 = y + 70,
    // the half pixel being cut off.
    const int top = y + 1 + (kTileHeight - 2 - 1 - (kTilePictureHeight - 1)) / 2;
    const QRect area(left, top, kTilePictureWidth, kTilePictureHeight);
    painter->setPen(Qt::NoPen);
    // Filled one pixel larger than the area on each side; the next fill covers the middle and
    // leaves the frame.
    painter->fillRect(QRect(left - 1, top - 1, kTilePictureWidth + 2, kTilePictureHeight + 2),
                      state == "COMPLETED" ? kTileSynced : kTileBorder);
    painter->fillRect(area, kTilePicture);
    const QFont smallFont = tileFont(option.font, 9);
    const auto drawGreyedPreview = [&] {
        if (previewPixmap.isNull()) {
            return;
        }
        painter->drawPixmap(area.topLeft(), greyedPreview(ratio));
    };
    if (state == "COMPLETED") {
        if (!record.imageData.isEmpty()) {
            const QPixmap picture = cache_->pictures.picture(record.imageData, ratio);
            // Undecodable bytes leave the plain dark field. The request below depends on imageData
            // being empty, not on a failed decoding.
            if (!picture.isNull()) {
                painter->drawPixmap(area.topLeft(), picture);
            }
        } else {
            // Runs at each repaint until the row has its bytes, so the receiver must expect
            // repeated requests for one recording.
            if (imageRequester.requestFunction) {
                imageRequester.requestFunction(record.serverid, record.deviceid, record.eventtime, record.id);
            }
            drawGreyedPreview();
        }
    } else if (previewPixmap.isNull()) {
        const QString text = tr("No image preview");
        painter->setFont(smallFont);
        painter->setPen(kTileNoPreview);
        const int width = QFontMetrics(smallFont).horizontalAdvance(text);
        // Centred by its measured width: a text 100 pixels wide starts at left + 115 - 50 = left +
        // 65.
        painter->drawText(QPoint(left + kTilePictureWidth / 2 - width / 2, top + 65), text);
    } else {
        drawGreyedPreview();
    }

    // 5. Start and end.
    painter->setFont(smallFont);
    painter->setPen(kTileDetail);
    const QFontMetrics smallMetrics(smallFont);
    const QString start = tileLocalTime(record.start, "hh:nn:ss");
    const QString end = tileLocalTime(record.end, "hh:nn:ss");
    // The baseline lies 14 pixels below the picture's lower edge (144 - 130). The end time is
    // right-aligned by subtracting its width.
    painter->drawText(QPoint(left, top + 144), start);
    painter->drawText(QPoint(left + kTilePictureWidth - smallMetrics.horizontalAdvance(end), top + 144), end);

    // 6. The state.
    QString stateLine = stateText(state);
    if (state == "SYNCING") {
        // The last percent sign has no digit after it and stays as text: progress 40 gives
        // "Syncing: 40%".
        stateLine = QStringLiteral("%1: %2%").arg(stateLine).arg(record.progress);
    }
    // PENDING and unknown states match no branch and keep the kTileDetail pen set for the times.
    if (state == "SYNCING" || state == "COMPLETED") {
        painter->setPen(kTileProgress);
    } else if (state == "IDLE") {
        painter->setPen(kTileDetail);
    } else if (state == "ABORTED" || state == "FAILED" || state == "INCORRECT") {
        painter->setPen(kTileFailed);
    }
    painter->drawText(QPoint(left, option.rect.bottom() - 18), stateLine);

    // 7. The button's label; the live button is the editor of the tile under the mouse.
    QString label;
    QColor labelColour;
    if (tileOffersSync(state)) {
        label = tr("Sync");
        labelColour = kTileTime;
    } else if (tileOffersAbort(state)) {
        label = tr("Abort");
        labelColour = kTileFailed;
    }
    if (!label.isEmpty()) {
        QStyleOptionButton button;
        button.QStyleOption::operator=(option);
        // QRect's right and bottom are inclusive, x + 259 and y + 270 here, so the rectangle
        // starts at x + 160, y + 221. createEditor places its button on the same spot.
        button.rect = QRect(option.rect.right() - 99, option.rect.bottom() - 49, 100, 50);
        button.text = label;
        // The tile's hover, selection and focus are taken out so that the label is drawn in its
        // resting look.
        button.state &= ~(QStyle::State_MouseOver | QStyle::State_Selected | QStyle::State_HasFocus);
        // The colour goes into three palette roles because styles differ in which one they read
        // for a label.
        button.palette.setColor(QPalette::ButtonText, labelColour);
        button.palette.setColor(QPalette::Text, labelColour);
        button.palette.setColor(QPalette::WindowText, labelColour);
        const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
        painter->setFont(smallFont);
        style->drawControl(QStyle::CE_PushButtonLabel, &button, painter, option.widget);
    }
    // Pairs with the save at the top. A return added in between would leave the view's painter
    // with this tile's font, pen and hints.
    painter->restore();
}

QWidget* EdgeRecordingDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    auto* container = new QWidget(parent);
    container->setGeometry(option.rect);
    // The painted tile must stay visible through the editor, which covers all of it.
    container->setAttribute(Qt::WA_TranslucentBackground, true);
    const Recording record = tileRecordingOf(index);
    const std::string& state = record.syncstate;
    const QString base = QStringLiteral("border:none; background:none; font-size:12px;");
    const bool sync = tileOffersSync(state);
    if (!sync && !tileOffersAbort(state)) {
        // States without an action still get the empty container, so the caller receives a widget
        // in every case.
        return container;
    }
    auto* button = new QPushButton(sync ? tr("Sync") : tr("Abort"), container);
    // The same colours as the painted label: white at alpha 222 is kTileTime and #d32f2f is
    // kTileFailed.
    button->setStyleSheet(base +
                          (sync ? QStringLiteral("color:rgba(255,255,255,222);") : QStringLiteral("color:#d32f2f;")));
    button->setObjectName(QStringLiteral("syncButton"));
    button->setGeometry(option.rect.width() - 100, option.rect.height() - 50, 100, 50);
    button->setCursor(Qt::PointingHandCursor);
    // The id and the action are captured by value, so a click acts on the state the row had when
    // the editor was made; another action needs a new editor.
    const int recordingId = record.id;
    // With the button as context the connection ends with the button. The lambda uses the delegate
    // through this, so the delegate must outlive its editors.
    connect(button, &QPushButton::clicked, button, [this, sync, recordingId] {
        if (!syncCallback || !abortCallback) {
            return;
        }
        if (sync) {
            syncCallback(recordingId);
        } else {
            abortCallback(recordingId);
        }
    });
    return container;
}

}  // namespace edge_recording
