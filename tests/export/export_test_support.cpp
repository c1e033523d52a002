#include "tests/export/export_test_support.h"

#include "client/app/app_events.h"
#include "client/export/controller/export_controller.h"
#include "common/base/text/text_conversions.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/storage_block_reader.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/media_service/storage_export_client.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/threads/sanitizer_hand_over.h"
#include "tests/screen_walk/screen_walk.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/server_link/client_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace export_test {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "export_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        auto* created = new QApplication(argc, argv);
        // The faces the program loads at start-up (client/app): Debian's Tahoma-compatible face of fonts-wine
        // for the style sheet's "Tahoma".
        const int tahoma = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"));
        const QStringList families = tahoma >= 0 ? QFontDatabase::applicationFontFamilies(tahoma) : QStringList();
        if (!families.isEmpty() && families.front() != QLatin1String("Tahoma")) {
            QFont::insertSubstitution(QStringLiteral("Tahoma"), families.front());
        }
        QFile sheet(QStringLiteral(":kova.css"));
        if (sheet.open(QIODevice::ReadOnly)) {
            created->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        }
        return created;
    }();
    return *application;
}

bool showAndWait(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window, 20000)) {
        return false;
    }
    // The first paint after the exposure.
    window.repaint();
    QCoreApplication::processEvents();
    return true;
}

QImage windowPixels(QWidget& widget)
{
    QCoreApplication::processEvents();
    QImage picture = widgets_test::grabWindowPixels(widget);
    picture.setDevicePixelRatio(widget.devicePixelRatioF());
    return picture;
}

namespace {

QRect exportDeviceRect(const QImage& picture, const QRect& logical)
{
    const double ratio = picture.devicePixelRatio();
    return QRect(static_cast<int>(std::lround(logical.x() * ratio)), static_cast<int>(std::lround(logical.y() * ratio)),
                 static_cast<int>(std::lround(logical.width() * ratio)),
                 static_cast<int>(std::lround(logical.height() * ratio)))
        .intersected(picture.rect());
}

}  // namespace

int pixelsNear(const QImage& picture, const QRect& logical, const QColor& color, int tolerance)
{
    const QRect device = exportDeviceRect(picture, logical);
    int near = 0;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) <= tolerance &&
                std::abs(pixel.green() - color.green()) <= tolerance &&
                std::abs(pixel.blue() - color.blue()) <= tolerance) {
                ++near;
            }
        }
    }
    return near;
}

QColor colorAt(const QImage& picture, QPoint logical)
{
    const double ratio = picture.devicePixelRatio();
    return picture.pixelColor(static_cast<int>(std::lround(logical.x() * ratio)),
                              static_cast<int>(std::lround(logical.y() * ratio)));
}

QRect areaIn(const QWidget& pictured, const QWidget& widget)
{
    return QRect(widget.mapTo(&pictured, QPoint(0, 0)), widget.size());
}

std::string saveScreenshot(const QImage& picture, const std::string& name)
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder = QString::fromUtf8(binary != nullptr ? binary : ".") + QStringLiteral("/screenshots/export");
    if (!QDir().mkpath(folder)) {
        return std::string();
    }
    const QString suffix = picture.devicePixelRatio() > 1.5 ? QStringLiteral("_x2") : QString();
    const QString file = folder + QLatin1Char('/') + QString::fromStdString(name) + suffix + QStringLiteral(".png");
    // What a person reads on the screen beside its picture: every caption, its text's width and its rectangle.
    vexor::test::walkShownWindows("export/" + name + suffix.toStdString());
    return picture.save(file) ? file.toStdString() : std::string();
}

bool insideTestNamespace()
{
    const char* inside = std::getenv("VEXOR_TEST_IN_NETNS");
    return inside != nullptr && std::string(inside) == "1";
}

void runCurrentTestInNamespace(const QStringList& environment)
{
    const std::string unshare = vexor::test::findProgram("unshare");
    const std::string ip = vexor::test::findProgram("ip");
    if (unshare.empty() || ip.empty()) {
        if (vexor::test::runningInCi()) {
            FAIL() << "unshare and ip are needed";
        }
        GTEST_SKIP() << "unshare or ip is not installed";
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    QProcess run;
    QProcessEnvironment inner = QProcessEnvironment::systemEnvironment();
    inner.insert(QStringLiteral("VEXOR_TEST_IN_NETNS"), QStringLiteral("1"));
    for (const QString& entry : environment) {
        const int equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0) {
            inner.insert(entry.left(equals), entry.mid(equals + 1));
        }
    }
    run.setProcessEnvironment(inner);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QString::fromStdString(unshare),
              {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("\"$1\" link set lo up && shift && exec \"$@\""), QStringLiteral("sh"),
               QString::fromStdString(ip), QCoreApplication::applicationFilePath(), filter});
    const bool finished = run.waitForFinished(240000);
    const QString output = QString::fromLocal8Bit(run.readAll());
    if (!finished) {
        run.kill();
        run.waitForFinished(20000);
        FAIL() << "the run in the namespace did not end:\n" << output.toStdString();
    }
    // The program never started its test: the namespace could not be made.
    if (run.exitCode() != 0 && !output.contains(QStringLiteral("[ RUN      ]"))) {
        if (vexor::test::runningInCi()) {
            FAIL() << "no network namespace:\n" << output.toStdString();
        }
        GTEST_SKIP() << "no network namespace: " << output.toStdString();
    }
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}

std::string smallDisk()
{
    const char* folder = std::getenv("VEXOR_EXPORT_SMALL_DISK");
    return folder != nullptr ? std::string(folder) : std::string();
}

void runCurrentTestOnSmallDisk(const std::string& size)
{
    const std::string unshare = vexor::test::findProgram("unshare");
    if (unshare.empty()) {
        if (vexor::test::runningInCi()) {
            FAIL() << "unshare is needed for the full-disk tests";
        }
        GTEST_SKIP() << "unshare is not installed";
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    vexor::test::TempDir mountPoint;
    QProcess run;
    QProcessEnvironment inner = QProcessEnvironment::systemEnvironment();
    inner.insert(QStringLiteral("VEXOR_EXPORT_SMALL_DISK"), QString::fromStdString(mountPoint.path()));
    run.setProcessEnvironment(inner);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QString::fromStdString(unshare),
              {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("mount -t tmpfs -o \"size=$1\" tmpfs \"$2\" && shift 2 && exec \"$@\""),
               QStringLiteral("sh"), QString::fromStdString(size), QString::fromStdString(mountPoint.path()),
               QCoreApplication::applicationFilePath(), filter});
    const bool finished = run.waitForFinished(240000);
    const QString output = QString::fromLocal8Bit(run.readAll());
    if (!finished) {
        run.kill();
        run.waitForFinished(20000);
        FAIL() << "the run on the small disk did not end:\n" << output.toStdString();
    }
    if (!output.contains(QStringLiteral("[ RUN      ]"))) {
        if (vexor::test::runningInCi()) {
            FAIL() << "no mount namespace with a tmpfs:\n" << output.toStdString();
        }
        GTEST_SKIP() << "no mount namespace with a tmpfs: " << output.toStdString();
    }
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}

bool fillDisk(const std::string& filler, uint64_t left)
{
    QFile file(QString::fromStdString(filler));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray block(65536, 'f');
    // Until the disk refuses more (a short or failed write).
    while (file.write(block) == block.size() && file.flush()) {}
    file.close();
    const qint64 full = QFileInfo(file).size();
    return full > static_cast<qint64>(left) &&
           QFile::resize(QString::fromStdString(filler), full - static_cast<qint64>(left));
}

void ExportUrlRecorder::open(const QUrl& url)
{
    urls.push_back(url);
}

ExportMessageReceiver::ExportMessageReceiver()
{
    QCoreApplication::instance()->installEventFilter(this);
}

ExportMessageReceiver::~ExportMessageReceiver()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool ExportMessageReceiver::eventFilter(QObject* watched, QEvent* event)
{
    // The poster announced the hand-over through Qt's queue (which the thread sanitizer cannot see); taken
    // before anything of the event is read, its type included, as the program's filter does.
    vms_common::threads::handOverAcquired(event);
    const int type = static_cast<int>(event->type());
    if (watched != QCoreApplication::instance() || type < kPostedEventTypeBase + 17 ||
        type > kPostedEventTypeBase + 22) {
        return false;
    }
    const auto* posted = static_cast<KovaEvent*>(event);
    const Message message{posted->code(), static_cast<int32_t>(posted->value1()),
                          static_cast<int32_t>(posted->value2())};
    messages.push_back(message);
    if (beforeDelivery) {
        beforeDelivery(message);
    }
    const auto [code, step, value] = message;
    if (controller != nullptr) {
        controller->run().onExportMessage(step, code, value);
    }
    return true;
}

bool ExportMessageReceiver::saw(int32_t code, int32_t step) const
{
    for (const auto& [c, s, v] : messages) {
        if (c == code && s == step) {
            return true;
        }
    }
    return false;
}

std::vector<int32_t> ExportMessageReceiver::startedSteps() const
{
    std::vector<int32_t> steps;
    for (const auto& [c, s, v] : messages) {
        if (c == 17 && s != 1) {
            steps.push_back(s);
        }
    }
    return steps;
}

RecordingSite::RecordingSite()
    : server(vexor::test::linkServerOptions()),
      servers(std::make_unique<vms_common::kova_core_client::TKovaServerList>(
          std::make_unique<vms_common::kova_core_client::ClientServerMessageHandler>()))
{
}

RecordingSite::~RecordingSite()
{
    exports.reset();
    media.reset();
    engine.reset();
    requests.reset();
    if (servers) {
        servers->StopAll();
    }
}

::testing::AssertionResult RecordingSite::start(uint64_t serverId, const std::string& sessionId,
                                                const std::vector<vexor::test::RecordingServerLink::Camera>& cameras,
                                                int engineThreads)
{
    namespace kcc = vms_common::kova_core_client;
    using namespace std::chrono_literals;
    link.state.uniqueId = std::to_string(serverId);
    link.state.managementAddress = "127.0.0.1";
    link.state.cameras = cameras;
    link.answerStartupRequests();
    std::unique_ptr<kcc::TKovaServer> owned = vexor::test::makeLinkSession(server);
    session = owned.get();
    session->SetUniqueId(sessionId);
    servers->AddServer(owned.release());
    if (!vexor::test::loginLinkSession(*session)) {
        return ::testing::AssertionFailure() << "no login";
    }
    session->Commands().SendStartupRequest(kcc::KovaServerCommands::StartupServerSettings);
    session->Commands().SendStartupRequest(kcc::KovaServerCommands::StartupDeviceList);
    // The settings (the session knows its server id), then the device list.
    if (!posts.waitFor(24) || !posts.waitFor(3)) {
        return ::testing::AssertionFailure() << "no settings or device list";
    }
    if (session->ServerId() != serverId) {
        return ::testing::AssertionFailure() << "server id " << session->ServerId();
    }
    // Pictures come back on the stream connection: it must have registered before the first request.
    if (!server.waitForPacket(0x20020001, 10s).has_value()) {
        return ::testing::AssertionFailure() << "no stream connection";
    }
    requests = std::make_unique<kcc::RemoteServersRequestService>(*servers);
    engine = std::make_unique<kcc::ClientEngine>(engineThreads);
    media = std::make_shared<kcc::ClientMediaService>(*engine, 0, *requests);
    exports = std::make_unique<kcc::StorageExportClient>(requests.get(), media);
    return ::testing::AssertionSuccess();
}

double videoRoadTime(int frame)
{
    return kVideoRoadBase + frame * 0.04 / 86400.0;
}

double videoRoadRangeStart()
{
    return kVideoRoadBase - 1.0 / 86400.0;
}

double videoRoadRangeEnd()
{
    return kVideoRoadBase + 3.0 / 86400.0;
}

std::string videoRoadClip(const std::string& ffmpeg)
{
    return vexor::test::media::ffmpegFile(ffmpeg, "video_road.h264",
                                          {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "50",
                                           "-c:v", "libx264", "-preset", "veryfast", "-g", "10", "-bf", "0", "-pix_fmt",
                                           "yuv420p", "-f", "h264"});
}

std::string videoRoadMaskText()
{
    // A 10000 x 10000 screen with y upwards: the lower left quarter.
    std::string text =
        "<?xml version=\"1.0\"?><PrivacyMask><enabled>true</enabled><howToBlur>color</howToBlur>"
        "<blurRadius>7</blurRadius><normalizedScreenSize><normalizedScreenWidth>10000</normalizedScreenWidth>"
        "<normalizedScreenHeight>10000</normalizedScreenHeight></normalizedScreenSize>"
        "<PrivacyMaskRegionList size=\"64\"><PrivacyMaskRegion><color>#FF8000</color><enabled>true</enabled>"
        "<RegionCoordinatesList>";
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5000, 0}, std::pair{5000, 5000}, std::pair{0, 5000}}) {
        text += "<RegionCoordinates><positionX>" + std::to_string(x) + "</positionX><positionY>" + std::to_string(y) +
                "</positionY></RegionCoordinates>";
    }
    return text + "</RegionCoordinatesList></PrivacyMaskRegion></PrivacyMaskRegionList></PrivacyMask>";
}

bool insideVideoRoadMask(int x, int y)
{
    return x < kVideoRoadWidth / 2 && y >= kVideoRoadHeight / 2;
}

VideoRoadBundle VideoRoadBundle::of(const std::string& folder, const std::string& stamp)
{
    VideoRoadBundle bundle;
    bundle.folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const std::string data = bundle.folder + "Data/Export_" + stamp + "/";
    bundle.store = data + "Store/";
    bundle.settings = data + "Settings/";
    return bundle;
}

std::string VideoRoadBundle::deviceFolder(int number) const
{
    return kova::format("%sDevices/%.3d.Device/", settings.c_str(), number);
}

VideoRoadStore readVideoRoadStore(const std::string& storeFolder, int32_t deviceId)
{
    VideoRoadStore read;
    vms_common::kova_storage::DeviceDataStorage storage;
    storage.setReadOnly(true);
    storage.addDirectory(storeFolder);
    storage.scanDirectories(false);
    storage.start(deviceId);
    vms_common::kova_storage::DeviceDataReaderCache cache;
    vms_common::kova_storage::DeviceDataFrameInfo info;
    vms_common::graphics::TVideoDataStream frame;
    double t = 0.0;
    while (storage.getDataAfterDateTime(cache, "Video", t, info, frame, 0.0, true) == 0) {
        t = info.current.value();
        read.times.push_back(t);
        read.blurRequired += frame.isBlurRequired() ? 1 : 0;
    }
    return read;
}

}  // namespace export_test
