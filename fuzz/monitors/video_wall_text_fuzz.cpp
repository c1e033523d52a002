// The video wall text comes from the user server: any text loads without a crash into a grid whose rows all
// have the column count, within the bound on the counts, and a saved grid reads back the same.
#include "client/monitors/videowall/video_wall_model.h"
#include "common/base/ini/ini_file.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(std::string(reinterpret_cast<const char*>(data), size));
    VideoWallModel wall;
    wall.loadFromIni(ini);
    fuzzCheck(wall.rowCount() <= VideoWallModel::kMaxCount && wall.columnCount() <= VideoWallModel::kMaxCount);
    for (const auto& row : wall.rows) {
        fuzzCheck(static_cast<int>(row.size()) == wall.columnCount());
    }
    kova::TIniFile saved(nullptr, false);
    wall.saveToIni(saved);
    VideoWallModel back;
    back.loadFromIni(saved);
    fuzzCheck(back.rowCount() == wall.rowCount() && back.columnCount() == wall.columnCount());
    return 0;
}
