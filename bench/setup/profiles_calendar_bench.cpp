// The week calendar of profiles and the profiles page's masks.
// - Calendar: one refresh of the view (1280 x 400) from its model (settings, sizing and the 672 cells tinted
//   from their profiles), against a plain 7 x 96 QTableWidget of the same size whose cells get the same
//   colours from the same schedule and profile list.
// - Masks: updateMasks with the motion mask shown over the preview's display context (the overlay list
//   emptied and the 1,200 cells handed over and loaded from the settings), against cv::rectangle drawing
//   1,200 filled cells of the same grid onto a 1920 x 1080 frame.
// Judged on process CPU time.
#include "bench/bench_offscreen_app.h"
#include "client/search/search_bitmap_mask.h"
#include "client/setup/calendar/week_calendar_view.h"
#include "client/setup/camera/plavik_perspective_view.h"
#include "client/setup/profiles/setup_profiles_admin_ctrl.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/views/calendar/calendar_model.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_service/media_service.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include <QTableWidget>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TProfile;
using vms_common::kova_core::TProfileList;

// Builds three profiles with the ids 1, 4 and 5. benchCalendarFill writes these same ids into the
// cells, so a change here has to be made there too.
std::shared_ptr<TProfileList> benchCalendarProfiles()
{
    auto list = std::make_shared<TProfileList>(true);
    // The plain benchmark reads the lowest byte as red, so 0xFF0000 is blue, 0x0000FF red and
    // 0x00FF00 green.
    const int32_t colours[3] = {0xFF0000, 0x0000FF, 0x00FF00};
    for (int i = 0; i < 3; ++i) {
        auto* profile = new TProfile("");
        profile->setId(i == 0 ? 1 : i + 3);
        profile->setName(i == 0 ? "Default Profile" : "P" + std::to_string(i));
        profile->setColor(colours[i]);
        list->Add(profile);
    }
    return list;
}

void benchCalendarFill(CalendarModel& model)
{
    model.setProfiles(benchCalendarProfiles());
    model.reload();
    for (int day = 0; day < 7; ++day) {
        for (int slot = 0; slot < 96; ++slot) {
            // Blocks of eight slots, two hours each, either hold profile 1 throughout or alternate
            // between 4 and 5. On day 0 the slots 0 to 7 get 1, slot 8 gets 4 and slot 9 gets 5.
            // Shifting by the day moves the blocks from row to row, so neighbouring cells often
            // differ in colour.
            model.setValue(day, slot, (day + slot / 8) % 3 == 0 ? 1 : ((day + slot) % 2 == 0 ? 4 : 5));
        }
    }
    // Profile 4 is present in the schedule, so both the stronger tint for the current profile and
    // the weaker one for the others occur.
    model.setCurrentProfile(4);
}

void BM_WeekCalendarUpdate(benchmark::State& state)
{
    benchOffscreenApplication("setup_bench");
    CalendarModel model;
    benchCalendarFill(model);
    // The view keeps working on the model it is pointed at, so the model is declared first and
    // outlives it.
    WeekCalendarView view(nullptr, &model);
    view.resize(1280, 400);
    view.show();
    for (auto _ : state) {
        view.refresh();
    }
}

// The same cells coloured the plain way: one QTableWidget, its items' backgrounds from the profile colours
// mixed with the window colour as the view mixes them.
void BM_PlainTableWidgetColourCells(benchmark::State& state)
{
    benchOffscreenApplication("setup_bench");
    CalendarModel model;
    benchCalendarFill(model);
    QTableWidget table(7, 96);
    table.resize(1280, 400);
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 96; ++column) {
            // The table takes ownership of the items. They are made before the loop so that only
            // the recolouring is timed, and item() would return null below without them.
            table.setItem(row, column, new QTableWidgetItem());
        }
    }
    table.show();
    const QColor base = table.palette().color(QPalette::Window);
    for (auto _ : state) {
        const int32_t current = model.currentProfile;
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 96; ++column) {
                // The lowest byte is red and the third is blue, the reverse of QRgb, so the number
                // cannot be passed to QColor as it stands.
                const int32_t bgr = model.colorAt(row, column);
                const QColor colour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
                // x is the profile colour's share, the rest being window colour. Cells of the
                // current profile get 1.0 on even rows and 0.8 on odd ones, the others 0.4 and
                // 0.6. With a window channel of 200 and a profile channel of 0, a share of 0.4
                // gives 120, while 1.0 leaves the pure profile colour. The cast drops fractions.
                const double x =
                    model.getValue(row, column) == current ? (row % 2 == 0 ? 1.0 : 0.8) : (row % 2 == 0 ? 0.4 : 0.6);
                table.item(row, column)
                    ->setBackground(QColor(static_cast<int>(base.red() * (1 - x) + colour.red() * x),
                                           static_cast<int>(base.green() * (1 - x) + colour.green() * x),
                                           static_cast<int>(base.blue() * (1 - x) + colour.blue() * x)));
            }
        }
    }
}

// ---- Masks

namespace bench_engine = vms_common::kova_core_client;

// Hands out one viewer without opening a stream. The size reported to its engine, 1920 x 1080,
// takes the place of a first decoded picture. The calls for audio and for releasing a device do
// nothing, so the viewer lives until the service and the other holders let go of it.
class BenchProfilesMedia : public bench_engine::IMediaService {
public:
    std::shared_ptr<bench_engine::TDeviceViewer> start(vms_common::kova_core::StreamRequest& request) override
    {
        // The first request fixes the display type, server and device. Later requests get the same
        // viewer even if they name another device, which is enough for the benchmark's single
        // camera.
        if (!viewer) {
            viewer = std::make_shared<bench_engine::TDeviceViewer>(request.displayType);
            viewer->serverId = request.serverId;
            viewer->setDeviceId(request.deviceId);
            viewer->engine()->onVideoSize(1920, 1080);
        }
        if (request.bitmapOutput) {
            // The output is moved out of the caller's request. A further start that brings an
            // output adds it to the existing viewer.
            viewer->addOutput(std::move(request.bitmapOutput), request.width, request.height);
        }
        return viewer;
    }
    void releaseDevice(uint64_t, int32_t, int32_t) override {}
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const std::shared_ptr<bench_engine::TDeviceViewer>&) override {}
    void setPlaybackAudio(bool) override {}
    bench_engine::DateTimeRange getDateTimeRange() override { return {}; }
    std::shared_ptr<bench_engine::TDeviceViewer> viewer;
};

// A form with real widgets only where the masks need them: the preview frame and the two
// quadrilateral views. The other setters are empty and the getters return fixed values, so filling
// the page's tabs costs nothing here.
class BenchProfilesForm : public TfoProfilesAdmin {
public:
    BenchProfilesForm()
    {
        perspective.setParent(&host);
        region.setParent(&host);
        preview.setParent(&host);
        preview.resize(962, 542);
    }
    void update(const GenericModel*) override {}
    void initForm() override
    {
        perspective.init();
        region.init();
    }
    void setReadOnly(bool) override {}
    void setShown(bool) override {}
    void setFormEnabled(bool) override {}
    int currentProfileRow() const override { return 0; }
    std::string searchText() const override { return std::string(); }
    void setDeviceServerFilter(const std::string&) override
    {
        // Answers a filter change at once as if the camera had been picked. The uid must match the
        // one given to the camera in BM_ProfilesUpdateMasks1200. The test covers a filter set
        // before the callback is connected, since calling an empty std::function throws.
        if (onDeviceChosen) {
            onDeviceChosen("uid-3");
        }
    }
    ProfileFormValues values() const override { return {}; }
    void setStorageMode(int) override {}
    void setMotionActive(bool) override {}
    void setThermalTabShown(bool) override {}
    void setSettingsTabsEnabled(bool) override {}
    void setSettingsStatus(const QString&) override {}
    void setFramerateRowShown(bool) override {}
    void setCroppingAvailable(bool) override {}
    PlavikPerspectiveView& plavikPerspectiveView() override { return perspective; }
    PlavikPerspectiveView& sarnelRegionView() override { return region; }
    QWidget* previewFrame() override { return &preview; }
    // Naming the motion mask here is what leads updateMasks to the 1,200 cells.
    ProfileMaskView visibleMask() const override { return ProfileMaskView::motionMask; }

    // Must stay declared before the three widgets below. Members are destroyed in reverse order,
    // so these children leave the host before it goes; a host destroyed first would delete them
    // itself, although they are members and not heap objects.
    QWidget host;
    QWidget preview;
    PlavikPerspectiveView perspective;
    PlavikPerspectiveView region;
};

void BM_ProfilesUpdateMasks1200(benchmark::State& state)
{
    benchOffscreenApplication("setup_bench");
    auto media = std::make_shared<BenchProfilesMedia>();
    auto owned = std::make_unique<BenchProfilesForm>();
    // The controller takes over the form, so the pointer is taken before the move and is valid as
    // long as ctrl lives.
    BenchProfilesForm* form = owned.get();
    SetupProfilesAdminCtrl ctrl(media, std::move(owned));
    ctrl.init();
    bench_engine::TDeviceSettingsList devices(true, true);
    auto* camera = new vms_common::kova_core::TDeviceSettings();
    // The id 3 returns as the process id of the settings below, and the uid is the one the form
    // and deviceChosen pass on. These values have to stay in step.
    camera->id->setInteger(3);
    camera->CameraUid->setText("uid-3");
    camera->serverId = 42;
    devices.add(camera);
    ctrl.setDeviceList(&devices);
    form->host.resize(962, 542);
    form->host.show();
    ctrl.deviceChosen("uid-3");
    auto settings = std::make_shared<vms_common::kova_core::TProcessSettings>();
    settings->setProcessId(3);
    ctrl.setDeviceSettings(settings);
    // Without a viewer or an active motion mask the loop would time calls that build no cells, so
    // the run is reported as failed. The code after the loop also relies on the viewer being
    // there.
    if (!ctrl.preview().previewPanel().viewer() || !ctrl.preview().motionMask().active()) {
        state.SkipWithError("the preview has no viewer");
        return;
    }
    for (auto _ : state) {
        ctrl.updateMasks();
    }
    // The cells the engine draws after the last rebuild.
    int cells = 0;
    TfoViewerPanelLive& panel = ctrl.preview().previewPanel();
    bench_engine::TDisplayContextList& contexts = panel.viewer()->displayContexts();
    {
        // The context list stays locked while the context found in it is used, and the overlay
        // list gets its own lock inside that one. If the panel's window has no context, the count
        // stays 0.
        kova::TReadLocker reader(*contexts.lock);
        if (bench_engine::TDisplayContextItem* context = contexts.find(panel.getWinIdHandle())) {
            kova::TReadLocker objects(*context->overlayObjects.lock);
            cells = context->overlayObjects.Count();
        }
    }
    // Shown beside the times, so a run that built fewer cells than expected can be told from a
    // fast one.
    state.counters["cells"] = cells;
}

// The same 1,200 cells drawn the plain way: cv::rectangle filled onto a 1920 x 1080 BGR frame.
void BM_CvRectangle1200Cells(benchmark::State& state)
{
    cv::Mat frame(1080, 1920, CV_8UC3, cv::Scalar(40, 40, 40));
    for (auto _ : state) {
        for (int row = 0; row < 30; ++row) {
            for (int column = 0; column < 40; ++column) {
                // A cell is 48 x 36 pixels. cv::rectangle includes both corners, hence the minus
                // 1: column 0 covers x 0 to 47 and column 1 starts at 48, so no pixel is painted
                // twice.
                cv::rectangle(frame, cv::Point(column * 1920 / 40, row * 1080 / 30),
                              cv::Point((column + 1) * 1920 / 40 - 1, (row + 1) * 1080 / 30 - 1), cv::Scalar(0, 0, 255),
                              cv::FILLED);
            }
        }
        benchmark::DoNotOptimize(frame.data);
    }
}

}  // namespace

BENCHMARK(BM_WeekCalendarUpdate)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTableWidgetColourCells)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfilesUpdateMasks1200)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CvRectangle1200Cells)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
