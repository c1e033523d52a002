#include "client/viewer/timeline/timeline_export_buttons.h"

#include "client/viewer/timeline/timeline_view_state.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QIcon>

#include <utility>

namespace {

QIcon timelineExportIcon(const char* name)
{
    return QIcon(QStringLiteral(":/PlaybackControls/images/Playback Controls/") + QString::fromLatin1(name));
}

// The panel's translation context: the texts are the panel's own.
QString timelineExportText(const char* text)
{
    return QCoreApplication::translate("TfoViewerPanelTimeline", text);
}

}  // namespace

TimelineExportButtons::TimelineExportButtons(const TimelineViewState& state) : state_(state)
{
    delay_.setSingleShot(true);
    delay_.setInterval(kDelayMs);
    QObject::connect(&delay_, &QTimer::timeout, &delay_, [this] { run(); });
}

void TimelineExportButtons::attach(QAbstractButton* exportButton, QAbstractButton* bookmarkButton,
                                   std::function<void()> saveState)
{
    exportButton_ = exportButton;
    bookmarkButton_ = bookmarkButton;
    QObject::connect(exportButton, &QAbstractButton::clicked, &delay_, [this, saveState] {
        saveState();
        bookmarkPending_ = false;
        delay_.start();
    });
    QObject::connect(bookmarkButton, &QAbstractButton::clicked, &delay_, [this, saveState] {
        saveState();
        bookmarkPending_ = true;
        delay_.start();
    });
}

void TimelineExportButtons::setAllowed(bool exportVideo, bool exportImage)
{
    videoAllowed_ = exportVideo;
    imageAllowed_ = exportImage;
}

void TimelineExportButtons::update(bool selection)
{
    if (exportButton_ == nullptr || bookmarkButton_ == nullptr) {
        return;
    }
    if (selection) {
        exportButton_->setIcon(
            timelineExportIcon(videoAllowed_ ? "pbc_ExportVideo.png" : "pbc_ExportVideo_disabled.png"));
        exportButton_->setEnabled(videoAllowed_);
        bookmarkButton_->setIcon(timelineExportIcon("pbc_TagVideo.png"));
        bookmarkButton_->setToolTip(timelineExportText("Create videotag"));
    } else {
        exportButton_->setIcon(
            timelineExportIcon(imageAllowed_ ? "pbc_ExportImage.png" : "pbc_ExportImage_disabled.png"));
        exportButton_->setEnabled(imageAllowed_);
        bookmarkButton_->setIcon(timelineExportIcon("pbc_Bookmark.png"));
        bookmarkButton_->setToolTip(timelineExportText("Create bookmark"));
    }
}

ExportVideoData TimelineExportButtons::span() const
{
    ExportVideoData data;
    data.rangeStart = state_.rangeStart;
    data.rangeEnd = state_.rangeEnd;
    data.position = state_.currentDateTime;
    data.markerStart = state_.exportStart;
    data.markerEnd = state_.exportEnd;
    return data;
}

void TimelineExportButtons::run()
{
    if (state_.exportActive) {
        ExportVideoData data = span();
        const auto& callback = bookmarkPending_ ? onCreateVideoTag : onExportVideo;
        if (callback) {
            callback(&data);
        }
        return;
    }
    const auto& callback = bookmarkPending_ ? onBookmark : onExportImage;
    if (callback) {
        callback();
    }
}
