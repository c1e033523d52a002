// Shared pieces of the export dialogs' tests: the one application object with the client's style sheet
// (":kova.css", as the program applies it), the window's pixels as the window system holds them, colour
// checks in logical pixels at any device-pixel ratio, screenshots, and a run of the current test inside a
// network namespace of its own (for the user-server stand-ins on their fixed ports); the exports' progress
// messages as the application delivers them, and a session on the recording-server stand-in with the
// program's request service, client engine, media service and export client over it.
#pragma once

#include "tests/common/post_recorder.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_script.h"
#include "tests/peers/recording_server_link.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

class CtrlExport;
class QApplication;
class QWidget;

namespace vms_common::kova_core_client {
class ClientEngine;
class ClientMediaService;
class RemoteServersRequestService;
class StorageExportClient;
class TKovaServer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

namespace export_test {

// A handler of the desktop's URLs (QDesktopServices::setUrlHandler(scheme, &recorder, "open")) that only
// keeps what it was asked to open.
class ExportUrlRecorder : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url);

public:
    std::vector<QUrl> urls;
};

// The application with the style sheet applied; created on first use (offscreen unless the environment
// names a platform).
QApplication& app();

struct WithApp {
    WithApp() { app(); }
};

// Shows the window and waits until the window system has it on screen and painted.
bool showAndWait(QWidget& window);
// The widget's pixels (device pixels) as the window system holds them, with the picture's device-pixel
// ratio set to the widget's.
QImage windowPixels(QWidget& widget);
// The pixels of a logical rectangle (of the pictured widget) whose channels each lie within the tolerance
// of the colour's.
int pixelsNear(const QImage& picture, const QRect& logical, const QColor& color, int tolerance = 24);
// The colour at a logical point of the picture.
QColor colorAt(const QImage& picture, QPoint logical);
// The widget's rectangle in the coordinates of the pictured widget.
QRect areaIn(const QWidget& pictured, const QWidget& widget);
// Saves under <build>/screenshots/export/<name>.png (<name>_x2.png at ratio 2); the path or "".
std::string saveScreenshot(const QImage& picture, const std::string& name);

// Whether this process is the one started inside the namespace.
bool insideTestNamespace();
// Runs the current test again in a new user and network namespace with the loopback up; the inner run
// decides the test. environment: extra "NAME=value" entries for the inner run.
void runCurrentTestInNamespace(const QStringList& environment = {});

// The small disk of the full-disk tests: the current test runs again in a user and mount namespace of its
// own with a tmpfs of that size ("1m") mounted on a new folder; the inner run decides the test (a missing unshare or a
// refused namespace fails it under CI=true). Inside, smallDisk() is that folder, else "".
void runCurrentTestOnSmallDisk(const std::string& size);
std::string smallDisk();
// Fills the folder's file system with the file until no more than `left` bytes (rounded to its pages)
// remain free; false when it cannot.
bool fillDisk(const std::string& filler, uint64_t left);

// The program's poster queues each export message as a KovaEvent on the application object; this filter
// takes codes 17 to 22 off the queue as the application's dispatcher does, hands them to the controller
// and keeps every one as (code, step, value).
class ExportMessageReceiver : public QObject {
public:
    using Message = std::tuple<int32_t, int32_t, int32_t>;
    ExportMessageReceiver();
    ~ExportMessageReceiver() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool saw(int32_t code, int32_t step) const;
    // The steps in the order they were started (messages 17, the run step left out).
    std::vector<int32_t> startedSteps() const;

    CtrlExport* controller = nullptr;
    std::function<void(const Message&)> beforeDelivery;
    std::vector<Message> messages;
};

// A session logged in to the recording-server stand-in, whose script answers the recorded-picture
// requests, and the program's request service, client engine, media service and export client over it.
// Declared before what uses its export client; torn down in the order the program does.
class RecordingSite {
public:
    RecordingSite();
    ~RecordingSite();
    RecordingSite(const RecordingSite&) = delete;
    RecordingSite& operator=(const RecordingSite&) = delete;

    // Logs in as server serverId with the cameras (the script's frames set before), waits for its settings
    // and device list, then builds the request service, engine, media service and export client.
    ::testing::AssertionResult start(uint64_t serverId, const std::string& sessionId,
                                     const std::vector<vexor::test::RecordingServerLink::Camera>& cameras,
                                     int engineThreads = 2);

    vexor::test::PostRecorder posts;  // before the session's threads start
    vexor::test::NvRecordingServer server;
    vexor::test::RecordingServerLink link{server};
    vexor::test::RecordingScript script{server};
    std::unique_ptr<vms_common::kova_core_client::TKovaServerList> servers;
    vms_common::kova_core_client::TKovaServer* session = nullptr;  // Owned by the list.
    std::unique_ptr<vms_common::kova_core_client::RemoteServersRequestService> requests;
    std::unique_ptr<vms_common::kova_core_client::ClientEngine> engine;
    std::shared_ptr<vms_common::kova_core_client::ClientMediaService> media;
    std::unique_ptr<vms_common::kova_core_client::StorageExportClient> exports;
};

// The recording both cameras of the video export's end-to-end tests have: 50 H.264 frames of 320 x 240,
// 40 ms apart, an intra frame every tenth, from noon of a day in the past.
constexpr uint64_t kVideoRoadServer = 41;
constexpr int32_t kVideoRoadOpen = 1;
constexpr int32_t kVideoRoadMasked = 2;
constexpr int kVideoRoadFrames = 50;
constexpr int kVideoRoadWidth = 320;
constexpr int kVideoRoadHeight = 240;
constexpr double kVideoRoadBase = 46300.5;
double videoRoadTime(int frame);
// The range the export is asked for: a second before the first frame to a second after the last.
double videoRoadRangeStart();
double videoRoadRangeEnd();
// The clip (made once per process by ffmpeg); "" when ffmpeg failed.
std::string videoRoadClip(const std::string& ffmpeg);
// The masked camera's settings: masking on, one region over the picture's lower left quarter.
std::string videoRoadMaskText();
// Whether a picture point lies inside that region.
bool insideVideoRoadMask(int x, int y);

// The folders of an export bundle.
struct VideoRoadBundle {
    std::string folder;  // ends with "/"
    std::string store;  // ".../Data/Export_<stamp>/Store/"
    std::string settings;  // ".../Data/Export_<stamp>/Settings/"
    static VideoRoadBundle of(const std::string& folder, const std::string& stamp);
    // "Settings/Devices/<nnn>.Device/" of the device's running number.
    std::string deviceFolder(int number) const;
};

// A device store's "Video" records as the player reads them.
struct VideoRoadStore {
    std::vector<double> times;
    int blurRequired = 0;  // records marked as needing their privacy mask
};
VideoRoadStore readVideoRoadStore(const std::string& storeFolder, int32_t deviceId);

}  // namespace export_test

#define VEXOR_EXPORT_RUN_ON_SMALL_DISK(size)                                                                           \
    if (::export_test::smallDisk().empty()) {                                                                          \
        ::export_test::runCurrentTestOnSmallDisk(size);                                                                \
        return;                                                                                                        \
    }

#define VEXOR_EXPORT_RUN_INSIDE_NAMESPACE(...)                                                                         \
    if (!::export_test::insideTestNamespace()) {                                                                       \
        ::export_test::runCurrentTestInNamespace(__VA_ARGS__);                                                         \
        return;                                                                                                        \
    }
