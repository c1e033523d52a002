// Applying the operator's layouts text: TCtrlLayout::layoutsStore().setText of a text of 1, 100, 1,000 and 5,000
// layouts of four live panels each (the layouts read, the configuration controllers of the layouts, panels,
// map images and map items given their records, the map panels told), until the layouts are in place,
// against one read of the same text by the project's ini reader (TIniFile::setText), in the same process.
//
// Two texts that differ in one value take turns on the candidate's side, so that each call really has a new
// text to apply. Both sides run on the UI thread of an offscreen application with the configuration
// registry built, as in the client; the candidate's work off the UI thread counts in the process CPU time.
//
// Saving: with the text applied and one layout shown and edited, TCtrlLayout::layoutsText (the text the
// client stores on the user server, as the client's save takes it: by reference, not copied) against writing
// that one layout's section alone, in a client holding the same text; the counter "rss_growth_mib" is the
// resident size after 20 saves or more less that after the first. The edit before each save is the same on
// both sides and is neither timed nor counted: its cost is the grid's repaint, not the save's (see
// layoutsTextBenchEdit).
//
// Before each loop one application (or save) is made untimed, so that the first iteration, the one the
// instruction count takes, replaces layouts as every later one does rather than filling an empty client.
#include "bench/bench_instructions.h"
#include "bench/bench_offscreen_app.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A panel's stored tag, as a client that saved the panel wrote it: 16 bytes in base64, one per panel.
std::string layoutsTextBenchPanelTag(int panel)
{
    std::string digits = std::to_string(panel);
    digits.insert(0, 10 - digits.size(), '0');
    std::string tag = "Q";
    for (char digit : digits) {
        tag += static_cast<char>('A' + (digit - '0'));
    }
    return tag + "AAAAAAAAAAA==";
}

// A layouts text of `count` layouts of four live panels each (2 x 2 over 1280 x 720), as the client saves
// them; `generation` changes one value of the first layout.
std::string layoutsTextBenchText(int count, int generation)
{
    std::string text;
    text.reserve(static_cast<size_t>(count) * 900);
    for (int i = 0; i < count; ++i) {
        const std::string name = "Layout " + std::to_string(100000 + i);
        text += "[" + name + "]\r\nFixedResolution=1\r\nGridSize=10\r\nHasTargetMode=1\r\nHeight=720\r\nid=" +
                std::to_string(5000 + i) + "\r\nPanelCount=4\r\n";
        for (int p = 1; p <= 4; ++p) {
            const std::string key = "Panel." + std::to_string(p) + ".";
            text += key + "DeviceId=" + std::to_string((i * 4 + p) % 64 + 1) + "\r\n" + key + "FitToWindow=2\r\n" +
                    key + "Height=360\r\n" + key + "Id=" + std::to_string(p) + "\r\n" + key +
                    "Left=" + std::to_string((p - 1) % 2 * 640) + "\r\n" + key + "ServerId=31\r\n" + key +
                    "Top=" + std::to_string((p - 1) / 2 * 360) + "\r\n" + key + "Type=1\r\n" + key + "Width=640\r\n" +
                    key + "tag=" + layoutsTextBenchPanelTag(i * 4 + p) + "\r\n";
        }
        text += "SnapToGrid=" + std::to_string(i == 0 ? generation % 2 : 0) +
                "\r\ntag=AAAAAAAAAAAAAAAAAAAAAA==\r\nVersion=2\r\nWidth=1280\r\n\r\n";
    }
    return text;
}

// Runs the event loop until the controller holds the text's layouts; false after 120 s.
bool layoutsTextBenchApplied(const TCtrlLayout& layouts, int count, int generation)
{
    QElapsedTimer timer;
    timer.start();
    // Wakes the wait below now and then, so that a text never applied ends the run.
    QTimer guard;
    guard.start(1000);
    while (true) {
        if (layouts.hooks().layouts.Count() == count) {
            const TLayout* first = layouts.hooks().layouts.findByName("Layout 100000");
            if (first != nullptr && first->snapToGrid == (generation % 2 == 1)) {
                return true;
            }
        }
        if (timer.elapsed() > 120000) {
            return false;
        }
        // Asleep until the next event, as the client's event loop: a parse off the UI thread ends in one.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The client's side of every run: the layouts controller on the UI thread of an offscreen application
// with the configuration registry built, as in the client.
struct LayoutsTextBenchClient {
    // The application and the registry come first: the controllers are Qt objects.
    const bool started = (benchOffscreenApplication("viewer_bench"), ConfigCtrlRegistry::instance(), true);
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout layouts{playbacks};

    // The text of `count` layouts applied and its first layout's panels loaded, as an operator's edit
    // starts: that layout; null (the run skipped with the error) when the text was not applied.
    TLayout* editedLayout(benchmark::State& state, int count)
    {
        layouts.layoutsStore().setText(layoutsTextBenchText(count, 0));
        if (!layoutsTextBenchApplied(layouts, count, 0)) {
            state.SkipWithError(count == 1 ? "the layout was not applied" : "the layouts were not applied");
            return nullptr;
        }
        TLayout* edited = layouts.hooks().layouts.findByName("Layout 100000");
        edited->loadPanelsFromIni(true);
        return edited;
    }
};

// The sizes of every run: texts of 1, 100, 1,000 and 5,000 layouts, timed in milliseconds of the process's
// CPU.
void layoutsTextBenchSizes(benchmark::internal::Benchmark* bench)
{
    bench->Arg(1)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

void LayoutsTextApply(benchmark::State& state)
{
    LayoutsTextBenchClient client;
    TCtrlLayout& layouts = client.layouts;
    const int count = static_cast<int>(state.range(0));
    const std::array<std::string, 2> texts = {layoutsTextBenchText(count, 0), layoutsTextBenchText(count, 1)};
    int generation = 0;
    layouts.layoutsStore().setText(texts[0]);
    if (!layoutsTextBenchApplied(layouts, count, 0)) {
        state.SkipWithError("the layouts were not applied");
        return;
    }
    for (auto _ : state) {
        ++generation;
        layouts.layoutsStore().setText(texts[static_cast<size_t>(generation % 2)]);
        if (!layoutsTextBenchApplied(layouts, count, generation)) {
            state.SkipWithError("the layouts were not applied");
            return;
        }
    }
    state.counters["text_kib"] = static_cast<double>(texts[0].size()) / 1024.0;
    layouts.clearLayouts();
}

void LayoutsTextIniRead(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string text = layoutsTextBenchText(count, 1);
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    for (auto _ : state) {
        ini.setText(text);
        benchmark::DoNotOptimize(ini.sectionExists("Layout 100000"));
    }
    state.counters["text_kib"] = static_cast<double>(text.size()) / 1024.0;
}

// The operator's edit before a save: the layout's grid switched on or off, on both sides alike. It is paused
// (neither timed nor counted) because what it costs is not the save: the grid's repaint allocates a paint
// engine, and glibc first consolidates the small blocks freed since; in a client that has just applied
// 5,000 layouts, that is hundreds of thousands of instructions in the first edit, which the one counted
// iteration of the instruction pass took for the save's.
void layoutsTextBenchEdit(benchmark::State& state, TLayout& layout, bool snap)
{
    const vexor::bench::PausedWork edit(state);
    layout.setSnapToGrid(snap);
}

// The process's resident size in MiB (0 where /proc is not there).
double layoutsTextBenchResidentMib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void LayoutsTextSave(benchmark::State& state)
{
    LayoutsTextBenchClient client;
    TCtrlLayout& layouts = client.layouts;
    const int count = static_cast<int>(state.range(0));
    // The layout an operator edits: its panels loaded, one value changed before every save.
    TLayout* edited = client.editedLayout(state, count);
    if (edited == nullptr) {
        return;
    }
    // The first save after a text was applied writes every section (nothing was written before); the saves
    // after it, each with the one layout edited, are the ones timed.
    size_t size = layouts.layoutsText().size();
    bool snap = false;
    double afterFirst = 0;
    int saves = 0;
    for (auto _ : state) {
        snap = !snap;
        layoutsTextBenchEdit(state, *edited, snap);
        const std::string& text = layouts.layoutsText();
        benchmark::DoNotOptimize(text.data());
        size = text.size();
        if (++saves == 1) {
            afterFirst = layoutsTextBenchResidentMib();
        }
    }
    while (saves < 20) {
        edited->setSnapToGrid(saves % 2 == 0);
        size = layouts.layoutsText().size();
        ++saves;
    }
    state.counters["rss_growth_mib"] = layoutsTextBenchResidentMib() - afterFirst;
    state.counters["text_kib"] = static_cast<double>(size) / 1024.0;
    layouts.clearLayouts();
}

// Writing the edited layout's section alone, as the client writes it, in a client holding the same text as
// the save's (the same heap to allocate from).
void LayoutsTextSectionWrite(benchmark::State& state)
{
    LayoutsTextBenchClient client;
    TCtrlLayout& layouts = client.layouts;
    TLayout* edited = client.editedLayout(state, static_cast<int>(state.range(0)));
    if (edited == nullptr) {
        return;
    }
    const std::shared_ptr<kova::TIniFile> own = edited->iniFile;
    bool snap = false;
    for (auto _ : state) {
        snap = !snap;
        layoutsTextBenchEdit(state, *edited, snap);
        auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
        edited->saveToIni(ini);
        benchmark::DoNotOptimize(ini->getText());
    }
    edited->iniFile = own;
    layouts.clearLayouts();
}

}  // namespace

BENCHMARK(LayoutsTextApply)->Apply(layoutsTextBenchSizes);
BENCHMARK(LayoutsTextIniRead)->Apply(layoutsTextBenchSizes);
BENCHMARK(LayoutsTextSave)->Apply(layoutsTextBenchSizes);
BENCHMARK(LayoutsTextSectionWrite)->Apply(layoutsTextBenchSizes);
