// The timeline's export and bookmark buttons. With a selected span they export it and make a video tag of
// it, without one they export the picture at the position and make a bookmark; each icon shows whether the
// operator's rights allow it. A press saves the panel's state first and asks the controller only after a
// short wait (kDelayMs), through the callbacks below (an unset one drops the request).
//
//   TimelineExportButtons buttons(state);
//   buttons.attach(form->btExport, form->btBookmark, [&] { panel.saveState(); });
//   buttons.onExportVideo = [&](ExportVideoData* span) { exports.exportVideo(*span); };
//   buttons.setAllowed(rights.exportControl, rights.exportImageControl);
//
// UI thread only.
#pragma once

#include "common/recorded_video/export/export_video_data.h"

#include <QTimer>

#include <functional>

class QAbstractButton;
struct TimelineViewState;

class TimelineExportButtons {
public:
    // How long export and bookmark wait after saving the state before they ask the controller.
    static constexpr int kDelayMs = 250;

    // The state is the panel's; it outlives this.
    explicit TimelineExportButtons(const TimelineViewState& state);

    // Once the form exists: the buttons (not owned, they outlive this) start the wait after saveState.
    void attach(QAbstractButton* exportButton, QAbstractButton* bookmarkButton, std::function<void()> saveState);
    // The operator's export rights: a span needs the first, a picture the second.
    void setAllowed(bool exportVideo, bool exportImage);
    // The icons, tool tip and enabled state for a selected span or none.
    void update(bool selection);
    // The single-shot wait of export and bookmark.
    QTimer& delay() { return delay_; }

    std::function<void(ExportVideoData*)> onExportVideo;
    std::function<void()> onExportImage;
    std::function<void()> onBookmark;
    std::function<void(ExportVideoData*)> onCreateVideoTag;

private:
    // After the wait: the span to onExportVideo / onCreateVideoTag, else the image or bookmark.
    void run();
    ExportVideoData span() const;

    const TimelineViewState& state_;  // Not owned.
    QAbstractButton* exportButton_ = nullptr;  // Not owned.
    QAbstractButton* bookmarkButton_ = nullptr;  // Not owned.
    QTimer delay_;
    bool videoAllowed_ = false;
    bool imageAllowed_ = false;
    // Which button the wait belongs to.
    bool bookmarkPending_ = false;
};
