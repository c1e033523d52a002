// The video-tag record: the local-time texts of its three date-times, its text form and its status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "common/media/tags/video_tag.h"

namespace {

using vms_common::kova_storage::VideoTag;

// Sets the time zone for the test's duration.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The text is copied into old_ because a later setenv may invalidate the pointer getenv
        // returned. hadOld_ keeps an unset variable apart from one set to an empty text.
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        old_ = old ? old : "";
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; the destructor does the same after restoring it.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

kova::TDateTime utc(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute)
{
    kova::TDateTime time;
    time.encodeDateTime(year, month, day, hour, minute, 0, 0);
    return time;
}

TEST(VideoTag_numbers, SettersKeepTheLocalTimeText)
{
    // POSIX zone texts count hours west of Greenwich, so "CET-1" is one hour ahead of UTC, and it
    // names no summer time. 12:00 UTC therefore reads 13:00.
    ScopedTimeZone zone("CET-1");
    VideoTag tag;
    tag.setStartTime(utc(2023, 3, 15, 12, 0));
    tag.setEventTime(utc(2023, 3, 15, 12, 30));
    tag.setEndTime(utc(2023, 3, 15, 13, 0));
    EXPECT_EQ(tag.startText, "2023-03-15 13:00:00.000");
    EXPECT_EQ(tag.eventText, "2023-03-15 13:30:00.000");
    EXPECT_EQ(tag.endText, "2023-03-15 14:00:00.000");
    // The date-times themselves stay in UTC.
    EXPECT_DOUBLE_EQ(tag.startTime.value(), utc(2023, 3, 15, 12, 0).value());
}

TEST(VideoTag, TextFormEndsWithTheSecondText)
{
    VideoTag tag;
    tag.id = 7;
    tag.startText = "a";
    tag.endText = "b";
    // An empty second text still leaves its separator at the end.
    EXPECT_EQ(tag.toString(), "7, a, b, ");
    tag.secondText = "c";
    // The largest unsigned 64-bit value, which a signed conversion would print as -1.
    tag.id = 18446744073709551615ull;
    EXPECT_EQ(tag.toString(), "18446744073709551615, a, b, c");
}

TEST(VideoTag, StatusTexts)
{
    // Values outside 0 to 2 give an empty text.
    const std::pair<int, const char*> cases[] = {{0, "Unknown"}, {1, "Active"}, {2, "Inactive"}, {3, ""}, {-1, ""}};
    for (const auto& [status, text] : cases) {
        VideoTag tag;
        tag.status = status;
        EXPECT_EQ(tag.statusText(), text) << status;
    }
}

}  // namespace
