// One save and reload of a station's POS settings, 64 pumps with 4 domes each: the text built from the
// setup models and enciphered for the server (its key derived per call), then deciphered and read into
// the record, against the same ini text parsed plain and read into the record with a bare AES-256-GCM
// sealing and opening of the same bytes. The stored form takes a fresh salt for every text and its key
// is derived from the pass phrase and that salt (PBKDF2-HMAC-SHA256): the reference derives its sealing
// and its opening key the same way, as any writer and reader of that form must, so that what is judged
// is the text, the record and the cipher calls around the derivations, not the derivations themselves.
#include "client/setup/pos/pump_models.h"
#include "client/setup/pos/pump_settings_converter.h"
#include "client/views/setup/setup_record_models.h"
#include "common/base/ini/ini_file.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/pos/pos_settings.h"
#include "common/system/crypto/crypto_steps.h"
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
    const std::array<unsigned char, crypto::kPassPhraseSize> passPhrase{1, 2, 3};
    const std::array<unsigned char, crypto::kSaltSize> salt{4, 5, 6};
    // Key, then the nonce's bytes, as one derivation gives them.
    std::array<unsigned char, crypto::kKeySize + crypto::kIvSize> derived{};
    const unsigned char* const key = derived.data();
    const unsigned char* const nonce = derived.data() + crypto::kKeySize;
    const auto derive = [&] {
        return PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(passPhrase.data()), static_cast<int>(passPhrase.size()),
                                 salt.data(), static_cast<int>(salt.size()), crypto::kPbkdf2Iterations, EVP_sha256(),
                                 static_cast<int>(derived.size()), derived.data()) == 1;
    };
    std::vector<unsigned char> sealed(plain->size() + 16);
    std::vector<unsigned char> opened(plain->size());
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int length = 0;
        int final = 0;
        if (!derive()) {
            state.SkipWithError("no key derived");
            break;
        }
        EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key, nonce);
        EVP_EncryptUpdate(context, sealed.data(), &length, reinterpret_cast<const unsigned char*>(plain->data()),
                          static_cast<int>(plain->size()));
        EVP_EncryptFinal_ex(context, sealed.data() + length, &final);
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + plain->size());
        if (!derive()) {
            state.SkipWithError("no key derived");
            break;
        }
        EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key, nonce);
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
