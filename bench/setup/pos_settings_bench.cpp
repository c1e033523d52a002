// One save and reload of a station's POS settings, 64 pumps with 4 domes each: the text built from the
// setup models and enciphered for the server (its key derived per call), then deciphered and read into
// the record, against the same ini text parsed plain and read into the record with a bare AES-256-GCM
// sealing and opening of the same bytes.
#include "client/setup/pos/pump_models.h"
#include "client/setup/pos/pump_settings_converter.h"
#include "client/views/setup/setup_record_models.h"
#include "common/base/ini/ini_file.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/pos/pos_settings.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

void posBenchKeys()
{
    static vexor::test::TempDir folder;
    static vexor::test::ScopedTestKeyFile keys(folder);
}

SetupPosModel posBenchConnection()
{
    SetupPosModel model;
    model.posActive = true;
    model.posHost = "pos.station.lan";
    model.posPort = "7500";
    model.posUsername = "till";
    model.posPassword = "p@ss";
    return model;
}

PumpsModel posBenchPumps()
{
    PumpsModel pumps;
    for (int number = 1; number <= 64; ++number) {
        PumpsModel::Pump pump{pumps.nextId(), number, {}};
        for (int d = 0; d < 4; ++d) {
            PumpDeviceModel link;
            link.deviceId = number * 10 + d;
            link.preset1 = 1 + d;
            link.preset2 = 5 + d;
            link.grabImageTime = 3;
            link.timeToPreset2 = 4;
            link.timeToHomePreset = 30;
            pump.devices.devices.push_back(link);
        }
        pumps.pumps.push_back(pump);
    }
    return pumps;
}

void BM_PosSettingsSaveAndReload64x4(benchmark::State& state)
{
    posBenchKeys();
    const SetupPosModel model = posBenchConnection();
    const PumpsModel pumps = posBenchPumps();
    for (auto _ : state) {
        const std::string text = PumpSettingsConverter::makePosSettingsText(model, pumps);
        vms_common::pos::TPOSSettings settings;
        settings.lockWrite();
        const bool read = vms_common::pos::readPosSettingsText(settings, text);
        settings.unlockWrite();
        if (!read || settings.pumps.Count() != 64) {
            state.SkipWithError("the text did not read back");
            break;
        }
        benchmark::DoNotOptimize(settings.pumps.data());
    }
}

void BM_PlainIniAndEvpAes256Gcm64x4(benchmark::State& state)
{
    posBenchKeys();
    const SetupPosModel model = posBenchConnection();
    const PumpsModel pumps = posBenchPumps();
    // The same plain ini text the candidate enciphers.
    const std::optional<std::string> plain =
        vms_common::kova_core::decipherFromPeer(PumpSettingsConverter::makePosSettingsText(model, pumps), "bench");
    if (!plain) {
        state.SkipWithError("no plain text");
        return;
    }
    const std::array<unsigned char, 32> key{1, 2, 3};
    const std::array<unsigned char, 12> nonce{4, 5, 6};
    std::vector<unsigned char> sealed(plain->size() + 16);
    std::vector<unsigned char> opened(plain->size());
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int length = 0;
        int final = 0;
        EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
        EVP_EncryptUpdate(context, sealed.data(), &length, reinterpret_cast<const unsigned char*>(plain->data()),
                          static_cast<int>(plain->size()));
        EVP_EncryptFinal_ex(context, sealed.data() + length, &final);
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + plain->size());
        EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
        EVP_DecryptUpdate(context, opened.data(), &length, sealed.data(), static_cast<int>(plain->size()));
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16, sealed.data() + plain->size());
        if (EVP_DecryptFinal_ex(context, opened.data() + length, &final) != 1) {
            state.SkipWithError("the tag did not check");
            break;
        }
        kova::TIniFile ini(nullptr, false);
        ini.setText(std::string(opened.begin(), opened.end()));
        vms_common::pos::TPOSSettings settings;
        settings.lockWrite();
        settings.loadFromIni(ini);
        settings.unlockWrite();
        benchmark::DoNotOptimize(settings.pumps.data());
    }
    EVP_CIPHER_CTX_free(context);
}

}  // namespace

BENCHMARK(BM_PosSettingsSaveAndReload64x4)->MeasureProcessCPUTime();
BENCHMARK(BM_PlainIniAndEvpAes256Gcm64x4)->MeasureProcessCPUTime();
