/*
 * Drives a timeline of camera recordings: a camera list, a detail view and a ribbon share one
 * state with the cursor, range, scale, rows, filter and export selection. The usual path is to
 * write that state first and then call refresh(), which redraws from it. The date picker and the
 * first and last buttons send requests through onPlaybackDateTime, and applyPlaybackDateTime takes
 * a position in without echoing it back. Thumbnails arrive on the loader's thread, which raises
 * needsRepaint for a timer on the UI thread to pick up. Rows must be filled by setDeviceList
 * before restoreState, because saved camera settings are applied to existing rows.
 */
#include "client/viewer/panels/viewer_panel_timeline.h"

#include "ui_viewer_panel_timeline.h"

#include "client/viewer/panels/panel_state_cache.h"
#include "client/views/rest/rest_user_scheme_interface.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/controls/custom_date_time_edit.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/session/connection_settings.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/server_link/timeline/playback_image_loader.h"
#include "common/server_link/timeline/timeline_cache_client.h"
#include "common/server_link/timeline/timeline_preprocessed_cache.h"

#include <QCursor>
#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

using vms_common::kova_core_client::DeviceRecordingInfo;
using vms_common::kova_core_client::OperatorRights;
using vms_common::kova_core_client::PlaybackImageLoader;
using vms_common::kova_core_client::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::kova_core_client::TimelineCacheClient;
using vms_common::kova_core_client::TKovaServer;
namespace kova_server = vms_common::kova_core_client::kova_server;
using vms_common::kova_core_client::TKovaServerList;

namespace {

// ASCII only: bytes of UTF-8 sequences stay as they are whatever the C library's locale.
std::string asciiLower(std::string text)
{
    // Only A to Z change, so "KÜCHE" becomes "kÜche". Row texts and the filter text both pass
    // through here and therefore follow the same rule.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

TfoViewerPanelTimeline::TfoViewerPanelTimeline(QWidget* parent)
    : FunctionEventReceiver(parent), form(new Ui_foViewerPanelTimeline()), calendar_(nullptr),
      cameraListView_(this, &state, nullptr), cameraDetailView_(this, &state, &imageCache_, nullptr),
      ribbonView_(this, &state, &imageCache_, nullptr), pixelTable_(std::make_shared<TimelinePixelTable>()),
      eventColourScheme_(this,
                         [this](const TimelineEventColourScheme::EventColours& colours) {
                             cameraDetailView_.setEventColours(colours);
                             needsRepaint = true;
                         }),
      loader_(std::make_unique<PlaybackImageLoader>())
{
    state.currentDateTime = kova::TDateTime::nowUtc().value();
    // A bound of 0 means "not set yet" to setRange(), so the first real range replaces this one
    // whatever its extent.
    state.rangeStart = 0;
    state.rangeEnd = kova::TDateTime::nowUtc().value();
    state.scale = kZoomLevels[4];
    cameraDetailView_.setEventColours(eventColourScheme_.eventColours());

    form->setupUi(this);
    setIcon("timeline.png");
    alwaysSelectable = true;

    calendar_.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    connect(&calendar_, &QCalendarWidget::clicked, this, &TfoViewerPanelTimeline::onDatePicked);

    // The views are members, not heap objects. They are destroyed before the QWidget base and
    // leave their parent then, so the parent does not try to delete them.
    form->horizontalLayout_12->addWidget(&cameraListView_);
    form->gridLayout_7->addWidget(&ribbonView_);
    form->gridLayout_4->addWidget(&cameraDetailView_);

    speedControl_.attach(form->tbSpeed, form->btPlayBackwards, form->btPlayForward, [this](int code) {
        if (onAudio) {
            onAudio(code == 2 && anyCameraShows("audio"));
        }
    });
    // settingScrollValue is true while the panel itself moves the bar or changes its range; the
    // redraw is then skipped, but the thumbnail queue is cleared in either case.
    connect(form->verticalScrollBar, &QAbstractSlider::valueChanged, this, [this](int) {
        if (!settingScrollValue) {
            cameraDetailView_.updateView();
            cameraListView_.repaintView();
        }
        // Rows moved: the thumbnails asked for are no longer where they were wanted.
        loader_->clearQueue();
    });
    connect(form->searchLine, &QLineEdit::textChanged, this, &TfoViewerPanelTimeline::setFilterText);
    connect(form->slZoomFactor, &QAbstractSlider::valueChanged, this, &TfoViewerPanelTimeline::zoomSliderChanged);
    connect(form->btDatePicker, &QAbstractButton::clicked, this, [this] { showCalendar(); });
    connect(form->laCurrentDateTime, &QCustomLabel::clicked, this, [this] { showCalendar(); });
    connect(form->btStop, &QAbstractButton::clicked, this, [this] {
        form->btPlayBackwards->setChecked(false);
        form->btPlayForward->setChecked(false);
        if (onStop) {
            onStop();
        }
    });
    connect(form->btPlayBackwards, &QAbstractButton::clicked, this, [this] { playInDirection(false); });
    connect(form->btPlayForward, &QAbstractButton::clicked, this, [this] { playInDirection(true); });
    exportButtons_.attach(form->btExport, form->btBookmark, [this] { saveState(); });
    connect(form->btPreviousEvent, &QAbstractButton::clicked, this,
            [this] { cameraDetailView_.jumpToPreviousEvent(state.currentDateTime); });
    connect(form->btNextEvent, &QAbstractButton::clicked, this,
            [this] { cameraDetailView_.jumpToNextEvent(state.currentDateTime); });
    // This button and pbLast do not move the cursor themselves: they ask for the position through
    // the callback, and without a callback they do nothing.
    connect(form->pbFirst, &QAbstractButton::clicked, this, [this] {
        if (onPlaybackDateTime) {
            onPlaybackDateTime(kova::TDateTime(state.rangeStart));
        }
    });
    connect(form->pbLast, &QAbstractButton::clicked, this, [this] {
        if (onPlaybackDateTime) {
            onPlaybackDateTime(kova::TDateTime(state.rangeEnd));
        }
    });
    const std::pair<QAbstractButton*, const char*> kindButtons[] = {
        {form->btAudio, "audio"}, {form->btEvent, "event"}, {form->btMotion, "motion"}, {form->btVideoTag, "videotag"}};
    // The kind is copied into each handler as a string, so the handlers do not depend on the local
    // table after the constructor returns.
    for (const auto& [button, kind] : kindButtons) {
        connect(button, &QAbstractButton::clicked, this,
                [this, kind = std::string(kind)](bool checked) { setDisplayKind(kind, checked); });
    }

    form->tbSpeed->setValue(1);
    speedControl_.updateToolTip(1);
    form->tbSpeed->setToolTipDuration(-1);
    form->btExport->setVisible(true);

    // Runs on the loader's thread, so it touches no widget: it hands the picture to the cache and
    // raises the flag that systemTimerTick() reads. An absent or empty picture is dropped and
    // causes no repaint.
    loader_->imageLoaded = [this](uint64_t serverId, int32_t deviceId, double dateTime,
                                  std::unique_ptr<TRyxMemoryStream>& image) {
        if (!image || image->size() == 0) {
            return;
        }
        imageCache_.put(serverId, deviceId, dateTime, std::move(image));
        needsRepaint = true;
    };
    // A request from the cache is only queued here; the picture comes back later through
    // imageLoaded above.
    imageCache_.setLoader([this](uint64_t serverId, int32_t deviceId, double time, double secondTime) {
        loader_->queueImage(serverId, deviceId, time, secondTime);
    });
    imageCache_.setRefreshCallback([this] { needsRepaint = true; });

    // No callback can be set yet, so this only places the cursor and draws. The time is read
    // slightly later than rangeEnd was, so setCursor() holds the cursor at the end of the range.
    setPlaybackDateTime(kova::TDateTime::nowUtc().value());

    positioning.minimumSize = QSize(750, 214);
    allowsMultiple = false;

    connect(&repaintTimer_, &QTimer::timeout, this, &TfoViewerPanelTimeline::systemTimerTick);
    repaintTimer_.setInterval(kRepaintIntervalMs);
    repaintTimer_.start();
}

// onDestroyed is called first, while the form, the rows and the loader still exist for whoever
// handles it.
TfoViewerPanelTimeline::~TfoViewerPanelTimeline()
{
    if (onDestroyed) {
        onDestroyed(this);
    }
    // The loader's thread writes into the cache and the repaint flag: it is stopped and joined before they go.
    loader_.reset();
    repaintTimer_.stop();
    exportButtons_.delay().stop();
    delete form;
    form = nullptr;
}

// Clearing onDestroyed here also keeps the destructor from calling it later.
void TfoViewerPanelTimeline::clearCallbacks()
{
    onDestroyed = nullptr;
    TfoViewerPanel::clearCallbacks();
}

// Rows are dropped on entering and on leaving edit mode alike, so setDeviceList() has to be called
// again before the timeline shows cameras.
void TfoViewerPanelTimeline::setEditMode(bool on)
{
    TfoViewerPanel::setEditMode(on);
    state.cameras.clear();
    for (QWidget* widget : {static_cast<QWidget*>(&cameraListView_), static_cast<QWidget*>(&cameraDetailView_),
                            static_cast<QWidget*>(&ribbonView_), static_cast<QWidget*>(form->mainFrame),
                            static_cast<QWidget*>(form->timeFrame), static_cast<QWidget*>(form->toolFrame)}) {
        widget->setVisible(!on);
    }
}

// ---- Binding

void TfoViewerPanelTimeline::setServerList(TKovaServerList* servers)
{
    serverList = servers;
    loader_->setServerList(servers);
    cameraDetailView_.setServers(servers);
}

// The right to lift the privacy mask decides how pictures are fetched. Waiting requests and cached
// pictures belong to the previous rights, so both are discarded here. Without the playback right
// the whole panel is disabled.
void TfoViewerPanelTimeline::setSettings(const OperatorRights& rights)
{
    exportButtons_.setAllowed(rights.exportControl, rights.exportImageControl);
    loader_->clearQueue();
    loader_->withoutPrivacyMask = rights.liftPrivacyMask;
    imageCache_.clear();
    cameraDetailView_.setUnmaskedPictures(rights.liftPrivacyMask);
    setEnabled(rights.playbackControl);
}

void TfoViewerPanelTimeline::setTimelineDataStore(TimelineCacheClient* store)
{
    dataStore = store;
    // A new store: the detail view's caches of the old one are dropped with it.
    cameraDetailView_.dataCache().retainCameras({});
    cameraDetailView_.dataCache().setDataService(store);
    needsRepaint = true;
}

// Rebuilds all rows; a null list leaves the timeline empty. New rows carry no saved kinds or
// thumbnail settings until restoreState() puts them back.
void TfoViewerPanelTimeline::setDeviceList(TDeviceSettingsList* devices)
{
    state.cameras.clear();
    if (devices) {
        // The list's shared lock is held for the whole loop, and each device's own lock only while
        // its values are copied. The rows hold copies and no device pointers, so they stay valid
        // after the unlock.
        devices->lockShared();
        for (int32_t index = 0; index < devices->count(); ++index) {
            const TDeviceSettings* device = devices->get(index);
            if (!device) {
                continue;
            }
            kova::TReadLocker reader(*device->lock);
            TimelineCameraRow row;
            row.serverId = device->serverId;
            row.deviceId = device->id->getValue();
            row.name = device->getDisplayName();
            row.searchText = asciiLower(row.name);
            row.secondSearchText = asciiLower(device->LocationName->getText());
            state.cameras.push_back(std::move(row));
        }
        devices->unlockShared();
    }
    // Needs the finished rows: it looks up the recordings of each one and may widen the range
    // before the views are redrawn.
    refreshRecordingRanges();
    refresh();
    std::vector<vms_common::kova_core_client::TimelineCamera> kept;
    kept.reserve(state.cameras.size());
    for (const TimelineCameraRow& row : state.cameras) {
        kept.push_back({row.serverId, row.deviceId});
    }
    cameraDetailView_.dataCache().retainCameras(kept);
}

void TfoViewerPanelTimeline::resizeViewBuffers()
{
    // The views are hidden while the layout is edited, so there is nothing to resize.
    if (editMode) {
        return;
    }
    ribbonView_.resizeRibbons();
    cameraDetailView_.updateView();
}

void TfoViewerPanelTimeline::setCameraLoading(uint64_t serverId, int deviceId, bool loading)
{
    if (TimelineCameraRow* row = state.findCamera(serverId, deviceId)) {
        row->loading = loading;
    }
    // The list shows loading as long as at least one row loads: when one of two loading cameras
    // finishes, the display stays on. An unknown camera changes no row, but the result is still
    // worked out anew.
    const bool anyLoading = std::any_of(state.cameras.begin(), state.cameras.end(),
                                        [](const TimelineCameraRow& row) { return row.loading; });
    cameraListView_.setLoading(anyLoading);
}

// ---- Range, position and zoom

double TfoViewerPanelTimeline::setCursor(double value)
{
    state.currentDateTime = value < state.rangeStart ? state.rangeStart : std::min(state.rangeEnd, value);
    return state.currentDateTime;
}

void TfoViewerPanelTimeline::setPlaybackDateTime(double value)
{
    setCursor(value);
    refresh();
    if (notifyController && onPlaybackDateTime) {
        // The request as asked: the controller clamps to what the recordings hold.
        onPlaybackDateTime(kova::TDateTime(value));
    }
}

void TfoViewerPanelTimeline::applyPlaybackDateTime(const kova::TDateTime& dateTime)
{
    // With the flag off, setPlaybackDateTime() moves the cursor without calling
    // onPlaybackDateTime, so a position that came from playback is not sent back as a new request.
    notifyController = false;
    setPlaybackDateTime(dateTime.value());
    notifyController = true;
    // Playback beyond the known end extends the range, so positions applied later are not held at
    // the old end.
    if (dateTime.value() > state.rangeEnd) {
        state.rangeEnd = dateTime.value();
        refresh();
    }
}

// Takes a range only if it reaches further than the current one on some side, or if a current
// bound is unset; both ends are then replaced. With 100 to 200 in place, 120 to 180 is ignored,
// while 50 to 250 is taken. A bound of 0 means no recordings and collapses the range to the
// present moment.
void TfoViewerPanelTimeline::setRange(const kova::TDateTime& start, const kova::TDateTime& end)
{
    if (start.value() == 0 || end.value() == 0) {
        state.rangeStart = kova::TDateTime::nowUtc().value();
        state.rangeEnd = kova::TDateTime::nowUtc().value();
    } else if (end.value() > state.rangeEnd || state.rangeEnd == 0 || state.rangeStart > start.value() ||
               state.rangeStart == 0) {
        state.rangeStart = start.value();
        state.rangeEnd = end.value();
    } else {
        return;
    }
    // A new range can leave the cursor outside, so it is pulled to the nearer end before the
    // redraw.
    if (state.rangeStart > state.currentDateTime) {
        setCursor(state.rangeStart);
    }
    if (state.currentDateTime > state.rangeEnd) {
        setCursor(state.rangeEnd);
    }
    refresh();
}

// Gives no value when the server list, the server or the camera's range is missing. The read lock
// covers every use of the server pointer, and the result is a copy that outlives the lock.
std::optional<DeviceRecordingInfo> TfoViewerPanelTimeline::getRecordingInfo(uint64_t serverId, int deviceId) const
{
    if (!serverList) {
        return std::nullopt;
    }
    kova::TReadLocker reader(*serverList->lock);
    TKovaServer* server = serverList->FindById(serverId);
    if (!server) {
        return std::nullopt;
    }
    const std::optional<kova_server::DeviceRange> range = ListsOf(*server).GetDeviceRecordingRange(deviceId);
    if (!range) {
        return std::nullopt;
    }
    DeviceRecordingInfo info;
    for (size_t index = 0; index < 3; ++index) {
        info.values[index] = static_cast<uint64_t>(range->values[index]);
    }
    info.first = range->first;
    info.last = range->last;
    return info;
}

void TfoViewerPanelTimeline::purgeBefore(uint64_t serverId, int deviceId, double time)
{
    if (dataStore) {
        dataStore->purgeBefore(serverId, deviceId, time);
    }
}

// Spans the range from the earliest first recording to the latest last one: cameras with 900 to
// 990 and 950 to 1000 give 900 to 1000. A first time of 0 means the camera has no recordings and
// does not pull the start down.
void TfoViewerPanelTimeline::refreshRecordingRanges()
{
    double minStart = kova::TDateTime::nowUtc().value();
    double maxEnd = 0;
    bool changed = false;
    for (TimelineCameraRow& row : state.cameras) {
        const std::optional<DeviceRecordingInfo> info = getRecordingInfo(row.serverId, row.deviceId);
        // Without recording data, the stored timeline data up to now is purged and the row does
        // not count towards the range.
        if (!info) {
            const double now = kova::TDateTime::nowUtc().value();
            row.firstRecordingDateTime = kova::TDateTime(now);
            purgeBefore(row.serverId, row.deviceId, now);
            continue;
        }
        const double first = info->first.value();
        const double last = info->last.value();
        if (minStart > first && first != 0) {
            minStart = first;
        }
        if (last > maxEnd) {
            maxEnd = last;
        }
        if (first != 0) {
            // Purges only when the first recording has moved, for example because old recordings
            // were deleted, and not on each refresh.
            if (row.firstRecordingDateTime.value() != first) {
                row.firstRecordingDateTime = info->first;
                purgeBefore(row.serverId, row.deviceId, first);
            }
        } else {
            const double now = kova::TDateTime::nowUtc().value();
            row.firstRecordingDateTime = kova::TDateTime(now);
            purgeBefore(row.serverId, row.deviceId, now);
        }
        changed = true;
    }
    // If no row had recording data, the old range stays. If all of them reported zeros, maxEnd is
    // still 0 and setRange() collapses the range to now.
    if (changed) {
        setRange(kova::TDateTime(minStart), kova::TDateTime(maxEnd));
    }
}

void TfoViewerPanelTimeline::determinePixelDateTimes()
{
    // Filled in place: the table grows only when the strip got wider, so a redraw allocates nothing.
    pixelTable_->fill(state.currentDateTime, state.scale, ribbonView_.timeRibbonWidth());
    // Both views read the same table, so a pixel column stands for the same time in the camera
    // rows and in the ribbon.
    const TimelinePixelDateTime reader = TimelinePixelTable::reader(pixelTable_);
    cameraDetailView_.setPixelDateTime(reader);
    ribbonView_.setPixelDateTime(reader);
}

// Moves one step whatever the size of the direction value: -120 goes one level down, and 0 or more
// goes one up. Only the slider is set here; its valueChanged signal leads to zoomSliderChanged(),
// which applies the scale and saves.
void TfoViewerPanelTimeline::stepZoom(int direction)
{
    const int value = form->slZoomFactor->value();
    if (direction < 0) {
        if (value <= 0) {
            return;
        }
        form->slZoomFactor->setValue(value - 1);
    } else {
        if (value >= form->slZoomFactor->maximum()) {
            return;
        }
        form->slZoomFactor->setValue(value + 1);
    }
}

void TfoViewerPanelTimeline::zoomSliderChanged(int index)
{
    if (index < 0 || index > 14) {
        return;
    }
    state.scale = kZoomLevels[index];
    refresh();
    // While restoreState() runs, the slider moves by code, and saving now would store a
    // half-restored panel.
    if (!restoring) {
        saveState();
    }
}

void TfoViewerPanelTimeline::setZoomIndex(int index)
{
    // The cast to unsigned turns negative numbers into very large ones, so this single test
    // rejects both -1 and 15.
    if (static_cast<unsigned>(index) >= 15u) {
        return;
    }
    {
        // With the signal blocked, zoomSliderChanged() does not run as well, which would redraw
        // and save a second time. The slider itself still moves.
        const QSignalBlocker blocker(form->slZoomFactor);
        form->slZoomFactor->setValue(index);
    }
    state.scale = kZoomLevels[index];
    refresh();
    saveState();
}

void TfoViewerPanelTimeline::showCalendar()
{
    calendar_.move(QCursor::pos());
    calendar_.show();
}

void TfoViewerPanelTimeline::onDatePicked(const QDate& date)
{
    double value = toTDateTime(date.startOfDay()).value();
    double whole = 0;
    // Only the fraction of the current position is carried over: 45000.75 adds 0.75 of a day to
    // the start of the picked date. The sum is then held within the range, since the first and
    // last days are usually only partly recorded.
    value += std::modf(state.currentDateTime, &whole);
    if (value > state.rangeEnd) {
        value = state.rangeEnd;
    }
    if (value < state.rangeStart) {
        value = state.rangeStart;
    }
    if (onPlaybackDateTime) {
        onPlaybackDateTime(kova::TDateTime(value));
    }
    calendar_.hide();
}

// Changes nothing in the state, so it can be called after any change to it. The cursor is kept in
// UTC and turned into local time just for the label.
void TfoViewerPanelTimeline::refresh()
{
    cameraDetailView_.updateView();
    cameraListView_.repaintView();
    ribbonView_.updateTimeRibbon();
    ribbonView_.updateDateRibbon();
    exportButtons_.update(state.exportActive);
    form->laCurrentDateTime->setText(
        QString::fromStdString(kova::TDateTime(state.currentDateTime).utcToLocal().toString(1)));
}

// ---- Speed and transport

void TfoViewerPanelTimeline::setPlaying(bool value)
{
    playing = value;
    // The sign of the speed position carries the direction: 0 and above is forward, below 0 is
    // backward. Setting the buttons by code emits no clicked signal, so playInDirection() is not
    // triggered.
    const int position = form->tbSpeed->value();
    form->btPlayForward->setChecked(value && position >= 0);
    form->btPlayBackwards->setChecked(value && position < 0);
}

void TfoViewerPanelTimeline::playInDirection(bool forward)
{
    if (onStop) {
        onStop();
    }
    saveState();
    const int position = form->tbSpeed->value();
    // The same speed step in the other direction: "Normal" (1) and "Back normal" (-2) pair up.
    const bool alreadyThatWay = forward ? position >= 0 : position < 0;
    // The mapping is its own inverse: 3 becomes -4 and -4 becomes 3, while 0 pairs with -1. A
    // plain change of sign would leave 0 without a backward partner.
    speedControl_.apply(alreadyThatWay ? position : -position - 1);
    form->btPlayBackwards->setChecked(!forward);
    form->btPlayForward->setChecked(forward);
    if (onStart) {
        onStart();
    }
}

// Restarts playback after startCameraDetailDrag() has stopped it. Nothing here checks whether it
// was playing before; that decision lies with the caller.
void TfoViewerPanelTimeline::dragFinished()
{
    if (onAudio) {
        onAudio(form->tbSpeed->value() == 1 && anyCameraShows("audio"));
    }
    if (onStart) {
        onStart();
    }
    setPlaying(true);
}

// ---- Display kinds, selection, export

bool TfoViewerPanelTimeline::anyCameraShows(const std::string& kind) const
{
    // Looks the kind up without adding it, unlike updateDisplayButtons(). A missing kind counts as
    // off, and without cameras the answer is false.
    return std::any_of(state.cameras.begin(), state.cameras.end(), [&](const TimelineCameraRow& row) {
        const auto found = row.kindShown.find(kind);
        return found != row.kindShown.end() && found->second;
    });
}

void TfoViewerPanelTimeline::updateDisplayButtons()
{
    struct KindButton {
        QAbstractButton* button;
        const char* kind;
        const char* disableTip;
        const char* enableTip;
    };
    const KindButton buttons[] = {
        {form->btMotion, "motion", "Disable all motion display", "Enable all motion display"},
        {form->btEvent, "event", "Disable all event display", "Enable all event display"},
        {form->btAudio, "audio", "Disable all audio display", "Enable all audio display"},
        {form->btVideoTag, "videotag", "Disable all videotag display", "Enable all videotag display"},
    };
    bool anyEvent = false;
    for (const KindButton& entry : buttons) {
        // A button is checked only if all rows show its kind. With motion on in one of two rows it
        // is unchecked, so the next click turns motion on for both. Without rows every button ends
        // up checked.
        bool all = true;
        for (TimelineCameraRow& row : state.cameras) {
            // A kind missing from a row counts as off and is added so.
            const bool on = row.kindShown[entry.kind];
            all = all && on;
            if (on && std::string(entry.kind) == "event") {
                anyEvent = true;
            }
        }
        entry.button->setChecked(all);
        entry.button->setToolTip(QString::fromLatin1(all ? entry.disableTip : entry.enableTip));
    }
    // A single row showing events is enough for the jump buttons, even when the event button
    // itself is unchecked.
    form->btPreviousEvent->setEnabled(anyEvent);
    form->btNextEvent->setEnabled(anyEvent);
    if (!state.cameras.empty()) {
        cameraListView_.repaintView();
        cameraDetailView_.updateView();
    }
}

void TfoViewerPanelTimeline::setDisplayKind(const std::string& kind, bool on)
{
    for (TimelineCameraRow& row : state.cameras) {
        row.kindShown[kind] = on;
    }
    cameraListView_.repaintView();
    updateDisplayButtons();
    saveState();
}

// For changes already made to a single row: brings the shared buttons in line and saves.
void TfoViewerPanelTimeline::cameraDisplayChanged()
{
    updateDisplayButtons();
    saveState();
}

void TfoViewerPanelTimeline::setFilterText(const QString& text)
{
    state.cameraFilter = asciiLower(text.toUtf8().toStdString());
    refresh();
}

// A bound that is not given keeps its old value. The start is raised to the range start and the
// end lowered to the range end: with a range of 100 to 200, 50 to 250 becomes 100 to 200. Nothing
// is reported to onSelection.
void TfoViewerPanelTimeline::setSelection(bool active, std::optional<kova::TDateTime> from,
                                          std::optional<kova::TDateTime> to)
{
    state.exportActive = active;
    if (from) {
        state.exportStart = state.rangeStart > from->value() ? state.rangeStart : from->value();
    }
    if (to) {
        state.exportEnd = state.rangeEnd < to->value() ? state.rangeEnd : to->value();
    }
    refresh();
}

void TfoViewerPanelTimeline::setExportRange(int active, double start, double end)
{
    setSelection(active != 0, kova::TDateTime(start), kova::TDateTime(end));
    if (onSelection) {
        // Reports the values from the state, which setSelection() has already limited, and not the
        // ones passed in.
        onSelection(state.exportStart, state.exportEnd);
    }
}

// ---- Saved state

void TfoViewerPanelTimeline::saveState()
{
    // The record is found by the panel's tag and created if absent. Only cameras that have a row
    // now are written, so entries of other cameras stay and apply again when those cameras return.
    PanelStateCache::TimelineRecord& record = PanelStateCache::instance().timelines[tag];
    record.speed = TimelineSpeedControl::codeOf(form->tbSpeed->value());
    record.zoomIndex = form->slZoomFactor->value();
    record.exportStart = state.exportStart;
    record.exportEnd = state.exportEnd;
    for (const TimelineCameraRow& row : state.cameras) {
        const PanelStateCache::Camera camera{row.serverId, row.deviceId};
        record.showThumbnails[camera] = row.showThumbnails;
        record.kindShown[camera] = row.kindShown;
    }
}

void TfoViewerPanelTimeline::restoreState()
{
    auto& records = PanelStateCache::instance().timelines;
    auto found = records.find(tag);
    if (found == records.end()) {
        found = records.emplace(tag, newTimelineRecord()).first;
    }
    // Applying the values saves the state again: a copy keeps the record's values until all are applied.
    const PanelStateCache::TimelineRecord record = found->second;
    restoring = true;
    // Keeps a stored index within the fifteen zoom levels, so 20 becomes 14, before it is used to
    // read the table.
    const int zoomIndex = std::clamp(record.zoomIndex, 0, 14);
    form->slZoomFactor->setValue(zoomIndex);
    // Set here too, because a slider that already stands at this index emits no signal and
    // zoomSliderChanged() would not run.
    state.scale = kZoomLevels[zoomIndex];
    refresh();
    const int position = TimelineSpeedControl::positionOf(record.speed);
    form->tbSpeed->setValue(position);
    speedControl_.updateToolTip(position);
    // Both ends must be set for a saved selection to count. It goes through setExportRange(), so
    // it is limited to the present range and reported to onSelection.
    if (record.exportStart != 0 && record.exportEnd != 0) {
        setExportRange(1, record.exportStart, record.exportEnd);
    } else {
        exportButtons_.update(false);
    }
    for (TimelineCameraRow& row : state.cameras) {
        const PanelStateCache::Camera camera{row.serverId, row.deviceId};
        if (const auto open = record.showThumbnails.find(camera); open != record.showThumbnails.end()) {
            row.showThumbnails = open->second;
        }
        if (const auto kinds = record.kindShown.find(camera); kinds != record.kindShown.end()) {
            row.kindShown = kinds->second;
        }
    }
    // Comes after the rows have their kinds back, since the button states are worked out from
    // them.
    updateDisplayButtons();
    restoring = false;
}

// Defaults for a tag without a record: the middle zoom level and speed code 1, a code that
// positionOf() turns into a slider position.
PanelStateCache::TimelineRecord TfoViewerPanelTimeline::newTimelineRecord()
{
    PanelStateCache::TimelineRecord record;
    record.zoomIndex = 7;
    record.speed = 1;
    return record;
}

// ---- View handlers

void TfoViewerPanelTimeline::paintCameraList(QPaintEvent* event)
{
    Q_UNUSED(event);
    cameraListView_.paintList(form->verticalScrollBar->value());
}

void TfoViewerPanelTimeline::pressCameraList(int x, int y)
{
    // Passes the same scroll offset that painting uses, so a click is matched against the rows as
    // they were drawn.
    cameraListView_.rowClicked(x, y, form->verticalScrollBar->value());
}

void TfoViewerPanelTimeline::scrollCameraList(Qt::KeyboardModifiers modifiers, int delta, QPoint position,
                                              bool& handled)
{
    Q_UNUSED(modifiers);
    Q_UNUSED(position);
    Q_UNUSED(handled);
    QScrollBar* bar = form->verticalScrollBar;
    if (!bar->isVisible()) {
        return;
    }
    // A positive delta scrolls up and stops at 0: from 50, a delta of 120 gives 0 and a delta of
    // -120 gives 170. At the lower end the bar limits the value to its maximum itself.
    if (delta > 0) {
        bar->setValue(std::max(bar->value() - delta, 0));
    } else if (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() - delta);
    }
}

void TfoViewerPanelTimeline::selectCamera(uint64_t serverId, int deviceId)
{
    if (onCameraSelected) {
        onCameraSelected(serverId, deviceId);
    }
}

void TfoViewerPanelTimeline::stepScale(Qt::KeyboardModifiers modifiers, int delta, QPoint position, bool& handled)
{
    Q_UNUSED(modifiers);
    Q_UNUSED(position);
    Q_UNUSED(handled);
    stepZoom(delta);
}

void TfoViewerPanelTimeline::paintCameraDetailView(QPaintEvent* event)
{
    Q_UNUSED(event);
    cameraDetailView_.renderCameraTimes(ribbonView_.dateRibbonWidth(), form->verticalScrollBar->value());
}

void TfoViewerPanelTimeline::startCameraDetailDrag(int x, int y)
{
    form->btPlayBackwards->setChecked(false);
    form->btPlayForward->setChecked(false);
    // The playing state is handed over before onStop runs, because a handler that calls
    // setPlaying(false) would otherwise lose the fact that playback was on.
    cameraDetailView_.setResumeAfterDrag(playing);
    if (onStop) {
        onStop();
    }
    cameraDetailView_.beginDrag(x, y, form->verticalScrollBar->value());
}

void TfoViewerPanelTimeline::setVerticalScrollValue(int value)
{
    settingScrollValue = true;
    form->verticalScrollBar->setValue(value);
    settingScrollValue = false;
}

void TfoViewerPanelTimeline::setVerticalScrollRange(int maximum, int pageStep)
{
    // Lowering the maximum can pull the bar's value down and emit valueChanged; the flag keeps
    // that from starting a redraw in the middle of this update.
    settingScrollValue = true;
    QScrollBar* bar = form->verticalScrollBar;
    const bool show = maximum != 0;
    // isVisibleTo() answers as if the panel itself were shown. With isVisible(), a bar in a hidden
    // panel would look hidden even when it is meant to show.
    if (bar->isVisibleTo(this) != show) {
        bar->setVisible(show);
    }
    bar->setMaximum(maximum);
    bar->setPageStep(pageStep);
    settingScrollValue = false;
}

// ---- Qt events

void TfoViewerPanelTimeline::systemTimerTick()
{
    // Reads and clears the flag in one step, so a picture that arrives during the redraw raises it
    // again for the next tick. Any number of pictures between two ticks costs a single redraw.
    if (needsRepaint.exchange(false)) {
        cameraDetailView_.updateView();
    }
}

void TfoViewerPanelTimeline::mouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    // Unlike other panels, a click never selects the timeline.
    if (!editMode) {
        return;
    }
    // The end of the drag is reported before the pressed and resizing flags are cleared.
    if (alignsToPanels() && onDragEnd) {
        onDragEnd();
    }
    pressed = false;
    resizing = false;
    restoreOverrideCursors();
}

void TfoViewerPanelTimeline::showEvent(QShowEvent* event)
{
    // Paired with stopFollowing() in hideEvent(), so the event colours are followed only while the
    // panel is shown.
    eventColourScheme_.follow();
    TfoViewerPanel::showEvent(event);
}

void TfoViewerPanelTimeline::hideEvent(QHideEvent* event)
{
    eventColourScheme_.stopFollowing();
    TfoViewerPanel::hideEvent(event);
}

void TfoViewerPanelTimeline::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form->retranslateUi(this);
        // The panel's own tool tips, which the form's retranslation set back to the form's texts.
        speedControl_.updateToolTip(form->tbSpeed->value());
        exportButtons_.update(state.exportActive);
        updateDisplayButtons();
    }
    TfoViewerPanel::changeEvent(event);
}
