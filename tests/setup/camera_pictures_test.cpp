// Preset thumbnails, the dewarping snapshot and the fisheye circle detection of the camera page: which
// picture is asked for, which stored one is shown, and where a detected circle lands on an ffmpeg disc.
#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/setup/camera/camera_still_pictures.h"
#include "client/setup/camera/dewarp_graphics_view.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/graphics/region_items.h"
#include "common/model/analytics/images/database_image.h"
#include "common/system/os/os_utilities.h"
#include "tests/setup/camera_setup_fakes.h"

#include <QAbstractItemModel>
#include <QGraphicsProxyWidget>
#include <QPainter>
#include <QSignalSpy>

#include <array>
#include <cmath>
#include <ostream>

namespace {

using namespace camera_setup_test;
using vms_common::kova_core::TDatabaseImage;
using vms_common::kova_core::TDatabaseImageList;

// Returns a raw pointer that the caller has to take over, as the tests do with a unique_ptr or by
// adding it to an image list. Width and height come from the arguments and are not read from the
// data, so the four default bytes are enough wherever the picture is not decoded.
TDatabaseImage* picturesPicture(int preset, int width, int height, int deviceId = 2,
                                const std::string& jpeg = std::string("\xFF\xD8\xFF\xD9", 4))
{
    auto* picture = new TDatabaseImage();
    // The preset number is the picture's id. 0 goes with a request for no preset, 1 and up with
    // the preset rows.
    picture->id = preset;
    picture->width = width;
    picture->height = height;
    picture->deviceId = deviceId;
    picture->setJpegData(jpeg.data(), static_cast<int32_t>(jpeg.size()));
    return picture;
}

// A JPEG written by ffmpeg: a bright disc (radius r at cx, cy) on black, or all black with r 0.
std::string picturesFfmpegDisc(const std::string& ffmpeg, const vexor::test::TempDir& dir, int width, int height,
                               int cx, int cy, int r)
{
    // Each call writes the same file name and -y overwrites it. The bytes are read back before
    // returning, so an earlier result stays valid.
    const std::string path = dir.file("disc.jpg");
    // A pixel nearer to the centre than r gets luma 220, any other 16. A distance is never below
    // 0, so r 0 makes the test false everywhere and the picture stays dark.
    const std::string luma = "if(lt(hypot(X-" + std::to_string(cx) + "\\,Y-" + std::to_string(cy) + ")\\," +
                             std::to_string(r) + ")\\,220\\,16)";
    // The source colour only sets the picture size: geq recomputes each pixel, with both chroma
    // planes at the neutral 128, so the result is grey. One frame is written.
    const int status = kova::executeProcessAndWait(
        ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                 "color=c=black:s=" + std::to_string(width) + "x" + std::to_string(height) + ":d=1", "-vf",
                 "format=yuvj444p,geq=lum='" + luma + "':cb=128:cr=128", "-frames:v", "1", path});
    // A failed ffmpeg run gives an empty string. Callers assert that the result is not empty
    // before they use it, so the failure shows there and not as a missing circle.
    return status == 0 ? vexor::test::readFile(path) : std::string();
}

class CameraPictures : public CameraCtrlFixture {};

TEST_F(CameraPictures, ThePtzTabAsksForThePictureOfItsPresetRowAtTheFrameSize)
{
    start({makeCamera(2, "Gate", "10.0.0.2")}, 2);
    // Showing the camera in start already asks for a picture. Without this the count of 1 below
    // would include that request.
    pictureRequests.clear();
    detail.tab = 3;
    // Rows count from 0 and the request carries row + 1, so row 2 is asked for as preset 3.
    detail.presetRow = 2;
    detail.frameSize = {352, 198};
    // The tab change alone must send the request. Tab and row are set on the view beforehand
    // because the controller reads them while handling the change.
    ctrl->tabChanged(3);
    ASSERT_EQ(pictureRequests.size(), 1u);
    const SentPacket& request = pictureRequests[0];
    EXPECT_EQ(request.command, 0x400300E6u);
    // The whole list is compared, so an added, missing or reordered field fails here even if the
    // values are right.
    EXPECT_EQ(request.fieldIds, (std::vector<uint32_t>{0x110003, 0x40010029, 0x401100F2, 0x401100F3}));
    EXPECT_EQ(request.ints.at(0x110003), 2);
    EXPECT_EQ(request.ints.at(0x40010029), 3);
    EXPECT_EQ(request.ints.at(0x401100F2), 352);
    EXPECT_EQ(request.ints.at(0x401100F3), 198);
    // Without a selected row the same sum gives -1 + 1 = 0, the request without a preset.
    detail.presetRow = -1;
    ctrl->requestThumbnail();
    EXPECT_EQ(pictureRequests.back().ints.at(0x40010029), 0);
    // Row 2 is still selected, but outside the PTZ tab it does not count and the request carries 0
    // again.
    detail.tab = 0;
    detail.presetRow = 2;
    ctrl->requestThumbnail();
    EXPECT_EQ(pictureRequests.back().ints.at(0x40010029), 0);
}

TEST_F(CameraPictures, AStoredPictureOfTheKeyShowsWithoutARequestAndAResizeAsksAgain)
{
    TDeviceSettings* gate = makeCamera(2, "Gate", "10.0.0.2");
    gate->images->Add(picturesPicture(1, 320, 180));
    gate->images->Add(picturesPicture(0, 320, 180));
    // Camera 1 is shown first, so that picking uid-2 is a real change of camera. What camera 1
    // asked for is cleared before the pick.
    start({makeCamera(1, "Yard", "10.0.0.1"), gate}, 1);
    pictureRequests.clear();
    list.pick("uid-2");
    // The fake view records a shown picture as width * 10000 + height, here 3200180, and -1 when
    // none is shown.
    EXPECT_EQ(detail.thumbnail, 320 * 10000 + 180);
    EXPECT_TRUE(pictureRequests.empty());
    // The stored pictures are 320 x 180. With the frame at 400 x 225 none of them matches any
    // more, so the view is emptied and a picture of the new size is requested.
    detail.frameSize = {400, 225};
    ctrl->pictures().showThumbnail(ctrl->currentCamera());
    EXPECT_EQ(detail.thumbnail, -1);
    ASSERT_EQ(pictureRequests.size(), 1u);
    EXPECT_EQ(pictureRequests[0].ints.at(0x401100F2), 400);
    EXPECT_EQ(pictureRequests[0].ints.at(0x401100F3), 225);
}

// The device objects of the registry, whose thumbnails the device lists and trees show.
TEST(CameraStoredThumbnail, OnlyTheThumbnailOfTheUidsObjectIsEmptiedAndItsViewsHearOfIt)
{
    // Both records later get the same bytes, so a difference between them can only come from
    // clearing one.
    std::vector<QBaseConfigCtrl::Record> records;
    for (const char* uid : {"uid-1", "uid-2"}) {
        auto device = std::make_shared<vms_common::config::DeviceConfig>();
        device->uid.value = uid;
        device->name.value = uid;
        records.push_back(device);
    }
    ConfigCtrlRegistry::instance().setConfigs(3, records);
    QBaseConfigCtrl* devices = ConfigCtrlRegistry::instance().controller(3);
    ASSERT_NE(devices, nullptr);
    for (const char* uid : {"uid-1", "uid-2"}) {
        devices->setData(QString::fromLatin1(uid), "thumbnail", QByteArray("jpeg"), false, true);
    }
    const auto thumbnail = [devices](const char* uid) {
        return devices->data(QString::fromLatin1(uid), "thumbnail", false).toByteArray();
    };
    // The spy starts after the thumbnails are filled in, otherwise those changes would be counted
    // too.
    QSignalSpy changes(devices->configModel(), &QAbstractItemModel::dataChanged);

    // A uid that no record has is a valid call: it changes no record and emits no signal.
    CameraStillPictures::clearStoredThumbnail("uid-9");
    CameraStillPictures::clearStoredThumbnail("");
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(thumbnail("uid-1"), QByteArray("jpeg"));

    CameraStillPictures::clearStoredThumbnail("uid-1");
    EXPECT_TRUE(thumbnail("uid-1").isEmpty());
    EXPECT_EQ(thumbnail("uid-2"), QByteArray("jpeg"));
    EXPECT_EQ(changes.count(), 1) << "the views showing the picture are told";
    // The registry is one instance for the whole process, so records left under 3 would still be
    // there for later tests.
    ConfigCtrlRegistry::instance().clear(3);
}

TEST_F(CameraPictures, ReceivedPicturesReplaceTheStoredOnesAndShow)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    start({makeCamera(2, "Gate", "10.0.0.2")}, 2);
    // This one request is the baseline: the count is still 1 after the pictures arrive, so a
    // received picture that fits the frame is shown without asking again.
    EXPECT_EQ(pictureRequests.size(), 1u);
    const std::string jpeg = picturesFfmpegDisc(ffmpeg, keyFolder, 320, 180, 160, 90, 60);
    ASSERT_FALSE(jpeg.empty());
    TDatabaseImageList received(true);
    received.Add(picturesPicture(0, 320, 180, 2, jpeg));
    {
        // The list is handed over with its read lock held by the caller, for both calls.
        kova::TReadLocker reader(*received.lock);
        ctrl->pictures().imagesReceived(2, &received);
        // Device 9 is not the shown camera, so this call must leave the thumbnail and the stored
        // list of camera 2 as they are.
        ctrl->pictures().imagesReceived(9, &received);
    }
    EXPECT_EQ(detail.thumbnail, 320 * 10000 + 180);
    EXPECT_EQ(pictureRequests.size(), 1u);
    ASSERT_EQ(ctrl->currentCamera()->images->Count(), 1);
    // The shown thumbnail only tells the size of the picture. Comparing the data length shows that
    // the JPEG bytes reached the camera's own list.
    EXPECT_EQ((*ctrl->currentCamera()->images)[0]->jpegData().size(), jpeg.size());
}

// r, cx and cy are pixels in a picture of w x h. The expected values are, in order, the radius
// against half the height, the centre's y offset and its x offset, the first two in percent of the
// height, the last in percent of the width. For r 250 at (450, 280) in 800 x 600: (250 - 300) /
// 600 = -8.33 %, (280 - 300) / 600 = -3.33 % and (450 - 400) / 800 = 6.25 %.
struct CirclePercentCase {
    int r, cx, cy, w, h;
    std::array<double, 3> expected;
};

// GoogleTest finds this by argument type and prints the case with it; otherwise a failure would
// show the struct as raw bytes.
void PrintTo(const CirclePercentCase& c, std::ostream* os)
{
    *os << "r " << c.r << " at (" << c.cx << ", " << c.cy << ") in " << c.w << " x " << c.h;
}

class CameraCirclePercent : public ::testing::TestWithParam<CirclePercentCase> {};

TEST_P(CameraCirclePercent, TheDetectedCircleInPercentOfThePicture)
{
    const CirclePercentCase& c = GetParam();
    const std::array<double, 3> got = CameraStillPictures::circlePercent(c.r, c.cx, c.cy, c.w, c.h);
    // The index printed on failure tells which value is off: 0 radius, 1 y, 2 x. The tolerance is
    // for quotients such as -50 / 6 that have no exact double.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i], c.expected[i], 1e-9) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CameraCirclePercent,
                         ::testing::Values(CirclePercentCase{380, 500, 400, 1000, 800, {-2.5, 0, 0}},
                                           CirclePercentCase{300, 400, 300, 800, 600, {0, 0, 0}},
                                           CirclePercentCase{250, 450, 280, 800, 600, {-50 / 6.0, -20 / 6.0, 6.25}},
                                           // Half-pixel differences are truncated to 0 before the division.
                                           CirclePercentCase{301, 401, 300, 801, 601, {0, 0, 0}}));

// The reference-image button the controller installs on the detail view asks for the shown camera's
// reference image with the preset row of the PTZ tab (0 on any other tab), and for nothing without a camera.
TEST_F(CameraPictures, TheReferenceButtonAsksForTheShownCameraWithThePtzTabsPreset)
{
    // No camera is chosen here, so the first press of the button has nothing to ask for.
    start({makeCamera(2, "Gate", "10.0.0.2")});
    ASSERT_TRUE(detail.referenceImage) << "init installs the button's handler";
    sent.clear();
    detail.referenceImage();
    EXPECT_TRUE(sent.empty());

    list.pick("uid-2");
    // Picking the camera may send packets of its own; only those of the two button presses are to
    // be counted.
    sent.clear();
    detail.tab = 3;
    // Row 1 on the PTZ tab gives preset 2 in the first packet. The second press comes from tab 0
    // with the same row and carries 0.
    detail.presetRow = 1;
    detail.referenceImage();
    detail.tab = 0;
    detail.referenceImage();
    ASSERT_EQ(sent.size(), 2u);
    for (const SentPacket& packet : sent) {
        EXPECT_EQ(packet.command, 0x401100EEu);
        EXPECT_EQ(packet.fieldIds, (std::vector<uint32_t>{0x110003, 0x40010029}));
        EXPECT_EQ(packet.ints.at(0x110003), 2);
    }
    EXPECT_EQ(sent[0].ints.at(0x40010029), 2);
    EXPECT_EQ(sent[1].ints.at(0x40010029), 0);
}

// Puts a real, visible dewarping view behind the fake detail view and starts with a dewarping
// camera shown, so that each test begins with the snapshot already asked for but not yet received.
class CameraDewarpDetection : public CameraCtrlFixture {
protected:
    void SetUp() override
    {
        // A frame or scroll bars would take pixels from the viewport. Without them it is exactly
        // 400 x 300, half of the 800 x 600 snapshots, and the expected positions are simply
        // halved.
        dewarpView.setFrameShape(QFrame::NoFrame);
        dewarpView.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        dewarpView.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        dewarpView.resize(400, 300);
        dewarpView.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dewarpView));
        dewarpView.init();
        // The view has to be initialised and attached before start, because start already selects
        // the camera and with it the dewarping.
        detail.dewarp = &dewarpView;
        TDeviceSettings* fisheye = makeCamera(2, "Fisheye", "10.0.0.2");
        fisheye->DewarpingEnabled->setBool(true);
        start({fisheye}, 2);
    }
    DewarpGraphicsView dewarpView;
};

TEST_F(CameraDewarpDetection, TheCircleLandsOnTheDiscOfAnFfmpegSnapshot)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    // Selecting the dewarping camera asked for its snapshot.
    ASSERT_EQ(pictureRequests.size(), 2u);
    // The first request is the thumbnail, the second the snapshot.
    EXPECT_EQ(pictureRequests[1].command, 0x40110159u);
    EXPECT_EQ(pictureRequests[1].ints.at(0x110003), 2);
    const std::string jpeg = picturesFfmpegDisc(ffmpeg, keyFolder, 800, 600, 430, 280, 220);
    ASSERT_FALSE(jpeg.empty());
    // The test keeps ownership; the controller is only lent the pointer.
    std::unique_ptr<TDatabaseImage> snapshot(picturesPicture(0, 800, 600, 2, jpeg));
    ctrl->pictures().dewarpSnapshotReceived(snapshot.get());
    EXPECT_TRUE(detail.snapshotShown);
    ASSERT_EQ(dewarpView.pictureProxy()->size(), QSizeF(400, 300));
    int edits = 0;
    // Installed after the snapshot has arrived, so the count covers only what the detection itself
    // changes.
    dewarpView.setChangedCallback([&edits] { ++edits; });
    ctrl->detectDewarpCircle();
    EXPECT_TRUE(detail.notices.empty());
    EXPECT_GT(edits, 0);
    // The disc in the view: half size, radius 110 around (215, 140).
    const QRectF circle = dewarpView.circle()->rect().translated(dewarpView.circle()->pos());
    EXPECT_NEAR(circle.width() / 2, 110, 2);
    EXPECT_NEAR(circle.center().x(), 215, 2);
    EXPECT_NEAR(circle.center().y(), 140, 2);

    // The picture the operator sees: the disc drawn into the view with the circle over it.
    QImage shot(400, 300, QImage::Format_RGB32);
    shot.fill(Qt::black);
    {
        // The painter must end before the image is saved and read, hence the scope.
        QPainter painter(&shot);
        QImage disc;
        disc.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()), static_cast<int>(jpeg.size()));
        painter.drawImage(QRect(0, 0, 400, 300), disc);
        painter.setPen(QPen(Qt::red, 1));
        painter.drawEllipse(circle);
    }
    widgets_test::saveScreenshot(shot, "dewarp_circle_on_disc", "setup");
    // On the outline's rightmost point the disc's edge lies within 2 px: bright inside, dark outside.
    const int y = static_cast<int>(circle.center().y());
    // Ideally 215 + 110 = 325, so the samples lie at about 322 and 328. The disc is 220 and the
    // ground 16; the limits 150 and 60 leave room for the blur of scaling and compression.
    const int edge = static_cast<int>(std::lround(circle.right()));
    EXPECT_GT(qGray(shot.pixel(edge - 3, y)), 150);
    EXPECT_LT(qGray(shot.pixel(edge + 3, y)), 60);
}

TEST_F(CameraDewarpDetection, ABlackSnapshotGivesANoticeAndTheCircleStays)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string jpeg = picturesFfmpegDisc(ffmpeg, keyFolder, 800, 600, 0, 0, 0);
    ASSERT_FALSE(jpeg.empty());
    std::unique_ptr<TDatabaseImage> snapshot(picturesPicture(0, 800, 600, 2, jpeg));
    ctrl->pictures().dewarpSnapshotReceived(snapshot.get());
    // Taken after the snapshot has arrived, so the comparison covers the detection alone.
    const QRectF before = dewarpView.circle()->rect().translated(dewarpView.circle()->pos());
    ctrl->detectDewarpCircle();
    EXPECT_EQ(detail.notices, std::vector<std::string>{CameraStillPictures::kNoCircleNotice});
    EXPECT_EQ(dewarpView.circle()->rect().translated(dewarpView.circle()->pos()), before);
}

TEST_F(CameraDewarpDetection, ASnapshotOfAnotherCameraIsIgnored)
{
    // The picture names device 5 while camera 2 is shown.
    std::unique_ptr<TDatabaseImage> snapshot(picturesPicture(0, 800, 600, 5));
    ctrl->pictures().dewarpSnapshotReceived(snapshot.get());
    EXPECT_FALSE(detail.snapshotShown);
    // With no snapshot accepted the detection ends silently. The notice is kept for a snapshot
    // that was searched without finding a circle.
    ctrl->detectDewarpCircle();
    EXPECT_TRUE(detail.notices.empty());
}

}  // namespace
