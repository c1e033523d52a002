/*
 * Answers the timeline's painting and event-search questions by turning an interval into seconds
 * of the day and reading differences of running sums. Every question goes through recordOf, which
 * finds or creates the day's record, loads its bytes from the data service, has the matching
 * rebuildPreprocessedRecord decode them when their size calls for it, and requests the day when it
 * is absent or due for a refresh. A newly created record comes back with zero tables; its data can
 * appear at a later lookup. The stamp given with a question decides whether a fetch is reused,
 * when today is asked for again and which record is evicted first.
 */
#include "common/server_link/timeline/timeline_preprocessed_cache.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <type_traits>

#include "common/link_records/requests/server_request_records.h"
#include "common/server_link/timeline/timeline_cache_client.h"
#include "common/server_link/timeline/timeline_data_cache.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client {

namespace {

constexpr int kPreprocessedDaySeconds = PreprocessedInfo::kSecondsPerDay;

// Values outside the 32-bit range stick to the nearest limit, so the narrowing cast cannot change
// the sign of a large count.
int32_t preprocessedClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// cumulative[i] = the sum of perSecond[0..i-1]. Counts come from outside data, so a sum beyond 32 bits
// stays at the largest value instead of wrapping.
void preprocessedFillCumulative(const std::vector<int32_t>& perSecond, std::vector<int32_t>& cumulative)
{
    // The sum is held in 64 bits so that adding a large count to a sum already at the limit cannot
    // overflow before min cuts it back. Counts 2, 0, 3 give the entries 0, 2, 2, 5, and seconds 1
    // to 2 then sum to 5 - 2 = 3.
    int64_t sum = 0;
    cumulative[0] = 0;
    for (int i = 0; i < kPreprocessedDaySeconds; ++i) {
        sum = std::min<int64_t>(sum + perSecond[static_cast<size_t>(i)], INT32_MAX);
        cumulative[static_cast<size_t>(i) + 1] = static_cast<int32_t>(sum);
    }
}

// Stops at the largest value, because overflowing a signed integer is undefined behaviour.
void preprocessedIncrement(int32_t& count)
{
    if (count < INT32_MAX) {
        ++count;
    }
}

// Lets recordOf be written once for all kinds: the assignment is compiled for event records alone,
// since the other record types have no pending field.
template <typename Record>
void preprocessedSetPending(Record& record, bool pending)
{
    if constexpr (std::is_same_v<Record, PreprocessedEventInfo>) {
        record.pending = pending;
    }
}

// Video-tag data is replaced as a whole when it changes (a tag can be released), so any change of size
// counts; the other kinds only ever grow during a day.
template <typename Record>
bool preprocessedDataChanged(uint64_t size, uint64_t noted)
{
    // Tags going from 120 bytes to 80 count as changed, while motion data doing the same would
    // keep its present tables.
    if constexpr (std::is_same_v<Record, PreprocessedVideoTagInfo>) {
        return size != noted;
    }
    return size > noted;
}

// The steady clock does not jump when the system time is set, so differences between two stamps
// are real elapsed time. A single stamp has no meaning as a date.
int64_t preprocessedSteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Cuts the fraction off toward zero, so 45000.75 gives 45000. The range test is written as a
// negation because comparisons with a NaN are false, which sends it to the 0 branch instead of
// into an undefined cast.
int32_t timelineDayOf(double dateTime)
{
    // Beyond 32 bits (or not a number) there is no day the server could have sent.
    if (!(dateTime > static_cast<double>(INT32_MIN) && dateTime < static_cast<double>(INT32_MAX))) {
        return 0;
    }
    return static_cast<int32_t>(dateTime);
}

int timelineSecondOfDay(double dateTime)
{
    if (!std::isfinite(dateTime)) {
        return 0;
    }
    // Every pixel column asks this several times, and fmod's general division loop cost more than the rest
    // of a column's answers; the remainder by 1 is exactly the value less its whole part, which is exact in
    // doubles.
    double fraction = dateTime - std::trunc(dateTime);
    // A time before the day count's origin has a negative remainder: it still names a second of its day.
    if (fraction < 0) {
        fraction += 1.0;
    }
    const auto second = static_cast<int>(fraction * kPreprocessedDaySeconds);
    // A tiny negative fraction plus 1.0 can round to exactly 1.0, which would give 86400, one past
    // the last second.
    return std::clamp(second, 0, kPreprocessedDaySeconds - 1);
}

void rebuildPreprocessedRecord(PreprocessedInfo& record, int64_t stamp)
{
    // Stamped even when the data is empty, so that recordOf's five-second rule also counts an
    // empty answer as a rebuild.
    record.rebuiltAt = stamp;
    // Bytes beyond one day are ignored. With at most 86400 bytes of at most 255 the total is at
    // most 22,032,000, so the 32-bit sum below needs no saturation.
    const uint64_t size = std::min<uint64_t>(record.data.size(), kPreprocessedDaySeconds);
    if (size == 0) {
        return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(record.data.memory());
    int32_t sum = 0;
    record.cumulative[0] = 0;
    // Runs over the whole day even when the data ends early: later entries repeat the total, so an
    // interval past the data sums to 0. Bytes 10 and 20 give 0, 10, 30, 30 and so on.
    for (uint64_t i = 0; i < kPreprocessedDaySeconds; ++i) {
        if (i < size) {
            sum += bytes[i];
        }
        record.cumulative[i + 1] = sum;
    }
}

// Returns the events in stored order, not sorted by time; the multimap in the record does the
// sorting. Empty data, or data too short for the count, gives an empty list, and so does a
// negative count.
std::vector<std::pair<double, std::string>> readEventDay(TRyxMemoryStream& data)
{
    std::vector<std::pair<double, std::string>> events;
    if (data.size() == 0) {
        return events;
    }
    data.seek(0);
    int32_t count = 0;
    if (data.readInt32(count) != 4) {
        return events;
    }
    // Every event takes at least its 8-byte time, so the loop ends with the data whatever the count.
    for (int32_t i = 0; i < count; ++i) {
        double time = 0;
        if (data.readDouble(time) != 8) {
            break;
        }
        std::string text;
        data.readString(text);
        // A time that is not a number names no second; it is not listed either.
        if (std::isfinite(time)) {
            events.emplace_back(time, std::move(text));
        }
    }
    return events;
}

// The count is used as an upper limit for the loop and not to reserve memory, so a huge count in
// short data costs nothing.
std::vector<TimelineVideoTag> readVideoTagDay(TRyxMemoryStream& data)
{
    std::vector<TimelineVideoTag> tags;
    if (data.size() == 0) {
        return tags;
    }
    data.seek(0);
    int32_t count = 0;
    if (data.readInt32(count) != 4) {
        return tags;
    }
    for (int32_t i = 0; i < count; ++i) {
        TimelineVideoTag tag;
        // The reads must stay in this order, which is the order in the data. The first short read
        // ends the list, so a tag cut off within its 32 bytes of fixed fields is dropped.
        if (data.readUInt64(tag.id) != 8 || data.readDouble(tag.start) != 8 || data.readDouble(tag.dateTime) != 8 ||
            data.readDouble(tag.end) != 8) {
            break;
        }
        data.readString(tag.title);
        data.readString(tag.comment);
        tags.push_back(std::move(tag));
    }
    return tags;
}

// recordOf reaches this overload through the static type of its record; called through a
// PreprocessedInfo reference, an event record would be decoded as level bytes instead.
void rebuildPreprocessedRecord(PreprocessedEventInfo& record, int64_t stamp)
{
    record.rebuiltAt = stamp;
    // The data holds the day from its start, not just what was added, so without clearing first
    // each rebuild would count the earlier events again.
    std::fill(record.counts.begin(), record.counts.end(), 0);
    record.events.clear();
    for (auto& [time, text] : readEventDay(record.data)) {
        // The count table and the multimap are filled from the same list and must stay in step:
        // the searches test the sums first and look into the multimap only when these show an
        // event.
        preprocessedIncrement(record.counts[static_cast<size_t>(timelineSecondOfDay(time))]);
        record.events.emplace(time, std::move(text));
    }
    preprocessedFillCumulative(record.counts, record.cumulative);
}

void rebuildPreprocessedRecord(PreprocessedVideoTagInfo& record, int64_t stamp)
{
    record.rebuiltAt = stamp;
    record.tags = readVideoTagDay(record.data);
    // Coverage by a difference table: each tag costs two entries whatever its length.
    std::vector<int64_t> steps(kPreprocessedDaySeconds + 1, 0);
    for (const TimelineVideoTag& tag : record.tags) {
        // timelineSecondOfDay turns a time that is not finite into second 0, so without this test
        // a tag with a broken start and an end at second 100 would cover seconds 0 to 99.
        if (std::isfinite(tag.start) && std::isfinite(tag.end)) {
            const int s = timelineSecondOfDay(tag.start);
            const int e = timelineSecondOfDay(tag.end);
            if (s < e) {
                // The start second is covered and the end second is not. A tag from second 10 to
                // 13 puts +1 at 10 and -1 at 13, and the running sum below gives 1 for seconds 10,
                // 11 and 12.
                ++steps[static_cast<size_t>(s)];
                --steps[static_cast<size_t>(e)];
            }
        }
    }
    int64_t covering = 0;
    for (size_t i = 0; i < static_cast<size_t>(kPreprocessedDaySeconds); ++i) {
        covering += steps[i];
        record.coverage[i] = preprocessedClampToInt32(covering);
    }
    // Summing the coverage gives tag-seconds rather than a number of tags: one tag covering three
    // seconds adds 3.
    preprocessedFillCumulative(record.coverage, record.cumulative);
}

// The painting questions use the stamp they are given; these clocks serve the event searches. Both
// kinds of stamp end up in the same records and are subtracted from each other, so callers must
// take theirs from the same clock as monotonic_.
TimelinePreprocessedCache::TimelinePreprocessedCache()
    : monotonic_(preprocessedSteadyNanoseconds), utcNow_([] { return kova::TDateTime::nowUtc().value(); })
{
}

TimelinePreprocessedCache::~TimelinePreprocessedCache() = default;

// An empty function restores the default clock, since calling an empty std::function would throw.
void TimelinePreprocessedCache::setClocks(MonotonicClock monotonic, UtcClock utcNow)
{
    monotonic_ = monotonic ? std::move(monotonic) : MonotonicClock(preprocessedSteadyNanoseconds);
    utcNow_ = utcNow ? std::move(utcNow) : UtcClock([] { return kova::TDateTime::nowUtc().value(); });
}

// Returns a record that is never null, but its tables may be zero or out of date while an answer
// is awaited. A held record is loaded again and returned early if that is enough; otherwise, like
// a new record, it falls through to the request at the end.
template <typename Record>
std::shared_ptr<Record> TimelinePreprocessedCache::recordOf(RecordLists<Record>& lists, const char* kind,
                                                            uint64_t serverId, int32_t deviceId, int32_t day,
                                                            double reference, int64_t stamp, bool reuseFetch)
{
    // Creates an empty list for a server not seen before. The search below is linear, over at most
    // kMaxRecordsPerServer records.
    auto& list = lists[serverId];
    std::shared_ptr<Record> record;
    for (const auto& held : list) {
        if (held->deviceId == deviceId && held->day == day) {
            record = held;
            break;
        }
    }
    if (record) {
        // Set before the early returns, so that a reused fetch also protects the record from
        // eviction.
        record->lastUsed = stamp;
        // With no service nothing can be loaded, so the record keeps its tables and an event
        // record is marked as possibly incomplete.
        if (service_ == nullptr) {
            preprocessedSetPending(*record, true);
            return record;
        }
        // One copy of the day per stamp: the columns of a painted row read the same data.
        if (reuseFetch && record->fetchedAt == stamp) {
            return record;
        }
        record->fetchedAt = stamp;
        // Must be read before the load, which works on the same stream; afterwards the old size is
        // gone and growth could not be detected.
        const uint64_t noted = record->data.size();
        kova_core::TimelineKey key;
        key.serverId = serverId;
        key.deviceId = deviceId;
        key.name = kind;
        key.start = day;
        key.end = static_cast<double>(day) + 1.0;
        if (service_->load(key, record->data)) {
            const uint64_t size = record->data.size();
            if (preprocessedDataChanged<Record>(size, noted) || size == 0) {
                rebuildPreprocessedRecord(*record, stamp);
            }
            // Stamps start at the lowest value: the sums stay in range only when compared as differences.
            const bool rebuiltLately = record->rebuiltAt != INT64_MIN && stamp - record->rebuiltAt <= kTodayRefreshNs;
            // With a limit of 5,000,000,000 ns, a request at stamp 1,000,000,000 is still recent
            // at 6,000,000,000 and no longer one nanosecond later. The test against INT64_MIN
            // comes first because subtracting that value would overflow.
            const bool askedLately = record->requestedAt != INT64_MIN && stamp - record->requestedAt <= kTodayRefreshNs;
            // A loaded day other than the reference's is taken as it is. The reference's day goes
            // on to the request only when neither a rebuild nor a request is recent, and it keeps
            // its present tables meanwhile.
            if (day != timelineDayOf(reference) || rebuiltLately || askedLately) {
                preprocessedSetPending(*record, false);
                return record;
            }
        }
    } else {
        // Room is made before the new record is added, so a list never exceeds the limit. Among
        // equal stamps the record nearest the front goes. Anyone still holding the dropped
        // record's pointer can keep reading it.
        if (list.size() >= kMaxRecordsPerServer) {
            list.erase(std::min_element(list.begin(), list.end(),
                                        [](const auto& a, const auto& b) { return a->lastUsed < b->lastUsed; }));
        }
        record = std::make_shared<Record>();
        record->serverId = serverId;
        record->deviceId = deviceId;
        record->day = day;
        record->lastUsed = stamp;
        // Marks the new record as fetched although nothing was loaded, so further columns of the
        // same row reuse it instead of each loading and requesting the day again.
        record->fetchedAt = stamp;
        list.push_back(record);
    }
    // Reached by new records, by failed loads and by the reference's day when it is due. The
    // five-second limit does not hold back a failed load.
    if (service_ != nullptr) {
        TimelineRequest request;
        request.serverId = serverId;
        request.deviceId = deviceId;
        request.kind = kind;
        request.from = day;
        request.to = static_cast<double>(day) + 1.0;
        request.time = reference;
        record->requestedAt = stamp;
        // Passes on how many bytes are already held, capped to what the 32-bit parameter can take.
        service_->request(request, static_cast<int32_t>(std::min<uint64_t>(record->data.size(), INT32_MAX)));
    }
    preprocessedSetPending(*record, true);
    return record;
}

// The four accessors differ in the list and in the kind text, which becomes both the key's name
// and the request's kind. They reuse a fetch made at the same stamp, unlike the event searches.
std::shared_ptr<PreprocessedInfo> TimelinePreprocessedCache::motionInfo(uint64_t serverId, int32_t deviceId,
                                                                        int32_t day, double reference, int64_t stamp)
{
    return recordOf(motion_, "Motion", serverId, deviceId, day, reference, stamp, true);
}

std::shared_ptr<PreprocessedInfo> TimelinePreprocessedCache::audioInfo(uint64_t serverId, int32_t deviceId, int32_t day,
                                                                       double reference, int64_t stamp)
{
    return recordOf(audio_, "Audio", serverId, deviceId, day, reference, stamp, true);
}

std::shared_ptr<PreprocessedEventInfo>
TimelinePreprocessedCache::eventInfo(uint64_t serverId, int32_t deviceId, int32_t day, double reference, int64_t stamp)
{
    return recordOf(events_, "Event", serverId, deviceId, day, reference, stamp, true);
}

std::shared_ptr<PreprocessedVideoTagInfo> TimelinePreprocessedCache::videoTagInfo(uint64_t serverId, int32_t deviceId,
                                                                                  int32_t day, double reference,
                                                                                  int64_t stamp)
{
    return recordOf(videoTags_, "videotag", serverId, deviceId, day, reference, stamp, true);
}

// Both end seconds count. Seconds 10 to 12 read entry 13 minus entry 10, with seconds = 3. Across
// midnight, from 86398 to 1, the first day gives its last two seconds and the second day its first
// two, and seconds = 1 - 86398 + 86400 + 1 = 4. The interval must be shorter than a day, because
// just the seconds of the day are compared to choose the case.
int64_t TimelinePreprocessedCache::levelSum(RecordLists<PreprocessedInfo>& lists, const char* kind, uint64_t serverId,
                                            int32_t deviceId, double from, double to, double reference, int64_t stamp,
                                            int64_t& seconds)
{
    const int sf = timelineSecondOfDay(from);
    const int st = timelineSecondOfDay(to);
    if (st < sf) {
        // Held by pointer: taking the second day may drop the first from a full list.
        const auto first = recordOf(lists, kind, serverId, deviceId, timelineDayOf(from), reference, stamp, true);
        const auto second = recordOf(lists, kind, serverId, deviceId, timelineDayOf(to), reference, stamp, true);
        seconds = st - sf + kPreprocessedDaySeconds + 1;
        // Widened before the arithmetic, since the parts of two days together can exceed 32 bits.
        return static_cast<int64_t>(first->cumulative[kPreprocessedDaySeconds]) -
               first->cumulative[static_cast<size_t>(sf)] + second->cumulative[static_cast<size_t>(st) + 1];
    }
    const auto day = recordOf(lists, kind, serverId, deviceId, timelineDayOf(from), reference, stamp, true);
    seconds = st - sf + 1;
    return static_cast<int64_t>(day->cumulative[static_cast<size_t>(st) + 1]) -
           day->cumulative[static_cast<size_t>(sf)];
}

// Integer division drops the rest: levels 10, 20 and 31 over three seconds give 61 / 3 = 20.
// levelSum sets seconds to at least 1, so the division is defined.
int32_t TimelinePreprocessedCache::motionLevel(uint64_t serverId, int32_t deviceId, double from, double to,
                                               double reference, int64_t stamp)
{
    int64_t seconds = 1;
    const int64_t sum = levelSum(motion_, "Motion", serverId, deviceId, from, to, reference, stamp, seconds);
    return preprocessedClampToInt32(sum / seconds);
}

// The sum is returned undivided, so a wider interval gives a larger value: 10, 20 and 31 give 61.
// The number of seconds is not used.
int32_t TimelinePreprocessedCache::audioLevel(uint64_t serverId, int32_t deviceId, double from, double to,
                                              double reference, int64_t stamp)
{
    int64_t seconds = 1;
    return preprocessedClampToInt32(levelSum(audio_, "Audio", serverId, deviceId, from, to, reference, stamp, seconds));
}

// Unlike the levels, the end second is left out: seconds 10 to 13 sum the coverage of 10, 11 and
// 12. When both ends fall in the same second, that second is counted, so a column narrower than a
// second still sees its tags.
int32_t TimelinePreprocessedCache::videoTagsBetween(uint64_t serverId, int32_t deviceId, double from, double to,
                                                    double reference, int64_t stamp, TimelineVideoTag& tag)
{
    const int sf = timelineSecondOfDay(from);
    const int st = timelineSecondOfDay(to);
    std::shared_ptr<PreprocessedVideoTagInfo> consulted;
    int64_t count = 0;
    if (st < sf) {
        const auto first = videoTagInfo(serverId, deviceId, timelineDayOf(from), reference, stamp);
        consulted = videoTagInfo(serverId, deviceId, timelineDayOf(to), reference, stamp);
        count = static_cast<int64_t>(first->cumulative[kPreprocessedDaySeconds]) -
                first->cumulative[static_cast<size_t>(sf)] + consulted->cumulative[static_cast<size_t>(st)];
    } else {
        consulted = videoTagInfo(serverId, deviceId, timelineDayOf(from), reference, stamp);
        const auto& c = consulted->cumulative;
        count = st == sf ? static_cast<int64_t>(c[static_cast<size_t>(sf) + 1]) - c[static_cast<size_t>(sf)]
                         : static_cast<int64_t>(c[static_cast<size_t>(st)]) - c[static_cast<size_t>(sf)];
    }
    if (count > 0) {
        // Compares full times, not seconds, and takes the first match in stored order. Across
        // midnight the tags searched are those of to's day.
        for (const TimelineVideoTag& held : consulted->tags) {
            if ((held.start <= from && from <= held.end) || (held.start <= to && to <= held.end)) {
                tag = held;
                break;
            }
        }
    }
    return preprocessedClampToInt32(count);
}

// Seconds of the day serve just to choose the one or two days; copyRange then compares exact
// times, with both ends included. Events already in the caller's map are kept, even at equal
// times.
void TimelinePreprocessedCache::eventsBetween(uint64_t serverId, int32_t deviceId, double from, double to,
                                              double reference, std::multimap<double, std::string>& events,
                                              int64_t stamp)
{
    const auto copyRange = [&](const PreprocessedEventInfo& record) {
        for (auto it = record.events.lower_bound(from); it != record.events.end() && it->first <= to; ++it) {
            events.emplace(it->first, it->second);
        }
    };
    const int sf = timelineSecondOfDay(from);
    const int st = timelineSecondOfDay(to);
    if (st < sf) {
        // Both pointers are held until the copying is done, as fetching the second day may evict
        // the first.
        const auto first = eventInfo(serverId, deviceId, timelineDayOf(from), reference, stamp);
        const auto second = eventInfo(serverId, deviceId, timelineDayOf(to), reference, stamp);
        copyRange(*first);
        copyRange(*second);
        return;
    }
    copyRange(*eventInfo(serverId, deviceId, timelineDayOf(from), reference, stamp));
}

// Walks forward from after's day to today, using the sums as a quick test before looking into the
// multimap. The clock and the stamp are read once, so the end of the search does not move while it
// runs.
double TimelinePreprocessedCache::nextEventTime(uint64_t serverId, int32_t deviceId, double after, double reference)
{
    const double now = utcNow_();
    const int64_t stamp = monotonic_();
    const int32_t da = timelineDayOf(after);
    const int32_t dn = timelineDayOf(now);
    const auto sa = static_cast<size_t>(timelineSecondOfDay(after));
    const auto sn = static_cast<size_t>(timelineSecondOfDay(now));
    // upper_bound skips events exactly at after, so passing the last result back in moves on to a
    // later time. The value 0 stands for nothing found.
    const auto firstAfter = [&](const PreprocessedEventInfo& record) {
        const auto found = record.events.upper_bound(after);
        return found != record.events.end() && found->first <= now ? found->first : 0.0;
    };
    const auto take = [&](int32_t day) {
        // Passing false forces a new load even at the same stamp; otherwise repeated takes of a
        // pending day would return the same data.
        return recordOf(events_, "Event", serverId, deviceId, day, reference, stamp, false);
    };

    if (da == dn) {
        const auto record = take(da);
        // Equal sums mean no event from after's second to the current one. Both seconds are
        // included, because an event may lie later within after's own second; firstAfter settles
        // the exact order.
        if (record->cumulative[sn + 1] <= record->cumulative[sa] || record->events.empty()) {
            return 0;
        }
        return firstAfter(*record);
    }
    const auto first = take(da);
    int64_t running = static_cast<int64_t>(first->cumulative[kPreprocessedDaySeconds]) - first->cumulative[sa];
    if (running > 0 && !first->events.empty()) {
        if (const double found = firstAfter(*first); found != 0) {
            return found;
        }
    }
    // Days are visited in order, so the first hit is the earliest. The running count never falls,
    // so once it is positive each further day with events is looked into.
    for (int64_t day = static_cast<int64_t>(da) + 1; day <= dn; ++day) {
        // A take that leaves the day pending may have just requested it, so the day is loaded
        // again a limited number of times before the search moves on.
        for (int takes = 0; takes < kEventSearchTakes; ++takes) {
            const auto record = take(static_cast<int32_t>(day));
            running += day == dn ? record->cumulative[sn + 1] : record->cumulative[kPreprocessedDaySeconds];
            if (running > 0 && !record->events.empty()) {
                if (const double found = firstAfter(*record); found != 0) {
                    return found;
                }
            }
            if (!record->pending) {
                break;
            }
        }
    }
    return 0;
}

// The mirror of nextEventTime: walks backward from before's day and excludes before itself but
// accepts an event exactly at notBefore. The limits come from the caller, so the UTC clock is not
// read.
double TimelinePreprocessedCache::previousEventTime(uint64_t serverId, int32_t deviceId, double notBefore,
                                                    double before)
{
    const int64_t stamp = monotonic_();
    const int32_t dl = timelineDayOf(notBefore);
    const int32_t db = timelineDayOf(before);
    const auto sl = static_cast<size_t>(timelineSecondOfDay(notBefore));
    const auto sb = static_cast<size_t>(timelineSecondOfDay(before));
    // lower_bound finds the first event at or after before, so the one in front of it is the
    // latest earlier event. At the beginning there is none, and stepping back would be invalid.
    const auto lastBefore = [&](const PreprocessedEventInfo& record) {
        auto found = record.events.lower_bound(before);
        if (found == record.events.begin()) {
            return 0.0;
        }
        --found;
        return found->first >= notBefore ? found->first : 0.0;
    };
    const auto take = [&](int32_t day, double reference) {
        return recordOf(events_, "Event", serverId, deviceId, day, reference, stamp, false);
    };

    if (dl == db) {
        const auto record = take(db, before);
        if (record->cumulative[sl] < record->cumulative[sb + 1] && !record->events.empty()) {
            return lastBefore(*record);
        }
        return 0;
    }
    const auto last = take(db, before);
    // Counts the events of seconds 0 to sb, with before's own second included because an event may
    // lie earlier within it.
    int64_t running = last->cumulative[sb + 1];
    if (running > 0 && !last->events.empty()) {
        if (const double found = lastBefore(*last); found != 0) {
            return found;
        }
    }
    for (int64_t day = static_cast<int64_t>(db) - 1; day >= dl; --day) {
        for (int takes = 0; takes < kEventSearchTakes; ++takes) {
            const auto record = take(static_cast<int32_t>(day), notBefore);
            // On the earliest day the events before notBefore's second are subtracted; the days
            // between count in full.
            running += day == dl
                           ? static_cast<int64_t>(record->cumulative[kPreprocessedDaySeconds]) - record->cumulative[sl]
                           : record->cumulative[kPreprocessedDaySeconds];
            if (running > 0 && !record->events.empty()) {
                if (const double found = lastBefore(*record); found != 0) {
                    return found;
                }
            }
            if (!record->pending) {
                break;
            }
        }
    }
    return 0;
}

// With an empty camera list everything is dropped. A listed server keeps its entry even if none of
// its records remain.
template <typename Record>
void TimelinePreprocessedCache::retainIn(RecordLists<Record>& lists, const std::vector<TimelineCamera>& cameras)
{
    for (auto server = lists.begin(); server != lists.end();) {
        const uint64_t serverId = server->first;
        const bool kept = std::any_of(cameras.begin(), cameras.end(),
                                      [&](const TimelineCamera& camera) { return camera.serverId == serverId; });
        if (!kept) {
            // erase returns the next valid iterator, so the loop advances by itself only when the
            // server is kept.
            server = lists.erase(server);
            continue;
        }
        auto& list = server->second;
        list.erase(
            std::remove_if(list.begin(), list.end(),
                           [&](const std::shared_ptr<Record>& record) {
                               return std::none_of(cameras.begin(), cameras.end(), [&](const TimelineCamera& camera) {
                                   return camera.serverId == record->serverId && camera.deviceId == record->deviceId;
                               });
                           }),
            list.end());
        ++server;
    }
}

// Each kind has its own map, so a new kind must be added here too, or its records would outlive
// their cameras.
void TimelinePreprocessedCache::retainCameras(const std::vector<TimelineCamera>& cameras)
{
    retainIn(motion_, cameras);
    retainIn(events_, cameras);
    retainIn(audio_, cameras);
    retainIn(videoTags_, cameras);
}

}  // namespace vms_common::kova_core_client
