// Loading a person database of 10,000 persons as a recording server sends it (one text form per line)
// into the person list. The baseline splits the same lines at ";" into vectors of trimmed strings, the
// least any reader of the text form has to do.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/base/strings/string_list.h"
#include "common/model/analytics/persons/person_list.h"

namespace {

// Times two readers over one shared set of lines: personLines builds the text on its first call,
// ahead of the timed loops, and both benchmarks hold only a reference to it. One hands the lines
// whole to the list, the other cuts them up itself with personBenchTrim. Both count one item per
// person per pass, so their rates compare directly.
constexpr int personCount = 10000;

const kova::StringList& personLines()
{
    static const kova::StringList lines = [] {
        kova::StringList list;
        for (int i = 0; i < personCount; ++i) {
            const std::string n = std::to_string(i);
            // Each line has 17 fields between 16 semicolons; the ";;" leaves the eighth empty, so
            // both readers also meet a field without text.
            list.add(n + ";First" + n + ";Lastname" + n + ";Main Street " + n + ";1234 AB;Springfield;+31 10 555" + n +
                     ";;+31 6 555" + n + ";AB-" + n + "-CD;van;regular visitor;REF" + n +
                     ";2025-12-31;true;2026-06-30 23:59:59;true");
        }
        return list;
    }();
    return lines;
}

std::string_view personBenchTrim(std::string_view piece)
{
    const size_t first = piece.find_first_not_of(' ');
    // An empty or all-space piece ends here, as substr at npos would throw.
    if (first == std::string_view::npos) {
        return std::string_view();
    }
    // For " ab " first is 1 and the last non-space is 2, so the length is 2 - 1 + 1 = 2. The view
    // still points into the caller's text.
    return piece.substr(first, piece.find_last_not_of(' ') - first + 1);
}

void PersonListLoadFromList(benchmark::State& state)
{
    const kova::StringList& lines = personLines();
    vms_common::kova_core::TPersonList persons(true);
    for (auto _ : state) {
        persons.loadFromList(lines);
        benchmark::DoNotOptimize(persons.data());
    }
    state.SetItemsProcessed(state.iterations() * personCount);
}
BENCHMARK(PersonListLoadFromList)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void SplitLinesIntoStringVectors(benchmark::State& state)
{
    const kova::StringList& lines = personLines();
    for (auto _ : state) {
        std::vector<std::vector<std::string>> records;
        records.reserve(lines.lines.size());
        for (const std::string& line : lines.lines) {
            std::vector<std::string> fields;
            fields.reserve(17);
            const std::string_view text(line);
            size_t start = 0;
            for (size_t hit = text.find(';'); hit != std::string_view::npos; hit = text.find(';', start)) {
                fields.emplace_back(personBenchTrim(text.substr(start, hit - start)));
                start = hit + 1;
            }
            // The loop ends at the last semicolon, so the tail is added here; a line ending in one
            // yields an empty last field.
            fields.emplace_back(personBenchTrim(text.substr(start)));
            records.push_back(std::move(fields));
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * personCount);
}
BENCHMARK(SplitLinesIntoStringVectors)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
