// The text and number conversions against plain standard-library forms of the same job.
//   int -> text:    kova::intToStr            vs std::to_string
//   text -> int:    kova::strToIntDef         vs std::stoi (with its exception handling)
//   double -> text: kova::doubleToStr "%.14f" vs std::ostringstream (fixed, 14 decimals, classic locale)
//   text -> double: kova::strToDoubleDef      vs std::stod
//   lower case:     kova::lowerCase           vs std::transform with std::tolower
//   split / join:   kova::splitString / kova::joinStrings vs std::getline / std::ostringstream
#include "common/system/text/text_conversions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<int> sampleInts()
{
    std::vector<int> values;
    int v = 1;
    for (int i = 0; i < 256; ++i) {
        values.push_back((i % 2) ? v : -v);
        v = (v * 7 + 13) % 2000000000;
    }
    return values;
}

std::vector<std::string> sampleIntTexts()
{
    std::vector<std::string> texts;
    for (const int v : sampleInts())
        texts.push_back(std::to_string(v));
    return texts;
}

std::vector<double> sampleDoubles()
{
    std::vector<double> values;
    double v = 0.1;
    for (int i = 0; i < 256; ++i) {
        values.push_back(v);
        v = v * 1.37 + 0.013;
        if (v > 1e6)
            v /= 1e6;
    }
    return values;
}

std::vector<std::string> sampleDoubleTexts()
{
    std::vector<std::string> texts;
    for (const double v : sampleDoubles())
        texts.push_back(kova::doubleToStr(v));
    return texts;
}

const std::string& sampleLine()
{
    static const std::string line = [] {
        std::string text;
        for (int i = 0; i < 64; ++i)
            text += (i ? "," : "") + std::string("Camera Name ") + std::to_string(i * 37);
        return text;
    }();
    return line;
}

// Runs f on every item per benchmark iteration and reports items per second.
template <typename Items, typename F>
void eachItem(benchmark::State& state, const Items& items, F f)
{
    for (auto _ : state)
        for (const auto& item : items)
            f(item);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items.size()));
}

// --- int to text ------------------------------------------------------------------------------------------

void IntToText_kova(benchmark::State& state)
{
    eachItem(state, sampleInts(), [](const auto& v) { benchmark::DoNotOptimize(kova::intToStr(v)); });
}
BENCHMARK(IntToText_kova);

void IntToText_stdToString(benchmark::State& state)
{
    eachItem(state, sampleInts(), [](const auto& v) { benchmark::DoNotOptimize(std::to_string(v)); });
}
BENCHMARK(IntToText_stdToString);

// --- text to int ------------------------------------------------------------------------------------------

void TextToInt_kova(benchmark::State& state)
{
    eachItem(state, sampleIntTexts(), [](const auto& t) { benchmark::DoNotOptimize(kova::strToIntDef(t, 0)); });
}
BENCHMARK(TextToInt_kova);

void TextToInt_stdStoi(benchmark::State& state)
{
    eachItem(state, sampleIntTexts(), [](const std::string& t) {
        int value = 0;
        try {
            value = std::stoi(t);
        } catch (const std::exception&) {
            value = 0;
        }
        benchmark::DoNotOptimize(value);
    });
}
BENCHMARK(TextToInt_stdStoi);

// --- double to text ---------------------------------------------------------------------------------------

void DoubleToText_kova(benchmark::State& state)
{
    eachItem(state, sampleDoubles(), [](const auto& v) { benchmark::DoNotOptimize(kova::doubleToStr(v)); });
}
BENCHMARK(DoubleToText_kova);

void DoubleToText_kovaFormat(benchmark::State& state)
{
    eachItem(state, sampleDoubles(), [](const auto& v) { benchmark::DoNotOptimize(kova::format("%.14f", v)); });
}
BENCHMARK(DoubleToText_kovaFormat);

void DoubleToText_ostringstream(benchmark::State& state)
{
    eachItem(state, sampleDoubles(), [](double v) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out.setf(std::ios::fixed);
        out.precision(14);
        out << v;
        benchmark::DoNotOptimize(out.str());
    });
}
BENCHMARK(DoubleToText_ostringstream);

// --- text to double ---------------------------------------------------------------------------------------

void TextToDouble_kova(benchmark::State& state)
{
    eachItem(state, sampleDoubleTexts(), [](const auto& t) { benchmark::DoNotOptimize(kova::strToDoubleDef(t, 0.0)); });
}
BENCHMARK(TextToDouble_kova);

void TextToDouble_stdStod(benchmark::State& state)
{
    eachItem(state, sampleDoubleTexts(), [](const auto& t) { benchmark::DoNotOptimize(std::stod(t)); });
}
BENCHMARK(TextToDouble_stdStod);

// --- lower case -------------------------------------------------------------------------------------------

void LowerCase_kova(benchmark::State& state)
{
    const std::string& line = sampleLine();
    for (auto _ : state)
        benchmark::DoNotOptimize(kova::lowerCase(line));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(LowerCase_kova);

void LowerCase_stdTolower(benchmark::State& state)
{
    const std::string& line = sampleLine();
    for (auto _ : state) {
        std::string copy = line;
        std::transform(copy.begin(), copy.end(), copy.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(LowerCase_stdTolower);

// --- split and join ---------------------------------------------------------------------------------------

void Split_kova(benchmark::State& state)
{
    const std::string& line = sampleLine();
    for (auto _ : state)
        benchmark::DoNotOptimize(kova::splitString(line, ",", true));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(Split_kova);

void Split_kovaViews(benchmark::State& state)
{
    const std::string& line = sampleLine();
    for (auto _ : state)
        benchmark::DoNotOptimize(kova::splitStringView(line, ",", true));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(Split_kovaViews);

void Split_stdGetline(benchmark::State& state)
{
    const std::string& line = sampleLine();
    for (auto _ : state) {
        std::vector<std::string> pieces;
        std::istringstream in(line);
        std::string piece;
        while (std::getline(in, piece, ','))
            pieces.push_back(piece);
        benchmark::DoNotOptimize(pieces);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(Split_stdGetline);

void Join_kova(benchmark::State& state)
{
    const auto pieces = kova::splitString(sampleLine(), ",", true);
    for (auto _ : state)
        benchmark::DoNotOptimize(kova::joinStrings(pieces, ", "));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pieces.size()));
}
BENCHMARK(Join_kova);

void Join_ostringstream(benchmark::State& state)
{
    const auto pieces = kova::splitString(sampleLine(), ",", true);
    for (auto _ : state) {
        std::ostringstream out;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            out << (i ? ", " : "") << pieces[i];
        benchmark::DoNotOptimize(out.str());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pieces.size()));
}
BENCHMARK(Join_ostringstream);

}  // namespace

BENCHMARK_MAIN();
