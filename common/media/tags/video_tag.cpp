/*
 * Keeps a tag's UTC times and their local texts in step and builds its short texts. Each text is
 * made once, when its setter runs; assigning startTime, eventTime or endTime directly leaves the
 * old text standing.
 */
#include "common/media/tags/video_tag.h"

#include "common/base/text/text_conversions.h"

namespace vms_common::kova_storage {

namespace {

std::string videoTagLocalText(const kova::TDateTime& utc)
{
    return utc.utcToLocal().format("yyyy-mm-dd hh:nn:ss.zzz");
}

}  // namespace

void VideoTag::setStartTime(const kova::TDateTime& time)
{
    startTime = time;
    startText = videoTagLocalText(time);
}

void VideoTag::setEventTime(const kova::TDateTime& time)
{
    eventTime = time;
    eventText = videoTagLocalText(time);
}

void VideoTag::setEndTime(const kova::TDateTime& time)
{
    endTime = time;
    endText = videoTagLocalText(time);
}

std::string VideoTag::toString() const
{
    // The cast makes the id fit %llu on platforms where uint64_t is unsigned long. A text not set
    // yet leaves its place empty, as in "7, , , ".
    return kova::format("%llu, %s, %s, %s", static_cast<unsigned long long>(id), startText.c_str(), endText.c_str(),
                        secondText.c_str());
}

std::string VideoTag::statusText() const
{
    switch (status) {
    case 0:
        return "Unknown";
    case 1:
        return "Active";
    case 2:
        return "Inactive";
    default:
        return std::string();
    }
}

}  // namespace vms_common::kova_storage
