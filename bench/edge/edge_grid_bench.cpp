// The edge-recording grid's two hot paths. Painting 50 synchronised tiles, each with its own 200 x 150 JPEG,
// into one offscreen picture (every tile's texts, shapes and scaled picture; the tiles keep their decoded
// pictures between paints) against decoding the same 50 JPEGs with TurboJPEG into RGB, the least a paint
// that decoded every time would cost. And a poll answer of 1,000 recordings into a list model that holds them
// (parsed, read member by member, each row updated by its id) against nlohmann::json::parse of the answer.
#include "bench/bench_offscreen_app.h"
#include "client/edge/models/edge_list_model.h"
#include "client/edge/records/edge_recordings_records.h"
#include "client/edge/tiles/edge_recording_delegate.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <turbojpeg.h>

#include <string>
#include <vector>

namespace {

using kova::edge_recordings_scheme::EdgeRecordings;
using kova::edge_recordings_scheme::Recording;

constexpr int kGridBenchTiles = 50;
constexpr int kGridBenchPollRows = 1000;

// 50 different 200 x 150 pictures (gradients, as a camera scene is), JPEG at Qt's default quality.
const std::vector<QByteArray>& gridBenchJpegs()
{
    static const std::vector<QByteArray> jpegs = [] {
        benchOffscreenApplication("edge_bench");
        std::vector<QByteArray> made;
        for (int i = 0; i < kGridBenchTiles; ++i) {
            QImage image(200, 150, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    image.setPixel(x, y, qRgb((x * 5 + i * 7) % 256, (y * 3 + i * 11) % 256, (x + y + i * 13) % 256));
                }
            }
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPG");
            made.push_back(bytes);
        }
        return made;
    }();
    return jpegs;
}

Recording gridBenchRecording(int id, const std::string& syncstate)
{
    Recording r;
    r.id = id;
    r.deviceid = 5;
    r.serverid = 7;
    r.syncstate = syncstate;
    r.progress = 100;
    r.start = "2024-01-15 08:00:00";
    r.end = "2024-01-15 08:10:00";
    r.eventtime = "2024-01-15 08:05:00";
    r.name = "Camera " + std::to_string(id);
    return r;
}

void EdgeGridPaint50SyncedTiles(benchmark::State& state)
{
    benchOffscreenApplication("edge_bench");
    const std::vector<QByteArray>& jpegs = gridBenchJpegs();
    edge_recording::ListModel model;
    EdgeRecordings envelope;
    for (int i = 0; i < kGridBenchTiles; ++i) {
        Recording r = gridBenchRecording(i + 1, "COMPLETED");
        r.imageData = jpegs[static_cast<size_t>(i)];
        envelope.recordings.push_back(r);
    }
    model.onAddMultiple(envelope);
    edge_recording::EdgeRecordingDelegate delegate;
    QImage canvas(10 * 265, 5 * 276, QImage::Format_ARGB32_Premultiplied);
    QStyleOptionViewItem option;
    option.state = QStyle::State_Enabled;
    option.font = QApplication::font();
    for (auto _ : state) {
        QPainter painter(&canvas);
        for (int i = 0; i < kGridBenchTiles; ++i) {
            option.rect = QRect((i % 10) * 265, (i / 10) * 276, 260, 271);
            delegate.paint(&painter, option, model.index(i));
        }
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kGridBenchTiles);
}

void EdgeGridTurboJpegDecode50Reference(benchmark::State& state)
{
    const std::vector<QByteArray>& jpegs = gridBenchJpegs();
    tjhandle decoder = tjInitDecompress();
    std::vector<unsigned char> rgb(200 * 150 * 3);
    for (auto _ : state) {
        for (const QByteArray& jpeg : jpegs) {
            const int failed = tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                             static_cast<unsigned long>(jpeg.size()), rgb.data(), 200, 0, 150, TJPF_RGB,
                                             TJFLAG_FASTDCT);
            benchmark::DoNotOptimize(failed);
            benchmark::DoNotOptimize(rgb.data());
        }
    }
    tjDestroy(decoder);
    state.SetItemsProcessed(state.iterations() * kGridBenchTiles);
}

// A poll's answer: every recording of the camera, some of them syncing.
const std::string& gridBenchPollAnswer()
{
    static const std::string text = [] {
        nlohmann::json recordings = nlohmann::json::array();
        for (int i = 0; i < kGridBenchPollRows; ++i) {
            const std::string stamp =
                "2024-01-15 " + std::to_string(10 + i / 60 % 10) + ":" + std::to_string(10 + i % 50) + ":00";
            recordings.push_back({{"address", "10.0.0.5"},
                                  {"content", "video"},
                                  {"description", "door " + std::to_string(i)},
                                  {"deviceid", 5},
                                  {"end", stamp},
                                  {"id", i + 1},
                                  {"location", "Hall"},
                                  {"name", "Camera 5"},
                                  {"progress", i % 3 == 0 ? 42 : 0},
                                  {"recordingToken", "token-" + std::to_string(i)},
                                  {"serverid", 7},
                                  {"sourceid", "source"},
                                  {"start", stamp},
                                  {"syncstate", i % 3 == 0 ? "SYNCING" : "IDLE"},
                                  {"eventtime", stamp}});
        }
        return nlohmann::json{{"recordings", recordings}, {"sync_state", "syncing"}}.dump();
    }();
    return text;
}

void EdgeGridPoll1000IntoModel(benchmark::State& state)
{
    benchOffscreenApplication("edge_bench");
    const std::string& answer = gridBenchPollAnswer();
    edge_recording::ListModel model;
    model.onAddMultiple(kova::edge_recordings_scheme::recordingsFromAnswer(nlohmann::json::parse(answer)));
    for (auto _ : state) {
        const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
        model.onUpdateMultiple(kova::edge_recordings_scheme::recordingsFromAnswer(parsed));
        benchmark::DoNotOptimize(model.rowCount());
    }
    if (model.rowCount() != kGridBenchPollRows) {
        state.SkipWithError("the poll added rows");
    }
    state.SetItemsProcessed(state.iterations() * kGridBenchPollRows);
}

void EdgeGridJsonParseReference(benchmark::State& state)
{
    const std::string& answer = gridBenchPollAnswer();
    for (auto _ : state) {
        const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
        benchmark::DoNotOptimize(parsed.size());
    }
    state.SetItemsProcessed(state.iterations() * kGridBenchPollRows);
}

}  // namespace

BENCHMARK(EdgeGridPaint50SyncedTiles)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(EdgeGridTurboJpegDecode50Reference)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(EdgeGridPoll1000IntoModel)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(EdgeGridJsonParseReference)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
