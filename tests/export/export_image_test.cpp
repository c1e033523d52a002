// The export controller's still pictures: the image export of the selected panel with pictures arriving
// on other threads as the synchroniser hands them over (the nearest one selected, names from the picture's
// own device, the dialog filled on code 23), the PDF and JPEG files it writes, the privacy mask and its
// lifting, the fisheye view, and "No device or panel selected".
#include "client/app/app_events.h"
#include "client/app/qt_message_poster.h"
#include "client/export/controller/export_controller.h"
#include "client/export/image/image_export_dialog.h"
#include "client/export/pdf/pdf_export.h"
#include "client/widgets/pictures/custom_image.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "client/widgets/pictures/image_crop_selector.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/dewarp/fisheye_dewarp.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/dewarper_cache.h"
#include "common/media_engine/process_data_viewers.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/osm/osm_model.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/export/export_test_support.h"
#include "tests/widgets/widgets_test_support.h"
#include "ui_image_export_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace kcc = vms_common::kova_core_client;
namespace kc = vms_common::kova_core;
using vexor::test::TempDir;

// 2024-05-01 06:05:09 UTC, 08:05:09 in Berlin.
const double kImageCtrlTime = 45413.0 + (6 * 3600 + 5 * 60 + 9) / 86400.0;
// Times are counted in days, so this is one millisecond: an offset of 40 is 40 / 86400000 of a
// day, one frame step in these tests.
constexpr double kImageCtrlMs = 1.0 / 86400000.0;

// Code 23 as the application's dispatcher hands it over: both dialogs filled.
class ImageCtrlReceiver : public QObject {
public:
    // The filter sits on the application object itself, so that object must exist before the
    // receiver is constructed; the fixture's bases are constructed before its members.
    ImageCtrlReceiver() { QCoreApplication::instance()->installEventFilter(this); }
    ~ImageCtrlReceiver() override { QCoreApplication::instance()->removeEventFilter(this); }
    // Runs on the thread of the application object, which is why the counter needs no lock.
    // Returning true ends the event here; everything else is passed on with false, so ordinary
    // events of widgets and timers go their way.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != QCoreApplication::instance() || static_cast<int>(event->type()) != kPostedEventTypeBase + 23) {
            return false;
        }
        // Counted before the null check, so an event that arrives without a controller still shows
        // in the count.
        ++snapshots;
        if (controller != nullptr) {
            controller->updateImageExportDialog();
            controller->updateBookmarkDialog();
        }
        return true;
    }
    // Not owned. The fixture sets it in its constructor; until then events are swallowed without
    // filling a dialog.
    CtrlExport* controller = nullptr;
    // Number of code 23 events handled since construction, not of pictures handed over.
    int snapshots = 0;
};

// Storage side of the controller without a server: it keeps the add and remove calls as text in
// their order and answers the rest with zero, false or nothing. Tests compare the texts to see
// which device was registered and when it was let go.
class ImageCtrlStorage : public kcc::IStorageExport {
public:
    ImageCtrlStorage() : devices(true, true) {}
    void addExportDevices(const kcc::TDeviceSettingsList&, int32_t) override {}
    // The text is server, device, display type: server 7, device 1, type 14 gives "add 7 1 14".
    // Returning true reports the device as added.
    bool addExportDevice(uint64_t serverId, int32_t deviceId, int32_t displayType) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("add " + std::to_string(serverId) + " " + std::to_string(deviceId) + " " +
                        std::to_string(displayType));
        return true;
    }
    void removeExportDevices(int32_t displayType) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("remove " + std::to_string(displayType));
    }
    kcc::TDeviceSettingsList* getDeviceList() override { return &devices; }
    void requestExportDataSize(const kova::TDateTime&, const kova::TDateTime&) override {}
    void requestExportRange() override {}
    uint64_t getExportDataSize(uint64_t) override { return 0; }
    std::string getServerDescription(uint64_t serverId) override
    {
        // Server 7, the panel's own, gets a name that cannot be built from its number, so a dialog
        // showing "Recorder North" must have asked here with the right id.
        return serverId == 7 ? "Recorder North" : "Recorder " + std::to_string(serverId);
    }
    kova::TDateTime getExportRangeStart(uint64_t) override { return 0.0; }
    kova::TDateTime getExportRangeEnd(uint64_t) override { return 0.0; }
    void startExport(const kova::TDateTime&, const kova::TDateTime&) override {}
    void stopExport() override {}
    bool isServerExporting(uint64_t) override { return false; }
    bool isDeviceExporting(uint64_t, int32_t) override { return false; }
    kcc::DeviceRecordingInfo getDeviceRecordingInfo(uint64_t, int32_t) override { return {}; }

    kcc::TDeviceSettingsList devices;
    std::mutex mutex;
    std::vector<std::string> calls;
};

// Layout side of the controller: it notes each change of the dialog-open flag and reports a fixed
// panel view.
class ImageCtrlLayouts : public IExportLayoutCtrl {
public:
    const ryx::mvc::Model<OSMModel>& onScreenMessageStyles() const override { return styles; }
    std::string onScreenMessageText(const std::string&) const override { return {}; }
    void setExportDialogOpen(bool open) override { flags.push_back(open); }
    bool selectedPanelView(float& pan, float& tilt, float& zoom) const override
    {
        // Pan and zoom are constants and the tilt comes from the test, so a test can ask for a
        // tilt beyond what the dewarper allows. True says that the panel has a view to take over.
        pan = 10.0f;
        tilt = viewTilt;
        zoom = 20.0f;
        return true;
    }
    ryx::mvc::Model<OSMModel> styles;
    // One entry for each call, in order; an export that opens and closes the dialog once leaves
    // true, false.
    std::vector<bool> flags;
    float viewTilt = 0.0f;
};

// Log sink that keeps the operator's audit lines and drops the other levels, so a test can compare
// the audit text exactly without ordinary log output getting in between.
class ImageCtrlAudit : public vms_common::logger::ILogSink {
public:
    void debug(const std::string&) override {}
    void writeDebugChannel(const std::string&, const std::string&) override {}
    void normalDebug(const std::string&) override {}
    void info(const std::string&) override {}
    void warning(const std::string&) override {}
    void error(const std::string&) override {}
    void critical(const std::string&) override {}
    void user(const std::string& text) override
    {
        // The sink hangs on the process-wide logger and can be called from any thread that logs,
        // so writing the lines takes the lock.
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(text);
    }
    void flush() override {}
    std::mutex mutex;
    std::vector<std::string> lines;
};

// A decoded picture of the device as the synchroniser hands it over: a grey frame with a bright square.
std::unique_ptr<kcc::TProcessItemViewer> imageCtrlPicture(const std::shared_ptr<kc::TDeviceSettings>& device,
                                                          uint64_t serverId, double time, int width = 640,
                                                          int height = 360)
{
    // The picture carries what the controller matches and names it by: server, device settings and
    // frame time. The caller owns it.
    auto item = std::make_unique<kcc::TProcessItemViewer>();
    item->setServerId(serverId);
    item->setDeviceSnapshot(device);
    item->setFrameTime(kova::TDateTime(time));
    vms_common::graphics::RyxBitmap& bitmap = *item->bitmap();
    bitmap.setFormat(vms_common::graphics::BGR24);
    bitmap.resize(width, height, false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The square covers x and y from 100 to 199. In the default size (150,150) is bright
            // and (300,300) is grey; a picture of 64 x 48 has no square at all.
            const bool square = x >= 100 && x < 200 && y >= 100 && y < 200;
            bitmap.setPixel(x, y, square ? 240 : 90, square ? 240 : 90, square ? 240 : 90);
        }
    }
    return item;
}

// The colour at a point of an encoded picture.
QColor imageCtrlColourAt(const kc::TDatabaseImage& image, int x, int y)
{
    QImage decoded;
    decoded.loadFromData(reinterpret_cast<const uchar*>(image.jpegData().memory()),
                         static_cast<int>(image.jpegData().size()), "JPEG");
    // A picture that does not decode gives an invalid colour whose channels read 0, which is far
    // from each of the colours the tests look for, so the check fails instead of passing by
    // chance.
    return decoded.isNull() ? QColor() : decoded.pixelColor(x, y);
}

// Compares channel by channel, because JPEG does not give back exact values: with the default
// tolerance a grey of 100 still counts as 90, one of 103 does not.
bool imageCtrlNear(const QColor& colour, int r, int g, int b, int tolerance = 12)
{
    return std::abs(colour.red() - r) <= tolerance && std::abs(colour.green() - g) <= tolerance &&
           std::abs(colour.blue() - b) <= tolerance;
}

// Drives the real controller, report and dialog with recorders in place of storage, layouts,
// message boxes and playback. A test replaces runImageExportDialog with a function that acts as
// the operator, hands pictures over with deliver, lets code 23 run, and then looks at what
// exportImage left behind.
class ImageCtrlFixture : public ::testing::Test, public export_test::WithApp {
protected:
    ImageCtrlFixture()
        : zone("Europe/Berlin"), synchronizer(std::make_shared<kcc::TExportSynchronizer>()),
          audit(std::make_shared<ImageCtrlAudit>()), controller(&storage)
    {
        // The logger is shared by the whole process, so the sink added here has to be taken out
        // again in the destructor, or later tests would go on writing into it.
        vms_common::logger::Logger::instance().addSink(audit);
        // The poster and the receiver are in place before the controller starts, so a code 23 it
        // causes has a way to the dialog.
        setMessagePoster(&poster);
        receiver.controller = &controller;
        controller.setExportSynchronizer(synchronizer);
        controller.setLayoutController(&layouts);
        controller.setUserSettings(kcc::OperatorRights("[ExportPathSelection]\r\nx=1\r\n", "", 0), "op1");
        // The message boxes are replaced by lists: nothing waits for a click, and the tests can
        // compare the exact texts.
        controller.showWarningText = [this](const QString& text) { warnings.push_back(text.toStdString()); };
        controller.showInformation = [this](const QString& text) { informations.push_back(text.toStdString()); };
        // Failures go into the same list as the informations, so a test that expects one exact
        // information, or none, also fails when a save went wrong.
        controller.showFailure = [this](const QString& text) { informations.push_back(text.toStdString()); };
        controller.movePlayback = [this](const kova::TDateTime& time) { moves.push_back(time.value()); };
        controller.run().init();
        // The settings that travel with each picture. Their camera name differs from the panel's
        // "Gate 3 (panel)", so a result shows which of the two it was taken from.
        gate = std::make_shared<kc::TDeviceSettings>();
        gate->serverId = 7;
        gate->id->setValue(1);
        gate->CameraName->setText("Gate 3");
        viewer = std::make_shared<kcc::TDeviceViewer>(2);
        viewer->serverId = 7;
        viewer->setDeviceId(1);
        viewer->settings->CameraName->setText("Gate 3 (panel)");
        // Gives the panel a last picture time, which the export uses as the time to ask for; a
        // panel without one is refused.
        viewer->engine()->onFrameTime(kova::TDateTime(kImageCtrlTime));
        controller.setSelectedViewer(viewer);
        // Where the browse button of the dialog leads.
        controller.imageExportDialog().chooseFile = [this](QWidget*, const QString&, const QString&) {
            // The tests use the folder of this answer. The name x remains until a code 23 with a
            // selected picture puts the proposed name in its place.
            return QString::fromStdString(folder.path() + "/images/x.pdf");
        };
    }
    ~ImageCtrlFixture() override
    {
        // The poster goes first so that no new code 23 is queued, then the queued ones are
        // dropped. In the other order one could slip in between and reach the receiver of the next
        // test.
        setMessagePoster(nullptr);
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), kPostedEventTypeBase + 23);
        vms_common::logger::Logger::instance().removeSink(audit);
    }

    // Hands the pictures over on an engine thread of their own, in this order, and waits for it.
    void deliver(const std::vector<double>& offsetsMs, const std::shared_ptr<kc::TDeviceSettings>& device,
                 uint64_t serverId = 7)
    {
        // The report is called off the UI thread, as in the running program. The references
        // captured here stay valid because the thread is joined before the method returns.
        std::thread engine([&] {
            for (double offset : offsetsMs) {
                // Each picture is destroyed at the end of its round, so the controller has to take
                // what it needs from it during the call.
                auto item = imageCtrlPicture(device, serverId, kImageCtrlTime + offset * kImageCtrlMs);
                controller.reports().onExportImage(item.get());
            }
        });
        // After the join the report has seen the pictures, but the dialog has not: code 23 waits
        // in the queue until the test runs the event loop.
        engine.join();
    }
    // Lets code 23 reach the dialog.
    bool waitForSnapshots(int count)
    {
        // Waiting this way runs the event loop, which is what delivers code 23. The count runs
        // from the start of the test, and the result is false after 30 seconds.
        return QTest::qWaitFor([&] { return receiver.snapshots >= count; }, 30000);
    }
    Ui_foImageExportDlg& ui() { return *controller.imageExportDialog().form(); }

    // Declared first, so it is set before the other members are made and restored after they are
    // gone; the expected local times depend on it.
    widgets_test::ScopedTimeZone zone;
    TempDir folder;
    ImageCtrlStorage storage;
    ImageCtrlLayouts layouts;
    std::shared_ptr<kcc::TExportSynchronizer> synchronizer;
    std::shared_ptr<ImageCtrlAudit> audit;
    QtMessagePoster poster;
    ImageCtrlReceiver receiver;
    // Declared after the storage, layouts, poster and receiver, and so destroyed before them; it
    // holds plain pointers to the storage and the layouts.
    CtrlExport controller;
    std::shared_ptr<kc::TDeviceSettings> gate;
    std::shared_ptr<kcc::TDeviceViewer> viewer;
    std::vector<std::string> warnings;
    std::vector<std::string> informations;
    std::vector<double> moves;
};

TEST_F(ImageCtrlFixture, SnapshotSelectsTheNearestAndFillsTheDialog)
{
    bool ran = false;
    // Stands in for the modal dialog and runs inside exportImage. The result is the operator's
    // answer: true for Save, false for closing without saving.
    controller.runImageExportDialog = [&] {
        ran = true;
        ui().btChangeFilename->click();
        // After, a tie before it, then the one at the time, and one further before (the request's 2 and 1
        // arrive in any order), then a repeated time.
        deliver({40, -40, 0, -80, 40}, gate);
        EXPECT_TRUE(waitForSnapshots(1));
        TPdfExport& report = controller.reports().pictures();
        // Five pictures were handed over and four are kept: the second one at +40 ms has a time
        // that is already there.
        EXPECT_EQ(report.imageCount(), 4u);
        // The selection moves while pictures arrive: +40 is taken first, -40 is no nearer, 0 is
        // nearer and takes over, -80 is further away. One picture stays selected.
        EXPECT_EQ(report.selectedCount(), 1u);
        TPdfExportImage* selected = report.selectedImage();
        EXPECT_NE(selected, nullptr);
        if (selected != nullptr) {
            EXPECT_NEAR(selected->dateTime.value(), kImageCtrlTime, kImageCtrlMs / 10);
            // Names of the picture's own device and server.
            EXPECT_EQ(selected->cameraName, "Gate 3");
            EXPECT_EQ(selected->serverName, "Recorder North");
            EXPECT_EQ(selected->width, 640);
        }
        // The last code 23 handled shows the selected one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ui().edFileName->text() == "Gate 3_20240501_080509.pdf"; }, 30000));
        // 06:05:09 UTC is 08:05:09 in Berlin summer time, and the name uses the local time.
        EXPECT_EQ(ui().edFileName->text().toStdString(), "Gate 3_20240501_080509.pdf");
        EXPECT_EQ(ui().laCameraNameValue->text(), "Gate 3");
        EXPECT_EQ(ui().laServerNameValue->text(), "Recorder North");
        EXPECT_EQ(ui().laOperatorValue->text(), "op1");
        ui().meComments->setPlainText(QString::fromUtf8("Tor offen\nzweite Zeile"));
        return true;
    };
    controller.exportImage();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(warnings.empty());
    // Playback is moved once, to exactly the time the export asked for.
    EXPECT_EQ(moves, std::vector<double>{kImageCtrlTime});
    // The display type is cleared before the panel's device is added and cleared again at the end,
    // so the export neither starts with an old device nor leaves one registered.
    EXPECT_EQ(storage.calls.front(), "remove 14");
    EXPECT_EQ(storage.calls[1], "add 7 1 14");
    EXPECT_EQ(storage.calls.back(), "remove 14");
    EXPECT_EQ(layouts.flags, (std::vector<bool>{true, false}));

    const std::string pdf = folder.path() + "/images/Gate 3_20240501_080509.pdf";
    QFile file(QString::fromStdString(pdf));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf;
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    // Save says where the picture went.
    EXPECT_EQ(informations, std::vector<std::string>{"The picture was saved to " + pdf});
    // Closing the export empties the report, so the next opening starts without old pictures.
    EXPECT_EQ(controller.reports().pictures().imageCount(), 0u);
    {
        // The block ends the lock before the next pictures are delivered. Were it still held, an
        // engine thread writing an audit line would wait for it while this thread waits in join.
        std::lock_guard<std::mutex> lock(audit->mutex);
        ASSERT_EQ(audit->lines.size(), 1u);
        // The audit line names the device as the panel does, not as the picture does, and gives
        // the local time.
        EXPECT_EQ(audit->lines[0],
                  "op1;ImageExport;Operator;Live;DeviceName=Gate 3 (panel),DateTime=2024-05-01 08:05:09");
    }
    const std::string pdfimages = vexor::test::findProgram("pdfimages");
    if (!pdfimages.empty()) {
        QProcess list;
        list.start(QString::fromStdString(pdfimages), {"-list", QString::fromStdString(pdf)});
        ASSERT_TRUE(list.waitForFinished(60000));
        // The list has two heading lines and then one line for each image, so three lines mean one
        // picture in the PDF.
        EXPECT_EQ(QString(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size(), 3);
    }
    // Pictures that come after the export belong to nobody.
    deliver({0}, gate);
    EXPECT_EQ(controller.reports().pictures().imageCount(), 0u);
}

TEST_F(ImageCtrlFixture, PanelWithoutPictureIsRefused)
{
    // Same server and device as the fixture's panel but no frame time, so the missing picture is
    // the reason for the refusal.
    auto fresh = std::make_shared<kcc::TDeviceViewer>(2);
    fresh->serverId = 7;
    fresh->setDeviceId(1);
    controller.setSelectedViewer(fresh);
    bool ran = false;
    controller.runImageExportDialog = [&] { return ran = true; };
    controller.exportImage();
    EXPECT_FALSE(ran);
    EXPECT_EQ(warnings, std::vector<std::string>{"No device or panel selected"});
    // A viewer of a kind no panel shows is refused the same way, and so is one that went.
    auto exportViewer = std::make_shared<kcc::TDeviceViewer>(13);
    // This viewer has a picture time, which leaves its kind, 13 instead of 2, as the reason it is
    // refused.
    exportViewer->engine()->onFrameTime(kova::TDateTime(kImageCtrlTime));
    controller.setSelectedViewer(exportViewer);
    controller.exportImage();
    controller.setSelectedViewer(std::make_shared<kcc::TDeviceViewer>(2));
    controller.exportImage();
    EXPECT_EQ(warnings.size(), 3u);
    EXPECT_FALSE(ran);
    // The refusal comes before the storage is touched: no device is added, and there is none to
    // remove.
    EXPECT_TRUE(storage.calls.empty());
}

TEST_F(ImageCtrlFixture, PicturesOfAnotherDeviceOrServerAreNotTaken)
{
    controller.runImageExportDialog = [&] {
        auto other = std::make_shared<kc::TDeviceSettings>();
        other->id->setValue(2);
        // Right server, wrong device; the next delivery is the reverse, device 1 on server 8. Both
        // parts of the key have to match.
        deliver({0}, other);
        deliver({10}, gate, 8);
        EXPECT_EQ(controller.reports().pictures().imageCount(), 0u);
        return false;
    };
    controller.exportImage();
    EXPECT_EQ(receiver.snapshots, 0);
}

// The JPEG file of the selected picture: cropped in the dialog at half size, at the quality asked for.
TEST_F(ImageCtrlFixture, JpegCropAndQualityAsAsked)
{
    VEXOR_REQUIRE_PROGRAM(djpeg, "djpeg");
    struct JpegCase {
        int quality;
        bool crop;
        int width;
        int height;
        int firstQuantiser;  // of the luminance table: 1 at quality 100, the maximum 255 at quality 1
    };
    const JpegCase cases[] = {{100, true, 200, 100, 1}, {1, false, 640, 360, 255}};
    for (const JpegCase& c : cases) {
        SCOPED_TRACE(c.quality);
        controller.runImageExportDialog = [&] {
            ui().btChangeFilename->click();
            ui().cbExportType->setCurrentIndex(1);
            ui().hsQuality->setValue(c.quality);
            deliver({0}, gate);
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return ui().edFileName->text() == "Gate 3_20240501_080509.jpeg"; }, 30000));
            QCustomImage* label = controller.imageExportDialog().preview().label();
            // At 322 x 182 the 640 x 360 picture is shown at half size, 320 x 180, with two pixels
            // to spare each way. The image is set again afterwards so that it is scaled to this
            // size.
            label->setFixedSize(322, 182);
            controller.imageExportDialog().setImage(*controller.reports().pictures().selectedImage()->image);
            // The button is a toggle and the dialog is the same in both cases, so it is clicked
            // just when its state differs from the one wanted.
            if (ui().pbCropImage->isChecked() != c.crop) {
                ui().pbCropImage->click();
            }
            if (c.crop) {
                // A QRect made from two points includes both corners: x 10 to 109 and y 20 to 69
                // are 100 x 50. Doubled to picture pixels that is 200 x 100 at (20,40).
                controller.imageExportDialog().cropSelector()->cropRect = QRect(QPoint(10, 20), QPoint(109, 69));
                EXPECT_EQ(controller.imageExportDialog().cropRect(), QRect(20, 40, 200, 100));
            }
            return true;
        };
        controller.exportImage();
        const std::string jpeg = folder.path() + "/images/Gate 3_20240501_080509.jpeg";
        QProcess decode;
        decode.start(QString::fromStdString(djpeg), {"-pnm", QString::fromStdString(jpeg)});
        ASSERT_TRUE(decode.waitForFinished(60000));
        ASSERT_EQ(decode.exitCode(), 0);
        const QList<QByteArray> header = decode.readAllStandardOutput().split('\n');
        ASSERT_GE(header.size(), 2);
        // P6 is the colour form of the output; the size stands on the line after it, and the
        // pixels that follow are not looked at.
        EXPECT_EQ(header[0], "P6");
        EXPECT_EQ(header[1].toStdString(), std::to_string(c.width) + " " + std::to_string(c.height));
        // The first quantisation table's first value, after its DQT marker.
        QFile file(QString::fromStdString(jpeg));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const int dqt = bytes.indexOf(QByteArray("\xFF\xDB", 2));
        ASSERT_GE(dqt, 0);
        // The marker takes two bytes, the length two and the table's precision and number one, so
        // the first value is five bytes after the start of the marker.
        EXPECT_EQ(static_cast<unsigned char>(bytes[dqt + 5]), c.firstQuantiser);
        // Both cases write the same file name; without this the second could read the file of the
        // first.
        QFile::remove(QString::fromStdString(jpeg));
    }
}

// A JPEG export whose picture never came writes no file and says so, even right after an export of
// another picture (whose pixels must not be saved for this one).
TEST_F(ImageCtrlFixture, JpegWithoutThisRequestsPictureWritesNothing)
{
    const std::string jpeg = folder.path() + "/images/x.jpeg";
    controller.runImageExportDialog = [&] {
        ui().btChangeFilename->click();
        ui().cbExportType->setCurrentIndex(1);
        // The event loop is not run before the dialog closes, so the proposed name never arrives
        // and the file keeps the browsed name, x.jpeg.
        deliver({0}, gate);
        return true;
    };
    controller.exportImage();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(jpeg)));
    // Removed so that a file found after the second export could only have been written by it.
    QFile::remove(QString::fromStdString(jpeg));
    controller.runImageExportDialog = [&] {
        ui().btChangeFilename->click();
        return true;
    };
    controller.exportImage();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(jpeg)));
    // The operator pressed Save: told that nothing could be saved, not left to look for a file.
    EXPECT_EQ(warnings, std::vector<std::string>{"No picture came from the camera; nothing was saved"});
    EXPECT_EQ(informations, std::vector<std::string>{"The picture was saved to " + jpeg});
}

TEST_F(ImageCtrlFixture, PrivacyMaskBlursItsRegionUnlessLifted)
{
    // An opaque fill over (20,20)-(80,80) of the 640 x 360 picture.
    const std::string mask =
        "<blur><frame HowToBlur=\"color\" blurRadius=\"0\"><svg viewBox=\"0 0 640 360\">"
        "<polygon points=\"20,20 80,20 80,80 20,80\" style=\"fill:rgb(0,0,255)\" stroke=\"rgb(0,0,255)\"/>"
        "</svg></frame></blur>";
    // The mask fills with pure blue, a colour the picture does not contain, so a single point
    // inside it tells whether it was applied. The viewBox equals the picture's size, so its
    // coordinates are picture pixels.
    struct MaskCase {
        const char* rights;
        bool lift;
        bool blurred;
    };
    const MaskCase cases[] = {
        {"", false, true},
        {"", true, true},  // ticked without the right: still blurred
        {"[LiftPrivacyMask]\r\nx=1\r\n", false, true},
        {"[LiftPrivacyMask]\r\nx=1\r\n", true, false},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(std::string(c.rights) + (c.lift ? " lift" : ""));
        controller.setUserSettings(kcc::OperatorRights(c.rights, "", 0), "op1");
        controller.runImageExportDialog = [&] {
            if (c.lift) {
                ui().cbLiftPrivacyMask->setChecked(true);
                // Asked again after the tick, so the picture handed over below answers a request
                // made with the box ticked.
                controller.requestSnapshot();
            }
            std::thread engine([&] {
                auto item = imageCtrlPicture(gate, 7, kImageCtrlTime);
                auto blur = std::make_shared<kcc::BlurProcessDataViewer>();
                blur->setText(mask);
                // The mask travels with the picture as process data; the report decides while
                // taking the picture whether to draw it.
                item->addProcessData(blur);
                controller.reports().onExportImage(item.get());
            });
            engine.join();
            TPdfExportImage* selected = controller.reports().pictures().selectedImage();
            EXPECT_NE(selected, nullptr);
            if (selected != nullptr) {
                const QColor inside = imageCtrlColourAt(*selected->image, 50, 50);
                // Blue has the wider tolerance of 40 because JPEG changes strong colours more. The
                // next check is the opposite one, so a half-covered point, neither blue nor grey,
                // fails one of them.
                EXPECT_EQ(imageCtrlNear(inside, 0, 0, 255, 40), c.blurred) << inside.name().toStdString();
                EXPECT_EQ(imageCtrlNear(inside, 90, 90, 90), !c.blurred) << inside.name().toStdString();
                EXPECT_TRUE(imageCtrlNear(imageCtrlColourAt(*selected->image, 150, 150), 240, 240, 240));
                EXPECT_TRUE(imageCtrlNear(imageCtrlColourAt(*selected->image, 300, 300), 90, 90, 90));
            }
            // The dialog is used again by the next case, which must start with the box clear.
            ui().cbLiftPrivacyMask->setChecked(false);
            return false;
        };
        controller.exportImage();
    }
}

TEST_F(ImageCtrlFixture, WallFisheyeGivesTheDewarpedSizeWithTheTiltClamped)
{
    // Set on the settings that travel with the picture, not on the panel's.
    gate->DewarpingEnabled->setBool(true);
    gate->DewarpingAlgorithm->setText("Ryx");
    gate->DewarpingLocation->setText("Wall");
    layouts.viewTilt = 500.0f;
    controller.runImageExportDialog = [&] {
        deliver({0}, gate);
        TPdfExportImage* selected = controller.reports().pictures().selectedImage();
        EXPECT_NE(selected, nullptr);
        if (selected != nullptr) {
            // The size is that of the dewarped view, not the 640 x 360 of the picture handed over.
            EXPECT_EQ(selected->width, 1280);
            EXPECT_EQ(selected->height, 1024);
            QImage decoded;
            decoded.loadFromData(reinterpret_cast<const uchar*>(selected->image->jpegData().memory()),
                                 static_cast<int>(selected->image->jpegData().size()), "JPEG");
            EXPECT_EQ(decoded.size(), QSize(1280, 1024));
        }
        vms_common::fish_eye::FisheyeDewarp* dewarper = nullptr;
        for (const kcc::DewarperCacheEntry& entry : controller.reports().dewarpCache().entries()) {
            if (entry.serverId == 7 && entry.deviceId == 1 && entry.algorithm == "Ryx" && entry.width == 1280 &&
                entry.height == 1024 && entry.dewarpType == "Standard") {
                // Still owned by the cache, so it is used here while the entry is in place.
                dewarper = entry.dewarper.get();
            }
        }
        EXPECT_NE(dewarper, nullptr);
        if (dewarper != nullptr) {
            float minimum = 0.0f;
            float maximum = 0.0f;
            dewarper->tiltRange(1280, 1024, minimum, maximum);
            EXPECT_LT(maximum, 500.0f);
            // The view asked for a tilt of 500; the dewarper holds the upper end of its range for
            // this size. The pan of 10 below goes through unchanged.
            EXPECT_FLOAT_EQ(dewarper->tilt, maximum);
            EXPECT_EQ(dewarper->location, vms_common::fish_eye::DewarpWall);
            EXPECT_FLOAT_EQ(dewarper->pan, 10.0f);
        }
        return false;
    };
    controller.exportImage();
}

TEST_F(ImageCtrlFixture, SaveAndOpenOpensTheWrittenFile)
{
    export_test::ExportUrlRecorder opener;
    // The handler receives file addresses instead of the desktop. It is taken off again while
    // opener still exists, since it is a local object.
    QDesktopServices::setUrlHandler("file", &opener, "open");
    controller.runImageExportDialog = [&] {
        ui().btChangeFilename->click();
        deliver({0}, gate);
        EXPECT_TRUE(waitForSnapshots(1));
        // Without this wait the dialog would still hold the browsed name and the file would be
        // written as x.pdf.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ui().edFileName->text() == "Gate 3_20240501_080509.pdf"; }, 30000));
        controller.imageExportDialog().openAfterSave = true;
        return true;
    };
    controller.exportImage();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(opener.urls.size(), 1u);
    const QString path = QString::fromStdString(folder.path() + "/images/Gate 3_20240501_080509.pdf");
    EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(path));
    EXPECT_TRUE(QFile::exists(path));
    // The opened file is what the operator sees; no box stands in front of it.
    EXPECT_TRUE(informations.empty());
    EXPECT_TRUE(warnings.empty());
}

// Pictures keep arriving on an engine thread while the UI thread opens and closes the dialog again and
// again; each opening is filled by a picture of its own request.
TEST_F(ImageCtrlFixture, PicturesWhileTheDialogOpensAndCloses)
{
    std::atomic<bool> stop{false};
    std::atomic<int> offered{0};
    std::thread engine([&] {
        for (int i = 0; !stop.load(); ++i) {
            // The offsets run from -120 to +120 ms in steps of 40 and then repeat, so every
            // seventh picture lies exactly at the panel's time and the selection keeps being
            // tested against nearer and repeated ones.
            auto item = imageCtrlPicture(gate, 7, kImageCtrlTime + (i % 7 - 3) * 40 * kImageCtrlMs, 64, 48);
            // Also called while no dialog is open, between two openings; such pictures must not be
            // kept.
            controller.reports().onExportImage(item.get());
            ++offered;
            std::this_thread::yield();
        }
    });
    int opened = 0;
    for (int run = 0; run < 6; ++run) {
        controller.runImageExportDialog = [&] {
            ++opened;
            // reset emptied the dialog; this request's pictures fill it again (a code 23 of the previous
            // opening may still come first and find nothing selected yet).
            EXPECT_TRUE(QTest::qWaitFor([&] { return ui().laCameraNameValue->text() == "Gate 3"; }, 30000));
            // Read while pictures are still arriving: changing the selection must not let two
            // selected pictures be seen.
            EXPECT_LE(controller.reports().pictures().selectedCount(), 1u);
            return false;
        };
        controller.exportImage();
    }
    // Set before the join, because the engine's loop has no other end.
    stop = true;
    engine.join();
    EXPECT_EQ(opened, 6);
    EXPECT_GT(offered.load(), 0);
}

TEST(ImageCtrlNames, ProposedFileNameDropsOnlyTheNineCharacters)
{
    kova::TDateTime local;
    local.encodeDateTime(2024, 5, 1, 8, 5, 9, 0);
    EXPECT_EQ(CtrlExport::imageFileName("Gate 3", local), "Gate 3_20240501_080509.pdf");
    // Slash, backslash, question mark, colon, star, both angle brackets, quote and bar are dropped
    // without a replacement; the space stays.
    EXPECT_EQ(CtrlExport::imageFileName("a/b\\c?d:e*f<g>h\"i|j k", local), "abcdefghij k_20240501_080509.pdf");
}

TEST(ImageCtrlCrop, CornersInclusiveAndClippedToThePicture)
{
    vms_common::graphics::RyxBitmap source;
    source.resize(40, 20, false);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Each pixel holds its own coordinates, so a copied pixel shows where it came from.
            // Both sides are below 256 and fit in a channel.
            source.setPixel(x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0);
        }
    }
    struct CropCase {
        QRect rectangle;
        bool made;
        QSize size;
        QPoint firstPixel;
    };
    const CropCase cases[] = {
        {QRect(QPoint(5, 3), QPoint(14, 8)), true, QSize(10, 6), QPoint(5, 3)},
        {QRect(30, 15, 50, 50), true, QSize(10, 5), QPoint(30, 15)},
        {QRect(-5, -5, 10, 10), true, QSize(5, 5), QPoint(0, 0)},
        {QRect(100, 100, 10, 10), false, QSize(), QPoint()},
    };
    // Traced: (5,3) to (14,8) is 10 x 6 with both corners counted. 50 x 50 from (30,15) is cut at
    // the edges 39 and 19 to 10 x 5. 10 x 10 from (-5,-5) keeps 0 to 4, so 5 x 5. The last lies
    // outside and gives no picture.
    for (const CropCase& c : cases) {
        vms_common::graphics::RyxBitmap target;
        ASSERT_EQ(cropBitmap(source, c.rectangle, target), c.made);
        if (!c.made) {
            EXPECT_EQ(target.width(), 0);
            continue;
        }
        EXPECT_EQ(QSize(target.width(), target.height()), c.size);
        EXPECT_EQ(target.pixel(0, 0), source.pixel(c.firstPixel.x(), c.firstPixel.y()));
        // Checking the last pixel as well as the first catches a copy that is shifted or one row
        // short: in the first case target (9,5) must be source (14,8).
        EXPECT_EQ(target.pixel(c.size.width() - 1, c.size.height() - 1),
                  source.pixel(c.firstPixel.x() + c.size.width() - 1, c.firstPixel.y() + c.size.height() - 1));
    }
}

}  // namespace
