// The camera page's two heavy steps.
// - Apply: the settings text of a 3-stream camera built from the form, enciphered for the server and packed
//   into its update-device packet, against a bare OpenSSL EVP AES-256-GCM encryption of the same bytes with
//   a 12-byte nonce and a 16-byte tag (a careful engineer's encryption of the same text, without our key
//   derivation, prefix or packet).
// - Device list: setDeviceList of 2,000 cameras with 4 pictures each (the deep copy the page takes of the
//   server's list on every push), against copying a std::vector of flat records holding the same bytes.
// Both judged on process CPU time.
#include "bench/bench_offscreen_app.h"
#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core::TDeviceStreamInfo;

// Measures two pairs: settings text built, enciphered and packed against bare AES-256-GCM, and the
// controller's device list copy against a copy of flat records. The controller works on two stubs,
// passed by address in CameraSetupViews: this one answers from plain fields that benchForm fills,
// so no widget is involved, and BenchConfigObjects drops what it is told. benchKeys has to run
// before anything is enciphered. Keys, forms, lists and records are prepared ahead of the timed
// loops, so those hold only the work being compared.
class BenchCameraDetail : public ICameraDetailView {
public:
    void addDeviceType(const std::string&) override {}
    void addDomeType(const std::string&) override {}
    void addBaudRate(const std::string&) override {}
    // Handed out by reference, so whatever a caller adds stays in this object.
    CameraCapabilityLists& capabilityLists() override { return lists; }
    // Records only whether a camera was given: shown becomes 1 for any camera, whatever its id,
    // and -1 for null.
    void showCamera(const TDeviceSettings* camera) override { shown = camera != nullptr ? 1 : -1; }
    int shownId() const override { return shown; }
    CameraDetailValues values() const override { return form; }
    std::vector<TDeviceStreamInfo> streams() const override { return rows; }
    bool isEdited() const override { return true; }
    void setEdited(bool) override {}
    void markField(CameraField, bool) override {}
    void setFieldReason(CameraField, const QString&) override {}
    void setReferenceImageHandler(std::function<void()>) override {}
    void setAddressInvalidShown(bool) override {}
    void setViewEnabled(bool) override {}
    void setShown(bool) override {}
    int currentTab() const override { return 0; }
    int currentPresetRow() const override { return -1; }
    std::pair<int, int> thumbnailFrameSize() const override { return {320, 180}; }
    void showThumbnail(const vms_common::kova_core::TDatabaseImage*) override {}
    void showDewarpSnapshot(const vms_common::kova_core::TDatabaseImage*) override {}
    DewarpGraphicsView* dewarpView() override { return nullptr; }
    void showNotice(const std::string&) override {}
    std::pair<int, int> panTiltPadSize() const override { return {200, 200}; }
    void placeLiveImage(int, bool) override {}

    CameraCapabilityLists lists;
    CameraDetailValues form;
    std::vector<TDeviceStreamInfo> rows;
    int shown = -1;
};

// Gives the controller an object to call while nothing is stored, so no configuration work enters
// the timings.
class BenchConfigObjects : public ICameraConfigObjects {
public:
    void addCamera(const TDeviceSettings&) override {}
    void addCameraCopy(const TDeviceSettings&) override {}
    void removeByUid(const std::string&) override {}
    void setNameAndLocation(const std::string&, const std::string&, const std::string&) override {}
};

// The test key file the whole process enciphers with.
void benchKeys()
{
    // Function statics are built on the first call and live until the process ends, so later calls
    // cost almost nothing. The folder comes first because the key file is made in it; destruction
    // runs the other way round, keys before folder.
    static vexor::test::TempDir folder;
    static vexor::test::ScopedTestKeyFile keys(folder);
}

BenchCameraDetail benchForm()
{
    BenchCameraDetail detail;
    detail.form.name = "Gate 2";
    detail.form.deviceType = "Axis";
    detail.form.address = "10.0.0.2";
    detail.form.userName = "admin";
    detail.form.password = "pa;ss=word";
    detail.form.port = "80";
    detail.form.maxStorage = "720";
    detail.form.channel = "1";
    detail.form.zoomSlider = 150;
    // Read in pairs, the numbers are the corners of a rectangle: (0.1, 0.2), (0.9, 0.2), (0.9,
    // 0.8) and (0.1, 0.8).
    detail.form.perspectiveCorners = {0.1, 0.2, 0.9, 0.2, 0.9, 0.8, 0.1, 0.8};
    // The three rows differ only in their path, /stream1 to /stream3.
    for (int i = 0; i < 3; ++i) {
        TDeviceStreamInfo row;
        row.resolution = "1920x1080";
        row.framerate = "25";
        row.path = "/stream" + std::to_string(i + 1);
        row.bitrate = 4096;
        detail.rows.push_back(row);
    }
    return detail;
}

void BM_CameraApplyTextEncipherPack(benchmark::State& state)
{
    benchKeys();
    BenchCameraDetail detail = benchForm();
    BenchConfigObjects objects;
    CameraSetupViews views;
    views.detail = &detail;
    views.configObjects = &objects;
    // The views hold plain addresses, so detail and objects must outlive the controller; being
    // declared earlier, they do.
    SetupDevicesCamerasCtrl ctrl(views);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::optional<std::string> text = ctrl.buildSettingsText("uid-2");
        const std::string sealed = vms_common::kova_core::encipherForPeer(*text, "bench");
        // A new packet is made in each pass, so its construction and release are counted too. The
        // fields go in as id, enciphered text and kind, and finish comes after the last of them.
        vms_common::network::TNVPacket packet(0x401100CA);
        int32_t id = 2;
        packet.addField(0x110003, &id, 4, vms_common::network::NVKind::Field);
        vms_common::network::NVPacketTextWriter(packet).write(sealed);
        int32_t kind = 1;
        packet.addField(0x40110005, &kind, 4, vms_common::network::NVKind::Field);
        packet.finish();
        // Only the last pass's size reaches the counter. It is the length of the enciphered text,
        // not of the plain text or the whole packet.
        bytes = sealed.size();
        benchmark::DoNotOptimize(packet);
    }
    state.counters["sealed_bytes"] = static_cast<double>(bytes);
}

void BM_EvpAes256GcmSameBytes(benchmark::State& state)
{
    benchKeys();
    BenchCameraDetail detail = benchForm();
    BenchConfigObjects objects;
    CameraSetupViews views;
    views.detail = &detail;
    views.configObjects = &objects;
    SetupDevicesCamerasCtrl ctrl(views);
    // Built once, outside the loop, from the same form and uid as in the benchmark above, so both
    // encrypt the same settings text.
    const std::string text = *ctrl.buildSettingsText("uid-2");
    const std::array<unsigned char, 32> key{1, 2, 3};
    // Twelve bytes is the default nonce length for GCM in OpenSSL, so no call to set the length is
    // needed.
    const std::array<unsigned char, 12> nonce{4, 5, 6};
    // GCM output is as long as its input, and the extra 16 bytes take the tag: a text of 1,000
    // bytes needs 1,016.
    std::vector<unsigned char> out(text.size() + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int length = 0;
        int final = 0;
        // The context is reused, but each pass sets key and nonce again, so the key schedule is
        // part of the measured time.
        EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
        EVP_EncryptUpdate(context, out.data(), &length, reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
        // The tag exists only after this call. For GCM it adds no bytes, so final stays 0 and the
        // tag lands right behind the ciphertext.
        EVP_EncryptFinal_ex(context, out.data() + length, &final);
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, out.data() + length + final);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
}

constexpr int benchCameraCount = 2000;
// With four pictures for each of 2,000 cameras, one copy of the list moves 65,536,000 picture
// bytes, or 62.5 MiB.
constexpr int benchPictureBytes = 8192;

std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList> benchServerList()
{
    auto list = std::make_unique<vms_common::kova_core_client::TDeviceSettingsList>(true, true);
    // One repeated byte has the size of a picture but not the opening marker of a JPEG, so this
    // data can be copied but not decoded.
    const std::string jpeg(benchPictureBytes, '\x5A');
    for (int i = 1; i <= benchCameraCount; ++i) {
        auto* camera = new TDeviceSettings();
        camera->id->setInteger(i);
        camera->CameraUid->setText("uid-" + std::to_string(i));
        camera->CameraName->setText("Camera " + std::to_string(i));
        camera->serverId = 42;
        // Held while the pictures are added and released at the end of this camera's pass, after
        // list->add. The lock belongs to the camera's own image list, so the camera must still
        // exist at that point.
        kova::TWriteLocker writer(*camera->images->lock);
        for (int p = 0; p < 4; ++p) {
            auto* picture = new vms_common::kova_core::TDatabaseImage();
            picture->id = p;
            picture->setJpegData(jpeg.data(), static_cast<int32_t>(jpeg.size()));
            camera->images->Add(picture);
        }
        list->add(camera);
    }
    return list;
}

void BM_CameraSetDeviceList2000(benchmark::State& state)
{
    benchOffscreenApplication("setup_bench");
    BenchCameraDetail detail;
    BenchConfigObjects objects;
    CameraSetupViews views;
    views.detail = &detail;
    views.configObjects = &objects;
    SetupDevicesCamerasCtrl ctrl(views);
    // Declared after the controller and therefore destroyed before it, so the controller must not
    // rely on this pointer after the loop.
    const auto list = benchServerList();
    for (auto _ : state) {
        // The same list is handed over each time, so from the second pass on the controller
        // already holds one when the next arrives.
        ctrl.setDeviceList(list.get());
        benchmark::DoNotOptimize(ctrl.cameras().count());
    }
}

// A camera as flat bytes: the parameter texts of a default record plus the four pictures' data.
struct BenchFlatCamera {
    std::vector<std::string> parameters;
    std::array<std::string, 4> pictures;
};

void BM_FlatRecordVectorCopy2000(benchmark::State& state)
{
    const TDeviceSettings prototype;
    BenchFlatCamera flat;
    // Each parameter becomes a string of its own, so copying a record also copies many small
    // strings, not one block.
    for (int32_t i = 0; i < prototype.size(); ++i) {
        flat.parameters.push_back(prototype.item(i)->getText());
    }
    for (std::string& picture : flat.pictures) {
        // Same length and fill byte as the pictures in benchServerList, so both sides copy equal
        // picture data.
        picture.assign(benchPictureBytes, '\x5A');
    }
    const std::vector<BenchFlatCamera> source(benchCameraCount, flat);
    for (auto _ : state) {
        // The copy is destroyed at the end of each pass, so freeing its memory counts as well.
        std::vector<BenchFlatCamera> copy = source;
        benchmark::DoNotOptimize(copy.data());
    }
}

// A fixed count replaces the library's own choice of iterations, so this benchmark and its
// reference both average over 1,000 passes.
BENCHMARK(BM_CameraApplyTextEncipherPack)->MeasureProcessCPUTime()->Iterations(1000);
BENCHMARK(BM_EvpAes256GcmSameBytes)->MeasureProcessCPUTime()->Iterations(1000);
BENCHMARK(BM_CameraSetDeviceList2000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatRecordVectorCopy2000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
