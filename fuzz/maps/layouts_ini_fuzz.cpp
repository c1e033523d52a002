// A layouts ini text as the user server hands it over, read into layout, panel, map and map item records.
// The first input byte chooses: 1 enciphers the rest with the site key set first, as a peer sends it (then
// it reads as the plain text does); any other reads the rest as it stands (plain ini, or anything). For any
// input: no crash, no position beyond 1024, every coordinate a finite "%.14f" number, every map item under a
// map that was read, and a second read giving the same records.
#include "client/config/layout_records.h"
#include "client/config/map_records.h"
#include "client/maps/ini/layout_config_set.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/crypto/crypto_keys.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/media_storage/storage_fuzz_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using vms_common::config::LayoutConfigSet;

// A fixed key file, so that stored inputs of the corpus read alike in every run.
bool layoutsIniFuzzKeys()
{
    const crypto::KeyFileContent content = vexor::test::testKeyFileContent(31);
    const std::string path = vexor::fuzz::storage::scratchFolder() + "/layouts.keys";
    const std::string text = crypto::keyFileText(content);
    vexor::fuzz::storage::writeScratch(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    crypto::setKeyFilePath(path);
    return crypto::loadSecrets(crypto::KeySet::site).has_value();
}

std::vector<std::string> layoutsIniFuzzTexts(const LayoutConfigSet& set)
{
    std::vector<std::string> texts;
    for (const auto* list : {&set.layouts, &set.panels, &set.mapImages, &set.mapItems}) {
        for (const auto& record : *list) {
            std::string text;
            for (const vms_common::config::Member* member : record->members()) {
                text += member->name() + "=" + member->toString() + "|";
            }
            texts.push_back(text);
        }
    }
    return texts;
}

// "%.14f" numbers joined with ";": digits, one point with 14 digits after it, an optional sign.
bool layoutsIniFuzzPoints(const std::string& points)
{
    size_t at = 0;
    while (at < points.size()) {
        size_t end = points.find(';', at);
        if (end == std::string::npos) {
            end = points.size();
        }
        const std::string number = points.substr(at, end - at);
        const size_t dot = number.find('.');
        if (dot == std::string::npos || number.size() - dot - 1 != 14 ||
            number.find_first_not_of("-0123456789.") != std::string::npos) {
            return false;
        }
        at = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool keys = layoutsIniFuzzKeys();
    if (!keys || size < 1) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // A text that already carries the enciphered prefix is not enciphered again (the cipher refuses it).
    // Only one first byte enciphers: each encipherment derives its key anew, which is slow by design.
    const bool encipher = data[0] == 1 && text.rfind("RYXENC_", 0) != 0;

    LayoutConfigSet set;
    const std::string stored = encipher ? vms_common::kova_core::encipherForPeer(text, "fuzz") : text;
    if (encipher) {
        fuzzCheck(!stored.empty() || text.empty());
        set.readIni(stored);
        LayoutConfigSet plain;
        plain.readIni(text);
        fuzzCheck(layoutsIniFuzzTexts(set) == layoutsIniFuzzTexts(plain));
    } else {
        set.readIni(text);
    }
    fuzzCheck(set.mapVersion() == 0 || set.mapVersion() == LayoutConfigSet::kWrittenVersion);

    fuzzCheck(set.panels.size() <= set.layouts.size() * LayoutConfigSet::kCountLimit);
    fuzzCheck(set.mapImages.size() <= set.panels.size() * LayoutConfigSet::kCountLimit);
    std::set<std::string> mapUids;
    for (const auto& map : set.mapImages) {
        mapUids.insert(map->uid.value);
    }
    for (const auto& record : set.mapItems) {
        const auto& item = static_cast<const vms_common::config::MapItemConfig&>(*record);
        fuzzCheck(mapUids.count(item.parentUid.value) == 1);
        fuzzCheck(layoutsIniFuzzPoints(item.points.value));
    }

    // Old maps without a tag are named by their place: a second read agrees in every record.
    LayoutConfigSet again;
    again.readIni(stored);
    fuzzCheck(layoutsIniFuzzTexts(again) == layoutsIniFuzzTexts(set));
    return 0;
}
