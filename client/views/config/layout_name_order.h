// Two predicates that list models and text converters hand to their containers.
//
// layoutNameLess: the order of the layout list: names compared byte by byte after folding ASCII letters
// to lower case; bytes of 128 and above stay as they are, so names starting with them come last. Names
// that differ only in ASCII case are equivalent.
//
//   std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return layoutNameLess(a.name, b.name); });
//
// OnvifAudioDeviceMatch: the row test of a visit over the "onvifaudio" collection that finds one audio
// device by its exact identifier and hands out its name and host; true ends the visit, so of several rows
// with one identifier the first wins.
#pragma once

#include <string>

namespace vms_common::data_dict::resources {
class Object;
}

bool layoutNameLess(const std::string& a, const std::string& b);

class OnvifAudioDeviceMatch {
public:
    OnvifAudioDeviceMatch(std::string& name, std::string& host, std::string id)
        : name_(name), host_(host), id_(std::move(id))
    {
    }

    // The row must be an OnvifAudioDevice record; another kind of record never matches.
    bool operator()(const vms_common::data_dict::resources::Object& row) const;

private:
    std::string& name_;
    std::string& host_;
    std::string id_;
};
