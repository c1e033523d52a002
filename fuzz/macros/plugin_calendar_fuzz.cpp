// Recurrence of the calendar plug-in's events over random rules and day counts. hasEventOn must finish
// quickly for any input, and for events of up to a year occursOn must agree (match and matched day)
// with a plain transcription of the recurrence rule that walks the whole span.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/macros/plugin_calendar.h"
#include "common/system/datetime/date_time.h"

namespace {

using vms_common::kova_core::plugin::Calendar;
using vms_common::kova_core::plugin::Event;
using vms_common::kova_core::plugin::Rule;

// Cursor over the input. Reads past the end give zero bytes instead of failing, so a short input
// still fills each value asked for.
class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    template <typename T>
    T take()
    {
        T value{};
        // With 3 bytes left and an 8-byte T, n is 3 and the other bytes stay zero. at_ may already
        // lie beyond size_, as take() always advances by the full sizeof(T); without the inner min
        // the subtraction would wrap.
        const size_t n = std::min(sizeof(T), size_ - std::min(at_, size_));
        if (n > 0) {  // an empty input comes as a null pointer
            std::memcpy(&value, data_ + at_, n);
        }
        at_ += sizeof(T);
        return value;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Mostly days around 2023 with a time of day; sometimes any double at all.
double fuzzDayCount(FuzzBytes& bytes)
{
    const uint8_t mode = bytes.take<uint8_t>();
    // Half of the mode values take eight raw bytes, so NaN, infinities and huge values occur too;
    // the rest stay from 12232 to just under 77768.
    if (mode & 0x80) {
        return bytes.take<double>();
    }
    return 45000.0 + bytes.take<int16_t>() + bytes.take<uint8_t>() / 256.0;
}

bool referenceUsable(double value)
{
    // Besides refusing NaN and infinities, the bounds keep the later casts to int32_t defined.
    return std::isfinite(value) && value >= -693593.0 && value < 2958466.0;
}

// The rule as written: every day of the span is a candidate, with no early end.
bool referenceOccursOn(const Rule& rule, double start, double end, double date, int32_t& matched)
{
    if (!referenceUsable(start) || !referenceUsable(end) || !referenceUsable(date)) {
        return false;
    }
    // Counted in whole days, times of day cut off: 45000.75 to 45002.25 gives 2, so three
    // candidate days; 45000.9 to 45000.1 gives 0 and still one candidate.
    const int32_t span = static_cast<int32_t>(std::trunc(end)) - static_cast<int32_t>(std::trunc(start));
    if (span < 0) {
        return false;
    }
    const int32_t d = static_cast<int32_t>(std::trunc(date));
    for (int32_t i = 0; i <= span; ++i) {
        const double r = start + i;
        const int32_t rd = static_cast<int32_t>(std::trunc(r));
        bool match = false;
        if (rule.frequency == "daily") {
            match = rule.isOccurrence(d - rd, date);
        } else if (rule.frequency == "weekly") {
            const int32_t diff = d - rd;
            // Needed because the division truncates towards zero: a date 3 days before the
            // candidate would give -3 / 7 = 0 and pass as the first week.
            if (diff >= 0) {
                const char weekday = static_cast<char>('0' + kova::TDateTime(date).dayOfWeek());
                if (rule.pattern == "0" || rule.pattern.find(weekday) != std::string::npos) {
                    match = rule.isOccurrence(diff / 7, date);
                }
            }
        } else if (rule.frequency == "monthly" || rule.frequency == "yearly") {
            uint16_t ry, rm, rday, dy, dm, dday;
            kova::TDateTime(r).decodeDate(ry, rm, rday);
            kova::TDateTime(date).decodeDate(dy, dm, dday);
            // The day of the month must be equal, so a candidate on the 31st finds nothing in
            // shorter months. Months are counted across years: December 2023 to February 2024 is
            // 24290 - 24288 = 2.
            if (rule.frequency == "monthly" && rday == dday) {
                match = rule.isOccurrence((dm + 12 * dy) - (rm + 12 * ry), date);
            } else if (rule.frequency == "yearly" && rm == dm && rday == dday) {
                match = rule.isOccurrence(dy - ry, date);
            }
        }
        if (match) {
            // One-based day of the span; the walk goes upwards, so the earliest matching day is
            // reported.
            matched = i + 1;
            return true;
        }
    }
    return false;
}

// The reference compares names exactly, so "" and "Daily" never match there. The two table lengths
// must agree with the % 6 and % 8 that index them.
const char* const kFuzzFrequencies[] = {"daily", "weekly", "monthly", "yearly", "", "Daily"};
const char* const kFuzzPatterns[] = {"0", "2,4", "1,7", "", "3", "1,2,3,4,5,6,7", "12", ",,"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes bytes(data, size);
    Calendar calendar;
    const uint16_t year = bytes.take<uint16_t>();
    const uint16_t month = bytes.take<uint16_t>();
    const uint16_t day = bytes.take<uint16_t>();
    const double date = fuzzDayCount(bytes);
    while (!bytes.empty() && calendar.events.size() < 16) {
        Event event;
        event.rule.frequency = kFuzzFrequencies[bytes.take<uint8_t>() % 6];
        event.rule.pattern = kFuzzPatterns[bytes.take<uint8_t>() % 8];
        event.rule.interval = bytes.take<int8_t>();
        event.rule.count = bytes.take<int8_t>();
        event.rule.untilDayCount = bytes.take<uint8_t>() % 2 ? fuzzDayCount(bytes) : 0.0;
        event.startDayCount = fuzzDayCount(bytes);
        event.endDayCount =
            bytes.take<uint8_t>() % 2 ? event.startDayCount + bytes.take<uint8_t>() / 8.0 : fuzzDayCount(bytes);
        event.deleted = bytes.take<uint8_t>() % 4 == 0;
        calendar.events.push_back(event);
    }
    calendar.hasEventOn(year, month, day);
    for (const Event& event : calendar.events) {
        int32_t matched = 0;
        const bool found = event.rule.occursOn(event.startDayCount, event.endDayCount, date, matched);
        // Keeps the reference's day-by-day walk short; a NaN difference compares false and is
        // skipped. The matched day is compared only when a match was found.
        if (std::fabs(event.endDayCount - event.startDayCount) <= 366) {
            int32_t expected = 0;
            const bool reference =
                referenceOccursOn(event.rule, event.startDayCount, event.endDayCount, date, expected);
            if (found != reference || (found && matched != expected)) {
                std::abort();
            }
        }
    }
    return 0;
}
