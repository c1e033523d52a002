// ryx::Translator over every key of its table against Qt's own translate of the same source texts, with a
// catalogue installed: what the key table and its lookup add to a translation.
#include "common/translator/translator.h"

#include <QCoreApplication>
#include <QTranslator>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TranslatorBenchApp {
    TranslatorBenchApp()
    {
        static int argc = 1;
        static char name[] = "translator_bench";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        if (!catalogue.load(QStringLiteral(VEXOR_TRANSLATOR_BENCH_QM)) ||
            !QCoreApplication::installTranslator(&catalogue)) {
            std::fprintf(stderr, "catalogue %s not loaded\n", VEXOR_TRANSLATOR_BENCH_QM);
        }
        for (size_t i = 0; i < ryx::Translator::rowCount(); ++i) {
            keys.emplace_back(ryx::Translator::rows()[i].key);
            sources.emplace_back(ryx::Translator::rows()[i].source);
        }
    }
    std::unique_ptr<QCoreApplication> app;
    QTranslator catalogue;
    std::vector<std::string> keys;
    std::vector<std::string> sources;
};

TranslatorBenchApp& benchApp()
{
    static TranslatorBenchApp instance;
    return instance;
}

void BM_TranslatorAllKeys(benchmark::State& state)
{
    auto& app = benchApp();
    const ryx::Translator translator;
    for (auto _ : state) {
        for (const std::string& key : app.keys) {
            benchmark::DoNotOptimize(translator.translate("Status", key));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(app.keys.size()));
}
BENCHMARK(BM_TranslatorAllKeys)->MeasureProcessCPUTime();

// The reference: Qt's translate of the source texts, converted to UTF-8 as the translator's callers need.
// The conversion is the translator's own (one string written straight from an ASCII text): Qt's
// toUtf8().toStdString() makes a byte array and then a second copy, work no caller of the translator pays
// for, so against the translator it hid the key table's cost and against the QString alone it measured
// Qt's two copies rather than the conversion a caller gets.
void BM_QtTranslateSourcesUtf8(benchmark::State& state)
{
    auto& app = benchApp();
    for (auto _ : state) {
        for (const std::string& source : app.sources) {
            benchmark::DoNotOptimize(
                ryx::Translator::utf8Text(QCoreApplication::translate("Status", source.c_str(), nullptr, -1)));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(app.sources.size()));
}
BENCHMARK(BM_QtTranslateSourcesUtf8)->MeasureProcessCPUTime();

// Qt's translate alone, as a QString.
void BM_QtTranslateSources(benchmark::State& state)
{
    auto& app = benchApp();
    for (auto _ : state) {
        for (const std::string& source : app.sources) {
            benchmark::DoNotOptimize(QCoreApplication::translate("Status", source.c_str(), nullptr, -1));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(app.sources.size()));
}
BENCHMARK(BM_QtTranslateSources)->MeasureProcessCPUTime();

// The key lookup alone.
void BM_TranslatorKeyLookup(benchmark::State& state)
{
    auto& app = benchApp();
    for (auto _ : state) {
        for (const std::string& key : app.keys) {
            benchmark::DoNotOptimize(ryx::Translator::sourceText(key));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(app.keys.size()));
}
BENCHMARK(BM_TranslatorKeyLookup)->MeasureProcessCPUTime();

}  // namespace
