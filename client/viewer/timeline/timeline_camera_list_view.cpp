/*
 * Paints the camera rows into a back buffer and answers the mouse from the rectangles that the
 * last paint recorded. The paint, press and wheel slots pass their events to the handler;
 * paintList and rowClicked are given the scroll offset by their caller, since the view does not
 * hold it. paintList empties the two region lists and paintRow refills them in label coordinates,
 * so clicks and hovering match what is on the screen. Toggling a kind writes straight into the
 * shared TimelineViewState, then tells the handler and repaints. The loader animation drives its
 * own repaints through repaintView.
 */
#include "client/viewer/timeline/timeline_camera_list_view.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMovie>
#include <QPainter>
#include <QPolygon>
#include <QToolTip>

#include "client/viewer/timeline/timeline_resources.h"
#include "client/viewer/timeline/timeline_view_handlers.h"
#include "client/viewer/timeline/timeline_view_state.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/system/logger/logger_exception.h"
#include "ui_timeline_camera_list_view.h"

namespace {

// The back buffer reaches this far above and below the label.
constexpr int kListMargin = 160;
const QColor kListBackground(0x30, 0x30, 0x30);
const QColor kListTopLine[2] = {QColor(0x3D, 0x3D, 0x3D), QColor(0x3B, 0x3B, 0x3B)};
const QColor kListFill[2] = {QColor(0x30, 0x30, 0x30), QColor(0x34, 0x34, 0x34)};
const QColor kListBottomLine[2] = {QColor(0x2C, 0x2C, 0x2C), QColor(0x2A, 0x2A, 0x2A)};
const QColor kListExpander(0x77, 0x77, 0x77);
const QColor kListName(0x88, 0x88, 0x88);
// The widget toolkit's caption face (mapped to a Debian face at start-up).
constexpr char kListCaptionFontFamily[] = "Tahoma";
constexpr int kListCaptionPixelSize = 11;
constexpr int kListToggleWidth = 9;
constexpr int kListToggleHeight = 10;
constexpr int kListIconSize = 15;

// The toggles from the right edge, left to right.
struct ListToggle {
    const char* kind;
    int offset;  // the toggle's x is the label width minus this
};
// The kind words are keys: they index row.kindShown, choose the picture in paintRow, travel in
// ToggleRegion and appear in the hover text, and noDataText repeats them in its own table. A
// renamed kind has to change in all these places. The offsets are 12 apart and a picture is 9
// wide, so neighbouring click regions do not overlap.
constexpr ListToggle kListToggles[] = {{"motion", 64}, {"event", 52}, {"audio", 40}, {"videotag", 28}};

// Both bounds count as inside, so a region of x1 = 136 and x2 = 145 takes ten columns.
bool listRegionHolds(int x1, int y1, int x2, int y2, int x, int y)
{
    return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

}  // namespace

TimelineCameraListView::TimelineCameraListView(ICameraListViewHandler* handler, TimelineViewState* state,
                                               QWidget* parent)
    : QWidget(parent), handler_(handler), state_(state), ui_(std::make_unique<Ui_TimelineCameraListView>())
{
    timelineViewResources();
    ui_->setupUi(this);
    // The movie and the pictures come from ":/" resource paths. Qt reports no error for a path it
    // can't find: the picture is then simply null and nothing is drawn.
    loadingAnimation_ = std::make_unique<QMovie>(QStringLiteral(":/animations/images/ajax-loader.gif"));
    infoImage_ = QImage(QStringLiteral(":/images/information.png"));
    motionOnImage_ = QImage(QStringLiteral(":/OSD/images/OSD/OSD_motion.png"));
    motionOffImage_ = QImage(QStringLiteral(":/OSD/images/OSD/OSD_motion_off.png"));
    eventOnImage_ = QImage(QStringLiteral(":/OSD/images/OSD/OSD_vca.png"));
    eventOffImage_ = QImage(QStringLiteral(":/OSD/images/OSD/OSD_vca_off.png"));
    audioOnImage_ = QImage(QStringLiteral(":/OSD/images/OSD/OSD_audio.png"));
    audioOffImage_ = QImage(QStringLiteral(":/OSD/images/OSD/OSD_audio_off.png"));
    videoTagOnIcon_ = QIcon(QStringLiteral(":/OSD/images/OSD/tag-selected.png"));
    videoTagOffIcon_ = QIcon(QStringLiteral(":/OSD/images/OSD/tag-idle.png"));
    // Every new frame schedules a repaint, and paintRow then takes the movie's current pixmap.
    // Without this connection the loader would stand still.
    connect(loadingAnimation_.get(), &QMovie::frameChanged, this, &TimelineCameraListView::repaintView);
    connect(ui_->laCameraList, &QCustomLabel::painted, this, &TimelineCameraListView::cameraListPaint);
    connect(ui_->laCameraList, &QCustomLabel::mouseDown, this, &TimelineCameraListView::cameraListMouseDown);
    connect(ui_->laCameraList, &QCustomLabel::mouseWheel, this, &TimelineCameraListView::cameraListMouseWheel);
    connect(ui_->laCameraList, &QCustomLabel::mouseMove, this, &TimelineCameraListView::cameraListMouseMove);
    connect(ui_->laCameraList, &QCustomLabel::clicked, this, &TimelineCameraListView::cameraListClicked);
    // Qt no longer clears the label before a paint, so paintList has to cover its whole area; it
    // does so by copying the back buffer over the full width and height.
    ui_->laCameraList->setAttribute(Qt::WA_OpaquePaintEvent);
}

TimelineCameraListView::~TimelineCameraListView()
{
    // The animation's frame notices must not reach a half-destroyed view.
    loadingAnimation_.reset();
    // This frees the struct of widget pointers; the widgets themselves are children of this view
    // and go with QWidget's destructor. The destructor has to stand in this file, as the header
    // only forward-declares the Ui class and QMovie.
    ui_.reset();
}

void TimelineCameraListView::cameraListPaint(QPaintEvent* event)
{
    vms_common::logger::guardedCall("TimelineCameraListView::cameraListPaint",
                                    [&] { handler_->paintCameraList(event); });
}

void TimelineCameraListView::cameraListMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton) {
        return;
    }
    // The press goes to the handler with the label's coordinates. Toggles are not switched here
    // but on the label's clicked signal, which is why rowClicked ignores a position over a toggle.
    vms_common::logger::guardedCall("TimelineCameraListView::cameraListMouseDown",
                                    [&] { handler_->pressCameraList(x, y); });
}

void TimelineCameraListView::cameraListMouseWheel(Qt::KeyboardModifiers modifiers, int delta, QPoint position,
                                                  bool& handled)
{
    vms_common::logger::guardedCall("TimelineCameraListView::cameraListMouseWheel",
                                    [&] { handler_->scrollCameraList(modifiers, delta, position, handled); });
}

void TimelineCameraListView::repaintView()
{
    // update() only queues a paint and merges repeated requests, so frequent animation frames cost
    // at most one paint per turn of the event loop.
    ui_->laCameraList->update();
}

bool TimelineCameraListView::loaderRunning() const
{
    return loadingAnimation_->state() == QMovie::Running;
}

// Repeated calls with true leave a running animation at its current frame. Stopping it also ends
// the frame notices and with them the repaints.
void TimelineCameraListView::setLoading(bool anyLoading)
{
    if (!anyLoading) {
        loadingAnimation_->stop();
    } else if (loadingAnimation_->state() != QMovie::Running) {
        loadingAnimation_->start();
    }
}

QString TimelineCameraListView::noDataText(TimelineCameraRow& row) const
{
    struct Kind {
        const char* key;
        const kova::TDateTime* first;
        const char* text;
    };
    // QT_TR_NOOP only marks the texts for translation; tr() looks them up when the line is built,
    // so the table can hold plain pointers.
    const Kind kinds[] = {
        {"motion", &row.firstMotionDateTime, QT_TR_NOOP("No motion graphical data available before")},
        {"event", &row.firstEventDateTime, QT_TR_NOOP("No event graphical data available before")},
        {"audio", &row.firstAudioDateTime, QT_TR_NOOP("No audio graphical data available before")},
        {"videotag", &row.firstVideoTagDateTime, QT_TR_NOOP("No videotag graphical data available before")},
    };
    QStringList lines;
    for (const Kind& kind : kinds) {
        // A kind gets a line when it is switched on, has a known first date (0 means none) and
        // starts later than the recordings. With recordings from 1 March and motion data from 5
        // March the line names 5 March; if both start at the same moment there is no line.
        if (row.kindShown[kind.key] && kind.first->value() > 0 && row.firstRecordingDateTime < *kind.first) {
            lines << tr(kind.text) + QLatin1Char(' ') + QString::fromStdString(kind.first->toString(2));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void TimelineCameraListView::paintList(int scroll)
{
    QCustomLabel* label = ui_->laCameraList;
    const int width = label->width();
    const int height = label->height();
    const QSize size(width, height + 2 * kListMargin);
    // The pixmap is allocated again only when the label's size changed; other paints reuse it and
    // the fill below wipes the old content.
    if (backBuffer_.size() != size) {
        backBuffer_ = QPixmap(size);
    }
    backBuffer_.fill(kListBackground);
    infoRegions_.clear();
    toggleRegions_.clear();
    {
        QPainter painter(&backBuffer_);
        int top = 0;
        int index = -1;
        for (TimelineCameraRow& row : state_->cameras) {
            if (!state_->isShown(row)) {
                continue;
            }
            // The index counts shown rows before the visibility test, so a row keeps its light or
            // dark stripe while the list scrolls.
            ++index;
            const int rowHeight = row.height();
            if (top >= scroll - kListMargin && top + rowHeight < scroll + height + kListMargin) {
                paintRow(painter, row, index, top - scroll + kListMargin, width, noDataText(row));
            }
            top += rowHeight;
        }
    }
    QPainter painter(label);
    painter.drawPixmap(0, 0, backBuffer_, 0, kListMargin, width, height);
}

// Here y is a line of the back buffer. The regions are stored for the label, hence the kListMargin
// taken off each of their y values.
void TimelineCameraListView::paintRow(QPainter& painter, TimelineCameraRow& row, int index, int y, int width,
                                      const QString& noData)
{
    const int parity = index % 2;
    const int rowHeight = row.height();
    painter.fillRect(0, y, width - 1, 1, kListTopLine[parity]);
    painter.fillRect(0, y + 1, width - 1, rowHeight - 1, kListFill[parity]);
    // This line overwrites the last line of the fill above, so it has to come after it.
    painter.fillRect(0, y + rowHeight - 1, width - 1, 1, kListBottomLine[parity]);

    painter.setPen(kListExpander);
    painter.setBrush(kListExpander);
    // An open row gets a triangle pointing down, a closed one a triangle pointing right.
    const QPolygon expander = row.showThumbnails
                                  ? QPolygon({QPoint(10, y + 9), QPoint(20, y + 9), QPoint(15, y + 15)})
                                  : QPolygon({QPoint(10, y + 9), QPoint(16, y + 14), QPoint(10, y + 19)});
    painter.drawPolygon(expander);
    painter.setBrush(Qt::NoBrush);

    QFont font(QString::fromLatin1(kListCaptionFontFamily));
    font.setPixelSize(kListCaptionPixelSize);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(kListName);
    // The text is clipped to 110 columns, so a long name is cut off at column 135.
    painter.drawText(QRect(25, y, 110, 25), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(row.name));

    const QSize toggleSize(kListToggleWidth, kListToggleHeight);
    for (const ListToggle& toggle : kListToggles) {
        const bool on = row.kindShown[toggle.kind];
        const int x = width - toggle.offset;
        // A std::string makes the comparisons below compare the words; comparing the char pointers
        // would not.
        const std::string kind = toggle.kind;
        if (kind == "videotag") {
            painter.drawPixmap(x, y + 10, (on ? videoTagOnIcon_ : videoTagOffIcon_).pixmap(toggleSize));
        } else {
            const QImage& image = kind == "motion"  ? (on ? motionOnImage_ : motionOffImage_)
                                  : kind == "event" ? (on ? eventOnImage_ : eventOffImage_)
                                                    : (on ? audioOnImage_ : audioOffImage_);
            painter.drawImage(QRect(QPoint(x, y + 10), toggleSize), image);
        }
        // The region reaches one column beyond the picture: at a width of 200 the motion toggle is
        // drawn in columns 136 to 144 and answers in 136 to 145.
        toggleRegions_.push_back(
            {x, y - kListMargin + 10, x + kListToggleWidth, y - kListMargin + 19, row.serverId, row.deviceId, kind});
    }

    const QRect icon(width - 18, y + 7, kListIconSize, kListIconSize);
    // The loader takes the place of the information icon. No info region is recorded for a loading
    // row, so it shows no such tooltip even when noData has text.
    if (row.loading) {
        painter.drawPixmap(icon, loadingAnimation_->currentPixmap());
    } else if (!noData.isEmpty()) {
        painter.drawImage(icon, infoImage_);
        infoRegions_.push_back({width - 18, y - kListMargin + 7, width - 4, y - kListMargin + 21, noData});
    }
}

void TimelineCameraListView::rowClicked(int x, int y, int scroll)
{
    for (const ToggleRegion& region : toggleRegions_) {
        if (listRegionHolds(region.x1, region.y1, region.x2, region.y2, x, y)) {
            return;
        }
    }
    TimelineCameraRow* clicked = nullptr;
    int top = 0;
    // Hidden rows are skipped and heights added up just as in paintList; the two loops must agree
    // or a click would open the wrong row. With two rows of height 30 and a scroll of 10, y = 19
    // gives 29 and hits the first row, y = 20 gives 30 and hits the second. Below the last row
    // nothing is hit.
    for (TimelineCameraRow& row : state_->cameras) {
        if (!state_->isShown(row)) {
            continue;
        }
        if (top <= y + scroll && y + scroll <= top + row.height() - 1) {
            clicked = &row;
            break;
        }
        top += row.height();
    }
    if (clicked == nullptr) {
        return;
    }
    // Read before the loop, which closes the clicked row as well. The loop runs over hidden rows
    // too, so at most one row in the whole state is open afterwards.
    const bool wasOpen = clicked->showThumbnails;
    for (TimelineCameraRow& row : state_->cameras) {
        row.showThumbnails = false;
    }
    clicked->showThumbnails = !wasOpen;
    // The handler may rebuild the rows: the camera is named by its ids.
    const uint64_t serverId = clicked->serverId;
    const int32_t deviceId = clicked->deviceId;
    handler_->refreshViews();
    handler_->selectCamera(serverId, deviceId);
}

void TimelineCameraListView::cameraListClicked()
{
    vms_common::logger::guardedCall("TimelineCameraListView::cameraListClicked", [&] {
        // The signal carries no position, so the pointer's current place is used.
        const QPoint pointer = ui_->laCameraList->mapFromGlobal(QCursor::pos());
        for (const ToggleRegion& region : toggleRegions_) {
            if (!listRegionHolds(region.x1, region.y1, region.x2, region.y2, pointer.x(), pointer.y())) {
                continue;
            }
            // The region dates from the last paint and its camera may have left the state since.
            TimelineCameraRow* row = state_->findCamera(region.serverId, region.deviceId);
            if (row == nullptr) {
                continue;
            }
            bool& shown = row->kindShown[region.kind];
            shown = !shown;
            handler_->cameraDisplayChanged();
            // repaint() paints at once, and a paint through paintList clears toggleRegions_. The
            // loop must therefore end here, as its iterator and region would no longer be valid.
            ui_->laCameraList->repaint();
            return;
        }
    });
}

void TimelineCameraListView::cameraListMouseMove(Qt::MouseButton, int x, int y)
{
    vms_common::logger::guardedCall("TimelineCameraListView::cameraListMouseMove", [&] {
        const QPoint global = ui_->laCameraList->mapToGlobal(QPoint(x, y));
        bool hit = false;
        for (const InfoRegion& region : infoRegions_) {
            if (listRegionHolds(region.x1, region.y1, region.x2, region.y2, x, y)) {
                QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
                QToolTip::showText(global, region.text);
                hit = true;
                break;
            }
        }
        for (const ToggleRegion& region : toggleRegions_) {
            if (!listRegionHolds(region.x1, region.y1, region.x2, region.y2, x, y)) {
                continue;
            }
            QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
            if (TimelineCameraRow* row = state_->findCamera(region.serverId, region.deviceId)) {
                const QString text = row->kindShown[region.kind] ? tr("Disable %1 display") : tr("Enable %1 display");
                // The kind is inserted as the untranslated key, for example "Disable motion
                // display".
                QToolTip::showText(global, text.arg(QString::fromStdString(region.kind)));
            }
            return;
        }
        // Reached when no toggle lies under the pointer, as the loop above returns on one; hit
        // keeps the cursor and tooltip of an information icon.
        if (!hit) {
            restoreOverrideCursors();
            QToolTip::hideText();
        }
    });
}
