// The maps library's costs beside fair references, in process CPU time:
//
// - Reading a layouts text of 20 layouts x 8 map panels x 4 maps x 50 items (generation 2) into records
//   (LayoutConfigSet::readIni) against QSettings loading the same text from a file and reading every value.
// - Saving the maps of those 160 map panels from the configuration controllers into a fresh ini
//   (LayoutConfigSet::writePanelMaps) against TIniFile::writeString of the same keys and values in the same
//   order into a fresh ini.
// - 1,000 device icons of one server recoloured by one change of the server's state (each icon writes its
//   colour into its row, every icon hears the row changes, each one rebuilds its SVG drawing) against 1,000
//   QSvgRenderer::load of the edited drawing text.
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/map_records.h"
#include "client/maps/ini/layout_config_set.h"
#include "client/maps/maps_resources.h"
#include "client/maps/scene/graphics_map_view.h"
#include "client/maps/scene/graphics_svg_item.h"
#include "client/views/config/abstract_base_model.h"
#include "common/base/ini/ini_file.h"
#include "common/link_records/status/status_list.h"
#include "common/model/environment/client_environment.h"

#include "bench/bench_offscreen_app.h"

#include <QFile>
#include <QImage>
#include <QSettings>
#include <QStringList>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vms_common::config::LayoutConfigSet;
namespace status = vms_common::kova_core_client::status;

constexpr int kMapsBenchLayouts = 20;
constexpr int kMapsBenchPanels = 8;
constexpr int kMapsBenchMaps = 4;
// The 50 items are 30 icons, 10 polygons and 10 texts. mapsBenchText writes those three counts and
// the limits between them as literals, so changing this number alone would make the counts in the
// text disagree with its items.
constexpr int kMapsBenchItems = 50;
// BM_MapsIconsRecolouredByServer looks up its last icon by the literal 999, which has to stay one
// less than this count.
constexpr int kMapsBenchIcons = 1000;

// Numbers that are not given stay in the uid as zeros: the second panel of layout 3 is
// "panel-3-2-0-0". Text and controllers refer to the same panel only because both build its uid
// with this function and the same numbers.
std::string mapsBenchUid(const std::string& kind, int a, int b = 0, int c = 0, int d = 0)
{
    return kind + "-" + std::to_string(a) + "-" + std::to_string(b) + "-" + std::to_string(c) + "-" + std::to_string(d);
}

// The layouts text: per map 30 device icons, 10 polygons and 10 texts, as the writer would write them.
const std::string& mapsBenchText()
{
    // Built on the first call and kept for the life of the process. The benchmarks make that first
    // call outside their loops, so building the text is never timed.
    static const std::string text = [] {
        std::string out;
        auto key = [&out](const std::string& name, const std::string& value) {
            out += name;
            out += '=';
            out += value;
            out += "\r\n";
        };
        // Layouts count from 0, while panels, maps, items and points count from 1, as their
        // positions are part of the key names. A full key reads like Panel.1.Map.2.Icon.3.Uid,
        // inside the section of its layout.
        for (int l = 0; l < kMapsBenchLayouts; ++l) {
            out += "[Layout " + std::to_string(l) + "]\r\n";
            key("tag", mapsBenchUid("layout", l));
            key("PanelCount", std::to_string(kMapsBenchPanels));
            for (int p = 1; p <= kMapsBenchPanels; ++p) {
                const std::string panel = "Panel." + std::to_string(p) + ".";
                key(panel + "Type", "11");
                key(panel + "tag", mapsBenchUid("panel", l, p));
                key(panel + "Version", "2");
                key(panel + "MapCount", std::to_string(kMapsBenchMaps));
                for (int m = 1; m <= kMapsBenchMaps; ++m) {
                    const std::string map = panel + "Map." + std::to_string(m) + ".";
                    key(map + "Uid", mapsBenchUid("map", l, p, m));
                    key(map + "Name", "Floor " + std::to_string(m));
                    key(map + "File", "floor" + std::to_string(m) + ".png");
                    key(map + "IsHome", m == 1 ? "1" : "0");
                    key(map + "IconCount", "30");
                    key(map + "PolygonCount", "10");
                    key(map + "TextCount", "10");
                    for (int n = 1; n <= kMapsBenchItems; ++n) {
                        const bool icon = n <= 30;
                        const bool polygon = !icon && n <= 40;
                        // Positions start again at 1 for each kind, while n runs on over the whole
                        // map. With n = 37 the item is a polygon at position 7, so its keys start
                        // with Polygon.7. and its name is "item 37".
                        const int position = icon ? n : polygon ? n - 30 : n - 40;
                        const std::string item = map +
                                                 (icon      ? "Icon."
                                                  : polygon ? "Polygon."
                                                            : "Text.") +
                                                 std::to_string(position) + ".";
                        key(item + "Id", std::to_string(position));
                        key(item + "Name", "item " + std::to_string(n));
                        key(item + "Transparency", "100");
                        // Uses n rather than the position, since Icon.1, Polygon.1 and Text.1 of
                        // one map would otherwise share a uid.
                        key(item + "Uid", mapsBenchUid("item", l, p, m, n));
                        key(item + "Tag", "");
                        key(item + "SubType", icon ? "1" : polygon ? "3" : "4");
                        key(item + "Reference", "");
                        key(item + "IdleColor", "#C2CD23");
                        key(item + "Highlight1Color", "#F1C40F");
                        key(item + "Highlight2Color", "#e74c3c");
                        key(item + "Highlight3Color", "#3498DB");
                        key(item + "DisconnectColor", "#34495e");
                        if (icon) {
                            key(item + "Angle", "90");
                            key(item + "DeviceId", std::to_string(n));
                            key(item + "ServerId", "12");
                            // Depends on n alone, so the same 30 devices come back on each map,
                            // while the item uids differ throughout the text.
                            key(item + "DeviceUid", mapsBenchUid("device", n));
                            key(item + "IconType", "camera");
                        } else {
                            key(item + "Text", "Label " + std::to_string(n));
                        }
                        if (polygon) {
                            key(item + "Font", "DejaVu Sans");
                            key(item + "FontColor", "ff8000");
                            key(item + "FontSize", "14");
                            key(item + "MacroUid", "");
                        }
                        // Polygons get four points; icons and texts get two. PointCount has to
                        // match the number of points written by the loop below.
                        const int points = polygon ? 4 : 2;
                        key(item + "PointCount", std::to_string(points));
                        for (int j = 1; j <= points; ++j) {
                            const std::string point = item + "Points." + std::to_string(j) + ".";
                            // The large base keeps the fraction at 14 digits, so no leading zeros
                            // are lost and the value stays between 0 and 1. For n = 1 and j = 1
                            // the sum is 10000000007920, written as 0.10000000007920. The points
                            // of one item differ only in the last digits, which gives the reader
                            // long numbers to parse rather than realistic shapes.
                            key(point + "x", "0." + std::to_string(10000000000000 + n * 7919 + j));
                            key(point + "y", "0." + std::to_string(20000000000000 + n * 104729 + j));
                        }
                    }
                }
            }
            out += "\r\n";
        }
        return out;
    }();
    return text;
}

// Each round reads into a new set, so no records carry over from the round before. The items
// counter shows the size after the last round; the text holds 20 x 8 x 4 x 50 = 32,000 items.
void BM_MapsLayoutsIniRead(benchmark::State& state)
{
    const std::string& text = mapsBenchText();
    size_t items = 0;
    for (auto _ : state) {
        LayoutConfigSet set;
        set.readIni(text);
        items = set.mapItems.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = static_cast<double>(items);
}

// The reference reads from a file because QSettings takes a path and not a text. Writing that file
// happens once, before the loop.
void BM_MapsQSettingsLoad(benchmark::State& state)
{
    benchOffscreenApplication("maps_bench");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("layouts.ini"));
    {
        // The inner block ends the file's life before the loop: its destructor closes it, which
        // flushes the text to disk before QSettings opens the same path.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(mapsBenchText().data(), static_cast<qint64>(mapsBenchText().size()));
    }
    int keys = 0;
    for (auto _ : state) {
        QSettings settings(path, QSettings::IniFormat);
        const QStringList all = settings.allKeys();
        // Set back to 0 in each round, so the counter reports the keys of one pass and not a sum
        // over the rounds.
        keys = 0;
        for (const QString& key : all) {
            // Asking for each value is part of the work being compared, as readIni also has to
            // fetch the values. The bool adds 1 for a key that has one.
            keys += settings.value(key).isValid();
        }
        benchmark::DoNotOptimize(keys);
    }
    state.counters["keys"] = keys;
}

// An ini that keeps what it is asked to write, in order.
class MapsBenchRecordingIni : public kova::TIniFile {
public:
    MapsBenchRecordingIni() : kova::TIniFile(nullptr, false) {}
    // Stores the call and then passes it on, so the ini still fills up and returns the base
    // class's result. The writer sees it behave like the plain ini used in BM_MapsPanelMapsSave.
    bool writeString(const std::string& section, const std::string& key, const std::string& value) override
    {
        writes.emplace_back(section, key, value);
        return kova::TIniFile::writeString(section, key, value);
    }
    // Holds copies of the strings, duplicates included, in the order of the calls. The replay
    // depends on that order.
    std::vector<std::tuple<std::string, std::string, std::string>> writes;
};

// The controllers hold the text's maps and items; the 160 map panels as (section, position, uid).
std::vector<std::tuple<std::string, int, std::string>> mapsBenchLoadControllers()
{
    // Shared by both saving benchmarks, so they start from the same controller contents. The set
    // read here is local and gone on return; what stays behind is what the two controllers took
    // from it.
    benchOffscreenApplication("maps_bench");
    LayoutConfigSet set;
    set.readIni(mapsBenchText());
    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    // The casts are to references, so a controller of another class under kind 10 or 11 ends in
    // std::bad_cast instead of a null pointer.
    dynamic_cast<QMapImageConfigCtrl&>(*registry.controller(10)).setMapImages(set);
    dynamic_cast<QMapItemConfigCtrl&>(*registry.controller(11)).setMapItems(set);
    std::vector<std::tuple<std::string, int, std::string>> panels;
    for (int l = 0; l < kMapsBenchLayouts; ++l) {
        for (int p = 1; p <= kMapsBenchPanels; ++p) {
            // Repeats what mapsBenchText wrote: the section name and the panel's tag. For l = 3
            // and p = 2 the entry is "Layout 3", 2 and "panel-3-2-0-0". If either side changed its
            // naming, the save would ask for panels the controllers do not know.
            panels.emplace_back("Layout " + std::to_string(l), p, mapsBenchUid("panel", l, p));
        }
    }
    return panels;
}

// Loading the controllers and making the writer stay outside the loop. The writer is given no
// records of its own, since the maps to be saved come from the controllers. Each round writes the
// 160 panels into one new ini, so it adds keys and never overwrites those of an earlier round.
void BM_MapsPanelMapsSave(benchmark::State& state)
{
    const auto panels = mapsBenchLoadControllers();
    LayoutConfigSet writer;
    size_t keys = 0;
    for (auto _ : state) {
        auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
        for (const auto& [section, position, uid] : panels) {
            writer.writePanelMaps(ini, section, position, uid);
        }
        // Looks at one layout only, enough to compare with BM_MapsIniWriteStringSameKeys, which
        // reports the same section.
        keys = ini->getKeys("Layout 0").size();
        benchmark::DoNotOptimize(keys);
    }
    state.counters["keys_per_layout"] = static_cast<double>(keys);
}

// Works in two steps. An untimed save through the recording ini yields the exact list of writes,
// and the timed loop then replays that list into a new plain ini. The gap to BM_MapsPanelMapsSave
// is therefore the cost of finding the records and forming keys and values, beyond the ini's own
// writing.
void BM_MapsIniWriteStringSameKeys(benchmark::State& state)
{
    const auto panels = mapsBenchLoadControllers();
    auto recorded = std::make_shared<MapsBenchRecordingIni>();
    LayoutConfigSet writer;
    for (const auto& [section, position, uid] : panels) {
        writer.writePanelMaps(recorded, section, position, uid);
    }
    // Copied out first, because the list is a member of the recording ini that the next line
    // destroys.
    const auto writes = recorded->writes;
    recorded.reset();
    size_t keys = 0;
    for (auto _ : state) {
        kova::TIniFile ini(nullptr, false);
        for (const auto& [section, key, value] : writes) {
            ini.writeString(section, key, value);
        }
        keys = ini.getKeys("Layout 0").size();
        benchmark::DoNotOptimize(keys);
    }
    state.counters["keys_per_layout"] = static_cast<double>(keys);
}

// 1,000 icons of server 77 on one map, each with its camera in the normal state: the server's state
// switches between lost and good, and with it every icon between its disconnect and idle colours.
void BM_MapsIconsRecolouredByServer(benchmark::State& state)
{
    benchOffscreenApplication("maps_bench");
    maps::ensureResources();
    vms_common::kova_core_client::ClientEnvironment::instance().setupMode = false;
    // The controller is shared by the whole process, so it may still hold the items the saving
    // benchmarks loaded. The setConfigs call below puts this benchmark's records in before any row
    // is used.
    QMapItemConfigCtrl& items = dynamic_cast<QMapItemConfigCtrl&>(*ConfigCtrlRegistry::instance().controller(11));
    std::vector<std::shared_ptr<vms_common::config::BaseConfig>> records;
    for (int i = 0; i < kMapsBenchIcons; ++i) {
        auto record = std::make_shared<vms_common::config::MapItemConfig>();
        record->uid.value = mapsBenchUid("icon", i);
        record->subType.value = 1;
        record->iconType.value = "camera";
        const double x = (i % 40) / 40.0;
        const double y = (i / 40) / 25.0;
        // Two opposite corners are enough for an icon here. As 1,000 icons at 40 a row fill 25
        // rows, the fractions stay below 1.
        record->points.value = std::to_string(x) + ";" + std::to_string(y) + ";" + std::to_string(x + 0.02) + ";" +
                               std::to_string(y + 0.03);
        record->serverId.value = "77";
        record->deviceUid.value = mapsBenchUid("camera", i);
        record->idleColor.value = "#00ff00";
        record->disconnectColor.value = "#ff0000";
        // The camera's state is set before its icon exists, so these 1,000 changes set off no
        // recolouring and only the server's state changes inside the loop.
        status::StatusList::get(status::kDeviceStatusType)
            .set(record->deviceUid.value, "CameraNormal", status::kDeviceStatusType);
        records.push_back(record);
    }
    items.setConfigs(records);
    GraphicsMapView view;
    view.resize(800, 600);
    // The items' points are fractions of a picture, so the view gets its 1600 by 1200 picture
    // before the first item is added.
    view.setBackgroundImage(QImage(1600, 1200, QImage::Format_RGB32));
    for (int row = 0; row < kMapsBenchIcons; ++row) {
        view.addItem(items.configModel()->index(row, 0), false);
    }
    status::StatusList& servers = status::StatusList::get(status::kServerConnectionStatusType);
    bool good = false;
    for (auto _ : state) {
        // Flipping first means two rounds in a row never set the same state, so each round after
        // the first is a real change. The first round sets ServerOk, the second
        // ServerConnectionLost, and so on.
        good = !good;
        servers.set("77", good ? "ServerOk" : "ServerConnectionLost", status::kServerConnectionStatusType);
    }
    const auto* last =
        dynamic_cast<GraphicsSvgItem*>(view.itemByUid(QString::fromStdString(mapsBenchUid("icon", 999))));
    // Depends on how many rounds ran: an odd number ends on ServerOk and should give 1, an even
    // number ends on the lost state and gives 0. It is also 0 if the icon is not found, so a 0 has
    // to be read together with the iteration count. The comparison is by text, with the colour
    // spelled as in the record.
    state.counters["last_is_idle"] = last != nullptr && last->color() == QStringLiteral("#00ff00") ? 1 : 0;
    // The icons leave the view before their rows are taken away, since they write into those rows
    // and listen to them.
    view.clearMap();
    items.setConfigs({});
}

// Gives the floor for recolouring: the bare parsing of 1,000 drawings per round, with no rows,
// signals or scene. The drawing is read and edited before the loop, so replacing the colour in the
// text is not timed.
void BM_MapsSvgRendererLoads(benchmark::State& state)
{
    benchOffscreenApplication("maps_bench");
    maps::ensureResources();
    QFile file(GraphicsSvgItem::iconFile(QStringLiteral("camera")));
    file.open(QIODevice::ReadOnly);
    const QString original = QString::fromUtf8(file.readAll());
    QByteArray edited[2];
    for (int i = 0; i < 2; ++i) {
        QString text = original;
        // Matches the fill attribute exactly, letter case included, so other colours in the
        // drawing stay as they are. Index 0 holds the disconnect colour and index 1 the idle
        // colour of the icons above.
        text.replace(QLatin1String("fill=\"#CCCCCC\""),
                     i == 0 ? QStringLiteral("fill=\"#ff0000\"") : QStringLiteral("fill=\"#00ff00\""));
        edited[i] = text.toUtf8();
    }
    QSvgRenderer renderer;
    int which = 0;
    for (auto _ : state) {
        // Becomes 1 in the first round, so the two benchmarks go through the colours in the same
        // order, idle first.
        which = 1 - which;
        for (int i = 0; i < kMapsBenchIcons; ++i) {
            renderer.load(edited[which]);
        }
        benchmark::DoNotOptimize(renderer.isValid());
    }
}

// Candidate and reference in turn, so a change of machine load hits both.
BENCHMARK(BM_MapsLayoutsIniRead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MapsQSettingsLoad)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MapsPanelMapsSave)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MapsIniWriteStringSameKeys)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MapsIconsRecolouredByServer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MapsSvgRendererLoads)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
