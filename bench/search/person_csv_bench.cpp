// The person database's bulk paths. An export of 100,000 persons of 17 fields each (the lines built from the
// persons, quoted where needed, and written atomically) against one fwrite of the same bytes, prepared
// beforehand. The match layout's refill of 1000 matches over 10,000 persons and 500 devices (the fields copied
// under the list's shared lock, names looked up, rows added, the selection restored and reported) against a
// QTableWidget filled with the same 1000 x 4 texts, prepared beforehand.
#include "bench/bench_offscreen_app.h"
#include "client/search/persons/match_layout.h"
#include "client/search/persons/match_view.h"
#include "client/search/persons/person_csv.h"
#include "common/base/strings/string_list.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/devices/device_name_lookup.h"

#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two pairs of benchmarks set a real path against a plain one that produces the same output. The
// CSV pair shares one file path and a person list filled on first use; its reference writes text
// made once by the same exportLines call. In the match pair each side builds its own identical
// MatchBenchSite: the layout gets pointers into it, while the reference turns it into texts. All
// of this preparation comes before the timed loops.
constexpr int kCsvBenchPersons = 100000;

vms_common::kova_core::TPersonList& csvBenchPersons()
{
    static vms_common::kova_core::TPersonList persons(true);
    // Only the first call fills the list; both callers ask for it before their loop starts.
    if (persons.Count() == 0) {
        std::vector<std::string> lines;
        lines.reserve(kCsvBenchPersons);
        for (int i = 1; i <= kCsvBenchPersons; ++i) {
            const std::string n = std::to_string(i);
            // Semicolons separate the 17 fields, so the comma in "Street 7, 4" belongs to the
            // text. The eighth field is left empty.
            lines.push_back(n + ";First" + n + ";Last" + n + ";Street " + n + ", 4;" + n + ";City;+31 " + n + ";;06" +
                            n + ";AB-" + n + ";van;notes " + n + ";R" + n +
                            ";2026-05-01 10:00:00.000;true;2026-04-01 10:00:00.000;false");
        }
        persons.loadFromList(kova::StringList(lines));
    }
    return persons;
}

std::string csvBenchPath()
{
    // The two CSV benchmarks use this path in turn, and each removes the file after its loop.
    return (std::filesystem::temp_directory_path() / "vexor-person-csv-bench.csv").string();
}

void PersonCsvExport100k(benchmark::State& state)
{
    const kova::StringList fields(vms_common::kova_core::TPerson::allFieldNames());
    auto& persons = csvBenchPersons();
    const std::string path = csvBenchPath();
    for (auto _ : state) {
        // Building the lines is timed together with writing them, whereas the reference times the
        // writing alone.
        const bool saved = person_csv::saveCsvFile(path, person_csv::exportLines(persons, fields, 2));
        benchmark::DoNotOptimize(saved);
    }
    std::filesystem::remove(path);
}

void PersonCsvFwriteReference(benchmark::State& state)
{
    const kova::StringList fields(vms_common::kova_core::TPerson::allFieldNames());
    // Fields and last argument must stay equal to those of the export, or the two sides would
    // write different text.
    kova::StringList lines = person_csv::exportLines(csvBenchPersons(), fields, 2);
    const std::string bytes = lines.getText();
    const std::string path = csvBenchPath();
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const size_t written = file != nullptr ? std::fwrite(bytes.data(), 1, bytes.size(), file) : 0;
        if (file != nullptr) {
            // Closing flushes what stdio still buffers, so it belongs inside the timed loop.
            std::fclose(file);
        }
        benchmark::DoNotOptimize(written);
    }
    std::filesystem::remove(path);
}

// The persons and matches of one match benchmark. Persons carry just a number and two names, which
// is all the reference's name column needs.
struct MatchBenchSite {
    MatchBenchSite()
    {
        std::vector<std::string> lines;
        for (int i = 1; i <= 10000; ++i) {
            lines.push_back(std::to_string(i) + ";First" + std::to_string(i) + ";Last" + std::to_string(i) +
                            ";;;;;;;;;;;;;;");
        }
        persons.loadFromList(kova::StringList(lines));
        for (int i = 1; i <= 1000; ++i) {
            auto* match = new vms_common::kova_core::TPlavikMatch();
            match->setId(i);
            // Devices run from 0 to 499 and each gets two matches: 500 and 1000 both fall on
            // device 0. Persons are all different, from 8 for match 1 to 7001 for match 1000.
            match->setDeviceId(i % 500);
            match->setServerId(1);
            match->setPersonId(1 + (i * 7) % 10000);
            match->setTime(kova::TDateTime(46000.0 + i / 86400.0));
            matches.Add(match);
        }
    }
    vms_common::kova_core::TPersonList persons{true};
    MatchList matches{true};
};

void PersonMatchShow1000(benchmark::State& state)
{
    benchOffscreenApplication("search_bench");
    // Declared before the layout and so destroyed after it, because the layout is handed the
    // addresses of both lists.
    MatchBenchSite site;
    PersonMatchLayout layout;
    layout.setOnMatchSelected([](const vms_common::kova_core::TKovaMatch&) {});
    layout.onRequestReferenceImage = [](int) {};
    // Covers every device id of the matches, on their server 1, so that each match has a name to
    // find.
    for (int device = 0; device < 500; ++device) {
        layout.deviceNames().Add(new vms_common::kova_core_types::TDeviceNameLookup{
            device, 1, "Camera " + std::to_string(device), "", "", "", ""});
    }
    layout.setPersonList(&site.persons);
    layout.init();
    layout.layout().callbacks().onShown();
    for (auto _ : state) {
        layout.showMatches(&site.matches);
        benchmark::DoNotOptimize(layout.view().rowCount());
    }
    layout.detachReferenceImage();
}

void PersonMatchTableReference(benchmark::State& state)
{
    benchOffscreenApplication("search_bench");
    MatchBenchSite site;
    std::vector<QString> texts;
    for (int i = 1; i <= 1000; ++i) {
        const auto* match = site.matches[static_cast<size_t>(i - 1)];
        texts.push_back(QString::fromStdString(match->typeName()));
        texts.push_back(QString::fromStdString(match->DateTimeString()));
        texts.push_back(QString("Camera %1").arg(i % 500));
        // QString::arg replaces both %1 markers with the one number: match 1 gives "First8 Last8".
        texts.push_back(QString("First%1 Last%1").arg(1 + (i * 7) % 10000));
    }
    QTableWidget table(0, 4);
    for (auto _ : state) {
        // Deletes the items of the previous pass, which the table owns, so every pass fills an
        // empty table.
        table.setRowCount(0);
        for (int row = 0; row < 1000; ++row) {
            table.setRowCount(row + 1);
            for (int column = 0; column < 4; ++column) {
                // Texts lie row by row, four to a row: row 2, column 3 is text 11.
                table.setItem(row, column,
                              new QTableWidgetItem(texts[static_cast<size_t>(row) * 4 + static_cast<size_t>(column)]));
            }
        }
        // Stands in for the selection the layout restores after its refill.
        table.setCurrentCell(0, 0);
        benchmark::DoNotOptimize(table.rowCount());
    }
}

}  // namespace

// CPU time is taken over the whole process; waiting for the disk shows in the wall time only.
BENCHMARK(PersonCsvExport100k)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(PersonCsvFwriteReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(PersonMatchShow1000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(PersonMatchTableReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
