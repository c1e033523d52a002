// Macro ini texts as servers send them, read by the engine's reader and taken into the editors' models with
// both readable texts, then written as the macro ini text for the server. For any input: no crash, each text
// at most a header, six lines and "...", and a model that was written decrypts with the site key set and
// reads back to the same settings, rows and parameters; a model that was refused holds a line break or NUL.
#include "client/macros/convert/kova_macro_converter.h"
#include "client/macros/models/macro_models.h"
#include "common/base/ini/ini_file.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/macro/macro_ini.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/media_storage/storage_fuzz_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// A fixed key file, so that every run enciphers with the same site set.
bool macroModelFuzzKeys()
{
    const crypto::KeyFileContent content = vexor::test::testKeyFileContent(47);
    const std::string path = vexor::fuzz::storage::scratchFolder() + "/macros.keys";
    const std::string text = crypto::keyFileText(content);
    vexor::fuzz::storage::writeScratch(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    crypto::setKeyFilePath(path);
    return crypto::loadSecrets(crypto::KeySet::site).has_value();
}

size_t macroModelFuzzLines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool macroModelFuzzBroken(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool macroModelFuzzHasBreak(const MacroModel& model)
{
    if (macroModelFuzzBroken(model.name)) {
        return true;
    }
    auto rows = [](const auto& items) {
        for (const auto& row : items) {
            if (macroModelFuzzBroken(row.name)) {
                return true;
            }
            for (const MacroParameter& p : row.parameters) {
                if (macroModelFuzzBroken(p.name) || macroModelFuzzBroken(p.type) || macroModelFuzzBroken(p.value)) {
                    return true;
                }
            }
        }
        return false;
    };
    return rows(model.signalsModel.items) || rows(model.actionsModel.items);
}

// Action entries travel without their type (they read back as texts), signal entries with it.
template <typename Row>
bool macroModelFuzzSameRows(const std::vector<Row>& a, const std::vector<Row>& b, bool withTypes)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].sourceType != b[i].sourceType ||
            a[i].parameters.size() != b[i].parameters.size()) {
            return false;
        }
        for (size_t j = 0; j < a[i].parameters.size(); ++j) {
            const MacroParameter& x = a[i].parameters[j];
            const MacroParameter& y = b[i].parameters[j];
            if (x.name != y.name || x.value != y.value || (withTypes && x.type != y.type)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool keys = macroModelFuzzKeys();
    fuzzCheck(keys);
    const std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 1 << 16));
    // An enciphered text would be deciphered by the ini itself; the reader sees the plain text.
    if (text.rfind("RYXENC_", 0) == 0) {
        return 0;
    }
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    int sections = 0;
    for (const std::string& section : ini.getSections()) {
        if (++sections > 4) {
            break;
        }
        vms_common::kova_core::TMacro macro;
        vms_common::kova_core::readMacroIni(section, ini, macro);
        KovaMacroConverter converter(1 + sections % 2);
        MacroModel model;
        fuzzCheck(converter.macroToModel(macro, model, {}));
        fuzzCheck(macroModelFuzzLines(model.signalsText) <= 8 && macroModelFuzzLines(model.actionsText) <= 8);

        std::string out;
        if (!KovaMacroConverter::modelToIni(model, out)) {
            fuzzCheck(out.empty() && macroModelFuzzHasBreak(model));
            continue;
        }
        kova::TIniFile written(nullptr, false);
        written.setText(crypto::decrypt(out, crypto::KeySet::site));
        fuzzCheck(written.getSections().size() == 1 && written.getSections().front() == "macro");
        vms_common::kova_core::TMacro again;
        vms_common::kova_core::readMacroIni("macro", written, again);
        MacroModel back;
        fuzzCheck(converter.macroToModel(again, back, {}));
        fuzzCheck(back.id == model.id && back.name == model.name && back.timeout == model.timeout &&
                  back.profileId == model.profileId && back.conditionAnd == model.conditionAnd &&
                  back.active == model.active && back.valid == model.valid && back.uid == model.uid);
        fuzzCheck(macroModelFuzzSameRows(back.signalsModel.items, model.signalsModel.items, true));
        fuzzCheck(macroModelFuzzSameRows(back.actionsModel.items, model.actionsModel.items, false));
        fuzzCheck(back.signalsText == model.signalsText && back.actionsText == model.actionsText);
    }
    return 0;
}
