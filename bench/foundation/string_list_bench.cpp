// The string list's line splitting (setText), delimited splitting (splitToStringList) and joining
// (getText, join) of a 100,000-line text, each next to what a careful engineer writes by hand: a
// std::string::find loop into a std::vector<std::string>, and one reserved std::string filled by appends.
#include "common/base/strings/string_list.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kLines = 100000;

// CR LF lines like a CSV export: "camera 12;192.168.1.12;554;Entrance 12".
const std::string& crlfText()
{
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < kLines; ++i) {
            t += "camera " + std::to_string(i) + ";192.168.1." + std::to_string(i % 250) + ";554;Entrance " +
                 std::to_string(i) + "\r\n";
        }
        return t;
    }();
    return text;
}

const std::string& commaText()
{
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < kLines; ++i) {
            t += (i ? "," : "") + std::string("item") + std::to_string(i);
        }
        return t;
    }();
    return text;
}

// Fills `out` again, keeping its capacity, as the string list keeps the capacity of its lines. A vector made
// anew for each text also grows through a dozen reallocations, each moving every string so far into a buffer
// larger than the core's cache: work the list does not do, whose cost went with the machine's load (3.6 to
// 6.7 ms beside the 3 ms of the split itself).
void baselineSplitInto(const std::string& text, const std::string& separator, std::vector<std::string>& out)
{
    out.clear();
    size_t start = 0;
    for (size_t hit = text.find(separator); hit != std::string::npos; hit = text.find(separator, start)) {
        out.emplace_back(text, start, hit - start);
        start = hit + separator.size();
    }
    if (start < text.size()) {
        out.emplace_back(text, start);
    }
}

std::vector<std::string> baselineSplit(const std::string& text, const std::string& separator)
{
    std::vector<std::string> out;
    baselineSplitInto(text, separator, out);
    return out;
}

void BM_StringListSetText(benchmark::State& state)
{
    const std::string& text = crlfText();
    kova::StringList list;
    for (auto _ : state) {
        list.setText(text);
        benchmark::DoNotOptimize(list.lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StringListSetText)->MeasureProcessCPUTime();

void BM_BaselineSplitLines(benchmark::State& state)
{
    const std::string& text = crlfText();
    std::vector<std::string> lines;
    for (auto _ : state) {
        baselineSplitInto(text, "\r\n", lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BaselineSplitLines)->MeasureProcessCPUTime();

void BM_StringListSplitDelimited(benchmark::State& state)
{
    const std::string& text = commaText();
    kova::StringList list;
    for (auto _ : state) {
        kova::splitToStringList(text, list, ",");
        benchmark::DoNotOptimize(list.lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StringListSplitDelimited)->MeasureProcessCPUTime();

void BM_BaselineSplitDelimited(benchmark::State& state)
{
    const std::string& text = commaText();
    std::vector<std::string> pieces;
    for (auto _ : state) {
        baselineSplitInto(text, ",", pieces);
        benchmark::DoNotOptimize(pieces.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BaselineSplitDelimited)->MeasureProcessCPUTime();

void BM_StringListGetText(benchmark::State& state)
{
    kova::StringList list;
    list.setText(crlfText());
    for (auto _ : state) {
        std::string text = list.getText();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * crlfText().size()));
}
BENCHMARK(BM_StringListGetText)->MeasureProcessCPUTime();

// The best a caller can do by hand: one reservation, then appends.
void BM_BaselineReservedAppendLines(benchmark::State& state)
{
    const std::vector<std::string> lines = baselineSplit(crlfText(), "\r\n");
    for (auto _ : state) {
        size_t length = 0;
        for (const auto& line : lines) {
            length += line.size() + 2;
        }
        std::string text;
        text.reserve(length);
        for (const auto& line : lines) {
            text += line;
            text += "\r\n";
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * crlfText().size()));
}
BENCHMARK(BM_BaselineReservedAppendLines)->MeasureProcessCPUTime();

void BM_StringListJoin(benchmark::State& state)
{
    kova::StringList list;
    kova::splitToStringList(commaText(), list, ",");
    for (auto _ : state) {
        std::string text = list.join(",");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * commaText().size()));
}
BENCHMARK(BM_StringListJoin)->MeasureProcessCPUTime();

void BM_BaselineReservedJoin(benchmark::State& state)
{
    const std::vector<std::string> pieces = baselineSplit(commaText(), ",");
    for (auto _ : state) {
        size_t length = 0;
        for (const auto& piece : pieces) {
            length += piece.size() + 1;
        }
        std::string text;
        text.reserve(length);
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i) {
                text += ',';
            }
            text += pieces[i];
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * commaText().size()));
}
BENCHMARK(BM_BaselineReservedJoin)->MeasureProcessCPUTime();

}  // namespace
