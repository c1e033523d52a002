// Start and end texts of video tags as servers send them, filtered by a time range. Nothing may crash, and
// the proxy keeps a tag exactly when its start reads strictly later than the lower bound and its end
// strictly earlier than the upper bound.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "client/views/tags/video_tag_model.h"
#include "common/media/tags/video_tag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('|');
    auto tag = std::make_shared<vms_common::kova_storage::VideoTag>();
    tag->startText = text.substr(0, split);
    tag->endText = split == std::string::npos ? std::string() : text.substr(split + 1);
    tag->title = "tag";

    VideoTagModel model;
    VideoTagProxyModel proxy;
    proxy.setSourceModel(&model);
    model.setVideoTags({tag});
    proxy.from = kova::TDateTime(std::string("2000-01-01 00:00:00.000"));
    proxy.to = kova::TDateTime(std::string("2040-01-01 00:00:00.000"));
    proxy.invalidateFilter();

    // The model shows start and end joined by a line break; the proxy reads the first two of the
    // line-separated parts (a break inside a text ends that text early).
    const std::string shown = model.index(0, 0).data(Qt::UserRole).toString().toStdString();
    const size_t firstBreak = shown.find('\n');
    const kova::TDateTime start(shown.substr(0, firstBreak));
    std::string endText;
    if (firstBreak != std::string::npos) {
        const size_t secondBreak = shown.find('\n', firstBreak + 1);
        endText = shown.substr(firstBreak + 1,
                               secondBreak == std::string::npos ? std::string::npos : secondBreak - firstBreak - 1);
    }
    const kova::TDateTime end(endText);
    const bool expected = start.value() > proxy.from.value() && end.value() < proxy.to.value();
    if ((proxy.rowCount() == 1) != expected) {
        std::abort();
    }
    return 0;
}
