#include "client/monitors/videowall/video_wall_model.h"

#include "common/base/ini/ini_file.h"

#include <algorithm>

namespace {

constexpr char kVideoWallSection[] = "Videowall";

std::string videoWallKey(int number, const char* field)
{
    return "Monitor." + std::to_string(number) + "." + field;
}

int videoWallCount(const kova::TIniFile& ini, const char* key)
{
    return std::min(ini.readInteger(kVideoWallSection, key, 1), VideoWallModel::kMaxCount);
}

}  // namespace

void VideoWallModel::loadFromIni(const kova::TIniFile& ini)
{
    const int rowTotal = videoWallCount(ini, "Rows");
    const int columnTotal = std::min(videoWallCount(ini, "Columns"), kMaxCells / std::max(rowTotal, 1));
    rows.clear();
    int number = 0;
    for (int r = 0; r < rowTotal; ++r) {
        std::vector<VideoWallCell> row;
        for (int c = 0; c < columnTotal; ++c) {
            VideoWallCell cell;
            cell.name = ini.readString(kVideoWallSection, videoWallKey(number, "Name"), kNoMonitor);
            cell.address = ini.readString(kVideoWallSection, videoWallKey(number, "Address"), "");
            cell.screenIndex = ini.readInteger(kVideoWallSection, videoWallKey(number, "screenindex"), 0);
            cell.id = ini.readString(kVideoWallSection, videoWallKey(number, "Id"), "");
            if (cell.name != kNoMonitor && cell.id.empty()) {
                cell.id = resolveMonitorId(cell.name, cell.address);
            }
            row.push_back(cell);
            ++number;
        }
        rows.push_back(std::move(row));
    }
}

void VideoWallModel::saveToIni(kova::TIniFile& ini) const
{
    ini.clear();
    ini.writeInteger(kVideoWallSection, "Rows", rowCount());
    ini.writeInteger(kVideoWallSection, "Columns", columnCount());
    int number = 0;
    for (const std::vector<VideoWallCell>& row : rows) {
        for (const VideoWallCell& cell : row) {
            ini.writeString(kVideoWallSection, videoWallKey(number, "Id"), cell.id);
            ini.writeString(kVideoWallSection, videoWallKey(number, "Name"), cell.name);
            ini.writeString(kVideoWallSection, videoWallKey(number, "Address"), cell.address);
            ini.writeInteger(kVideoWallSection, videoWallKey(number, "ScreenIndex"), cell.screenIndex);
            ++number;
        }
    }
}

void VideoWallModel::setRowCount(int count)
{
    count = std::clamp(count, 0, kMaxCount);
    while (static_cast<int>(rows.size()) > count) {
        rows.pop_back();
    }
    const int columns = columnCount();
    while (static_cast<int>(rows.size()) < count) {
        rows.emplace_back(static_cast<size_t>(columns));
    }
}

void VideoWallModel::setColumnCount(int count)
{
    count = std::clamp(count, 0, kMaxCount);
    for (std::vector<VideoWallCell>& row : rows) {
        row.resize(static_cast<size_t>(count));
    }
}

bool VideoWallModel::containsMonitor(const std::string& id) const
{
    for (const std::vector<VideoWallCell>& row : rows) {
        for (const VideoWallCell& cell : row) {
            if (cell.id == id) {
                return true;
            }
        }
    }
    return false;
}

void VideoWallModel::clearMonitor(const std::string& id)
{
    for (std::vector<VideoWallCell>& row : rows) {
        for (VideoWallCell& cell : row) {
            if (cell.id == id) {
                cell = VideoWallCell();
                break;
            }
        }
    }
}

std::string VideoWallModel::resolveMonitorId(const std::string& name, const std::string& address) const
{
    return resolver ? resolver(name, address) : std::string();
}
