// The text and number conversions against what a careful engineer writes by hand for the same job:
//   int -> text:    kova::intToStr            vs std::to_chars into a stack buffer, then a string
//   text -> int:    kova::strToIntDef         vs std::from_chars with a default
//   double -> text: kova::doubleToStr "%.14f" vs std::to_chars (fixed, 14 decimals) and snprintf "%.14f"
//   text -> double: kova::strToDoubleDef      vs std::from_chars with a default
//   lower case:     kova::lowerCase           vs a 256-entry ASCII table over a reserved copy
//   split / join:   kova::splitString / kova::joinStrings vs a find loop into a reserved vector / one
//                   reserved string with appends
#include "common/base/text/text_conversions.h"

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Gives 256 ints, negated at even positions so that both signs are converted. The list starts -1,
// 20, -153, 1084. No random source is involved, so repeated calls build the same input for the
// kova side and its reference.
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

// Writes the same ints in the same order with std::to_string: no spaces, no plus sign and a
// leading minus where negative. std::from_chars reads exactly this form; it would reject leading
// blanks or a plus.
std::vector<std::string> sampleIntTexts()
{
    std::vector<std::string> texts;
    for (const int v : sampleInts()) {
        texts.push_back(std::to_string(v));
    }
    return texts;
}

// Gives 256 positive doubles that grow by about 1.37 per step: 0.1, 0.15, 0.2185 and so on.
std::vector<double> sampleDoubles()
{
    std::vector<double> values;
    double v = 0.1;
    for (int i = 0; i < 256; ++i) {
        values.push_back(v);
        v = v * 1.37 + 0.013;
        // A value above a million is scaled back to just over 1, so the list stays between 0.1 and
        // 1e6. With 14 decimals the longest text is then 7 + 1 + 14 = 22 characters, which the
        // 64-byte buffers below rely on.
        if (v > 1e6) {
            v /= 1e6;
        }
    }
    return values;
}

std::vector<std::string> sampleDoubleTexts()
{
    std::vector<std::string> texts;
    for (const double v : sampleDoubles()) {
        // Both readers parse texts written by kova::doubleToStr, so a change to its output changes
        // the input of the from_chars reference too.
        texts.push_back(kova::doubleToStr(v));
    }
    return texts;
}

const std::string& sampleLine()
{
    // Built on the first call and kept for the process, so the split, join and lower-case runs
    // share one text and may hold references to it.
    static const std::string line = [] {
        std::string text;
        for (int i = 0; i < 64; ++i) {
            // Yields "Camera Name 0,Camera Name 37" up to "Camera Name 2331": 64 names, 63 commas,
            // none at the end, 1055 bytes. The std::string in the middle is needed because two
            // literals cannot be added.
            text += (i ? "," : "") + std::string("Camera Name ") + std::to_string(i * 37);
        }
        return text;
    }();
    return line;
}

// Runs f on every item per benchmark iteration and reports items per second.
template <typename Items, typename F>
void eachItem(benchmark::State& state, const Items& items, F f)
{
    // The samples arrive as an argument, so they are built before timing starts. A temporary
    // passed by the caller lives until this function returns, which keeps the reference valid.
    for (auto _ : state) {
        for (const auto& item : items) {
            f(item);
        }
    }
    // One iteration covers the whole list, so with 256 samples the time per iteration is that of
    // 256 conversions.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items.size()));
}

// --- int to text ------------------------------------------------------------------------------------------

void IntToText_kova(benchmark::State& state)
{
    eachItem(state, sampleInts(), [](const auto& v) { benchmark::DoNotOptimize(kova::intToStr(v)); });
}
BENCHMARK(IntToText_kova)->MeasureProcessCPUTime();

void IntToText_toChars(benchmark::State& state)
{
    eachItem(state, sampleInts(), [](int v) {
        // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room
        // and its error code needs no check.
        char buffer[16];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        // to_chars writes no terminating zero; the returned end pointer marks the length.
        benchmark::DoNotOptimize(std::string(buffer, end));
    });
}
BENCHMARK(IntToText_toChars)->MeasureProcessCPUTime();

// --- text to int ------------------------------------------------------------------------------------------

void TextToInt_kova(benchmark::State& state)
{
    eachItem(state, sampleIntTexts(), [](const auto& t) { benchmark::DoNotOptimize(kova::strToIntDef(t, 0)); });
}
BENCHMARK(TextToInt_kova)->MeasureProcessCPUTime();

void TextToInt_fromChars(benchmark::State& state)
{
    eachItem(state, sampleIntTexts(), [](const std::string& t) {
        int value = 0;
        // Only the error code is tested, so "12x" would count as 12. The sample texts are whole
        // numbers, where this makes no difference.
        if (std::from_chars(t.data(), t.data() + t.size(), value).ec != std::errc()) {
            value = 0;
        }
        benchmark::DoNotOptimize(value);
    });
}
BENCHMARK(TextToInt_fromChars)->MeasureProcessCPUTime();

// --- double to text ---------------------------------------------------------------------------------------

void DoubleToText_kova(benchmark::State& state)
{
    eachItem(state, sampleDoubles(), [](const auto& v) { benchmark::DoNotOptimize(kova::doubleToStr(v)); });
}
BENCHMARK(DoubleToText_kova)->MeasureProcessCPUTime();

void DoubleToText_kovaFormat(benchmark::State& state)
{
    // Passes the format string at run time, with the same 14 decimals as the snprintf reference.
    eachItem(state, sampleDoubles(), [](const auto& v) { benchmark::DoNotOptimize(kova::format("%.14f", v)); });
}
BENCHMARK(DoubleToText_kovaFormat)->MeasureProcessCPUTime();

void DoubleToText_toChars(benchmark::State& state)
{
    eachItem(state, sampleDoubles(), [](double v) {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 14).ptr;
        benchmark::DoNotOptimize(std::string(buffer, end));
    });
}
BENCHMARK(DoubleToText_toChars)->MeasureProcessCPUTime();

void DoubleToText_snprintf(benchmark::State& state)
{
    eachItem(state, sampleDoubles(), [](double v) {
        char buffer[64];
        // snprintf returns the length the full text needs, not what it stored, so n is a valid
        // length only while the samples fit the buffer.
        const int n = std::snprintf(buffer, sizeof buffer, "%.14f", v);
        benchmark::DoNotOptimize(std::string(buffer, static_cast<size_t>(n)));
    });
}
BENCHMARK(DoubleToText_snprintf)->MeasureProcessCPUTime();

// --- text to double ---------------------------------------------------------------------------------------

void TextToDouble_kova(benchmark::State& state)
{
    eachItem(state, sampleDoubleTexts(), [](const auto& t) { benchmark::DoNotOptimize(kova::strToDoubleDef(t, 0.0)); });
}
BENCHMARK(TextToDouble_kova)->MeasureProcessCPUTime();

void TextToDouble_fromChars(benchmark::State& state)
{
    eachItem(state, sampleDoubleTexts(), [](const std::string& t) {
        double value = 0.0;
        if (std::from_chars(t.data(), t.data() + t.size(), value).ec != std::errc()) {
            value = 0.0;
        }
        benchmark::DoNotOptimize(value);
    });
}
BENCHMARK(TextToDouble_fromChars)->MeasureProcessCPUTime();

// --- lower case -------------------------------------------------------------------------------------------

void LowerCase_kova(benchmark::State& state)
{
    const std::string& line = sampleLine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kova::lowerCase(line));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(LowerCase_kova)->MeasureProcessCPUTime();

// ASCII only, as every case fold of the program's own texts.
const std::array<char, 256>& asciiLowerTable()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        // The counter is an int because an unsigned char would wrap to 0 before reaching 256.
        for (int c = 0; c < 256; ++c) {
            // 'A' (65) becomes 65 + 32 = 97, 'a'; '[' (91) stays. Bytes from 128 up keep their bit
            // pattern, so UTF-8 sequences pass through unchanged.
            t[static_cast<size_t>(c)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
        return t;
    }();
    return table;
}

void LowerCase_asciiTable(benchmark::State& state)
{
    const std::string& line = sampleLine();
    // Fetched once outside the loop, which keeps building the table out of the timing.
    const std::array<char, 256>& table = asciiLowerTable();
    for (auto _ : state) {
        // Sized rather than only reserved, since the loop assigns by index.
        std::string copy(line.size(), '\0');
        for (size_t i = 0; i < line.size(); ++i) {
            // Plain char may be signed; without the cast a byte above 127 would turn into a huge
            // index.
            copy[i] = table[static_cast<unsigned char>(line[i])];
        }
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(LowerCase_asciiTable)->MeasureProcessCPUTime();

// --- split and join ---------------------------------------------------------------------------------------

void Split_kova(benchmark::State& state)
{
    const std::string& line = sampleLine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kova::splitString(line, ",", true));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(Split_kova)->MeasureProcessCPUTime();

void Split_kovaViews(benchmark::State& state)
{
    const std::string& line = sampleLine();
    for (auto _ : state) {
        // Takes the same line and arguments as Split_kova, so the two timings can be set side by
        // side.
        benchmark::DoNotOptimize(kova::splitStringView(line, ",", true));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(Split_kovaViews)->MeasureProcessCPUTime();

void Split_findLoop(benchmark::State& state)
{
    const std::string& line = sampleLine();
    for (auto _ : state) {
        std::vector<std::string> pieces;
        // Matches the 64 names of sampleLine; if that count grows, the vector reallocates inside
        // the timed loop.
        pieces.reserve(64);
        size_t start = 0;
        // The first comma is at 13, so the first piece is characters 0 to 12 and the search
        // resumes at 14.
        for (size_t hit = line.find(','); hit != std::string::npos; hit = line.find(',', start)) {
            pieces.emplace_back(line, start, hit - start);
            start = hit + 1;
        }
        // The rest after the last comma is added unconditionally: "a," would give "a" and an empty
        // piece, and an empty line one empty piece.
        pieces.emplace_back(line, start);
        benchmark::DoNotOptimize(pieces);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(Split_findLoop)->MeasureProcessCPUTime();

void Join_kova(benchmark::State& state)
{
    // Splitting happens once before the timing; only the joining is measured.
    const auto pieces = kova::splitString(sampleLine(), ",", true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kova::joinStrings(pieces, ", "));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pieces.size()));
}
BENCHMARK(Join_kova)->MeasureProcessCPUTime();

void Join_reservedAppend(benchmark::State& state)
{
    const auto pieces = kova::splitString(sampleLine(), ",", true);
    const std::string_view separator = ", ";
    for (auto _ : state) {
        size_t length = 0;
        for (const std::string& piece : pieces) {
            // Counts a separator for each piece although the first gets none: "a" and "b" reserve
            // 6 bytes for the 4 of "a, b". The spare two cost nothing and the appends never
            // reallocate.
            length += piece.size() + separator.size();
        }
        std::string text;
        text.reserve(length);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Writing the separator before each piece but the first leaves none at the end, and an
            // empty list gives an empty text.
            if (i) {
                text += separator;
            }
            text += pieces[i];
        }
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pieces.size()));
}
BENCHMARK(Join_reservedAppend)->MeasureProcessCPUTime();

}  // namespace
