// The video wall's grid and its stored text: defaults, cell numbering row by row, resizing, the resolver
// for cells stored without an id, the bound on the counts a stored text may ask for, and the round trip.
#include "client/monitors/videowall/video_wall_model.h"

#include "common/base/ini/ini_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

VideoWallModel wallOf(const std::string& text)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    VideoWallModel wall;
    wall.resolver = [](const std::string& name, const std::string& address) {
        return name == "Lobby" && address == "10.0.0.7" ? std::string("resolved-id") : std::string();
    };
    wall.loadFromIni(ini);
    return wall;
}

TEST(VideoWallModel_parser, StoredTextsGiveTheirGrids)
{
    struct Case {
        const char* what;
        std::string text;
        int rows;
        int columns;
    };
    const std::vector<Case> cases = {
        {"empty text", "", 1, 1},
        {"two rows without columns", "[Videowall]\r\nRows=2\r\nColumns=0\r\n", 2, 0},
        {"no rows", "[Videowall]\r\nRows=0\r\nColumns=4\r\n", 0, 0},
        {"negative", "[Videowall]\r\nRows=-3\r\nColumns=2\r\n", 0, 0},
        {"not a number", "[Videowall]\r\nRows=two\r\nColumns=3\r\n", 1, 3},
        {"huge", "[Videowall]\r\nRows=2000000000\r\nColumns=2\r\n", VideoWallModel::kMaxCount, 2},
        // A million cells would hold the client for many seconds: the columns give way to the cell bound.
        {"huge both ways", "[Videowall]\r\nRows=1024\r\nColumns=1024\r\n", 1024, VideoWallModel::kMaxCells / 1024},
        {"the dialog's largest", "[Videowall]\r\nRows=32\r\nColumns=32\r\n", 32, 32},
    };
    for (const Case& c : cases) {
        const VideoWallModel wall = wallOf(c.text);
        EXPECT_EQ(wall.rowCount(), c.rows) << c.what;
        EXPECT_EQ(wall.columnCount(), c.columns) << c.what;
        for (const auto& row : wall.rows) {
            EXPECT_EQ(static_cast<int>(row.size()), c.columns) << c.what;
        }
    }
    const VideoWallModel empty = wallOf("");
    EXPECT_EQ(empty.rows[0][0].name, "No monitor");
    EXPECT_EQ(empty.rows[0][0].caption, "None");
    EXPECT_TRUE(empty.rows[0][0].id.empty());
}

TEST(VideoWallModel_parser, CellsAreNumberedRowByRowAndResolvedWithoutAnId)
{
    const VideoWallModel wall =
        wallOf("[Videowall]\r\nRows=2\r\nColumns=3\r\nMonitor.4.Id=abc\r\nMonitor.4.Name=Gate\r\nMonitor.4.Address=10."
               "0.0.8\r\n"
               "MONITOR.4.SCREENINDEX=2\r\nMonitor.0.Name=Lobby\r\nMonitor.0.Address=10.0.0.7\r\n"
               "Monitor.1.Name=Lobby\r\nMonitor.1.Address=10.0.0.9\r\n");
    EXPECT_EQ(wall.rows[1][1].id, "abc");
    EXPECT_EQ(wall.rows[1][1].name, "Gate");
    EXPECT_EQ(wall.rows[1][1].screenIndex, 2);
    EXPECT_EQ(wall.rows[0][0].id, "resolved-id");
    EXPECT_TRUE(wall.rows[0][1].id.empty());
    EXPECT_TRUE(wall.containsMonitor("abc"));
    EXPECT_FALSE(wall.containsMonitor("ab"));
}

TEST(VideoWallModel_parser, ASaveReadsBackAndWritesNoCellsWithoutColumns)
{
    VideoWallModel wall = wallOf("[Videowall]\r\nRows=2\r\nColumns=2\r\nMonitor.3.Id=x\r\nMonitor.3.Name=Gate\r\n");
    kova::TIniFile ini(nullptr, false);
    ini.writeString("Other", "key", "value");
    wall.saveToIni(ini);
    EXPECT_FALSE(ini.sectionExists("Other"));
    EXPECT_EQ(ini.readString("Videowall", "Monitor.3.ScreenIndex", "?"), "0");
    const VideoWallModel back = wallOf(ini.getText());
    ASSERT_EQ(back.rowCount(), 2);
    EXPECT_EQ(back.rows[1][1].id, "x");
    EXPECT_EQ(back.rows[1][1].name, "Gate");

    VideoWallModel flat = wallOf("[Videowall]\r\nRows=2\r\nColumns=0\r\n");
    kova::TIniFile written(nullptr, false);
    flat.saveToIni(written);
    EXPECT_EQ(written.readString("Videowall", "Columns", "?"), "0");
    EXPECT_EQ(written.readString("Videowall", "Rows", "?"), "2");
    EXPECT_EQ(written.getKeys("Videowall").size(), 2U);
}

TEST(VideoWallModel, ResizingKeepsWhatFitsAndClearingEmptiesOneCellPerRow)
{
    VideoWallModel wall;
    wall.setRowCount(2);
    EXPECT_EQ(wall.columnCount(), 0);
    wall.setColumnCount(3);
    wall.rows[0][2].id = "m";
    wall.rows[1][0].id = "m";
    wall.rows[1][2].id = "m";
    wall.setRowCount(3);
    EXPECT_EQ(wall.rows[2].size(), 3U);
    wall.clearMonitor("m");
    EXPECT_TRUE(wall.rows[0][2].id.empty());
    EXPECT_TRUE(wall.rows[1][0].id.empty());
    // The first of a row only.
    EXPECT_EQ(wall.rows[1][2].id, "m");
    wall.setColumnCount(1);
    EXPECT_FALSE(wall.containsMonitor("m"));
    wall.setRowCount(1);
    EXPECT_EQ(wall.rowCount(), 1);
    EXPECT_EQ(wall.resolveMonitorId("a", "b"), "");
}

}  // namespace
