/*
 * Stands in for the timeline panel behind views that run alone in their own windows. A view's
 * paint calls back into TimelineTestPanel, which builds the pixel table from the shared state and
 * hands its reader to the views, or passes on the scroll position. A view's request is counted or
 * recorded, and those that move the time, zoom, export range or list scroll also change the state
 * and repaint the views that exist. TimelineDataFeed and the day builders supply recorded data in
 * the server's byte layout, and probe reads colours back from a grab.
 */
#include "tests/viewer/timeline_test_panel.h"

#include <QBuffer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/base/streams/memory_stream.h"
#include "common/server_link/timeline/timeline_data_cache.h"
#include "tests/viewer/viewer_panels_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace timeline_test {

namespace {

// A window that is not exposed in time fails the test but does not end it, since the callers still
// have a view to return.
void showExposed(QWidget& view, int width, int height)
{
    view.resize(width, height);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
}

// Copies the value's bytes in the machine's own order, without padding. The width comes from the
// argument's type, which is why callers cast counts to int32_t.
template <typename Value>
void appendBytes(std::string& out, Value value)
{
    char bytes[sizeof(Value)];
    std::memcpy(bytes, &value, sizeof(Value));
    out.append(bytes, sizeof(Value));
}

void appendText(std::string& out, const std::string& text)
{
    out += text;
    out += '\0';
}

std::string lowerCase(std::string text)
{
    // std::tolower is undefined for negative values, so each byte goes through unsigned char
    // first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

TimelineTestPanel::TimelineTestPanel()
{
    widgets_test::app();
    // The panel starts at the current UTC time with no range before it.
    state.currentDateTime = state.rangeEnd = kova::TDateTime::nowUtc().value();
    // Refreshes are only counted, and the loader ignores its requests, so no picture arrives
    // through it.
    images.setRefreshCallback([this] { ++pictureRefreshes; });
    images.setLoader([](uint64_t, int32_t, double, double) {});
}

TimelineTestPanel::~TimelineTestPanel()
{
    // The views hold the panel as their handler: they go first.
    detail.reset();
    list.reset();
    ribbon.reset();
}

TimelineDateTimeRibbonView& TimelineTestPanel::makeRibbon(int width, int height)
{
    // The view is stored in the member before it is shown, because showing it can paint it, and
    // the paint calls back into handlers that reach the view through this member. makeList and
    // makeDetail keep the same order.
    ribbon = std::make_unique<TimelineDateTimeRibbonView>(this, &state, &images);
    showExposed(*ribbon, width, height);
    ribbon->resizeRibbons();
    return *ribbon;
}

TimelineCameraListView& TimelineTestPanel::makeList(int width, int height)
{
    list = std::make_unique<TimelineCameraListView>(this, &state);
    showExposed(*list, width, height);
    return *list;
}

TimelineCameraDetailView& TimelineTestPanel::makeDetail(int width, int height)
{
    detail = std::make_unique<TimelineCameraDetailView>(this, &state, &images);
    showExposed(*detail, width, height);
    return *detail;
}

TimelineCameraRow& TimelineTestPanel::addCamera(uint64_t serverId, int32_t deviceId, const std::string& name,
                                                double firstRecording)
{
    TimelineCameraRow row;
    row.serverId = serverId;
    row.deviceId = deviceId;
    row.name = name;
    row.firstRecordingDateTime = kova::TDateTime(firstRecording);
    row.searchText = lowerCase(name);
    // A camera "Gate" with device 3 gets the search texts "gate" and "gate device 3".
    row.secondSearchText = lowerCase(name + " device " + std::to_string(deviceId));
    state.cameras.push_back(row);
    return state.cameras.back();
}

void TimelineTestPanel::setScale(int scale)
{
    // The scale must be one of kScales: 900 gives index 4, while a value not in the table would
    // give 15, one past the last entry. Nothing is repainted here; the next grab shows the new
    // scale.
    const auto* found = std::find(std::begin(kScales), std::end(kScales), scale);
    zoomIndex = static_cast<int>(found - std::begin(kScales));
    state.scale = scale;
}

QImage TimelineTestPanel::grab(QWidget* widget)
{
    // Painted through the window system's update request, as the event loop paints.
    const int before = paints;
    widget->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > before; }, 5000)) << "no paint";
    return widgets_test::grabWindowPixels(*widget);
}

// The ribbon's width wins when both views exist, since one table serves them both. With neither
// view it is 0.
int TimelineTestPanel::axisWidth() const
{
    if (ribbon) {
        return ribbon->timeRibbonWidth();
    }
    if (detail) {
        return detail->findChild<QWidget*>(QStringLiteral("cameraTime"))->width();
    }
    return 0;
}

void TimelineTestPanel::repaintViews()
{
    if (ribbon) {
        ribbon->updateTimeRibbon();
        ribbon->updateDateRibbon();
    }
    if (list) {
        list->repaintView();
    }
    if (detail) {
        detail->updateView();
    }
}

void TimelineTestPanel::stepScale(Qt::KeyboardModifiers, int delta, QPoint, bool&)
{
    // A negative delta goes one entry towards the coarse end, any other towards the fine end, and
    // both ends hold. From index 4 (scale 900), a delta of 120 gives index 5 (scale 600).
    if (delta < 0) {
        zoomIndex = std::max(zoomIndex - 1, 0);
    } else {
        zoomIndex = std::min(zoomIndex + 1, 14);
    }
    state.scale = kScales[zoomIndex];
    repaintViews();
}

void TimelineTestPanel::setCurrentDateTime(double utcDays)
{
    // The moment is recorded as asked and clamped only in the state: with a range of 10 to 20,
    // asking for 25 records 25 and sets 20. The range's start must not lie after its end, as
    // std::clamp requires.
    positionsAsked.push_back(utcDays);
    state.currentDateTime = std::clamp(utcDays, state.rangeStart, state.rangeEnd);
    repaintViews();
}

void TimelineTestPanel::setExportRange(int active, double start, double end)
{
    state.exportActive = active != 0;
    state.exportStart = std::max(start, state.rangeStart);
    state.exportEnd = std::min(end, state.rangeEnd);
    // Unlike positionsAsked, this records the limited values: with a range of 10 to 20, asking for
    // 5 to 15 records 10 to 15.
    exportsAsked.push_back({active, state.exportStart, state.exportEnd});
    repaintViews();
}

void TimelineTestPanel::determinePixelDateTimes()
{
    ++tableFills;
    ++paints;
    // Each call fills a new table, and both views get the same reader, so a column means the same
    // moment in each. This runs while a view paints, so it must not repaint the views, or each
    // paint would bring on the next.
    auto table = std::make_shared<TimelinePixelTable>();
    table->fill(state.currentDateTime, state.scale, axisWidth());
    const TimelinePixelDateTime reader = TimelinePixelTable::reader(table);
    if (ribbon) {
        ribbon->setPixelDateTime(reader);
    }
    if (detail) {
        detail->setPixelDateTime(reader);
    }
}

void TimelineTestPanel::paintCameraList(QPaintEvent*)
{
    ++paints;
    list->paintList(scrollValue);
}

void TimelineTestPanel::pressCameraList(int x, int y)
{
    list->rowClicked(x, y, scrollValue);
}

void TimelineTestPanel::scrollCameraList(Qt::KeyboardModifiers, int delta, QPoint, bool&)
{
    if (scrollMaximum <= 0) {
        return;
    }
    // A positive delta scrolls up, a negative one down, as subtracting it adds. From 50 with a
    // maximum of 100, 120 gives 0 and -120 gives 170, cut to 100.
    if (delta > 0) {
        scrollValue = std::max(scrollValue - delta, 0);
    } else if (scrollValue != scrollMaximum) {
        scrollValue = std::min(scrollValue - delta, scrollMaximum);
    }
    repaintViews();
}

void TimelineTestPanel::refreshViews()
{
    ++refreshes;
    repaintViews();
}

void TimelineTestPanel::selectCamera(uint64_t serverId, int deviceId)
{
    camerasSelected.emplace_back(serverId, deviceId);
}

void TimelineTestPanel::cameraDisplayChanged()
{
    ++displayChanges;
}

void TimelineTestPanel::paintCameraDetailView(QPaintEvent*)
{
    detail->renderCameraTimes(ribbon ? ribbon->dateRibbonWidth() : axisWidth(), scrollValue);
}

void TimelineTestPanel::startCameraDetailDrag(int x, int y)
{
    ++dragsStarted;
    // The playing state is handed over before it is cleared; the other way round, the view would
    // be told false every time.
    detail->setResumeAfterDrag(playing);
    playing = false;
    detail->beginDrag(x, y, scrollValue);
}

void TimelineTestPanel::setVerticalScrollValue(int value)
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
    // negative maximum therefore gives 0.
    scrollValue = std::clamp(value, 0, std::max(scrollMaximum, 0));
}

void TimelineTestPanel::setVerticalScrollRange(int maximum, int pageStep)
{
    scrollMaximum = maximum;
    scrollPageStep = pageStep;
}

void TimelineTestPanel::dragFinished()
{
    ++dragsFinished;
    playing = true;
}

// The client is built from dir and service, so both must stay declared before it in the struct:
// members are built in that order and destroyed in reverse.
TimelineDataFeed::TimelineDataFeed() : client(dir.file("TimelineCacheClient/"), service)
{
}

void TimelineDataFeed::deliver(uint64_t serverId, int32_t deviceId, const std::string& kind, int32_t day,
                               const std::string& data)
{
    vms_common::kova_core::TimelineKey key;
    key.serverId = serverId;
    key.deviceId = deviceId;
    key.name = kind;
    // The key spans one whole day: day 46037 runs from 46037 to 46038.
    key.start = day;
    key.end = day + 1.0;
    TRyxMemoryStream stream;
    stream.write(data.data(), static_cast<int>(data.size()));
    client.onReply(key, stream);
}

std::string levelDay(const std::vector<LevelRun>& runs)
{
    // The index is the second of the day: a run from 10 to 12 at level 5 sets bytes 10 and 11.
    // Later runs overwrite earlier ones, and a run must stay within 0 to 86400, as the index is
    // not checked.
    std::string day(86400, '\0');
    for (const LevelRun& run : runs) {
        for (int second = run.from; second < run.to; ++second) {
            day[static_cast<size_t>(second)] = static_cast<char>(run.level);
        }
    }
    return day;
}

std::string eventDay(const std::vector<std::pair<double, std::string>>& events)
{
    std::string day;
    // One event with the text "A" takes 14 bytes: 4 for the count, 8 for the time, 2 for the text
    // and its zero. No events leaves just the count.
    appendBytes(day, static_cast<int32_t>(events.size()));
    for (const auto& [time, text] : events) {
        appendBytes(day, time);
        appendText(day, text);
    }
    return day;
}

std::string videoTagDay(const std::vector<vms_common::kova_core_client::TimelineVideoTag>& tags)
{
    std::string day;
    appendBytes(day, static_cast<int32_t>(tags.size()));
    for (const auto& tag : tags) {
        // The members' own types set the field widths, so changing a type in TimelineVideoTag
        // changes these bytes.
        appendBytes(day, tag.id);
        appendBytes(day, tag.start);
        appendBytes(day, tag.dateTime);
        appendBytes(day, tag.end);
        appendText(day, tag.title);
        appendText(day, tag.comment);
    }
    return day;
}

QColor probe(const QImage& pixels, const QWidget* widget, int x, int y)
{
    // Device pixels per logical pixel: at a ratio of 2, x = 300 reads column 601. A point outside
    // the picture gives an invalid colour.
    const double ratio = widget->width() > 0 ? static_cast<double>(pixels.width()) / widget->width() : 1.0;
    // The middle of the logical pixel's device pixels.
    const int px = static_cast<int>((x + 0.5) * ratio);
    const int py = static_cast<int>((y + 0.5) * ratio);
    if (!pixels.valid(px, py)) {
        return QColor();
    }
    return QColor(pixels.pixel(px, py));
}

std::string saveViewerScreenshot(const QImage& pixels, const std::string& name)
{
    return widgets_test::saveScreenshot(pixels, name + panels_test::screenshotVariant(), "vexor_viewer");
}

std::string jpegBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG loses detail even at quality 95, so decoded colours can differ slightly from the
    // image's. A null image leaves the bytes empty.
    image.save(&buffer, "JPEG", 95);
    return bytes.toStdString();
}

}  // namespace timeline_test
