// The "Profiles" page's still picture across sessions and servers: the region views show only a picture of
// the current device that its own server sent in this session, and none while that picture is awaited.
#include "common/server_link/server/kova_server_lists.h"
#include "tests/setup/profiles_admin_fakes.h"

#include <QBuffer>
#include <QImage>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace profiles_test;
using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::kova_core_client::TKovaServer;

std::string sessionPictureJpeg(const QColor& colour)
{
    QImage image(381, 215, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

class ProfilesSessionPicture : public ProfilesCtrlFixture {
protected:
    // Every picture request with the server the page had when it went out and the device it names.
    void recordRequests()
    {
        auto fixtureSend = ctrl->sendPacket;
        ctrl->sendPacket = [this, fixtureSend](vms_common::network::TNVPacket* packet) {
            const size_t before = pictureRequests.size();
            fixtureSend(packet);
            if (pictureRequests.size() > before) {
                asked.emplace_back(ctrl->server(), pictureRequests.back().ints.at(0x110003));
            }
        };
    }

    // The owner's logout: the page given no server and empty lists.
    void logOut()
    {
        ctrl->setServer(nullptr);
        ctrl->setProfileList(std::make_shared<vms_common::kova_core::TProfileList>(true));
        ctrl->setDeviceList(nullptr);
        ctrl->setDeviceSettings(nullptr);
    }

    // The next server, of the id, with devices 3 and 4, shown as the owner shows a server: its device list
    // first, then the server. The requests recorded from here on are the ones it caused.
    void showNextServer(uint64_t serverId)
    {
        next.serverId = serverId;
        for (int id : {3, 4}) {
            vms_common::kova_core::TDeviceSettings* device = profilesDevice(id);
            device->serverId = serverId;
            nextDevices.add(device);
        }
        asked.clear();
        ctrl->setDeviceList(&nextDevices);
        ctrl->setServer(&next);
    }

    bool showsPicture() const { return form->regionView.hasPicture() || form->perspectiveView.hasPicture(); }

    TKovaServer next;
    TDeviceSettingsList nextDevices{true, true};
    std::vector<std::pair<TKovaServer*, int>> asked;
};

TEST_F(ProfilesSessionPicture, ANewLoginShowsNoPictureOfTheLastSessionUntilItsOwnComes)
{
    startWithDevice(1);
    recordRequests();
    ctrl->preview().showPreviewImage(3, sessionPictureJpeg(Qt::red));
    ASSERT_TRUE(form->regionView.hasPicture());
    ASSERT_TRUE(form->perspectiveView.hasPicture());

    logOut();
    EXPECT_FALSE(showsPicture()) << "the logged-out session's picture stays on the page";

    // The new session's server of the same site holds the same device ids.
    showNextServer(42);
    ASSERT_EQ(ctrl->selectedDeviceId(), 3);
    EXPECT_FALSE(showsPicture()) << "a picture of the last session is shown for this session's device 3";
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), std::make_pair(&next, 3));

    // A picture answered late to the last session's request for another device is not taken for this one.
    ctrl->preview().showPreviewImage(4, sessionPictureJpeg(Qt::green));
    EXPECT_FALSE(showsPicture());
    ctrl->preview().showPreviewImage(3, sessionPictureJpeg(Qt::blue));
    EXPECT_TRUE(form->regionView.hasPicture());
    EXPECT_TRUE(form->perspectiveView.hasPicture());
}

// The form keeps its device choice, so only the page's own current device (kept by its id) says which
// picture to ask for: the request goes to the server now shown, and the other server's picture goes.
TEST_F(ProfilesSessionPicture, AnotherServerIsAskedForTheKeptDevicesPictureAndTheOldOneGoes)
{
    startWithDevice(1);
    recordRequests();
    ctrl->preview().showPreviewImage(3, sessionPictureJpeg(Qt::red));
    ASSERT_TRUE(showsPicture());
    form->deviceUids.clear();

    showNextServer(43);
    ASSERT_EQ(ctrl->selectedDeviceId(), 3);
    EXPECT_FALSE(showsPicture()) << "server 42's picture is shown for server 43's device 3";
    ASSERT_FALSE(asked.empty()) << "no picture request reached server 43";
    EXPECT_EQ(asked.back(), std::make_pair(&next, 3));
    for (const auto& [to, device] : asked) {
        EXPECT_EQ(to, &next) << "device " << device << "'s picture was asked of the server left";
    }
    EXPECT_EQ(asked.size(), 1u) << "one request for one device";
}

TEST_F(ProfilesSessionPicture, AnUnreadablePictureLeavesNoPictureAndTheViewsArea)
{
    startWithDevice(1);
    ctrl->preview().showPreviewImage(3, sessionPictureJpeg(Qt::red));
    ASSERT_TRUE(showsPicture());
    const QRectF area = form->regionView.sceneRect();
    ctrl->preview().showPreviewImage(3, std::string("\xFF\xD8 not a picture", 16));
    EXPECT_FALSE(showsPicture());
    EXPECT_EQ(form->regionView.sceneRect(), area);
}

}  // namespace
