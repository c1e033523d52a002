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
    if (utc.empty()) {
        return QString();
    }
    return QString::fromStdString(kova::TDateTime(utc).utcToLocal().format(pattern));
}

bool tileShowsSelectionBox(const std::string& syncstate)
{
    return syncstate != "COMPLETED" && syncstate != "INCORRECT";
}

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

// Decoded pictures of the rows, by their bytes: a tile repaints often (hover, scroll, every poll), its
// picture changes rarely.
class TilePictures {
public:
    QPixmap picture(const QByteArray& bytes)
    {
        const uint key = qHash(bytes);
        const auto found = pictures_.constFind(key);
        if (found != pictures_.constEnd() && found->bytes == bytes) {
            return found->pixmap;
        }
        if (pictures_.size() >= kTilePicturesKept) {
            pictures_.clear();
        }
        Entry entry;
        entry.bytes = bytes;
        entry.pixmap.loadFromData(bytes);
        pictures_.insert(key, entry);
        return entry.pixmap;
    }

private:
    static constexpr int kTilePicturesKept = 256;
    struct Entry {
        QByteArray bytes;
        QPixmap pixmap;
    };
    QHash<uint, Entry> pictures_;
};

TilePictures& tilePictures()
{
    static TilePictures pictures;
    return pictures;
}

}  // namespace

EdgeRecordingDelegate::EdgeRecordingDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    kova::edge_recordings_scheme::registerEdgeRecordingsMetaTypes();
    stateTexts.insert("PENDING", tr("Waiting"));
    stateTexts.insert("IDLE", tr("on Camera"));
    stateTexts.insert("SYNCING", tr("Syncing"));
    stateTexts.insert("ABORTED", tr("Aborted"));
    stateTexts.insert("COMPLETED", tr("Synced"));
    stateTexts.insert("FAILED", tr("Failed"));
    stateTexts.insert("INCORRECT", tr("Cannot be synced"));
    imageRequester.requestFunction = [this](uint64_t serverId, int devId, const std::string& eventtime,
                                            int recordingId) {
        emit requestImage(serverId, devId, eventtime, recordingId);
    };
}

QString EdgeRecordingDelegate::stateText(const std::string& syncstate) const
{
    const auto found = stateTexts.constFind(syncstate);
    return found != stateTexts.constEnd() ? *found : tr("Unknown");
}

const QImage& EdgeRecordingDelegate::greyedPreview() const
{
    if (greyedKey_ != previewPixmap.cacheKey()) {
        greyedPreview_ = previewPixmap.toImage().convertToFormat(QImage::Format_Grayscale16);
        greyedKey_ = previewPixmap.cacheKey();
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
    const std::string& state = record.syncstate;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);

    // 1. The tile and its border.
    QColor border = kTileBorder;
    if (record.selected) {
        border = kTileSelected;
    } else if (option.state & QStyle::State_MouseOver) {
        border = kTileHovered;
    }
    painter->setBrush(border);
    painter->drawRoundedRect(QRect(x, y, kTileWidth, kTileHeight), 4, 4);
    painter->setBrush(kTileInner);
    painter->drawRoundedRect(QRect(x + 1, y + 1, kTileWidth - 2, kTileHeight - 2), 4, 4);

    // 2. The selection box.
    const bool selectable = tileShowsSelectionBox(state);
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
    const int baseline = y + 34 - timeFont.pointSize() / 2;
    painter->drawText(QPoint(selectable ? x + 50 : x + 33, baseline),
                      tileLocalTime(record.eventtime, "dd/mm/yyyy - hh:nn:ss"));

    // 4. The picture area inside its frame.
    const int left = x + 1 + (kTileWidth - 2 - 1 - (kTilePictureWidth - 1)) / 2;
    const int top = y + 1 + (kTileHeight - 2 - 1 - (kTilePictureHeight - 1)) / 2;
    const QRect area(left, top, kTilePictureWidth, kTilePictureHeight);
    painter->setPen(Qt::NoPen);
    painter->fillRect(QRect(left - 1, top - 1, kTilePictureWidth + 2, kTilePictureHeight + 2),
                      state == "COMPLETED" ? kTileSynced : kTileBorder);
    painter->fillRect(area, kTilePicture);
    const QFont smallFont = tileFont(option.font, 9);
    const auto drawGreyedPreview = [&] {
        if (previewPixmap.isNull()) {
            return;
        }
        painter->drawImage(area, greyedPreview());
        painter->fillRect(area, kTileDimmed);
    };
    if (state == "COMPLETED") {
        if (!record.imageData.isEmpty()) {
            const QPixmap picture = tilePictures().picture(record.imageData);
            if (!picture.isNull()) {
                painter->drawPixmap(area, picture);
            }
        } else {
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
    painter->drawText(QPoint(left, top + 144), start);
    painter->drawText(QPoint(left + kTilePictureWidth - smallMetrics.horizontalAdvance(end), top + 144), end);

    // 6. The state.
    QString stateLine = stateText(state);
    if (state == "SYNCING") {
        stateLine = QStringLiteral("%1: %2%").arg(stateLine).arg(record.progress);
    }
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
        button.rect = QRect(option.rect.right() - 99, option.rect.bottom() - 49, 100, 50);
        button.text = label;
        button.state &= ~(QStyle::State_MouseOver | QStyle::State_Selected | QStyle::State_HasFocus);
        button.palette.setColor(QPalette::ButtonText, labelColour);
        button.palette.setColor(QPalette::Text, labelColour);
        button.palette.setColor(QPalette::WindowText, labelColour);
        const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
        painter->setFont(smallFont);
        style->drawControl(QStyle::CE_PushButtonLabel, &button, painter, option.widget);
    }
    painter->restore();
}

QWidget* EdgeRecordingDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    auto* container = new QWidget(parent);
    container->setGeometry(option.rect);
    container->setAttribute(Qt::WA_TranslucentBackground, true);
    const Recording record = tileRecordingOf(index);
    const std::string& state = record.syncstate;
    const QString base = QStringLiteral("border:none; background:none; font-size:12px;");
    const bool sync = tileOffersSync(state);
    if (!sync && !tileOffersAbort(state)) {
        return container;
    }
    auto* button = new QPushButton(sync ? tr("Sync") : tr("Abort"), container);
    button->setStyleSheet(base +
                          (sync ? QStringLiteral("color:rgba(255,255,255,222);") : QStringLiteral("color:#d32f2f;")));
    button->setObjectName(QStringLiteral("syncButton"));
    button->setGeometry(option.rect.width() - 100, option.rect.height() - 50, 100, 50);
    button->setCursor(Qt::PointingHandCursor);
    const int recordingId = record.id;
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
