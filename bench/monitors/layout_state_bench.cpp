// The layout state message of a monitor showing a layout of 16 live video panels, as the command API
// writes it for every broadcast: the panels refreshed as shown, the layout written into an ini, its text
// enciphered with the site key set, the five fields of 0x400300F7. The reference does what the
// enciphered form costs at least, on the same bytes (the ini text the layout writes, made once): what
// "openssl speed -evp aes-256-gcm" times, AES-256-GCM through OpenSSL's EVP interface with the form's
// additional data, behind the PBKDF2-HMAC-SHA256 key derivation (1111 rounds, a new salt) that each
// stored text needs, with the pass phrase held; then the same five fields into a packet. Process CPU
// time per message.
#include "bench/bench_offscreen_app.h"
#include "client/monitors/api/client_command_api.h"
#include "client/monitors/kova_monitor.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/foundation/crypto_test_keys.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using vms_common::network::TNVPacket;

constexpr int kLayoutStatePanels = 16;

// A key file of test secrets in a folder of this process's own, used from the first benchmark on.
bool layoutStateBenchKeys()
{
    char folder[] = "/tmp/vexor-layout-state-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        return false;
    }
    const std::string path = std::string(folder) + "/bench.keys";
    std::ofstream(path) << crypto::keyFileText(vexor::test::testKeyFileContent(23));
    crypto::setKeyFilePath(path);
    return crypto::loadSecrets(crypto::KeySet::site).has_value();
}

// "Lobby": 16 live panels in a 4 x 4 grid, each with its own camera of server 5.
std::string layoutStateBenchText()
{
    std::string text = "[Lobby]\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nFixedResolution=1\r\n";
    for (int i = 1; i <= kLayoutStatePanels; ++i) {
        const std::string prefix = "Panel." + std::to_string(i) + ".";
        text += prefix + "Type=1\r\n" + prefix + "Left=" + std::to_string(((i - 1) % 4) * 320) + "\r\n" + prefix +
                "Top=" + std::to_string(((i - 1) / 4) * 256) + "\r\n" + prefix + "Width=320\r\n" + prefix +
                "Height=256\r\n" + prefix + "ServerId=5\r\n" + prefix + "DeviceId=" + std::to_string(100 + i) + "\r\n" +
                prefix + "Name=Camera " + std::to_string(i) + "\r\n";
    }
    text += "PanelCount=" + std::to_string(kLayoutStatePanels) + "\r\n";
    return text;
}

// The monitor and its shown layout, built once per benchmark.
struct LayoutStateBenchScene {
    LayoutStateBenchScene() : monitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()), api(51413)
    {
        auto store = std::make_shared<kova::TIniFile>(nullptr, false);
        store->setText(layoutStateBenchText());
        layout.sectionName = "Lobby";
        layout.loadFromIni(store);
        layout.showPanels();
        monitor.setName("Monitor 1");
        monitor.setLayout(&layout);
    }
    ~LayoutStateBenchScene() { monitor.setLayout(nullptr); }

    TLayout layout;
    TKovaMonitor monitor;
    ClientCommandApi api;
};

void BM_LayoutStateOf16Panels(benchmark::State& state)
{
    benchOffscreenApplication("layout_state_bench");
    if (!layoutStateBenchKeys()) {
        state.SkipWithError("no site key");
        return;
    }
    LayoutStateBenchScene scene;
    size_t bytes = 0;
    for (auto _ : state) {
        TNVPacket packet(0);
        scene.api.writeLayoutState(&scene.monitor, packet);
        bytes = packet.stream()->size();
        benchmark::DoNotOptimize(bytes);
    }
    if (bytes < 1000) {
        state.SkipWithError("no layout state written");
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// "RYXENC_", 0x02, salt, tag, ciphertext: the enciphered form, made directly with OpenSSL.
std::string layoutStateReferenceEncipher(const std::string& passPhrase, const std::string& aad,
                                         const std::string& plain)
{
    unsigned char salt[8];
    unsigned char derived[48];
    if (RAND_bytes(salt, sizeof salt) != 1 ||
        PKCS5_PBKDF2_HMAC(passPhrase.data(), static_cast<int>(passPhrase.size()), salt, sizeof salt, 1111, EVP_sha256(),
                          sizeof derived, derived) != 1) {
        throw std::runtime_error("key derivation");
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::string stored = "RYXENC_\x02";
    stored.append(reinterpret_cast<const char*>(salt), sizeof salt);
    const size_t tagAt = stored.size();
    stored.append(16, '\0');
    const size_t cipherAt = stored.size();
    stored.resize(cipherAt + plain.size());
    int length = 0;
    auto* out = reinterpret_cast<unsigned char*>(stored.data());
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, 16, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, derived, derived + 32) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) != 1 ||
        EVP_EncryptUpdate(context.get(), out + cipherAt, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out + cipherAt + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, 16, out + tagAt) != 1) {
        throw std::runtime_error("aes-256-gcm");
    }
    return stored;
}

void BM_GcmOfTheSameBytes(benchmark::State& state)
{
    benchOffscreenApplication("layout_state_bench");
    if (!layoutStateBenchKeys()) {
        state.SkipWithError("no site key");
        return;
    }
    // The same bytes the candidate enciphers: the ini text its layout writes.
    LayoutStateBenchScene scene;
    auto written = std::make_shared<kova::TIniFile>(nullptr, false);
    scene.layout.saveToIni(written);
    const std::string plain = written->getText();
    const std::string passPhrase(48, 'p');
    const std::string aad(128, 'a');
    const std::string stateText = "[LayoutState]\nfullscreen.visible=0\n";
    const double playbackTime = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        TNVPacket packet(0);
        packet.setCommand(0x400300F7);
        vms_common::network::NVPacketTextWriter(packet).write(layoutStateReferenceEncipher(passPhrase, aad, plain));
        packet.addField(0x00110006, "Monitor 1", 10, vms_common::network::NVKind::Field);
        packet.addField(0x00110006, "RemoteLayout", 13, vms_common::network::NVKind::Field);
        packet.addField(0x00110006, stateText.c_str(), static_cast<int32_t>(stateText.size() + 1),
                        vms_common::network::NVKind::Field);
        packet.addField(0x00110004, &playbackTime, 8, vms_common::network::NVKind::Field);
        packet.finish();
        bytes = packet.stream()->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_LayoutStateOf16Panels)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GcmOfTheSameBytes)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
