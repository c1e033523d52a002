// Feeds arbitrary multi-layouts ini texts, as the user server sends them, to the multi-layout model.
// Besides memory errors it checks the bounds of a load and that what was read writes and reads back
// unchanged (names, ids and views), with every missing id made once.
#include "client/viewer/layouts/multi_layout_model.h"
#include "fuzz/fuzz_check.h"

#include "common/base/ini/ini_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

using MultiLayoutFuzzRecord = std::tuple<std::string, std::string, std::vector<std::string>>;

std::vector<MultiLayoutFuzzRecord> multiLayoutFuzzRecords(const MultiLayoutModel& model)
{
    std::vector<MultiLayoutFuzzRecord> records;
    for (const MultiLayout& multiLayout : model.multiLayouts) {
        std::vector<std::string> views;
        for (const LayoutInfo& view : multiLayout.views) {
            views.push_back(view.name);
        }
        records.emplace_back(multiLayout.name, multiLayout.id, views);
    }
    // Sections come in the ini's own order, which two inis of the same sections need not share.
    std::sort(records.begin(), records.end());
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(std::string(reinterpret_cast<const char*>(data), size));
    MultiLayoutModel model;
    model.loadFromIni(ini);
    fuzzCheck(model.multiLayouts.size() <= 1024);
    for (const MultiLayout& multiLayout : model.multiLayouts) {
        fuzzCheck(multiLayout.views.size() <= 1024);
        fuzzCheck(!multiLayout.id.empty());
    }

    kova::TIniFile written(nullptr, false);
    model.saveToIni(written);
    MultiLayoutModel again;
    again.loadFromIni(written);
    fuzzCheck(multiLayoutFuzzRecords(again) == multiLayoutFuzzRecords(model));

    // The ids made for the first load were written into its ini: a second load keeps them.
    MultiLayoutModel reloaded;
    reloaded.loadFromIni(ini);
    fuzzCheck(multiLayoutFuzzRecords(reloaded) == multiLayoutFuzzRecords(model));
    return 0;
}
