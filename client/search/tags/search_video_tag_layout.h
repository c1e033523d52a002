// The video-tag list of the live mode: a table of the tagged recordings of all servers with filters for title,
// status, devices and time range, buttons to release, edit and reload tags, a progress bar and a storage
// line, and the playback area with one or four video panels beside the playback controls. It fetches and
// changes nothing itself: the video-tag layout controller fills it and performs what its callbacks ask.
// TfoTaggedVideoList is the modal dialog in which the operator edits a tag's title and comment.
//
//   VideoTagLayoutWidget list;
//   list.onDeviceInfo = [&](uint64_t server, int32_t device) { return names(server, device); };
//   list.connectSignals();
//   list.settings = rights;                    // "DeleteVideoTag" and "UpdateVideoTag" gate release and edit
//   list.setVideoTags(tags);
//
// UI thread only.
#pragma once

#include "client/viewer/controllers/video_tag_layout_view.h"
#include "client/views/tags/video_tag_model.h"
#include "client/widgets/base/custom_dialog.h"
#include "common/system/datetime/date_time.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QEvent;
class QModelIndex;
class QShowEvent;
class Ui_VideoTagLayout;
class Ui_foTaggedVideoList;

class TfoTaggedVideoList : public QCustomDialog {
    Q_OBJECT

public:
    explicit TfoTaggedVideoList(QWidget* parent = nullptr);
    ~TfoTaggedVideoList() override;

    // The dialog in the parent, as a frameless window.
    virtual void attachTo(QWidget* parent);
    // Frameless, then clear.
    void init();
    // The times and the status show "-"; ids, names, title and comment are emptied.
    void clear();
    void setStartText(const std::string& text);
    void setTagDateText(const std::string& text);
    void setEndText(const std::string& text);
    // Translated in the context "Videotag".
    void setStatusText(const std::string& text);
    void setDeviceInfo(const VideoTagDeviceNames& info);
    void setTitle(const std::string& text);
    void setComment(const std::string& text);
    std::string title() const;
    std::string comment() const;

    Ui_foTaggedVideoList* widgets() const { return ui_; }

private slots:
    void on_btSave_clicked();
    void on_btClose_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_foTaggedVideoList* ui_;  // Owned.
};

class VideoTagLayoutWidget : public QWidget, public VideoTagLayout {
    Q_OBJECT

public:
    explicit VideoTagLayoutWidget(QWidget* parent = nullptr);
    ~VideoTagLayoutWidget() override;

    QWidget* widget() override { return this; }
    void connectSignals() override;
    // Keeps the current row (the last when it is past the new tags); re-runs the filters.
    void setVideoTags(const std::vector<Tag>& tags) override;
    void selectRow(int row) override;
    int currentRow() const override;
    Tag getSelectedVideoTag() const override;
    void setProgress(int value) override;
    void setStorageStatus(const std::string& text) override;
    QWidget* singlePanelWidget() override;
    QWidget* quadPanelWidget(int n) override;
    QWidget* panelControlWidget() override;
    int layoutType() const override { return layoutType_; }

    // ---- The form's reactions (public for the tests)
    void applyFilter();
    // Runs the range picker (the test may answer it); a range it returns is applied.
    void pickTimeRange();
    void clearTimeRange();
    void switchPanels();
    // Edits the selected tag in the dialog when the operator may.
    void editTag();

    Ui_VideoTagLayout* widgets() const { return ui_; }
    VideoTagModel& model() { return model_; }
    VideoTagProxyModel& proxy() { return proxy_; }
    kova::TDateTime timeRangeStart() const { return timeRangeStart_; }
    kova::TDateTime timeRangeEnd() const { return timeRangeEnd_; }
    void setTimeRange(const kova::TDateTime& start, const kova::TDateTime& end);

    // Runs a modal dialog and gives its result; tests answer it. Empty: exec.
    std::function<int(QDialog& dialog)> runDialog;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void currentChanged(const QModelIndex& current);
    void updateButtons(bool rowCurrent);
    bool mayRelease() const;
    bool mayUpdate() const;
    void showTimeRangeText();
    // The device filter over the device controller's records (kind 3), from the first show on.
    void bindDeviceFilter();
    void setLayoutIcon(bool hovered);
    int run(QDialog& dialog);

    Ui_VideoTagLayout* ui_;  // Owned.
    kova::TDateTime timeRangeStart_;
    kova::TDateTime timeRangeEnd_;
    int layoutType_ = 1;
    bool deviceInfoMissingLogged_ = false;
    bool deviceFilterBound_ = false;
    VideoTagProxyModel proxy_;
    VideoTagModel model_;
};
