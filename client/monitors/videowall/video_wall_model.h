// The grid of a video wall: rows by columns of cells, each the place of one monitor of the wall, stored per
// user as the section "Videowall" of an ini text ("Rows", "Columns", and per cell, numbered row by row from
// 0, "Monitor.%d.Id", ".Name", ".Address" and ".ScreenIndex").
//
//   VideoWallModel wall;
//   wall.resolver = [&](const std::string& name, const std::string& address) { return idOf(name, address); };
//   wall.loadFromIni(ini);                 // an empty text gives one empty cell
//   wall.setColumnCount(3);
//   wall.rows[1][1].id;                    // cell number 4 of three columns
//
// The model does not notify on its own; its controller does. UI thread only.
#pragma once

#include "common/base/models/generic_model.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kova {
class TIniFile;
}

struct VideoWallCell {
    std::string id;
    int32_t screenIndex = 0;
    std::string name;
    // Shown in the grid; never stored.
    std::string caption = "None";
    std::string address;
};

class VideoWallModel : public GenericModel {
public:
    // The stored name of a cell without a monitor.
    static constexpr const char* kNoMonitor = "No monitor";
    // Stored counts are taken up to kMaxCount each and kMaxCells in all (the columns give way): a text from
    // the user server cannot make the client build a grid of millions of cells. The dialog makes at most
    // 32 x 32.
    static constexpr int kMaxCount = 1024;
    static constexpr int kMaxCells = 4096;

    ~VideoWallModel() override = default;

    // The grid of the section "Videowall"; a named cell without an id gets the resolver's id.
    void loadFromIni(const kova::TIniFile& ini);
    // Clears the whole ini, then writes the counts and every cell.
    void saveToIni(kova::TIniFile& ini) const;
    // Rows from the end go, or rows of empty cells come; the column count stays.
    void setRowCount(int count);
    // Every row cut or filled up with empty cells.
    void setColumnCount(int count);
    int rowCount() const { return static_cast<int>(rows.size()); }
    // The size of the first row; 0 without rows.
    int columnCount() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
    bool containsMonitor(const std::string& id) const;
    // In every row, the first cell of that id becomes empty.
    void clearMonitor(const std::string& id);
    // The resolver's id; empty without one.
    std::string resolveMonitorId(const std::string& name, const std::string& address) const;

    std::vector<std::vector<VideoWallCell>> rows;
    // Used only while loading.
    std::function<std::string(const std::string& name, const std::string& address)> resolver;
};
